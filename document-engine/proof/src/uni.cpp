#include "uni.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core_base/text.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace scribola_proof::uni {

char32_t next_multibyte(std::string_view s, size_t& i) {
    const core_base::text::Decoded d = core_base::text::utf8_decode(s, i);
    i += d.length;
    return d.c;
}

char32_t prev_multibyte(std::string_view s, size_t& i) {
    UChar32 c;
    int32_t pos = static_cast<int32_t>(i);
    U8_PREV(reinterpret_cast<const uint8_t*>(s.data()), 0, pos, c);
    i = static_cast<size_t>(pos);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

std::u32string chars(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        out.push_back(next(s, i));
    return out;
}

void append(std::string& out, char32_t c) {
    core_base::text::utf8_append(out, c);
}

void append_utf8(std::string& out, std::u32string_view cs) {
    for (char32_t c : cs) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            append(out, c);
        }
    }
}

std::string to_utf8(std::u32string_view cs) {
    std::string out;
    out.reserve(2 * cs.size());
    append_utf8(out, cs);
    return out;
}

size_t length(std::string_view s) {
    return core_base::text::utf8_count(s);
}

bool is_boundary(std::string_view s, size_t i) {
    return core_base::text::utf8_boundary_or_ends(s, i);
}

bool valid(std::string_view s) {
    return core_base::text::utf8_valid(s);
}

