// Caret moves that follow the screen: one stop left or right within a line,
// one line up or down at a goal x, and the lines of a column selection.
#include "hit_util.hpp"

#include "scribola_doc/document.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace scribola_layout {

using scribola_doc::Pos;

VisualStep DocLayout::visual_step(const Pos &pos, bool left, std::size_t hint) const {
    VisualStep out;
    const auto at = hit::detail::locate(*this, pos, hint);
    if (!at) return out;
    const auto &L = *at->piece.lines->layout;
    const auto x = L.x_of(at->line, pos.off);
    if (!x) return out;
    // Stops closer than 0.01 pt to the caret stand at the same place.
    std::optional<std::uint64_t> best;
    float best_d = std::numeric_limits<float>::infinity();
    for (const auto o : L.line_offsets(at->line)) {
        const auto ox = L.x_of(at->line, o);
        if (!ox) continue;
        const bool ahead = left ? *ox < *x - 0.01f : *ox > *x + 0.01f;
        if (!ahead) continue;
        const float d = std::fabs(*ox - *x);
        if (!best || d < best_d) best = o, best_d = d;
    }
    if (best) {
        out.kind = VisualStep::Kind::Moved;
        out.pos = pos;
        out.pos.off = *best;
        return out;
    }
    const auto &line = L.lines[at->line];
    out.kind = VisualStep::Kind::LineEdge;
    out.start = line.start_offset, out.end = line.end_offset;
    out.last = at->line + 1 == L.lines.size();
    out.rtl = line.rtl != 0;
    return out;
}

namespace {

// Lines of the caret's own paragraph, or of the target's, that lie between
// the caret and the target in the same column. A short line there (the
// last line of a paragraph, a line ended by a break) reaches no further
// than the goal x, but a move must not jump over it.
std::vector<hit::LineHit> own_lines_between(const std::vector<hit::LineHit> &cands, bool up,
                                            const hit::LineHit &target, const Path &caret) {
    std::vector<hit::LineHit> out;
    for (const auto &c : cands) {
        if (*c.path != caret && *c.path != *target.path) continue;
        if (*c.path == *target.path && c.line == target.line) continue;
        const bool between = up ? c.top > target.top : c.top < target.top;
        if (between && c.left <= target.right && c.right >= target.left) out.push_back(c);
    }
    return out;
}

VerticalMove vertical_to(const hit::LineHit &l, float x) {
    return {hit::detail::pos_in(l.story, *l.path, l.layout->off_at_x(l.line, x - l.x)), x};
}

} // namespace

std::optional<VerticalMove> DocLayout::vertical(const Pos &pos, bool keep_goal, std::int32_t direction,
                                                std::size_t hint, float goal_x) const {
    const auto c = caret_on(pos, hint);
    if (!c || c->page >= pages.size()) return std::nullopt;
    const float x = keep_goal ? goal_x : c->x;
    const bool up = direction < 0;
    const auto lines = hit::page_lines(pages[c->page], pos.story);
    const float mid = c->y + c->height * 0.5f;
    std::vector<hit::LineHit> cands;
    cands.reserve(lines.size());
    bool in_band = false;
    for (const auto &l : lines) {
        const float centre = (l.top + l.bottom) / 2;
        const bool ok = up ? l.bottom <= mid && centre < mid - 1 : l.top >= mid && centre > mid + 1;
        if (!ok) continue;
        cands.push_back(l);
        in_band |= l.left - 2 <= x && x <= l.right + 2;
    }
    std::optional<hit::LineHit> target;
    if (in_band) {
        // The nearest line in the move direction that spans the goal x, unless
        // lines of blocks between the two (cells of a table row beside the
        // caret's cell) come first.
        const hit::LineHit *near = nullptr;
        for (const auto &l : cands) {
            if (!(l.left - 2 <= x && x <= l.right + 2)) continue;
            if (!near || (up ? l.top >= near->top : l.top < near->top)) near = &l;
        }
        auto between = hit::lines_between(cands, direction, *near, pos);
        const auto own = own_lines_between(cands, up, *near, pos.path.ix);
        between.insert(between.end(), own.begin(), own.end());
        target = between.empty() ? *near : hit::nearest_line_in_row(between, direction, x);
    } else {
        target = hit::nearest_line_in_row(cands, direction, x);
    }
    if (target) return vertical_to(*target, x);
    // Off the page's lines: one page over, its first or last line.
    if (up ? c->page == 0 : c->page + 1 >= pages.size()) return std::nullopt;
    const auto next = hit::page_lines(pages[up ? c->page - 1 : c->page + 1], pos.story);
    if (up) {
        const auto low = hit::lowest_line(next);
        if (!low) return std::nullopt;
        return vertical_to(*low, x);
    }
    const hit::LineHit *first = nullptr;
    for (const auto &l : next)
        if (!first || l.top < first->top) first = &l;
    if (!first) return std::nullopt;
    return vertical_to(*first, x);
}

std::vector<ColumnSegment> DocLayout::column_segments(const scribola_doc::Document &doc, const Pos &anchor,
                                                      const Pos &focus, std::size_t hint, std::size_t limit,
                                                      float x1, float x2) const {
    std::vector<ColumnSegment> out;
    const Pos &first = std::min(anchor, focus), &last = std::max(anchor, focus);
    const float lo = std::min(x1, x2), hi = std::max(x1, x2);
    if (!(first.story == last.story) || !std::isfinite(lo) || !std::isfinite(hi)) return out;
    for (const auto &path : doc.paths_between(first, last)) {
        for (const auto &piece : hit::para_pieces(*this, first.story, path.ix, hint)) {
            const auto *L = piece.lines->layout.get();
            if (!L) continue;
            std::size_t from = 0, to = std::numeric_limits<std::size_t>::max();
            if (path == first.path) {
                const auto l = hit::line_holding(*L, first.off);
                if (!l) continue;
                from = *l;
            }
            if (path == last.path) {
                const auto l = hit::line_holding(*L, last.off);
                if (!l) continue;
                to = *l;
            }
            for (std::uint64_t j = piece.lines->first; j < piece.lines->end && j < L->lines.size(); ++j) {
                if (j < from || j > to) continue;
                if (out.size() >= limit) return out;
                const auto a = L->off_at_x(j, lo - piece.lines->x), b = L->off_at_x(j, hi - piece.lines->x);
                Pos s{first.story, path, std::min(a, b)}, e{first.story, path, std::max(a, b)};
                out.push_back({std::move(s), std::move(e)});
            }
        }
    }
    return out;
}

} // namespace scribola_layout
