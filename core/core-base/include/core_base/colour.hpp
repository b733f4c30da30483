#pragma once
// The colour value that the UI framework and the UI kit share, and the
// conversion from hue, saturation and lightness that the UI framework and the
// document readers share.
#include <array>

namespace core_base {

// Red, green, blue and alpha, each 0 to 1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

// Red, green and blue (each 0 to 1) of a hue (a fraction of the full circle),
// saturation and lightness (each 0 to 1). A hue outside 0..1 goes round the
// circle. The float form keeps the UI framework's single precision; the
// double form the document readers' precision.
std::array<float, 3> hsl_to_rgb(float h, float s, float l);
std::array<double, 3> hsl_to_rgb(double h, double s, double l);

} // namespace core_base
