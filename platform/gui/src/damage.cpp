/*
 * Compares two scenes and returns the rectangles of the viewport that have to be painted again.
 * Both scenes are put in paint order, a shortest-edit search marks the primitives they share, and
 * what is left unmarked on either side adds its reach, clipped to its mask and the viewport. Two
 * fills that differ in their triangles alone are narrowed to the triangles that changed. The
 * rectangles are then joined down to a small number. The work is done on pointers into both
 * scenes, so neither may change during the call.
 */
#include "damage.hpp"

#include "text_impl.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <vector>

namespace gui {

namespace {

// Past this many primitives added or dropped a frame is taken as new all over:
// finding the few that stayed costs more than it saves (a list scrolled moves all).
constexpr std::size_t kMaxEdits = 64;
// The rectangles handed on; more are joined to their nearest.
constexpr std::size_t kMaxRects = 6;

bool same_vertices(const std::vector<PathVertex> &a, const std::vector<PathVertex> &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &u, const auto &v) {
        return u.position == v.position && u.edge_distance == v.edge_distance;
    });
}

bool same_segments(const std::vector<Path::Segment> &a, const std::vector<Path::Segment> &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &s, const auto &t) {
        if (s.op != t.op)
            return false;
        // Points that the op does not use are left out of the comparison: a curve has three, a
        // close none, the rest one.
        const int n = s.op == Path::Op::Curve ? 3 : s.op == Path::Op::Close ? 0 : 1;
        for (int i = 0; i < n; ++i)
            if (!(s.points[i] == t.points[i]))
                return false;
        return true;
    });
}

bool same_stroke(const std::optional<StrokeStyle> &a, const std::optional<StrokeStyle> &b) {
    if (a.has_value() != b.has_value())
        return false;
    // The check above leaves both present or both absent, so an empty a means two plain fills, and
    // b can be read when a has a value.
    return !a ||
           (a->width == b->width && a->miter_limit == b->miter_limit && a->dashes == b->dashes);
}

// Whether two primitives paint the same pixels. Texts and pictures are the
// same when they are the same object: both scenes hold them, so an address
// cannot have been reused. An icon's bytes are loaded anew every frame.
bool same_kind(const Quad &a, const Quad &b) {
    return a.bounds == b.bounds && a.radii == b.radii && a.background == b.background &&
           a.border_widths == b.border_widths && a.border_color == b.border_color &&
           a.border_style == b.border_style;
}
bool same_kind(const ShadowPrim &a, const ShadowPrim &b) {
    return a.bounds == b.bounds && a.radii == b.radii && a.shadow == b.shadow;
}
bool same_kind(const TextPrim &a, const TextPrim &b) {
    return a.layout == b.layout && a.line == b.line && a.origin == b.origin &&
           a.line_height == b.line_height && a.color == b.color;
}
bool same_kind(const ImagePrim &a, const ImagePrim &b) {
    return a.bounds == b.bounds && a.radii == b.radii && a.image == b.image;
}
bool same_kind(const SvgPrim &a, const SvgPrim &b) {
    // The bytes are compared when the pointers differ, so an icon loaded anew still counts as the
    // same. Two nulls match; one null does not.
    return a.bounds == b.bounds && a.color == b.color && a.path == b.path &&
           (a.data == b.data || (a.data && b.data && *a.data == *b.data));
}
bool same_kind(const PathPrim &a, const PathPrim &b) {
    return a.color == b.color && same_stroke(a.stroke, b.stroke) &&
           same_segments(a.path.segments, b.path.segments) &&
           same_vertices(a.path.triangles, b.path.triangles);
}

bool same(const Primitive &a, const Primitive &b) {
    // The kinds must agree before the visit, since std::get throws when b holds another type than
    // a.
    if (a.kind.index() != b.kind.index() || !(a.mask == b.mask) || a.opacity != b.opacity ||
        a.layer != b.layer)
        return false;
    return std::visit(
        [&](const auto &x) {
            using T = std::decay_t<decltype(x)>;
            return same_kind(x, std::get<T>(b.kind));
        },
        a.kind);
}

