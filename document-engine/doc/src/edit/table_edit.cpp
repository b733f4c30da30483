// Table edits: rows, grid columns, merges and splits that keep the table sound.
// None reports an error: an index out of range or a table at its size limit
// leaves the table unchanged. Content blocks move as shared handles.
#include <algorithm>
#include <cmath>
#include <limits>

#include "scribola_doc/document.hpp"
#include "scribola_doc/table.hpp"

namespace scribola_doc::table {

namespace {

bool is_empty_para(const BlockRef& b) {
    const Paragraph* p = b->para();
    return p && p->text.empty();
}

// The stored span a cell gets when it covers `n` grid columns.
std::uint32_t capped_span(std::uint64_t n) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, MAX_COLS));
}

// The vmerge a cell that takes over a merge from the row above gets: it starts
// the merge when the row below continues it at the same grid column.
VMerge takeover(const Table& t, std::size_t below, std::uint32_t col) {
    // In a merge of three rows, removing the first makes the second Restart, since the third still
    // continues it. In a merge of two rows the one left becomes None.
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

// Column boundaries closer than this count as the same boundary.
constexpr float WIDTH_TOLERANCE = 0.01f;
constexpr float NEW_COLUMN_WIDTH = 72.0f;

// The width of grid columns [a, b): present only when they all lie in the grid.
std::optional<float> piece_width(const std::vector<float>& grid, std::uint64_t a,
                                 std::uint64_t b) {
    // The cell then has no width rather than one that counts only part of its columns.
    if (b > grid.size())
        return std::nullopt;
    float sum = 0;
    for (std::uint64_t i = a; i < b; ++i)
        sum += grid[i];
    return sum;
}

// A new row shaped like `tmpl`: its properties and those of its cells, each
// cell empty. The header flag stays with the row it was set on, and a row made
// from one marked as deleted is new, not deleted: the marks stay behind too.
Row row_like(const Row& tmpl) {
    Row row;
    row.props = tmpl.props;
    row.props.header = false;
    row.props.del.reset();
    row.cells.reserve(tmpl.cells.size());
    for (const Cell& tc : tmpl.cells) {
        Cell c = Cell::empty();
        c.props = tc.props;
        c.props.del.reset();
        row.cells.push_back(std::move(c));
    }
    return row;
}

} // namespace

// The template index is clamped to the last row, and an `at` past the end appends the new row.
void Table::insert_row(std::size_t at, std::size_t template_row) {
    if (rows.empty() || rows.size() >= MAX_ROWS)
        return;
    Row row = row_like(rows[std::min(template_row, rows.size() - 1)]);
    // A copied Restart would start a merge of its own in the new row. Continue is kept as copied.
    for (Cell& c : row.cells)
        if (c.props.vmerge == VMerge::Restart)
            c.props.vmerge = VMerge::None;
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(std::min(at, rows.size())),
                std::move(row));
}

void Table::delete_row(std::size_t at) {
    if (at >= rows.size())
        return;
    // The merges that start in this row are handed to the row below before the erase, while `at +
    // 1` and `at + 2` still name the right rows. Cells that only continue a merge need no work:
    // the merge just gets a row shorter.
    if (at + 1 < rows.size()) {
        const Row& gone = rows[at];
        for (std::size_t i = 0; i < gone.cells.size(); ++i) {
            if (gone.cells[i].props.vmerge != VMerge::Restart)
                continue;
            std::uint32_t s = grid_col(at, i);
            // cell_at_grid leaves out columns left of the row's first cell.
            auto c = cell_at_grid(at + 1, s);
            if (!c)
                continue;
            Cell& next = rows[at + 1].cells[*c];
            if (next.props.vmerge == VMerge::Continue)
                next.props.vmerge = takeover(*this, at + 2, s);
        }
    }
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at));
}

