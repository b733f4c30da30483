// Liang hyphenation patterns: letter codes, packed keys, exception words.
#include <algorithm>
#include <bit>
#include <cstring>

#include "embedded.hpp"
#include "scribola_proof/hyphen.hpp"
#include "uni.hpp"

namespace scribola_proof::hyphen {

namespace {

// Twenty codes of six bits fill the 120 bits below the length field of a key, so a longer pattern
// cannot be packed.
constexpr size_t kMaxPatternLetters = 20;
// A code has to fit in six bits. The value 0 is kept to mean that no pattern uses the character.
constexpr uint8_t kLastCode = 62;

enum class PatternMode : uint8_t { Patterns, Exceptions, Skip };

bool pattern_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

// Lower case as exception words and lookups take it: below U+00C0 only A-Z.
void append_pattern_lower(std::u32string& out, char32_t c) {
    // The other letters below U+00C0, such as the micro sign, stay as they are.
    if (c < 0xC0) {
        out.push_back(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
        return;
    }
    std::u32string l = uni::lower_of(c);
    if (l.empty())
        out.push_back(c);
    else
        out += l;
}

// Calls f with each piece of the line between runs of white space.
template <class F> void for_each_pattern_token(std::string_view line, F f) {
    size_t i = 0;
    while (i < line.size()) {
        size_t at = i;
        char32_t c = uni::next(line, i);
        if (uni::is_white_space(c))
            continue;
        size_t end = i;
        while (end < line.size()) {
            size_t next = end;
            if (uni::is_white_space(uni::next(line, next)))
                break;
            end = next;
        }
        f(line.substr(at, end - at));
        i = end;
    }
}

// The mode is read before a closing brace resets it, because the token that carries the brace
// still belongs to its group. In the exception group "ta-ble}" is stored as an exception word, and
// the token after it is read as a pattern.
void handle_pattern_token(Patterns& p, std::string_view token, PatternMode& mode) {
    PatternMode now = mode;
    if (token.ends_with('}'))
        mode = PatternMode::Patterns;
    while (token.ends_with('}'))
        token.remove_suffix(1);
    if (token.empty())
        return;
    if (now == PatternMode::Exceptions) {
        p.insert_exception(token);
    } else if (now == PatternMode::Patterns) {
        // A pattern has digits between its letters and no hyphen, so a hyphen here marks a whole
        // word with its breaks written out.
        if (token.find('-') != std::string_view::npos)
            p.insert_exception(token);
        else
            p.insert(token);
    }
}

} // namespace

Patterns::Patterns() {
    std::memset(ascii_codes_, 0, sizeof ascii_codes_);
    // The dot stands for the edge of a word. values() puts the same code 1 around the word it
    // looks up, so the two must stay equal.
    ascii_codes_[static_cast<unsigned char>('.')] = 1;
}

uint8_t Patterns::code(char32_t c) const {
    if (c < 0x80)
        return ascii_codes_[c];
    for (const auto& [ch, k] : wide_codes_) {
        if (ch == c)
            return k;
    }
    return 0;
}

Patterns Patterns::parse(std::string_view text) {
    // The table size has to be a power of two, since the probes wrap with a mask. For 7000 bytes,
    // 7000 / 3 + 1 = 2334 rounds up to 4096 slots, and about 1000 patterns fill a quarter of them.
    Patterns p;
    // About one pattern per seven bytes: room for them all from the start.
    p.slots_.assign(std::max<size_t>(1024, std::bit_ceil(text.size() / 3 + 1)), Slot{});
    p.levels_.reserve(text.size());
    PatternMode mode = PatternMode::Patterns;
    uni::for_each_line(text, [&](std::string_view raw) {
        if (raw.ends_with('\r'))
            raw.remove_suffix(1);
        std::string_view line = uni::trim_white_view(raw);
        if (line.empty() || line.front() == '#')
            return;
        // A percent sign starts a comment anywhere in the line, while # does so only at its front.
        line = line.substr(0, line.find('%'));
        for_each_pattern_token(line, [&](std::string_view token) {
            // A TeX command sets the mode for what follows, and text glued to its brace is read as
            // the first token: "\patterns{.ab1c" goes on as ".ab1c". An unknown command with a
            // brace skips tokens until one ends with a closing brace.
            if (token.front() == '\\') {
                size_t brace = token.find('{');
                std::string_view name = token.substr(1, brace == std::string_view::npos
                                                            ? std::string_view::npos
                                                            : brace - 1);
                if (name == "patterns")
                    mode = PatternMode::Patterns;
                else if (name == "hyphenation")
                    mode = PatternMode::Exceptions;
                else
                    mode = brace != std::string_view::npos ? PatternMode::Skip
                                                           : PatternMode::Patterns;
                if (brace == std::string_view::npos)
                    return;
                token = token.substr(brace + 1);
            }
            handle_pattern_token(p, token, mode);
        });
    });
    return p;
}

// Splits a pattern into letter codes and the levels of the gaps around them: ".ab1c" has four
// codes and the levels 0 0 0 1 0. Returns false for a pattern without letters, with more than
// twenty, or needing a new code when none is left.
bool Patterns::insert(std::string_view pattern) {
    uint8_t codes[kMaxPatternLetters];
    uint8_t levels[kMaxPatternLetters + 1] = {};
    size_t n = 0;
    for (size_t i = 0; i < pattern.size();) {
        char32_t c = uni::next(pattern, i);
        if (pattern_digit(c)) {
            // Letters past the limit are still counted but not stored, so the length test after
            // the loop sees the true number while both arrays keep their bounds.
            if (n <= kMaxPatternLetters)
                levels[n] = static_cast<uint8_t>(c - '0');
            continue;
        }
        uint8_t k = code(c);
        if (k == 0) {
            if (next_code_ > kLastCode)
                return false;
            k = next_code_++;
            if (c < 0x80)
                ascii_codes_[c] = k;
            else
                wide_codes_.emplace_back(c, k);
        }
        if (n < kMaxPatternLetters)
            codes[n] = k;
        ++n;
    }
    if (n == 0 || n > kMaxPatternLetters)
        return false;
    max_len_ = std::max(max_len_, n);
    // The length goes on top and the codes below, the last one in the lowest six bits. Codes 2 and
    // 3 give (2 << 120) | (2 << 6) | 3. As n is at least 1 the key is never 0, which marks a free
    // slot.
    Key key = static_cast<Key>(n) << 120;
    for (size_t i = 0; i < n; ++i)
        key |= static_cast<Key>(codes[i]) << (6 * (n - 1 - i));
    // At least half of the slots stay free, so a probe for an absent key ends at a free one. An
    // empty table grows here too.
    if (2 * (count_ + 1) > slots_.size())
        grow();
    size_t mask = slots_.size() - 1;
    for (size_t i = slot_of(key, mask);; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.key == key) {
            // Equal keys have equal lengths, so a repeated pattern overwrites its old levels in
            // place.
            std::copy(levels, levels + n + 1, levels_.begin() + slot.levels);
            return true;
        }
        if (slot.key == 0) {
            // The slot keeps an offset, not a pointer, as levels_ may move when it grows.
            slot = Slot{key, static_cast<uint32_t>(levels_.size())};
            levels_.insert(levels_.end(), levels, levels + n + 1);
            ++count_;
            return true;
        }
    }
}

void Patterns::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<size_t>(1024, 2 * old.size()), Slot{});
    size_t mask = slots_.size() - 1;
    // Keys in the old table are distinct, so a free slot is enough and no comparison is needed.
    // The level offsets stay valid because levels_ is not touched.
    for (const Slot& s : old) {
        if (s.key == 0)
            continue;
        size_t i = slot_of(s.key, mask);
        while (slots_[i].key != 0)
            i = (i + 1) & mask;
        slots_[i] = s;
    }
}