// The primitives in the order they are painted: by layer, in scene order within one.
std::vector<const Primitive *> painted_order(const Scene &scene) {
    std::vector<const Primitive *> order;
    order.reserve(scene.primitives.size());
    for (const Primitive &p : scene.primitives)
        order.push_back(&p);
    // The sort has to be stable: with layers 1, 0, 1 for A, B, C the order must be B, A, C. A swap
    // of A and C would change what covers what, and would look like an edit.
    std::stable_sort(order.begin(), order.end(),
                     [](const Primitive *a, const Primitive *b) { return a->layer < b->layer; });
    return order;
}

// Marks the elements of a common subsequence of a and b (Myers' greedy
// search for the fewest edits). False when that takes more than kMaxEdits.
bool keep_common(const std::vector<const Primitive *> &a, const std::vector<const Primitive *> &b,
                 std::vector<char> &a_kept, std::vector<char> &b_kept) {
    // The common ends need no search.
    std::size_t head = 0;
    // The marks are set here and not cleared, so both arrays must arrive zeroed and as long as
    // their lists.
    while (head < a.size() && head < b.size() && same(*a[head], *b[head]))
        a_kept[head] = b_kept[head] = 1, ++head;
    // The tail stops where the head ended, so no element is paired twice: for X against X X the
    // head takes one pair and the tail has none left.
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           same(*a[a.size() - 1 - tail], *b[b.size() - 1 - tail])) {
        a_kept[a.size() - 1 - tail] = b_kept[b.size() - 1 - tail] = 1;
        ++tail;
    }
    // Lengths of the middle parts still to be matched. They are signed because the diagonals
    // below, x - y, go negative.
    const long n = long(a.size() - head - tail), m = long(b.size() - head - tail);
    // With one side used up, what remains is purely added or purely dropped and stays unmarked. 64
    // such primitives still pass, 65 do not.
    if (n == 0 || m == 0)
        return std::size_t(n + m) <= kMaxEdits;
    const long limit = std::min<long>(n + m, long(kMaxEdits));
    const long offset = limit + 1;
    // v[offset + k] is the furthest x reached on diagonal k = x - y. The zeros matter: round 0
    // reads slot k = 1 and must start from x = 0.
    std::vector<long> v(std::size_t(2 * offset + 1), 0);
    std::vector<std::vector<long>> trace;
    long found = -1;
    for (long d = 0; d <= limit && found < 0; ++d) {
        // After d edits the diagonal has the parity of d, so k moves by two. The slots in between
        // still hold the results of round d - 1, which this round builds on.
        for (long k = -d; k <= d; k += 2) {
            // Coming from k + 1 adds one of b and leaves x alone; coming from k - 1 drops one of a
            // and moves x on by one. The neighbour that is further along wins, and a tie goes to
            // the drop.
            long x = k == -d || (k != d &&
                                 v[std::size_t(offset + k - 1)] < v[std::size_t(offset + k + 1)])
                         ? v[std::size_t(offset + k + 1)]
                         : v[std::size_t(offset + k - 1)] + 1;
            long y = x - k;
            while (x < n && y < m &&
                   same(*a[std::size_t(long(head) + x)], *b[std::size_t(long(head) + y)]))
                ++x, ++y;
            v[std::size_t(offset + k)] = x;
            // Both middles are used up. Rounds go up by one edit at a time, so the first to get
            // here has the fewest.
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
        // A copy per round is kept for the way back, where step d reads round d - 1. The limit
        // bounds this at 65 copies of at most 131 entries.
        trace.push_back(v);
    }
    // The marks of the common ends stay set here, so on false the caller must not use the arrays.
    if (found < 0)
        return false;
    // Back from the end: the diagonal stretches of each step are the kept pairs.
    long x = n, y = m;
    // For a = P Q and b = Q R the search ends at d = 2. Step 2 goes back from (2, 2) to (2, 1),
    // adding R; step 1 goes back from (2, 1) to (0, 0), dropping P, with the diagonal from (1, 0)
    // to (2, 1) after it. That marks Q as kept: a[1] and b[0].
    for (long d = found; d >= 0 && (x > 0 || y > 0); --d) {
        const long k = x - y;
        long prev_x = 0, prev_y = 0;
        if (d > 0) {
            const std::vector<long> &pv = trace[std::size_t(d - 1)];
            // This must make the same choice as the search, ties included, or the walk would
            // follow a path that was not taken.
            const long prev_k = k == -d || (k != d && pv[std::size_t(offset + k - 1)] <
                                                          pv[std::size_t(offset + k + 1)])
                                    ? k + 1
                                    : k - 1;
            prev_x = pv[std::size_t(offset + prev_k)];
            prev_y = prev_x - prev_k;
        }
        // The step from the previous end drops one of a or adds one of b;
        // the diagonal after it is kept.
        long sx = prev_x, sy = prev_y;
        // Step 0 has no edit before it, so its whole stretch back to the origin is kept.
        if (d > 0) {
            if (k - (prev_x - prev_y) == 1)
                ++sx;
            else
                ++sy;
        }
        while (x > sx && y > sy) {
            --x, --y;
            a_kept[std::size_t(long(head) + x)] = b_kept[std::size_t(long(head) + y)] = 1;
        }
        x = prev_x;
        y = prev_y;
    }
    return true;
}

