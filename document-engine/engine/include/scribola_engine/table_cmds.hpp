#pragma once
// The table command module's shared operations: finding the table at the caret,
// the selected cells, selecting and remembering a rectangle of cells, placing
// the caret in a cell, and the grid arithmetic every table command uses.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_doc/pos.hpp"
#include "scribola_doc/table.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::session {
struct CellRange;
}

namespace scribola_engine::cmd::table {

inline constexpr std::string_view NOT_IN_TABLE = "the cursor isn't in a table";

// The availability check: nothing when the focus path reaches into a table cell.
std::optional<std::string_view> caret_in_table(const Session& s);

// Grid arithmetic: a cell's first grid column (0 past the last row, the sum of
// all spans past the row's last cell), a cell's columns and the table's width.
std::uint32_t grid_start(const scribola_doc::Table& t, std::size_t row, std::size_t cell);
std::uint32_t effective_span(const scribola_doc::Cell& c);
std::uint32_t grid_width(const scribola_doc::Table& t);

// (row, cell index) pairs of the selected cells: the remembered range while it
// is current, else the rectangle between the selection's two ends.
std::vector<std::pair<std::uint32_t, std::uint32_t>> selected_cells(const Session& s);

// Selects rows top..bottom over grid columns left..right of the table at
// `table` in `story` (normalised and clamped) and remembers the range.
CmdResult select_cell_range(Session& s, scribola_doc::StoryRef story,
                            const scribola_doc::Path& table, std::uint32_t top,
                            std::uint32_t bottom, std::uint32_t left, std::uint32_t right);

// Column selection in tables. The start of the cell holding `pos`: its path
// cut to `depth` indices (the table's path length plus two: table, row,
// cell) and a 0 for the cell's first block, at offset 0; [0] for a path
// shorter than `depth`. The caller clamps it.
scribola_doc::Pos cell_start_pos(std::size_t depth, const scribola_doc::Pos& pos);
// Whether the cell range is exactly row `row` over grid columns first..last
// of the table at `table` in `story`, so that selecting that again changes nothing.
bool is_same_row_range(scribola_doc::StoryRef story, const scribola_doc::Path& table, std::uint32_t row,
                       std::uint32_t first, std::uint32_t last, const session::CellRange& range);
// The failures of a column selection whose end ("anchor", "focus") has no
// caret place in the layout, or whose page point ("from", "to") hits no text.
CmdError not_laid_out(std::string_view end);
CmdError no_text_at(std::string_view corner);

// What `select_in_table` selects: the whole table, a row, or one cell.
struct InTable {
    enum class Kind : std::uint8_t { Whole, Row, Cell };
    Kind kind = Kind::Whole;
    std::uint32_t row = 0, cell = 0;
};
CmdResult select_in_table(Session& s, const scribola_doc::Path& table, InTable which);

// Puts the caret at the start of a cell (row and cell capped to the table).
CmdResult caret_to_cell(Session& s, const scribola_doc::Path& table, std::size_t row,
                        std::size_t cell);

// Gives every paragraph of the table (nested tables included) a fresh change
// stamp, so that layout rebuilds it after a change of table, row or cell
// properties. It is the table commands' one change marker: the pen, the
// drags and the sort mark their tables with it too.
core_base::Result<void, CmdError> mark_table_changed(Session& s, const scribola_doc::Path& table);
// The same for a table of the given story.
core_base::Result<void, CmdError> mark_table_changed(Session& s, scribola_doc::StoryRef story,
                                                     const scribola_doc::Path& table);

// Sets each cell's preferred width to the widths of the grid columns it covers.
void fit_cells_to_grid(scribola_doc::Table& t);

} // namespace scribola_engine::cmd::table