const Patterns::Slot* Patterns::find(Key k) const {
    if (slots_.empty())
        return nullptr;
    size_t mask = slots_.size() - 1;
    for (size_t i = slot_of(k, mask);; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.key == k)
            return &slot;
        if (slot.key == 0)
            return nullptr;
    }
}

// Stores the word without its hyphens, in lower case, with the character counts before the breaks:
// "as-so-ciate" becomes "associate" with 2 and 4. Leading and doubled hyphens add nothing, and a
// later entry for the same word replaces the earlier one.
void Patterns::insert_exception(std::string_view word) {
    std::u32string key;
    std::vector<size_t> positions;
    size_t k = 0;
    for (size_t i = 0; i < word.size();) {
        char32_t c = uni::next(word, i);
        if (c == '-') {
            if (k != 0 && (positions.empty() || positions.back() != k))
                positions.push_back(k);
            continue;
        }
        // Positions count the characters as written, even where the lower-case form of one has
        // several.
        append_pattern_lower(key, c);
        ++k;
    }
    while (!positions.empty() && positions.back() == k)
        positions.pop_back();
    if (k == 0)
        return;
    exceptions_[uni::to_utf8(key)] = std::move(positions);
}

// The word must already be in lower case, like the stored keys. Null means it is no exception,
// while an empty list means an exception without a break.
const std::vector<size_t>* Patterns::exception(std::string_view word) const {
    if (exceptions_.empty())
        return nullptr;
    auto it = exceptions_.find(std::string(word));
    return it == exceptions_.end() ? nullptr : &it->second;
}

