// Ranked replacement words from a Hunspell affix dictionary: cheap edits
// first, then a scan of similar stems when too few cheap candidates exist.
#include "scribola_proof/suggest.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "scribola_proof/grammar.hpp"
#include "scribola_proof/languages.hpp"
#include "uni.hpp"

namespace scribola_proof {
using affix::capitalize;
using affix::casing;
using affix::Casing;
using affix::FlagMask;
using affix::StemsWithPrefix;
} // namespace scribola_proof

namespace scribola_proof::cs::suggest {

namespace {

constexpr size_t kMaxChars = 40;
constexpr size_t kMaxMapVariants = 4096;
constexpr size_t kShortlist = 48;

// How a language's routine differs from the common one.
struct Flavour {
    bool common = true; // false: the Croatian / Italian differences apply
    std::vector<std::u32string> builtin_map;
    std::u32string builtin_alphabet;
    std::vector<std::string_view> function_words;
    std::vector<std::string_view> clitics;
};

struct Entry {
    uint32_t cost;
    size_t serial;
};

// A set of texts kept back to back in one buffer, with an open-addressing
// table of their numbers: no allocation per text.
class TextSet {
public:
    // Adds the text; false when the set held it already.
    bool insert(std::string_view t) {
        if (2 * (ends_.size() + 1) > slots_.size())
            grow();
        size_t mask = slots_.size() - 1;
        for (size_t i = std::hash<std::string_view>()(t) & mask;; i = (i + 1) & mask) {
            uint32_t k = slots_[i];
            if (k == kEmpty) {
                texts_.append(t);
                ends_.push_back(static_cast<uint32_t>(texts_.size()));
                slots_[i] = static_cast<uint32_t>(ends_.size() - 1);
                return true;
            }
            if (text(k) == t)
                return false;
        }
    }

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    std::string_view text(uint32_t k) const {
        uint32_t start = k == 0 ? 0 : ends_[k - 1];
        return std::string_view(texts_).substr(start, ends_[k] - start);
    }
    void grow() {
        slots_.assign(std::max<size_t>(64, 2 * slots_.size()), kEmpty);
        size_t mask = slots_.size() - 1;
        for (uint32_t k = 0; k < ends_.size(); ++k) {
            size_t i = std::hash<std::string_view>()(text(k)) & mask;
            while (slots_[i] != kEmpty)
                i = (i + 1) & mask;
            slots_[i] = k;
        }
    }
    std::string texts_;
    std::vector<uint32_t> ends_; // end offset of each text in texts_
    std::vector<uint32_t> slots_;
};

class Candidates {
public:
    Candidates(std::string word, const AffixDict& dict, const Flavour& flavour)
        : word_(std::move(word)), dict_(dict), flavour_(flavour) {}

    void offer(std::string_view candidate, uint32_t cost) {
        if (candidate.empty() || candidate == word_)
            return;
        if (!offered_.insert(candidate))
            return;
        FlagMask excluded = flavour_.common ? (dict_.forbidden | dict_.nosuggest) : dict_.forbidden;
        std::string joined;
        size_t start = 0;
        while (true) {
            size_t sp = candidate.find(' ', start);
            std::string_view piece =
                candidate.substr(start, sp == std::string::npos ? std::string::npos : sp - start);
            if (!joined.empty() || start > 0)
                joined += ' ';
            if (dict_.may_accept(piece) && dict_.check_exact(piece, excluded)) {
                joined += piece;
            } else {
                capitalize_into(piece, cap_);
                if (!dict_.may_accept(cap_) || !dict_.check_exact(cap_, excluded))
                    return;
                joined += cap_;
                ++cost;
            }
            if (sp == std::string::npos)
                break;
            start = sp + 1;
        }
        add(joined, cost);
    }

    void add(const std::string& candidate, uint32_t cost) {
        if (flavour_.common) {
            FlagMask excluded = dict_.forbidden | dict_.nosuggest;
            size_t start = 0;
            while (true) {
                size_t sp = candidate.find(' ', start);
                std::string_view piece = std::string_view(candidate).substr(
                    start, sp == std::string::npos ? std::string::npos : sp - start);
                if (!dict_.check(piece, excluded))
                    return;
                if (sp == std::string::npos)
                    break;
                start = sp + 1;
            }
        }
        ++serial_;
        auto it = best_.find(candidate);
        if (it == best_.end()) {
            best_.emplace(candidate, Entry{cost, serial_});
        } else if (cost < it->second.cost) {
            it->second = Entry{cost, serial_};
        }
    }

