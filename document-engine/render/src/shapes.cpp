// Preset shape outlines and the bands of their shadows and glows, shared by
// the PDF and the raster painter, and the raster painter's shapes.
#include "painter.hpp"
#include "scribola_render/picture.hpp"

#include <array>
#include <cmath>

#include "scribola_doc/shape_effects.hpp"

namespace scribola_render {

using scribola_doc::drawing::ShapeKind;
using scribola_layout::display::ArtSeg;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Appends path segments to the caller's vector, held by reference, so that vector must outlive
// this helper.
struct Seg {
    std::vector<ArtSeg>& out;
    void move(double x, double y) { out.push_back({ArtSeg::Move, {x, y, 0, 0, 0, 0}}); }
    void line(double x, double y) { out.push_back({ArtSeg::Line, {x, y, 0, 0, 0, 0}}); }
    void cubic(double a, double b, double c, double d, double x, double y) {
        out.push_back({ArtSeg::Cubic, {a, b, c, d, x, y}});
    }
    void close() { out.push_back({ArtSeg::Close, {}}); }
    // A quarter of the ellipse about (cx, cy) with radii rx, ry, from the
    // direction (ux, uy) to (vx, vy) (unit axis vectors a quarter turn
    // apart), from the point already reached. One cubic strays 2.7e-4 of the
    // radius from the arc, so larger arcs are split to stay within 0.1 units.
    void quarter(double cx, double cy, double rx, double ry, double ux, double uy, double vx, double vy) {
        const double r = std::max(std::fabs(rx), std::fabs(ry));
        // One cubic at radius 360 strays about 0.097 units. Halving the angle cuts the error
        // roughly 64 times, so two pieces hold up to 20000, at about 0.084.
        const int pieces = r <= 360 ? 1 : r <= 20000 ? 2 : 4;
        // The control handle's length as a share of the radius: for a single 90 degree piece it is
        // 4/3 * tan(22.5°), about 0.552.
        const double step = kPi / 2 / pieces, k = 4.0 / 3.0 * std::tan(step / 4);
        // Direction and tangent (as multiples of u and v) at piece end i.
        auto at = [&](int i) -> std::array<double, 4> {
            // The end points are given exactly instead of through cos and sin, whose rounding
            // would leave tiny gaps where quarters and straight edges meet.
            if (i == 0) return {1, 0, 0, 1};
            if (i == pieces) return {0, 1, -1, 0};
            const double a = step * i;
            return {std::cos(a), std::sin(a), -std::sin(a), std::cos(a)};
        };
        auto px = [&](double cu, double cv) { return cx + rx * (cu * ux + cv * vx); };
        auto py = [&](double cu, double cv) { return cy + ry * (cu * uy + cv * vy); };
        for (int i = 0; i < pieces; ++i) {
            const auto a = at(i), b = at(i + 1);
            // The first control point lies ahead of the start along its tangent, the second behind
            // the end. For a circle of radius 100 about the origin, the first quarter goes from
            // (100, 0) through controls (100, 55.2) and (55.2, 100) to (0, 100).
            cubic(px(a[0] + k * a[2], a[1] + k * a[3]), py(a[0] + k * a[2], a[1] + k * a[3]),
                  px(b[0] - k * b[2], b[1] - k * b[3]), py(b[0] - k * b[2], b[1] - k * b[3]), px(b[0], b[1]),
                  py(b[0], b[1]));
        }
    }
    void ellipse(double cx, double cy, double rx, double ry) {
        // Each quarter begins where the last one ended, so the four directions have to stay in
        // this order.
        move(cx + rx, cy);
        quarter(cx, cy, rx, ry, 1, 0, 0, 1);
        quarter(cx, cy, rx, ry, 0, 1, -1, 0);
        quarter(cx, cy, rx, ry, -1, 0, 0, -1);
        quarter(cx, cy, rx, ry, 0, -1, 1, 0);
        close();
    }
    void polygon(std::initializer_list<std::pair<double, double>> pts) {
        bool first = true;
        for (auto [x, y] : pts) {
            if (first) move(x, y);
            else line(x, y);
            first = false;
        }
        close();
    }
};

double effect_alpha(float transparency) {
    // Transparency is a percentage: 25 gives 0.75, and anything over 100 gives 0. A non-finite
    // value falls back to about 0.4.
    return std::isfinite(transparency) ? 1 - std::clamp<double>(transparency, 0, 100) / 100 : double(1.0f - 0.6f);
}

} // namespace