Bounds round_out(Bounds b) {
    // The edges are rounded, not the size: from 1.5 to 3.2 becomes 1 to 4. Rounding the width 1.7
    // up to 2 would end at 3 and miss the last pixel.
    const float l = std::floor(b.left()), t = std::floor(b.top());
    return {{l, t}, {std::ceil(b.right()) - l, std::ceil(b.bottom()) - t}};
}

// Joins rectangles that overlap, then the pairs that cost the least area
// joined, until at most kMaxRects are left.
std::vector<Bounds> join(std::vector<Bounds> rects) {
    bool joined = true;
    while (joined) {
        joined = false;
        // The scan starts over after a join, because the grown rectangle may now overlap one
        // already passed. Each join removes a rectangle, so this ends.
        for (std::size_t i = 0; i < rects.size() && !joined; ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                if (rects[i].intersects(rects[j])) {
                    rects[i] = unite(rects[i], rects[j]);
                    rects.erase(rects.begin() + long(j));
                    joined = true;
                    break;
                }
    }
    while (rects.size() > kMaxRects) {
        std::size_t bi = 0, bj = 1;
        float best = -1;
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                // The cost is the area repainted for nothing. Two 10 by 10 squares side by side
                // cost 0; with a gap of 10 between them, 300 - 200 = 100. Overlaps are already
                // joined, so a negative best can stand for no pair yet.
                const float cost =
                    area_of(unite(rects[i], rects[j])) - area_of(rects[i]) - area_of(rects[j]);
                if (best < 0 || cost < best)
                    best = cost, bi = i, bj = j;
            }
        rects[bi] = unite(rects[bi], rects[bj]);
        // bj is greater than bi, so erasing it leaves bi pointing at the joined rectangle.
        rects.erase(rects.begin() + long(bj));
        // A joined pair may now overlap a third.
        for (std::size_t j = 0; j < rects.size(); ++j)
            if (j != bi && rects[bi].intersects(rects[j])) {
                rects[bi] = unite(rects[bi], rects[j]);
                rects.erase(rects.begin() + long(j));
                // Erasing an entry before the joined one moves that one down by a place.
                if (j < bi)
                    --bi;
                // Wraps to 0 at the loop's increment, so the grown rectangle is tested against all
                // the others again.
                j = std::size_t(-1);
            }
    }
    return rects;
}

