// The table command module: the table at the caret, the selected cells, the
// remembered cell range and the four cell-selection commands.
#include "scribola_engine/table_cmds.hpp"

#include <algorithm>
#include <limits>

#include "scribola_engine/session.hpp"
#include "tables/handlers.hpp"
#include "tables/ops.hpp"

namespace scribola_engine::session {

// Works in grid columns, not cell indices: a cell is taken when its half-open span of columns
// meets first_col..last_col. With grid_before 1 and spans 2 and 1 the cells cover [1, 3) and [3,
// 4), so columns 2..3 take both and column 0 takes none. The pairs are row and cell index, in
// ascending order.
std::vector<std::pair<std::uint32_t, std::uint32_t>>
CellRange::cells(const scribola_doc::Table& t) const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    if (t.rows.empty())
        return out;
    // A range reaching past the table's end is cut to the rows there are. The empty check above
    // keeps the size less one from wrapping round.
    const std::size_t last = std::min<std::size_t>(last_row, t.rows.size() - 1);
    for (std::size_t r = first_row; r <= last; ++r) {
        const auto& row = t.rows[r];
        std::uint64_t g = row.grid_before();
        for (std::size_t k = 0; k < row.cells.size(); ++k) {
            const std::uint64_t end = g + scribola_doc::table::effective_span(row.cells[k].props);
            if (g <= last_col && end > first_col)
                out.emplace_back(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(k));
            g = end;
        }
    }
    return out;
}

} // namespace scribola_engine::session

namespace scribola_engine::cmd::table {

using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_doc::Table;
using session::BlockSelection;
using session::CellRange;
using session::Selection;

namespace {

// The table path of a position inside a table cell: its path less the last three indices.
std::optional<Path> table_of(const Pos& p) {
    // A block in a cell has at least four indices: table, row, cell and block. [2, 1, 0, 4] gives
    // the table path [2]; a position in a nested table gives the innermost one.
    if (p.path.size() < 4)
        return std::nullopt;
    return Path(std::vector<std::uint32_t>(p.path.ix.begin(), p.path.ix.end() - 3));
}

const Table* table_at(const Session& s, StoryRef story, const Path& path) {
    const auto* b = s.document.block(story, path);
    return b ? b->table() : nullptr;
}

bool path_starts_with(const Path& p, const Path& prefix) {
    return p.size() >= prefix.size() &&
           std::equal(prefix.ix.begin(), prefix.ix.end(), p.ix.begin());
}

} // namespace

} // namespace scribola_engine::cmd::table

namespace scribola_engine::cmd::tools {

// Both columns are inclusive: a cell starting at column 3 with span 2 gives {3, 4}. A cell index
// past the row's end counts as one column wide, and a row past the table's end gives {0, 0}.
std::pair<std::uint32_t, std::uint32_t> cell_grid_columns(const scribola_doc::Table& t, std::size_t row,
                                                          std::size_t cell) {
    if (row >= t.rows.size())
        return {0, 0};
    const auto& cells = t.rows[row].cells;
    const std::uint32_t start = table::grid_start(t, row, cell);
    const std::uint32_t span = cell < cells.size() ? table::effective_span(cells[cell]) : 1;
    return {start, start + span - 1};
}

} // namespace scribola_engine::cmd::tools

