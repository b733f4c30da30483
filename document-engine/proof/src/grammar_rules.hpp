#pragma once
// The rules several grammar checkers share, each parameterised by the
// language's message and tables, and the small text tests they are made of.
// Every rule appends its findings to one list; the checker sorts at the end.
#include <algorithm>
#include <bit>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "scribola_proof/proof.hpp"
#include "uni.hpp"

namespace scribola_proof::rules {

using List = std::initializer_list<std::string_view>;

inline bool in_list(List list, std::string_view s) {
    for (std::string_view e : list) {
        if (e == s)
            return true;
    }
    return false;
}

// A word list looked up by lower-case form, built once: most words are
// settled by their length or their first letter, without a lower-case copy.
class WordSet {
public:
    // The words of every list given.
    template <class... Lists> explicit WordSet(const Lists&... lists) { (add(lists), ...); }
    // Whether uni::to_lower(word) is in the list.
    bool has_lower(std::string_view word) const;
    // Whether the word is in the list as written.
    bool has(std::string_view word) const;

private:
    void add(List list);
    std::unordered_set<std::string_view> words_;
    size_t longest_ = 0;
    std::bitset<uni::kTableEnd> first_; // the first letters below the table's end
    bool wide_first_ = false;           // some entry begins with a letter beyond it
    // The pairs of first and last letters of the entries, hashed: most words
    // not in the list are turned away by them without a lower-case copy.
    static size_t ends_key(char32_t first, char32_t last) {
        return ((first * 0x9E3779B1u) ^ (last * 0x85EBCA6Bu)) >> 20 & 4095;
    }
    std::bitset<4096> ends_;
};

namespace detail {
using Bytes16 = unsigned char __attribute__((vector_size(16)));
// Whether some lane of a comparison's result is set.
template <class Mask> inline bool any_lane(Mask m) {
    uint64_t lo, hi;
    static_assert(sizeof m == 16);
    std::memcpy(&lo, &m, 8);
    std::memcpy(&hi, reinterpret_cast<const char*>(&m) + 8, 8);
    return (lo | hi) != 0;
}
template <size_t N> inline auto in_set(Bytes16 block, const char (&set)[N]) {
    auto hit = block == static_cast<unsigned char>(set[0]);
    for (size_t k = 1; k + 1 < N; ++k)
        hit |= block == static_cast<unsigned char>(set[k]);
    return hit;
}
} // namespace detail

// Calls `f(i)` for each i, in order, where text[i] is one of the bytes of
// `set` (and, when `after_space`, text[i - 1] is a space); f returns where
// the scan goes on (past i). Sixteen bytes at a time are passed over while
// none of them is such a byte.
template <size_t N, class F>
void scan_bytes(std::string_view text, const char (&set)[N], F f, bool after_space = false) {
    const size_t n = text.size();
    size_t i = after_space ? 1 : 0;
    while (i < n) {
        if (i + 16 <= n) {
            detail::Bytes16 block;
            std::memcpy(&block, text.data() + i, 16);
            auto hit = detail::in_set(block, set);
            if (after_space) {
                detail::Bytes16 before;
                std::memcpy(&before, text.data() + i - 1, 16);
                hit &= before == static_cast<unsigned char>(' ');
            }
            if (!detail::any_lane(hit)) {
                i += 16;
                continue;
            }
        }
        const size_t stop = std::min(n, i + 16);
        while (i < stop) {
            const char b = text[i];
            bool hit = !after_space || text[i - 1] == ' ';
            if (hit) {
                hit = false;
                for (size_t k = 0; k + 1 < N; ++k)
                    hit |= b == set[k];
            }
            i = hit ? f(i) : i + 1;
        }
    }
}

// Whether some byte of the text is `from` or above.
inline bool any_byte_from(std::string_view text, unsigned char from) {
    size_t i = 0;
    for (; i + 16 <= text.size(); i += 16) {
        detail::Bytes16 block;
        std::memcpy(&block, text.data() + i, 16);
        if (detail::any_lane(block >= from))
            return true;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= from)
            return true;
    }
    return false;
}

