/*
 * Maps the case of one code point through ICU's string functions, since a mapping may yield
 * several code points: upper-case "ß" becomes "SS". The text goes from UTF-32 to UTF-16 and back,
 * and a failed mapping returns the character unchanged.
 */
#include "core_base/case_map.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "core_base/text.hpp"

namespace core_base::text {

namespace {

// The mapping as UTF-16 in dst (at most 8 units); 0 when c stays as it is.
int32_t map_utf16(char32_t c, Case to, const char* locale, UChar (&dst)[8]) {
    UChar src[2];
    int32_t n = 0;
    UBool bad = false;
    U16_APPEND(src, n, 2, static_cast<UChar32>(c), bad);
    // Set for a value above U+10FFFF, which UTF-16 cannot hold.
    if (bad)
        return 0;
    UErrorCode err = U_ZERO_ERROR;
    const int32_t m = to == Case::Upper ? u_strToUpper(dst, 8, src, n, locale, &err)
                                        : u_strToLower(dst, 8, src, n, locale, &err);
    // A result longer than dst is an ICU failure, so it is never returned cut short.
    return U_FAILURE(err) || m <= 0 || m > 8 ? 0 : m;
}

} // namespace

std::u32string case_mapped(char32_t c, Case to, const char* locale) {
    UChar dst[8];
    const int32_t m = map_utf16(c, to, locale, dst);
    if (m == 0)
        return std::u32string(1, c);
    std::u32string out;
    for (int32_t i = 0; i < m;) {
        // U16_NEXT moves i on by one unit, or two for a surrogate pair.
        UChar32 x;
        U16_NEXT(dst, i, m, x);
        out += static_cast<char32_t>(x);
    }
    return out;
}

void append_case_mapped(std::string& out, char32_t c, Case to, const char* locale) {
    for (char32_t x : case_mapped(c, to, locale))
        utf8_append(out, x);
}

} // namespace core_base::text
