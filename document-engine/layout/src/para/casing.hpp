#pragma once
// Upper-case mappings for capitals.
#include <string>

#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace scribola_layout::para::casing {

// The full upper-case mapping of one character (up to three characters):
// a–z directly, from U+00B5 on through Unicode's table.
inline std::u32string upper_full(char32_t c) {
    if (c >= 'a' && c <= 'z') return std::u32string(1, c - 32);
    if (c < 0xB5) return std::u32string(1, c);
    UChar src[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(src, n, UChar32(c));
    UChar dst[8];
    UErrorCode err = U_ZERO_ERROR;
    int32_t m = u_strToUpper(dst, 8, src, n, "", &err);
    if (U_FAILURE(err) || m <= 0) return std::u32string(1, c);
    std::u32string out;
    for (int32_t i = 0; i < m;) {
        UChar32 x;
        U16_NEXT(dst, i, m, x);
        out += char32_t(x);
    }
    return out;
}

// Its first character.
inline char32_t upper_first(char32_t c) { return upper_full(c)[0]; }

} // namespace scribola_layout::para::casing