bool icu_alphabetic(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}
bool icu_numeric(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}
bool icu_white_space(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}
bool icu_lowercase(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}
bool icu_uppercase(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}
bool icu_mark(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

const uint8_t* property_table() {
    struct Table {
        uint8_t bits[kTableEnd];
        Table() {
            for (char32_t c = 0; c < kTableEnd; ++c) {
                bits[c] = static_cast<uint8_t>(
                    (icu_alphabetic(c) ? kAlphabetic : 0) | (icu_numeric(c) ? kNumeric : 0) |
                    (icu_white_space(c) ? kWhiteSpace : 0) | (icu_lowercase(c) ? kLowercase : 0) |
                    (icu_uppercase(c) ? kUppercase : 0) | (icu_mark(c) ? kMark : 0));
            }
        }
    };
    static const Table table;
    return table.bits;
}

namespace {
bool all_ascii(std::string_view s) {
    for (unsigned char b : s) {
        if (b >= 0x80)
            return false;
    }
    return true;
}
} // namespace

namespace {

std::string icu_lower(std::string_view s) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::string icu_upper(std::string_view s) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

// The full case mappings of the characters below kTableEnd that map to one
// character regardless of their neighbours (0: ICU maps the text itself).
struct CaseTable {
    char32_t lower[kTableEnd];
    char32_t upper[kTableEnd];
    CaseTable() {
        for (char32_t c = 0; c < kTableEnd; ++c) {
            lower[c] = single(icu_lower, c);
            upper[c] = single(icu_upper, c);
        }
        lower[0x3A3] = 0; // capital sigma: its lower case depends on the word's end
    }
    static char32_t single(std::string (*map)(std::string_view), char32_t c) {
        if (c == 0)
            return 0;
        std::string s;
        append(s, c);
        std::u32string m = chars(map(s));
        return m.size() == 1 ? m[0] : 0;
    }
};

const CaseTable& case_table() {
    static const CaseTable table;
    return table;
}

// Maps every character through the table; false (and out unspecified) when
// some character is outside it, maps to several characters or is invalid.
bool map_by_table(std::string_view s, const char32_t (&table)[kTableEnd], std::string& out) {
    // A two-byte character maps to at most three bytes.
    out.resize(s.size() + s.size() / 2);
    char* o = out.data();
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            *o++ = static_cast<char>(table[b]);
            ++i;
            continue;
        }
        if (b < 0xC2 || b > 0xDF || i + 1 >= s.size() ||
            !core_base::text::utf8_continuation(s[i + 1])) {
            return false;
        }
        char32_t c = (char32_t{b & 0x1Fu} << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
        char32_t m = table[c];
        if (m == 0)
            return false;
        if (m < 0x80) {
            *o++ = static_cast<char>(m);
        } else if (m < 0x800) {
            *o++ = static_cast<char>(0xC0 | (m >> 6));
            *o++ = static_cast<char>(0x80 | (m & 0x3F));
        } else if (m < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (m >> 12));
            *o++ = static_cast<char>(0x80 | ((m >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (m & 0x3F));
        } else {
            return false;
        }
        i += 2;
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return true;
}

} // namespace

const char32_t* lower_table() {
    return case_table().lower;
}

std::string to_lower(std::string_view s) {
    if (all_ascii(s)) {
        std::string out(s);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
        }
        return out;
    }
    std::string out;
    if (map_by_table(s, case_table().lower, out))
        return out;
    return icu_lower(s);
}

std::string_view lower_view(std::string_view s, LowerBuffer& buffer) {
    if (s.size() + s.size() / 2 <= sizeof buffer.small) {
        const auto& lower = case_table().lower;
        char* o = buffer.small;
        bool mapped = true;
        for (size_t i = 0; i < s.size() && mapped;) {
            const unsigned char b = static_cast<unsigned char>(s[i]);
            if (b < 0x80) {
                *o++ = static_cast<char>(lower[b]);
                ++i;
                continue;
            }
            mapped = b >= 0xC2 && b <= 0xDF && i + 1 < s.size() &&
                     core_base::text::utf8_continuation(s[i + 1]);
            if (!mapped)
                break;
            const char32_t m =
                lower[(char32_t{b & 0x1Fu} << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu)];
            if (m >= 0x80 && m < 0x800) {
                *o++ = static_cast<char>(0xC0 | (m >> 6));
                *o++ = static_cast<char>(0x80 | (m & 0x3F));
            } else if (m != 0 && m < 0x80) {
                *o++ = static_cast<char>(m);
            } else if (m >= 0x800 && m < 0x10000) {
                *o++ = static_cast<char>(0xE0 | (m >> 12));
                *o++ = static_cast<char>(0x80 | ((m >> 6) & 0x3F));
                *o++ = static_cast<char>(0x80 | (m & 0x3F));
            } else {
                mapped = false;
            }
            i += 2;
        }
        if (mapped)
            return std::string_view(buffer.small, static_cast<size_t>(o - buffer.small));
    }
    buffer.large = to_lower(s);
    return buffer.large;
}

namespace {

enum class Settled { Equal, Different, Open };

// The table's lower-case form of the character that begins at byte i (ASCII
// or a well-formed two-byte character), else 0.
char32_t table_lower_at(std::string_view s, size_t i, const char32_t (&lower)[kTableEnd]) {
    const unsigned char x = static_cast<unsigned char>(s[i]);
    if (x < 0x80)
        return lower[x];
    if (x >= 0xC2 && x <= 0xDF && i + 1 < s.size() && core_base::text::utf8_continuation(s[i + 1]))
        return lower[(char32_t{x & 0x1Fu} << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu)];
    return 0;
}

// What the characters where a and b first differ (their first `same` bytes
// are equal) tell of their lower-case forms, without looking at the bytes
// before. Those decode alike in both when the byte where the characters
// begin is no continuation byte in either, and every character's lower-case
// form is as many characters in either word (the only mapping that looks at
// its neighbours, capital sigma's, gives one character either way). So the
// characters there stand at the same place in both lower-case forms: two the
// table maps to different letters make the forms differ, and so does a
// character where the other word ends (no character's form is empty).
Settled settle_at_difference(std::string_view a, std::string_view b, size_t same,
                             const char32_t (&lower)[kTableEnd]) {
    using core_base::text::utf8_continuation;
    const bool a_ends = same == a.size(), b_ends = same == b.size();
    if (a_ends && b_ends)
        return Settled::Equal; // the same bytes
    size_t at = same;
    if ((!a_ends && utf8_continuation(a[same])) || (!b_ends && utf8_continuation(b[same]))) {
        // They part inside a two-byte character: both must have one there.
        if (a_ends || b_ends || same == 0 || !utf8_continuation(a[same]) ||
            !utf8_continuation(b[same]))
            return Settled::Open;
        const unsigned char lead = static_cast<unsigned char>(a[same - 1]);
        if (lead < 0xC2 || lead > 0xDF)
            return Settled::Open;
        at = same - 1;
    }
    if (a_ends || b_ends)
        return table_lower_at(a_ends ? b : a, at, lower) != 0 ? Settled::Different : Settled::Open;
    const char32_t x = table_lower_at(a, at, lower), y = table_lower_at(b, at, lower);
    return x == 0 || y == 0 || x == y ? Settled::Open : Settled::Different;
}

} // namespace

bool same_lower_walk(std::string_view a, std::string_view b) {
    // Walks both texts side by side while every character has a one-to-one
    // mapping in the table (as to_lower would map it); anything else is
    // settled by the full mapping.
    const auto& lower = case_table().lower;
    // The bytes both begin with ("casa", "casas"; neighbours in a word list
    // share long beginnings) are passed over checking only that each of
    // their characters maps by the table, as the walk would.
    const size_t shorter = std::min(a.size(), b.size());
    size_t same = 0;
    while (same + 8 <= shorter) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + same, 8);
        std::memcpy(&y, b.data() + same, 8);
        if (x != y) {
            static_assert(std::endian::native == std::endian::little);
            same += static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
            break;
        }
        same += 8;
    }
    if (same + 8 > shorter) {
        while (same < shorter && a[same] == b[same])
            ++same;
    }
    switch (settle_at_difference(a, b, same, lower)) {
    case Settled::Equal:
        return true;
    case Settled::Different:
        return false;
    case Settled::Open:
        break;
    }
    size_t i = 0;
    while (i < same) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        if (x < 0x80) {
            if (lower[x] == 0)
                return to_lower(a) == to_lower(b);
            ++i;
            continue;
        }
        if (x < 0xC2 || x > 0xDF || i + 1 >= a.size() ||
            !core_base::text::utf8_continuation(a[i + 1]))
            return to_lower(a) == to_lower(b);
        if (i + 1 >= same)
            break; // the character's second byte differs: the walk settles it
        if (lower[(char32_t{x & 0x1Fu} << 6) | (static_cast<unsigned char>(a[i + 1]) & 0x3Fu)] == 0)
            return to_lower(a) == to_lower(b);
        i += 2;
    }
    size_t j = i;
    while (i < a.size() && j < b.size()) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[j]);
        char32_t cx = 0, cy = 0;
        size_t nx = 1, ny = 1;
        if (x < 0x80) {
            cx = lower[x];
        } else if (x >= 0xC2 && x <= 0xDF && i + 1 < a.size() &&
                   core_base::text::utf8_continuation(a[i + 1])) {
            cx = lower[(char32_t{x & 0x1Fu} << 6) | (static_cast<unsigned char>(a[i + 1]) & 0x3Fu)];
            nx = 2;
        }
        if (y < 0x80) {
            cy = lower[y];
        } else if (y >= 0xC2 && y <= 0xDF && j + 1 < b.size() &&
                   core_base::text::utf8_continuation(b[j + 1])) {
            cy = lower[(char32_t{y & 0x1Fu} << 6) | (static_cast<unsigned char>(b[j + 1]) & 0x3Fu)];
            ny = 2;
        }
        if (cx == 0 || cy == 0)
            return to_lower(a) == to_lower(b);
        if (cx != cy)
            return false;
        i += nx;
        j += ny;
    }
    if (i == a.size() && j == b.size())
        return true;
    // One is a beginning of the other ("casa", "casas"). Each character
    // walked maps to one character, so the shorter's lower-case form has as
    // many as it has; when the longer's next character maps to one too, its
    // form has more. Anything else is left to the full mapping.
    std::string_view rest = i < a.size() ? a.substr(i) : b.substr(j);
    const unsigned char r = static_cast<unsigned char>(rest[0]);
    if (r < 0x80 && lower[r] != 0)
        return false;
    if (r >= 0xC2 && r <= 0xDF && rest.size() >= 2 &&
        core_base::text::utf8_continuation(rest[1]) &&
        lower[(char32_t{r & 0x1Fu} << 6) | (static_cast<unsigned char>(rest[1]) & 0x3Fu)] != 0)
        return false;
    return to_lower(a) == to_lower(b);
}

