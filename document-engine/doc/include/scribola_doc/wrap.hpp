#pragma once
// How a floating object sits and how text wraps round it: the wrap modes and
// sides, the references a position is measured from, and the outline that
// tight and through wrapping follow, with the geometry that builds one (the
// convex hull of integer points and the reduction of a convex polygon to a
// given number of corners).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace scribola_doc::wrap {

// How text flows round a floating object; inline keeps it in the line.
enum class WrapMode : std::uint8_t {
    Inline,
    Square,
    Tight,
    Through,
    TopAndBottom,
    BehindText,
    InFrontOfText
};
inline constexpr std::array<std::string_view, 7> wrap_mode_names = {
    "inline", "square", "tight", "through", "topAndBottom", "behindText", "inFrontOfText"};

// The sides of a floating object that text may flow on.
enum class WrapText : std::uint8_t { BothSides, Left, Right, Largest };
inline constexpr std::array<std::string_view, 4> wrap_text_names = {"bothSides", "left", "right",
                                                                    "largest"};
// A file's name of the sides: white space around it and ASCII case do not
// matter, "both" is "bothSides"; any other text gives nothing.
std::optional<WrapText> wrap_text_from_ooxml(std::string_view text);

// What a floating object's (or table's) position is measured from.
enum class RelativeFrom : std::uint8_t {
    Column,
    Margin,
    Page,
    Paragraph,
    LeftMargin,
    RightMargin,
    TopMargin,
    BottomMargin,
    InsideMargin,
    OutsideMargin,
    Character,
    Line
};
inline constexpr std::array<std::string_view, 12> relative_from_names = {
    "column",    "margin",       "page",         "paragraph",     "leftMargin", "rightMargin",
    "topMargin", "bottomMargin", "insideMargin", "outsideMargin", "character",  "line"};

// An alignment against the reference, in place of an offset.
enum class FloatAlign : std::uint8_t { Start, Center, End, Inside, Outside };
inline constexpr std::array<std::string_view, 5> float_align_names = {"start", "center", "end",
                                                                      "inside", "outside"};

using IPoint = std::pair<std::int32_t, std::int32_t>;

// The outline of an object for tight and through wrapping, in units where
// 21600 spans the object's box on either axis.
struct WrapPolygon {
    // Outlines built here keep their coordinates within four box sizes either
    // way and their point count within these bounds.
    static constexpr std::int32_t kUnit = 21600;
    static constexpr std::int32_t kLimit = 86400;
    static constexpr std::size_t kMinPoints = 3;
    static constexpr std::size_t kMaxPoints = 1024;

    bool edited = false; // a file's edited flag, carried through unchanged
    std::vector<IPoint> points;

    // From points in the unit square of the box: points with a coordinate
    // that is not finite are skipped, the rest scaled, rounded half away from
    // zero and clamped; the first kMaxPoints kept; fewer than kMinPoints give
    // nothing.
    static std::optional<WrapPolygon> from_unit(bool edited,
                                                const std::vector<std::pair<float, float>>& unit);

    bool operator==(const WrapPolygon&) const = default;
};

// The hull's corners in order, starting from the smallest point (by x, then y),
// collinear points removed. Zero or one point come back unchanged; two distinct
// points come back sorted.
std::vector<IPoint> convex_hull(std::vector<IPoint> points);

// Removes, one at a time, the corner whose triangle with its neighbours has the
// smallest area (the earliest on a tie) until at most max(target, 3) remain.
std::vector<IPoint> simplify_convex(std::vector<IPoint> polygon, std::size_t target);

} // namespace scribola_doc::wrap
