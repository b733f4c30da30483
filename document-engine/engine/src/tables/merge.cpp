// Merging cells into one and splitting cells and tables. A failing split
// leaves the session as it was: the dispatcher rolls back a merge made first.
#include <algorithm>
#include <cmath>
#include <set>

#include "scribola_engine/session.hpp"
#include "scribola_engine/table_cmds.hpp"
#include "tables/ops.hpp"

namespace scribola_engine::cmd::table {

// Where a split applies: the first row of the cell's vertical merge (or its
// own row) and the cell's first grid column.
using SplitTarget = std::pair<std::size_t, std::uint32_t>;

// One target per selected cell, sorted, the cells of one vertical merge giving one.
std::vector<SplitTarget> split_targets(const Session& s) {
    // Stays empty when the caret is not in a table, so callers must check for that case
    // themselves.
    std::vector<SplitTarget> out;
    auto at = caret_place(s);
    const auto* b = at ? s.document.block(at->story, at->table) : nullptr;
    const scribola_doc::Table* t = b ? b->table() : nullptr;
    if (!t)
        return out;
    for (auto [r, c] : selected_cells(s)) {
        auto ext = t->vertical_extent(r, c);
        if (!ext)
            continue;
        // The grid column is used because one column can have different cell indices in different
        // rows. Three selected cells of a merge over rows 1 to 3 at grid column 2 all give (1, 2).
        out.emplace_back(ext->first, t->grid_col(r, c));
    }
    // std::unique only drops neighbours, so the sort must come first. table_split also relies on
    // this order when it works from the last target back.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

namespace {

constexpr std::uint32_t MAX_SPLIT = 63;

// A count argument: a finite, non-negative number, truncated, 0 counting as 1
// and capped at 63; anything else gives the default.
std::uint32_t merge_count_arg(const jsonkit::Value& args, std::string_view key,
                              std::uint32_t fallback) {
    const jsonkit::Value* v = args.get(key);
    const jsonkit::Number* n = v ? v->as_number() : nullptr;
    if (!n)
        return fallback;
    const double d = n->f64();
    // Must come before the conversion below, since casting a NaN, an infinity or a negative number
    // out of range to an unsigned integer is undefined.
    if (!std::isfinite(d) || d < 0)
        return fallback;
    // So 2.9 gives 2, 0.4 gives 1 and 200 gives 63, while -1 has already given the default.
    const double whole = std::trunc(d);
    if (whole < 1)
        return 1;
    return whole > MAX_SPLIT ? MAX_SPLIT : static_cast<std::uint32_t>(whole);
}

CmdError merge_between(std::size_t n) {
    return CmdError::bad_params("The number must be between 1 and " + std::to_string(n) + ".");
}

} // namespace

} // namespace scribola_engine::cmd::table

namespace scribola_engine::cmd::handlers {

using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::Table;
using namespace table;

// Merges the rectangle around the selected cells and puts the caret in its first cell. table_split
// calls it too, and relies on that caret position to find the merged cell again.
CmdResult table_merge(Session& s, const jsonkit::Value&) {
    auto at = caret_place(s);
    if (!at)
        return core_base::err(not_in_table(s));
    const auto cells = selected_cells(s);
    if (cells.size() < 2)
        return core_base::err(CmdError::failed("select two or more cells to merge"));
    // The bounds start from the first selected cell and are widened in the loop. `first` and
    // `last` are cell indices, not yet grid columns.
    std::uint32_t top = cells[0].first, bottom = top, first = cells[0].second, last = first;
    for (auto [r, c] : cells) {
        top = std::min(top, r);
        bottom = std::max(bottom, r);
        first = std::min(first, c);
        last = std::max(last, c);
    }
    SEVO_TRY(Table * tm, borrow_table(s, *at));
    Table& t = *tm;
    // The columns come from the top row, whatever rows the cell indices came from.
    std::uint32_t left = 0, right = 0;
    if (top < t.rows.size()) {
        const auto& row = t.rows[top].cells;
        left = t.grid_col(top, first);
        const std::uint32_t span = last < row.size() ? effective_span(row[last]) : 1;
        // The last grid column the cell covers: one starting at column 3 with a span of 2 gives 3
        // + 2 - 1 = 4.
        right = t.grid_col(top, last) + span - 1;
    }
    t.merge(top, bottom, left, right);
    return caret_to_cell(s, at->table, top, first);
}

// Splits the caret's cell, or with several targets either merges them first or splits them one by
// one. The result always leaves the caret at the first target.
CmdResult table_split(Session& s, const jsonkit::Value& args) {
    const std::uint32_t across = merge_count_arg(args, "columns", 2);
    const std::uint32_t down = merge_count_arg(args, "rows", 1);
    const auto merge_first = p::boolean(args, "mergeFirst");
    if (!caret_place(s))
        return core_base::err(not_in_table(s));
    auto targets = split_targets(s);
    bool merged = false;
    if (targets.size() >= 2) {
        // Only an explicit false splits the cells one by one; a missing `mergeFirst` merges them,
        // just as true does.
        if (merge_first == false) {
            if (down > 1)
                return core_base::err(CmdError::bad_params(
                    "several cells split one by one keep their rows: `rows` must be 1"));
        } else {
            // Counted before the merge, because the merge moves the caret and changes the cells
            // that the selection was read from.
            const auto rows = selected_rows(s);
            if (down > rows.size())
                return core_base::err(merge_between(rows.size()));
            auto m = table_merge(s, args);
            if (!m)
                return m;
            // These places describe the cells before the merge. Emptying the list makes the code
            // below build a single target from the caret, which now stands in the merged cell.
            targets.clear();
            merged = true;
        }
    }
    // Read again because a merge may have moved the caret since the first check.
    auto at = caret_place(s);
    if (!at)
        return core_base::err(not_in_table(s));
    SEVO_TRY(Table * tm, borrow_table(s, *at));
    Table& t = *tm;
    // Reached after a merge or when no selected cell gave a target. The caret's cell is used,
    // moved up to the first row of its vertical merge.
    if (targets.empty()) {
        std::size_t row = at->row;
        std::uint32_t col = 0;
        if (at->row < t.rows.size()) {
            col = t.grid_col(at->row, at->cell);
            if (auto ext = t.vertical_extent(at->row, at->cell))
                row = ext->first;
        }
        targets.emplace_back(row, col);
    }
    // A cell merged over n rows can be divided into at most n rows; a cell of a single row has no
    // such limit here.
    if (targets.size() == 1) {
        const auto [row, col] = targets[0];
        if (auto cell = t.cell_at_grid(row, col))
            if (auto ext = t.vertical_extent(row, *cell); ext && ext->second >= 2 && down > ext->second)
                return core_base::err(merge_between(ext->second));
    }
    const SplitTarget first = targets.front();
    // Goes from the last target to the first, because a split can add columns or rows and so shift
    // the places to its right or below. The targets still to come keep their grid positions.
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        const auto [row, col] = *it;
        auto cell = t.cell_at_grid(row, col);
        if (!cell)
            continue;
        const auto ext = t.vertical_extent(row, *cell);
        const std::size_t n = ext ? ext->second : 1;
        // One by one is no split at all, so a cell that was already merged stays merged.
        if (across == 1 && down == 1 && !merged && n > 1)
            continue;
        // The merged rows are shared out evenly: a merge of 6 rows can become 2, 3 or 6, but 4 is
        // refused.
        if (n >= 2 && down > 1 && n % down != 0)
            return core_base::err(CmdError::bad_params("The number must be a divisor of " +
                                                       std::to_string(n) + "."));
        if (!t.split_cell_grid(row, *cell, across, down))
            return core_base::err(CmdError::failed("can't split into " + std::to_string(down) +
                                                   " rows: the table would get too many rows"));
    }
    // Looked up by grid column after all the splits, since cell indices may have changed.
    const std::size_t cell = t.cell_at_grid(first.first, first.second).value_or(at->cell);
    return caret_to_cell(s, at->table, first.first, cell);
}

// The caret's row becomes the first row of a second table, with a new empty paragraph between the
// two.
CmdResult table_split_table(Session& s, const jsonkit::Value&) {
    auto at = caret_place(s);
    if (!at)
        return core_base::err(not_in_table(s));
    // Splitting here would leave the first table without rows.
    if (at->row == 0)
        return core_base::err(CmdError::failed("can't split at the first row"));
    SEVO_TRY(Table * tm, borrow_table(s, *at));
    Table second = tm->split_off(at->row);
    // The paragraph goes in first, so that the position after it exists for the second table: with
    // the table at 3, the paragraph lands at 4 and the second table at 5.
    const Path para = at->table.with_last(at->table.last() + 1);
    SEVO_CHECK(s.document.insert_block(at->story, para, scribola_doc::Paragraph()));
    SEVO_CHECK(s.document.insert_block(at->story, at->table.with_last(at->table.last() + 2),
                                         std::move(second)));
    s.selection = session::Selection::caret(Pos{at->story, para, 0});
    return sel_result(s);
}

} // namespace scribola_engine::cmd::handlers