std::string to_upper(std::string_view s) {
    if (all_ascii(s)) {
        std::string out(s);
        for (char& c : out) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
        }
        return out;
    }
    std::string out;
    if (map_by_table(s, case_table().upper, out))
        return out;
    return icu_upper(s);
}

std::u32string lower_of(char32_t c) {
    if (c < 0x80)
        return std::u32string(1, (c >= 'A' && c <= 'Z') ? c + 32 : c);
    if (c < kTableEnd && case_table().lower[c] != 0)
        return std::u32string(1, case_table().lower[c]);
    std::string s;
    append(s, c);
    return chars(to_lower(s));
}

std::u32string upper_of(char32_t c) {
    if (c < 0x80)
        return std::u32string(1, (c >= 'a' && c <= 'z') ? c - 32 : c);
    if (c < kTableEnd && case_table().upper[c] != 0)
        return std::u32string(1, case_table().upper[c]);
    std::string s;
    append(s, c);
    return chars(to_upper(s));
}

std::string capitalize(std::string_view s) {
    if (s.empty())
        return std::string();
    size_t i = 0;
    char32_t first = next(s, i);
    std::string out = to_utf8(upper_of(first));
    out.append(s.substr(i));
    return out;
}

namespace {

// True when every character is one that no normalization changes or combines
// with its neighbours: Latin below the combining marks (U+0300) and the
// Cyrillic letters U+0400 to U+0482. Invalid or other bytes give false.
bool plainly_composed(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80)
            continue;
        if (i + 1 >= s.size() || !core_base::text::utf8_continuation(s[i + 1]))
            return false;
        char32_t c = (char32_t{b & 0x1Fu} << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
        bool plain = (b >= 0xC2 && b <= 0xCB) || (b >= 0xD0 && b <= 0xD2 && c < 0x483);
        if (!plain)
            return false;
        ++i;
    }
    return true;
}

} // namespace

std::string nfc(std::string_view s) {
    if (plainly_composed(s))
        return std::string(s);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* norm = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return std::string(s);
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    if (norm->isNormalized(u, status) && U_SUCCESS(status))
        return std::string(s);
    status = U_ZERO_ERROR;
    icu::UnicodeString n = norm->normalize(u, status);
    if (U_FAILURE(status))
        return std::string(s);
    std::string out;
    n.toUTF8String(out);
    return out;
}

std::string_view trim_white_view(std::string_view s) {
    auto [b, e] = trim_range(s, 0, s.size(), is_white_space);
    return s.substr(b, e - b);
}

std::string trim_white(std::string_view s) {
    return std::string(trim_white_view(s));
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    for_each_run(
        line, [](char32_t c) { return !is_white_space(c); },
        [&](size_t start, size_t end) { out.push_back(line.substr(start, end - start)); });
    return out;
}

bool is_unsigned_number(std::string_view s) {
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace scribola_proof::uni
