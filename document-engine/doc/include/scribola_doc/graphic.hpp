#pragma once
// A chart, SmartArt diagram or ink drawing: a ready-drawn picture of simple
// items in a box of its own, the data it was drawn from, and the markup it
// was read from, kept to be written back.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scribola_doc/boxed.hpp"
#include "scribola_doc/chart.hpp"
#include "scribola_doc/rgb.hpp"
#include "scribola_doc/smart_art.hpp"

namespace scribola_doc::graphic {

// The preset geometry of a shape.
enum class ShapeKind : std::uint8_t {
    Rectangle,
    RoundedRectangle,
    Ellipse,
    FlowchartOr,
    Triangle,
    RightTriangle,
    Diamond,
    Line,
    Arrow,
    ArrowLeft,
    ArrowUp,
    ArrowDown,
    Star,
    Heart,
    TextBox,
    Freeform,
    StraightConnector,
    ElbowConnector,
    CurvedConnector,
};
inline constexpr std::array<std::string_view, 19> shape_kind_names = {
    "rectangle",     "roundedRectangle",  "ellipse",        "flowchartOr",    "triangle",
    "rightTriangle", "diamond",           "line",           "arrow",          "arrowLeft",
    "arrowUp",       "arrowDown",         "star",           "heart",          "textBox",
    "freeform",      "straightConnector", "elbowConnector", "curvedConnector"};

// The steps of a path. (Declared outside their choice so that they are
// complete, defaults included, where the choice is made.)
struct MoveSeg {
    float x = 0, y = 0;
    bool operator==(const MoveSeg&) const = default;
};
struct LineSeg {
    float x = 0, y = 0;
    bool operator==(const LineSeg&) const = default;
};
// A Bézier curve through two control points to (x, y).
struct CubicSeg {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x = 0, y = 0;
    bool operator==(const CubicSeg&) const = default;
};
struct CloseSeg {
    bool operator==(const CloseSeg&) const = default;
};
// One step of a path.
struct PathSeg {
    using Move = MoveSeg;
    using Line = LineSeg;
    using Cubic = CubicSeg;
    using Close = CloseSeg;
    std::variant<Move, Line, Cubic, Close> seg;
    bool operator==(const PathSeg&) const = default;
};
inline constexpr std::array<std::string_view, 4> path_seg_names = {"move", "line", "cubic",
                                                                   "close"};

enum class GraphicKind : std::uint8_t { Chart, Diagram, Ink };
inline constexpr std::array<std::string_view, 3> graphic_kind_names = {"chart", "diagram", "ink"};

enum class TextAlign : std::uint8_t { Left, Center, Right };
inline constexpr std::array<std::string_view, 3> text_align_names = {"left", "center", "right"};

// x, y, width, height in the drawing's space.
using ItemRect = std::array<float, 4>;

struct ShapeItem {
    ItemRect rect{};
    ShapeKind kind = ShapeKind::Rectangle;
    std::optional<props::Rgb> fill;
    std::optional<props::Rgb> stroke;
    float stroke_width = 0;
    bool operator==(const ShapeItem&) const = default;
};
struct PathItem {
    std::vector<PathSeg> segs;
    std::optional<props::Rgb> fill;
    std::optional<props::Rgb> stroke;
    float stroke_width = 0;
    bool operator==(const PathItem&) const = default;
};
struct TextItem {
    ItemRect rect{};
    std::string text;
    float size = 0; // points
    props::Rgb color;
    bool bold = false;
    TextAlign align = TextAlign::Center;
    std::optional<std::string> font; // none: the default font
    bool operator==(const TextItem&) const = default;
};
struct ImageItem {
    ItemRect rect{};
    std::string media; // the picture's key in the document's media
    bool operator==(const ImageItem&) const = default;
};

// One item of a drawing.
struct GraphicItem {
    using Shape = ShapeItem;
    using Path = PathItem;
    using Text = TextItem;
    using Image = ImageItem;
    std::variant<Shape, Path, Text, Image> item;
    bool operator==(const GraphicItem&) const = default;
};
inline constexpr std::array<std::string_view, 4> graphic_item_names = {"shape", "path", "text",
                                                                       "image"};

// A package relationship that kept markup refers to by its id.
struct EmbeddedRef {
    std::string id;
    std::string kind;
    std::string target;
    bool external = false;
    bool operator==(const EmbeddedRef&) const = default;
};

// Markup kept as read, with the relationships it uses: carried as text and
// written back, never interpreted here.
struct Embedded {
    std::string xml;
    std::vector<EmbeddedRef> refs;
    bool operator==(const Embedded&) const = default;
};

struct Graphic {
    GraphicKind kind = GraphicKind::Chart;
    std::vector<GraphicItem> items; // in painting order
    float w = 0, h = 0;
    Shared<Embedded> source;
    Shared<smart_art::SmartArtSpec> smart_art;
    Shared<chart::ChartSpec> chart;
    bool operator==(const Graphic&) const = default;
};

} // namespace scribola_doc::graphic
