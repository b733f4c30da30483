// Recognising strokes as figures. Every test works on the cleaned points in
// single precision; thresholds are page points unless they are ratios.
#include "scribola_engine/ink_shapes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace scribola_engine::cmd::ink_shape {

namespace {

using P = InkPoint;
// Seed for running minima: the first real distance replaces it, and a search that finds nothing
// leaves it in place.
constexpr float INF = std::numeric_limits<float>::infinity();

float dist(P a, P b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// Distance to the segment, not to the endless line through it, because t is held between 0 and 1.
// With a = (0,0), b = (10,0) and p = (13,4), t comes out as 1.3, is clamped to 1, and the result
// is 5, measured from b.
float seg_dist(P p, P a, P b) {
    const float vx = b[0] - a[0], vy = b[1] - a[1];
    const float len2 = vx * vx + vy * vy;
    float t = 0;
    // A segment of no length would divide by zero; t then stays 0 and the result is the distance
    // to a.
    if (len2 > 0)
        t = std::clamp(((p[0] - a[0]) * vx + (p[1] - a[1]) * vy) / len2, 0.0f, 1.0f);
    return dist(p, {a[0] + t * vx, a[1] + t * vy});
}

// Unsigned angle between two directions, 0 to 180 degrees. Neither vector may have zero length, or
// the quotient is NaN; is_arrowhead and turning rule that out before they call.
float angle_deg(float ax, float ay, float bx, float by) {
    const float la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    const float q = (ax * bx + ay * by) / (la * lb);
    // Rounding can push the cosine of nearly parallel vectors just past 1, where acos would return
    // NaN, hence the clamp.
    return std::acos(std::clamp(q, -1.0f, 1.0f)) * 57.29578f;
}

// A NaN operand gives way to the other one, so one bad distance can't spoil a running maximum.
float fmax_(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }

// Gives the tests finite points of bounded size, with no two neighbours equal. Running it on its
// own output changes nothing, which lets arrow_parts clean a stroke and then pass it to recognise,
// which cleans again.
std::vector<P> clean_points(const std::vector<P>& in) {
    std::vector<P> out;
    // The cap counts input points, not kept ones; whatever a longer stroke has after the first
    // 5000 is ignored.
    const std::size_t n = std::min<std::size_t>(in.size(), 5000);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const P& p = in[i];
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || std::fabs(p[0]) >= 1e6f || std::fabs(p[1]) >= 1e6f)
            continue;
        // Compares with the last point kept, so repeats on either side of a rejected point also
        // collapse. A closing point equal to the first one survives, since they are not
        // neighbours.
        if (!out.empty() && out.back() == p)
            continue;
        out.push_back(p);
    }
    return out;
}

// Distance to the closed outline: the index wraps, so the side from the last vertex back to the
// first counts too. An empty ring gives INF, which fails any tolerance.
float ring_distance(const std::vector<P>& v, P p) {
    float best = INF;
    for (std::size_t i = 0; i < v.size(); ++i)
        best = std::min(best, seg_dist(p, v[i], v[(i + 1) % v.size()]));
    return best;
}

// Judges a shaft from s to e against a head with its tip at t and barbs ending at a and b. Angles
// are taken from the shaft's backward direction. With s = (0,0), e = t = (100,0) and barbs ending
// at (80,15) and (80,-15), both barbs are 25 long, within the allowed 5 to 50, and open at about
// 37 degrees.
bool is_arrowhead(P s, P e, P t, P a, P b) {
    const float L = dist(e, s), la = dist(a, t), lb = dist(b, t);
    // Written as !(x > 0) so that NaN is turned away along with zero; angle_deg and the ratios
    // below need real lengths.
    if (!(L > 0) || !(la > 0) || !(lb > 0))
        return false;
    const float dx = s[0] - e[0], dy = s[1] - e[1];
    const float ax = a[0] - t[0], ay = a[1] - t[1], bx = b[0] - t[0], by = b[1] - t[1];
    const float alpha = angle_deg(dx, dy, ax, ay), beta = angle_deg(dx, dy, bx, by);
    const auto len_ok = [&](float v) { return v >= 0.05f * L && v <= 0.5f * L; };
    const auto ang_ok = [](float v) { return v >= 15 && v <= 75; };
    // The cross products carry the side of the shaft on which each barb lies. Opposite signs make
    // ca * cb negative; two barbs on one side fail.
    const float ca = dx * ay - dy * ax, cb = dx * by - dy * bx;
    return len_ok(la) && ang_ok(alpha) && len_ok(lb) && ang_ok(beta) && ca * cb < 0 &&
           std::fabs(alpha - beta) <= 35 && std::max(la, lb) <= 2.5f * std::min(la, lb);
}

