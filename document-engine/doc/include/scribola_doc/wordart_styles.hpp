#pragma once
// Text warps with their named adjustments, and the preset WordArt styles
// made from a document's theme colours.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "scribola_doc/rgb.hpp"
#include "scribola_doc/wordart.hpp"

namespace scribola_doc::wordart {

// A warp of one of the 41 preset text shapes ("textPlain", "textArchUp", ...)
// with no adjustments; nothing for any other name.
std::optional<TextWarp> new_warp(std::string_view preset);
// Sets (or adds, up to 8) the adjustment of that name, 1 to 16 ASCII letters
// or digits, its value clamped to ±100000000; a bad name changes nothing.
void set_adj(TextWarp& warp, std::string_view name, std::int64_t value);
std::optional<std::int64_t> adj_value(const TextWarp& warp, std::string_view name);
// The warp rebuilt through set_adj; nothing for an unknown preset.
std::optional<TextWarp> sanitized_warp(const TextWarp& warp);

// The effects of a preset style ("solid", "hollow", "sunset", "glowing",
// "outlined", "gradient", "shadowed", "reflected") in the theme colours
// (dark 1, light 1, dark 2, light 2, accents 1 to 6, hyperlinks; missing
// entries from the built-in theme).
std::optional<TextEffects> art_style(std::string_view name, const std::vector<props::Rgb>& theme);

} // namespace scribola_doc::wordart
