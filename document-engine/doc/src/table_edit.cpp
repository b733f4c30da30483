// Table edits: rows, grid columns, merges and splits that keep the table sound.
// None reports an error: an index out of range or a table at its size limit
// leaves the table unchanged. Content blocks move as shared handles.
#include <algorithm>
#include <limits>

#include "scribola_doc/document.hpp"
#include "scribola_doc/table.hpp"

namespace scribola_doc::table {

namespace {

// A block whose para() is null is no paragraph and so counts as content. merge and merge_right use
// this test to drop blank paragraphs but keep the rest.
bool is_empty_para(const BlockRef& b) {
    const Paragraph* p = b->para();
    return p && p->text.empty();
}

// The stored span a cell gets when it covers `n` grid columns.
std::uint32_t capped_span(std::uint64_t n) {
    // The sum comes in as 64 bits, so adding two 32-bit spans cannot wrap before the cap is
    // applied.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, MAX_COLS));
}

// The vmerge a cell that takes over a merge from the row above gets: it starts
// the merge when the row below continues it at the same grid column.
VMerge takeover(const Table& t, std::size_t below, std::uint32_t col) {
    // `below` may lie past the last row, as callers pass at + 2 or 1 unchecked. The result is then
    // None, because a merge of one row is no merge.
    if (below >= t.rows.size())
        return VMerge::None;
    auto c = t.cell_at_grid(below, col);
    return c && t.rows[below].cells[*c].props.vmerge == VMerge::Continue ? VMerge::Restart
                                                                         : VMerge::None;
}

// Where the walk of a row's cells starts. Skipped columns (`grid_before`) count,
// so that a column edit keeps every cell on the grid column it was on.
std::uint32_t walk_start(const Row& r) {
    return r.cells.empty() ? 0 : r.grid_before();
}

} // namespace

void Table::insert_row(std::size_t at, std::size_t template_row) {
    // An empty table has no row to copy, and the size() - 1 below would wrap.
    if (rows.empty() || rows.size() >= MAX_ROWS)
        return;
    // `tmpl` points into `rows`, so the new row has to be complete before the insert, which may
    // reallocate the vector.
    const Row& tmpl = rows[std::min(template_row, rows.size() - 1)];
    Row row;
    row.props = tmpl.props;
    row.props.header = false;
    row.cells.reserve(tmpl.cells.size());
    for (const Cell& tc : tmpl.cells) {
        Cell c = Cell::empty();
        c.props = tc.props;
        // A copied Restart would start a second merge, so it becomes None. A Continue is kept: a
        // row copied from the middle of a merge and placed beside it stays part of that merge.
        if (c.props.vmerge == VMerge::Restart)
            c.props.vmerge = VMerge::None;
        row.cells.push_back(std::move(c));
    }
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(std::min(at, rows.size())),
                std::move(row));
}

void Table::delete_row(std::size_t at) {
    if (at >= rows.size())
        return;
    // The row below takes over merges before the erase, while the indices at + 1 and at + 2 still
    // hold. The last row has nobody to hand a merge to.
    if (at + 1 < rows.size()) {
        const Row& gone = rows[at];
        for (std::size_t i = 0; i < gone.cells.size(); ++i) {
            // Losing a Continue row just shortens its merge, so the row that starts a merge is the
            // one that needs care.
            if (gone.cells[i].props.vmerge != VMerge::Restart)
                continue;
            std::uint32_t s = grid_col(at, i);
            // cell_at_grid leaves out columns left of the row's first cell.
            auto c = cell_at_grid(at + 1, s);
            if (!c)
                continue;
            Cell& next = rows[at + 1].cells[*c];
            // With Restart, Continue, Continue in rows 0 to 2, deleting row 0 turns row 1 into
            // Restart. With just rows 0 and 1, row 1 becomes None. The deleted cell's content is
            // not carried over.
            if (next.props.vmerge == VMerge::Continue)
                next.props.vmerge = takeover(*this, at + 2, s);
        }
    }
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at));
}