// Arrow in one stroke with a two-barbed head: shaft, out along one barb, back to the tip, out
// along the other. After the corner found by first_leg, the distance from the tip must rise and
// fall as exactly two separate excursions, whose furthest points become the barb ends.
std::optional<InkShape> open_head_arrow(const std::vector<P>& p) {
    const auto leg = first_leg(p);
    if (!leg)
        return std::nullopt;
    const P T = leg->corner;
    float far = 0;
    for (std::size_t i = leg->index; i < p.size(); ++i)
        far = fmax_(far, dist(p[i], T));
    // A point counts as away from the tip beyond a quarter of the furthest distance reached after
    // it. The scan starts on the tip itself, so it begins outside a run.
    const float r = 0.25f * far;
    int runs = 0;
    bool in_run = false;
    std::array<P, 2> best{};
    std::array<float, 2> best_d{-1, -1};
    float back = INF;
    for (std::size_t i = leg->index; i < p.size(); ++i) {
        const float d = dist(p[i], T);
        if (d > r) {
            if (!in_run) {
                // A third excursion means the pen did more than draw two barbs.
                if (runs == 2)
                    return std::nullopt;
                ++runs;
                in_run = true;
            }
            if (d > best_d[std::size_t(runs - 1)]) {
                best_d[std::size_t(runs - 1)] = d;
                best[std::size_t(runs - 1)] = p[i];
            }
        } else {
            in_run = false;
            // Tracks how near the pen came to the tip between the first barb and the second.
            if (runs == 1)
                back = std::min(back, d);
        }
    }
    if (runs != 2 || !(leg->length > 0))
        return std::nullopt;
    // Falling inside r ends a run but may not be near enough. With barbs of 20 and 10, r is 5
    // while the return must come within 3.5, so coming back to 4 is refused.
    if (!(back <= 0.35f * std::min(best_d[0], best_d[1])))
        return std::nullopt;
    if (!is_arrowhead(p[0], T, T, best[0], best[1]))
        return std::nullopt;
    return InkShape{InkArrow{p[0], T, true, false}};
}

// Arrow whose head is drawn as a closed triangle after the shaft. A is the point furthest from the
// tip, B the one furthest from the side T–A, and the rest of the stroke has to follow the triangle
// they form.
std::optional<InkShape> closed_head_arrow(const std::vector<P>& p) {
    const auto leg = first_leg(p);
    if (!leg)
        return std::nullopt;
    const P T = leg->corner;
    P A = T;
    float ad = -1;
    for (std::size_t i = leg->index; i < p.size(); ++i)
        if (const float d = dist(p[i], T); d > ad)
            ad = d, A = p[i];
    P B = T;
    // This start value is 0, so B moves off T only for a point that really leaves the side T–A. A
    // head that is just a line keeps B at T, and the check on m rejects it.
    float bd = seg_dist(T, T, A);
    for (std::size_t i = leg->index; i < p.size(); ++i)
        if (const float d = seg_dist(p[i], T, A); d > bd)
            bd = d, B = p[i];
    const float a = dist(A, T), b = dist(B, T), m = std::min(a, b);
    if (!(m > 0))
        return std::nullopt;
    // The pen has to finish near the tip, within 35% of the shorter side from it, for the head to
    // count as closed.
    if (dist(T, p.back()) > 0.35f * m)
        return std::nullopt;
    const std::vector<P> tri{T, A, B};
    const float tol = std::max(0.15f * a, 1.5f);
    for (std::size_t i = leg->index; i < p.size(); ++i)
        if (ring_distance(tri, p[i]) > tol)
            return std::nullopt;
    if (!is_arrowhead(p[0], T, T, A, B))
        return std::nullopt;
    return InkShape{InkArrow{p[0], T, true, false}};
}

