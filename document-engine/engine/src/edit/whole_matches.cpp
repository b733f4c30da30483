// Whole matches through a small matcher of our own for the patterns a Find
// what text with case kept becomes (runs of one-character sets and word
// assertions), through PCRE2's JIT for the others made for RE2 that it reads
// as RE2 does, the search's own library everywhere else.
#include "edit/whole_matches.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <limits>
#include <string>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unicode/uchar.h>

#include "core_base/text.hpp"
#include "edit/expression.hpp"

namespace scribola_engine::cmd::find_pattern {

namespace {

// Backtracking steps one search may take before the pattern is judged one
// that backtracks without end (a lazy star that fails at every start, say):
// some milliseconds, after which the search's own library takes over.
constexpr std::uint32_t STEP_LIMIT = 1'000'000;
// Steps of the own matcher per byte searched, beyond STEP_LIMIT: far above
// what a pattern that does not backtrack without end takes.
constexpr std::uint64_t BUDGET_PER_BYTE = 64;
// The largest count RE2 accepts.
constexpr std::uint32_t MAX_REPEAT = 1000;
// Counted atoms the own matcher takes (it recurses once per count).
constexpr std::ptrdiff_t MAX_COUNTED = 256;

// Whether RE2 and the JIT engine give the same matches for a pattern made
// for RE2. The translation of a Find what text writes literals (escaped by
// RE2's QuoteMeta: a backslash before every ASCII character that is not a
// letter, digit or underscore), classes of such literals and ranges,
// \r \t \n \x{..}, the lazy star, counts and groups. Both engines are
// leftmost-first backtracking in what they report. Left to RE2: Unicode
// properties (the two libraries follow different Unicode versions), groups
// (an iteration of a group that matches nothing ends the loop in one engine
// only), any escape the translation does not write and, without case, a
// pattern beyond ASCII (the libraries' case folding of other letters is not
// known to agree).
bool read_alike(std::string_view p, bool case_insensitive) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80) {
            if (case_insensitive)
                return false;
            continue;
        }
        if (c == '(') {
            if (p.compare(i, 3, "(?:") != 0)
                return false;
            i += 2;
            continue;
        }
        if (c != '\\')
            continue;
        if (i + 1 >= p.size())
            return false;
        const char n = p[++i];
        const bool alnum = (n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z') || (n >= '0' && n <= '9');
        if (!alnum)
            continue;
        if (n != 'r' && n != 't' && n != 'n' && n != 'x')
            return false;
    }
    return true;
}

// ---- the matcher for runs of one-character sets ----

// A set of characters: ASCII by bitmap, the rest by ranges (complemented
// when `negated`).
struct CharSet {
    std::uint64_t ascii[2] = {0, 0};
    std::vector<std::pair<char32_t, char32_t>> wide;
    bool negated = false;

    bool has_ascii(unsigned char c) const { return (ascii[c >> 6] >> (c & 63)) & 1u; }
    bool has(char32_t c) const {
        if (c < 0x80)
            return has_ascii(static_cast<unsigned char>(c));
        bool in = false;
        for (const auto& [lo, hi] : wide)
            if (c >= lo && c <= hi) {
                in = true;
                break;
            }
        return in != negated;
    }
    void add(char32_t lo, char32_t hi) {
        for (char32_t c = lo; c <= hi && c < 0x80; ++c)
            ascii[c >> 6] |= std::uint64_t{1} << (c & 63);
        if (hi >= 0x80)
            wide.emplace_back(std::max<char32_t>(lo, 0x80), hi);
    }
    void negate() {
        ascii[0] = ~ascii[0];
        ascii[1] = ~ascii[1];
        negated = !negated;
    }
    bool ascii_only() const { return !negated && wide.empty(); }
};

constexpr std::uint32_t UNBOUNDED = std::numeric_limits<std::uint32_t>::max();

// The word assertions: a boundary, a word start, a word end.
enum class Assertion : std::uint8_t { None, Boundary, Start, End };

