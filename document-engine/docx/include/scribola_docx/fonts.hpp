#pragma once
// The font files a Word document carries, taken out of what the reader kept
// of its font table, with their obfuscation removed.
#include <cstdint>
#include <string>
#include <vector>

#include "scribola_doc/document.hpp"

namespace scribola_docx::fonts {

struct EmbeddedFont {
    std::string name; // the font table entry's name; empty when it has none
    std::vector<std::uint8_t> data;
};

inline constexpr std::size_t MAX_EMBEDDED_FONTS = 64;

// In the order of their embed elements in the font table; never fails.
std::vector<EmbeddedFont> embedded_fonts(const scribola_doc::Document& doc);

} // namespace scribola_docx::fonts