// Returns n + 1 levels, where entry j belongs to the gap before letter j, or nothing if a letter
// has no code. For "abc" the pattern ".ab1c" matches from the leading edge and raises levels[3],
// which is entry 2 of the result, the gap between b and c.
std::optional<std::vector<uint8_t>> Patterns::values(std::u32string_view word) const {
    size_t n = word.size();
    std::vector<uint8_t> padded(n + 2);
    padded[0] = padded[n + 1] = 1;
    for (size_t i = 0; i < n; ++i) {
        padded[i + 1] = code(word[i]);
        if (padded[i + 1] == 0)
            return std::nullopt;
    }
    std::vector<uint8_t> levels(n + 3, 0);
    if (max_len_ != 0 && count_ != 0) {
        size_t longest = std::min(max_len_, kMaxPatternLetters);
        for (size_t s = 0; s < n + 2; ++s) {
            Key codes = 0;
            for (size_t len = 1; len <= longest && s + len <= n + 2; ++len) {
                // Appending one code at the low end repeats the packing of insert(), so the key of
                // a longer piece comes from the shorter one.
                codes = (codes << 6) | padded[s + len - 1];
                const Slot* slot = find((static_cast<Key>(len) << 120) | codes);
                if (!slot)
                    continue;
                const uint8_t* stored = levels_.data() + slot->levels;
                // Where patterns overlap, the highest level of a gap wins, so an even level can
                // overrule a lower odd one.
                for (size_t k = 0; k <= len && s + k < n + 3; ++k)
                    levels[s + k] = std::max(levels[s + k], stored[k]);
            }
        }
    }
    return std::vector<uint8_t>(levels.begin() + 1, levels.begin() + static_cast<std::ptrdiff_t>(n) + 2);
}

std::optional<std::vector<size_t>> Patterns::points(std::u32string_view word) const {
    auto levels = values(word);
    if (!levels)
        return std::nullopt;
    std::vector<size_t> out;
    // An odd level allows a break. The gaps before the first and after the last letter are left
    // out.
    for (size_t j = 1; j < word.size(); ++j) {
        if ((*levels)[j] & 1)
            out.push_back(j);
    }
    return out;
}

namespace {

// A pattern set with exception words given as a separate list.
Patterns parse_embedded(std::string_view patterns, std::string_view exceptions) {
    Patterns p = Patterns::parse(patterns);
    // These words go straight to the exceptions, so one without a hyphen is stored as a word with
    // no break and is not taken for a pattern.
    for (std::string_view token : uni::fields(exceptions))
        p.insert_exception(token);
    return p;
}

} // namespace

// The set is parsed at the first call, which C++ guards against concurrent callers, and the
// reference stays valid until the program exits. The other languages work the same way.
const Patterns& german_patterns() {
    static const Patterns p = parse_embedded(embedded::hyph_de(), {});
    return p;
}
const Patterns& italian_patterns() {
    static const Patterns p = parse_embedded(embedded::hyph_it(), {});
    return p;
}
const Patterns& polish_patterns() {
    static const Patterns p =
        parse_embedded(embedded::hyph_pl(), embedded::hyph_pl_exceptions());
    return p;
}
const Patterns& portuguese_patterns() {
    static const Patterns p =
        parse_embedded(embedded::hyph_pt(), embedded::hyph_pt_exceptions());
    return p;
}
const Patterns& english_patterns() {
    static const Patterns p = parse_embedded(embedded::hyph_en(), {});
    return p;
}

} // namespace scribola_proof::hyphen