// The new column takes the width of the column it pushes right, or of the last one when it is
// appended. With spans 1, 3, 1, inserting at column 1 puts a new cell before the second cell,
// while inserting at column 2 falls inside that cell and widens it to 4.
void Table::insert_col(std::size_t col) {
    if (grid.size() >= MAX_COLS)
        return;
    std::size_t p = std::min(col, grid.size());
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
        if (p < start) {
            // The new column falls among the skipped ones: the cells move right with the grid.
            r.props.grid_before = r.grid_before() + 1;
            continue;
        }
        bool done = false;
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
        // The row ends at or before the new column, so the cell goes at its end.
        if (!done)
            r.cells.push_back(fresh());
    }
}

// The last remaining column cannot be deleted. With spans 2 and 1, deleting column 1 shrinks the
// first cell to span 1, while deleting column 2 removes the second cell.
void Table::delete_col(std::size_t col) {
    if (col >= grid.size() || grid.size() <= 1)
        return;
    grid.erase(grid.begin() + static_cast<std::ptrdiff_t>(col));
    for (Row& r : rows) {
        std::uint64_t start = walk_start(r);
        // The column lies among the skipped ones, so `grid_before` is at least 1 here and the
        // subtraction cannot wrap.
        if (!r.cells.empty() && col < start) {
            r.props.grid_before = r.grid_before() - 1;
            continue;
        }
        for (std::size_t i = 0; i < r.cells.size(); ++i) {
            std::uint32_t span = effective_span(r.cells[i].props);
            if (start <= col && col < start + span) {
                if (r.cells[i].props.span > 1)
                    r.cells[i].props.span = span - 1;
                else
                    r.cells.erase(r.cells.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
            start += span;
        }
    }
    // A row whose only cell was in the deleted column has nothing left and goes too.
    std::erase_if(rows, [](const Row& r) { return r.cells.empty(); });
}

// `first` and `last` are cell indices, both included, not grid columns. Cells of span 2 and 3
// become one of span 5, and their non-empty blocks line up in `into` from left to right.
void Table::merge_right(std::size_t row, std::size_t first, std::size_t last) {
    if (row >= rows.size() || first >= last || last >= rows[row].cells.size())
        return;
    auto& cells = rows[row].cells;
    Cell& into = cells[first];
    for (std::size_t i = first + 1; i <= last; ++i) {
        Cell& taken = cells[i];
        into.props.span = capped_span(std::uint64_t{effective_span(into.props)} +
                                      effective_span(taken.props));
        while (!taken.blocks.empty()) {
            BlockRef b = taken.blocks.take(0);
            if (!is_empty_para(b))
                into.blocks.push_back(std::move(b));
        }
    }
    // The erase begins after `first`, so the reference `into` stays valid for the check below.
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(first + 1),
                cells.begin() + static_cast<std::ptrdiff_t>(last + 1));
    // A leading empty paragraph goes only when another block follows it, so the cell is not left
    // without content.
    if (into.blocks.size() >= 2 && is_empty_para(into.blocks.front()))
        into.blocks.take(0);
}

// Rows `r0` to `r1` and grid columns `c0` to `c1` are all included. The first pass joins cells
// within each row and sets the merge marks; the second collects the content of the lower rows into
// the top cell. A row without a cell at both columns is passed over in the first pass.
void Table::merge(std::size_t r0, std::size_t r1, std::uint32_t c0, std::uint32_t c1) {
    if (rows.empty())
        return;
    std::size_t last = std::min(r1, rows.size() - 1);
    for (std::size_t r = r0; r <= last; ++r) {
        auto i = cell_at_grid(r, c0);
        auto j = cell_at_grid(r, c1);
        if (!i || !j)
            continue;
        merge_right(r, *i, *j);
        // For rows 2 to 4 the marks are Restart, Continue, Continue. A merge within one row needs
        // no vertical mark.
        rows[r].cells[*i].props.vmerge = r0 == r1     ? VMerge::None
                                         : r == r0 ? VMerge::Restart
                                                   : VMerge::Continue;
    }
    if (r0 >= r1 || r0 >= rows.size())
        return;
    auto top = cell_at_grid(r0, c0);
    if (!top)
        return;
    Blocks moved;
    for (std::size_t r = r0 + 1; r <= last; ++r) {
        auto c = cell_at_grid(r, c0);
        if (!c)
            continue;
        Blocks& blocks = rows[r].cells[*c].blocks;
        for (const BlockRef& b : blocks)
            if (!is_empty_para(b))
                moved.push_back(b);
        // The handles are already in `moved`, so clearing loses nothing. The covered cell still
        // needs a block, hence the empty paragraph.
        blocks.clear();
        blocks.push_back(para_block(Paragraph()));
    }
    Blocks& into = rows[r0].cells[*top].blocks;
    for (const BlockRef& b : moved)
        into.push_back(b);
}

// Keeps the rows before `at` here and returns the rest as a table with the same properties and
// grid. Controls and vertical merges that cross the cut are ended in the first part and started
// again in the second.
Table Table::split_off(std::size_t at) {
    std::size_t k = std::min(at, rows.size());
    // Row-level controls opened before the cut and not yet closed.
    std::vector<ContentControl> stack;
    // A row's opens are pushed before its closes pop, so a control on a single row cancels out. If
    // row 0 opens two controls and row 1 closes one, a cut after row 1 leaves the outer one on the
    // stack.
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
    // Controls that close after the whole table must now close after the second part.
    second.controls.close = controls.close;
    controls.close = 0;
    // The last row kept closes what is still open. A merge that starts in that row has no row left
    // to continue in, so it becomes a plain cell.
    if (k > 0) {
        Row& end = rows[k - 1];
        std::uint64_t close = std::uint64_t{end.controls.close} + stack.size();
        end.controls.close = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(close, std::numeric_limits<std::uint32_t>::max()));
        for (Cell& c : end.cells)
            if (c.props.vmerge == VMerge::Restart)
                c.props.vmerge = VMerge::None;
    }
    // A reopened control is a new region: it cannot keep the id of the closed one.
    for (ContentControl& c : stack)
        c.id.reset();
    if (!second.rows.empty()) {
        auto& open = second.rows[0].controls.open;
        // The reopened controls go before the row's own, because they enclose them.
        open.insert(open.begin(), std::make_move_iterator(stack.begin()),
                    std::make_move_iterator(stack.end()));
        auto& first = second.rows[0].cells;
        // The cell that started the merge stayed in the first part, so a continuing cell here has
        // to start it anew or become plain.
        for (std::size_t i = 0; i < first.size(); ++i)
            if (first[i].props.vmerge == VMerge::Continue)
                first[i].props.vmerge = takeover(second, 1, second.grid_col(0, i));
    }
    return second;
}

