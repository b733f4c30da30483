// The shared stages of the staged suggesters: the candidate pool, the
// replacement and edit stages, the scan of similar stems and the ranking.
#include "staged_suggest.hpp"

#include <algorithm>
#include <array>

#include "uni.hpp"

namespace scribola_proof::staged {

using affix::Casing;
using affix::FlagMask;
using affix::StemsWithPrefix;

// An open-addressing hash set. The texts lie end to end in texts_, ends_ holds where each one
// stops, and slots_ maps a hash position to a text's index. Returns true when the text was added
// and false when it was already held.
bool TextSet::insert(std::string_view t) {
    // Keeps the table at most half full, so the probe below always meets an empty slot and ends.
    // With 64 slots, 32 texts fit; the next insert computes 2 * 33 = 66 and doubles the table
    // first.
    if (2 * (ends_.size() + 1) > slots_.size())
        grow();
    // Masking replaces a modulo and works because grow() starts at 64 and doubles, which keeps the
    // size a power of two.
    size_t mask = slots_.size() - 1;
    for (size_t i = std::hash<std::string_view>()(t) & mask;; i = (i + 1) & mask) {
        uint32_t k = slots_[i];
        if (k == kEmpty) {
            // Ends are stored in 32 bits, so the texts together must stay below 4 GiB.
            texts_.append(t);
            ends_.push_back(static_cast<uint32_t>(texts_.size()));
            slots_[i] = static_cast<uint32_t>(ends_.size() - 1);
            return true;
        }
        if (text(k) == t)
            return false;
    }
}

// A text starts where the one before it ended: after "ab" and "cde" the ends are 2 and 5, and text
// 1 is three bytes from offset 2. The view may dangle after the next insert, which can move
// texts_.
std::string_view TextSet::text(uint32_t k) const {
    uint32_t start = k == 0 ? 0 : ends_[k - 1];
    return std::string_view(texts_).substr(start, ends_[k] - start);
}

void TextSet::grow() {
    slots_.assign(std::max<size_t>(64, 2 * slots_.size()), kEmpty);
    size_t mask = slots_.size() - 1;
    // The stored texts are distinct, so each just takes the first free slot, with no comparison.
    for (uint32_t k = 0; k < ends_.size(); ++k) {
        size_t i = std::hash<std::string_view>()(text(k)) & mask;
        while (slots_[i] != kEmpty)
            i = (i + 1) & mask;
        slots_[i] = k;
    }
}

namespace {

// capitalize(piece) into out, reusing its buffer.
void capitalize_into(std::string_view piece, std::string& out) {
    unsigned char first = piece.empty() ? 0 : static_cast<unsigned char>(piece[0]);
    // ASCII is handled in place below; an empty piece or a first letter beyond ASCII goes to the
    // general function, which allocates.
    if (first == 0 || first >= 0x80) {
        out = affix::capitalize(piece);
        return;
    }
    out.assign(piece);
    if (first >= 'a' && first <= 'z')
        out[0] = static_cast<char>(first - 32);
}

// Calls f with each space-separated part; stops and returns false when f does.
template <class F> bool each_part(std::string_view text, F f) {
    // Two spaces in a row yield an empty part, and an empty text yields one empty part, so f must
    // cope with that.
    size_t start = 0;
    while (true) {
        size_t sp = text.find(' ', start);
        if (!f(text.substr(start, sp == std::string::npos ? std::string::npos : sp - start)))
            return false;
        if (sp == std::string::npos)
            return true;
        start = sp + 1;
    }
}

} // namespace

// Accepts a candidate when each of its parts is in the dictionary, as written or else capitalized
// at one more point of cost. Offered "не москва" at 12, it stores "не Москва" at 13, provided the
// lower-case name is not accepted itself. One failing part drops the whole candidate.
void Candidates::offer_with(std::string_view candidate, uint32_t cost, FlagMask excluded,
                            bool known) {
    if (candidate.empty() || candidate == word_)
        return;
    // The text is marked before it is checked, so a rejected one is not looked up again. It also
    // means that a second offer of the same text is ignored even at a lower cost, so the cheaper
    // offer has to come first.
    if (!offered_.insert(candidate))
        return;
    // joined_ and cap_ are buffers shared by all calls on this pool, so two threads must not offer
    // to the same pool at once.
    joined_.clear();
    bool first = true;
    bool whole = each_part(candidate, [&](std::string_view piece) {
        if (!first)
            joined_ += ' ';
        first = false;
        if (dict_.may_accept(piece) && dict_.check_exact(piece, excluded)) {
            joined_ += piece;
            return true;
        }
        capitalize_into(piece, cap_);
        if (!dict_.may_accept(cap_) || !dict_.check_exact(cap_, excluded))
            return false;
        joined_ += cap_;
        ++cost;
        return true;
    });
    if (!whole)
        return;
    if (known)
        record_known(joined_, cost);
    else
        record(joined_, cost);
}

// Keeps the lowest cost met for a text. serial_ advances on every call, stored or not, so no two
// entries share a number and best_first can break ties with it.
void Candidates::record(const std::string& candidate, uint32_t cost) {
    ++serial_;
    auto it = best_.find(candidate);
    if (it == best_.end()) {
        best_.emplace(candidate, Entry{cost, serial_});
    } else if (cost < it->second.cost) {
        // A cheaper find also takes the new serial; an equal cost leaves the earlier entry and its
        // place in the ranking.
        it->second = Entry{cost, serial_};
    }
}

void Candidates::record_known(const std::string& candidate, uint32_t cost) {
    // A stricter second look: every part must also pass check() with both forbidden and no-suggest
    // words ruled out.
    FlagMask excluded = dict_.forbidden | dict_.nosuggest;
    if (each_part(candidate, [&](std::string_view piece) { return dict_.check(piece, excluded); }))
        record(candidate, cost);
}

// Counts what ranks ahead of doubtful finds. Letter edits cost 16 at most and count; forms from
// the stem scan start at 23 and do not.
size_t Candidates::cheap_count() const {
    size_t n = 0;
    for (const auto& [text, e] : best_)
        n += e.cost < 17;
    return n;
}

void propose_by_cost(Candidates& pool, std::vector<std::pair<std::string, uint32_t>>& variants) {
    // Sorted so that a text produced at two costs goes in at the lower one first. The sort
    // reorders the caller's vector and keeps the order of production among equals.
    std::stable_sort(variants.begin(), variants.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [text, cost] : variants)
        pool.propose(text, cost);
}

bool is_lower_letter(char32_t c) {
    return (c >= 'a' && c <= 'z') || uni::is_lowercase(c);
}

// The lower case of one character can be several; taking the first keeps one character for one,
// which the per-letter classes rely on.
char32_t first_lower(char32_t c) {
    std::u32string l = uni::lower_of(c);
    return l.empty() ? c : l[0];
}

bool in_list(const std::vector<std::string_view>& list, std::string_view s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// n is the length in characters, while the loop steps through bytes by means of uni::next. A word
// with white space inside is refused.
bool is_suggestible(std::string_view word, size_t n) {
    if (n < 1 || n > kMaxChars)
        return false;
    for (size_t i = 0; i < word.size();) {
        if (uni::is_white_space(uni::next(word, i)))
            return false;
    }
    return true;
}

std::optional<Typed> prepare(const AffixDict& dict, std::string_view word, size_t limit) {
    Typed t;
    // trimmed keeps the written capitals, from which the casing is taken and against which results
    // are compared; the candidate stages work on the lower-case copy.
    t.trimmed = uni::trim_white_view(word);
    if (limit == 0 || dict.stem_count() == 0)
        return std::nullopt;
    t.n = uni::length(t.trimmed);
    if (!is_suggestible(t.trimmed, t.n))
        return std::nullopt;
    t.casing = affix::casing(t.trimmed);
    t.lower = uni::to_lower(t.trimmed);
    t.chars = uni::chars(t.lower);
    return t;
}

void keep_case_change(Candidates& pool, const std::string& lower, std::string_view written) {
    const AffixDict& dict = pool.dict();
    auto known = [&](const std::string& w) { return dict.check_exact(w, dict.forbidden); };
    // For "дОм" the lower form is offered at cost 0. If the lower form is unknown or is what was
    // typed, the capitalized one is tried, so "москва" leads to "Москва".
    if (known(lower) && lower != written) {
        pool.keep(lower, 0);
    } else {
        std::string cap = affix::capitalize(lower);
        if (known(cap) && cap != written)
            pool.keep(cap, 0);
    }
}

// Changes one occurrence at a time and searches the original word, so replacements do not build on
// each other: "н" to "нн" turns "нона" into "ннона" and "нонна", not "ннонна".
void propose_replacements(Candidates& pool, const std::string& lower,
                          const std::vector<std::pair<std::string, std::string>>& pairs,
                          uint32_t cost) {
    for (const auto& [from, to] : pairs) {
        // An empty pattern is found everywhere and would advance pos by nothing, leaving the loop
        // below without an end.
        if (from.empty())
            continue;
        size_t pos = 0;
        while ((pos = lower.find(from, pos)) != std::string::npos) {
            pool.propose(lower.substr(0, pos) + to + lower.substr(pos + from.size()), cost);
            pos += from.size();
        }
    }
}

// Keeps the dictionary's order, and most counts the letters kept, not those read. The fallback is
// used whole, without that limit.
std::u32string try_letters(const AffixDict& dict, std::u32string_view fallback, std::size_t most) {
    std::u32string alphabet;
    for (char32_t c : uni::chars(dict.try_chars)) {
        if (alphabet.size() >= most)
            break;
        if (is_lower_letter(c))
            alphabet.push_back(c);
    }
    if (alphabet.empty())
        alphabet = fallback;
    return alphabet;
}

void Edits::propose(uint32_t cost) {
    text_.clear();
    uni::append_utf8(text_, edit_);
    pool_.propose(text_, cost);
}

// Offers every word one edit away: swaps at 14, deletions and insertions at 15, replacements at
// 16. For five letters and an alphabet of 33 that is up to 4 + 5 + 198 + 160 = 367 texts, which is
// why the buffers are reused. n must not exceed chars.size().
void propose_letter_edits(Edits& edits, const std::u32string& chars, size_t n,
                          const std::u32string& alphabet, const FinalPairs& final_pairs) {
    for (size_t i = 1; i < n; ++i) {
        // Swapping two equal letters would give the word back.
        if (chars[i - 1] == chars[i])
            continue;
        std::u32string& edit = edits.copy();
        std::swap(edit[i - 1], edit[i]);
        edits.propose(14);
    }
    for (size_t i = 0; i < n; ++i) {
        edits.copy().erase(i, 1);
        edits.propose(15);
    }
    // p runs up to and including n, so a letter is also tried after the last one.
    for (size_t p = 0; p <= n; ++p) {
        for (char32_t letter : alphabet) {
            std::u32string& edit = edits.copy();
            edit.insert(edit.begin() + static_cast<std::ptrdiff_t>(p), letter);
            edits.propose(15);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        for (char32_t letter : alphabet) {
            if (letter == chars[i])
                continue;
            edits.copy()[i] = letter;
            // A listed pair is cheap just at the last letter and in the listed direction, from the
            // typed letter to the new one.
            bool cheap = i + 1 == n && std::find(final_pairs.begin(), final_pairs.end(),
                                                 std::make_pair(chars[i], letter)) !=
                                           final_pairs.end();
            edits.propose(cheap ? 3 : 16);
        }
    }
}

// Edit distance in half steps: an insertion, a deletion, a swap of neighbours or a foreign letter
// costs 2, a letter of the same class 1. So "малако" and "молоко" are 2 apart when а and о share a
// class. fa and fb hold the classes and must be as long as a and b. Anything above 4 comes back as
// 5.
uint32_t class_distance(std::u32string_view a, std::u32string_view fa, std::u32string_view b,
                        std::u32string_view fb, std::vector<uint32_t>& d) {
    size_t p = a.size(), w = b.size();
    size_t row = w + 1;
    // d is the caller's scratch and may hold values from the last call; every cell is written
    // before it is read, so no clearing is needed.
    d.resize((p + 1) * row);
    auto at = [&](size_t i, size_t j) -> uint32_t& { return d[i * row + j]; };
    for (size_t j = 0; j <= w; ++j)
        at(0, j) = static_cast<uint32_t>(2 * j);
    for (size_t i = 1; i <= p; ++i) {
        at(i, 0) = static_cast<uint32_t>(2 * i);
        bool within = false;
        for (size_t j = 1; j <= w; ++j) {
            uint32_t sub = a[i - 1] == b[j - 1] ? 0 : (fa[i - 1] == fb[j - 1] ? 1 : 2);
            uint32_t v = std::min({at(i - 1, j) + 2, at(i, j - 1) + 2, at(i - 1, j - 1) + sub});
            // Swapped neighbours are compared by letter, not by class.
            if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                v = std::min(v, at(i - 2, j - 2) + 2);
            at(i, j) = v;
            within = within || v <= 4;
        }
        // Once a whole row is above 4, no later cell can come back under it. That holds for swaps
        // too, which reach two rows back, because the cell in between is at most 2 dearer than the
        // one they start from.
        if (!within && w > 0)
            return 5;
    }
    return std::min<uint32_t>(at(p, w), 5);
}

namespace {

constexpr size_t kShortlist = 48;

// The class of every character met, remembered for one scan.
class ClassCache {
public:
    // Holds a reference, so the std::function must outlive the cache. Both users pass
    // key.letter_class, which lives as long as their call.
    explicit ClassCache(const std::function<char32_t(char32_t)>& of) : of_(of) {
        small_.fill(kUnset);
    }
    char32_t operator()(char32_t c) {
        // The array covers every code point of one or two UTF-8 bytes, Cyrillic included; the rest
        // go to the map.
        if (c < small_.size()) {
            char32_t& k = small_[c];
            if (k == kUnset)
                k = of_(c);
            return k;
        }
        auto it = cache_.find(c);
        if (it != cache_.end())
            return it->second;
        char32_t k = of_(c);
        cache_.emplace(c, k);
        return k;
    }

private:
    // Lies beyond the last Unicode code point, so it cannot be mistaken for a class.
    static constexpr char32_t kUnset = 0xFFFFFFFFu;
    const std::function<char32_t(char32_t)>& of_;
    std::array<char32_t, 0x800> small_;
    std::unordered_map<char32_t, char32_t> cache_;
};

// The pairs of neighbouring characters of a text (of at most 63 distinct
// characters): each character gets a small number, each pair a bit.
class PairSet {
public:
    // A space is put before the first character, so the start of the word counts as a pair and the
    // space takes number 1. For "кот" the numbers are к 2, о 3, т 4, and the held pairs are (1,2),
    // (2,3) and (3,4); order matters, so (3,2) is not held.
    explicit PairSet(std::u32string_view text) {
        for (size_t i = 0; i < text.size(); ++i) {
            uint8_t a = number_of(i == 0 ? U' ' : text[i - 1], true);
            uint8_t b = number_of(text[i], true);
            rows_[a] |= uint64_t{1} << b;
        }
    }
    // The number of a character of the text; 0 for any other character.
    uint8_t number(char32_t c) const { return number_of(c, false); }
    // Row 0 and bit 0 stay clear: pairs with another character are never held.
    bool contains(uint8_t a, uint8_t b) const { return (rows_[a] >> b) & 1; }

private:
    // Numbers start at 1, leaving 0 for "not in the text". Just the constructor passes add as
    // true; lookups leave the tables as they are.
    uint8_t number_of(char32_t c, bool add) const {
        if (c < small_.size()) {
            if (small_[c] == 0 && add)
                small_[c] = ++count_;
            return small_[c];
        }
        for (const auto& [ch, n] : large_) {
            if (ch == c)
                return n;
        }
        if (!add)
            return 0;
        large_.emplace_back(c, ++count_);
        return count_;
    }
    mutable std::array<uint8_t, 0x800> small_{};
    mutable std::vector<std::pair<char32_t, uint8_t>> large_;
    mutable uint8_t count_ = 0;
    std::array<uint64_t, 64> rows_{};
};

} // namespace

// Finds the stems sharing the most folded letter pairs with the word, best first and at most
// kShortlist of them. chars must not be empty.
std::vector<std::pair<uint32_t, std::string_view>> similar_stems(const AffixDict& dict,
                                                                 const std::u32string& chars,
                                                                 const ScanKey& key) {
    size_t w = chars.size();
    ClassCache folder(key.letter_class);
    std::u32string s;
    for (char32_t c : chars)
        s.push_back(folder(c));
    PairSet pairs(s);

    // Stems are sought just under the word's first letter, the letters confusable with it and
    // their capitals, which bring in names. A mistake that changes the first letter to anything
    // else is not found here.
    std::u32string first = std::u32string(1, chars[0]) + key.first_alternatives;
    std::u32string letters = first;
    for (char32_t c : first)
        letters += uni::upper_of(c);
    std::sort(letters.begin(), letters.end());
    // A repeated letter would walk its stems twice and could list a stem twice.
    letters.erase(std::unique(letters.begin(), letters.end()), letters.end());

    std::vector<std::pair<uint32_t, std::string_view>> shortlist;
    uint8_t start = pairs.number(U' ');
    // The pair number of each character's fold, remembered (0xFF: not yet known).
    std::array<uint8_t, 0x800> codes;
    // 0xFF is free as a marker because pair numbers stay below 64.
    codes.fill(0xFF);
    auto code_of = [&](char32_t c) -> uint8_t {
        if (c >= codes.size())
            return pairs.number(folder(c));
        uint8_t& k = codes[c];
        if (k == 0xFF)
            k = pairs.number(folder(c));
        return k;
    };
    // The score of a stem is 4n - 7m - 2 max(0, |w - n| - 4) for n characters
    // of which m miss a pair; it grows with n, so with the misses met so far
    // and every remaining byte a character it bounds the final score. A stem
    // whose bound does not beat the bar cannot enter the shortlist.
    long bar = 0;
    auto bound = [&](long n, long misses) {
        return 4 * n - 7 * misses - 2 * std::max(0L, std::labs(static_cast<long>(w) - n) - 4);
    };
    auto lowest_score = [&] {
        return static_cast<long>(
            std::min_element(shortlist.begin(), shortlist.end(), [](const auto& a, const auto& b) {
                return a.first < b.first;
            })->first);
    };
    for (char32_t f : letters) {
        std::string prefix;
        uni::append(prefix, f);
        StemsWithPrefix stems = dict.stems_with_prefix(prefix);
        while (auto stem = stems.next()) {
            // k: the stem's folded character pairs that the word has too.
            size_t k = 0, n = 0;
            long misses = 0;
            bool hopeless = false;
            uint8_t previous = start;
            for (size_t i = 0; i < stem->size(); ++n) {
                uint8_t current = code_of(uni::next(*stem, i));
                if (pairs.contains(previous, current)) {
                    ++k;
                } else {
                    ++misses;
                    // n + 1 characters have been read, and each byte left is at most one more
                    // character, so this is never too low and the bound cannot drop a stem that
                    // would have qualified.
                    long most = static_cast<long>(n + 1 + (stem->size() - i));
                    if (bound(most, misses) <= bar) {
                        hopeless = true;
                        break;
                    }
                }
                previous = current;
            }
            if (hopeless || k < 2)
                continue;
            // If а folds to о and т to д, "малако" against the stem "молоко" shares all six pairs
            // and scores 24. Against "молот" it shares four of five: 16 - 3 = 13. A length
            // difference of up to four characters costs nothing extra.
            long score =
                4 * static_cast<long>(k) -
                3 * std::max(0L, static_cast<long>(n) - static_cast<long>(k)) -
                2 * std::max(0L, std::labs(static_cast<long>(w) - static_cast<long>(n)) - 4);
            if (score <= 0)
                continue;
            if (shortlist.size() < kShortlist) {
                shortlist.emplace_back(static_cast<uint32_t>(score), *stem);
                // Until the list is full the bar stays at 0, which matches the refusal of scores
                // of 0 and less above.
                if (shortlist.size() == kShortlist)
                    bar = lowest_score();
            } else {
                auto lowest = std::min_element(
                    shortlist.begin(), shortlist.end(),
                    [](const auto& a, const auto& b) { return a.first < b.first; });
                // A tie does not displace, so among equal scores the stem met first stays.
                if (lowest->first < static_cast<uint32_t>(score)) {
                    *lowest = std::make_pair(static_cast<uint32_t>(score), *stem);
                    bar = lowest_score();
                }
            }
        }
    }
    // Equal scores are ordered by the stem's bytes, which makes the result independent of the
    // order in which places were filled.
    std::sort(shortlist.begin(), shortlist.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    return shortlist;
}

void keep_similar_forms(Candidates& pool, const std::u32string& chars, const ScanKey& key,
                        const std::vector<std::string_view>& stems) {
    const AffixDict& dict = pool.dict();
    size_t w = chars.size();
    ClassCache folder(key.letter_class);
    std::u32string s;
    for (char32_t c : chars)
        s.push_back(folder(c));
    std::vector<uint32_t> scratch;
    std::u32string fc, ffc;
    for (std::string_view stem : stems) {
        for (const std::string& form : dict.forms(stem)) {
            // An ASCII form keeps its length in lower case: one too long or
            // too short is passed over before it is copied and decoded.
            if (std::all_of(form.begin(), form.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
                (form.size() > w ? form.size() - w : w - form.size()) > 2)
                continue;
            std::string f = uni::to_lower(form);
            fc = uni::chars(f);
            // The larger minus the smaller, as the sizes are unsigned. Each extra character costs
            // 2 in class_distance, so a difference of three already means 6, beyond the 4 accepted
            // below.
            size_t diff = fc.size() > w ? fc.size() - w : w - fc.size();
            if (diff > 2)
                continue;
            ffc.clear();
            for (char32_t c : fc)
                ffc.push_back(folder(c));
            uint32_t d = class_distance(fc, ffc, chars, s, scratch);
            // The distance here is 1 to 4, giving costs of 23 to 32, dearer than any single letter
            // edit.
            if (d <= 4 && fc != chars)
                pool.keep(key.as_spelled ? form : f, 20 + 3 * d);
        }
    }
}

// Ranks the pool, gives each text the casing of the typed word and returns up to limit distinct
// results.
std::vector<std::string> best_first(const Candidates& pool, const std::u32string& chars, size_t n,
                                    Casing word_casing, std::string_view written, size_t limit,
                                    bool by_divergence) {
    struct Ranked {
        uint32_t cost;
        size_t first_diff;
        size_t serial;
        // Points at a key inside the pool, so the pool must not change while the ranking is in
        // use.
        const std::string* text;
    };
    std::vector<Ranked> ranked;
    for (const auto& [text, e] : pool.best()) {
        size_t d = 0;
        // Position of the first character that differs from the word; smaller ranks first among
        // equal costs. For "кот", "кит" gets 1, while "кота", which differs just in length, gets n
        // = 3.
        if (by_divergence) {
            std::u32string c = uni::chars(text);
            size_t m = std::min(c.size(), chars.size());
            while (d < m && c[d] == chars[d])
                ++d;
            if (d == m)
                d = n;
        }
        ranked.push_back(Ranked{e.cost, d, e.serial, &text});
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.cost != b.cost)
            return a.cost < b.cost;
        if (a.first_diff != b.first_diff)
            return a.first_diff < b.first_diff;
        // Serials are unique, so the order is total and an unstable sort gives the same result
        // every time.
        return a.serial < b.serial;
    });
    std::vector<std::string> out;
    for (const Ranked& r : ranked) {
        std::string s = *r.text;
        if (word_casing == Casing::Title) {
            s = affix::capitalize(s);
        } else if (word_casing == Casing::Upper && n > 1) {
            s = uni::to_upper(s);
        }
        // Tested after the casing is applied, since that can make texts equal: for a word in
        // capitals "дом" and "Дом" both become "ДОМ".
        if (s == written || std::find(out.begin(), out.end(), s) != out.end())
            continue;
        out.push_back(std::move(s));
        // Tested after the push, so a limit of 0 would still return one result; prepare() turns
        // that case away beforehand.
        if (out.size() >= limit)
            break;
    }
    return out;
}

} // namespace scribola_proof::staged