// The first "  " at or after `from`, or npos; seven pairs are looked at a time.
inline size_t find_double_space(std::string_view text, size_t from) {
    constexpr uint64_t lows = 0x7F7F7F7F7F7F7F7Full, spaces = 0x2020202020202020ull;
    const size_t n = text.size();
    size_t i = from;
    for (; i + 8 <= n; i += 7) {
        uint64_t block;
        std::memcpy(&block, text.data() + i, 8);
        const uint64_t v = block ^ spaces;
        // The high bit of every byte that is a space (exact, no borrows).
        const uint64_t space = ~(((v & lows) + lows) | v | lows);
        const uint64_t pair = space & (space >> 8);
        if (pair != 0) {
            static_assert(std::endian::native == std::endian::little);
            return i + static_cast<size_t>(std::countr_zero(pair)) / 8;
        }
    }
    for (; i + 1 < n; ++i) {
        if (text[i] == ' ' && text[i + 1] == ' ')
            return i;
    }
    return std::string_view::npos;
}

// The character at byte i (i < size), or 0 at the end of the text.
inline char32_t char_at(std::string_view s, size_t i) {
    if (i >= s.size())
        return 0;
    return uni::next(s, i);
}
// The character that ends at byte i, or 0 at the start of the text.
inline char32_t char_before(std::string_view s, size_t i) {
    if (i == 0)
        return 0;
    return uni::prev(s, i);
}

// Unicode White_Space.
inline bool is_white(char32_t c) {
    return uni::is_white_space(c);
}
// Letter, ASCII digit, numeric from U+00B2.
inline bool is_word_character(char32_t c) {
    return uni::is_letter(c) || uni::is_digit(c);
}
bool all_letters(std::string_view w);
bool all_of_set(std::string_view w, std::u32string_view set);
bool only_white_walk(std::string_view s);
inline bool only_white(std::string_view s) {
    // Most gaps between words are one space.
    if (s.size() == 1 && static_cast<unsigned char>(s[0]) < 0x80)
        return s[0] == ' ' || (s[0] >= 0x09 && s[0] <= 0x0D);
    return only_white_walk(s);
}
// Only U+0020 and U+00A0 (possibly empty).
bool only_spaces_nbsp(std::string_view s);
bool is_ascii_only(std::string_view s);
bool has_ascii_digit(std::string_view s);
// Whether the full lower-case forms of a and b are equal.
bool same_lower(std::string_view a, std::string_view b);

// Whether two words of a text are equal in lower case, as far as their
// first eight bytes tell: most neighbours are told apart where they first
// differ. The bytes before that point decode alike in both when the byte
// there is no continuation byte in either, and each character's lower-case
// form is as many characters whatever its neighbours (capital sigma, the one
// mapping that looks at them, gives one either way), so the characters there
// stand at the same place in both forms: two ASCII letters or two two-byte
// letters that lower to different letters make the forms differ, and so
// does a character where the other word ends. `lower` is uni::lower_table().
enum class Quick : uint8_t { Equal, Different, Open };
inline Quick quick_same_lower(std::string_view text, const Word& a, const Word& b,
                              const char32_t* lower) {
    if (a.start > a.end || b.start > b.end)
        return Quick::Open;
    const size_t n1 = a.end - a.start, n2 = b.end - b.start, shorter = std::min(n1, n2);
    const size_t last = std::max(a.start, b.start);
    const char* const s1 = text.data() + a.start;
    const char* const s2 = text.data() + b.start;
    // The bytes both begin with, eight at a time.
    size_t same = 0;
    for (;;) {
        if (last + same + 8 > text.size())
            return Quick::Open;
        uint64_t x, y;
        std::memcpy(&x, s1 + same, 8);
        std::memcpy(&y, s2 + same, 8);
        static_assert(std::endian::native == std::endian::little);
        if (x != y) {
            same += static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
            break;
        }
        same += 8;
        if (same >= shorter)
            break;
    }
    using core_base::text::utf8_continuation;
    if (same >= shorter) {
        // One begins the other (the bytes past its end don't count).
        if (n1 == n2)
            return Quick::Equal;
        return utf8_continuation(n1 > n2 ? s1[shorter] : s2[shorter]) ? Quick::Open
                                                                      : Quick::Different;
    }
    // The characters there: where both words part in a continuation byte,
    // the two-byte characters it ends.
    size_t at = same;
    if (utf8_continuation(s1[same]) || utf8_continuation(s2[same])) {
        if (same == 0 || !utf8_continuation(s1[same]) || !utf8_continuation(s2[same]))
            return Quick::Open;
        at = same - 1;
    }
    // The table's lower-case form of an ASCII or two-byte character, 0 for
    // others and where it has none.
    auto lower_at = [&](const char* s, size_t n) -> char32_t {
        const auto c = static_cast<unsigned char>(s[at]);
        if (c < 0x80)
            return lower[c];
        if (c < 0xC2 || c > 0xDF || at + 1 >= n || !utf8_continuation(s[at + 1]))
            return 0;
        return lower[(char32_t{c & 0x1Fu} << 6) | (static_cast<unsigned char>(s[at + 1]) & 0x3Fu)];
    };
    const char32_t m1 = lower_at(s1, n1), m2 = lower_at(s2, n2);
    if (m1 != 0 && m2 != 0 && m1 != m2)
        return Quick::Different;
    return Quick::Open;
}

