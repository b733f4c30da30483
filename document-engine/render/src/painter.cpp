// The raster display painter: every kind of display item onto the drawing
// context, culled against the visible part of the page, in dark-mode inks.
#include "painter.hpp"

#include <cmath>

#include <core_base/text.hpp>

#include "scribola_doc/document.hpp"
#include "scribola_fonts/word.hpp"
#include "scribola_layout/wordart.hpp"

namespace scribola_render {

using namespace scribola_layout::display;

// Rounds down, not to nearest: 0.5 gives 127.5, cut to 127, so the result is 127 / 255, about
// 0.498. Just a full 1 reaches 255.
double quantised(float opacity) {
    // NaN has to be caught first, because clamp would let it through and converting it to int is
    // undefined.
    float o = std::isnan(opacity) ? 0 : std::clamp(opacity, 0.0f, 1.0f);
    return std::min(255, int(o * 255)) / 255.0;
}

// A point goes through m first and then t, so t also scales m's offset: with t a scale by 2 and m
// a shift by 10, the product shifts by 20. Swapping the arguments would give 10.
Transform multiply(const Transform& t, const Transform& m) {
    return {t[0] * m[0] + t[2] * m[1], t[1] * m[0] + t[3] * m[1], t[0] * m[2] + t[2] * m[3],
            t[1] * m[2] + t[3] * m[3], t[0] * m[4] + t[2] * m[5] + t[4], t[1] * m[4] + t[3] * m[5] + t[5]};
}

// Replaces the context's matrix instead of adding to it, so callers pass the complete transform
// and need not undo the previous one. A clip set earlier stays where it is on the surface.
void set_transform(cairo_t* cr, const Transform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t[0], t[1], t[2], t[3], t[4], t[5]);
    cairo_set_matrix(cr, &m);
    // A singular matrix puts the context in an error state for good: keep
    // the identity instead and let the drawing fall outside.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) cairo_identity_matrix(cr);
}

// Raises the degree exactly by putting each cubic control point two thirds of the way from an end
// to the quadratic one: from 0 over 3 to 6 gives controls at 2 and 4. Without a current point the
// end point also serves as the start.
void quad_to(cairo_t* cr, double cx, double cy, double x, double y) {
    double x0 = x, y0 = y;
    if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x0, &y0);
    cairo_curve_to(cr, x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x),
                   y + 2.0 / 3 * (cy - y), x, y);
}

void append_outline(cairo_t* cr, const scribola_fonts::fontdb::Path& path) { append_elements(cr, path); }

// Carries the visible box into the coordinates of items drawn under m, so that culling there still
// compares like with like. All four corners are needed because a turn changes which of them is
// extreme: under the quarter turn {0, 1, -1, 0, 0, 0} the box 0,0 to 100,50 becomes 0,-100 to
// 50,0. For slanted angles the result is larger than the true area, which costs some drawing but
// hides nothing.
Visible through_inverse(const Visible& v, const Transform& m) {
    cairo_matrix_t inv;
    cairo_matrix_init(&inv, m[0], m[1], m[2], m[3], m[4], m[5]);
    // A matrix without an inverse leaves the box as it was.
    if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) return v;
    Visible out{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (auto [x, y] : {std::pair{v.x0, v.y0}, {v.x1, v.y0}, {v.x0, v.y1}, {v.x1, v.y1}}) {
        cairo_matrix_transform_point(&inv, &x, &y);
        if (!std::isnan(x)) out.x0 = std::min(out.x0, x), out.x1 = std::max(out.x1, x);
        if (!std::isnan(y)) out.y0 = std::min(out.y0, y), out.y1 = std::max(out.y1, y);
    }
    // If every corner came out NaN, the box is still inside out and no finite item touches it.
    return out;
}

namespace {

void source(cairo_t* cr, Rgb c, double alpha) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

} // namespace

