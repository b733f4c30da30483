#pragma once
// What a drag on a table border or its resize handle does: a plan of new
// column widths, row heights, per-row cell widths and indent, worked out from
// what was grabbed. Pure arithmetic; the table commands apply the plan.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "scribola_doc/pos.hpp"
#include "scribola_doc/table.hpp"

namespace scribola_engine::session {
class Session;
}

namespace scribola_engine::cmd::table_resize {

// One table row as drawn on the page of the drag.
struct DrawnRow {
    std::uint32_t row = 0;
    float top = 0, bottom = 0; // points
    // The boundaries (indices into the table's edges) its cells start and
    // end at, ascending: a column border is only grabbed at one of these.
    std::vector<std::size_t> lines{};
};

// What a table drag grabbed.
// The edges are named `bounds` and a selected row's limit is its index with
// the indices into `bounds` of its boundaries, as the drag planner reads them.
struct ResizeTarget {
    enum class Kind : std::uint8_t { ColumnBorder, RowBorder, Corner };
    Kind kind = Kind::Corner;
    std::size_t index = 0;     // boundary index (column border) or row index (row border)
    std::vector<std::uint32_t> path; // the table's block path in its story
    std::vector<float> bounds; // x of the column boundaries, left to right
    std::vector<DrawnRow> rows;
    // Per selected row: its index and the indices into `bounds` of the
    // boundaries it has; empty without a selection of cells.
    std::vector<std::pair<std::uint32_t, std::vector<std::size_t>>> limits;
    scribola_doc::StoryRef story;
    bool ends_here = false; // the table's last row is drawn on this page

    // The column widths between neighbouring boundaries, never below 0.
    std::vector<float> widths() const;
    // Limits a column-border drag to the selected rows when the press at `y`
    // lies in one of them and no merged cell on that border reaches out of
    // them; otherwise no limits.
    void limit_to_selection(const session::Session& s, float y);
};

// The drag's mode and plan go by the names the drag planner and its callers
// share: Plain moves the border against its neighbour, Shift moves that one
// column and the table's width with it, Ctrl shares the change out over the
// columns after it in proportion; the plan's `indent` is how far the table's
// left edge moves.
enum class DragMode : std::uint8_t { Plain, Shift, Ctrl };

struct DragPlan {
    std::vector<std::pair<std::uint32_t, float>> row_heights;
    std::vector<std::pair<std::uint32_t, std::vector<float>>> row_widths;
    std::optional<std::vector<float>> widths;
    std::optional<float> indent;
    bool is_empty() const {
        return row_heights.empty() && row_widths.empty() && !widths && !indent;
    }
};

// Moves the border right of column `index` by `delta` within the limits of
// the mode; whether the index named a column, and the delta applied.
std::pair<bool, float> share_out(std::vector<float>& widths, std::size_t index, DragMode mode,
                                 float delta);

DragPlan drag_plan(const ResizeTarget& target, DragMode mode, float dx, float dy);

// Moves the table sideways by dx points (the one road for moving a table's
// left edge, whether the edge is dragged or the plan's indent moves it): a
// floating table loses its horizontal alignment and its position moves; a
// flowing one moves its indent unless it is centred or aligned right. Positions stay within
// ±1584 pt. Whether it moved.
bool shift_table(scribola_doc::Table& t, float dx);

// The grid columns [first, end) the listed (row, cell) pairs cover; nothing
// for an empty list.
std::optional<std::pair<std::uint32_t, std::uint32_t>>
cells_column_range(const scribola_doc::Table& table,
                   const std::vector<std::pair<std::size_t, std::size_t>>& cells);

} // namespace scribola_engine::cmd::table_resize
