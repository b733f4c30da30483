#pragma once
// The sizing commands of the table at the caret, the resize drags and the
// table commands that read the laid-out pages (internal).
#include <optional>
#include <vector>

#include "scribola_doc/table.hpp"
#include "scribola_engine/cmd.hpp"
#include "scribola_engine/table_drag.hpp"
#include "tables/table_draw.hpp"

namespace scribola_engine::cmd::table {
// The text width of the caret's section (page width less margins and
// gutter, at least 18; 468 without a section).
float text_width(const Session& s);
} // namespace scribola_engine::cmd::table

namespace scribola_engine::cmd::table_resize {

// A table as one page draws it: its boundaries, its rows and, per drawn
// row, the boundary indices its cells start and end at.
struct DrawnTable {
    scribola_doc::StoryRef story;
    std::vector<std::uint32_t> path;
    std::vector<float> edges;
    std::vector<DrawnRow> rows;
    std::vector<std::vector<std::size_t>> row_bounds;
    bool has_handle = false;
};

// The geometry of every table a page draws, grouped by story and path in
// the order their cells first appear.
std::vector<DrawnTable> tables_on_page(const scribola_doc::Document& d,
                                       const std::vector<table_draw::PlacedCell>& cells);
// What a press at the point grabs: a column border, a row border or the
// corner handle, with the grabbed table; none beyond the reach.
struct Found {
    ResizeTarget target;
    const DrawnTable* table = nullptr;
};
std::optional<Found> resize_target(const std::vector<DrawnTable>& tables, float x, float y, float reach);
// Lets the next layout request within a command see the changes so far.
void next_generation(Session& s);
// Replaces the grid when the widths name every column.
void set_grid(scribola_doc::Table& t, const std::vector<float>& widths);

} // namespace scribola_engine::cmd::table_resize

namespace scribola_engine::cmd::handlers {

// Sizing (table_resize.cpp).
CmdResult table_autofit(Session& s, const jsonkit::Value& args);
CmdResult table_distribute_columns(Session& s, const jsonkit::Value& args);
CmdResult table_distribute_rows(Session& s, const jsonkit::Value& args);
CmdResult table_column_width(Session& s, const jsonkit::Value& args);
CmdResult table_row_height(Session& s, const jsonkit::Value& args);
CmdResult table_cell_margins(Session& s, const jsonkit::Value& args);
CmdResult table_border_painter(Session& s, const jsonkit::Value& args);

// Text and tables, sorting and quick tables (table_data.cpp).
CmdResult table_from_text(Session& s, const jsonkit::Value& args);
CmdResult table_to_text(Session& s, const jsonkit::Value& args);
CmdResult table_sort(Session& s, const jsonkit::Value& args);
CmdResult table_quick(Session& s, const jsonkit::Value& args);

// The resize drags on laid-out tables (table_resize.cpp).
CmdResult table_resize_drag(Session& s, const jsonkit::Value& args);

// Clicks and drags on a table's selection areas and buttons (table_mouse.cpp).
CmdResult table_select_at(Session& s, const jsonkit::Value& args);
CmdResult table_insert_at(Session& s, const jsonkit::Value& args);
CmdResult table_move_drag(Session& s, const jsonkit::Value& args);
CmdResult table_fit_column(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::handlers
