#pragma once
// The few character properties the search texts use.
#include <unicode/uchar.h>

#include "core_base/text.hpp"

namespace core_search::unicode {

inline bool alphabetic(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// A letter or a digit: Alphabetic, or of a numeric category.
inline bool alphanumeric(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
           (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}

// Walks the characters of a UTF-8 text; an ill-formed byte counts as U+FFFD.
template <class F> void each_char(std::string_view s, F&& f) {
    std::size_t at = 0;
    while (at < s.size()) {
        const auto d = core_base::text::utf8_decode(s, at);
        const std::size_t n = d.length ? d.length : 1;
        f(d.valid ? d.c : U'\uFFFD', at, n);
        at += n;
    }
}

} // namespace core_search::unicode