    size_t cheap_count() const {
        size_t n = 0;
        for (const auto& [text, e] : best_)
            n += e.cost < 17;
        return n;
    }

    const std::unordered_map<std::string, Entry>& best() const { return best_; }
    const AffixDict& dict() const { return dict_; }

private:
    std::string word_;
    const AffixDict& dict_;
    const Flavour& flavour_;
    // capitalize(piece) into out, reusing its buffer.
    static void capitalize_into(std::string_view piece, std::string& out) {
        unsigned char first = piece.empty() ? 0 : static_cast<unsigned char>(piece[0]);
        if (first == 0 || first >= 0x80) {
            out = capitalize(piece);
            return;
        }
        out.assign(piece);
        if (first >= 'a' && first <= 'z')
            out[0] = static_cast<char>(first - 32);
    }

    std::string cap_;
    TextSet offered_;
    std::unordered_map<std::string, Entry> best_;
    size_t serial_ = 0;
};

uint32_t map_cost(char32_t from, char32_t to) {
    bool a = from < 0x80, b = to < 0x80;
    if (a && b)
        return 7;
    if (a)
        return 4;
    if (b)
        return 11;
    return 7;
}

// Calls emit(buffer, cost) for each variant, depth first, while fewer than
// kMaxMapVariants exist (counted in produced).
template <class Emit>
void variants_from(const std::u32string& word, const std::vector<std::u32string>& alternatives,
                   size_t pos, size_t budget, uint32_t cost, size_t replaced,
                   std::u32string& buffer, size_t& produced, Emit& emit) {
    if (produced >= kMaxMapVariants)
        return;
    if (pos == word.size()) {
        if (replaced > 0) {
            emit(buffer, cost);
            ++produced;
        }
        return;
    }
    buffer[pos] = word[pos];
    variants_from(word, alternatives, pos + 1, budget, cost, replaced, buffer, produced, emit);
    if (budget == 0 || pos >= alternatives.size())
        return;
    for (char32_t alt : alternatives[pos]) {
        buffer[pos] = alt;
        variants_from(word, alternatives, pos + 1, budget - 1, cost + map_cost(word[pos], alt),
                      replaced + 1, buffer, produced, emit);
    }
    buffer[pos] = word[pos];
}

// The MAP variants of a word, their texts back to back in one buffer.
struct Variants {
    struct Entry {
        uint32_t start, size, cost;
    };
    std::string texts;
    std::vector<Entry> entries;
};

bool is_lower_letter(char32_t c) {
    return (c >= 'a' && c <= 'z') || uni::is_lowercase(c);
}

char32_t first_lower(char32_t c) {
    std::u32string l = uni::lower_of(c);
    return l.empty() ? c : l[0];
}

char32_t fold(char32_t c, const std::vector<std::u32string>& map) {
    char32_t l = first_lower(c);
    for (const std::u32string& g : map) {
        if (!g.empty() && g.find(l) != std::u32string::npos)
            return g[0];
    }
    return l;
}

// fold() of every character met, remembered for one scan.
class Folder {
public:
    explicit Folder(const std::vector<std::u32string>& map) : map_(map) { small_.fill(kUnset); }
    char32_t operator()(char32_t c) {
        if (c < small_.size()) {
            char32_t& k = small_[c];
            if (k == kUnset)
                k = fold(c, map_);
            return k;
        }
        auto it = cache_.find(c);
        if (it != cache_.end())
            return it->second;
        char32_t k = fold(c, map_);
        cache_.emplace(c, k);
        return k;
    }

private:
    static constexpr char32_t kUnset = 0xFFFFFFFFu;
    const std::vector<std::u32string>& map_;
    std::array<char32_t, 0x800> small_;
    std::unordered_map<char32_t, char32_t> cache_;
};

// scan_distance with the folded forms of both texts given; d is scratch space.
uint32_t folded_distance(std::u32string_view a, std::u32string_view fa, std::u32string_view b,
                         std::u32string_view fb, std::vector<uint32_t>& d) {
    size_t p = a.size(), w = b.size();
    size_t row = w + 1;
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
            if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                v = std::min(v, at(i - 2, j - 2) + 2);
            at(i, j) = v;
            within = within || v <= 4;
        }
        if (!within && w > 0)
            return 5;
    }
    return std::min<uint32_t>(at(p, w), 5);
}

