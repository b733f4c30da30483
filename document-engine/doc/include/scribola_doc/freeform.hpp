#pragma once
// Hand-drawn polylines: a freeform shape or ink strokes, kept in a space of
// their own that is scaled into the box the object takes on the page.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace scribola_doc::freeform {

enum class InkTool : std::uint8_t { Pen, Pencil, Highlighter };
inline constexpr std::array<std::string_view, 3> ink_tool_names = {"pen", "pencil", "highlighter"};
// The tool of that name, in any letter case; none for another name.
std::optional<InkTool> ink_tool_parse(std::string_view name);

// x, y in the drawing's own space.
using FreePoint = std::array<float, 2>;

struct FreePath {
    std::vector<FreePoint> pts;
    bool closed = false; // the last point joins the first
    bool operator==(const FreePath&) const = default;
};

struct Freeform {
    float w = 0, h = 0; // the drawing's own space
    std::vector<FreePath> paths;
    float alpha = 1;                    // opacity
    std::optional<InkTool> ink;         // none for a freeform shape
    std::optional<std::uint32_t> order; // the stroke's place among the ink drawn

    // The paths scaled from the drawing's space into the box x, y, w, h.
    std::vector<FreePath> placed(float x, float y, float w, float h) const;
    // A copy made safe to draw: the size held to 0..1000000 (not finite: 0),
    // the opacity to 0..1 (above 1 or not finite: 1), at most 256 paths of at
    // most 5000 finite points within ±1000000, and no path without points.
    Freeform sanitized() const;
    // How near the point px, py comes to the strokes placed into the box x,
    // y, w, h (a closed path's closing edge included); none without points.
    std::optional<float> distance(float x, float y, float w, float h, float px, float py) const;
    bool operator==(const Freeform&) const = default;
};

// An ink drawing of one open stroke in a w × h space, with the tool's own
// opacity (pen 1, pencil 0.85, highlighter 0.5), made safe to draw.
Freeform ink(InkTool tool, std::vector<FreePoint> stroke, float w, float h);

} // namespace scribola_doc::freeform
