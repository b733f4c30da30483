/*
 * Turns a drag of a row border, column border or table corner into a DragPlan of new sizes,
 * without changing the table itself. drag_plan takes the widths from the target's boundaries,
 * picks a case by the target's kind, and leaves it to share_out to split a column move between
 * neighbours. cells_column_range stands apart from this path and finds the grid columns that a set
 * of cells spans.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "scribola_engine/table_drag.hpp"

namespace scribola_engine::cmd::table_resize {

namespace {

constexpr float MAX_LEN = 1584, MIN_COL = 6, MIN_ROW = 4;

// A clamp whose upper bound is the larger of the two, so it never sees an empty range.
float clamp(float v, float lo, float hi) {
    return std::clamp(v, lo, std::max(lo, hi));
}

float finite_drag(float d) {
    return std::isfinite(d) ? clamp(d, -MAX_LEN, MAX_LEN) : 0.0f;
}

std::vector<float> widths_of(const std::vector<float>& bounds,
                             const std::vector<std::size_t>& idx) {
    std::vector<float> out;
    for (std::size_t k = 0; k + 1 < idx.size(); ++k) {
        float w = bounds[idx[k + 1]] - bounds[idx[k]];
        out.push_back(std::isfinite(w) ? std::max(w, 0.0f) : 0.0f);
    }
    return out;
}

} // namespace

// Changes the widths in place and returns whether the index was valid, with the change the column
// really took, which can differ from the one asked for. drag_plan needs that second value to
// settle on one move for several rows.
std::pair<bool, float> share_out(std::vector<float>& widths, std::size_t index, DragMode mode,
                                 float delta) {
    if (index >= widths.size())
        return {false, 0};
    float& w = widths[index];
    const bool last = index + 1 == widths.size();
    float total = 0, smallest = std::numeric_limits<float>::infinity();
    bool bad = false;
    for (std::size_t k = index + 1; k < widths.size(); ++k) {
        total += widths[k];
        smallest = std::min(smallest, widths[k]);
        bad = bad || widths[k] <= 0;
    }
    // Here only this column changes, and the total width with it. Ctrl comes here too when nothing
    // lies to the right or a width there is zero or less, because the scaling below divides by
    // total and smallest.
    const bool alone = mode == DragMode::Shift || (mode == DragMode::Plain && last) ||
                       (mode == DragMode::Ctrl && (last || total <= 0 || bad));
    if (alone) {
        const float before = w;
        w = clamp(w + delta, MIN_COL, MAX_LEN);
        return {true, w - before};
    }
    if (mode == DragMode::Plain) {
        float& next = widths[index + 1];
        // With widths 50 and 30 a drag of 40 is cut to 24, giving 74 and 6, so the sum stays 80.
        const float applied = clamp(delta, MIN_COL - w, std::max(next - MIN_COL, MIN_COL - w));
        w += applied;
        next -= applied;
        return {true, applied};
    }
    // What the columns to the right can give before the narrowest reaches MIN_COL. For 30 and 60
    // that is 90 * (1 - 6/30) = 72; a drag of 20 then scales both by 70/90, to about 23.3 and
    // 46.7.
    const float room = total * (1 - std::min(MIN_COL / smallest, 1.0f));
    const float applied = clamp(delta, MIN_COL - w, std::max(room, MIN_COL - w));
    w += applied;
    const float factor = (total - applied) / total;
    for (std::size_t k = index + 1; k < widths.size(); ++k)
        widths[k] *= factor;
    return {true, applied};
}

std::vector<float> ResizeTarget::widths() const {
    std::vector<float> out;
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
        const float w = bounds[k + 1] - bounds[k];
        out.push_back(std::isfinite(w) ? std::max(w, 0.0f) : 0.0f);
    }
    return out;
}

DragPlan drag_plan(const ResizeTarget& t, DragMode mode, float dx, float dy) {
    dx = finite_drag(dx);
    dy = finite_drag(dy);
    std::vector<float> grid = t.widths();
    DragPlan plan;
    switch (t.kind) {
    case ResizeTarget::Kind::RowBorder:
        for (const auto& r : t.rows)
            if (r.row == t.index) {
                plan.row_heights.push_back({r.row, clamp(r.bottom - r.top + dy, MIN_ROW, MAX_LEN)});
                break;
            }
        return plan;
    case ResizeTarget::Kind::Corner: {
        const float W = t.bounds.empty() ? 0 : t.bounds.back() - t.bounds.front();
        const float H = t.rows.empty() ? 0 : t.rows.back().bottom - t.rows.front().top;
        const float sx = W > 1 ? clamp((W + dx) / W, 0.01f, 100) : 1;
        const float sy = H > 1 ? clamp((H + dy) / H, 0.01f, 100) : 1;
        // A width of 200 dragged by 50 gives a factor of 1.25. An axis that barely changes is left
        // out of the plan, so a purely vertical drag sets no widths.
        if (std::fabs(sx - 1) > 0.001f) {
            plan.widths.emplace();
            for (float w : grid)
                plan.widths->push_back(clamp(w * sx, MIN_COL, MAX_LEN));
        }
        if (std::fabs(sy - 1) > 0.001f)
            for (const auto& r : t.rows)
                plan.row_heights.push_back(
                    {r.row, clamp((r.bottom - r.top) * sy, MIN_ROW, MAX_LEN)});
        return plan;
    }
    case ResizeTarget::Kind::ColumnBorder:
        break;
    }
    if (t.index == 0) {
        if (grid.empty())
            return plan;
        // The left edge moves while the first column's right edge stays: width 100 and a drag of
        // 30 give width 70 and indent 30, and a drag of 120 stops at 94 to leave 6.
        const float w0 = grid[0];
        const float d = clamp(dx, w0 - MAX_LEN, w0 - MIN_COL);
        grid[0] = w0 - d;
        plan.widths = grid;
        plan.indent = d;
        return plan;
    }
    if (t.limits.empty()) {
        if (share_out(grid, t.index - 1, mode, dx).first)
            plan.widths = grid;
        return plan;
    }
    struct RowCut {
        std::uint32_t row;
        std::vector<float> widths;
        std::size_t column;
    };
    std::vector<RowCut> rows;
    for (const auto& [row, idx] : t.limits) {
        auto j = std::find(idx.begin(), idx.end(), t.index);
        if (j == idx.end() || j == idx.begin())
            continue;
        // widths_of reads the boundaries at these indices unchecked, so a row naming one out of
        // range is left out.
        if (std::any_of(idx.begin(), idx.end(),
                        [&](std::size_t b) { return b >= t.bounds.size(); }))
            continue;
        rows.push_back({row, widths_of(t.bounds, idx), std::size_t(j - idx.begin()) - 1});
    }
    if (rows.empty())
        return plan;
    // The first pass tries the drag on copies, and the smallest move found becomes the move for
    // all: if one row can take 30 and another only 10, both get 10.
    std::optional<float> common;
    for (const auto& r : rows) {
        auto probe = r.widths;
        auto [ok, applied] = share_out(probe, r.column, mode, dx);
        if (ok && (!common || std::fabs(applied) < std::fabs(*common)))
            common = applied;
    }
    if (!common)
        return plan;
    for (auto& r : rows) {
        share_out(r.widths, r.column, mode, *common);
        plan.row_widths.push_back({r.row, std::move(r.widths)});
    }
    return plan;
}

// The result is half-open and includes gaps between the cells. With grid_before 1 and spans 2 and
// 3, the second cell gives {3, 6}. A span of 0 counts as 1, a cell index past its row's end as one
// column after the last cell, and a missing row as column 0.
std::optional<std::pair<std::uint32_t, std::uint32_t>>
cells_column_range(const scribola_doc::Table& table,
                   const std::vector<std::pair<std::size_t, std::size_t>>& cells) {
    if (cells.empty())
        return std::nullopt;
    auto add = [](std::uint32_t a, std::uint32_t b) {
        return a > std::numeric_limits<std::uint32_t>::max() - b
                   ? std::numeric_limits<std::uint32_t>::max()
                   : a + b;
    };
    auto capped = [](std::uint32_t v) { return std::min<std::uint32_t>(v == 0 ? 1 : v, 63); };
    std::uint32_t first = std::numeric_limits<std::uint32_t>::max(), end = 0;
    for (const auto& [r, c] : cells) {
        std::uint32_t start = 0, span = 1;
        if (r < table.rows.size()) {
            const auto& row = table.rows[r];
            start = std::min<std::uint32_t>(row.props.grid_before, 63);
            for (std::size_t k = 0; k < c && k < row.cells.size(); ++k)
                start = add(start, capped(row.cells[k].props.span));
            if (c < row.cells.size())
                span = capped(row.cells[c].props.span);
        }
        first = std::min(first, start);
        end = std::max(end, add(start, span));
    }
    return std::pair{first, end};
}

} // namespace scribola_engine::cmd::table_resize