// Divides one cell into up to `n` pieces of equal width and returns the grid span of each, left to
// right. Existing column boundaries are used where they fit; otherwise a grid column is cut in
// two. The result can be shorter than `n` when the grid has no room for more columns.
std::vector<std::uint32_t> Table::split_cell(std::size_t row, std::size_t cell,
                                             std::uint32_t n) {
    if (row >= rows.size() || cell >= rows[row].cells.size())
        return {};
    const std::uint32_t wanted = std::clamp<std::uint32_t>(n, 1, MAX_COLS);
    const std::uint32_t span = effective_span(rows[row].cells[cell].props);
    if (wanted == 1)
        return {span};
    const std::uint64_t start = grid_col(row, cell);
    std::uint64_t end = start + span;
    // The cell may reach past the end of the grid, and the split needs a real width for each
    // column it covers.
    while (grid.size() < end && grid.size() < MAX_COLS)
        grid.push_back(NEW_COLUMN_WIDTH);
    if (grid.size() >= end)
        for (std::uint64_t i = start; i < end; ++i)
            if (!(std::isfinite(grid[i]) && grid[i] > 0))
                grid[i] = NEW_COLUMN_WIDTH;
    const float total = piece_width(grid, start, end).value_or(0.0f);

    std::vector<std::uint64_t> bounds;
    for (std::uint32_t l = 1; l < wanted; ++l) {
        // `t` is the distance from the cell's left edge to the l-th cut, and `q` is the distance
        // to the left side of column `s`. For two columns of 60 and 40 split in two, `t` is 50.
        // That lies inside the first column, which is cut into 50 and 10.
        const float t = total * static_cast<float>(l) / static_cast<float>(wanted);
        float q = 0;
        for (std::uint64_t s = start;; ++s) {
            if (s >= std::max(end, start))
                break;
            if (s > start && std::fabs(t - q) <= WIDTH_TOLERANCE) {
                bounds.push_back(s);
                break;
            }
            const float w = s < grid.size() ? grid[s] : 0.0f;
            // The column ends at or before the target, within the tolerance, so the walk moves on.
            // If its end is the target, the next step finds that boundary.
            if (q + w - WIDTH_TOLERANCE <= t) {
                q += w;
                continue;
            }
            // The target lies inside column s: cut it there when the grid has room.
            if (t > q + WIDTH_TOLERANCE && grid.size() < MAX_COLS) {
                grid[s] = t - q;
                grid.insert(grid.begin() + static_cast<std::ptrdiff_t>(s + 1), w - (t - q));
                // A cell that covers the cut column now covers both halves, so its span grows by
                // one and the cells after it stay on their columns. This includes the cell being
                // split.
                for (std::size_t r = 0; r < rows.size(); ++r) {
                    auto i = cell_at_grid(r, static_cast<std::uint32_t>(s));
                    if (!i)
                        continue;
                    CellProps& p = rows[r].cells[*i].props;
                    p.span = std::max<std::uint32_t>(p.span, 1) + 1;
                }
                // The split cell is now one column wider, and later targets must be searched up to
                // its new end.
                ++end;
                bounds.push_back(s + 1);
            }
            break;
        }
    }

    std::vector<std::pair<std::uint64_t, std::uint64_t>> pieces;
    std::uint64_t cursor = start;
    std::optional<std::uint64_t> prev;
    // A bound that does not lie past the cursor adds nothing, so a piece cannot be empty. In the
    // 60 and 40 example the grid is now 50, 10, 40 and the spans are 1 and 2.
    auto add = [&](std::uint64_t v) {
        if (v > cursor) {
            pieces.emplace_back(cursor, v);
            cursor = v;
        }
    };
    for (std::uint64_t b : bounds) {
        if (prev && *prev == b)
            continue;
        prev = b;
        add(b);
    }
    add(end);

    std::vector<std::uint32_t> spans;
    auto& cells = rows[row].cells;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const auto [a, b] = pieces[k];
        const auto piece_span = static_cast<std::uint32_t>(b - a);
        spans.push_back(piece_span);
        // The first piece is the original cell with its content and properties; the others are new
        // empty cells placed right after it.
        if (k == 0) {
            cells[cell].props.span = piece_span;
            cells[cell].props.width = piece_width(grid, a, b);
            continue;
        }
        Cell c = Cell::empty();
        c.props.span = piece_span;
        c.props.width = piece_width(grid, a, b);
        const std::size_t at = std::min(cell + k, cells.size());
        cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(at), std::move(c));
    }
    return spans;
}