// Douglas–Peucker step: marks the interior point furthest from the chord s–e if it strays beyond
// tol, then treats both halves the same way. The caller must already have marked s and e. The
// split point lies strictly between them, so the ranges shrink and the recursion ends.
void simplify_range(const std::vector<P>& p, std::size_t s, std::size_t e, float tol, std::vector<bool>& keep) {
    if (e <= s + 1)
        return;
    float best = -1;
    std::size_t at = s;
    for (std::size_t i = s + 1; i < e; ++i)
        if (const float d = seg_dist(p[i], p[s], p[e]); d > best)
            best = d, at = i;
    if (best > tol) {
        keep[at] = true;
        simplify_range(p, s, at, tol, keep);
        simplify_range(p, at, e, tol, keep);
    }
}

std::vector<P> simplify_polyline(const std::vector<P>& p, float tol) {
    if (p.size() <= 2)
        return p;
    std::vector<bool> keep(p.size());
    keep.front() = keep.back() = true;
    simplify_range(p, 0, p.size() - 1, tol, keep);
    std::vector<P> out;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (keep[i])
            out.push_back(p[i]);
    return out;
}

// How far the outline changes direction at vertex i: 0 when it runs straight on, 90 at a square's
// corner. A side of no length reports 0, which makes a doubled vertex an early candidate for
// removal in corner_polygon.
float turning(const std::vector<P>& v, std::size_t i) {
    const std::size_t n = v.size();
    const P a = v[(i + n - 1) % n], b = v[i], c = v[(i + 1) % n];
    const float ex = b[0] - a[0], ey = b[1] - a[1], fx = c[0] - b[0], fy = c[1] - b[1];
    if (std::hypot(ex, ey) == 0 || std::hypot(fx, fy) == 0)
        return 0;
    return angle_deg(ex, ey, fx, fy);
}

// Reduces a closed stroke to its corners. The start and end of such a stroke nearly meet, so a
// single chord between them would be useless; the stroke is cut at the point furthest from the
// start and each half is simplified on its own.
std::vector<P> corner_polygon(const std::vector<P>& p, float diag) {
    std::size_t g = 0;
    float gd = -1;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (const float d = dist(p[i], p[0]); d > gd)
            gd = d, g = i;
    const float tol = 0.05f * diag;
    const auto first = simplify_polyline(std::vector<P>(p.begin(), p.begin() + std::ptrdiff_t(g) + 1), tol);
    std::vector<P> tail(p.begin() + std::ptrdiff_t(g), p.end());
    tail.push_back(p[0]);
    const auto second = simplify_polyline(tail, tol);
    // Each half drops its last point because the other half begins with it; otherwise the ring
    // would hold both cut points twice.
    std::vector<P> ring(first.begin(), first.end() - 1);
    ring.insert(ring.end(), second.begin(), second.end() - 1);
    // Removes one vertex per pass and measures all turns again, since a removal changes the angles
    // of its neighbours. A triangle is never reduced further. The two cut points are kept by the
    // simplification even when they are no corners: a square begun in the middle of a side has a
    // turn near 0 there, and that vertex goes here.
    while (ring.size() >= 4) {
        const std::size_t n = ring.size();
        std::size_t D = 0;
        float dmin = INF;
        std::vector<float> turns(n);
        for (std::size_t i = 0; i < n; ++i) {
            turns[i] = turning(ring, i);
            if (turns[i] < dmin)
                dmin = turns[i], D = i;
        }
        std::optional<std::size_t> shortk;
        for (std::size_t k = 0; k < n; ++k)
            if (dist(ring[k], ring[(k + 1) % n]) < 0.1f * diag) {
                shortk = k;
                break;
            }
        std::size_t remove;
        if (shortk) {
            // With a side under a tenth of the diagonal something must go: the flattest vertex if
            // it turns less than 30 degrees, otherwise the flatter end of the short side. A small
            // bevel with 45 degrees at both ends thus loses one of them and becomes a single
            // corner.
            if (dmin < 30)
                remove = D;
            else
                remove = turns[*shortk] < turns[(*shortk + 1) % n] ? *shortk : (*shortk + 1) % n;
        } else {
            if (dmin >= 30)
                break;
            remove = D;
        }
        ring.erase(ring.begin() + std::ptrdiff_t(remove));
    }
    return ring;
}

