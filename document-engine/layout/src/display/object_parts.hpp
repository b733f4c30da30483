#pragma once
// The pieces of drawing a document object that the object drawer shares
// with the shape and drawing emitters.
#include <vector>

#include "scribola_layout/display.hpp"

namespace scribola_layout::display {

// The effects with the shadow turned back so that it keeps its direction on
// the page whatever the turning and mirroring of the shape and its groups.
scribola_doc::drawing::ShapeEffects corrected_effects(const scribola_doc::drawing::ShapeEffects &effects,
                                                      const Spin &parent, const Spin &own);

// A drawing inside a group or a floating frame draws only when it is ink,
// and then only its pictures, scaled into the box and wrapped for its spin.
void draw_ink_images(const scribola_doc::drawing::Graphic &graphic, const Box &box, const Spin &own,
                     std::vector<Draw> &out, float alpha);

} // namespace scribola_layout::display