// Two fills of triangles that differ in their triangles alone: the same
// colour, clip, opacity and layer, no outline.
bool fills_alike(const Primitive &a, const Primitive &b) {
    const auto *p = std::get_if<PathPrim>(&a.kind), *q = std::get_if<PathPrim>(&b.kind);
    return p && q && !p->stroke && !q->stroke && p->color == q->color && a.mask == b.mask &&
           a.opacity == b.opacity && a.layer == b.layer && !p->path.triangles.empty() &&
           !q->path.triangles.empty() && same_segments(p->path.segments, q->path.segments);
}

bool same_triangle(const PathVertex *u, const PathVertex *v) {
    for (int i = 0; i < 3; ++i)
        if (!(u[i].position == v[i].position) || u[i].edge_distance != v[i].edge_distance)
            return false;
    return true;
}

// Mixes the bits of the nine floats in vertex order. The hash is a key for sorting and grouping;
// same_triangle decides on equality, so a collision costs time and does not hide a change.
std::uint64_t triangle_hash(const PathVertex *v) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < 3; ++i)
        for (float f : {v[i].position.x, v[i].position.y, v[i].edge_distance}) {
            h ^= std::bit_cast<std::uint32_t>(f);
            h *= 0x100000001b3ull;
            h ^= h >> 29;
        }
    return h;
}

// The box stays empty until the first triangle is added, which is how changed_triangles reports
// that nothing differs.
void add_triangle(std::optional<Bounds> &box, const PathVertex *v) {
    for (int i = 0; i < 3; ++i) {
        const Bounds dot{v[i].position, {0, 0}};
        box = box ? unite(*box, dot) : dot;
    }
}

// Where two fills of triangles differ. A fill paints the union of its
// triangles (each is added turning the same way), so the order they come in
// does not matter: only the triangles one has and the other lacks change
// pixels. A stroke that grows keeps its earlier triangles, in another place
// of the list where the joins and caps follow its segments.
std::optional<Bounds> changed_triangles(const std::vector<PathVertex> &a,
                                        const std::vector<PathVertex> &b) {
    const std::size_t n = a.size() / 3, m = b.size() / 3;
    std::size_t head = 0, tail = 0;
    while (head < n && head < m && same_triangle(&a[3 * head], &b[3 * head]))
        ++head;
    while (tail < n - head && tail < m - head &&
           same_triangle(&a[3 * (n - 1 - tail)], &b[3 * (m - 1 - tail)]))
        ++tail;
    // v points at the first of three vertices in the caller's list, so the list must not be
    // resized while these are in use.
    struct Keyed {
        std::uint64_t hash;
        const PathVertex *v;
    };
    // Sorts the part between the common ends by hash, so that the two lists can be walked side by
    // side instead of searching one for every triangle of the other.
    auto keyed = [&](const std::vector<PathVertex> &t, std::size_t count) {
        std::vector<Keyed> out;
        out.reserve(count - head - tail);
        for (std::size_t i = head; i < count - tail; ++i)
            out.push_back({triangle_hash(&t[3 * i]), &t[3 * i]});
        std::sort(out.begin(), out.end(),
                  [](const Keyed &x, const Keyed &y) { return x.hash < y.hash; });
        return out;
    };
    const std::vector<Keyed> x = keyed(a, n), y = keyed(b, m);
    std::optional<Bounds> box;
    std::size_t i = 0, j = 0;
    while (i < x.size() || j < y.size()) {
        // The smaller hash has no partner on the other side, since both lists are sorted. Its
        // triangle is part of the difference.
        if (j == y.size() || (i < x.size() && x[i].hash < y[j].hash)) {
            add_triangle(box, x[i++].v);
        } else if (i == x.size() || y[j].hash < x[i].hash) {
            add_triangle(box, y[j++].v);
        } else {
            // The same hash: the run of it on each side, matched where alike.
            const std::uint64_t h = x[i].hash;
            std::size_t ie = i, je = j;
            while (ie < x.size() && x[ie].hash == h)
                ++ie;
            while (je < y.size() && y[je].hash == h)
                ++je;
            // Each triangle is matched at most once, so repeats are counted: T T against T leaves
            // one T over, which goes into the box.
            std::vector<char> used(je - j, 0);
            for (std::size_t k = i; k < ie; ++k) {
                bool found = false;
                for (std::size_t l = j; l < je && !found; ++l)
                    if (!used[l - j] && same_triangle(x[k].v, y[l].v))
                        used[l - j] = 1, found = true;
                if (!found)
                    add_triangle(box, x[k].v);
            }
            for (std::size_t l = j; l < je; ++l)
                if (!used[l - j])
                    add_triangle(box, y[l].v);
            i = ie, j = je;
        }
    }
    return box;
}

} // namespace