// One step of the pattern: a word assertion, or `min` to `max` characters
// of a set, as many as can be (or, lazy, as few).
struct Atom {
    Assertion assertion = Assertion::None;
    bool counted = false;
    bool lazy = false;
    std::uint32_t min = 1, max = 1;
    CharSet set;
};

using core_base::text::hex_value;

// One character of the pattern at `i` (a literal, an escaped ASCII
// punctuation, \r \t \n, \x{..} or \xHH), `i` moved past it; nothing for
// anything else, which leaves the pattern to the other engines.
std::optional<char32_t> pattern_char(std::string_view p, std::size_t& i) {
    if (i >= p.size())
        return std::nullopt;
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c >= 0x80) {
        const auto d = core_base::text::utf8_decode(p, i);
        if (!d.valid)
            return std::nullopt;
        i += d.length;
        return d.c;
    }
    if (c != '\\') {
        ++i;
        return static_cast<char32_t>(c);
    }
    if (i + 1 >= p.size())
        return std::nullopt;
    const unsigned char n = static_cast<unsigned char>(p[i + 1]);
    if (n >= 0x80)
        return std::nullopt;
    const bool alnum = (n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z') || (n >= '0' && n <= '9');
    if (!alnum) {
        i += 2;
        return static_cast<char32_t>(n);
    }
    switch (n) {
    case 'r': i += 2; return U'\r';
    case 't': i += 2; return U'\t';
    case 'n': i += 2; return U'\n';
    case 'x': break;
    default: return std::nullopt;
    }
    std::size_t k = i + 2;
    std::uint32_t v = 0;
    if (k < p.size() && p[k] == '{') {
        std::size_t digits = 0;
        for (++k; k < p.size() && hex_value(p[k]) >= 0 && digits < 7; ++k, ++digits)
            v = v * 16 + static_cast<std::uint32_t>(hex_value(p[k]));
        if (digits == 0 || digits > 6 || k >= p.size() || p[k] != '}')
            return std::nullopt;
        ++k;
    } else {
        if (k + 1 >= p.size() || hex_value(p[k]) < 0 || hex_value(p[k + 1]) < 0)
            return std::nullopt;
        v = static_cast<std::uint32_t>(hex_value(p[k]) * 16 + hex_value(p[k + 1]));
        k += 2;
    }
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return std::nullopt;
    i = k;
    return static_cast<char32_t>(v);
}

