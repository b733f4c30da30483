#pragma once
// The clamps that shape fills, letter fills and effects share: a number
// brought into its range, an angle turned into 0 ≤ a < 360, and the stops of
// a gradient cleaned and put in order.
#include <algorithm>
#include <cmath>
#include <vector>

#include "scribola_doc/fill.hpp"

namespace scribola_doc::drawing_clamps {

// Clamped into [lo, hi]; a value that is not finite becomes `fallback`.
inline float clamp_or(float v, float lo, float hi, float fallback = 0) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

// An angle in degrees as a turn of 0 ≤ a < 360; a value that is not finite
// becomes `fallback` first, and a huge one is cut to a million degrees.
inline float turn(float angle, float fallback) {
    if (!std::isfinite(angle))
        angle = fallback;
    double a = std::fmod(std::clamp<double>(angle, -1000000, 1000000), 360.0);
    if (a < 0)
        a += 360;
    const float out = float(a);
    return std::isfinite(out) && out < 360 ? out : 0.0f;
}

// The first ten stops, position and transparency clamped to 0..100, in
// order of position (stops at one position keep their order).
std::vector<wordart::GradStop> gradient_stops(const std::vector<wordart::GradStop>& stops);

} // namespace scribola_doc::drawing_clamps
