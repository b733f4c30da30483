// Tables: rows, cells and the grid columns that spans cover.
#include "scribola_doc/table.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "scribola_doc/document.hpp"

#include "model/fetch_ahead.hpp"

namespace scribola_doc::table {

// A stored span of 0 counts as 1, and anything above MAX_COLS is cut to it, so each cell covers at
// least one grid column. Column arithmetic goes through here instead of reading span directly.
std::uint32_t effective_span(const CellProps& p) {
    if (p.span == 0)
        return 1;
    return std::min(p.span, MAX_COLS);
}

std::uint32_t Row::grid_before() const {
    return std::min(props.grid_before, MAX_COLS);
}

// The sum is 64-bit so that many wide cells in one row cannot wrap it. The leading gap and the
// spans are capped, while grid_after is added as stored.
std::uint64_t Row::extent() const {
    std::uint64_t n = grid_before();
    for (auto& c : cells)
        n += effective_span(c.props);
    return n + props.grid_after;
}

Cell Cell::empty() {
    Cell c;
    c.blocks.push_back(para_block(Paragraph()));
    return c;
}

// Out-of-range counts are clamped, so even 0 by 0 gives one row with one cell. The width is shared
// equally: 468 over 3 columns gives 156 each, while 10 over 5 would give 2 and is raised to 6.
Table Table::new_(std::uint32_t rows, std::uint32_t cols, float width) {
    std::uint32_t r = std::clamp<std::uint32_t>(rows, 1, MAX_ROWS);
    std::uint32_t c = std::clamp<std::uint32_t>(cols, 1, MAX_COLS);
    float q = width / static_cast<float>(c);
    // std::max(q, 6.0f) would return a NaN q unchanged because comparisons with NaN are false,
    // hence the separate test.
    float w = std::isnan(q) ? 6.0f : std::max(q, 6.0f);
    Table t;
    t.grid.assign(c, w);
    t.props.style = "TableGrid";
    t.props.look.header_row = true;
    t.props.look.banded_rows = true;
    t.props.look.first_column = true;
    t.rows.reserve(r);
    for (std::uint32_t i = 0; i < r; ++i) {
        Row row;
        row.cells.reserve(c);
        for (std::uint32_t j = 0; j < c; ++j) {
            // Cell::empty supplies one empty paragraph, so no cell of a new table starts without a
            // block.
            Cell cell = Cell::empty();
            cell.props.width = w;
            row.cells.push_back(std::move(cell));
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

// Rows may reach beyond the declared grid, so the widest row extent counts too. The result
// saturates at UINT32_MAX instead of wrapping.
std::uint32_t Table::cols() const {
    std::uint64_t n = grid.size();
    for (auto& r : rows)
        n = std::max(n, r.extent());
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, UINT32_MAX));
}

// A cell index past the end yields the column just after the row's last cell. A missing row yields
// 0, which looks the same as a real first column.
std::uint32_t Table::grid_col(std::size_t row, std::size_t cell) const {
    if (row >= rows.size())
        return 0;
    const Row& r = rows[row];
    std::uint32_t g = r.grid_before();
    for (std::size_t i = 0; i < r.cells.size() && i < cell; ++i)
        g += effective_span(r.cells[i].props);
    return g;
}

// With grid_before 1 and spans 2 and 1, column 0 finds nothing, columns 1 and 2 give cell 0, and
// column 3 gives cell 1.
std::optional<std::size_t> Table::cell_at_grid(std::size_t row, std::uint32_t col) const {
    if (row >= rows.size())
        return std::nullopt;
    const Row& r = rows[row];
    std::uint32_t g = r.grid_before();
    if (col < g)
        return std::nullopt;
    for (std::size_t i = 0; i < r.cells.size(); ++i) {
        g += effective_span(r.cells[i].props);
        if (g > col)
            return i;
    }
    return std::nullopt;
}

// Returns the first row of a vertical merge and its row count. For Restart, Continue, Continue,
// None in one column, asking at row 2 climbs to row 0, then counts down to 3 and returns (0, 3).
std::optional<std::pair<std::size_t, std::size_t>> Table::vertical_extent(std::size_t row,
                                                                          std::size_t cell) const {
    if (row >= rows.size() || cell >= rows[row].cells.size())
        return std::nullopt;
    std::uint32_t g = grid_col(row, cell);
    // The cell of row `r` that starts exactly at g, if the row reaches g.
    auto starting_at_g = [&](std::size_t r) -> const Cell* {
        const Row& rw = rows[r];
        if (rw.grid_before() > g || rw.cells.empty())
            return nullptr;
        auto ci = cell_at_grid(r, g);
        // A cell that covers g but starts further left is not part of the merge. Only start
        // columns are compared, not spans.
        if (!ci || grid_col(r, *ci) != g)
            return nullptr;
        return &rw.cells[*ci];
    };
    std::size_t first = row;
    if (rows[row].cells[cell].props.vmerge == VMerge::Continue) {
        while (first > 0) {
            const Cell* above = starting_at_g(first - 1);
            // With no Restart above, the topmost Continue cell reached serves as the head of the
            // merge.
            if (!above || above->props.vmerge == VMerge::None)
                break;
            --first;
            if (above->props.vmerge == VMerge::Restart)
                break;
        }
    }
    const Cell* top = starting_at_g(first);
    if (!top || top->props.vmerge == VMerge::None || first + 1 == rows.size())
        return std::make_pair(first, std::size_t{1});
    std::size_t count = 1;
    for (std::size_t r = first + 1; r < rows.size(); ++r) {
        const Cell* c = starting_at_g(r);
        if (!c || c->props.vmerge != VMerge::Continue)
            break;
        ++count;
    }
    return std::make_pair(first, count);
}

// Out of line, so that the files using these records do not each compile them.
Table::Table() = default;
Table::Table(const Table&) = default;
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(const Table&) = default;
Table& Table::operator=(Table&&) noexcept = default;
Table::~Table() {
    // The cells' blocks go here, cell after cell across the rows, while the
    // blocks of the cells two and one steps on are fetched; the rows then
    // free cells that hold nothing.
    Blocks* lag[2] = {nullptr, nullptr};
    // Each call prefetches for the new cell, fetches parts for the one before it and clears the
    // one before that. The raw pointers require that rows and cells stay in place until the last
    // step.
    auto step = [&lag](Blocks* next) {
        if (next && !next->empty())
            detail::fetch_block(std::as_const(*next).front().get());
        if (lag[1] && !lag[1]->empty())
            detail::fetch_parts(std::as_const(*lag[1]).front().get());
        if (lag[0])
            lag[0]->clear();
        lag[0] = lag[1];
        lag[1] = next;
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Each row's cells are a heap block of their own.
        if (r + 1 < rows.size())
            __builtin_prefetch(rows[r + 1].cells.data(), 1);
        for (Cell& cell : rows[r].cells)
            step(&cell.blocks);
    }
    // Two empty steps drain the lag: the first clears the second-last cell's blocks, the next the
    // last cell's.
    step(nullptr);
    step(nullptr);
}
bool Table::operator==(const Table&) const = default;

Row::Row() = default;
Row::Row(const Row&) = default;
Row::Row(Row&&) noexcept = default;
Row& Row::operator=(const Row&) = default;
Row& Row::operator=(Row&&) noexcept = default;
Row::~Row() = default;
bool Row::operator==(const Row&) const = default;

Cell::Cell() = default;
Cell::Cell(const Cell&) = default;
Cell::Cell(Cell&&) noexcept = default;
Cell& Cell::operator=(const Cell&) = default;
Cell& Cell::operator=(Cell&&) noexcept = default;
Cell::~Cell() = default;
bool Cell::operator==(const Cell&) const = default;
bool TableProps::operator==(const TableProps&) const = default;
bool RowProps::operator==(const RowProps&) const = default;
bool CellProps::operator==(const CellProps&) const = default;

} // namespace scribola_doc::table
