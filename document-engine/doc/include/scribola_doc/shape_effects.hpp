#pragma once
// The bands that paint a soft effect, and
// the outline of the arrow shapes.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "scribola_doc/graphic.hpp"
#include "scribola_doc/wordart.hpp"

namespace scribola_doc::effects {

// The (offset, alpha) layers that paint a soft effect from the outer offset b
// inward to the inner offset a, reaching the opacity c where they all overlap.
std::vector<std::pair<float, float>> bands(float a, float b, float c);

} // namespace scribola_doc::effects

namespace scribola_doc::wrap {

// The outline of a preset shape for tight and through wrapping, in the unit
// square of its w × h box; none for shapes whose outline is their box
// (rectangles, lines, text boxes, freeforms and connectors). `adj` is the
// rounded rectangle's corner adjustment (100000 the whole).
std::optional<std::vector<std::pair<float, float>>> shape_outline(graphic::ShapeKind kind,
                                                                  std::optional<std::uint32_t> adj, float w, float h);
// The seven corners of an arrow shape in a w × h box, as fractions of the box.
std::array<std::pair<float, float>, 7> arrow_outline(graphic::ShapeKind kind, float w, float h);

} // namespace scribola_doc::wrap