bool is_quantifier(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

std::optional<std::uint32_t> count_number(std::string_view p, std::size_t& i) {
    std::size_t digits = 0;
    std::uint32_t v = 0;
    for (; i < p.size() && p[i] >= '0' && p[i] <= '9' && digits < 5; ++i, ++digits)
        v = v * 10 + static_cast<std::uint32_t>(p[i] - '0');
    if (digits == 0 || digits >= 5)
        return std::nullopt;
    return v;
}

// The pattern as atoms, if it is made only of one-character sets with
// counts, word assertions and unrepeated (?:...) groups, as the translation
// of a Find what text with case kept writes it.
std::optional<std::vector<Atom>> simple_atoms(std::string_view p) {
    std::vector<Atom> atoms;
    int depth = 0;
    bool after_char = false; // the last thing read is a character set a count may follow
    for (std::size_t i = 0; i < p.size();) {
        const char c = p[i];
        if (c == '(') {
            if (p.compare(i, 3, "(?:") != 0)
                return std::nullopt;
            ++depth;
            i += 3;
            after_char = false;
            continue;
        }
        if (c == ')') {
            if (depth == 0 || (i + 1 < p.size() && is_quantifier(p[i + 1])))
                return std::nullopt;
            --depth;
            ++i;
            after_char = false;
            continue;
        }
        if (c == '|' || c == '.' || c == '^' || c == '$' || c == ']' || c == '}')
            return std::nullopt;
        if (is_quantifier(c)) {
            if (!after_char)
                return std::nullopt;
            Atom& a = atoms.back();
            ++i;
            if (c == '*') {
                a.min = 0;
                a.max = UNBOUNDED;
            } else if (c == '+') {
                a.min = 1;
                a.max = UNBOUNDED;
            } else if (c == '?') {
                a.min = 0;
                a.max = 1;
            } else {
                const auto lo = count_number(p, i);
                if (!lo || i >= p.size())
                    return std::nullopt;
                std::uint32_t hi = *lo;
                if (p[i] == ',') {
                    ++i;
                    if (i < p.size() && p[i] == '}') {
                        hi = UNBOUNDED;
                    } else {
                        const auto h = count_number(p, i);
                        if (!h || *h < *lo)
                            return std::nullopt;
                        hi = *h;
                    }
                }
                if (i >= p.size() || p[i] != '}' || *lo > MAX_REPEAT || (hi != UNBOUNDED && hi > MAX_REPEAT))
                    return std::nullopt;
                ++i;
                a.min = *lo;
                a.max = hi;
            }
            a.counted = true;
            if (i < p.size() && p[i] == '?') {
                a.lazy = true;
                ++i;
            }
            if (i < p.size() && is_quantifier(p[i]))
                return std::nullopt;
            after_char = false;
            continue;
        }
        if (c == '\\' && i + 1 < p.size() && p[i + 1] == 'b') {
            Atom a;
            if (p.compare(i, 9, "\\b{start}") == 0) {
                a.assertion = Assertion::Start;
                i += 9;
            } else if (p.compare(i, 7, "\\b{end}") == 0) {
                a.assertion = Assertion::End;
                i += 7;
            } else {
                a.assertion = Assertion::Boundary;
                i += 2;
            }
            if (i < p.size() && is_quantifier(p[i]))
                return std::nullopt;
            atoms.push_back(std::move(a));
            after_char = false;
            continue;
        }
        Atom a;
        if (c == '[') {
            ++i;
            const bool negated = i < p.size() && p[i] == '^';
            if (negated)
                ++i;
            if (i >= p.size() || p[i] == ']')
                return std::nullopt;
            while (i < p.size() && p[i] != ']') {
                if (p[i] == '[' || p[i] == '-')
                    return std::nullopt;
                const auto lo = pattern_char(p, i);
                if (!lo)
                    return std::nullopt;
                char32_t hi = *lo;
                if (i < p.size() && p[i] == '-') {
                    ++i;
                    if (i >= p.size() || p[i] == ']' || p[i] == '[')
                        return std::nullopt;
                    const auto h = pattern_char(p, i);
                    if (!h || *h < *lo)
                        return std::nullopt;
                    hi = *h;
                }
                a.set.add(*lo, hi);
            }
            if (i >= p.size())
                return std::nullopt;
            ++i;
            if (negated)
                a.set.negate();
        } else {
            const auto ch = pattern_char(p, i);
            if (!ch)
                return std::nullopt;
            a.set.add(*ch, *ch);
        }
        atoms.push_back(std::move(a));
        after_char = true;
    }
    // Each count is a level of the matcher's recursion.
    if (depth != 0 || std::count_if(atoms.begin(), atoms.end(), [](const Atom& a) { return a.counted; }) > MAX_COUNTED)
        return std::nullopt;
    return atoms;
}

} // namespace