namespace scribola_engine::cmd::table {

namespace {

std::uint32_t last_row(const Table& t) {
    return t.rows.empty() ? 0 : static_cast<std::uint32_t>(t.rows.size() - 1);
}

std::uint32_t last_col(const Table& t) {
    const std::uint32_t w = grid_width(t);
    return w == 0 ? 0 : w - 1;
}

} // namespace

// The answer is the reason a table command can't run, so an empty optional means the caret is
// inside a cell.
std::optional<std::string_view> caret_in_table(const Session& s) {
    if (s.selection.focus.path.size() < 4)
        return NOT_IN_TABLE;
    return std::nullopt;
}

std::uint32_t grid_start(const Table& t, std::size_t row, std::size_t cell) {
    return t.grid_col(row, cell);
}

std::uint32_t effective_span(const scribola_doc::Cell& c) {
    return scribola_doc::table::effective_span(c.props);
}

std::uint32_t grid_width(const Table& t) {
    return t.cols();
}

// A remembered cell range wins, but only while the focus is in a table at its path; otherwise the
// two selection ends decide. Ends in one table give the rectangle between their cells, ends in
// different tables give just the end's cell, and an end outside a table gives nothing.
std::vector<std::pair<std::uint32_t, std::uint32_t>> selected_cells(const Session& s) {
    const Pos& focus = s.selection.focus;
    if (const CellRange* range = s.cell_range()) {
        auto caret_table = table_of(focus);
        if (caret_table && *caret_table == range->path)
            if (const Table* t = table_at(s, range->story, range->path))
                return range->cells(*t);
    }
    auto [start, end] = s.selection.ordered();
    auto ts = table_of(start), te = table_of(end);
    if (!ts || !te)
        return {};
    const auto& sp = start.path.ix;
    const auto& ep = end.path.ix;
    const std::uint32_t er = ep[ep.size() - 3], ec = ep[ep.size() - 2];
    if (*ts != *te)
        return {{er, ec}};
    const std::uint32_t sr = sp[sp.size() - 3], sc = sp[sp.size() - 2];
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    // Ordering the ends doesn't order their cell indices, hence min and max: from row 1 cell 2 to
    // row 3 cell 0 covers cells 0 to 2 of rows 1 to 3.
    for (std::uint32_t r = std::min(sr, er); r <= std::max(sr, er); ++r)
        for (std::uint32_t c = std::min(sc, ec); c <= std::max(sc, ec); ++c)
            out.emplace_back(r, c);
    return out;
}

// Takes the bounds in either order and clamps them to the table: rows 5 and 2 of a four-row table
// become 2..3. It then sets an ordinary selection and a block selection with one segment per
// paragraph. On an error the session's selection is left as it was.
CmdResult select_cell_range(Session& s, StoryRef story, const Path& table, std::uint32_t top,
                            std::uint32_t bottom, std::uint32_t left, std::uint32_t right) {
    const Table* t = table_at(s, story, table);
    if (!t)
        return core_base::err(CmdError::failed("there's no table there"));
    const std::uint32_t lr = last_row(*t), lc = last_col(*t);
    CellRange range;
    range.story = story;
    range.path = table;
    range.first_row = std::min(std::min(top, bottom), lr);
    range.last_row = std::min(std::max(top, bottom), lr);
    range.first_col = std::min(std::min(left, right), lc);
    range.last_col = std::min(std::max(left, right), lc);
    // True for cells of a single row or for rows taken over their full width, where no unselected
    // cell falls between two selected ones.
    range.contiguous = range.first_row == range.last_row || (std::max(left, right) >= lc && range.first_col == 0);
    auto cells = range.cells(*t);
    std::sort(cells.begin(), cells.end());

    // The paragraphs of the selected cells, nested tables' included, in document order.
    std::vector<std::pair<Pos, Pos>> spans;
    std::optional<std::size_t> last_direct;
    const std::size_t depth = table.size();
    for (Path& p : s.document.para_paths(story)) {
        // Past the table's own indices come the row, the cell and the block in it. The length
        // check also keeps the reads of p[depth] and p[depth + 1] within the path.
        if (p.size() < depth + 3 || !path_starts_with(p, table))
            continue;
        if (!std::binary_search(cells.begin(), cells.end(), std::pair{p[depth], p[depth + 1]}))
            continue;
        const auto* para = s.document.para_at(Pos{story, p, 0});
        const std::size_t len = para ? para->text.size() : 0;
        // Exactly three more indices mean a paragraph directly in a cell of this table; longer
        // paths belong to nested tables. The size is read before the span is added, so it is that
        // span's index.
        if (p.size() == depth + 3)
            last_direct = spans.size();
        spans.emplace_back(Pos{story, p, 0}, Pos{story, p, len});
    }
    if (spans.empty())
        return core_base::err(CmdError::failed("there are no cells to select there"));
    // Ending on a direct paragraph keeps the end in this table. With the end in a nested table,
    // table_of would name the inner table instead.
    Selection sel{spans.front().first, spans[last_direct.value_or(spans.size() - 1)].second};
    s.selection = sel;
    BlockSelection block;
    // Ties the block to the exact selection it was built with, so the two have to be set together.
    block.made_for = sel;
    block.segments = std::move(spans);
    block.cells = std::move(range);
    s.block_selection = std::move(block);
    return sel_result(s);
}

// Turns the request into grid bounds for select_cell_range. When there is no table the bounds stay
// zero and that call reports the failure; it also clamps a row that is out of range.
CmdResult select_in_table(Session& s, const Path& table, InTable which) {
    const StoryRef story = s.selection.focus.story;
    std::uint32_t top = 0, bottom = 0, left = 0, right = 0;
    if (const Table* t = table_at(s, story, table)) {
        switch (which.kind) {
        case InTable::Kind::Whole:
            bottom = last_row(*t);
            right = last_col(*t);
            break;
        case InTable::Kind::Row:
            top = bottom = which.row;
            right = last_col(*t);
            break;
        case InTable::Kind::Cell:
            top = bottom = which.row;
            std::tie(left, right) = tools::cell_grid_columns(*t, which.row, which.cell);
            break;
        }
    }
    return select_cell_range(s, story, table, top, bottom, left, right);
}

// Cuts the path to the given depth and enters the first block there: depth 3 turns [2, 1, 0, 4]
// into [2, 1, 0, 0]. A path shorter than the depth falls back to the story's first block.
Pos cell_start_pos(std::size_t depth, const Pos& pos) {
    if (pos.path.size() < depth)
        return Pos{pos.story, Path{0}, 0};
    std::vector<std::uint32_t> ix(pos.path.ix.begin(), pos.path.ix.begin() + std::ptrdiff_t(depth));
    ix.push_back(0);
    return Pos{pos.story, Path(std::move(ix)), 0};
}

// The range must hold this single row and exactly these columns; one that covers the row among
// others doesn't count.
bool is_same_row_range(StoryRef story, const Path& table, std::uint32_t row, std::uint32_t first,
                       std::uint32_t last, const session::CellRange& range) {
    return range.story == story && range.path == table && range.first_row == row && range.last_row == row &&
           range.first_col == first && range.last_col == last;
}

CmdError not_laid_out(std::string_view end) {
    std::string m = "`";
    m += end;
    m += "` isn't laid out";
    return CmdError::failed(std::move(m));
}

CmdError no_text_at(std::string_view corner) {
    return CmdError::bad_params("no text at `" + std::string(corner) + "`");
}

// Row and cell are clamped to what the table has, so row index 9 in a three-row table lands in row
// 2. With no table at the path, the document's own clamp picks the place.
CmdResult caret_to_cell(Session& s, const Path& table, std::size_t row, std::size_t cell) {
    const StoryRef story = s.selection.focus.story;
    Pos at;
    if (const Table* t = table_at(s, story, table)) {
        const std::size_t r = t->rows.empty() ? 0 : std::min(row, t->rows.size() - 1);
        std::size_t c = 0;
        if (r < t->rows.size() && !t->rows[r].cells.empty())
            c = std::min(cell, t->rows[r].cells.size() - 1);
        std::vector<std::uint32_t> ix = table.ix;
        ix.insert(ix.end(), {static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c), 0});
        at = Pos{story, Path(std::move(ix)), 0};
    } else {
        at = s.document.clamp(Pos{story, table, 0});
    }
    s.selection = Selection::caret(at);
    return sel_result(s);
}

