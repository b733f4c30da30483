#pragma once
// Geometry for tight wrapping: the convex hull of integer points and the
// reduction of a convex polygon to a given number of corners.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace scribola_doc::wrap {

using IPoint = std::pair<std::int32_t, std::int32_t>;

// The hull's corners in order, starting from the smallest point (by x, then y),
// collinear points removed. Zero or one point come back unchanged; two distinct
// points come back sorted.
std::vector<IPoint> convex_hull(std::vector<IPoint> points);

// Removes, one at a time, the corner whose triangle with its neighbours has the
// smallest area (the earliest on a tie) until at most max(target, 3) remain.
std::vector<IPoint> simplify_convex(std::vector<IPoint> polygon, std::size_t target);

} // namespace scribola_doc::wrap
