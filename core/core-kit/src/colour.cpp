/*
 * Splits a 0x00RRGGBB colour into channels from 0 to 1 and returns them as they are, or as hue,
 * saturation and lightness on the same scale with the caller's alpha unchanged.
 */
#include "core_kit/colour.hpp"

#include <cmath>

namespace core_kit {

namespace {
float channel(std::uint32_t colour, int shift) {
    return static_cast<float>((colour >> shift) & 0xFF) / 255.0f;
}
} // namespace

Rgba to_rgba(std::uint32_t colour) {
    return {channel(colour, 16), channel(colour, 8), channel(colour, 0), 1.0f};
}

Hsla to_hsla(std::uint32_t colour, float alpha) {
    const float r = channel(colour, 16);
    const float g = channel(colour, 8);
    const float b = channel(colour, 0);
    const float max = std::fmax(r, std::fmax(g, b));
    const float min = std::fmin(r, std::fmin(g, b));
    const float range = max - min;
    const float l = (max + min) * 0.5f;

    float s = 0.0f;
    // Black and white would divide by zero below, so they keep saturation 0.
    if (l != 0.0f && l != 1.0f)
        s = l < 0.5f ? range / (2.0f * l) : range / (2.0f - 2.0f * l);

    float h = 0.0f;
    if (max != min) {
        if (max == r) {
            // With red as the maximum this is negative when blue exceeds green: 0xFF0080 gives
            // about -0.5, wrapped to 5.5, then hue 0.916.
            h = std::fmod((g - b) / range, 6.0f);
            if (h < 0.0f)
                h += 6.0f;
            h /= 6.0f;
        } else if (max == g) {
            h = ((b - r) / range + 2.0f) / 6.0f;
        } else {
            h = ((r - g) / range + 4.0f) / 6.0f;
        }
    }
    return {h, s, l, alpha};
}

} // namespace core_kit