// Divides a cell, or the whole vertical merge it is part of, into `across` by `down` cells. The
// rows are settled first, then the top cell is split and the rows below follow its spans. Returns
// false when the cell cannot be found or the rows cannot be divided as asked.
bool Table::split_cell_grid(std::size_t row, std::size_t cell, std::uint32_t across,
                            std::uint32_t down) {
    const auto extent = vertical_extent(row, cell);
    if (!extent)
        return false;
    const auto [first, height] = *extent;
    const std::uint32_t g = grid_col(row, cell);
    if (first >= rows.size() || g < rows[first].grid_before())
        return false;
    const auto top = cell_at_grid(first, g);
    if (!top)
        return false;
    const std::uint32_t cols_n = std::clamp<std::uint32_t>(across, 1, MAX_COLS);
    const std::uint32_t rows_n = std::clamp<std::uint32_t>(down, 1, MAX_ROWS);

    std::size_t last = first; // the last row whose cell at g is divided across
    if (height > 1) {
        // A merge is divided among the rows it already has, so they must share out evenly. Height
        // 6 with `down` 3 gives groups of two rows, marked Restart, Continue three times over.
        // Height 4 with `down` 4 gives four plain cells.
        if (height % rows_n != 0)
            return false;
        if (rows_n > 1) {
            const std::size_t group = height / rows_n;
            for (std::size_t k = 0; k < height; ++k) {
                auto i = cell_at_grid(first + k, g);
                if (!i)
                    continue;
                rows[first + k].cells[*i].props.vmerge = group == 1       ? VMerge::None
                                                         : k % group == 0 ? VMerge::Restart
                                                                          : VMerge::Continue;
            }
        }
        last = first + height - 1;
    } else if (rows_n > 1) {
        // Checked before any change, so a refusal leaves the table as it was.
        if (rows.size() + (rows_n - 1) > MAX_ROWS)
            return false;
        Row& base = rows[first];
        Row tmpl = row_like(base);
        for (std::size_t i = 0; i < base.cells.size(); ++i) {
            VMerge& own = base.cells[i].props.vmerge;
            // A single-row cell gets its extra rows by inserting them. The other cells of the row
            // are merged down across them and so still look like one cell: with `down` 3 a plain
            // neighbour becomes Restart, Continue, Continue.
            if (i == *top) {
                own = VMerge::None;
                tmpl.cells[i].props.vmerge = VMerge::None;
            } else {
                if (own == VMerge::None)
                    own = VMerge::Restart;
                tmpl.cells[i].props.vmerge = VMerge::Continue;
            }
        }
        // The insert can move the rows in memory, so `base` must not be used after it.
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(first + 1), rows_n - 1, tmpl);
        last = first + rows_n - 1;
    }
    if (cols_n == 1)
        return true;

    const auto spans = split_cell(first, *top, cols_n);
    // The new cells come out of `split_cell` without the merge mark, so they take that of the top
    // cell and each piece keeps the same vertical extent.
    const VMerge top_merge = rows[first].cells[*top].props.vmerge;
    for (std::size_t k = 1; k < spans.size(); ++k)
        rows[first].cells[*top + k].props.vmerge = top_merge;
    // Column cuts made in `split_cell` also widened the cells below, so the sum is compared with
    // their present span.
    std::uint64_t total = 0;
    for (std::uint32_t sp : spans)
        total += sp;

    for (std::size_t r = first + 1; r <= last; ++r) {
        auto i = cell_at_grid(r, g);
        // A cell that does not start at the same column or cover the same width cannot take these
        // spans and is left as it is.
        if (!i || grid_col(r, *i) != g || effective_span(rows[r].cells[*i].props) != total)
            continue;
        auto& cells = rows[r].cells;
        // A copy, because the cell is erased below while its properties and content go into the
        // first part.
        const Cell found = cells[*i];
        std::vector<Cell> parts;
        std::uint64_t a = g;
        for (std::size_t k = 0; k < spans.size(); ++k) {
            Cell c = k == 0 ? found : Cell::empty();
            c.props.span = spans[k];
            c.props.width = piece_width(grid, a, a + spans[k]);
            c.props.vmerge = found.props.vmerge;
            a += spans[k];
            parts.push_back(std::move(c));
        }
        cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(*i));
        cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(*i),
                     std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
    }
    return true;
}

} // namespace scribola_doc::table
