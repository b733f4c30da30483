// Rows, columns, cells and whole tables inserted and deleted. With change
// tracking on, a deletion that would take text away marks the text deleted
// and keeps the structure until the change is accepted.
#include <algorithm>
#include <set>

#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/table_cmds.hpp"
#include "tables/ops.hpp"

namespace scribola_engine::cmd::table {

using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_doc::Table;

namespace {

// Null when the path names no block or a block that isn't a table, so callers have to test it
// before use.
const Table* rows_table_at(const Session& s, const CaretPlace& at) {
    const auto* b = s.document.block(at.story, at.table);
    return b ? b->table() : nullptr;
}

// The span from the first to the last of these paragraphs.
std::optional<TextSpan> rows_span_of(const scribola_doc::Document& d, StoryRef story,
                                     const std::vector<Path>& paras) {
    // With no paragraphs there is nothing to span, and front() and back() on an empty list would
    // be undefined.
    if (paras.empty())
        return std::nullopt;
    // The last paragraph is looked up for its text length, so the span ends after its final byte.
    // If it can't be found, the end offset falls back to 0.
    const auto* last = d.para_at(Pos{story, paras.back(), 0});
    return TextSpan{Pos{story, paras.front(), 0},
                    Pos{story, paras.back(), last ? last->text.size() : 0}};
}

// Declared ahead because the walk is mutually recursive: a block that is a table goes to its rows,
// a row to its cells, and a cell back to its blocks, so nested tables are covered too.
void rows_collect(const scribola_doc::Block& b, std::vector<std::uint32_t>& ix,
                  std::vector<Path>& out);

// The paragraphs of one cell (`ix` its path).
void rows_collect_cell(const scribola_doc::Cell& cell, std::vector<std::uint32_t>& ix,
                       std::vector<Path>& out) {
    // `ix` is one shared buffer: each level pushes its index and pops it after the call, so the
    // buffer is back to the caller's path when the loop ends.
    for (std::uint32_t k = 0; k < cell.blocks.size(); ++k) {
        ix.push_back(k);
        rows_collect(*cell.blocks[k], ix, out);
        ix.pop_back();
    }
}

// The paragraphs of one row (`ix` its path).
void rows_collect_row(const scribola_doc::Row& row, std::vector<std::uint32_t>& ix,
                      std::vector<Path>& out) {
    for (std::uint32_t c = 0; c < row.cells.size(); ++c) {
        ix.push_back(c);
        rows_collect_cell(row.cells[c], ix, out);
        ix.pop_back();
    }
}

void rows_collect(const scribola_doc::Block& b, std::vector<std::uint32_t>& ix,
                  std::vector<Path>& out) {
    if (b.para()) {
        // The path is copied out here, since `ix` goes on changing as the walk continues.
        out.emplace_back(ix);
        return;
    }
    const Table* t = b.table();
    if (!t)
        return;
    for (std::uint32_t r = 0; r < t->rows.size(); ++r) {
        ix.push_back(r);
        rows_collect_row(t->rows[r], ix, out);
        ix.pop_back();
    }
}

// Works on a copy, so `p` keeps its length. The path {4} extended by {2, 1} gives {4, 2, 1}: cell
// 1 of row 2 in the table at block 4.
Path rows_extend(const Path& p, std::initializer_list<std::uint32_t> more) {
    std::vector<std::uint32_t> ix = p.ix;
    ix.insert(ix.end(), more);
    return Path(std::move(ix));
}

} // namespace

// Finds the table, row and cell that hold the selection's focus; the anchor plays no part. The
// table commands here start with it and fail with not_in_table when it yields nothing.
std::optional<CaretPlace> caret_place(const Session& s) {
    const Pos& focus = s.selection.focus;
    // A block inside a cell needs at least four indices: table, row, cell, block. A shorter path
    // is therefore outside any table.
    if (focus.path.size() < 4)
        return std::nullopt;
    auto place = focus.path.cell();
    if (!place)
        return std::nullopt;
    return CaretPlace{focus.story, place->table, place->row, place->cell};
}

CmdError not_in_table(const Session& s) {
    return CmdError::unavailable(s.running_command, NOT_IN_TABLE);
}

// The set drops repeats, so three selected cells of one row count as one row. Its ascending order
// is what lets table_delete_row walk it backwards.
std::set<std::uint32_t> selected_rows(const Session& s) {
    std::set<std::uint32_t> rows;
    for (auto [r, c] : selected_cells(s))
        rows.insert(r);
    return rows;
}

core_base::Result<Table*, CmdError> borrow_table(Session& s, const CaretPlace& at) {
    SEVO_TRY(auto t, s.document.table_mut(at.story, at.table));
    return t;
}

// Accepts the path of a block, a row or a cell and returns the paragraphs below it in document
// order. An unknown block, or a row or cell index past the end, gives an empty list instead of an
// error.
std::vector<Path> paras_under(const scribola_doc::Document& d, StoryRef story, const Path& path) {
    std::vector<Path> out;
    if (path.empty())
        return out;
    // `ix` starts as the full path, not the holder's, because the collectors append to the path of
    // the thing they walk.
    std::vector<std::uint32_t> ix = path.ix;
    // A block path has 1 + 3k indices; a row's ends one index, a cell's two, past its table's.
    const std::size_t extra = (path.size() - 1) % 3;
    // Cuts the path back to the table itself. For {5, 2, 1} the size is 3, so `extra` is 2, the
    // holder is {5}, the row is 2 and the cell is 1.
    const Path holder(std::vector<std::uint32_t>(path.ix.begin(), path.ix.end() - extra));
    const auto* b = d.block(story, holder);
    if (!b)
        return out;
    if (extra == 0) {
        rows_collect(*b, ix, out);
        return out;
    }
    const Table* t = b->table();
    const std::uint32_t r = path[holder.size()];
    if (!t || r >= t->rows.size())
        return out;
    if (extra == 1) {
        rows_collect_row(t->rows[r], ix, out);
    } else if (const std::uint32_t c = path[holder.size() + 1]; c < t->rows[r].cells.size()) {
        rows_collect_cell(t->rows[r].cells[c], ix, out);
    }
    return out;
}

// Paths without paragraphs give no span, so the result can be shorter than `paths` and its entries
// can't be matched to them by index.
std::vector<TextSpan> block_spans(const Session& s, StoryRef story,
                                  const std::vector<Path>& paths) {
    std::vector<TextSpan> out;
    for (const Path& p : paths)
        if (auto span = rows_span_of(s.document, story, paras_under(s.document, story, p)))
            out.push_back(*span);
    return out;
}

// What `index` means follows from `path`: a row under a table's path, a cell under a row's, a
// block under a cell's.
std::optional<TextSpan> child_span(const scribola_doc::Document& d, StoryRef story,
                                   const Path& path, std::uint32_t index) {
    return rows_span_of(d, story, paras_under(d, story, rows_extend(path, {index})));
}

// True when a run overlaps the range from `start` to `end` by at least one byte. With
// `skip_deleted`, runs already marked deleted don't count, so a range holding nothing else is
// reported as having no text.
bool has_text(const Session& s, const Pos& start, const Pos& end, bool skip_deleted) {
    const auto paths = s.document.paths_between(start, end);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto* p = s.document.para_at(Pos{start.story, paths[i], 0});
        if (!p)
            continue;
        // The start offset applies to the first paragraph and the end offset to the last; those
        // between count whole. When both ends lie in one paragraph, both limits apply to it.
        const std::size_t from = i == 0 && paths[i] == start.path ? start.off : 0;
        const std::size_t to =
            i + 1 == paths.size() && paths[i] == end.path ? end.off : p->text.size();
        std::size_t rs = 0;
        for (const auto& r : p->runs) {
            const std::size_t re = rs + r.len;
            // Runs store lengths, so `rs` and `re` are running offsets. The strict comparison
            // ignores runs that merely touch the range: a run over 0 to 5 with `from` 5 gives 5 <
            // 5, which is no overlap.
            if (std::max(rs, from) < std::min(re, to) && !(skip_deleted && r.props.del))
                return true;
            rs = re;
        }
    }
    return false;
}