void Table::insert_col(std::size_t col) {
    if (grid.size() >= MAX_COLS)
        return;
    std::size_t p = std::min(col, grid.size());
    // The new column takes the width of the column it pushes right, or of the last one when
    // appended. An empty grid gives 72.
    float w = p < grid.size() ? grid[p] : grid.empty() ? 72.0f : grid.back();
    grid.insert(grid.begin() + static_cast<std::ptrdiff_t>(p), w);
    auto fresh = [w] {
        Cell c = Cell::empty();
        c.props.width = w;
        return c;
    };
    for (Row& r : rows) {
        if (r.cells.empty()) {
            r.cells.push_back(fresh());
            continue;
        }
        std::uint64_t start = walk_start(r);
        // With grid_before 2, inserting at 1 raises it to 3 and the cells stay as they are.
        // Inserting at 2 goes on to the loop, which puts a new cell before the first one.
        if (p < start) {
            // The new column falls among the skipped ones: the cells move right with the grid.
            r.props.grid_before = r.grid_before() + 1;
            continue;
        }
        bool done = false;
        // A new cell goes in where a cell starts at `p`, and a cell that `p` falls inside grows
        // instead. A cell at column 1 with span 3 grows to 4 for p = 2 or 3. For p = 4 the new
        // cell goes before its right neighbour. `done` ends the walk, so the inserted cell is not
        // visited.
        for (std::size_t i = 0; i < r.cells.size() && !done; ++i) {
            std::uint32_t span = effective_span(r.cells[i].props);
            if (start == p) {
                r.cells.insert(r.cells.begin() + static_cast<std::ptrdiff_t>(i), fresh());
                done = true;
            } else if (start < p && p < start + span) {
                r.cells[i].props.span = capped_span(span + 1);
                done = true;
            }
            start += span;
        }
        if (!done)
            r.cells.push_back(fresh());
    }
}