// The pairs of neighbouring characters of a text (of at most 63 distinct
// characters): each character gets a small number, each pair a bit.
class PairSet {
public:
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

void scan(Candidates& pool, const std::u32string& chars) {
    const AffixDict& dict = pool.dict();
    const std::vector<std::u32string>& map = dict.map;
    size_t w = chars.size();
    Folder folder(map);
    std::u32string s;
    for (char32_t c : chars)
        s.push_back(folder(c));
    PairSet pairs(s);

    std::u32string first = std::u32string(1, chars[0]) + map_alternatives(chars[0], map);
    std::u32string letters = first;
    for (char32_t c : first)
        letters += uni::upper_of(c);
    std::sort(letters.begin(), letters.end());
    letters.erase(std::unique(letters.begin(), letters.end()), letters.end());

    std::vector<std::pair<uint32_t, std::string_view>> shortlist;
    uint8_t start = pairs.number(U' ');
    // The pair number of each character's fold, remembered (0xFF: not yet known).
    std::array<uint8_t, 0x800> codes;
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
            long score =
                4 * static_cast<long>(k) -
                3 * std::max(0L, static_cast<long>(n) - static_cast<long>(k)) -
                2 * std::max(0L, std::labs(static_cast<long>(w) - static_cast<long>(n)) - 4);
            if (score <= 0)
                continue;
            if (shortlist.size() < kShortlist) {
                shortlist.emplace_back(static_cast<uint32_t>(score), *stem);
                if (shortlist.size() == kShortlist)
                    bar = lowest_score();
            } else {
                auto lowest = std::min_element(
                    shortlist.begin(), shortlist.end(),
                    [](const auto& a, const auto& b) { return a.first < b.first; });
                if (lowest->first < static_cast<uint32_t>(score)) {
                    *lowest = std::make_pair(static_cast<uint32_t>(score), *stem);
                    bar = lowest_score();
                }
            }
        }
    }
    std::sort(shortlist.begin(), shortlist.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<uint32_t> scratch;
    std::u32string fc, ffc;
    for (const auto& [score, stem] : shortlist) {
        for (const std::string& form : dict.forms(stem)) {
            std::string f = uni::to_lower(form);
            fc = uni::chars(f);
            size_t diff = fc.size() > w ? fc.size() - w : w - fc.size();
            if (diff > 2)
                continue;
            ffc.clear();
            for (char32_t c : fc)
                ffc.push_back(folder(c));
            uint32_t d = folded_distance(fc, ffc, chars, s, scratch);
            if (d <= 4 && fc != chars)
                pool.add(f, 20 + 3 * d);
        }
    }
}