// The selection sets how many rows are added, the caret's row sets where. With the caret in row 2
// and two rows selected, "below" inserts twice at index 3 and puts the caret in row 3.
CmdResult insert_rows(Session& s, bool below) {
    auto at = caret_place(s);
    if (!at)
        return core_base::err(not_in_table(s));
    const auto rows = selected_rows(s);
    const std::size_t n = std::max<std::size_t>(rows.size(), 1);
    SEVO_TRY(Table * t, borrow_table(s, *at));
    for (std::size_t i = 0; i < n; ++i)
        t->insert_row(at->row + (below ? 1 : 0), at->row);
    return caret_to_cell(s, at->table, at->row + (below ? 1 : 0), at->cell);
}

CmdResult insert_column(Session& s, bool right) {
    auto at = caret_place(s);
    if (!at)
        return core_base::err(not_in_table(s));
    SEVO_TRY(Table * tm, borrow_table(s, *at));
    Table& t = *tm;
    // These defaults stand when the caret's row or cell index is past the end of the table, so the
    // insertion still has a defined place.
    std::uint32_t start = 0, span = 1;
    if (at->row < t.rows.size()) {
        start = t.grid_col(at->row, at->cell);
        if (at->cell < t.rows[at->row].cells.size())
            span = effective_span(t.rows[at->row].cells[at->cell]);
    }
    // Cells are counted in grid columns here, since a cell can span several. A cell that starts at
    // column 1 and spans 2 gives index 3 for the right side and index 1 for the left.
    const std::size_t index = right ? std::size_t{start} + span : start;
    const std::size_t before = t.grid.size();
    t.insert_col(index);
    if (t.grid.size() > before) {
        // The table keeps its total width: every column gives up a share.
        float total = 0;
        for (float w : t.grid)
            total += w;
        // The new column's own width is taken out of the total to get the width before the
        // insertion. With two columns of 100 and a new one of 100, the factor is 200 / 300, so all
        // three become about 66.7 and the sum is 200 again.
        const float added = index < t.grid.size() ? t.grid[index] : 0.0f;
        // Skipped when the other columns have no width, since the factor would then be zero or the
        // division would be by zero.
        if (total - added > 0) {
            const float factor = (total - added) / total;
            for (float& w : t.grid)
                w *= factor;
        }
    }
    // Has to follow the scaling, because the cells are fitted to the grid's final widths.
    fit_cells_to_grid(t);
    return caret_to_cell(s, at->table, at->row, at->cell + (right ? 1 : 0));
}

} // namespace scribola_engine::cmd::table