// Needs exactly four vertices. Sides may lean up to 15 degrees from horizontal or vertical, and
// the two kinds must alternate round the ring.
bool is_axis_rectangle(const std::vector<P>& v) {
    int kinds[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const P a = v[i], b = v[(i + 1) % 4];
        // Folding into 0 to 180 makes a side's drawing direction irrelevant: one drawn at -90
        // degrees becomes 90, the same as its opposite.
        float deg = std::fmod(std::atan2(b[1] - a[1], b[0] - a[0]) * 57.29578f, 180.0f);
        if (deg < 0)
            deg += 180;
        if (deg <= 15 || deg >= 165)
            kinds[i] = 0;
        else if (deg >= 75 && deg <= 105)
            kinds[i] = 1;
        else
            return false;
    }
    for (std::size_t i = 0; i < 4; ++i)
        if (kinds[i] == kinds[(i + 1) % 4])
            return false;
    return true;
}

// Nearly equal sides become a square or a circle about the same centre.
void snap(float& x, float& y, float& w, float& h) {
    // A box of 100 by 90 differs by 10, within the 12 allowed, so both sides become 95 while x
    // grows by 2.5 and y shrinks by 2.5. Both sides take the same value, which the exact
    // comparison in InkShape::name depends on.
    if (std::fabs(w - h) <= 0.12f * std::max(w, h)) {
        const float s = (w + h) / 2;
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = h = s;
    }
}

InkShape ellipse_from_box(float x, float y, float w, float h) {
    snap(x, y, w, h);
    return InkShape{InkEllipse{x, y, w, h}};
}

} // namespace

std::string_view InkShape::name() const {
    if (std::holds_alternative<InkLine>(v))
        return "line";
    if (std::holds_alternative<InkArrow>(v))
        return "arrow";
    if (const auto* r = std::get_if<InkRect>(&v))
        return r->w == r->h ? "square" : "rectangle";
    if (const auto* e = std::get_if<InkEllipse>(&v))
        return e->w == e->h ? "circle" : "ellipse";
    // Reached as the last alternative; std::get throws on any other, so a new shape type needs its
    // own test above.
    return std::get<InkPolygon>(v).vertices.size() == 3 ? "triangle" : "polygon";
}

// Subtracts, so (dx, dy) is the point that becomes the origin: a line from (120,80) offset by
// (100,50) starts at (20,30). Sizes are untouched.
InkShape InkShape::offset(float dx, float dy) const {
    InkShape out = *this;
    const auto move = [&](P& p) { p[0] -= dx, p[1] -= dy; };
    if (auto* l = std::get_if<InkLine>(&out.v))
        move(l->from), move(l->to);
    else if (auto* a = std::get_if<InkArrow>(&out.v))
        move(a->from), move(a->to);
    else if (auto* r = std::get_if<InkRect>(&out.v))
        r->x -= dx, r->y -= dy;
    else if (auto* e = std::get_if<InkEllipse>(&out.v))
        e->x -= dx, e->y -= dy;
    else
        for (P& p : std::get<InkPolygon>(out.v).vertices)
            move(p);
    return out;
}

// Finds the straight run from the stroke's start to its first far corner, which the arrow tests
// take as shaft and tip. Yields nothing if that run is under 6 points long or not straight.
std::optional<FirstLeg> first_leg(const std::vector<P>& p) {
    if (p.empty())
        return std::nullopt;
    const P o = p[0];
    float reach = 0;
    for (const P& q : p)
        reach = fmax_(reach, dist(o, q));
    // Takes the first point that comes near the full reach, not the very furthest. At a reach of
    // 100, a point 97 away qualifies, so a slightly further one after a turn back doesn't become
    // the corner.
    const float threshold = reach - std::max(0.03f * reach, 2.0f);
    std::size_t j = p.size();
    for (std::size_t i = 0; i < p.size(); ++i)
        if (dist(o, p[i]) >= threshold) {
            j = i;
            break;
        }
    if (j == p.size())
        return std::nullopt;
    std::size_t best = j;
    float best_d = dist(o, p[j]);
    // Climbs on to the local peak. Dips of up to half a point are passed over as jitter, a larger
    // one ends the leg, and an equal distance moves the corner to the later point.
    for (std::size_t k = j + 1; k < p.size(); ++k) {
        const float d = dist(o, p[k]);
        if (d >= best_d)
            best = k, best_d = d;
        else if (d < best_d - 0.5f)
            break;
    }
    const float L = best_d;
    if (!(L >= 6.0f))
        return std::nullopt;
    const float tol = std::max(0.06f * L, 1.5f);
    for (std::size_t i = 0; i <= best; ++i)
        if (seg_dist(p[i], o, p[best]) > tol)
            return std::nullopt;
    return FirstLeg{best, p[best], L};
}

