#pragma once
// What a drag on a table border or its resize handle does: a plan of new
// column widths, row heights, per-row cell widths and indent, worked out from
// what was grabbed. Pure arithmetic; the table commands apply the plan.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "scribola_doc/table.hpp"

namespace scribola_engine::cmd::table_resize {

// One table row as drawn on the page of the drag.
struct DrawnRow {
    std::uint32_t row = 0;
    float top = 0, bottom = 0; // points
};

// What a table drag grabbed.
struct ResizeTarget {
    enum class Kind : std::uint8_t { ColumnBorder, RowBorder, Corner };
    Kind kind = Kind::Corner;
    std::size_t index = 0;     // boundary index (column border) or row index (row border)
    std::vector<float> bounds; // x of the column boundaries, left to right
    std::vector<DrawnRow> rows;
    // Per selected row: its index and the indices into `bounds` of the
    // boundaries it has; empty without a selection of cells.
    std::vector<std::pair<std::uint32_t, std::vector<std::size_t>>> limits;

    // The column widths between neighbouring boundaries, never below 0.
    std::vector<float> widths() const;
};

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

// Moves the table sideways by dx points: a floating table loses its
// horizontal alignment and its position moves; a flowing one moves its
// indent unless it is centred or aligned right. Positions stay within
// ±1584 pt. Whether it moved.
bool shift_table(scribola_doc::Table& t, float dx);

// The grid columns [first, end) the listed (row, cell) pairs cover; nothing
// for an empty list.
std::optional<std::pair<std::uint32_t, std::uint32_t>>
cells_column_range(const scribola_doc::Table& table,
                   const std::vector<std::pair<std::size_t, std::size_t>>& cells);

} // namespace scribola_engine::cmd::table_resize
