#pragma once
// The table commands that change a table's structure or properties (internal):
// rows, columns, cells and whole tables inserted and deleted, cells merged and
// split, and table, row and cell formatting.
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "scribola_doc/pos.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::tools {

// The grid columns of a cell as (first, last): grid-before and spans held to
// 1..63; columns 0 to 0 for a missing row, (start, start) past the last cell.
std::pair<std::uint32_t, std::uint32_t> cell_grid_columns(const scribola_doc::Table& t, std::size_t row,
                                                          std::size_t cell);

} // namespace scribola_engine::cmd::tools

namespace scribola_engine::cmd::table {

// A range of text in one story, from a block's first paragraph to its last.
using TextSpan = std::pair<scribola_doc::Pos, scribola_doc::Pos>;

// The table, row and cell of the caret (the innermost table it lies in).
struct CaretPlace {
    scribola_doc::StoryRef story;
    scribola_doc::Path table;
    std::uint32_t row = 0, cell = 0;
};
std::optional<CaretPlace> caret_place(const Session& s);
// The error of a table command run with the caret outside a table.
CmdError not_in_table(const Session& s);
// The distinct rows of the selected cells, in increasing order.
std::set<std::uint32_t> selected_rows(const Session& s);
// The table at that place, borrowed for change (a model error as Failed).
core_base::Result<scribola_doc::Table*, CmdError> borrow_table(Session& s, const CaretPlace& at);


// The paths of the paragraphs under the block, table row or cell at `path`
// (nested tables included), in document order; walks only what is there.
std::vector<scribola_doc::Path> paras_under(const scribola_doc::Document& d,
                                            scribola_doc::StoryRef story,
                                            const scribola_doc::Path& path);
// For each path in order, the span from the first to the last paragraph of the
// story under it (nested tables included); a path with no paragraph gives none.
std::vector<TextSpan> block_spans(const Session& s, scribola_doc::StoryRef story,
                                  const std::vector<scribola_doc::Path>& paths);
// The span of the block at `path` extended by `index` (one row of a table, say).
std::optional<TextSpan> child_span(const scribola_doc::Document& d, scribola_doc::StoryRef story,
                                   const scribola_doc::Path& path, std::uint32_t index);
// Whether some run between the two positions has text, leaving out runs
// already marked deleted when `skip_deleted` is set.
bool has_text(const Session& s, const scribola_doc::Pos& start, const scribola_doc::Pos& end,
              bool skip_deleted);
// The deletion road change tracking takes for the tables, rows or cells at
// `blocks`: nothing to go on with the structural deletion, else the command's
// answer (the text marked deleted and the structure marked with the same
// revision, or an error).
std::optional<CmdResult> delete_tracked(Session& s, scribola_doc::StoryRef story,
                                        const std::vector<scribola_doc::Path>& blocks);
// Settles the tracked deletions of rows, cells and tables in the story whose
// revision is in `revs` (every one when null, which also drops the marks of
// structure that still holds text). Accepted, a row or cell goes once its text
// is gone, a table once its rows are; rejected, the structure only loses its
// mark.
core_base::Result<void, CmdError> settle_deletions(Session& s, scribola_doc::StoryRef story,
                                                   const std::set<std::uint32_t>* revs,
                                                   bool accept);

// The cells a split divides: (first row of the cell's vertical merge or its
// own row, its first grid column) per selected cell, sorted, without repeats.
std::vector<std::pair<std::size_t, std::uint32_t>> split_targets(const Session& s);

CmdResult insert_rows(Session& s, bool below);
CmdResult insert_column(Session& s, bool right);

} // namespace scribola_engine::cmd::table

namespace scribola_engine::cmd::handlers {

// Rows, columns, cells and tables (rows.cpp).
CmdResult table_insert_row_above(Session& s, const jsonkit::Value& args);
CmdResult table_insert_row_below(Session& s, const jsonkit::Value& args);
CmdResult table_insert_column_left(Session& s, const jsonkit::Value& args);
CmdResult table_insert_column_right(Session& s, const jsonkit::Value& args);
CmdResult table_delete_row(Session& s, const jsonkit::Value& args);
CmdResult table_delete_column(Session& s, const jsonkit::Value& args);
CmdResult table_delete_table(Session& s, const jsonkit::Value& args);
CmdResult table_delete_cells(Session& s, const jsonkit::Value& args);

// Merging and splitting (merge.cpp).
CmdResult table_merge(Session& s, const jsonkit::Value& args);
CmdResult table_split(Session& s, const jsonkit::Value& args);
CmdResult table_split_table(Session& s, const jsonkit::Value& args);

// Table, row and cell formatting (format.cpp).
CmdResult table_style(Session& s, const jsonkit::Value& args);
CmdResult table_look(Session& s, const jsonkit::Value& args);
CmdResult table_shading(Session& s, const jsonkit::Value& args);
CmdResult table_borders(Session& s, const jsonkit::Value& args);
CmdResult table_cell_align(Session& s, const jsonkit::Value& args);
CmdResult table_text_direction(Session& s, const jsonkit::Value& args);
CmdResult table_repeat_header(Session& s, const jsonkit::Value& args);
CmdResult table_alt_text(Session& s, const jsonkit::Value& args);
CmdResult table_rtl(Session& s, const jsonkit::Value& args);
CmdResult table_properties(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::handlers
