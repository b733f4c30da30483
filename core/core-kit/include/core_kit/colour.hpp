#pragma once
// Colour values as the UI framework takes them, and the conversions of design
// colours (0x00RRGGBB) into them.
#include <cstdint>

#include "core_base/colour.hpp"

namespace core_kit {

// Red, green, blue and alpha, each 0 to 1: the UI framework's own type.
using Rgba = core_base::Rgba;

// Hue (a fraction of the full circle), saturation, lightness and alpha, each 0 to 1.
struct Hsla {
    float h, s, l, a;
    bool operator==(const Hsla &) const = default;
};

// The colour with alpha 1.
Rgba to_rgba(std::uint32_t colour);

// The colour in hue, saturation and lightness, with the given alpha.
Hsla to_hsla(std::uint32_t colour, float alpha);

} // namespace core_kit