// Gives the logical and ink boxes in scene coordinates, unrounded. Without a Pango layout it
// returns false and leaves both outputs as they were.
bool text_extents(const TextPrim &t, Bounds &logical, Bounds &ink) {
    PangoLayout *layout = t.layout && t.layout->impl ? t.layout->impl->layout
                          : t.line && t.line->impl   ? line_layout(*t.line)
                                                     : nullptr;
    if (!layout)
        return false;
    PangoRectangle i{}, l{};
    pango_layout_get_extents(layout, &i, &l);
    // Pango measures in units of 1/PANGO_SCALE. With that at 1024 and a layout scale of 0.5, a
    // width of 20480 becomes 10. Text given as a line takes a scale of 1.
    const float k = (t.layout && t.layout->impl ? t.layout->impl->scale : 1.f) / PANGO_SCALE;
    auto place = [&](const PangoRectangle &r) {
        return Bounds{{t.origin.x + float(r.x) * k, t.origin.y + float(r.y) * k},
                      {float(r.width) * k, float(r.height) * k}};
    };
    logical = place(l);
    ink = place(i);
    return true;
}

// A box around what the primitive may paint, before its mask is applied. No value means the reach
// is unknown, as for text without a layout; scene_damage then falls back on the mask.
std::optional<Bounds> primitive_reach(const Primitive &p) {
    const auto &kind = p.kind;
    if (auto *t = std::get_if<TextPrim>(&kind)) {
        PangoLayout *layout = t->layout && t->layout->impl ? t->layout->impl->layout
                              : t->line && t->line->impl   ? line_layout(*t->line)
                                                           : nullptr;
        if (!layout)
            return std::nullopt;
        PangoRectangle ink{}, logical{};
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        // Takes in both boxes, because glyphs can overhang the logical one and ink can be smaller
        // than it.
        const int left = std::min(ink.x, logical.x), top = std::min(ink.y, logical.y);
        const int right = std::max(ink.x + ink.width, logical.x + logical.width),
                  bottom = std::max(ink.y + ink.height, logical.y + logical.height);
        const float k = t->layout && t->layout->impl ? t->layout->impl->scale : 1.f;
        if (k != 1.f) {
            // Scaled edges are rounded outwards relative to the origin: 3 to 9 at scale 0.5 is 1.5
            // to 4.5 and becomes 1 to 5. The origin may still be fractional, so the caller rounds
            // again.
            const float l = std::floor(float(left) * k), u = std::floor(float(top) * k);
            return Bounds{{t->origin.x + l, t->origin.y + u},
                          {std::ceil(float(right) * k) - l, std::ceil(float(bottom) * k) - u}};
        }
        return Bounds{{t->origin.x + float(left), t->origin.y + float(top)},
                      {float(right - left), float(bottom - top)}};
    }
    if (auto *q = std::get_if<Quad>(&kind))
        return q->bounds;
    if (auto *im = std::get_if<ImagePrim>(&kind))
        return im->bounds;
    if (auto *sv = std::get_if<SvgPrim>(&kind))
        return sv->bounds;
    if (auto *sh = std::get_if<ShadowPrim>(&kind)) {
        const Bounds b = sh->bounds.offset(sh->shadow.offset);
        // Spread 2 with blur 8 grows each side by 6. Spread -10 with blur 8 would give -6, which
        // is held at 0, so the box does not shrink.
        const float grow = std::max(0.f, sh->shadow.spread + sh->shadow.blur / 2);
        return Bounds{{b.left() - grow, b.top() - grow},
                      {b.size.width + 2 * grow, b.size.height + 2 * grow}};
    }
    if (auto *path = std::get_if<PathPrim>(&kind)) {
        const Bounds b = path->path.bounds();
        if (!path->stroke)
            return b;
        // A miter reaches out at most the limit times half the width.
        const float grow = path->stroke->width / 2 * std::max(1.f, path->stroke->miter_limit);
        // With width 4 a miter limit of 10 adds 20 on each side; a limit below 1 still adds half
        // the width, 2.
        return Bounds{{b.left() - grow, b.top() - grow},
                      {b.size.width + 2 * grow, b.size.height + 2 * grow}};
    }
    return std::nullopt;
}

