// Shape geometry for the PDF painter: preset shape paths, rectangles, paints
// and outlines, path building from display segments and glyph outlines.
#include "exporter.hpp"

#include "scribola_doc/shape_effects.hpp"

#include <cmath>

namespace scribola_pdf {

using scribola_layout::display::Paint;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The distance of a quarter circle's control points from its corner, as a
// fraction of the radius, subtracted from one.
constexpr double kCorner = 0.44771522;

bool finite_small(double v) { return std::isfinite(v) && std::fabs(v) < 1e6; }

bool line_kind(ShapeKind k) {
    return k == ShapeKind::Line || k == ShapeKind::StraightConnector || k == ShapeKind::ElbowConnector ||
           k == ShapeKind::CurvedConnector;
}

void ellipse(pdf::Path& p, double cx, double cy, double rx, double ry) {
    const double k = 0.5522847498;
    p.move_to(cx + rx, cy);
    p.curve_to(cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
    p.curve_to(cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
    p.curve_to(cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
    p.curve_to(cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
    p.close();
}

void polygon(pdf::Path& p, std::initializer_list<std::pair<double, double>> pts) {
    bool first = true;
    for (auto [x, y] : pts) {
        if (first) p.move_to(x, y);
        else p.line_to(x, y);
        first = false;
    }
    p.close();
}

} // namespace

std::optional<pdf::Path> preset_path(ShapeKind kind, float x, float y, float w, float h,
                                     std::optional<std::uint32_t> adjustment) {
    if (!finite_small(x) || !finite_small(y) || !finite_small(w) || !finite_small(h)) return std::nullopt;
    if (line_kind(kind)) {
        if (!(std::min(w, h) >= 0 && std::max(w, h) > 0)) return std::nullopt;
    } else if (!(w > 0 && h > 0)) {
        return std::nullopt;
    }
    const double cx = x + w / 2.0, cy = y + h / 2.0, r = x + double(w), b = y + double(h);
    pdf::Path p;
    switch (kind) {
    case ShapeKind::RoundedRectangle: {
        const double f = adjustment ? std::min<std::uint32_t>(*adjustment, 50000) / 100000.0 : 0.16;
        const double k = std::max<double>(std::min(w, h), 0) * f, c = k * kCorner;
        p.move_to(x + k, y);
        p.line_to(r - k, y);
        p.curve_to(r - c, y, r, y + c, r, y + k);
        p.line_to(r, b - k);
        p.curve_to(r, b - c, r - c, b, r - k, b);
        p.line_to(x + k, b);
        p.curve_to(x + c, b, x, b - c, x, b - k);
        p.line_to(x, y + k);
        p.curve_to(x, y + c, x + c, y, x + k, y);
        p.close();
        break;
    }
    case ShapeKind::Ellipse: ellipse(p, cx, cy, w / 2.0, h / 2.0); break;
    case ShapeKind::FlowchartOr:
        ellipse(p, cx, cy, w / 2.0, h / 2.0);
        p.move_to(x, cy);
        p.line_to(r, cy);
        p.move_to(cx, y);
        p.line_to(cx, b);
        break;
    case ShapeKind::Triangle: polygon(p, {{cx, y}, {r, b}, {x, b}}); break;
    case ShapeKind::RightTriangle: polygon(p, {{x, y}, {r, b}, {x, b}}); break;
    case ShapeKind::Diamond: polygon(p, {{cx, y}, {r, cy}, {cx, b}, {x, cy}}); break;
    case ShapeKind::Line:
    case ShapeKind::StraightConnector:
    case ShapeKind::ElbowConnector:
    case ShapeKind::CurvedConnector:
        p.move_to(x, y);
        p.line_to(r, b);
        break;
    case ShapeKind::Arrow:
    case ShapeKind::ArrowLeft:
    case ShapeKind::ArrowUp:
    case ShapeKind::ArrowDown: {
        bool first = true;
        for (auto [px, py] : scribola_doc::wrap::arrow_outline(kind, w, h)) {
            if (first) p.move_to(x + px * double(w), y + py * double(h));
            else p.line_to(x + px * double(w), y + py * double(h));
            first = false;
        }
        p.close();
        break;
    }
    case ShapeKind::Star:
        for (int i = 0; i < 10; ++i) {
            const double a = i * kPi / 5 - kPi / 2, q = i % 2 ? 0.4 : 1.0;
            const double px = cx + std::cos(a) * w / 2 * q, py = cy + std::sin(a) * h / 2 * q;
            if (i == 0) p.move_to(px, py);
            else p.line_to(px, py);
        }
        p.close();
        break;
    case ShapeKind::Heart:
        p.move_to(cx, y + 0.3 * h);
        p.curve_to(cx, y, x, y, x, y + 0.3 * h);
        p.curve_to(x, y + 0.6 * h, cx - 0.1 * w, y + 0.75 * h, cx, b);
        p.curve_to(cx + 0.1 * w, y + 0.75 * h, r, y + 0.6 * h, r, y + 0.3 * h);
        p.curve_to(r, y, cx, y, cx, y + 0.3 * h);
        p.close();
        break;
    default: polygon(p, {{x, y}, {r, y}, {r, b}, {x, b}}); break;
    }
    return p;
}

std::optional<pdf::Path> rect_path(float x, float y, float w, float h) {
    if (!finite_small(x) || !finite_small(y) || !finite_small(w) || !finite_small(h) || !(w > 0) ||
        !(h > 0))
        return std::nullopt;
    const double r = x + double(w), b = y + double(h);
    if (!std::isfinite(r) || !std::isfinite(b) || r < x || b < y) return std::nullopt;
    pdf::Path p;
    p.rect(x, y, w, h);
    return p;
}

Fill convert_paint(const Paint& paint) {
    auto stops = [](const std::vector<scribola_layout::display::PaintStop>& in) {
        std::vector<pdf::Stop> out;
        for (const auto& s : in) out.push_back({s.offset, {s.color.r, s.color.g, s.color.b}});
        return out;
    };
    if (const auto* s = std::get_if<Paint::Solid>(&paint.v)) {
        double a = s->alpha;
        a = !std::isfinite(a) || a > 1 ? 1 : a < 0 ? 0 : a;
        return {pdf::Rgb{s->color.r, s->color.g, s->color.b}, a};
    }
    if (const auto* l = std::get_if<Paint::Linear>(&paint.v))
        return {pdf::Axial{l->x0, l->y0, l->x1, l->y1, stops(l->stops)}, 1};
    const auto& r = std::get<Paint::Radial>(paint.v);
    return {pdf::Radial{r.cx, r.cy, 0, r.cx, r.cy, r.radius, stops(r.stops)}, 1};
}

pdf::Stroke shape_outline(scribola_doc::props::Rgb color, float width, const std::vector<float>& dash,
                          scribola_doc::line_dash::LineCap cap) {
    using C = scribola_doc::line_dash::LineCap;
    pdf::Stroke st;
    st.color = {color.r, color.g, color.b};
    st.width = std::isfinite(width) ? std::clamp<double>(width, 0.25, 200) : 0.75;
    st.dash.assign(dash.begin(), dash.end());
    st.cap = cap == C::Square ? pdf::Cap::Square : cap == C::Round ? pdf::Cap::Round : pdf::Cap::Butt;
    st.join = pdf::Join::Miter;
    st.miter_limit = 10;
    return st;
}

namespace {

double effect_width(float w) { return std::isfinite(w) ? std::clamp<double>(w, 0.25, 200) : 0.75; }

double effect_alpha(float transparency) {
    return std::isfinite(transparency) ? 1 - std::clamp<double>(transparency, 0, 100) / 100 : 0.4;
}

} // namespace

void draw_effects(pdf::Surface& s, ShapeKind kind, std::optional<std::uint32_t> adjustment, float x, float y,
                  float w, float h, const scribola_doc::effects::ShapeEffects& effects, bool filled,
                  bool outlined, float outline_width) {
    const double ow = effect_width(outline_width);
    auto layer = [&](const scribola_doc::props::Rgb& c, double o, double spread, double dx, double dy) {
        const pdf::Rgb color{c.r, c.g, c.b};
        if (filled) {
            const double sp = spread + (outlined ? ow / 2 : 0);
            if (auto p = preset_path(kind, float(x - sp + dx), float(y - sp + dy), float(w + 2 * sp),
                                     float(h + 2 * sp), adjustment))
                s.fill(*p, color, o);
            return;
        }
        const double t = 2 * spread + ow;
        if (t <= 0.05) return;
        if (auto p = preset_path(kind, float(x + dx), float(y + dy), w, h, adjustment)) {
            pdf::Stroke st;
            st.color = color;
            st.opacity = o;
            st.width = t;
            s.stroke(*p, st);
        }
    };
    if (const auto& sh = effects.shadow) {
        const double dist = std::isfinite(sh->distance) ? std::clamp<double>(sh->distance, 0, 200) : 0;
        double dir = std::isfinite(sh->angle) ? std::clamp<double>(sh->angle, -1e6, 1e6) : 45;
        dir = std::fmod(dir, 360.0);
        if (dir < 0) dir += 360;
        const double rad = dir * 3.14159265358979323846 / 180;
        const double dx = dist * std::cos(rad), dy = dist * std::sin(rad);
        for (auto [spread, o] : scribola_doc::effects::bands(-sh->blur / 2, sh->blur / 2,
                                                              float(effect_alpha(sh->transparency))))
            layer(sh->color, o, spread, dx, dy);
    }
    if (const auto& g = effects.glow)
        for (auto [spread, o] : scribola_doc::effects::bands(0, g->size, float(effect_alpha(g->transparency))))
            layer(g->color, o, spread, 0, 0);
}

void PathBuilder::see(double x, double y) {
    min_x = std::min(min_x, x), max_x = std::max(max_x, x);
    min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    ++points;
}
void PathBuilder::flush_move() {
    if (!last_move) return;
    path.move_to(mx_, my_);
    last_move = false;
}
void PathBuilder::move(double x, double y) {
    float fx = float(x), fy = float(y);
    if (!last_move) see(fx, fy);
    mx_ = fx, my_ = fy; // a move right after a move replaces its point
    last_move = true;
    last_close = false;
}
void PathBuilder::line(double x, double y) {
    flush_move();
    path.line_to(float(x), float(y));
    see(float(x), float(y));
    last_close = false;
}
void PathBuilder::quad(double cx, double cy, double x, double y) {
    flush_move();
    path.quad_to(float(cx), float(cy), float(x), float(y));
    see(float(cx), float(cy));
    see(float(x), float(y));
    last_close = false;
}
void PathBuilder::cubic(double ax, double ay, double bx, double by, double x, double y) {
    flush_move();
    path.curve_to(float(ax), float(ay), float(bx), float(by), float(x), float(y));
    see(float(ax), float(ay));
    see(float(bx), float(by));
    see(float(x), float(y));
    last_close = false;
}
void PathBuilder::close() {
    if (points == 0 || last_close) return;
    flush_move();
    path.close();
    last_close = true;
}
bool PathBuilder::drawable() const {
    return std::isfinite(min_x) && std::isfinite(max_x) && std::isfinite(min_y) && std::isfinite(max_y);
}

void append_segs(PathBuilder& b, const std::vector<scribola_doc::graphic::PathSeg>& segs) {
    using namespace scribola_doc::graphic;
    for (const auto& s : segs) {
        if (const auto* m = std::get_if<MoveSeg>(&s.seg)) b.move(m->x, m->y);
        else if (const auto* l = std::get_if<LineSeg>(&s.seg)) b.line(l->x, l->y);
        else if (const auto* c = std::get_if<CubicSeg>(&s.seg)) b.cubic(c->x1, c->y1, c->x2, c->y2, c->x, c->y);
        else b.close();
    }
}

void append_art(PathBuilder& b, const std::vector<scribola_layout::display::ArtSeg>& segs) {
    using K = scribola_layout::display::ArtSeg;
    for (const auto& s : segs) {
        const auto& p = s.pts;
        switch (s.kind) {
        case K::Move: b.move(p[0], p[1]); break;
        case K::Line: b.line(p[0], p[1]); break;
        case K::Quad: b.quad(p[0], p[1], p[2], p[3]); break;
        case K::Cubic: b.cubic(p[0], p[1], p[2], p[3], p[4], p[5]); break;
        case K::Close: b.close(); break;
        }
    }
}

std::optional<pdf::Path> glyph_outline_path(const Face& face, const std::vector<Draw::Glyph>& glyphs,
                                            float size) {
    using El = scribola_fonts::fontdb::PathEl;
    auto& db = scribola_fonts::fontdb::init_system_db();
    const double k = size / std::max(face.units_per_em, 1.0);
    PathBuilder b;
    for (const auto& g : glyphs) {
        auto outline = db.outline(face, g.id);
        for (const auto& el : *outline) {
            const auto& p = el.pts;
            auto X = [&](int i) { return g.x + p[i] * k; };
            auto Y = [&](int i) { return g.y + p[i] * k; };
            switch (el.kind) {
            case El::Move: b.move(X(0), Y(1)); break;
            case El::Line: b.line(X(0), Y(1)); break;
            case El::Quad: b.quad(X(0), Y(1), X(2), Y(3)); break;
            case El::Cubic: b.cubic(X(0), Y(1), X(2), Y(3), X(4), Y(5)); break;
            case El::Close: b.close(); break;
            }
        }
    }
    if (b.points == 0) return std::nullopt;
    return b.path;
}

} // namespace scribola_pdf
