// Shapes as display items: presets handed to the consumers whole, lines and
// connectors as stroked paths with arrowheads, freeforms and ink strokes as
// filled paths and polylines. Everything is drawn unturned; the caller wraps
// the items for the shape's spin.
#include <algorithm>
#include <cmath>

#include "scribola_layout/display.hpp"

namespace scribola_layout::display {

namespace {

using scribola_doc::drawing::ShapeKind;

constexpr float kArrowMin = 7.0f;     // shortest arrowhead
constexpr float kArrowSpread = 0.45f; // half width as a share of its length

// An outline width as an arrowhead sees it: 3.5 widths long, never under 7.
float shape_arrow_length(float width) {
    if (!std::isfinite(width))
        return kArrowMin;
    return std::max(3.5f * std::clamp(width, 0.25f, 200.0f), kArrowMin);
}

Draw::SegPath shape_triangle(Point tip, Point base, Point across, float half, Rgb color) {
    Draw::SegPath p;
    p.segs = {{PathSeg::Move{tip.x, tip.y}},
              {PathSeg::Line{base.x + half * across.x, base.y + half * across.y}},
              {PathSeg::Line{base.x - half * across.x, base.y - half * across.y}},
              {PathSeg::Close{}}};
    p.fill = Paint{Paint::Solid{color, 1}};
    return p;
}

// A connector's path moved by (dx, dy) from its box into page space.
void shape_move_by(std::vector<PathSeg>& segs, float dx, float dy) {
    for (auto& seg : segs) {
        if (auto* m = std::get_if<PathSeg::Move>(&seg.seg)) {
            m->x += dx, m->y += dy;
        } else if (auto* l = std::get_if<PathSeg::Line>(&seg.seg)) {
            l->x += dx, l->y += dy;
        } else if (auto* c = std::get_if<PathSeg::Cubic>(&seg.seg)) {
            c->x1 += dx, c->y1 += dy, c->x2 += dx, c->y2 += dy, c->x += dx, c->y += dy;
        }
    }
}

bool is_line_kind(ShapeKind k) {
    return k == ShapeKind::Line || k == ShapeKind::StraightConnector ||
           k == ShapeKind::ElbowConnector || k == ShapeKind::CurvedConnector;
}

void line_and_connector(ShapeKind kind, const Box& box, std::optional<Rgb> stroke, float width,
                        const scribola_doc::drawing::ShapeEffects& effects,
                        const scribola_doc::drawing::ShapeExtra& extra, std::vector<Draw>& out) {
    // A size that cannot be drawn is none, for the path and its arrowheads alike.
    const float x = box.x, y = box.y;
    const float w = std::isfinite(box.width) ? box.width : 0.0f;
    const float h = std::isfinite(box.height) ? box.height : 0.0f;
    const auto cap = extra.cap;
    if (auto segs = scribola_doc::connector::connector_segs(kind, w, h)) {
        // Connectors are stroked at a width a reader can see and a page can hold.
        const float sw =
            std::isfinite(width) && width > 0 ? std::clamp(width, 0.25f, 200.0f) : 0.75f;
        Draw::SegPath p;
        shape_move_by(*segs, x, y);
        p.segs = std::move(*segs);
        p.dash = extra.dash.pattern(sw);
        p.stroke = stroke;
        p.stroke_width = sw;
        p.cap = cap;
        out.push_back(Draw{std::move(p)});
    } else {
        // A straight line is a preset; it never takes a fill.
        Draw::Shape s;
        s.dash = extra.dash.pattern(width);
        s.rect = box;
        s.effects = effects;
        s.stroke = stroke;
        s.stroke_width = width;
        s.cap = cap;
        s.kind = ShapeKind::Line;
        out.push_back(Draw{std::move(s)});
    }
    if (!stroke || !(extra.arrow_start || extra.arrow_end))
        return;
    const float len = shape_arrow_length(width);
    // A line runs from the bottom-left to the top-right corner of its box;
    // connectors from the top-left to the bottom-right.
    Point from{x, y}, to{x + w, y + h};
    double dx = w, dy = h;
    if (kind == ShapeKind::Line) {
        from = {x, y + h}, to = {x + w, y};
        dy = -h;
    } else if (kind != ShapeKind::StraightConnector) {
        // Elbows and curves leave and enter their ends level, or upright
        // when the connector has no width to turn in.
        const bool upright = std::fabs(w) <= 0.01f && std::fabs(h) >= 0.01f;
        dx = upright ? 0 : 1, dy = upright ? 1 : 0;
    }
    const double n = std::hypot(dx, dy);
    if (std::isfinite(n) && n > 1e-6) {
        dx /= n, dy /= n;
    } else {
        dx = 1, dy = 0;
    }
    const Point across{float(dy), float(-dx)};
    const float half = kArrowSpread * len;
    if (extra.arrow_start) {
        const Point base{from.x + float(len * dx), from.y + float(len * dy)};
        out.push_back(Draw{shape_triangle(from, base, across, half, *stroke)});
    }
    if (extra.arrow_end) {
        const Point base{to.x - float(len * dx), to.y - float(len * dy)};
        out.push_back(Draw{shape_triangle(to, base, across, half, *stroke)});
    }
}

void freeform_paths(const Box& box, const std::optional<Paint>& fill, std::optional<Rgb> stroke,
                    float width, const scribola_doc::drawing::Freeform& ff,
                    const scribola_doc::drawing::ShapeExtra& extra, std::vector<Draw>& out) {
    const bool ink = ff.ink.has_value();
    const float w1 = std::isfinite(width) ? std::clamp(width, 0.0f, 200.0f) : 0.75f;
    const float w2 = w1 > 0 ? std::max(w1, 0.25f) : 0.75f;
    for (const auto& path : ff.placed(box.x, box.y, box.width, box.height)) {
        if (path.pts.empty())
            continue;
        std::vector<Point> pts;
        pts.reserve(path.pts.size() + 1);
        for (const auto& p : path.pts)
            pts.push_back({p[0], p[1]});
        const bool arrow = !path.closed && extra.arrow_end && stroke;
        if (!ink && (path.closed || fill)) {
            Draw::SegPath sp;
            sp.segs.reserve(pts.size() + 1);
            for (std::size_t i = 0; i < pts.size(); ++i)
                sp.segs.push_back(i == 0 ? PathSeg{PathSeg::Move{pts[i].x, pts[i].y}}
                                         : PathSeg{PathSeg::Line{pts[i].x, pts[i].y}});
            if (path.closed)
                sp.segs.push_back({PathSeg::Close{}});
            sp.dash = extra.dash.pattern(w2);
            sp.fill = fill;
            sp.stroke = stroke;
            sp.stroke_width = w2;
            sp.cap = extra.cap;
            out.push_back(Draw{std::move(sp)});
            if (arrow)
                if (auto a = arrowhead(pts, w1, *stroke))
                    out.push_back(Draw{std::move(*a)});
        } else if (stroke) {
            // Strokes (ink always) are polylines; their arrowhead goes under.
            if (arrow)
                if (auto a = arrowhead(pts, w1, *stroke))
                    out.push_back(Draw{std::move(*a)});
            if (path.closed)
                pts.push_back(pts.front());
            out.push_back(
                Draw{Draw::Polyline{std::move(pts), std::max(w1, 0.25f), ff.alpha, *stroke}});
        }
    }
}

} // namespace

std::optional<Draw::SegPath> arrowhead(const std::vector<Point>& points, float width, Rgb color) {
    if (points.size() < 2)
        return std::nullopt;
    const Point tip = points.back();
    // The last step with a length gives the direction.
    auto prev = std::find_if(points.rbegin() + 1, points.rend(),
                             [&](const Point& p) { return !(p == tip); });
    if (prev == points.rend())
        return std::nullopt;
    const double dx = double(tip.x) - prev->x, dy = double(tip.y) - prev->y;
    const double n = std::hypot(dx, dy);
    if (!std::isfinite(n) || n <= 1.1920929e-7)
        return std::nullopt;
    const double ux = dx / n, uy = dy / n;
    const float len = shape_arrow_length(width);
    const Point base{float(tip.x - len * ux), float(tip.y - len * uy)};
    return shape_triangle(tip, base, Point{float(-uy), float(ux)}, kArrowSpread * len, color);
}

void draw_shape(ShapeKind kind, const Box& box,
                const std::optional<scribola_doc::drawing::Fill>& fill, std::optional<Rgb> stroke,
                float stroke_width, const scribola_doc::drawing::ShapeEffects& effects,
                const scribola_doc::drawing::Freeform* freeform,
                const scribola_doc::drawing::ShapeExtra& extra, bool hide_ink,
                std::vector<Draw>& out) {
    if (is_line_kind(kind)) {
        line_and_connector(kind, box, stroke, stroke_width, effects, extra, out);
        return;
    }
    std::optional<Paint> paint = fill ? paint_for(*fill, box) : std::nullopt;
    if (kind == ShapeKind::Freeform && freeform) {
        if (freeform->ink && hide_ink)
            return;
        freeform_paths(box, paint, stroke, stroke_width, *freeform, extra, out);
        return;
    }
    Draw::Shape s;
    s.dash = extra.dash.pattern(stroke_width);
    s.corner = extra.corner;
    s.fill = std::move(paint);
    s.rect = box;
    s.effects = effects;
    s.stroke = stroke;
    s.stroke_width = stroke_width;
    s.cap = extra.cap;
    s.kind = kind;
    out.push_back(Draw{std::move(s)});
}

} // namespace scribola_layout::display
