#pragma once
// Small UTF-8 helpers shared by the paragraph code: decoding, encoding and
// character boundaries, over the shared text module. Ill-formed bytes decode
// as U+FFFD, one maximal subpart each.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core_base/text.hpp"

namespace scribola_layout::para::utf8 {

// Decodes the character at `i`; `len` gets its byte length (at least 1).
inline char32_t decode(std::string_view s, size_t i, size_t& len) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        len = 1;
        return c;
    }
    core_base::text::Decoded d = core_base::text::utf8_decode(s, i);
    len = d.length;
    return d.c;
}

inline char32_t at(std::string_view s, size_t i) {
    size_t len;
    return decode(s, i, len);
}

// The character that ends at `i` (i > 0); `start` gets its offset.
inline char32_t before(std::string_view s, size_t i, size_t& start) {
    size_t j = i - 1;
    while (j > 0 && core_base::text::utf8_continuation(s[j]) && i - j < 4) --j;
    size_t len;
    char32_t c = decode(s, j, len);
    if (j + len != i) {
        start = i - 1;
        return 0xFFFD;
    }
    start = j;
    return c;
}

inline bool is_boundary(std::string_view s, size_t i) {
    return core_base::text::utf8_boundary_or_ends(s, i);
}

inline void append(std::string& out, char32_t c) {
    core_base::text::utf8_append(out, c);
}

} // namespace scribola_layout::para::utf8