// A display paint as the source; gradients in the items' coordinates.
void raster_paint(cairo_t* cr, const Paint& paint, const RenderOptions& o) {
    // Takes over the new pattern: it adds the stops, makes it the source and gives up its own
    // reference.
    auto stops = [&](cairo_pattern_t* pat, const std::vector<PaintStop>& list) {
        for (const auto& s : list) {
            auto c = o.ink(s.color);
            cairo_pattern_add_color_stop_rgba(pat, std::clamp(s.offset, 0.0f, 1.0f), c.r / 255.0, c.g / 255.0,
                                              c.b / 255.0, quantised(s.alpha));
        }
        // Cairo ties a pattern to the matrix in force at this call, so the items' transform must
        // already be set.
        cairo_set_source(cr, pat);
        // The context holds its own reference by now, so this does not end the pattern's use.
        cairo_pattern_destroy(pat);
    };
    if (const auto* s = std::get_if<Paint::Solid>(&paint.v)) return source(cr, o.ink(s->color), quantised(s->alpha));
    if (const auto* l = std::get_if<Paint::Linear>(&paint.v))
        return stops(cairo_pattern_create_linear(l->x0, l->y0, l->x1, l->y1), l->stops);
    const auto& r = std::get<Paint::Radial>(paint.v);
    // A negative or NaN radius becomes 0.
    stops(cairo_pattern_create_radial(r.cx, r.cy, 0, r.cx, r.cy, std::max(0.0f, r.radius)), r.stops);
}