bool in_list(const std::vector<std::string_view>& list, std::string_view s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Whether the word, n characters long, is one word that suggestions are made
// for: not empty, not too long, without white space inside.
bool is_suggestible(std::string_view word, size_t n) {
    if (n < 1 || n > kMaxChars)
        return false;
    for (size_t i = 0; i < word.size();) {
        if (uni::is_white_space(uni::next(word, i)))
            return false;
    }
    return true;
}

// The word in lower case or capitalized, when that is a word and differs
// from the word as written.
void offer_case_changes(Candidates& pool, const std::string& lower, std::string_view written) {
    const AffixDict& dict = pool.dict();
    if (dict.check_exact(lower, dict.forbidden) && lower != written) {
        pool.add(lower, 0);
    } else {
        std::string cap = capitalize(lower);
        if (dict.check_exact(cap, dict.forbidden) && cap != written)
            pool.add(cap, 0);
    }
}

// Variants with up to four letters replaced by their MAP relatives
// (diacritics and related letters), cheapest first.
void offer_map_variants(Candidates& pool, const std::u32string& chars, const Flavour& flavour) {
    const AffixDict& dict = pool.dict();
    const std::vector<std::u32string>& map =
        (!flavour.common && dict.map.empty() && !flavour.builtin_map.empty()) ? flavour.builtin_map
                                                                              : dict.map;
    std::vector<std::u32string> alternatives;
    for (char32_t c : chars)
        alternatives.push_back(map_alternatives(c, map));
    Variants variants;
    std::u32string buffer = chars;
    size_t produced = 0;
    auto keep = [&](const std::u32string& v, uint32_t cost) {
        size_t start = variants.texts.size();
        uni::append_utf8(variants.texts, v);
        variants.entries.push_back({static_cast<uint32_t>(start),
                                    static_cast<uint32_t>(variants.texts.size() - start), cost});
    };
    variants_from(chars, alternatives, 0, 4, 0, 0, buffer, produced, keep);
    std::stable_sort(variants.entries.begin(), variants.entries.end(),
                     [](const auto& a, const auto& b) { return a.cost < b.cost; });
    for (const Variants::Entry& e : variants.entries)
        pool.offer(std::string_view(variants.texts).substr(e.start, e.size), e.cost);
}

// The REP replacements, at every place their text occurs.
void offer_replacements(Candidates& pool, const std::string& lower) {
    for (const auto& [from, to] : pool.dict().rep) {
        if (from.empty())
            continue;
        size_t pos = 0;
        while ((pos = lower.find(from, pos)) != std::string::npos) {
            pool.offer(lower.substr(0, pos) + to + lower.substr(pos + from.size()), 10);
            pos += from.size();
        }
    }
}

// The word split into two words.
void offer_splits(Candidates& pool, const std::u32string& chars, const Flavour& flavour) {
    for (size_t k = 1; k < chars.size(); ++k) {
        std::string left = uni::to_utf8(std::u32string_view(chars).substr(0, k));
        std::string right = uni::to_utf8(std::u32string_view(chars).substr(k));
        size_t ln = k, rn = chars.size() - k;
        if (flavour.common) {
            pool.offer(left + " " + right, (ln >= 3 && rn >= 3) ? 12 : 17);
        } else if (in_list(flavour.function_words, left) && rn > 2) {
            pool.offer(left + " " + right, 12);
        } else if (ln >= 3 && in_list(flavour.clitics, right)) {
            pool.offer(left + " " + right, 12);
        } else if (ln >= 3 && rn >= 3) {
            pool.offer(left + " " + right, 18);
        }
    }
}

// Edited copies of the word offered to the pool, built in reused buffers.
class Edits {
public:
    Edits(Candidates& pool, const std::u32string& chars) : pool_(pool), chars_(chars) {}
    // A fresh copy of the word, to be edited and then offered.
    std::u32string& copy() {
        edit_.assign(chars_);
        return edit_;
    }
    void offer(uint32_t cost) {
        text_.clear();
        uni::append_utf8(text_, edit_);
        pool_.offer(text_, cost);
    }

private:
    Candidates& pool_;
    const std::u32string& chars_;
    std::u32string edit_;
    std::string text_;
};

// Letters replaced by their neighbours on a KEY row.
void offer_keyboard_neighbours(Edits& edits, const std::u32string& chars, const std::string& key) {
    std::vector<std::u32string> rows;
    size_t start = 0, pieces = 0;
    while (start <= key.size() && pieces < 32) {
        size_t bar = key.find('|', start);
        if (bar == std::string::npos)
            bar = key.size();
        std::u32string row = uni::chars(std::string_view(key).substr(start, bar - start));
        ++pieces;
        if (!row.empty())
            rows.push_back(row.substr(0, 128));
        start = bar + 1;
    }
    for (const std::u32string& row : rows) {
        for (size_t k = 0; k + 1 < row.size(); ++k) {
            for (size_t i = 0; i < chars.size(); ++i) {
                char32_t repl;
                if (chars[i] == row[k]) {
                    repl = row[k + 1];
                } else if (chars[i] == row[k + 1]) {
                    repl = row[k];
                } else {
                    continue;
                }
                std::u32string& edit = edits.copy();
                edit[i] = repl;
                edits.offer(13);
            }
        }
    }
}

// The letters inserted and substituted: the lower-case letters of TRY.
std::u32string edit_alphabet(const AffixDict& dict, const Flavour& flavour) {
    std::u32string alphabet;
    for (char32_t c : uni::chars(dict.try_chars)) {
        if (alphabet.size() >= 128)
            break;
        if (is_lower_letter(c))
            alphabet.push_back(c);
    }
    if (flavour.common) {
        std::sort(alphabet.begin(), alphabet.end());
        alphabet.erase(std::unique(alphabet.begin(), alphabet.end()), alphabet.end());
    } else if (alphabet.empty()) {
        alphabet = flavour.builtin_alphabet;
    }
    return alphabet;
}

// Neighbouring letters swapped, letters deleted, inserted and substituted,
// over the first n letters.
void offer_letter_edits(Edits& edits, const std::u32string& chars, size_t n,
                        const std::u32string& alphabet) {
    for (size_t i = 1; i < n; ++i) {
        if (chars[i - 1] == chars[i])
            continue;
        std::u32string& edit = edits.copy();
        std::swap(edit[i - 1], edit[i]);
        edits.offer(14);
    }
    for (size_t i = 0; i < n; ++i) {
        edits.copy().erase(i, 1);
        edits.offer(15);
    }
    for (size_t p = 0; p <= n; ++p) {
        for (char32_t letter : alphabet) {
            std::u32string& edit = edits.copy();
            edit.insert(edit.begin() + static_cast<std::ptrdiff_t>(p), letter);
            edits.offer(15);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        for (char32_t letter : alphabet) {
            if (letter == chars[i])
                continue;
            edits.copy()[i] = letter;
            edits.offer(16);
        }
    }
}

// The candidates by cost, then by how late they first differ from the word,
// then in the order found; in the word's casing, without repeats or the word
// itself, at most limit of them.
std::vector<std::string> best_first(const Candidates& pool, const std::u32string& chars, size_t n,
                                    Casing word_casing, std::string_view written, size_t limit) {
    struct Ranked {
        uint32_t cost;
        size_t first_diff;
        size_t serial;
        const std::string* text;
    };
    std::vector<Ranked> ranked;
    for (const auto& [text, e] : pool.best()) {
        std::u32string c = uni::chars(text);
        size_t m = std::min(c.size(), chars.size());
        size_t d = 0;
        while (d < m && c[d] == chars[d])
            ++d;
        ranked.push_back(Ranked{e.cost, d == m ? n : d, e.serial, &text});
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.cost != b.cost)
            return a.cost < b.cost;
        if (a.first_diff != b.first_diff)
            return a.first_diff < b.first_diff;
        return a.serial < b.serial;
    });
    std::vector<std::string> out;
    for (const Ranked& r : ranked) {
        std::string s = *r.text;
        if (word_casing == Casing::Title) {
            s = capitalize(s);
        } else if (word_casing == Casing::Upper && n > 1) {
            s = uni::to_upper(s);
        }
        if (s == written || std::find(out.begin(), out.end(), s) != out.end())
            continue;
        out.push_back(std::move(s));
        if (out.size() >= limit)
            break;
    }
    return out;
}