// "{}" in the template replaced by the word.
std::string fill(std::string_view tmpl, std::string_view word);

inline Issue finding(size_t start, size_t end, std::string message,
                     std::vector<std::string> suggestions, ProofLang lang) {
    return Issue{std::move(message), std::move(suggestions), start, end, 1, lang};
}

void sort_by_range(std::vector<Issue>& issues);

// Two U+0020 in a row not preceded by a third: [p, p + 2), suggestion " ".
void double_space(std::string_view text, std::string_view message, ProofLang lang,
                  std::vector<Issue>& out);

// Consecutive words with only white space between them, the first all
// letters, equal in lower case and not excepted: [W1.start, W2.end),
// message filled with W2, suggestion W1 (after "W1-W2" when `hyphenated`).
void repeated_word(std::string_view text, const std::vector<Word>& words, List exceptions,
                   std::string_view message, ProofLang lang, std::vector<Issue>& out,
                   bool hyphenated = false);

struct SpaceBefore {
    std::string_view message;
    bool digit_exception = false; // "2 : 1" is fine
    bool guillemet = false;       // » after ! ? : still counts as an end
};
// A U+0020 before , . ; : ! ? where the mark ends its piece of text:
// [s, s + 2), suggestion the mark.
void space_before_punctuation(std::string_view text, const SpaceBefore& rule, ProofLang lang,
                              std::vector<Issue>& out);

// Both rules above in one scan of the text, their findings in turn.
void space_rules(std::string_view text, const SpaceBefore& rule, std::string_view double_message,
                 ProofLang lang, std::vector<Issue>& out);

struct SentenceCapital {
    std::string_view message;
    std::u32string_view openers;
    const WordSet& abbreviations; // by lower-case form
    // The first word is checked only when the text doesn't end in ',' or ';'
    // and nothing but white space and openers comes before it.
    bool first_word_context = true;
};
inline constexpr std::u32string_view kClosers = U"\"')]\u2019\u201D\u00BB";
// A lower-case all-letter word that begins a sentence: [W.start, W.end),
// suggestion the word capitalised.
void sentence_capital(std::string_view text, const std::vector<Word>& words,
                      const SentenceCapital& rule, bool at_sentence_start, ProofLang lang,
                      std::vector<Issue>& out);

// Runs of ".." (exactly two), ",," and ";;" (two or more) over the whole
// run. `comma_quote`, when not empty, is suggested for a comma run at the
// start of a word (the opening quote typed as two commas).
void repeated_punctuation(std::string_view text, std::string_view message,
                          std::string_view comma_quote, ProofLang lang, std::vector<Issue>& out);

// One language's checker as data: the shared rules with its messages and
// tables, and a hook for the rules of its own. A shared rule whose message is
// empty is not run. `check` runs them in one order for every language
// (repeated words, a space before a mark, double spaces, sentence capitals,
// the language's own rules, repeated marks) and sorts the findings.
struct Grammar {
    ProofLang lang = ProofLang::EnUs;
    std::string_view repeated_word{};   // filled with the word
    List repeatable = {};             // a namespace-scope list: it is not copied
    bool hyphenated = false;          // offer "W1-W2" first
    SpaceBefore space_before = {};
    std::string_view double_space{};
    std::string_view sentence_capital{};
    std::u32string_view openers = {};
    WordSet abbreviations = WordSet();
    bool first_word_context = true;
    std::string_view repeated_punctuation{};
    std::string_view comma_quote{};
    void (*own)(std::string_view text, const std::vector<Word>& words, bool at_sentence_start,
                std::vector<Issue>& out) = nullptr;
};
std::vector<Issue> check(const Grammar& g, std::string_view text, const std::vector<Word>& words,
                         bool at_sentence_start);

} // namespace scribola_proof::rules
