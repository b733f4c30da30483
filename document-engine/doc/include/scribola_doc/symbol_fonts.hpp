#pragma once
// Symbol fonts store 8-bit font codes (often moved to U+F020..U+F0FF) rather
// than the characters they depict; these tables turn the codes into ordinary
// Unicode so that shown text and exports show the symbols.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scribola_doc::symbol_fonts {

// Entries for the codes 0x20..0xFF (index code - 0x20); 0 is unmapped.
using CodeTable = std::array<char32_t, 224>;

// The table of a recognised symbol font (name trimmed, ASCII case ignored),
// or nullptr.
const CodeTable *font_table(std::string_view font);

// The character that `code` depicts in `font`, if the font has a table and
// maps it.
std::optional<char32_t> symbol_char(std::string_view font, char32_t code);

// The text with every mapped code replaced; a copy when the font has no table.
std::string map_text(std::string_view font, std::string_view text);

} // namespace scribola_doc::symbol_fonts
