#pragma once
// Ink drawn as triangles whose corners carry their distance to the ink's
// edge, so the framework's fill can put the edge where that distance crosses
// zero and smooth it over about one device pixel.
#include "core_kit/colour.hpp"
#include "core_pen/pen.hpp"
#include "gui/geometry.hpp"

#include <vector>

namespace gui {
class Path;
class Window;
} // namespace gui

namespace sevo_app::views {

// A triangle corner: box position and edge distance (positive inside the
// ink, zero on its edge, negative outside). Three make a triangle.
struct InkVertex {
    float x = 0, y = 0, d = 0;
};
using InkTriangles = std::vector<InkVertex>;

// Appends a fan of triangles around `centre`, from the direction `start`
// over the signed angle `sweep` (radians), its radius running from `r0` to
// `r1`, with a feather of `feather` outside the radius.
void push_arc(InkTriangles &out, core_pen::Point centre, core_pen::Point start, float sweep,
              float r0, float r1, float feather);

// The triangles as one path: every point multiplied by the global UI scale
// percentage / 100 and moved by `origin`.
gui::Path ink_path(const InkTriangles &triangles, gui::Point origin);

// Paints the triangles as one fill in one colour; an empty list or a colour
// without alpha paints nothing.
void paint_ink(const InkTriangles &triangles, core_kit::Rgba colour, gui::Point origin,
               gui::Window &window);

} // namespace sevo_app::views