namespace {

cairo_line_cap_t cap_of(scribola_doc::line_dash::LineCap cap) {
    using C = scribola_doc::line_dash::LineCap;
    return cap == C::Square ? CAIRO_LINE_CAP_SQUARE : cap == C::Round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT;
}

// Sets every stroke parameter each time, because the context keeps those of the item drawn before.
void stroke_style(cairo_t* cr, double width, std::vector<double> dash, cairo_line_join_t join,
                  cairo_line_cap_t cap) {
    cairo_set_line_width(cr, width);
    cairo_set_miter_limit(cr, 4);
    cairo_set_line_join(cr, join);
    cairo_set_line_cap(cr, cap);
    bool usable = !dash.empty();
    double total = 0;
    for (double d : dash) {
        // Written as a negated comparison so that NaN is refused as well. Cairo puts the context
        // in an error state for a negative dash length or a list of zeros, so such lists are drawn
        // as a solid line: {2, 0} is kept, {0, 0} is not.
        if (!(d >= 0) || !std::isfinite(d)) usable = false;
        total += d;
    }
    if (usable && total > 0) cairo_set_dash(cr, dash.data(), int(dash.size()), 0);
    else cairo_set_dash(cr, nullptr, 0, 0);
}

// Sets matrix, ink and stroke style, then strokes the segment once or, for the multiple styles,
// several times side by side. All sizes are multiples of the line width.
void draw_line(cairo_t* cr, const Draw::LineSeg& l, const Transform& t, const RenderOptions& o) {
    set_transform(cr, t);
    source(cr, o.ink_text(l.color, l.background), quantised(l.alpha));
    const double w = l.width;
    const double dx = l.to.x - l.from.x, dy = l.to.y - l.from.y;
    double len = std::hypot(dx, dy);
    // The floor keeps the division below defined for a line of no length; NaN is tested apart
    // because max would return it.
    const double L = std::isnan(len) ? 0.001 : std::max(len, 0.001);
    // The unit normal: for a line running along positive x it is (0, 1), so a positive offset
    // moves towards larger y.
    const double nx = -dy / L, ny = dx / L;
    auto line = [&](double off) {
        cairo_new_path(cr);
        cairo_move_to(cr, l.from.x + nx * off, l.from.y + ny * off);
        cairo_line_to(cr, l.to.x + nx * off, l.to.y + ny * off);
        cairo_stroke(cr);
    };
    const auto round = CAIRO_LINE_JOIN_ROUND;
    switch (l.style) {
    case LineStyle::Solid: stroke_style(cr, w, {}, round, CAIRO_LINE_CAP_BUTT); return line(0);
    // Butt caps keep the pattern exact; other caps would lengthen each dash by w and eat into the
    // gaps.
    case LineStyle::Dotted: stroke_style(cr, w, {w, 2 * w}, round, CAIRO_LINE_CAP_BUTT); return line(0);
    case LineStyle::Dashed: stroke_style(cr, w, {4 * w, 2 * w}, round, CAIRO_LINE_CAP_BUTT); return line(0);
    case LineStyle::Double:
        // Two strokes 0.6 w thick centred at 0.9 w either side leave a gap of 1.2 w and span 2.4 w
        // in all. The triple style keeps the same gap with centres 1.8 w apart.
        stroke_style(cr, 0.6 * w, {}, round, CAIRO_LINE_CAP_BUTT);
        line(0.9 * w);
        return line(-0.9 * w);
    case LineStyle::Triple:
        stroke_style(cr, 0.6 * w, {}, round, CAIRO_LINE_CAP_ROUND);
        line(-1.8 * w);
        line(0);
        return line(1.8 * w);
    case LineStyle::Wave: {
        // The wave divides by the real length, not the floored one, so NaN, infinite and near-zero
        // lengths end here.
        if (!(len >= 0.001) || !std::isfinite(len)) return;
        // With w = 1, a is 1.2 and each half wave is 2.4 long. The minimum of 0.8 keeps the step
        // above zero for thin lines, without which the loop would not advance.
        const double a = std::isnan(w) ? 0.8 : std::max(1.2 * w, 0.8), step = 2 * a;
        const double ux = dx / len, uy = dy / len, vx = -uy, vy = ux;
        stroke_style(cr, 0.8 * w, {}, round, CAIRO_LINE_CAP_ROUND);
        cairo_new_path(cr);
        cairo_move_to(cr, l.from.x, l.from.y);
        double t0 = 0, sign = -1;
        while (true) {
            const double t1 = std::min(t0 + step, len);
            if (t0 >= t1) break;
            const double mid = (t0 + t1) / 2;
            // The control point lies a away from the line, so the curve itself swings out by half
            // of that; the sign flips for each half wave.
            const double qx = l.from.x + ux * mid + vx * a * sign, qy = l.from.y + uy * mid + vy * a * sign;
            const double ex = l.from.x + ux * t1, ey = l.from.y + uy * t1;
            quad_to(cr, qx, qy, ex, ey);
            sign = -sign, t0 = t1;
            // Ends at the line's end, or past 20000 units so that a huge length cannot produce an
            // endless path; with the smallest step of 1.6 that is about 12500 curves.
            if (!(t1 < len && t1 < 20000)) break;
        }
        cairo_stroke(cr);
        return;
    }
    case LineStyle::DenseDotted: stroke_style(cr, w, {w, w}, round, CAIRO_LINE_CAP_BUTT); return line(0);
    case LineStyle::DenseDashed: stroke_style(cr, w, {3 * w, w}, round, CAIRO_LINE_CAP_BUTT); return line(0);
    default: stroke_style(cr, w, {3 * w, w, w, w}, round, CAIRO_LINE_CAP_BUTT); return line(0);
    }
}

// The lookup runs on the first call and its result is reused afterwards.
const scribola_fonts::fontdb::FontFace* mark_face() {
    static const auto* face = scribola_fonts::word::resolve("Source Sans 3", false, false).face.get();
    return face;
}

// One glyph of the mark face (or a fallback face) filled at the pen.
double mark_glyph(cairo_t* cr, const Transform& t, char32_t c, double size, double x, double y, bool zero_ok) {
    const scribola_fonts::fontdb::FontFace* use = mark_face();
    std::uint32_t g = use->glyph_for(c);
    // Declared outside the branch so that the fallback face stays alive while use points to it.
    scribola_fonts::fontdb::FacePtr fb;
    if (g == 0) {
        fb = scribola_fonts::fontdb::init_system_db().fallback_styled(c, use->id, false, false);
        if (fb) {
            use = fb.get();
            g = use->glyph_for(c);
        } else if (!zero_ok) {
            return 0;
        }
    }
    // Font units to item units: size 12 at 1000 units per em gives 0.012, so an advance of 500
    // returns 6.
    const double s = size / std::max(use->units_per_em, 1.0);
    set_transform(cr, multiply(t, {s, 0, 0, s, x, y}));
    cairo_new_path(cr);
    append_outline(cr, *scribola_fonts::fontdb::init_system_db().outline(*use, g));
    cairo_fill(cr);
    return use->advance(g) * s;
}

} // namespace