std::vector<ArtSeg> shape_path(ShapeKind kind, double x0, double y0, double x1, double y1,
                               std::optional<std::uint32_t> adjust) {
    std::vector<ArtSeg> out;
    Seg p{out};
    const double w = x1 - x0, h = y1 - y0, cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    switch (kind) {
    case ShapeKind::RoundedRectangle: {
        // Edges are put in order so that the corners are built the right way round even when the
        // given coordinates are reversed.
        const double l = std::min(x0, x1), r = std::max(x0, x1), t = std::min(y0, y1), b = std::max(y0, y1);
        const float fw = float(w), fh = float(h);
        // A non-finite side counts as zero, which leads to square corners.
        const double m = std::min(std::isfinite(fw) ? fw : 0.0f, std::isfinite(fh) ? fh : 0.0f);
        // The adjustment is in 100000ths of the shorter side and stops at one half. For 200 × 100,
        // 25000 gives a radius of 25, and 50000 or more gives 50, where the two corners on the
        // short side meet.
        const double ratio = adjust ? std::min<std::uint32_t>(*adjust, 50000) / 100000.0 : 0.16;
        const double k = std::min(ratio * std::max(m, 0.0), std::min(r - l, b - t) / 2);
        // Runs from the top edge round to the left one. A quarter emits no starting point, so the
        // line before it must end exactly where the arc begins.
        p.move(l + k, t);
        p.line(r - k, t);
        p.quarter(r - k, t + k, k, k, 0, -1, 1, 0);
        p.line(r, b - k);
        p.quarter(r - k, b - k, k, k, 1, 0, 0, 1);
        p.line(l + k, b);
        p.quarter(l + k, b - k, k, k, 0, 1, -1, 0);
        p.line(l, t + k);
        p.quarter(l + k, t + k, k, k, -1, 0, 0, -1);
        p.close();
        break;
    }
    case ShapeKind::Ellipse: p.ellipse(cx, cy, std::fabs(w) / 2, std::fabs(h) / 2); break;
    case ShapeKind::FlowchartOr:
        p.ellipse(cx, cy, std::fabs(w) / 2, std::fabs(h) / 2);
        // The cross is two open strokes added to the ellipse; having no area, they show in an
        // outline but not in a fill.
        p.move(x0, cy);
        p.line(x1, cy);
        p.move(cx, y0);
        p.line(cx, y1);
        break;
    case ShapeKind::Triangle: p.polygon({{cx, y0}, {x1, y1}, {x0, y1}}); break;
    case ShapeKind::RightTriangle: p.polygon({{x0, y0}, {x1, y1}, {x0, y1}}); break;
    case ShapeKind::Diamond: p.polygon({{cx, y0}, {x1, cy}, {cx, y1}, {x0, cy}}); break;
    case ShapeKind::Line:
    case ShapeKind::StraightConnector:
    case ShapeKind::ElbowConnector:
    case ShapeKind::CurvedConnector:
        p.move(x0, y0);
        p.line(x1, y1);
        break;
    case ShapeKind::Arrow:
    case ShapeKind::ArrowLeft:
    case ShapeKind::ArrowUp:
    case ShapeKind::ArrowDown: {
        bool first = true;
        // The outline's points are fractions of the frame, scaled here to its width and height.
        for (auto [u, v] : scribola_doc::wrap::arrow_outline(kind, float(w), float(h))) {
            if (first) p.move(x0 + u * w, y0 + v * h);
            else p.line(x0 + u * w, y0 + v * h);
            first = false;
        }
        p.close();
        break;
    }
    case ShapeKind::Star:
        for (int i = 0; i < 10; ++i) {
            // Ten points 36 degrees apart start at the top and alternate between the full radius
            // and 0.4 of it. In a 100 × 100 frame, point 0 is 50 above the centre and point 1
            // about 11.8 right and 16.2 above.
            const double a = i * kPi / 5 - kPi / 2, q = i % 2 ? 0.4 : 1.0;
            const double px = cx + std::cos(a) * w / 2 * q, py = cy + std::sin(a) * h / 2 * q;
            if (i == 0) p.move(px, py);
            else p.line(px, py);
        }
        p.close();
        break;
    case ShapeKind::Heart:
        // Starts at the notch, 0.3 of the height down, goes round the left half to the tip at the
        // bottom and returns up the right half.
        p.move(cx, y0 + 0.3 * h);
        p.cubic(cx, y0, x0, y0, x0, y0 + 0.3 * h);
        p.cubic(x0, y0 + 0.6 * h, cx - 0.1 * w, y0 + 0.75 * h, cx, y1);
        p.cubic(cx + 0.1 * w, y0 + 0.75 * h, x1, y0 + 0.6 * h, x1, y0 + 0.3 * h);
        p.cubic(x1, y0, cx, y0, cx, y0 + 0.3 * h);
        p.close();
        break;
    // Kinds without a case of their own are drawn as their frame.
    default: p.polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); break;
    }
    return out;
}