// Tries figures in a fixed order and returns the first that fits: line, arrows from either end,
// ellipse, polygon or rectangle, and last an ellipse with a looser limit.
std::optional<InkShape> recognise(const std::vector<P>& raw) {
    const auto p = clean_points(raw);
    const std::size_t n = p.size();
    if (n < 2)
        return std::nullopt;
    float minx = INF, miny = INF, maxx = -INF, maxy = -INF;
    for (const P& q : p) {
        minx = std::min(minx, q[0]), miny = std::min(miny, q[1]);
        maxx = std::max(maxx, q[0]), maxy = std::max(maxy, q[1]);
    }
    const float w = maxx - minx, h = maxy - miny, big = std::max(w, h), diag = std::hypot(w, h);
    if (big < 6)
        return std::nullopt;
    float len = 0;
    for (std::size_t i = 1; i < n; ++i)
        len += dist(p[i - 1], p[i]);
    const float gap = dist(p.front(), p.back());
    // A straight stroke's ends lie nearly as far apart as its path is long. Two legs of 50 at a
    // right angle have a path of 100 but a gap of 71, and so are not measured as a line.
    if (gap > 0.85f * len && gap >= 6) {
        float worst = 0;
        for (const P& q : p)
            worst = std::max(worst, seg_dist(q, p.front(), p.back()));
        if (worst <= std::max(0.06f * gap, 1.5f))
            return InkShape{InkLine{p.front(), p.back()}};
    }
    // The arrow tests expect the shaft first; the reversed copy catches strokes that began with
    // the head.
    const std::vector<P> rev(p.rbegin(), p.rend());
    if (auto a = open_head_arrow(p))
        return a;
    if (auto a = open_head_arrow(rev))
        return a;
    if (auto a = closed_head_arrow(p))
        return a;
    if (auto a = closed_head_arrow(rev))
        return a;
    // From here on only closed figures are left: a box 100 across needs a path of at least 200 and
    // ends no more than 20 apart.
    if (len < 2 * big || gap > 0.2f * big)
        return std::nullopt;
    const float a = w / 2, b = h / 2;
    float rms = INF;
    if (a > 0 && b > 0) {
        const float cx = minx + a, cy = miny + b;
        float sum = 0;
        for (const P& q : p) {
            // Error against the ellipse filling the box, as a share of the radius: 0 on the curve,
            // about 0.41 at a corner of the box. A box with no width or height skips this and
            // keeps rms at INF.
            const float e = std::hypot((q[0] - cx) / a, (q[1] - cy) / b) - 1;
            sum += e * e;
        }
        rms = std::sqrt(sum / float(n));
    }
    const bool wide_enough = w > 0.2f * big && h > 0.2f * big;
    if (wide_enough && rms < 0.06f)
        return ellipse_from_box(minx, miny, w, h);
    const auto verts = corner_polygon(p, diag);
    // The corners count only if every point of the stroke stays within 8% of the diagonal from
    // their outline.
    bool close = verts.size() >= 3;
    for (std::size_t i = 0; close && i < n; ++i)
        close = ring_distance(verts, p[i]) <= 0.08f * diag;
    if (close) {
        // The size test must come first, because is_axis_rectangle reads four vertices. A tilted
        // quadrilateral goes on and is returned as a polygon.
        if (verts.size() == 4 && is_axis_rectangle(verts)) {
            float x0 = INF, y0 = INF, x1 = -INF, y1 = -INF;
            for (const P& v : verts) {
                x0 = std::min(x0, v[0]), y0 = std::min(y0, v[1]);
                x1 = std::max(x1, v[0]), y1 = std::max(y1, v[1]);
            }
            float rx = x0, ry = y0, rw = x1 - x0, rh = y1 - y0;
            snap(rx, ry, rw, rh);
            return InkShape{InkRect{rx, ry, rw, rh}};
        }
        if (verts.size() <= 8)
            return InkShape{InkPolygon{verts}};
    }
    // Second chance for a wobbly oval that missed the strict limit and gave no polygon of up to
    // eight corners.
    if (wide_enough && rms < 0.1f)
        return ellipse_from_box(minx, miny, w, h);
    return std::nullopt;
}

