#pragma once
// Unicode helpers of the proofing library (ICU underneath, kept out of the
// public headers).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "core_base/text.hpp"

namespace scribola_proof::uni {

char32_t next_multibyte(std::string_view s, size_t& i);
char32_t prev_multibyte(std::string_view s, size_t& i);

// Decodes the code point at byte offset i and advances i; invalid bytes give U+FFFD.
// ASCII and two-byte sequences are decoded inline, as the word loops need;
// the rest, and every ill-formed sequence (one U+FFFD per maximal subpart),
// by core_base::text::utf8_decode, with which the inline part agrees.
[[gnu::always_inline]] inline char32_t next(std::string_view s, size_t& i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    if (b >= 0xC2 && b <= 0xDF && i + 1 < s.size()) {
        unsigned char t = static_cast<unsigned char>(s[i + 1]);
        if (core_base::text::utf8_continuation(t)) {
            i += 2;
            return (char32_t{b & 0x1Fu} << 6) | (t & 0x3Fu);
        }
    }
    return next_multibyte(s, i);
}
// Decodes the code point that ends at byte offset i and moves i back to its start.
[[gnu::always_inline]] inline char32_t prev(std::string_view s, size_t& i) {
    unsigned char b = static_cast<unsigned char>(s[i - 1]);
    if (b < 0x80) {
        --i;
        return b;
    }
    if (core_base::text::utf8_continuation(b) && i >= 2) {
        unsigned char lead = static_cast<unsigned char>(s[i - 2]);
        if (lead >= 0xC2 && lead <= 0xDF) {
            i -= 2;
            return (char32_t{lead & 0x1Fu} << 6) | (b & 0x3Fu);
        }
    }
    return prev_multibyte(s, i);
}
std::u32string chars(std::string_view s);
void append(std::string& out, char32_t c);
std::string to_utf8(std::u32string_view cs);
void append_utf8(std::string& out, std::u32string_view cs);
size_t length(std::string_view s); // number of code points
bool is_boundary(std::string_view s, size_t i);
bool valid(std::string_view s);

// The character properties and single-character lower-case mappings below
// kTableEnd (Latin, Greek, Cyrillic and their neighbours), read from ICU once
// and looked up inline, as the word loops need; the rest asks ICU.
inline constexpr char32_t kTableEnd = 0x800;
enum PropertyBit : uint8_t {
    kAlphabetic = 1,
    kNumeric = 2,
    kWhiteSpace = 4,
    kLowercase = 8,
    kUppercase = 16,
    kMark = 32,
};
const uint8_t* property_table(); // kTableEnd entries of PropertyBit
// kTableEnd entries: the full lower-case mapping where it is one character
// whatever its neighbours, else 0.
const char32_t* lower_table();
[[gnu::always_inline]] inline uint8_t properties(char32_t c) { // c < kTableEnd
    static const uint8_t* const table = property_table();
    return table[c];
}
[[gnu::always_inline]] inline char32_t lower_in_table(char32_t c) { // c < kTableEnd
    static const char32_t* const table = lower_table();
    return table[c];
}
bool icu_alphabetic(char32_t c);
bool icu_numeric(char32_t c);
bool icu_white_space(char32_t c);
bool icu_lowercase(char32_t c);
bool icu_uppercase(char32_t c);
bool icu_mark(char32_t c);

// The character properties beyond ASCII (inline below for ASCII).
inline bool wide_alphabetic(char32_t c) {
    return c < kTableEnd ? (properties(c) & kAlphabetic) != 0 : icu_alphabetic(c);
}
inline bool wide_numeric(char32_t c) {
    return c < kTableEnd ? (properties(c) & kNumeric) != 0 : icu_numeric(c);
}
inline bool wide_alnum(char32_t c) {
    return c < kTableEnd ? (properties(c) & (kAlphabetic | kNumeric)) != 0
                         : icu_alphabetic(c) || icu_numeric(c);
}
inline bool wide_white_space(char32_t c) {
    return c < kTableEnd ? (properties(c) & kWhiteSpace) != 0 : icu_white_space(c);
}
inline bool wide_lowercase(char32_t c) {
    return c < kTableEnd ? (properties(c) & kLowercase) != 0 : icu_lowercase(c);
}
inline bool wide_uppercase(char32_t c) {
    return c < kTableEnd ? (properties(c) & kUppercase) != 0 : icu_uppercase(c);
}
inline bool wide_mark(char32_t c) {
    return c < kTableEnd ? (properties(c) & kMark) != 0 : icu_mark(c);
}

inline bool ascii_letter(char32_t c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
inline bool is_alphabetic(char32_t c) {
    return c < 0x80 ? ascii_letter(c) : wide_alphabetic(c);
}
// General category N.
inline bool is_numeric(char32_t c) {
    return c < 0x80 ? (c >= '0' && c <= '9') : wide_numeric(c);
}
inline bool is_alnum(char32_t c) {
    return c < 0x80 ? (ascii_letter(c) || (c >= '0' && c <= '9')) : wide_alnum(c);
}
inline bool is_white_space(char32_t c) {
    return c < 0x80 ? (c == ' ' || (c >= 0x09 && c <= 0x0D)) : wide_white_space(c);
}
inline bool is_lowercase(char32_t c) {
    return c < 0x80 ? (c >= 'a' && c <= 'z') : wide_lowercase(c);
}
inline bool is_uppercase(char32_t c) {
    return c < 0x80 ? (c >= 'A' && c <= 'Z') : wide_uppercase(c);
}
// General category M.
inline bool is_mark(char32_t c) {
    return c >= 0x80 && wide_mark(c);
}

// The letter classes shared by the language word tests: ASCII, or the Unicode
// property from the given code point on.
inline bool is_letter(char32_t c) { // A-Z, a-z, or Alphabetic from U+00AA
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return c >= 0xAA && is_alphabetic(c);
}
inline bool is_digit(char32_t c) { // 0-9, or numeric from U+00B2
    if (c < 0x80)
        return c >= '0' && c <= '9';
    return c >= 0xB2 && is_numeric(c);
}
inline bool is_lower_ch(char32_t c) { // a-z, or Lowercase from U+00AA
    if (c < 0x80)
        return c >= 'a' && c <= 'z';
    return c >= 0xAA && is_lowercase(c);
}
inline bool is_upper_ch(char32_t c) { // A-Z, or Uppercase from U+00C0
    if (c < 0x80)
        return c >= 'A' && c <= 'Z';
    return c >= 0xC0 && is_uppercase(c);
}

std::string to_lower(std::string_view s); // full mapping, root locale
bool same_lower_walk(std::string_view a, std::string_view b);
// The lower-case form of the first or last character of s where the table
// gives it (one letter, whatever its neighbours), else 0.
[[gnu::always_inline]] inline char32_t first_lower(std::string_view s) {
    const unsigned char x = static_cast<unsigned char>(s[0]);
    if (x < 0x80)
        return lower_in_table(x);
    if (x >= 0xC2 && x <= 0xDF && s.size() >= 2 &&
        core_base::text::utf8_continuation(s[1]))
        return lower_in_table((char32_t{x & 0x1Fu} << 6) | (static_cast<unsigned char>(s[1]) & 0x3Fu));
    return 0;
}
[[gnu::always_inline]] inline char32_t last_lower(std::string_view s) {
    // A byte below 0x80 is a character of its own, and so are a lead byte
    // C2-DF and the continuation byte after it.
    const unsigned char x = static_cast<unsigned char>(s.back());
    if (x < 0x80)
        return lower_in_table(x);
    if (s.size() >= 2 && core_base::text::utf8_continuation(x)) {
        const unsigned char lead = static_cast<unsigned char>(s[s.size() - 2]);
        if (lead >= 0xC2 && lead <= 0xDF)
            return lower_in_table((char32_t{lead & 0x1Fu} << 6) | (x & 0x3Fu));
    }
    return 0;
}
// to_lower(a) == to_lower(b). The lower-case form of a text is its
// characters' forms in a row, so two words whose first or last letters
// differ so (most pairs, neighbours in a word list too) are settled here.
inline bool same_lower(std::string_view a, std::string_view b) {
    if (!a.empty() && !b.empty()) {
        const char32_t fa = first_lower(a), fb = first_lower(b);
        if (fa != 0 && fb != 0 && fa != fb)
            return false;
        const char32_t la = last_lower(a), lb = last_lower(b);
        if (la != 0 && lb != 0 && la != lb)
            return false;
    }
    return same_lower_walk(a, b);
}
// The lower-case form of a short text without allocating: the view stays
// valid while the buffer lives and is not reused.
struct LowerBuffer {
    char small[64];
    std::string large;
};
std::string_view lower_view(std::string_view s, LowerBuffer& buffer);
std::string to_upper(std::string_view s);
std::u32string lower_of(char32_t c); // full lower-case mapping of one character
std::u32string upper_of(char32_t c);
std::string capitalize(std::string_view s);
std::string nfc(std::string_view s); // copies only when not already NFC
std::string trim_white(std::string_view s);
std::string_view trim_white_view(std::string_view s);

// The pieces of a line between runs of white space.
std::vector<std::string_view> fields(std::string_view line);
// Digits 0-9 only, with one optional leading '+'.
bool is_unsigned_number(std::string_view s);

// Calls f with each line of text, without its '\n'.
template <class F> void for_each_line(std::string_view text, F f) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        f(text.substr(start, end - start));
        start = end + 1;
    }
}