core_base::Result<void, CmdError> mark_table_changed(Session& s, const Path& table) {
    return mark_table_changed(s, s.selection.focus.story, table);
}

// Touches the paragraphs whose paths run deeper than the table's. An error ends the walk, and the
// paragraphs before it stay touched.
core_base::Result<void, CmdError> mark_table_changed(Session& s, StoryRef story, const Path& table) {
    for (const Path& p : paras_under(s.document, story, table)) {
        if (p.size() <= table.size())
            continue;
        SEVO_TRY(auto para, s.document.para_mut(story, p));
        para->touch();
    }
    return core_base::ok;
}

// A cell's width becomes the sum of the grid columns it covers: with grid {100, 50, 80}, a cell at
// column 1 spanning 2 gets 130. Columns beyond the grid add nothing, and a cell that starts past
// the grid or whose sum is zero keeps the width it had.
void fit_cells_to_grid(Table& t) {
    for (auto& row : t.rows) {
        std::uint64_t g = row.grid_before();
        for (auto& cell : row.cells) {
            const std::uint64_t end = g + effective_span(cell);
            if (g < t.grid.size()) {
                float sum = 0;
                for (std::uint64_t i = g; i < std::min<std::uint64_t>(end, t.grid.size()); ++i)
                    sum += t.grid[i];
                if (sum > 0)
                    cell.props.width = sum;
            }
            g = end;
        }
    }
}

} // namespace scribola_engine::cmd::table

