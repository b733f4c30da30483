// Shape geometry for the PDF painter: preset shape paths, rectangles, paints
// and outlines, path building from display segments and glyph outlines.
#include "exporter.hpp"

#include "scribola_doc/shape_effects.hpp"

#include <cmath>

namespace scribola_pdf {

using scribola_layout::display::Paint;

namespace {

// Turns boxes, paints and point lists into PDF paths, fills and strokes, answering bad sizes with
// an empty result or a clamped value. Preset shapes, display segments and glyph outlines all feed
// PathBuilder, which narrows coordinates to float, tracks bounds and a point count, and holds a
// move back until something follows it. draw_effects asks preset_path for grown or shifted copies
// of a shape and paints them band by band.
bool line_kind(ShapeKind k) {
    return k == ShapeKind::Line || k == ShapeKind::StraightConnector || k == ShapeKind::ElbowConnector ||
           k == ShapeKind::CurvedConnector;
}

} // namespace

std::optional<pdf::Path> preset_path(ShapeKind kind, float x, float y, float w, float h,
                                     std::optional<std::uint32_t> adjustment) {
    if (!usable(x) || !usable(y) || !usable(w) || !usable(h)) return std::nullopt;
    // A level or upright line has one zero side, so 120 by 0 passes for a line kind, while 0 by 0
    // and 120 by -5 do not. Other kinds need both sides above zero.
    if (line_kind(kind)) {
        if (!(std::min(w, h) >= 0 && std::max(w, h) > 0)) return std::nullopt;
    } else if (!(w > 0 && h > 0)) {
        return std::nullopt;
    }
    PathBuilder b;
    append_art(b, scribola_render::shape_path(kind, x, y, x + double(w), y + double(h), adjustment));
    return b.path;
}

std::optional<pdf::Path> rect_path(float x, float y, float w, float h) {
    if (!usable(x) || !usable(y) || !usable(w) || !usable(h) || !(w > 0) ||
        !(h > 0))
        return std::nullopt;
    // The far corner serves the check alone; the rectangle is written from x, y, w and h.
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
        // A non-finite alpha of either sign counts as opaque and is tested first; then 1.7 becomes
        // 1 and -0.2 becomes 0.
        a = !std::isfinite(a) || a > 1 ? 1 : a < 0 ? 0 : a;
        return {pdf::Rgb{s->color.r, s->color.g, s->color.b}, a};
    }
    if (const auto* l = std::get_if<Paint::Linear>(&paint.v))
        return {pdf::Axial{l->x0, l->y0, l->x1, l->y1, stops(l->stops)}, 1};
    // std::get throws on a mismatch, so a new kind of paint needs its own branch above this line.
    const auto& r = std::get<Paint::Radial>(paint.v);
    // Both circles share a centre and the first has radius 0, so the stops spread from the centre
    // outwards.
    return {pdf::Radial{r.cx, r.cy, 0, r.cx, r.cy, r.radius, stops(r.stops)}, 1};
}

pdf::Stroke shape_outline(scribola_doc::props::Rgb color, float width, const std::vector<float>& dash,
                          scribola_doc::line_dash::LineCap cap) {
    using C = scribola_doc::line_dash::LineCap;
    pdf::Stroke st;
    st.paint = pdf::Rgb{color.r, color.g, color.b};
    // A width of 0.1 becomes 0.25 and 500 becomes 200. draw_effects repeats these limits, and the
    // two must agree for a halo to fit the drawn outline.
    st.width = std::isfinite(width) ? std::clamp<double>(width, 0.25, 200) : 0.75;
    st.dash.assign(dash.begin(), dash.end());
    st.cap = cap == C::Square ? pdf::Cap::Square : cap == C::Round ? pdf::Cap::Round : pdf::Cap::Butt;
    st.join = pdf::Join::Miter;
    st.miter_limit = 10;
    return st;
}

void draw_effects(pdf::Surface& s, ShapeKind kind, std::optional<std::uint32_t> adjustment, float x, float y,
                  float w, float h, const scribola_doc::effects::ShapeEffects& effects, bool filled,
                  bool outlined, float outline_width) {
    const double ow = std::isfinite(outline_width) ? std::clamp<double>(outline_width, 0.25, 200) : 0.75;
    for (const auto& band : scribola_render::effect_bands(effects)) {
        const pdf::Rgb color{band.color.r, band.color.g, band.color.b};
        if (filled) {
            // Half the outline lies outside the shape's edge, so the copy must clear it too.
            // Spread 3 with an outline 2 wide gives 4, and a shape 100 wide is filled 108 wide.
            const double sp = band.spread + (outlined ? ow / 2 : 0);
            if (auto p = preset_path(kind, float(x - sp + band.dx), float(y - sp + band.dy), float(w + 2 * sp),
                                     float(h + 2 * sp), adjustment))
                s.fill(*p, color, band.alpha);
            continue;
        }
        // The stroke is centred on the edge, so the spread counts on both sides: spread 3 with
        // width 2 gives 8.
        const double t = 2 * band.spread + ow;
        if (t <= 0.05) continue;
        if (auto p = preset_path(kind, float(x + band.dx), float(y + band.dy), w, h, adjustment)) {
            pdf::Stroke st;
            st.paint = color;
            st.opacity = band.alpha;
            st.width = t;
            s.stroke(*p, st);
        }
    }
}

void PathBuilder::see(double x, double y) {
    min_x = std::min(min_x, x), max_x = std::max(max_x, x);
    min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    ++points;
}
// Drawing calls and close run this before they write, so a move that nothing follows never reaches
// the path.
void PathBuilder::flush_move() {
    if (!last_move) return;
    path.move_to(mx_, my_);
    last_move = false;
}
void PathBuilder::move(double x, double y) {
    // Narrowed before use, so the bounds and the path hold the same rounded values.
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
    // The control point counts towards the bounds, which therefore enclose the curve but can be
    // looser than it.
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
    // Drops a close with nothing before it and a second close in a row.
    if (points == 0 || last_close) return;
    flush_move();
    path.close();
    last_close = true;
}
bool PathBuilder::drawable() const {
    return std::isfinite(min_x) && std::isfinite(max_x) && std::isfinite(min_y) && std::isfinite(max_y);
}

void append_segs(PathBuilder& b, const std::vector<scribola_doc::graphic::PathSeg>& segs) {
    append_art(b, scribola_layout::display::seg_path(segs));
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
    // At size 12 with 1000 units per em, k is 0.012 and an outline x of 500 lands 6 to the right
    // of the glyph's origin. The floor of 1 keeps a zero em size from dividing.
    const double k = size / std::max(face.units_per_em, 1.0);
    PathBuilder b;
    for (const auto& g : glyphs) {
        auto outline = db.outline(face, g.id);
        for (const auto& el : *outline) {
            const auto& p = el.pts;
            auto X = [&](int i) { return g.x + p[i] * k; };
            // Added without a flip, so outline points must already run in the same y direction as
            // the glyph positions.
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
    // A run whose glyphs have no contours, such as spaces, ends here.
    if (b.points == 0) return std::nullopt;
    return b.path;
}

} // namespace scribola_pdf
