#pragma once
// Fills of shapes, outlines and canvases, and the fill of WordArt letters:
// a solid colour with a transparency or a gradient of colour stops. Data
// only; painting them belongs to the drawing code.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "scribola_doc/rgb.hpp"

namespace scribola_doc::wordart {

// One colour stop: its place along the gradient and its transparency, both
// in percent (0 is opaque).
struct GradStop {
    float pos = 0;
    props::Rgb color;
    float transparency = 0;
    bool operator==(const GradStop&) const = default;
};

struct NoTextFill {
    bool operator==(const NoTextFill&) const = default;
};
struct SolidTextFill {
    props::Rgb color;
    float transparency = 0;
    bool operator==(const SolidTextFill&) const = default;
};
struct GradientTextFill {
    std::vector<GradStop> stops;
    float angle = 0; // degrees
    bool operator==(const GradientTextFill&) const = default;
};

// The fill of the letters of a run.
struct TextFill {
    using None = NoTextFill;
    using Solid = SolidTextFill;
    using Gradient = GradientTextFill;
    std::variant<None, Solid, Gradient> kind;
    // A copy with every number in range and at most ten stops in order of
    // position; none for a gradient without stops.
    std::optional<TextFill> sanitized() const;
    bool operator==(const TextFill&) const = default;
};

} // namespace scribola_doc::wordart

namespace scribola_doc::fill {

using wordart::GradStop;

enum class PathShape : std::uint8_t { Circle, Rect, Shape };
enum class TileFlip : std::uint8_t { None, X, Y, Xy };
inline constexpr std::array<std::string_view, 3> path_shape_names = {"circle", "rect", "shape"};
inline constexpr std::array<std::string_view, 4> tile_flip_names = {"none", "x", "y", "xy"};

// [left, top, right, bottom] insets in percent.
using Insets = std::array<float, 4>;

// Angle in degrees: 0 runs left to right, 90 top to bottom.
struct LinearGradient {
    float angle = 0;
    bool scaled = false;
    bool operator==(const LinearGradient&) const = default;
};
// The contours follow the shape; `focus` is where the innermost colour sits.
struct PathGradient {
    PathShape shape = PathShape::Circle;
    Insets focus{};
    bool operator==(const PathGradient&) const = default;
};

struct GradientKind {
    using Linear = LinearGradient;
    using Path = PathGradient;
    std::variant<Linear, Path> kind;
    bool operator==(const GradientKind&) const = default;
};

struct Gradient {
    std::vector<GradStop> stops;
    GradientKind kind;
    std::optional<Insets> tile;
    bool rot_with_shape = false;
    TileFlip flip = TileFlip::None;
    bool operator==(const Gradient&) const = default;
};

struct SolidFill {
    props::Rgb color;
    float transparency = 0; // percent, 0 is opaque
    bool operator==(const SolidFill&) const = default;
};

// Several fills may share one gradient.
struct Fill {
    using Solid = SolidFill;
    std::variant<Solid, std::shared_ptr<const Gradient>> kind;

    // A copy that is safe to draw: every number in range, at most ten stops
    // sorted by position, a one-stop gradient made solid; none for a
    // gradient without stops.
    std::optional<Fill> sanitized() const;

    // Equal fills paint alike: gradients compare by content.
    bool operator==(const Fill& o) const;
};

} // namespace scribola_doc::fill
