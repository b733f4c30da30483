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

// A table as one page draws it: its boundaries and its rows, each with the
// boundary indices its cells start and end at.
struct DrawnTable {
    scribola_doc::StoryRef story;
    std::vector<std::uint32_t> path;
    std::vector<float> edges;
    std::vector<DrawnRow> rows;
    bool ends_here = false; // its last row, and so its corner handle, is on this page
};

// The geometry of every table a page draws, grouped by story and path in
// the order their cells first appear.
std::vector<DrawnTable> tables_on_page(const scribola_doc::Document& d,
                                       const std::vector<table_draw::PlacedCell>& cells);
// What a press at the point grabs: a column border, a row border or the
// corner handle; none beyond the reach.
std::optional<ResizeTarget> resize_target(const std::vector<DrawnTable>& tables, float x, float y, float reach);
// The search's best target so far: its table's depth, its distance and the target.
struct ResizeCandidate {
    std::size_t depth = 0;
    float distance = 0;
    ResizeTarget target;
};
// Takes the candidate when it lies within the tolerance and is nearer than
// the best by more than 0.01 pt, or as near and in a deeper table.
void offer_resize_candidate(float tolerance, std::optional<ResizeCandidate>& best, std::size_t depth,
                            ResizeTarget::Kind kind, std::size_t index, const DrawnTable& table, float distance);
// "there's no table border or resize handle there".
CmdError no_resize_target_error();
// Every paragraph of the table takes a fresh stamp and the session a new
// generation, so that the next layout lays the table out anew.
core_base::Result<void, CmdError> refresh_table(Session& s, scribola_doc::StoryRef story,
                                                const scribola_doc::Path& path);
// The smallest x of the table's pieces on the page, or none.
std::optional<float> table_left_on_page(const std::vector<table_draw::PlacedCell>& cells,
                                        const scribola_doc::StoryRef& story, const std::vector<std::uint32_t>& path);
// Each drawn row's index and height, for the table on the page.
std::vector<std::pair<std::uint32_t, float>> drawn_row_heights(const scribola_doc::Document& d,
                                                               const std::vector<table_draw::PlacedCell>& cells,
                                                               const scribola_doc::StoryRef& story,
                                                               const std::vector<std::uint32_t>& path);
// The handler of "table.resizeDrag".
CmdResult resize_drag(Session& s, const jsonkit::Value& args);
// Lets the next layout request within a command see the changes so far.
void next_generation(Session& s);
// Replaces the grid when the widths name every column.
void set_grid(scribola_doc::Table& t, const std::vector<float>& widths);

} // namespace scribola_engine::cmd::table_resize

namespace scribola_engine::cmd::table_mouse {

// Where a table dragged by its move handle by (dx, dy) puts its top-left
// corner on the page: the drag clamped to ±1584 pt, kept on the page.
std::pair<float, float> moved_to(const scribola_layout::DocLayout& pages, std::size_t page,
                                 const table_resize::DrawnTable& t, float dx, float dy);
// The first page that draws the table, and its parts' smallest x and y there.
std::optional<std::pair<std::size_t, std::pair<float, float>>>
corner(const scribola_layout::DocLayout& pages, const scribola_doc::StoryRef& story,
       const std::vector<std::uint32_t>& path);
// How far right the table may grow when a column is fitted: the text area's
// right edge, or the enclosing cell's inner right edge for a nested table.
float fit_limit(const scribola_layout::DocLayout& pages, std::size_t page, const scribola_doc::Document& d,
                const table_resize::ResizeTarget& found);

} // namespace scribola_engine::cmd::table_mouse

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
CmdResult sort_table(Session& s, const jsonkit::Value& args);
CmdResult quick_table(Session& s, const jsonkit::Value& args);

// Clicks and drags on a table's selection areas and buttons (table_mouse.cpp).
CmdResult table_select_at(Session& s, const jsonkit::Value& args);
CmdResult table_insert_at(Session& s, const jsonkit::Value& args);
CmdResult table_move_drag(Session& s, const jsonkit::Value& args);
CmdResult table_fit_column(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::handlers