// Reads one stroke as a possible piece of an arrow drawn in several, for pair_parts to combine. A
// slightly bent stroke can be offered both as a shaft and as a head.
ArrowParts arrow_parts(const std::vector<P>& raw) {
    ArrowParts out;
    const auto p = clean_points(raw);
    const auto shape = recognise(p);
    if (shape)
        if (const auto* l = std::get_if<InkLine>(&shape->v))
            out.line = std::array<P, 2>{l->from, l->to};
    if (shape)
        if (const auto* poly = std::get_if<InkPolygon>(&shape->v); poly && poly->vertices.size() == 3) {
            const auto& v = poly->vertices;
            // Any corner of a triangle could be the tip, so each is offered once with the other
            // two as barb ends.
            out.heads = {{v[0], v[1], v[2]}, {v[1], v[2], v[0]}, {v[2], v[0], v[1]}};
            return out;
        }
    const std::size_t n = p.size();
    if (n < 2)
        return out;
    // Otherwise the stroke may be a V with its tip where it strays furthest from the line between
    // its ends. A perfectly straight stroke leaves k at 0 and offers no head.
    std::size_t k = 0;
    float kd = -1;
    for (std::size_t i = 0; i < n; ++i)
        if (const float d = seg_dist(p[i], p.front(), p.back()); d > kd)
            kd = d, k = i;
    if (k == 0 || k + 1 >= n)
        return out;
    const P C = p[k];
    const float l1 = dist(C, p.front());
    if (l1 < 1)
        return out;
    // Both arms of the V must be straight, within 12% of their length or 1.5 points, whichever is
    // larger.
    for (std::size_t i = 0; i <= k; ++i)
        if (seg_dist(p[i], p.front(), C) > std::max(0.12f * l1, 1.5f))
            return out;
    const float l2 = dist(p.back(), C);
    if (l2 < 1)
        return out;
    for (std::size_t i = k; i < n; ++i)
        if (seg_dist(p[i], C, p.back()) > std::max(0.12f * l2, 1.5f))
            return out;
    out.heads = {{C, p.front(), p.back()}};
    return out;
}

// Tries each head at both ends of the shaft and keeps the valid fit whose tip lies closest to an
// end. On equal distances the earlier candidate stays.
std::optional<InkShape> pair_parts(const ArrowParts& shaft, const std::vector<ArrowHead>& heads) {
    if (!shaft.line)
        return std::nullopt;
    const P P0 = (*shaft.line)[0], Q = (*shaft.line)[1];
    // A tip may miss the end by 12% of the shaft, but at least 3 points: 12 on a shaft of 100, 3
    // on one of 20.
    const float L = dist(Q, P0), reach = std::max(0.12f * L, 3.0f);
    std::optional<InkShape> held;
    float held_d = INF;
    for (const auto& head : heads)
        for (const bool at_q : {true, false}) {
            const P end = at_q ? Q : P0, other = at_q ? P0 : Q;
            const float d = dist(head.tip, end);
            if (d > reach || (held && !(d < held_d)))
                continue;
            if (!is_arrowhead(other, end, head.tip, head.end_a, head.end_b))
                continue;
            // The arrow takes the shaft's own end point, not the head's tip, so a small gap
            // between the strokes vanishes.
            held = InkShape{InkArrow{other, end, true, false}};
            held_d = d;
        }
    return held;
}

} // namespace scribola_engine::cmd::ink_shape
