#pragma once
// The turn of a placed object with its mirroring: mirrored first, then turned
// clockwise about a centre (y grows downward on the page).
#include <array>
#include <optional>
#include <utility>

namespace scribola_geom {

// A turn in degrees reduced into [0, 360); nothing when it is not finite or
// its remainder rounds to 360.
std::optional<float> reduced_degrees(float degrees);

struct Spin {
    float rot = 0; // degrees as the document stores them
    bool flip_h = false, flip_v = false;

    // The point (px, py) mirrored and turned about (cx, cy).
    std::pair<float, float> apply(float cx, float cy, float px, float py) const;
    // The same map as a, b, c, d, e, f: x' = a x + c y + e, y' = b x + d y + f.
    std::array<float, 6> matrix(float cx, float cy) const;
    // The matrix in double precision, for painters that compose it further.
    std::array<double, 6> matrix_exact(double cx, double cy) const;
};

} // namespace scribola_geom
