// The connection sites of a shape's outline, and connectors re-routed to the
// sites they are glued to when a shape or group moves.
#include "scribola_doc/connector_sites.hpp"

#include <cmath>
#include <map>

#include "scribola_doc/connector.hpp"

namespace scribola_doc::connector {

namespace {

using graphic::ShapeKind;

float finite_or_zero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// The turn reduced into [0, 360), 0 when not finite.
float normal_angle(float deg) {
    if (!std::isfinite(deg))
        return 0;
    float a = std::fmod(deg, 360.0f);
    if (a < 0)
        a += 360.0f;
    // Written as a negation so that NaN would fail it too. It also catches rounding: a turn of
    // -1e-9 plus 360 becomes exactly 360 as a float, which lies outside the range, and so turns
    // into 0.
    if (!(a >= 0 && a < 360.0f))
        a = 0;
    return a;
}

bool is_connector(ShapeKind k) {
    return k == ShapeKind::StraightConnector || k == ShapeKind::ElbowConnector ||
           k == ShapeKind::CurvedConnector;
}

} // namespace

// The flips are applied before the turn, so they mirror along the shape's own axes and not those
// of the page; swapping the two steps would send a flipped, turned shape the wrong way. With a
// turn of 90, an offset of (10, 0) lands at the centre plus (0, 10), and with flip_h at the centre
// plus (0, -10).
Point turned_offset(Point centre, float dx, float dy, Placement place) {
    if (place.flip_h)
        dx = -dx;
    if (place.flip_v)
        dy = -dy;
    const double a = normal_angle(place.rotation) * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    return {static_cast<float>(centre.x + c * dx - s * dy), static_cast<float>(centre.y + s * dx + c * dy)};
}

std::vector<Point> transformed_points(std::vector<Point> points, Point centre, Placement place) {
    for (Point& p : points)
        p = turned_offset(centre, p.x - centre.x, p.y - centre.y, place);
    return points;
}

// Sites are given in the box's own space, from (0, 0) to (w, h), before flips and turn. A
// connector end stores its site as an index into this list, so changing the order or dropping an
// entry moves connectors that are already glued.
std::vector<Point> sites(ShapeKind kind, float w, float h) {
    w = finite_or_zero(w);
    h = finite_or_zero(h);
    const float hw = w / 2, hh = h / 2, k = 0.70710677f;
    switch (kind) {
    // The diagonal sites lie on the curve at 45 degrees, with k as the sine and cosine: a box of
    // 100 by 60 puts site 1 at about (14.6, 8.8).
    case ShapeKind::Ellipse:
        return {{hw, 0}, {hw - hw * k, hh - hh * k}, {0, hh}, {hw - hw * k, hh + hh * k},
                {hw, h}, {hw + hw * k, hh + hh * k}, {w, hh}, {hw + hw * k, hh - hh * k}};
    // Sites 1 and 5 are the middles of the slanted sides, a quarter and three quarters of the way
    // across at half the height.
    case ShapeKind::Triangle:
        return {{hw, 0}, {hw / 2, hh}, {0, h}, {hw, h}, {w, h}, {hw * 1.5f, hh}};
    case ShapeKind::RightTriangle:
        return {{0, 0}, {0, hh}, {0, h}, {hw, h}, {w, h}, {hw, hh}};
    case ShapeKind::Line:
    case ShapeKind::StraightConnector:
    case ShapeKind::ElbowConnector:
    case ShapeKind::CurvedConnector:
        return {{0, 0}, {w, h}};
    default:
        return {{hw, 0}, {0, hh}, {hw, h}, {w, hh}};
    }
}

// Takes a site from sites() and turns it about the middle of the box, giving a point in the space
// that box.x and box.y are in. An index past the list gives nothing, and so does a position that
// is not finite: bad sizes become 0 beforehand, but bad x and y are only caught at the end.
std::optional<Point> site_point(ShapeKind kind, Box box, Placement place, std::uint32_t index) {
    auto list = sites(kind, box.w, box.h);
    if (index >= list.size())
        return std::nullopt;
    const float w = finite_or_zero(box.w), h = finite_or_zero(box.h);
    Point p = turned_offset({box.x + w / 2, box.y + h / 2}, list[index].x - w / 2, list[index].y - h / 2, place);
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return std::nullopt;
    return p;
}

std::optional<NearestSite> nearest_site(ShapeKind kind, Box box, Placement place, float px,
                                        float py) {
    std::optional<NearestSite> best;
    const auto count = static_cast<std::uint32_t>(sites(kind, box.w, box.h).size());
    for (std::uint32_t i = 0; i < count; ++i) {
        auto p = site_point(kind, box, place, i);
        if (!p)
            continue;
        const float d = std::hypot(p->x - px, p->y - py);
        // The strict comparison keeps the lower index when two sites are equally near, as happens
        // with the coinciding sites of a box of zero size.
        if (!best || d < best->distance)
            best = NearestSite{p->x, p->y, i, d};
    }
    return best;
}

// Works in two passes: the first notes where each shape with an id sits, the second moves the
// connectors to fit. Positions are kept in the group's child space, and the result tells whether
// any connector was changed.
bool reroute_group(para::InlineObject& obj) {
    auto* g = obj.as<para::InlineObject::Group>();
    if (!g || g->children.empty())
        return false;
    // How much larger the group is drawn than its child space: a width of 100 over a child width
    // of 200 gives 0.5. A child size that is zero, negative or not finite counts as unscaled.
    auto scale = [](float size, float child) {
        size = finite_or_zero(size);
        return std::isfinite(child) && child > 0 ? size / child : 1.0f;
    };
    const float sx = scale(g->w, g->ch_w), sy = scale(g->h, g->ch_h);

    struct Anchor {
        ShapeKind kind;
        Box box;
        Placement place;
    };
    std::map<std::uint32_t, Anchor> anchors;
    for (const auto& c : g->children) {
        auto* s = c.obj.as<para::InlineObject::Shape>();
        // An id of 0 cannot be glued to, and when two children share an id the first one wins. The
        // boxes are copies taken before the second pass, so a connector glued to another connector
        // follows the place that one had before this call.
        if (!s || s->extra.id == 0 || anchors.count(s->extra.id))
            continue;
        anchors.emplace(s->extra.id,
                        Anchor{s->kind,
                               {c.x, c.y, s->w, s->h},
                               {normal_angle(s->float_.rot), s->float_.flip_h, s->float_.flip_v}});
    }

    bool changed = false;
    for (auto& c : g->children) {
        auto* s = c.obj.as<para::InlineObject::Shape>();
        if (!s || !is_connector(s->kind))
            continue;
        // An end whose id is not among the group's shapes, or whose site is out of range, counts
        // as not glued and so keeps its place.
        auto glued = [&](const std::optional<ConnEnd>& end) -> std::optional<Point> {
            if (!end)
                return std::nullopt;
            auto it = anchors.find(end->id);
            if (it == anchors.end())
                return std::nullopt;
            return site_point(it->second.kind, it->second.box, it->second.place, end->site);
        };
        std::optional<Point> a = glued(s->extra.start), b = glued(s->extra.end);
        // An end that is not glued stays where it is now, worked out in group space.
        auto current = [&](bool start) -> std::optional<Point> {
            // The result is divided by both scales below, so a scale that is zero or not finite
            // leaves the end unknown and the connector is skipped.
            if (!(sx > 0 && std::isfinite(sx) && sy > 0 && std::isfinite(sy)))
                return std::nullopt;
            const float w = s->w * sx, h = s->h * sy;
            const float cx = c.x * sx + w / 2, cy = c.y * sy + h / 2;
            const float fx = s->float_.flip_h ? -1.0f : 1.0f, fy = s->float_.flip_v ? -1.0f : 1.0f;
            const float sign = start ? -1.0f : 1.0f;
            // The turn is done at drawn size, since turning in a child space with unequal scales
            // would skew the line; the point is then scaled back. The start is the corner at minus
            // half the size and the end the opposite one. The flips are already in fx and fy, so
            // only the rotation is passed on.
            Point p = turned_offset({cx, cy}, sign * fx * w / 2, sign * fy * h / 2, {s->float_.rot});
            return Point{p.x / sx, p.y / sy};
        };
        const bool both = a && b;
        if (!a)
            a = current(true);
        if (!b)
            b = current(false);
        if (!a || !b)
            continue;
        if (!std::isfinite(a->x) || !std::isfinite(a->y) || !std::isfinite(b->x) ||
            !std::isfinite(b->y))
            continue;
        // The limit is measured at drawn size and applies when at least one end was worked out
        // from the present place; a connector with both ends glued may be longer.
        if (!both && (std::fabs(b->x - a->x) * sx > 4000 || std::fabs(b->y - a->y) * sy > 4000))
            continue;
        // A box has no direction, so the flips carry it: a start at (50, 10) and an end at (20,
        // 40) give x 20, y 10, w 30, h 30 with flip_h set. The two ends are then fully described,
        // which is why the rotation has to be reset to 0.
        const float nx = std::min(a->x, b->x), ny = std::min(a->y, b->y);
        const float nw = std::fabs(b->x - a->x), nh = std::fabs(b->y - a->y);
        const bool fh = b->x < a->x, fv = b->y < a->y;
        auto near = [](float u, float v) { return std::fabs(u - v) < 0.01f; };
        // A connector already in place within 0.01 is left alone, so rounding in the scaling does
        // not report a change on each call.
        if (near(nx, c.x) && near(ny, c.y) && near(nw, s->w) && near(nh, s->h) &&
            fh == s->float_.flip_h && fv == s->float_.flip_v && s->float_.rot == 0)
            continue;
        c.x = nx;
        c.y = ny;
        s->w = nw;
        s->h = nh;
        s->float_.flip_h = fh;
        s->float_.flip_v = fv;
        s->float_.rot = 0;
        changed = true;
    }
    return changed;
}

} // namespace scribola_doc::connector
