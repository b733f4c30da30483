#pragma once
// The point rule of the lasso: which points of a page lie inside a loop the
// user drew, one by one or sampled along an ink drawing.
#include <cstddef>
#include <span>
#include <utility>

namespace scribola_engine::cmd::draw {

// (x, y) in points on one page.
using LoopPoint = std::pair<float, float>;

// Even-odd rule with a ray toward growing x. The loop is closed (its last
// vertex joins the first); a vertex at the point's height counts as below
// it, so of an axis-aligned rectangle the edges at the smaller x and y are
// inside and those at the larger x and y outside. A point with a coordinate
// that is not a number is outside, and a loop without vertices holds none.
bool inside_loop(LoopPoint p, std::span<const LoopPoint> loop);

struct LoopCount {
    std::size_t visited = 0, inside = 0;
};
// Visits the points at 0, step, 2 step, ... (a step of 0 counts as 1) and
// counts those inside the loop.
LoopCount count_inside_loop(std::span<const LoopPoint> points, std::size_t step,
                            std::span<const LoopPoint> loop);

} // namespace scribola_engine::cmd::draw
