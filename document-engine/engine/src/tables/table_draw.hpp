#pragma once
// The pen and the eraser on laid-out tables, and the geometry of the tables
// a page shows (internal).
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "scribola_doc/pos.hpp"
#include "scribola_engine/cmd.hpp"
#include "scribola_layout/page.hpp"

namespace scribola_engine::cmd::table_draw {

// One table cell as the layout placed it on a page.
struct PlacedCell {
    std::vector<std::uint32_t> path; // the cell's table
    scribola_doc::StoryRef story;
    float x = 0, y = 0, w = 0, h = 0;
    std::size_t row = 0, cell = 0;
};

struct RectStroke {
    float x = 0, y = 0, w = 0, h = 0;
};
struct VerticalStroke {
    float x = 0, y0 = 0, y1 = 0;
};
struct HorizontalStroke {
    float y = 0, x0 = 0, x1 = 0;
};
using PenStroke = std::variant<std::monostate, RectStroke, VerticalStroke, HorizontalStroke>;

struct EraseTarget {
    std::vector<std::uint32_t> path;
    scribola_doc::StoryRef story;
    std::pair<float, float> from, to;
    std::pair<std::size_t, std::size_t> first, second; // (row, cell)
    bool vertical = false;
};

// The pen's cell tests. A horizontal line at `y` from `x0` to `x1` crosses a
// placed cell when it runs more than 3 pt inside the cell's top and bottom
// and covers at least half its width; a vertical line likewise with the
// cell's sides and height. The margins keep a line drawn on a border from
// crossing the cells on either side.
bool crosses_horizontally(const PlacedCell& c, float y, float x0, float x1);
bool crosses_vertically(const PlacedCell& c, float x, float y0, float y1);

std::vector<PlacedCell> placed_cells(const scribola_layout::DocLayout& layout, std::size_t page);
std::optional<std::pair<scribola_doc::StoryRef, std::vector<std::uint32_t>>>
cell_at_point(const std::vector<PlacedCell>& cells, float x, float y);
PenStroke stroke(const scribola_layout::DocLayout& layout, std::size_t page, float x0, float y0, float x1, float y1);
std::optional<EraseTarget> erase_target(const scribola_layout::DocLayout& layout, std::size_t page, float x, float y);

} // namespace scribola_engine::cmd::table_draw
