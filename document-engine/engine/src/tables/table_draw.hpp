#pragma once
// The pen and the eraser on laid-out tables, and the geometry of the tables
// a page shows (internal).
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "scribola_doc/forward.hpp"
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
bool cell_under_horizontal_stroke(const PlacedCell& c, float y, float x0, float x1);
bool cell_under_vertical_stroke(const PlacedCell& c, float x, float y0, float y1);

std::vector<PlacedCell> placed_cells(const scribola_layout::DocLayout& layout, std::size_t page);
std::optional<std::pair<scribola_doc::StoryRef, std::vector<std::uint32_t>>>
cell_at_point(const std::vector<PlacedCell>& cells, float x, float y);
PenStroke stroke(const scribola_layout::DocLayout& layout, std::size_t page, float x0, float y0, float x1, float y1);
std::optional<EraseTarget> erase_target(const scribola_layout::DocLayout& layout, std::size_t page, float x, float y);

// A cell a pen line crosses, with the rectangle the page draws it in.
struct CrossedCell {
    std::size_t row = 0, cell = 0;
    PlacedCell rect;
};
// The cells of one table that pass the crossing test, sorted by (row, cell)
// without repeats (a cell drawn on two pages of one page list counts once).
// Every cell the stroke crosses, once each, in row and cell order: a split
// runs through all of them, not only the first.
std::vector<CrossedCell> crossed(const std::vector<PlacedCell>& cells, const scribola_doc::StoryRef& story,
                                 const std::vector<std::uint32_t>& path,
                                 const std::function<bool(const PlacedCell&)>& test);

// The grid rectangle a cell covers: the rows of its vertical merge group
// (inclusive) and its grid columns (col_end exclusive).
struct CellRegion {
    std::size_t row_first = 0, row_last = 0;
    std::uint32_t col_start = 0, col_end = 0;
};
// The first and last row of a cell's vertical merge group.
std::pair<std::size_t, std::size_t> merged_rows(const scribola_doc::Table& t, std::size_t row, std::size_t cell);
CellRegion cell_region(const scribola_doc::Table& t, std::size_t row, std::size_t cell);
// The rows over which two side-by-side regions merge row by row, or none.
std::optional<std::pair<std::size_t, std::size_t>> mergeable_rows(const scribola_doc::Table& t, const CellRegion& a,
                                                                  const CellRegion& b);
// Hides the borders along one grid line, from..to (rows for a vertical line,
// grid columns for a horizontal one).
void hide_edge(scribola_doc::Table& t, bool vertical, std::uint32_t line, std::uint32_t from, std::uint32_t to);
// Appends to `target` the tables and the paragraphs with text among the
// blocks taken out of a merged cell; empty paragraphs are dropped.
void keep_content_blocks(scribola_doc::Blocks& target, scribola_doc::Blocks taken);

// The two splits a pen line makes, and the caret put into the edited table,
// the common end of every pen edit.
CmdResult split_rows(Session& s, const scribola_layout::DocLayout& layout, std::size_t page, float y, float x0,
                     float x1);
CmdResult split_columns(Session& s, const scribola_layout::DocLayout& layout, std::size_t page, float x, float y0,
                        float y1);
CmdResult caret_into_cell(Session& s, scribola_doc::StoryRef story, const scribola_doc::Path& table_path,
                          std::size_t row, std::size_t cell);

// The handlers of "table.draw" and "table.eraser".
CmdResult pen(Session& s, const jsonkit::Value& args);
CmdResult eraser(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::table_draw
