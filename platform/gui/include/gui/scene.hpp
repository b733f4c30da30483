#pragma once
// What painting produces: a list of primitives in paint order, each clipped
// to a content mask, drawn by the renderer of the backend.
#include "gui/geometry.hpp"
#include "gui/style.hpp"
#include "gui/text.hpp"

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace gui {

struct ImageData;

struct Quad {
    Bounds bounds;
    Corners<float> radii;
    Background background;
    Edges<float> border_widths;
    Hsla border_color;
    BorderStyle border_style = BorderStyle::Solid;
};

inline Quad fill(Bounds b, Hsla c) {
    return Quad{b, {}, Background{c, std::nullopt}, {}, {}};
}
inline Quad outline(Bounds b, Hsla c, float width = 1) {
    return Quad{b, {}, Background{}, Edges<float>::all(width), c};
}

struct ShadowPrim {
    Bounds bounds;
    Corners<float> radii;
    BoxShadow shadow;
};

struct TextPrim {
    std::shared_ptr<const TextLayout> layout; // or
    std::shared_ptr<const ShapedLine> line;
    Point origin;
    float line_height = 0;
    Hsla color; // used when the runs carry no colour of their own
};

struct ImagePrim {
    Bounds bounds;
    Corners<float> radii;
    std::shared_ptr<const ImageData> image;
};

struct SvgPrim {
    Bounds bounds;
    std::string path;
    std::shared_ptr<const std::string> data;
    Hsla color;
};

// A vertex of a filled triangle; edge_distance is the distance to the shape's
// outer edge in pixels (0 on it) so edges can be smoothed.
struct PathVertex {
    Point position;
    float edge_distance = 1;
};

struct StrokeStyle {
    float width = 1;
    float miter_limit = 4;
    std::vector<float> dashes{};
};

// A path: move_to / line_to / curve_to segments, stroked or filled, or raw triangles.
class Path {
public:
    Path &move_to(Point p);
    Path &line_to(Point p);
    Path &curve_to(Point control1, Point control2, Point to);
    Path &close();
    Path &triangle(PathVertex a, PathVertex b, PathVertex c);
    Bounds bounds() const;

    enum class Op { Move, Line, Curve, Close };
    struct Segment {
        Op op;
        Point points[3];
    };
    std::vector<Segment> segments;
    std::vector<PathVertex> triangles; // three per triangle
};

struct PathPrim {
    Path path;
    Hsla color;
    std::optional<StrokeStyle> stroke; // nothing = fill
};

struct Primitive {
    std::variant<Quad, ShadowPrim, TextPrim, ImagePrim, SvgPrim, PathPrim> kind;
    Bounds mask;
    float opacity = 1;
    int layer = 0;
};

struct Scene {
    std::vector<Primitive> primitives;
    void clear() { primitives.clear(); }
};

} // namespace gui