std::vector<EffectBand> effect_bands(const scribola_doc::effects::ShapeEffects& raw) {
    // Sanitized first (blur, glow size, empty glows) so effects nobody
    // checked draw as the document's own checked ones do.
    const auto effects = raw.sanitized();
    std::vector<EffectBand> out;
    if (const auto& sh = effects.shadow) {
        // A non-finite distance leaves the shadow directly under the shape.
        const double dist = std::isfinite(sh->distance) ? std::clamp<double>(sh->distance, 0, 200) : 0;
        double dir = std::isfinite(sh->angle) ? std::clamp<double>(sh->angle, -1e6, 1e6) : 45;
        // The remainder keeps the sign of the angle, so a negative one is brought into range by a
        // full turn: -90 becomes 270.
        dir = std::fmod(dir, 360.0);
        if (dir < 0) dir += 360;
        const double rad = dir * kPi / 180;
        const double dx = dist * std::cos(rad), dy = dist * std::sin(rad);
        // The spreads straddle the shape's edge, half the blur inside and half outside. Shadow
        // bands come before glow bands in the result, so a painter following the order puts the
        // glow on top.
        for (auto [spread, o] : scribola_doc::effects::bands(-sh->blur / 2, sh->blur / 2,
                                                              float(effect_alpha(sh->transparency))))
            out.push_back({sh->color, o, spread, dx, dy});
    }
    if (const auto& g = effects.glow)
        for (auto [spread, o] : scribola_doc::effects::bands(0, g->size, float(effect_alpha(g->transparency))))
            out.push_back({g->color, o, spread, 0, 0});
    return out;
}

namespace {

bool line_kind(ShapeKind k) {
    return k == ShapeKind::Line || k == ShapeKind::StraightConnector || k == ShapeKind::ElbowConnector ||
           k == ShapeKind::CurvedConnector;
}

// Used for the effect bands; a non-finite width counts as 0.75 here.
double outline_width(float w) { return std::isfinite(w) ? std::clamp<double>(w, 0.25, 200) : 0.75; }

void shape_outline(cairo_t* cr, const Draw::Shape& sh, double x0, double y0, double x1, double y1) {
    // Drops any path left on the context, which would otherwise be painted along with this one.
    cairo_new_path(cr);
    append_elements(cr, shape_path(sh.kind, x0, y0, x1, y1, sh.corner));
}

} // namespace

