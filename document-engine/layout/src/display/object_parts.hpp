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

// How far a drawing's own space stretches into the box along one axis: 1
// when either side gives no usable size, 0 for a box empty or reversed.
float drawing_scale(float box, float own);
// A rectangle of a drawing's own space placed on the page by the scales;
// what cannot be placed is 0, and a reversed size is 0.
Box drawing_rect(const Box &box, float sx, float sy, const scribola_doc::graphic::ItemRect &r);

// A drawing met as a member of a shape group draws only when it is ink, and
// then only its pictures, scaled into the box and wrapped for its spin.
void draw_ink_images(const scribola_doc::drawing::Graphic &graphic, const Box &box, const Spin &own,
                     std::vector<Draw> &out, float alpha);

} // namespace scribola_layout::display