// A primitive that moved is unkept in both scenes, so it damages the place it left and the place
// it came to. When the edits are too many, everything is set and rects stays empty.
Damage scene_damage(const Scene &before, const Scene &after, Size viewport) {
    const Bounds whole{{0, 0}, viewport};
    const std::vector<const Primitive *> a = painted_order(before), b = painted_order(after);
    std::vector<char> a_kept(a.size(), 0), b_kept(b.size(), 0);
    Damage damage;
    if (!keep_common(a, b, a_kept, b_kept)) {
        damage.everything = true;
        return damage;
    }
    std::vector<Bounds> rects;
    auto add_reach = [&](const Primitive &p, Bounds reach) {
        // The order matters. The reach gains a pixel on each side, is cut to the mask, and is then
        // rounded out so that pixels the mask covers in part still count: 10 to 20 under a mask
        // ending at 15.5 becomes 9 to 16. The viewport cuts last.
        reach = round_out(Bounds{{reach.left() - 1, reach.top() - 1},
                                 {reach.size.width + 2, reach.size.height + 2}}
                              .intersect(p.mask))
                    .intersect(whole);
        if (!reach.empty())
            rects.push_back(reach);
    };
    auto add = [&](const Primitive &p) {
        if (p.mask.empty())
            return;
        if (auto r = primitive_reach(p))
            add_reach(p, *r);
        else
            add_reach(p, p.mask);
    };
    // A fill that changed only some of its triangles, where nothing kept lies
    // between its two frames, damages where those are.
    std::vector<std::size_t> a_run(a.size()), b_run(b.size());
    for (std::size_t i = 0, run = 0; i < a.size(); ++i)
        a_run[i] = a_kept[i] ? ++run : run;
    for (std::size_t i = 0, run = 0; i < b.size(); ++i)
        b_run[i] = b_kept[i] ? ++run : run;
    std::vector<char> a_done(a.size(), 0);
    for (std::size_t j = 0; j < b.size(); ++j) {
        if (b_kept[j])
            continue;
        bool paired = false;
        for (std::size_t i = 0; i < a.size() && !paired; ++i) {
            // a_done lets an old fill serve as partner once; a second new fill has to find another
            // or be added whole.
            if (a_kept[i] || a_done[i] || a_run[i] != b_run[j] || !fills_alike(*a[i], *b[j]))
                continue;
            a_done[i] = 1;
            paired = true;
            // No box means the same triangles in another order: the pair is settled and adds no
            // damage. The masks are equal, so clipping to that of b serves both.
            if (auto box = changed_triangles(std::get<PathPrim>(a[i]->kind).path.triangles,
                                             std::get<PathPrim>(b[j]->kind).path.triangles))
                add_reach(*b[j], *box);
        }
        if (!paired)
            add(*b[j]);
    }
    // Old primitives without a partner are gone or changed, and the pixels they covered need
    // painting again.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a_kept[i] && !a_done[i])
            add(*a[i]);
    damage.rects = join(std::move(rects));
    return damage;
}

} // namespace gui