// A backtracking matcher over the atoms, leftmost-first as the libraries
// report. A match of one-character sets needs no stack of its own and no
// call into a library, which on a long list of short matches costs more
// than the match itself. Its steps are budgeted for the whole search (a
// fixed allowance and a share per byte searched), so a pattern that
// backtracks without end hands the rest of the search to the library after
// time proportional to the text.
struct WholeMatches::Simple {
    // An atom as the matcher reads it: a word boundary, start or end, one
    // byte, a set of ASCII bytes (by a table of all 256, those from 0x80 up
    // never in it), or a set that holds characters beyond ASCII.
    enum class Kind : std::uint8_t { Boundary, Start, End, Byte, Ascii, Wide };
    static bool is_assertion(Kind k) { return k == Kind::Boundary || k == Kind::Start || k == Kind::End; }
    struct Step {
        Kind kind = Kind::Byte;
        bool counted = false;
        bool lazy = false;
        bool last_counted = false; // counted, and no counted step after it
        unsigned char byte = 0;
        std::uint32_t min = 1, max = 1;
        std::uint32_t wide = 0; // Wide: its set in `wide_sets`
        // Ascii and Wide: the ASCII bytes in the set, by byte value (one
        // load a character, no shift).
        std::array<bool, 256> table{};
        bool in_table(unsigned char b) const { return table[b]; }
    };
    std::vector<Step> steps;
    std::size_t count = 0; // steps.size()
    std::vector<CharSet> wide_sets;
    // The bytes every match starts with (after its leading word assertions),
    // from the steps that are one byte each; `lead` is where the steps after
    // them begin.
    std::string literal;
    std::size_t lead = 0;
    std::size_t boundaries = 0;
    int first_byte = -1;          // the byte every match starts with, if one does
    const Step* first = nullptr;  // the ASCII set every match starts in, if one does
    std::uint64_t budget = STEP_LIMIT;
    bool aborted = false;
    bool on = true;
    bool text_ok = false;
    const unsigned char* t = nullptr;
    std::size_t n = 0;

    explicit Simple(const std::vector<Atom>& atoms) {
        steps.reserve(atoms.size());
        for (const Atom& a : atoms) {
            Step st;
            st.counted = a.counted;
            st.lazy = a.lazy;
            st.min = a.min;
            st.max = a.max;
            for (unsigned c = 0; c < 0x80; ++c)
                st.table[c] = a.set.has_ascii(static_cast<unsigned char>(c));
            const int bits = std::popcount(a.set.ascii[0]) + std::popcount(a.set.ascii[1]);
            if (a.assertion == Assertion::Boundary) {
                st.kind = Kind::Boundary;
            } else if (a.assertion == Assertion::Start) {
                st.kind = Kind::Start;
            } else if (a.assertion == Assertion::End) {
                st.kind = Kind::End;
            } else if (!a.set.ascii_only()) {
                st.kind = Kind::Wide;
                st.wide = static_cast<std::uint32_t>(wide_sets.size());
                wide_sets.push_back(a.set);
            } else if (bits == 1) {
                st.kind = Kind::Byte;
                st.byte = static_cast<unsigned char>(a.set.ascii[0] ? std::countr_zero(a.set.ascii[0])
                                                                    : 64 + std::countr_zero(a.set.ascii[1]));
            } else {
                st.kind = Kind::Ascii;
            }
            steps.push_back(std::move(st));
        }
        count = steps.size();
        for (std::size_t i = steps.size(); i-- > 0;)
            if (steps[i].counted) {
                steps[i].last_counted = true;
                break;
            }
        std::size_t k = 0;
        while (k < steps.size() && is_assertion(steps[k].kind))
            ++k;
        boundaries = k;
        lead = k;
        while (lead < steps.size() && steps[lead].kind == Kind::Byte && !steps[lead].counted)
            literal += static_cast<char>(steps[lead++].byte);
        if (!literal.empty() || k == steps.size() || steps[k].min == 0)
            return;
        const Step& s = steps[k];
        if (s.kind == Kind::Byte) {
            first_byte = s.byte;
        } else if (s.kind == Kind::Ascii) {
            first = &s;
        } else if (const CharSet& w = wide_sets[s.wide];
                   !w.negated && w.ascii[0] == 0 && w.ascii[1] == 0 && w.wide.size() == 1 &&
                   w.wide[0].first == w.wide[0].second) {
            std::string bytes;
            core_base::text::utf8_append(bytes, w.wide[0].first);
            first_byte = static_cast<unsigned char>(bytes[0]);
        }
    }