// Tests the item's kind branch by branch and returns from the one that fits; containers call back
// into it for their children. The transform and the visible box travel together: v is in the
// coordinates that t maps from, so a branch that changes t must convert v too. Drawing branches
// set the matrix themselves, so containers do not restore it.
void draw_item(cairo_t* cr, const scribola_doc::Document& doc, const Draw& item, const Transform& t,
               const Visible& v, const RenderOptions& o) {
    if (const auto* g = item.as<Draw::Glyphs>()) return draw_glyph_run(cr, *g, t, v, o);
    if (const auto* f = item.as<Draw::FillRect>()) {
        const auto& r = f->rect;
        const double x1 = double(r.x + r.width), y1 = double(r.y + r.height);
        if (!v.touches(r.x, r.y, x1, y1)) return;
        set_transform(cr, t);
        source(cr, f->highlight ? o.ink_bg(f->color) : o.ink(f->color), quantised(f->alpha));
        cairo_new_path(cr);
        cairo_rectangle(cr, r.x, r.y, x1 - r.x, y1 - r.y);
        cairo_fill(cr);
        return;
    }
    if (const auto* l = item.as<Draw::LineSeg>()) return draw_line(cr, *l, t, o);
    if (const auto* pic = item.as<Draw::Picture>()) return draw_picture(cr, doc, *pic, t, v, o);
    if (const auto* sh = item.as<Draw::Shape>()) return draw_shape(cr, *sh, t, v, o);
    if (const auto* pl = item.as<Draw::Polyline>()) {
        std::vector<Point> pts;
        // Bad or far-off points are left out and their neighbours joined directly.
        for (const auto& p : pl->points)
            if (std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e6 && std::fabs(p.y) < 1e6) pts.push_back(p);
        if (pts.empty()) return;
        // A single point is doubled because a zero-length line with round caps paints a dot.
        if (pts.size() == 1) pts.push_back(pts[0]);
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const auto& p : pts) x0 = std::min<double>(x0, p.x), x1 = std::max<double>(x1, p.x), y0 = std::min<double>(y0, p.y), y1 = std::max<double>(y1, p.y);
        if (!v.touches(x0 - pl->width, y0 - pl->width, x1 + pl->width, y1 + pl->width)) return;
        set_transform(cr, t);
        source(cr, o.ink(pl->color), quantised(pl->alpha));
        stroke_style(cr, std::isfinite(pl->width) ? std::clamp(pl->width, 0.25f, 200.0f) : 1, {}, CAIRO_LINE_JOIN_ROUND,
                     CAIRO_LINE_CAP_ROUND);
        cairo_new_path(cr);
        cairo_move_to(cr, pts[0].x, pts[0].y);
        for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
        cairo_stroke(cr);
        return;
    }
    if (const auto* sp = item.as<Draw::SegPath>()) {
        if (sp->segs.empty()) return;
        // Must come before raster_paint, whose gradients take on the current matrix.
        set_transform(cr, t);
        cairo_new_path(cr);
        append_elements(cr, seg_path(sp->segs));
        if (sp->fill) {
            raster_paint(cr, *sp->fill, o);
            // Keeps the path so the outline below can use it again.
            cairo_fill_preserve(cr);
        }
        if (sp->stroke) {
            source(cr, o.ink(*sp->stroke), 1);
            const float w = sp->stroke_width;
            std::vector<double> dash(sp->dash.begin(), sp->dash.end());
            // A width of 0.1 is raised to 0.25, while zero, negative or non-finite widths become
            // 0.75.
            stroke_style(cr, std::isfinite(w) && w > 0 ? std::clamp(w, 0.25f, 200.0f) : 0.75, dash,
                         CAIRO_LINE_JOIN_ROUND, cap_of(sp->cap));
            cairo_stroke_preserve(cr);
        }
        cairo_new_path(cr);
        return;
    }
    if (const auto* g = item.as<Draw::Group>()) {
        for (const auto& c : g->children) draw_item(cr, doc, c, t, v, o);
        return;
    }
    if (const auto* tu = item.as<Draw::Turned>()) {
        // A and B are cosine and sine of the turn: turn 1 maps (1, 0) to (0, 1), turn 2 maps it to
        // (0, -1), each before the shift by dx and dy.
        const double A = tu->turn == 0 ? 1 : 0, B = tu->turn == 1 ? 1 : tu->turn == 2 ? -1 : 0;
        const Transform m{A, B, -B, A, tu->dx, tu->dy};
        const auto inner = through_inverse(v, m);
        for (const auto& c : tu->children) draw_item(cr, doc, c, multiply(t, m), inner, o);
        return;
    }
    if (const auto* sp = item.as<Draw::Spun>()) {
        const float cx = std::isfinite(sp->centre.x) ? sp->centre.x : 0, cy = std::isfinite(sp->centre.y) ? sp->centre.y : 0;
        const auto m = sp->spin.matrix(cx, cy);
        const auto inner = through_inverse(v, m);
        for (const auto& c : sp->children) draw_item(cr, doc, c, multiply(t, m), inner, o);
        return;
    }
    if (const auto* cl = item.as<Draw::Clipped>()) {
        const auto& r = cl->clip;
        const double x0 = r.x, y0 = r.y, x1 = double(r.x + r.width), y1 = double(r.y + r.height);
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
        if (!v.touches(x0, y0, x1, y1)) return;
        // The clip can only shrink within a saved state, so save and restore enclose the children
        // and nested clips intersect.
        cairo_save(cr);
        set_transform(cr, t);
        cairo_new_path(cr);
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        cairo_clip(cr);
        // Children are culled against the overlap: a view of 0 to 100 and a clip of 80 to 150
        // leave 80 to 100.
        const Visible inner{std::max(v.x0, x0), std::max(v.y0, y0), std::min(v.x1, x1), std::min(v.y1, y1)};
        for (const auto& c : cl->children) draw_item(cr, doc, c, t, inner, o);
        cairo_restore(cr);
        return;
    }
    if (const auto* art = item.as<Draw::ArtPath>()) {
        using scribola_layout::wordart::ArtLayer;
        const auto layers = scribola_layout::wordart::art_layers(art->path, art->effects, art->color, art->alpha);
        if (layers.empty()) return;
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const auto& l : layers)
            for (const auto& s : l.path)
                if (s.kind != ArtSeg::Close)
                    x0 = std::min(x0, s.pts[0]), x1 = std::max(x1, s.pts[0]), y0 = std::min(y0, s.pts[1]), y1 = std::max(y1, s.pts[1]);
        // The margin of 200 equals half the widest stroke allowed below, 400.
        if (!v.touches(x0 - 200, y0 - 200, x1 + 200, y1 + 200)) return;
        set_transform(cr, t);
        // Layers are painted in list order, later ones on top.
        for (const auto& l : layers) {
            cairo_new_path(cr);
            append_elements(cr, l.path);
            // The text itself keeps its contrast with what is behind it; an
            // effect layer (shadow, glow) is inked like any other colour.
            auto ink = [&](Rgb c) { return l.body ? o.ink_text(c, art->background) : o.ink(c); };
            if (const auto* s = std::get_if<ArtLayer::Solid>(&l.brush)) {
                source(cr, ink(s->color), quantised(s->alpha));
            } else {
                const auto& lin = std::get<ArtLayer::Linear>(l.brush);
                cairo_pattern_t* pat = cairo_pattern_create_linear(lin.x0, lin.y0, lin.x1, lin.y1);
                for (const auto& st : lin.stops) {
                    const auto c = ink(st.color);
                    cairo_pattern_add_color_stop_rgba(pat, std::clamp(st.pos, 0.0f, 1.0f), c.r / 255.0, c.g / 255.0,
                                                      c.b / 255.0, quantised(st.alpha));
                }
                cairo_set_source(cr, pat);
                cairo_pattern_destroy(pat);
            }
            if (const auto* st = std::get_if<ArtLayer::Stroke>(&l.paint)) {
                stroke_style(cr, std::clamp<double>(st->width, 0.1, 400), {}, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_CAP_ROUND);
                cairo_stroke(cr);
            } else {
                cairo_fill(cr);
            }
        }
        return;
    }
    if (const auto* mg = item.as<Draw::MarkGlyph>()) {
        // Set here because mark_glyph does not choose a colour; the mark's own colour wins over
        // the accent.
        source(cr, o.ink(mg->color ? *mg->color : o.accent), 229 / 255.0);
        mark_glyph(cr, t, mg->ch, mg->size, mg->x, mg->y, false);
        return;
    }
    if (const auto* ml = item.as<Draw::MarkLabel>()) {
        if (ml->text.empty()) return;
        source(cr, o.ink(o.accent), 229 / 255.0);
        double pen = ml->x;
        for (std::size_t i = 0; i < ml->text.size();) {
            auto d = core_base::text::utf8_decode(ml->text, i);
            // A decoded length of 0 still moves on one byte, so the loop ends on any text.
            i += d.length ? d.length : 1;
            // Passing true lets a character no face has keep its place in the label with glyph 0
            // and its advance.
            pen += mark_glyph(cr, t, d.c, ml->size, pen, ml->y, true);
        }
    }
}

} // namespace scribola_render
