#pragma once
// The preset WordArt styles made from a document's theme colours.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "scribola_doc/rgb.hpp"
#include "scribola_doc/wordart.hpp"

namespace scribola_doc::wordart {

// The effects of a preset style ("solid", "hollow", "sunset", "glowing",
// "outlined", "gradient", "shadowed", "reflected") in the theme colours
// (dark 1, light 1, dark 2, light 2, accents 1 to 6, hyperlinks; missing
// entries from the built-in theme).
std::optional<TextEffects> art_style(std::string_view name, const std::vector<props::Rgb>& theme);

} // namespace scribola_doc::wordart