namespace scribola_engine::cmd::handlers {

using scribola_doc::Path;
using scribola_doc::Pos;
using table::InTable;

namespace {

// The table path, row and cell of the caret, or nothing outside a table.
struct CaretCell {
    Path table;
    std::uint32_t row = 0, cell = 0;
};
std::optional<CaretCell> caret_cell(const Session& s) {
    auto place = s.selection.focus.path.cell();
    if (!place || s.selection.focus.path.size() < 4)
        return std::nullopt;
    return CaretCell{place->table, place->row, place->cell};
}

CmdResult select_at_caret(Session& s, InTable::Kind kind) {
    auto at = caret_cell(s);
    if (!at)
        return core_base::err(CmdError::unavailable(s.running_command, table::NOT_IN_TABLE));
    return table::select_in_table(s, at->table, InTable{kind, at->row, at->cell});
}

} // namespace

CmdResult table_select_table(Session& s, const jsonkit::Value&) {
    return select_at_caret(s, InTable::Kind::Whole);
}

CmdResult table_select_row(Session& s, const jsonkit::Value&) {
    return select_at_caret(s, InTable::Kind::Row);
}

CmdResult table_select_cell(Session& s, const jsonkit::Value&) {
    return select_at_caret(s, InTable::Kind::Cell);
}

// Starts from the caret cell's columns, widens them by the selected cells, and takes the result
// over all rows. Columns 1..2 at the caret and a selected cell on column 3 give 1..3. Wider cells
// that only reach into these columns are selected too.
CmdResult table_select_column(Session& s, const jsonkit::Value&) {
    auto at = caret_cell(s);
    const auto* block = at ? s.document.block(s.selection.focus.story, at->table) : nullptr;
    const scribola_doc::Table* t = block ? block->table() : nullptr;
    if (!t)
        return core_base::err(CmdError::unavailable(s.running_command, table::NOT_IN_TABLE));
    auto [left, right] = tools::cell_grid_columns(*t, at->row, at->cell);
    for (auto [r, c] : table::selected_cells(s)) {
        auto [l, h] = tools::cell_grid_columns(*t, r, c);
        left = std::min(left, l);
        right = std::max(right, h);
    }
    return table::select_cell_range(s, s.selection.focus.story, at->table, 0, table::last_row(*t),
                                    left, right);
}

} // namespace scribola_engine::cmd::handlers
