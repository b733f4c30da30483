#pragma once
// Small UTF-8 helpers shared by the paragraph code: decoding, encoding and
// character boundaries. Malformed bytes decode as U+FFFD, one byte each.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace scribola_layout::para::utf8 {

// Decodes the character at `i`; `len` gets its byte length (at least 1).
inline char32_t decode(std::string_view s, size_t i, size_t& len) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    len = 1;
    if (c < 0x80) return c;
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > s.size() || c > 0xF4) return 0xFFFD;
    char32_t v = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0xFFFD;
        v = (v << 6) | (b(i + k) & 0x3F);
    }
    len = n;
    return v;
}

inline char32_t at(std::string_view s, size_t i) {
    size_t len;
    return decode(s, i, len);
}

// The character that ends at `i` (i > 0); `start` gets its offset.
inline char32_t before(std::string_view s, size_t i, size_t& start) {
    size_t j = i - 1;
    while (j > 0 && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80 && i - j < 4) --j;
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
    return i == 0 || i == s.size() ||
           (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80);
}

inline void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

inline size_t encoded_len(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

} // namespace scribola_layout::para::utf8