void draw_shape(cairo_t* cr, const Draw::Shape& sh, const Transform& t, const Visible& v, const RenderOptions& o) {
    const auto& r = sh.rect;
    // NaN fails this test as well.
    auto ok = [](double x) { return std::isfinite(x) && std::fabs(x) < 1e6; };
    if (!ok(r.x) || !ok(r.y) || !ok(r.width) || !ok(r.height)) return;
    // A line may have one zero side, as a horizontal one does, but not two, and neither may be
    // negative. Other shapes need a real area.
    if (line_kind(sh.kind) ? !(std::min(r.width, r.height) >= 0 && std::max(r.width, r.height) > 0)
                           : !(r.width > 0 && r.height > 0))
        return;
    const double x0 = r.x, y0 = r.y, x1 = x0 + r.width, y1 = y0 + r.height;
    // A shape far from the rows being drawn costs its effect bands for
    // nothing; its checked effects reach at most about 350 points past the
    // frame (shadow 200, half blur 50, glow 150, half outline 100), so 400
    // points round it leave out nothing that would show.
    if (!v.touches(x0 - 400, y0 - 400, x1 + 400, y1 + 400)) return;
    // Lines and connectors are drawn as straight lines here: a fill would have no area
    // and a filled shadow or glow would vanish, so they stay stroked as lines.
    const bool fillable = !line_kind(sh.kind) && sh.fill.has_value();
    const bool outlined = sh.stroke.has_value();
    if (!fillable && !outlined) return;
    set_transform(cr, t);
    cairo_set_dash(cr, nullptr, 0, 0);
    const double ow = outline_width(sh.stroke_width);
    for (const auto& band : effect_bands(sh.effects)) {
        const Rgb c = o.ink(band.color);
        cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, quantised(float(band.alpha)));
        if (fillable) {
            // The silhouette of an outlined shape reaches half the outline past its frame, so the
            // band starts from there: spread 3 with an outline of 4 grows the frame by 5 on each
            // side.
            const double d = band.spread + (outlined ? ow / 2 : 0);
            // A negative spread can shrink the frame past nothing: 10 wide with d = -6 leaves -2.
            // Such a band is skipped, since it would come out reversed.
            if (!(x1 - x0 + 2 * d > 0) || !(y1 - y0 + 2 * d > 0)) continue;
            shape_outline(cr, sh, x0 - d + band.dx, y0 - d + band.dy, x1 + d + band.dx, y1 + d + band.dy);
            cairo_fill(cr);
        } else {
            // A stroke grows on both sides of the line, so the spread counts twice: spread 3 with
            // an outline of 2 gives 8.
            const double width = 2 * band.spread + ow;
            if (!(width > 0.05)) continue;
            shape_outline(cr, sh, x0 + band.dx, y0 + band.dy, x1 + band.dx, y1 + band.dy);
            cairo_set_line_width(cr, width);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_miter_limit(cr, 4);
            cairo_stroke(cr);
        }
    }
    const auto effects = sh.effects.sanitized();
    if (fillable && effects.soft_edge) {
        // A soft edge: the fill fades out in bands towards the rim, unoutlined.
        const double R = std::max(0.0f, std::min(*effects.soft_edge, std::min(r.width, r.height) / 2));
        // The offsets run from -R to 0, and a negative offset shrinks the frame, so the bands
        // overlap most in the middle and thin out towards the rim. R is at most half the shorter
        // side.
        for (auto [d, a] : scribola_doc::effects::bands(float(-R), 0, 1)) {
            if (!(x0 - d < x1 + d && y0 - d < y1 + d))
                continue;
            shape_outline(cr, sh, x0 - d, y0 - d, x1 + d, y1 + d);
            raster_paint(cr, sh.fill->faded(a), o);
            cairo_fill(cr);
        }
        return;
    }
    if (fillable) {
        shape_outline(cr, sh, x0, y0, x1, y1);
        raster_paint(cr, *sh.fill, o);
        cairo_fill(cr);
    }
    if (outlined) {
        // The path is built again because filling consumed it. Stroking after the fill keeps the
        // inner half of the outline visible.
        shape_outline(cr, sh, x0, y0, x1, y1);
        const Rgb c = o.ink(*sh.stroke);
        cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, 1);
        // The outline's own width rule differs from the band width's: a NaN
        // width draws a hairline, an infinite one the widest outline.
        const double sw = std::isnan(sh.stroke_width) ? 0.25 : std::clamp<double>(sh.stroke_width, 0.25, 200);
        cairo_set_line_width(cr, sw);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_miter_limit(cr, 4);
        using C = scribola_doc::line_dash::LineCap;
        cairo_set_line_cap(cr, sh.cap == C::Square  ? CAIRO_LINE_CAP_SQUARE
                               : sh.cap == C::Round ? CAIRO_LINE_CAP_ROUND
                                                    : CAIRO_LINE_CAP_BUTT);
        std::vector<double> dash;
        // One negative or non-finite length makes the whole pattern unusable, and the outline is
        // then drawn solid.
        bool usable = !sh.dash.empty();
        double total = 0;
        for (float d : sh.dash) {
            if (!(d >= 0) || !std::isfinite(d)) usable = false;
            dash.push_back(d);
            total += d;
        }
        // Cairo treats a dash pattern of zeros as an error that sticks to the context and stops
        // later drawing, hence the test on the total.
        if (usable && total > 0) cairo_set_dash(cr, dash.data(), int(dash.size()), 0);
        cairo_stroke(cr);
        // Cleared so that the dashes do not carry over to strokes drawn later on this context.
        cairo_set_dash(cr, nullptr, 0, 0);
    }
}

} // namespace scribola_render
