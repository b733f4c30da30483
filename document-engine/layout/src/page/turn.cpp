// Turning placed items a quarter turn, for sections laid out in a turned frame.
#include "page_ops.hpp"

#include <algorithm>
#include <cmath>

namespace scribola_layout {

namespace {

float turn_finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Turns a point about the frame's origin, which lands on (ox, oy). With y growing downward, 1
// turns clockwise and any other value counterclockwise, so callers must rule out "no turn" first.
std::pair<float, float> turn_point(std::uint8_t d, float ox, float oy, std::pair<float, float> p) {
    const auto [x, y] = p;
    return d == 1 ? std::pair(ox - y, oy + x) : std::pair(ox + y, oy - x);
}

// A turned rectangle needs a new top-left corner, since a different corner ends up there. With d =
// 1, ox = 100, oy = 0, the box (10, 20, 30, 5) becomes (75, 10, 5, 30).
void turn_rect(std::uint8_t d, float ox, float oy, float &x, float &y, float &w, float &h) {
    const float nx = d == 1 ? ox - y - h : ox + y;
    const float ny = d == 1 ? oy + x : oy - x - w;
    const float nw = h, nh = w;
    x = turn_finite(nx), y = turn_finite(ny);
    w = std::max(turn_finite(nw), 0.0f), h = std::max(turn_finite(nh), 0.0f);
}

} // namespace

// Any d other than 1 or 2 is a plain shift by (ox, oy).
void Placed::turn(std::uint8_t d, float ox, float oy) {
    if (d != 1 && d != 2) {
        offset(ox, oy);
        return;
    }
    if (auto *l = std::get_if<Lines>(&v)) {
        const auto [x, y] = turn_point(d, ox, oy, {l->x, l->y});
        l->x = turn_finite(x), l->y = turn_finite(y);
        // Lines keep their unturned layout; only the origin moves, and this mark tells
        // turned_bounds which way the text runs.
        if (l->turn == 0) l->turn = d;
    } else if (auto *r = std::get_if<Rule>(&v)) {
        r->from = turn_point(d, ox, oy, r->from);
        r->to = turn_point(d, ox, oy, r->to);
    } else if (auto *f = std::get_if<Fill>(&v)) {
        turn_rect(d, ox, oy, f->x, f->y, f->w, f->h);
    } else if (auto *t = std::get_if<TableBox>(&v)) {
        turn_rect(d, ox, oy, t->x, t->y, t->w, t->h);
    } else if (auto *o = std::get_if<Object>(&v)) {
        turn_rect(d, ox, oy, o->x, o->y, o->w, o->h);
        const auto [ax, ay] = turn_point(d, ox, oy, {o->anchor_x, o->anchor_y});
        o->anchor_x = turn_finite(ax), o->anchor_y = turn_finite(ay);
    }
}

// Gives x, y, width and height on the page; nullopt for items that are not turned lines.
std::optional<std::array<float, 4>> Placed::turned_bounds() const {
    const auto *l = std::get_if<Lines>(&v);
    if (!l || l->turn == 0 || !l->layout) return std::nullopt;
    const auto &L = l->layout->lines;
    // An empty range holds no turned text, so it has no bounds (rather than a
    // 0 x 0 box at its origin): its callers then measure it as any other item.
    if (l->first >= L.size() || l->end < 1 || l->end - 1 >= L.size() || l->end <= l->first) return std::nullopt;
    float w = 0;
    for (std::size_t i = l->first; i < l->end; ++i) {
        const float lw = L[i].positions.empty() ? L[i].x_end - L[i].x_start : L[i].positions.back();
        if (lw == lw) w = std::max(w, lw);
    }
    float h = L[l->end - 1].top + L[l->end - 1].height - L[l->first].top;
    w = std::max(turn_finite(w), 0.0f), h = std::max(turn_finite(h), 0.0f);
    // Turn 1 stacks lines leftward from the origin, turn 2 runs text upward. From (100, 50) with w
    // = 30, h = 12, the corner is (88, 50) or (100, 20).
    const float x = l->turn == 2 ? l->x : l->x - h, y = l->turn == 2 ? l->y - w : l->y;
    return std::array<float, 4>{turn_finite(x), turn_finite(y), h, w};
}

} // namespace scribola_layout