// Calls f with each line of a data text, trimmed, leaving out blank lines and
// '#' comments.
template <class F> void for_each_data_line(std::string_view text, F f) {
    for_each_line(text, [&](std::string_view line) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = trim_white_view(line);
        if (line.empty() || line[0] == '#')
            return;
        f(line);
    });
}

// Narrows the byte range [b, e) of s while its first or last character is one
// that drop accepts; returns the new range.
template <class Drop>
std::pair<size_t, size_t> trim_range(std::string_view s, size_t b, size_t e, Drop drop) {
    while (b < e) {
        size_t j = b;
        if (!drop(next(s, j)))
            break;
        b = j;
    }
    while (e > b) {
        size_t j = e;
        if (!drop(prev(s, j)))
            break;
        e = j;
    }
    return {b, e};
}

// Calls f(start, end) for each longest run of characters that in_run accepts.
template <class In, class F> void for_each_run(std::string_view s, In in_run, F f) {
    size_t i = 0;
    while (i < s.size()) {
        size_t start = i;
        if (!in_run(next(s, i)))
            continue;
        size_t end = i;
        while (end < s.size()) {
            size_t j = end;
            if (!in_run(next(s, j)))
                break;
            end = j;
        }
        i = end;
        f(start, end);
    }
}

} // namespace scribola_proof::uni