// Cheap edits first; the scan of similar stems only when they give too few.
std::vector<std::string> run(const AffixDict& dict, std::string_view word, size_t limit,
                             const Flavour& flavour) {
    std::string_view trimmed = uni::trim_white_view(word);
    if (limit == 0 || dict.stem_count() == 0)
        return {};
    size_t n = uni::length(trimmed);
    if (!is_suggestible(trimmed, n))
        return {};
    Casing word_casing = casing(trimmed);
    std::string lower = uni::to_lower(trimmed);
    std::u32string chars = uni::chars(lower);
    Candidates pool(lower, dict, flavour);

    offer_case_changes(pool, lower, trimmed);
    offer_map_variants(pool, chars, flavour);
    offer_replacements(pool, lower);
    offer_splits(pool, chars, flavour);
    Edits edits(pool, chars);
    if (flavour.common)
        offer_keyboard_neighbours(edits, chars, dict.key);
    offer_letter_edits(edits, chars, n, edit_alphabet(dict, flavour));
    if (pool.cheap_count() < limit)
        scan(pool, chars);
    return best_first(pool, chars, n, word_casing, trimmed, limit);
}

const Flavour& common_flavour() {
    static const Flavour f;
    return f;
}

} // namespace

std::u32string map_alternatives(char32_t c, const std::vector<std::u32string>& map) {
    std::u32string out;
    for (const std::u32string& g : map) {
        if (g.find(c) == std::u32string::npos)
            continue;
        for (char32_t m : g) {
            if (m != c)
                out.push_back(m);
        }
    }
    return out;
}

void map_variants(const std::u32string& word, const std::vector<std::u32string>& alternatives,
                  size_t max_replaced, std::u32string& buffer,
                  std::vector<std::pair<std::string, uint32_t>>& out) {
    buffer = word;
    size_t produced = out.size();
    auto keep = [&](const std::u32string& v, uint32_t cost) {
        out.emplace_back(uni::to_utf8(v), cost);
    };
    variants_from(word, alternatives, 0, std::min<size_t>(max_replaced, 4), 0, 0, buffer, produced,
                  keep);
}

uint32_t scan_distance(const std::u32string& a, const std::u32string& b,
                       const std::vector<std::u32string>& map) {
    std::u32string fa, fb;
    for (char32_t c : a)
        fa.push_back(fold(c, map));
    for (char32_t c : b)
        fb.push_back(fold(c, map));
    std::vector<uint32_t> scratch;
    return folded_distance(a, fa, b, fb, scratch);
}