void Table::delete_col(std::size_t col) {
    // The last remaining column cannot be deleted.
    if (col >= grid.size() || grid.size() <= 1)
        return;
    grid.erase(grid.begin() + static_cast<std::ptrdiff_t>(col));
    for (Row& r : rows) {
        std::uint64_t start = walk_start(r);
        // `col < start` means at least one column is skipped, so the subtraction cannot go below
        // zero.
        if (!r.cells.empty() && col < start) {
            r.props.grid_before = r.grid_before() - 1;
            continue;
        }
        for (std::size_t i = 0; i < r.cells.size(); ++i) {
            std::uint32_t span = effective_span(r.cells[i].props);
            if (start <= col && col < start + span) {
                // A cell wider than one column loses one from its span, and a cell of one column
                // goes with its content. The break after it matters, since an erase shifts the
                // later cells. A row whose cells end before `col` is left alone.
                if (r.cells[i].props.span > 1)
                    r.cells[i].props.span = span - 1;
                else
                    r.cells.erase(r.cells.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
            start += span;
        }
    }
    // A row whose one cell was erased would have nothing left, so it goes too.
    std::erase_if(rows, [](const Row& r) { return r.cells.empty(); });
}

// `first` and `last` are cell indices in the row, both inclusive, not grid columns. merge()
// translates from columns.
void Table::merge_right(std::size_t row, std::size_t first, std::size_t last) {
    if (row >= rows.size() || first >= last || last >= rows[row].cells.size())
        return;
    auto& cells = rows[row].cells;
    Cell& into = cells[first];
    for (std::size_t i = first + 1; i <= last; ++i) {
        Cell& taken = cells[i];
        // Spans add up, so cells of 2, 1 and 3 columns become one of 6 and the cells to the right
        // keep their grid columns.
        into.props.span = capped_span(std::uint64_t{effective_span(into.props)} +
                                      effective_span(taken.props));
        while (!taken.blocks.empty()) {
            BlockRef b = taken.blocks.take(0);
            if (!is_empty_para(b))
                into.blocks.push_back(std::move(b));
        }
    }
    // `into` sits before the erased range, so the reference stays valid for the check below.
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(first + 1),
                cells.begin() + static_cast<std::ptrdiff_t>(last + 1));
    // A blank first paragraph is dropped once real content follows it. The size test keeps a merge
    // of blank cells from ending up without a block.
    if (into.blocks.size() >= 2 && is_empty_para(into.blocks.front()))
        into.blocks.take(0);
}

void Table::merge(std::size_t r0, std::size_t r1, std::uint32_t c0, std::uint32_t c1) {
    if (rows.empty())
        return;
    std::size_t last = std::min(r1, rows.size() - 1);
    for (std::size_t r = r0; r <= last; ++r) {
        // The same grid column can be a different cell index in each row, so both ends are looked
        // up per row. A row without a cell at either column is skipped whole.
        auto i = cell_at_grid(r, c0);
        auto j = cell_at_grid(r, c1);
        if (!i || !j)
            continue;
        // When both columns fall in the same cell, merge_right does nothing and just the vmerge
        // below is set.
        merge_right(r, *i, *j);
        rows[r].cells[*i].props.vmerge = r0 == r1     ? VMerge::None
                                         : r == r0 ? VMerge::Restart
                                                   : VMerge::Continue;
    }
    if (r0 >= r1 || r0 >= rows.size())
        return;
    auto top = cell_at_grid(r0, c0);
    if (!top)
        return;
    // Content of the lower cells is gathered in row order and appended to the top cell. The blocks
    // are shared handles, so clearing a lower cell does not destroy them. Each cleared cell gets a
    // blank paragraph so that it still holds a block.
    Blocks moved;
    for (std::size_t r = r0 + 1; r <= last; ++r) {
        auto c = cell_at_grid(r, c0);
        if (!c)
            continue;
        Blocks& blocks = rows[r].cells[*c].blocks;
        for (const BlockRef& b : blocks)
            if (!is_empty_para(b))
                moved.push_back(b);
        blocks.clear();
        blocks.push_back(para_block(Paragraph()));
    }
    Blocks& into = rows[r0].cells[*top].blocks;
    for (const BlockRef& b : moved)
        into.push_back(b);
}

// Rows from `at` on go to the returned table, which shares the properties and grid. An index past
// the end returns a table without rows.
Table Table::split_off(std::size_t at) {
    std::size_t k = std::min(at, rows.size());
    // Row-level controls opened before the cut and not yet closed.
    std::vector<ContentControl> stack;
    // Opens are pushed before closes are popped, so a control that opens and closes in one row
    // cancels out. If row 0 opens A and B and row 1 closes one, a cut at 2 leaves A on the stack.
    for (std::size_t r = 0; r < k; ++r) {
        const ControlWrap& w = rows[r].controls;
        stack.insert(stack.end(), w.open.begin(), w.open.end());
        std::size_t pop = std::min<std::size_t>(w.close, stack.size());
        stack.resize(stack.size() - pop);
    }
    Table second;
    second.props = props;
    second.grid = grid;
    second.rows.assign(std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(k)),
                       std::make_move_iterator(rows.end()));
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(k), rows.end());
    // Controls that wrap the whole table still open at the first part, but now close after the
    // second.
    second.controls.close = controls.close;
    controls.close = 0;
    if (k > 0) {
        Row& end = rows[k - 1];
        std::uint64_t close = std::uint64_t{end.controls.close} + stack.size();
        end.controls.close = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(close, std::numeric_limits<std::uint32_t>::max()));
        // The rows that continued this merge are now in the other table, so a merge starting in
        // the last row has nothing left to span.
        for (Cell& c : end.cells)
            if (c.props.vmerge == VMerge::Restart)
                c.props.vmerge = VMerge::None;
    }
    // A reopened control is a new region: it cannot keep the id of the closed one.
    for (ContentControl& c : stack)
        c.id.reset();
    if (!second.rows.empty()) {
        auto& open = second.rows[0].controls.open;
        // The carried controls go in front, outermost first, because they enclose the ones this
        // row opens itself.
        open.insert(open.begin(), std::make_move_iterator(stack.begin()),
                    std::make_move_iterator(stack.end()));
        auto& first = second.rows[0].cells;
        // A merge cut in two needs a new start: a Continue here becomes Restart if row 1 continues
        // it, else None.
        for (std::size_t i = 0; i < first.size(); ++i)
            if (first[i].props.vmerge == VMerge::Continue)
                first[i].props.vmerge = takeover(second, 1, second.grid_col(0, i));
    }
    return second;
}

} // namespace scribola_doc::table
