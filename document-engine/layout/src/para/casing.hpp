#pragma once
// Upper-case mappings for capitals.
#include <string>

#include "core_base/case_map.hpp"

namespace scribola_layout::para::casing {

// The full upper-case mapping of one character (up to three characters):
// a–z directly, from U+00B5 on through Unicode's table.
inline std::u32string upper_full(char32_t c) {
    if (c >= 'a' && c <= 'z') return std::u32string(1, c - 32);
    if (c < 0xB5) return std::u32string(1, c);
    return core_base::text::case_mapped(c, core_base::text::Case::Upper);
}

// Its first character.
inline char32_t upper_first(char32_t c) { return upper_full(c)[0]; }

} // namespace scribola_layout::para::casing
