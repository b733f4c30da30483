#pragma once
// Colour values as the UI framework takes them, and the conversions of design
// colours (0x00RRGGBB) into them.
#include <cstdint>

namespace core_kit {

// Red, green, blue and alpha, each 0 to 1.
struct Rgba {
    float r, g, b, a;
    bool operator==(const Rgba &) const = default;
};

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
