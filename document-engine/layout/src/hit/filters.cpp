// Line filters and choices of hit testing and vertical moves: floating-table
// boxes, turned text nearest to a point, and the lines of the next row.
#include "hit_util.hpp"

#include <algorithm>
#include <limits>

namespace scribola_layout::hit {

namespace {

// Equal paths do not count, so a table's own path is not taken as lying inside that table.
bool proper_prefix(const Path &a, const Path &b) {
    return a.size() < b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Whether a and b first differ at a cell index (another cell of the same row).
bool sibling_cells(const Path &a, const Path &b) {
    const std::size_t n = std::min(a.size(), b.size());
    const auto [ia, ib] = std::mismatch(a.begin(), a.begin() + std::ptrdiff_t(n), b.begin());
    // Equal paths, or one path leading to the other, have no differing index and so are not
    // siblings.
    if (ia == a.begin() + std::ptrdiff_t(n)) return false;
    // Path indexes go in threes with the cell third: {4,0,1,0} and {4,0,2,0} first differ at index
    // 2 and are siblings, while {4,0,1,0} and {4,1,1,0} differ at index 1, the row, and are not.
    return std::size_t(ia - a.begin()) % 3 == 2;
}

Rect unite(const Rect &a, const Rect &b) {
    const float x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    const float r = std::max(a.x + a.width, b.x + b.width), btm = std::max(a.y + a.height, b.y + b.height);
    Rect u{x, y, std::max(r - x, 0.0f), std::max(btm - y, 0.0f)};
    for (float *v : {&u.x, &u.y, &u.width, &u.height}) *v = detail::finite0(*v);
    return u;
}

// r holds x, y, width and height; a point inside gives 0. For {10, 10, 20, 20} and the point (33,
// 34), dx is 3 and dy is 4, so the distance is 5.
float rect_distance(const std::array<float, 4> &r, float x, float y) {
    const float dx = std::max({r[0] - x, x - (r[0] + r[2]), 0.0f});
    const float dy = std::max({r[1] - y, y - (r[1] + r[3]), 0.0f});
    return std::hypot(dx, dy);
}

float row_distance(const LineHit &l, float x) { return std::max({l.left - x, x - l.right, 0.0f}); }

} // namespace

// True as soon as one listed table that contains the path misses the point, so text in nested
// floating tables needs the point inside each of their boxes. Edges count as inside, and a path in
// none of the tables is never outside.
bool outside_boxes(std::span<const TableBounds> boxes, float x, float y, const Path &path) {
    for (const auto &b : boxes) {
        if (!b.path || !proper_prefix(*b.path, path)) continue;
        const Rect &r = b.rect;
        const bool inside = x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
        if (!inside) return true;
    }
    return false;
}

bool no_filter(const Path &) { return false; }

// Each entry points at a path in floating_tables, so that storage must outlive the result. A table
// with no body box among the items gets no entry and therefore filters nothing.
std::vector<TableBounds> table_bounds(std::span<const Path> floating_tables, std::span<const Placed> items) {
    std::vector<TableBounds> out;
    for (const auto &p : floating_tables) {
        std::optional<Rect> r;
        for (const auto &item : items) {
            const auto *t = std::get_if<Placed::TableBox>(&item.v);
            if (!t || !t->story.is_body || t->path != p) continue;
            const Rect box{t->x, t->y, t->w, t->h};
            r = r ? unite(*r, box) : box;
        }
        if (r) out.push_back({&p, *r});
    }
    return out;
}

namespace detail {

// Maps the page point into the text's own axes: u runs along a line, v across the lines. With turn
// 1 lines run down the page and stack leftwards, so a point 5 left of l.x and 30 below l.y has v =
// 5 and u = 30; any other turn is read as running up and stacking rightwards.
std::optional<scribola_doc::Pos> turned_pos(const Placed::Lines &l, float x, float y) {
    if (!l.layout) return std::nullopt;
    const auto &L = l.layout->lines;
    if (l.first >= L.size()) return std::nullopt;
    const bool down = l.turn == 1;
    const float u = down ? y - l.y : l.y - y;
    const float v = down ? l.x - x : x - l.x;
    // The piece may begin partway through the layout, so line tops are measured from its first
    // line, not from the layout's start.
    const float first_top = L[l.first].top;
    std::size_t best = l.first;
    float best_d = std::numeric_limits<float>::infinity();
    for (std::uint64_t i = l.first; i < l.end && i < L.size(); ++i) {
        const float t = L[i].top - first_top;
        const float d = std::max({t - v, v - (t + L[i].height), 0.0f});
        // The strict comparison gives a point on the shared edge of two lines to the earlier one.
        if (i == l.first || d < best_d) best = i, best_d = d;
    }
    return pos_in(l.story, l.path, l.layout->off_at_x(best, u));
}

} // namespace detail

// Picks the turned text whose box is nearest, however far away, then lets turned_pos find the line
// and offset. DocLayout::hit calls it first with the floating-table filter, then with no_filter,
// so a point outside those tables can still land in their text. An empty exclude keeps everything.
std::optional<scribola_doc::Pos> hit_placed(const Page &page, scribola_doc::StoryRef story, const Exclude &exclude,
                                            float x, float y) {
    const Placed::Lines *best = nullptr;
    float best_d = 0;
    for (const auto list : page_items(page, story)) {
        for (const auto &item : list) {
            const auto *l = std::get_if<Placed::Lines>(&item.v);
            if (!l || !detail::of_story(*l, story)) continue;
            const auto r = item.turned_bounds();
            if (!r || (exclude && exclude(l->path))) continue;
            const float d = rect_distance(*r, x, y);
            if (!best || d < best_d) best = l, best_d = d;
        }
    }
    if (!best) return std::nullopt;
    return detail::turned_pos(*best, x, y);
}

// Works in two passes: the first finds the row next to be entered, by the largest top when moving
// up and the smallest when moving down; the second picks the line in that row nearest to x.
std::optional<LineHit> nearest_line_in_row(std::span<const LineHit> lines, std::int32_t direction, float x) {
    if (lines.empty()) return std::nullopt;
    const bool up = direction < 0;
    const LineHit *ref = &lines[0];
    for (const auto &l : lines)
        if (up ? l.top >= ref->top : l.top < ref->top) ref = &l;
    const LineHit *best = nullptr;
    float best_d = 0;
    for (const auto &l : lines) {
        // From the reference paragraph only the reference line itself may compete, while sibling
        // cells offer all their lines.
        const bool same = *l.path == *ref->path && l.line == ref->line;
        if (!same && !sibling_cells(*l.path, *ref->path)) continue;
        const float d = row_distance(l, x);
        // Lines stacked in one cell often tie at distance 0, so the tie goes to the line met first
        // in the direction of the move: moving down, a top of 100 beats 114.
        if (!best || d < best_d || (d == best_d && (up ? l.top > best->top : l.top < best->top)))
            best = &l, best_d = d;
    }
    if (!best) return std::nullopt;
    return *best;
}

// Keeps the candidates that lie on the near side of the target's top and whose paths sort strictly
// between those of the caret and the target, whichever of the two comes first.
std::vector<LineHit> lines_between(std::span<const LineHit> candidates, std::int32_t direction,
                                   const LineHit &target, const scribola_doc::Pos &caret) {
    std::vector<LineHit> out;
    const Path &P = caret.path.ix, &V = *target.path;
    const Path &lo = std::min(P, V), &hi = std::max(P, V);
    const float t = target.top;
    for (const auto &c : candidates) {
        const bool between = direction < 0 ? c.top > t : c.top < t;
        if (!between) continue;
        const Path &Q = *c.path;
        // Both ends are excluded: with the caret in {2} and the target in {5}, a line in {3}
        // stays, while other lines of {2} or {5} drop out.
        if (!(lo < Q && Q < hi)) continue;
        // Cells beside the caret or the target can sort between them, yet they belong to the same
        // row rather than to one in between.
        if (sibling_cells(P, Q) || sibling_cells(V, Q)) continue;
        out.push_back(c);
    }
    return out;
}

std::optional<LineHit> lowest_line(std::span<const LineHit> lines) {
    const LineHit *best = nullptr;
    // On equal tops the later line wins, and an empty span gives no line.
    for (const auto &l : lines)
        if (!best || l.top >= best->top) best = &l;
    if (!best) return std::nullopt;
    return *best;
}

} // namespace scribola_layout::hit