std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit) {
    return run(dict, word, limit, common_flavour());
}

} // namespace scribola_proof::cs::suggest

namespace scribola_proof::hr::suggest {

std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit) {
    static const cs::suggest::Flavour flavour{
        false,
        {U"cčć", U"dđ", U"sš", U"zž"},
        U"aeiourntsjkvlmdpbgczčćšžđfh",
        {"a",   "ali", "i",   "ili",  "da",   "do",   "od",  "na",  "ne",  "ni",  "o",    "po",
         "pod", "pri", "sa",  "s",    "se",   "su",   "u",   "uz",  "za",  "iz",  "je",   "će",
         "bi",  "bih", "što", "koji", "koja", "koje", "kao", "kad", "dok", "bez", "pred", "nad"},
        {"a",  "i",  "u",  "je", "su", "se", "ga", "mi",  "ti", "mu", "ih",
         "im", "li", "bi", "na", "za", "od", "do", "joj", "će", "ću", "bih"},
    };
    return cs::suggest::run(dict, word, limit, flavour);
}

} // namespace scribola_proof::hr::suggest

namespace scribola_proof::it::suggest {

std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit) {
    static const cs::suggest::Flavour flavour{
        false,
        {},
        U"aeiortnslcdupmghfbqvàèéìòóùz",
        {"a",     "e",     "è",     "di",     "da",     "in",    "con",   "su",     "per",
         "tra",   "fra",   "che",   "chi",    "cui",    "non",   "si",    "ci",     "vi",
         "ne",    "più",   "meno",  "molto",  "tanto",  "come",  "dove",  "quando", "mai",
         "qui",   "qua",   "lì",    "là",     "ogni",   "altro", "tutto", "questo", "quello",
         "bene",  "male",  "anche", "ancora", "sempre", "già",   "poi",   "ed",     "od",
         "ad",    "un",    "uno",   "una",    "il",     "lo",    "la",    "i",      "gli",
         "le",    "del",   "al",    "dal",    "nel",    "sul",   "col",   "pel",    "allo",
         "dello", "nello", "sullo", "della",  "alla",   "dalla", "nella", "sulla",  "degli",
         "agli",  "dagli", "negli", "sugli",  "delle",  "alle",  "dalle", "nelle",  "sulle",
         "dei",   "ai",    "dai",   "nei",    "sui",    "coi",   "dei"},
        {"mi", "ti",  "si",  "ci",  "vi",  "ne",  "lo",  "la",   "li",   "le",   "me",  "te",
         "è",  "gli", "lui", "lei", "noi", "voi", "che", "loro", "cosa", "come", "dove"},
    };
    return cs::suggest::run(dict, word, limit, flavour);
}

} // namespace scribola_proof::it::suggest

namespace scribola_proof::es::suggest {

std::vector<std::string> suggest(std::string_view word, size_t limit, ProofLang lang) {
    DictHandle dict = es::dictionary(lang);
    std::string_view trimmed = uni::trim_white_view(word);
    std::vector<std::string> out;
    if (lang == ProofLang::EsUy && dict->stem_count() > 0 && uni::length(trimmed) <= 40) {
        std::string lower = uni::to_lower(trimmed);
        std::string suffix, base = lower;
        if (base.ends_with("s")) {
            suffix = "s";
            base.pop_back();
        }
        std::string form;
        if (!lower.empty() && !base.empty()) {
            static constexpr std::pair<char, std::string_view> kAccents[] = {
                {'a', "á"}, {'e', "é"}, {'i', "í"}};
            for (auto [plain, accented] : kAccents) {
                if (base.back() == plain) {
                    form = base.substr(0, base.size() - 1) + std::string(accented) + suffix;
                    break;
                }
            }
        }
        if (!form.empty() && uni::length(uni::to_lower(form)) <= 120) {
            bool ok = false;
            for (const std::string& inf : voseo::infinitives(form)) {
                if (uni::length(inf) >= 4 && dict->check(inf, dict->forbidden))
                    ok = true;
            }
            if (ok) {
                Casing c = casing(trimmed);
                out.push_back(c == Casing::Title   ? capitalize(form)
                              : c == Casing::Upper ? uni::to_upper(form)
                                                   : form);
            }
        }
    }
    for (std::string& s : cs::suggest::suggest_in(*dict, trimmed, limit)) {
        if (std::find(out.begin(), out.end(), s) == out.end())
            out.push_back(std::move(s));
    }
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

} // namespace scribola_proof::es::suggest
