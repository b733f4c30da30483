#pragma once
// Character classes of paragraph layout, by code point range.
#include <cstdint>

namespace scribola_layout::para::chars {

inline bool in(char32_t c, char32_t a, char32_t b) { return c >= a && c <= b; }

// Unicode White_Space.
inline bool is_white_space(char32_t c) {
    return in(c, 0x09, 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           in(c, 0x2000, 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}
inline bool is_control(char32_t c) { return c < 0x20 || in(c, 0x7F, 0x9F); }

// East Asian characters of the line-break rules and the fallback probe.
inline bool is_east_asian(char32_t c) {
    return in(c, 0x2E80, 0x2FFF) || in(c, 0x3001, 0x3098) || in(c, 0x309B, 0x312F) ||
           in(c, 0x3190, 0x31FF) || in(c, 0x3400, 0x4DBF) || in(c, 0x4E00, 0x9FFF) ||
           in(c, 0xF900, 0xFAFF) || in(c, 0xFE30, 0xFE4F) || in(c, 0xFF01, 0xFFEF) ||
           in(c, 0x20000, 0x3FFFF);
}
// The wider East Asian set of shaping (Hangul included), for the East Asian face.
inline bool is_east_asian_shaping(char32_t c) {
    return in(c, 0x1100, 0x11FF) || in(c, 0x2E80, 0x2FFF) || in(c, 0x3001, 0x303F) ||
           in(c, 0x3040, 0x3098) || in(c, 0x309B, 0x30FF) || in(c, 0x3100, 0x312F) ||
           in(c, 0x3130, 0x318F) || in(c, 0x3190, 0x31FF) || in(c, 0x3400, 0x4DBF) ||
           in(c, 0x4E00, 0x9FFF) || in(c, 0xAC00, 0xD7AF) || in(c, 0xF900, 0xFAFF) ||
           in(c, 0xFE30, 0xFE4F) || in(c, 0xFF01, 0xFFEF) || in(c, 0x20000, 0x3FFFF);
}
inline bool is_hangul(char32_t c) {
    return in(c, 0x1100, 0x11FF) || in(c, 0x3130, 0x318F) || in(c, 0xA960, 0xA97F) ||
           in(c, 0xAC00, 0xD7FF) || in(c, 0xFFA0, 0xFFDC);
}
// Complex-script characters and the right-to-left part of them.
inline bool is_complex(char32_t c) {
    return in(c, 0x0590, 0x08FF) || in(c, 0x0900, 0x0EFF) || in(c, 0xFB1D, 0xFDFF) ||
           in(c, 0xFE70, 0xFEFF) || in(c, 0x10800, 0x10FFF) || in(c, 0x1E800, 0x1EFFF);
}
inline bool is_rtl_range(char32_t c) { return is_complex(c) && !in(c, 0x0900, 0x0EFF); }
inline bool is_indic(char32_t c) { return in(c, 0x0900, 0x0EFF); }
// East Asian characters that snap to the document grid.
inline bool is_grid_east_asian(char32_t c) {
    return in(c, 0x1100, 0x11FF) || in(c, 0x2E80, 0x2FDF) || in(c, 0x2FF0, 0x303F) ||
           in(c, 0x3040, 0x312F) || in(c, 0x3130, 0x4DBF) || in(c, 0x4E00, 0x9FFF) ||
           in(c, 0xA960, 0xA97F) || in(c, 0xAC00, 0xD7FF) || in(c, 0xF900, 0xFAFF) ||
           in(c, 0xFE30, 0xFE4F) || in(c, 0xFF01, 0xFF60) || in(c, 0xFFE0, 0xFFE6) ||
           in(c, 0x20000, 0x3FFFF);
}
inline bool is_myanmar(char32_t c) {
    return in(c, 0x1000, 0x109F) || in(c, 0xA9E0, 0xA9FF) || in(c, 0xAA60, 0xAA7F);
}

} // namespace scribola_layout::para::chars