namespace scribola_engine::cmd::handlers {

using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::Table;
using namespace table;

CmdResult table_insert_row_above(Session& s, const jsonkit::Value&) {
    return insert_rows(s, false);
}

CmdResult table_insert_row_below(Session& s, const jsonkit::Value&) {
    return insert_rows(s, true);
}

CmdResult table_insert_column_left(Session& s, const jsonkit::Value&) {
    return insert_column(s, false);
}

CmdResult table_insert_column_right(Session& s, const jsonkit::Value&) {
    return insert_column(s, true);
}

CmdResult table_delete_table(Session& s, const jsonkit::Value&) {
    auto at = caret_place(s);
    if (!at)
        return core_base::err(not_in_table(s));
    // A result from delete_tracked ends the command with the table still in place. The structure
    // is removed below only when it returns nothing.
    if (auto done = delete_tracked(s, at->story, {at->table}))
        return std::move(*done);
    SEVO_CHECK(s.document.remove_block(at->story, at->table));
    // The old path may now name the block that followed the table, or no block at all, so it is
    // clamped to a position the document has.
    s.selection = session::Selection::caret(s.document.clamp(Pos{at->story, at->table, 0}));
    return sel_result(s);
}

CmdResult table_delete_row(Session& s, const jsonkit::Value& args) {
    auto at = caret_place(s);
    if (!at)
        return core_base::err(not_in_table(s));
    const auto rows = selected_rows(s);
    const Table* t = rows_table_at(s, *at);
    // Removing every row would leave a table without rows, so the whole table goes instead.
    if (!t || rows.size() >= t->rows.size())
        return table_delete_table(s, args);
    std::vector<Path> paths;
    for (std::uint32_t r : rows)
        paths.push_back(rows_extend(at->table, {r}));
    if (auto done = delete_tracked(s, at->story, paths))
        return std::move(*done);
    SEVO_TRY(Table * tm, borrow_table(s, *at));
    // Rows go from the highest index down, so a deletion doesn't shift those still to go. For rows
    // 1 and 3, deleting 1 first would turn row 3 into row 2.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r)
        tm->delete_row(*r);
    return caret_to_cell(s, at->table, at->row, 0);
}

// Works in two steps: the selected cells become a set of grid columns, then those columns are
// removed from every row. The whole table goes when no column would be left.
CmdResult table_delete_column(Session& s, const jsonkit::Value& args) {
    auto at = caret_place(s);
    if (!at)
        return core_base::err(not_in_table(s));
    const Table* t = rows_table_at(s, *at);
    if (!t)
        return core_base::err(CmdError::failed("no table"));
    const std::size_t grid = t->grid.size();
    if (grid <= 1)
        return table_delete_table(s, args);
    // The grid columns a cell covers, capped at the grid.
    auto columns = [&](std::size_t r, std::size_t c) {
        // 64-bit sums keep a large span from wrapping before the cap. In a grid of 4, a cell that
        // starts at 3 and spans 3 gives the half-open range 3 to 4.
        const std::uint64_t start = t->grid_col(r, c);
        const std::uint64_t end = start + effective_span(t->rows[r].cells[c]);
        return std::pair{start, std::min<std::uint64_t>(end, grid)};
    };
    std::set<std::uint64_t> cols;
    // A bare caret selects no cell here: only the grid column where its cell
    // starts goes, so a wide cell narrows instead of vanishing.
    const bool bare_caret = s.selection.collapsed() && !s.cell_range();
    const auto selected = bare_caret ? decltype(selected_cells(s)){} : selected_cells(s);
    for (auto [r, c] : selected) {
        if (r >= t->rows.size()) {
            cols.insert(0);
        } else if (c >= t->rows[r].cells.size()) {
            cols.insert(t->grid_col(r, c));
        } else {
            auto [a, b] = columns(r, c);
            for (std::uint64_t g = a; g < b; ++g)
                cols.insert(g);
        }
    }
    if (selected.empty())
        cols.insert(t->grid_col(at->row, at->cell));
    // Uses the set's size, so a few wide cells that together cover the grid count as the full
    // table.
    if (cols.size() >= grid)
        return table_delete_table(s, args);
    std::vector<Path> paths;
    for (std::size_t r = 0; r < t->rows.size(); ++r)
        for (std::size_t c = 0; c < t->rows[r].cells.size(); ++c) {
            auto [a, b] = columns(r, c);
            // Only cells whose columns all go are listed for tracking. If column 1 goes, a cell
            // over columns 1 and 2 stays and becomes narrower, so its text isn't marked. An empty
            // range starts as false and is never listed.
            bool all = a < b;
            for (std::uint64_t g = a; g < b && all; ++g)
                all = cols.contains(g);
            if (all)
                paths.push_back(rows_extend(at->table, {static_cast<std::uint32_t>(r),
                                                        static_cast<std::uint32_t>(c)}));
        }
    if (auto done = delete_tracked(s, at->story, paths))
        return std::move(*done);
    SEVO_TRY(Table * tm, borrow_table(s, *at));
    // Highest column first, so the indices still to be deleted stay valid.
    for (auto g = cols.rbegin(); g != cols.rend(); ++g)
        tm->delete_col(*g);
    // Column deletion can leave the table with no rows at all, and then the table itself is
    // removed.
    if (tm->rows.empty())
        return table_delete_table(s, args);
    return caret_to_cell(s, at->table, at->row, at->cell > 0 ? at->cell - 1 : 0);
}

// Removes the caret's cell and leaves the other rows alone. A row with a single cell is left as it
// is, and the caret just goes to its first cell, because the row would otherwise end up empty.
CmdResult table_delete_cells(Session& s, const jsonkit::Value&) {
    auto at = caret_place(s);
    if (!at)
        return core_base::err(not_in_table(s));
    const Table* t = rows_table_at(s, *at);
    if (!t || at->row >= t->rows.size() || t->rows[at->row].cells.size() < 2 ||
        at->cell >= t->rows[at->row].cells.size())
        return caret_to_cell(s, at->table, at->row, 0);
    if (auto done = delete_tracked(s, at->story, {rows_extend(at->table, {at->row, at->cell})}))
        return std::move(*done);
    SEVO_TRY(Table * tm, borrow_table(s, *at));
    auto& cells = tm->rows[at->row].cells;
    cells.erase(cells.begin() + at->cell);
    return caret_to_cell(s, at->table, at->row, 0);
}

} // namespace scribola_engine::cmd::handlers
