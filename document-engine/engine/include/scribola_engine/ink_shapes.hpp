#pragma once
// Recognising hand-drawn strokes as figures: a line, an arrow, a rectangle,
// an ellipse or a polygon, and the pieces of an arrow drawn in two strokes.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace scribola_engine::cmd::ink_shape {

using InkPoint = std::array<float, 2>;

struct InkLine {
    InkPoint from{}, to{};
};
struct InkArrow {
    InkPoint from{}, to{};
    bool head_end = true, head_start = false;
};
struct InkRect {
    float x = 0, y = 0, w = 0, h = 0;
};
struct InkEllipse {
    float x = 0, y = 0, w = 0, h = 0;
};
struct InkPolygon {
    std::vector<InkPoint> vertices;
};

struct InkShape {
    std::variant<InkLine, InkArrow, InkRect, InkEllipse, InkPolygon> v;
    // "line", "arrow", "square" or "rectangle", "circle" or "ellipse",
    // "triangle" or "polygon".
    std::string_view name() const;
    // The shape measured from (dx, dy).
    InkShape offset(float dx, float dy) const;
};

struct ArrowHead {
    InkPoint tip{}, end_a{}, end_b{};
};
struct ArrowParts {
    std::vector<ArrowHead> heads;
    std::optional<std::array<InkPoint, 2>> line;
};

// The straight stretch at the start of a stroke, out to where it stops moving
// away from its first point.
struct FirstLeg {
    std::size_t index = 0;
    InkPoint corner{};
    float length = 0;
};
std::optional<FirstLeg> first_leg(const std::vector<InkPoint>& pts);

std::optional<InkShape> recognise(const std::vector<InkPoint>& pts);
ArrowParts arrow_parts(const std::vector<InkPoint>& pts);
// A shaft stroke and the heads of another stroke joined into one arrow.
std::optional<InkShape> pair_parts(const ArrowParts& shaft, const std::vector<ArrowHead>& heads);

} // namespace scribola_engine::cmd::ink_shape