    // The word characters of the assertions, as PCRE2 has them with Unicode
    // properties: letters, numbers and the low line; ASCII by table.
    static constexpr std::array<bool, 128> WORD = [] {
        std::array<bool, 128> w{};
        for (int c = 0; c < 128; ++c)
            w[static_cast<std::size_t>(c)] =
                (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        return w;
    }();
    static bool word_char(char32_t c) {
        return c < 0x80 ? WORD[c] : (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
    }
    // Whether the character that ends at `pos` (or starts there) is a word
    // character; the text is valid UTF-8.
    bool word_before(std::size_t pos) const {
        if (pos == 0)
            return false;
        if (t[pos - 1] < 0x80)
            return WORD[t[pos - 1]];
        std::size_t k = pos - 1;
        while (k > 0 && core_base::text::utf8_continuation(t[k]))
            --k;
        return word_char(core_base::text::utf8_decode(std::string_view(reinterpret_cast<const char*>(t), n), k).c);
    }
    bool word_after(std::size_t pos) const {
        if (pos >= n)
            return false;
        if (t[pos] < 0x80)
            return WORD[t[pos]];
        return word_char(core_base::text::utf8_decode(std::string_view(reinterpret_cast<const char*>(t), n), pos).c);
    }
    [[gnu::always_inline]] bool holds(Kind k, std::size_t pos) const {
        const bool before = word_before(pos), after = word_after(pos);
        switch (k) {
        case Kind::Start: return !before && after;
        case Kind::End: return before && !after;
        default: return before != after;
        }
    }
    // Whether the assertions steps[from, to) all hold at `pos`.
    bool assertions_hold(std::size_t from, std::size_t to, std::size_t pos) const {
        for (std::size_t i = from; i < to; ++i)
            if (!holds(steps[i].kind, pos))
                return false;
        return true;
    }
    // The length of the character at `pos` if `s` takes it, else 0.
    // Every kind keeps its ASCII members in the table, so one load decides
    // all but the characters beyond ASCII.
    [[gnu::always_inline]] std::size_t take(const Step& s, std::size_t pos) const {
        if (pos >= n)
            return 0;
        const unsigned char b = t[pos];
        if (s.table[b])
            return 1;
        return b >= 0x80 && s.kind == Kind::Wide ? take_wide(s, pos) : 0;
    }
    [[gnu::noinline]] std::size_t take_wide(const Step& s, std::size_t pos) const {
        const auto d = core_base::text::utf8_decode(std::string_view(reinterpret_cast<const char*>(t), n), pos);
        return wide_sets[s.wide].has(d.c) ? d.length : 0;
    }
    std::size_t back_one(std::size_t pos) const {
        do
            --pos;
        while (pos > 0 && core_base::text::utf8_continuation(t[pos]));
        return pos;
    }
    bool spend(std::uint64_t k) {
        if (budget < k) {
            aborted = true;
            return false;
        }
        budget -= k;
        return true;
    }

    // Whether steps[si..], none of them counted, match at `pos`.
    [[gnu::always_inline]] bool plain(std::size_t si, std::size_t pos, std::size_t& end) const {
        for (; si < count; ++si) {
            const Step& a = steps[si];
            if (is_assertion(a.kind)) {
                if (!holds(a.kind, pos))
                    return false;
                continue;
            }
            const std::size_t len = take(a, pos);
            if (len == 0)
                return false;
            pos += len;
        }
        end = pos;
        return true;
    }
    // The rest after a counted step at `si`: without a further count it
    // has no choice to make, so it is checked in a loop, not by recursion.
    [[gnu::always_inline]] bool rest(std::size_t si, std::size_t pos, std::size_t& end) {
        return steps[si].last_counted ? plain(si + 1, pos, end) : match(si + 1, pos, end);
    }

    // Whether steps[si..] match at `pos`; `end` receives the match's end.
    // Uncounted steps are bounded by the pattern's length per call, so only
    // the counted ones spend the budget.
    bool match(std::size_t si, std::size_t pos, std::size_t& end) {
        for (; si < count; ++si) {
            const Step& a = steps[si];
            if (is_assertion(a.kind)) {
                if (!holds(a.kind, pos))
                    return false;
                continue;
            }
            if (!a.counted) {
                const std::size_t len = take(a, pos);
                if (len == 0)
                    return false;
                pos += len;
                continue;
            }
            std::uint32_t k = 0;
            std::size_t p = pos;
            if (!a.lazy) {
                if (a.kind != Kind::Wide) {
                    // One byte a character: step back by bytes.
                    while (k < a.max && take(a, p) != 0) {
                        ++p;
                        ++k;
                    }
                    if (k < a.min || !spend(k + 1))
                        return false;
                    for (;;) {
                        if (rest(si, p, end))
                            return true;
                        if (aborted || k == a.min || !spend(1))
                            return false;
                        --p;
                        --k;
                    }
                }
                while (k < a.max) {
                    const std::size_t len = take(a, p);
                    if (len == 0)
                        break;
                    p += len;
                    ++k;
                }
                if (k < a.min || !spend(k + 1))
                    return false;
                for (;;) {
                    if (rest(si, p, end))
                        return true;
                    if (aborted || k == a.min || !spend(1))
                        return false;
                    p = back_one(p);
                    --k;
                }
            }
            for (; k < a.min; ++k) {
                const std::size_t len = take(a, p);
                if (len == 0)
                    return false;
                p += len;
            }
            if (!spend(k + 1))
                return false;
            for (;;) {
                if (rest(si, p, end))
                    return true;
                if (aborted || k == a.max || !spend(1))
                    return false;
                const std::size_t len = take(a, p);
                if (len == 0)
                    return false;
                p += len;
                ++k;
            }
        }
        end = pos;
        return true;
    }

    // next() for a pattern that starts with literal bytes: each place they
    // stand is tried, from the step after them.
    [[gnu::always_inline]] bool next_literal(std::size_t at, std::size_t& start, std::size_t& stop) {
        const unsigned char b0 = static_cast<unsigned char>(literal[0]);
        const std::size_t len = literal.size();
        std::size_t pos = at;
        while (pos + len <= n) {
            const void* q = std::memchr(t + pos, b0, n - len + 1 - pos);
            if (!q)
                return false;
            pos = static_cast<std::size_t>(static_cast<const unsigned char*>(q) - t);
            std::size_t same = 1;
            while (same < len && t[pos + same] == static_cast<unsigned char>(literal[same]))
                ++same;
            if (same == len) {
                // The leading word assertions all stand at the match's start.
                const bool ok = assertions_hold(0, boundaries, pos);
                std::size_t end = 0;
                if (ok && match(lead, pos + len, end)) {
                    start = pos;
                    stop = end;
                    return true;
                }
                if (aborted || !spend(1))
                    return false;
            }
            ++pos;
        }
        return false;
    }

    // The leftmost match starting in [at, n]; nothing when there is none or
    // the budget ran out (`aborted`).
    [[gnu::always_inline]] bool next(std::size_t at, std::size_t& start, std::size_t& stop) {
        std::size_t pos = at;
        if (!literal.empty())
            return next_literal(at, start, stop);
        while (pos <= n) {
            if (first_byte >= 0) {
                const void* q = pos < n ? std::memchr(t + pos, first_byte, n - pos) : nullptr;
                if (!q)
                    return false;
                pos = static_cast<std::size_t>(static_cast<const unsigned char*>(q) - t);
            } else if (first) {
                while (pos < n && !first->in_table(t[pos]))
                    ++pos;
                if (pos >= n)
                    return false;
            }
            std::size_t end = 0;
            if (match(0, pos, end)) {
                start = pos;
                stop = end;
                return true;
            }
            if (aborted || !spend(1))
                return false;
            if (pos >= n)
                break;
            ++pos;
            while (pos < n && core_base::text::utf8_continuation(t[pos]))
                ++pos;
        }
        return false;
    }
};

struct WholeMatches::Jit {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    bool on = true;      // for this search
    bool text_ok = false; // the text given to begin is valid UTF-8

    ~Jit() {
        pcre2_match_context_free(context);
        pcre2_jit_stack_free(stack);
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
};

WholeMatches::WholeMatches(const Expression& lib, std::string_view pattern, bool case_insensitive, bool translated)
    : lib_(lib) {
    if (!translated)
        return;
    // PCRE2 reads the word assertions, and is itself a JIT engine: only the
    // own matcher can do better.
    if (lib.unicode_words()) {
        if (!case_insensitive)
            if (auto atoms = simple_atoms(pattern))
                simple_ = std::make_unique<Simple>(*atoms);
        return;
    }
    if (!read_alike(pattern, case_insensitive))
        return;
    if (!case_insensitive)
        if (auto atoms = simple_atoms(pattern)) {
            simple_ = std::make_unique<Simple>(*atoms);
            return;
        }
    auto jit = std::make_unique<Jit>();
    int error = 0;
    PCRE2_SIZE offset = 0;
    jit->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                              PCRE2_UTF | (case_insensitive ? PCRE2_CASELESS : 0u), &error,
                              &offset, nullptr);
    if (!jit->code || pcre2_jit_compile(jit->code, PCRE2_JIT_COMPLETE) != 0)
        return;
    jit->data = pcre2_match_data_create(1, nullptr);
    jit->context = pcre2_match_context_create(nullptr);
    // A stack of its own, made once: without one every match call sets up
    // a fresh stack area of its own, which costs more than a short match.
    jit->stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
    if (!jit->data || !jit->context || !jit->stack)
        return;
    pcre2_set_match_limit(jit->context, STEP_LIMIT);
    pcre2_jit_stack_assign(jit->context, nullptr, jit->stack);
    jit_ = std::move(jit);
}

WholeMatches::~WholeMatches() = default;

void WholeMatches::begin(std::string_view text) {
    text_ = text;
    error_.reset();
    // The fast paths read the text unchecked: it must be UTF-8. The model
    // keeps a paragraph's text as a plain string that any reader or edit
    // may fill, so it is checked here rather than trusted.
    if (simple_ && simple_->on) {
        simple_->text_ok = core_base::text::utf8_valid(text);
        simple_->t = reinterpret_cast<const unsigned char*>(text.data());
        simple_->n = text.size();
        simple_->budget += BUDGET_PER_BYTE * text.size();
    }
    if (jit_ && jit_->on)
        jit_->text_ok = core_base::text::utf8_valid(text);
}

WholeMatches::Engine WholeMatches::engine() const {
    if (simple_ && simple_->on)
        return Engine::Sets;
    if (jit_ && jit_->on)
        return Engine::Jit;
    return Engine::Library;
}

bool WholeMatches::find(std::size_t at, std::size_t& start, std::size_t& stop) {
    if (simple_ && simple_->on && simple_->text_ok) {
        const bool found = simple_->next(at, start, stop);
        if (!simple_->aborted)
            return found;
        // Out of steps: the library from here on.
        simple_->on = false;
    }
    if (jit_ && jit_->on && jit_->text_ok) {
        const int rc = pcre2_jit_match(jit_->code, reinterpret_cast<PCRE2_SPTR>(text_.data()), text_.size(), at,
                                       PCRE2_NO_UTF_CHECK, jit_->data, jit_->context);
        if (rc == PCRE2_ERROR_NOMATCH)
            return false;
        if (rc >= 0) {
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(jit_->data);
            start = ov[0];
            stop = ov[1];
            return true;
        }
        // The step limit, or the engine's own stack: the library from here on.
        jit_->on = false;
    }
    std::string_view m;
    auto found = lib_.match(text_, at, std::span<std::string_view>(&m, 1));
    if (!found) {
        error_ = std::move(found.error());
        return false;
    }
    if (!found.value())
        return false;
    start = static_cast<std::size_t>(m.data() - text_.data());
    stop = start + m.size();
    return true;
}

} // namespace scribola_engine::cmd::find_pattern
