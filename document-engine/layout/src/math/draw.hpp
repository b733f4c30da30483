#pragma once
// The display items of a laid-out equation.
#include <vector>

#include "scribola_layout/display.hpp"
#include "scribola_layout/math.hpp"

namespace scribola_layout::display {

// Appends the equation's items with its origin (left edge, baseline) at
// (ox, oy) on the page; placeholder ink only when `equation_boxes` is set.
void equation_items(const std::vector<math::MItem>& items, bool equation_boxes, std::vector<Draw>& out, float ox,
                    float oy, float alpha);

} // namespace scribola_layout::display
