// The display-item painter: every kind of display item onto a page surface,
// plain or with its marked content and structure entries.
#include "exporter.hpp"

#include "scribola_doc/shape_effects.hpp"
#include "scribola_layout/wordart.hpp"

#include <cmath>

namespace scribola_pdf {

using namespace scribola_layout::display;
using scribola_doc::props::Rgb;

namespace {

pdf::Rgb rgb(const Rgb& c) { return {c.r, c.g, c.b}; }

// The driver clears the link list before each page's items are drawn, so this cap holds for one
// page. A run that widens an existing rectangle still counts as linked after the cap is reached.
constexpr std::size_t kMaxLinks = 10000;

// Ends and width are page units. Anything outside the usable range drops the line whole, since one
// bad coordinate could spoil the page's content; a width that is not finite becomes 0.5, others
// are held between 0.1 and 100.
void draw_line(pdf::Surface& s, const Draw::LineSeg& l) {
    if (!usable(l.from.x) || !usable(l.from.y) || !usable(l.to.x) || !usable(l.to.y)) return;
    const double w = std::isfinite(l.width) ? std::clamp<double>(l.width, 0.1, 100) : 0.5;
    const double dx = l.to.x - l.from.x, dy = l.to.y - l.from.y;
    // The unit normal divides by the floored length, so a line whose ends coincide does not divide
    // by zero. For a line running left to right the normal is (0, 1), which points down the page.
    const double len = std::hypot(dx, dy), L = std::max(len, 0.001);
    const double nx = -dy / L, ny = dx / L;
    pdf::Stroke st;
    st.paint = rgb(l.color);
    st.opacity = opacity(l.alpha);
    st.width = w;
    // Strokes a parallel of the line, shifted along the normal. It overwrites the shared stroke's
    // width, while colour, opacity and any dash stay as set before.
    auto line = [&](double off, double width) {
        pdf::Path p;
        p.move_to(l.from.x + nx * off, l.from.y + ny * off);
        p.line_to(l.to.x + nx * off, l.to.y + ny * off);
        st.width = width;
        s.stroke(p, st);
    };
    // Dash lengths are multiples of the line width, so a pattern keeps its look at any weight:
    // Dashed at width 0.5 gives 2 on and 1 off.
    auto dashed = [&](std::initializer_list<double> d) {
        for (double v : d) st.dash.push_back(v * w);
        line(0, w);
    };
    switch (l.style) {
    case LineStyle::Solid: line(0, w); break;
    case LineStyle::Dotted: dashed({1, 2}); break;
    case LineStyle::Dashed: dashed({4, 2}); break;
    // Each stroke is 0.6 w wide with its centre 0.9 w from the line, so the pair covers 0.6 w to
    // 1.2 w on either side: a gap of 1.2 w and 2.4 w over all. Triple keeps the same gap and comes
    // to 4.2 w.
    case LineStyle::Double:
        line(0.9 * w, 0.6 * w);
        line(-0.9 * w, 0.6 * w);
        break;
    case LineStyle::Triple:
        line(1.8 * w, 0.6 * w);
        line(0, 0.6 * w);
        line(-1.8 * w, 0.6 * w);
        break;
    case LineStyle::Wave: {
        if (len < 0.001) return;
        // A half wave is 2a long, and its control point lies a from the line, so the curve itself
        // peaks at half of that. At width 0.5, a is 0.8: half waves of 1.6 that swing 0.4 to each
        // side.
        const double a = std::max(1.2 * w, 0.8), ux = dx / len, uy = dy / len;
        pdf::Path p;
        p.move_to(l.from.x, l.from.y);
        double t = 0, sign = -1;
        while (true) {
            double t2 = std::min(t + 2 * a, len);
            double mid = (t + t2) / 2;
            p.quad_to(l.from.x + ux * mid + nx * a * sign, l.from.y + uy * mid + ny * a * sign,
                      l.from.x + ux * t2, l.from.y + uy * t2);
            sign = -sign;
            t = t2;
            // The last half wave is cut short to end on the line's end. The limit of 20000 bounds
            // the work for very long lines: with a at least 0.8, about 12500 curves at most.
            if (!(t2 < len && t2 < 20000)) break;
        }
        st.width = 0.8 * w;
        st.cap = pdf::Cap::Round;
        s.stroke(p, st);
        break;
    }
    case LineStyle::DenseDotted: dashed({1, 1}); break;
    case LineStyle::DenseDashed: dashed({3, 1}); break;
    default: dashed({3, 1, 1, 1}); break;
    }
}

void draw_polyline(pdf::Surface& s, const Draw::Polyline& pl) {
    PathBuilder b;
    bool first = true;
    for (const auto& p : pl.points) {
        // Unusable points are skipped and their neighbours joined directly, so the first usable
        // point starts the path, wherever it is in the list.
        if (!usable(p.x) || !usable(p.y)) continue;
        if (first) b.move(p.x, p.y);
        else b.line(p.x, p.y);
        first = false;
    }
    // A lone point gets a second one on the same spot, where both minima are its own coordinates;
    // with the round cap below, it can show as a dot.
    if (b.points == 1) b.line(b.min_x, b.min_y);
    if (b.points < 2 || !b.drawable()) return;
    pdf::Stroke st;
    st.paint = rgb(pl.color);
    st.opacity = opacity(pl.alpha);
    st.width = std::isfinite(pl.width) ? std::clamp<double>(pl.width, 0.25, 200) : 1;
    st.cap = pdf::Cap::Round;
    st.join = pdf::Join::Round;
    s.stroke(b.path, st);
}

pdf::Cap cap_of(scribola_doc::line_dash::LineCap cap) {
    using C = scribola_doc::line_dash::LineCap;
    switch (cap) {
    case C::Square: return pdf::Cap::Square;
    case C::Round: return pdf::Cap::Round;
    default: return pdf::Cap::Butt;
    }
}

void draw_seg_path(pdf::Surface& s, const Draw::SegPath& sp) {
    PathBuilder b;
    append_segs(b, sp.segs);
    if (b.points < 2 || !b.drawable()) return;
    // The fill goes first so that the inner half of the stroke stays visible on top of it.
    if (sp.fill) {
        auto f = convert_paint(*sp.fill);
        s.fill(b.path, f.paint, f.opacity);
    }
    if (sp.stroke) {
        pdf::Stroke st;
        st.paint = rgb(*sp.stroke);
        // Zero, negative and non-finite widths all fall back to 0.75; a positive width is raised
        // to at least 0.25.
        st.width = std::isfinite(sp.stroke_width) && sp.stroke_width > 0
                       ? std::clamp<double>(sp.stroke_width, 0.25, 200)
                       : 0.75;
        st.dash.assign(sp.dash.begin(), sp.dash.end());
        st.cap = cap_of(sp.cap);
        s.stroke(b.path, st);
    }
}

void draw_shape(pdf::Surface& s, const Draw::Shape& sh) {
    const auto& r = sh.rect;
    auto path = preset_path(sh.kind, r.x, r.y, r.width, r.height, sh.corner);
    if (!path) return;
    // A line encloses no area, so its fill is ignored here and also for the effects and the soft
    // edge below.
    const bool fillable = sh.kind != ShapeKind::Line && sh.fill.has_value();
    const bool outlined = sh.stroke.has_value();
    const auto effects = sh.effects.sanitized();
    // Effects lie beneath the shape, so they must be drawn before its fill. A shape with neither
    // fill nor outline casts none.
    if (!effects.is_empty() && (fillable || outlined))
        draw_effects(s, sh.kind, sh.corner, r.x, r.y, r.width, r.height, effects, fillable, outlined,
                     sh.stroke_width);
    if (fillable && effects.soft_edge) {
        // A soft edge: the fill fades out in bands towards the rim, unoutlined.
        const float R = std::max(0.0f, std::min(*effects.soft_edge, std::min(r.width, r.height) / 2));
        // Each band is the shape's box grown by d on every side, so a negative d shrinks it. R is
        // held to half the shorter side to keep the box from turning inside out: a 100 by 40 shape
        // with a soft edge of 30 gets R = 20, and d = -20 leaves 60 by 0.
        for (auto [d, a] : scribola_doc::effects::bands(-R, 0, 1)) {
            auto band = preset_path(sh.kind, r.x - d, r.y - d, r.width + 2 * d, r.height + 2 * d, sh.corner);
            if (!band) continue;
            auto f = convert_paint(sh.fill->faded(a));
            s.fill(*band, f.paint, f.opacity);
        }
        return;
    }
    if (fillable) {
        auto f = convert_paint(*sh.fill);
        s.fill(*path, f.paint, f.opacity);
    }
    if (outlined) s.stroke(*path, shape_outline(*sh.stroke, sh.stroke_width, sh.dash, sh.cap));
}

// Text drawn as outlines: its effect layers, then its fill and outline.
void draw_wordart(pdf::Surface& s, const Draw::ArtPath& art) {
    using scribola_layout::wordart::ArtLayer;
    for (const auto& layer : scribola_layout::wordart::art_layers(art.path, art.effects, art.color, art.alpha)) {
        PathBuilder b;
        append_art(b, layer.path);
        if (b.points < 2 || !b.drawable()) continue;
        // Null when the layer is filled. The outline step below reads the width through this
        // pointer, so it may be called only when it is set.
        const auto* st = std::get_if<ArtLayer::Stroke>(&layer.paint);
        auto outline = [&](pdf::Paint paint, double alpha) {
            pdf::Stroke stroke;
            stroke.paint = std::move(paint);
            stroke.opacity = alpha;
            stroke.width = std::clamp<double>(st->width, 0.1, 400);
            stroke.join = pdf::Join::Round;
            stroke.cap = pdf::Cap::Butt;
            s.stroke(b.path, stroke);
        };
        if (const auto* solid = std::get_if<ArtLayer::Solid>(&layer.brush)) {
            if (st) outline(rgb(solid->color), opacity(solid->alpha));
            else s.fill(b.path, rgb(solid->color), opacity(solid->alpha));
            continue;
        }
        // A gradient: its colours as a shading, its opacity (the stops'
        // strongest) for the whole layer.
        const auto& lin = std::get<ArtLayer::Linear>(layer.brush);
        pdf::Axial axial{lin.x0, lin.y0, lin.x1, lin.y1, {}};
        double alpha = 0;
        // Stops with opacities 0.2 and 0.6 give one opacity of 0.6 for the layer; their
        // differences are not carried into the shading.
        for (const auto& stop : lin.stops) {
            axial.stops.push_back({std::clamp<double>(stop.pos, 0, 1), rgb(stop.color)});
            alpha = std::max<double>(alpha, opacity(stop.alpha));
        }
        if (axial.stops.empty()) continue;
        if (st) outline(std::move(axial), alpha);
        else s.fill(b.path, axial, alpha);
    }
}

// The children turned and mirrored about the centre, each drawn by `draw`.
template <class F> void spun(pdf::Surface& s, const Draw::Spun& r, F&& draw) {
    // The check comes before the push, so leaving early cannot unbalance the transform stack. The
    // drawing step is passed in so that plain and tagged drawing share the same turn.
    if (!usable(r.centre.x) || !usable(r.centre.y)) return;
    auto m = r.spin.matrix(r.centre.x, r.centre.y);
    s.push_transform(m[0], m[1], m[2], m[3], m[4], m[5]);
    for (const auto& c : r.children) draw(c);
    s.pop_transform();
}

} // namespace

// Looks through spun items only, at any depth. A picture inside a group, a quarter turn or a clip
// is not reported.
bool contains_picture(const Draw& item) {
    if (item.as<Draw::Picture>()) return true;
    if (const auto* r = item.as<Draw::Spun>())
        for (const auto& c : r->children)
            if (contains_picture(c)) return true;
    return false;
}

std::vector<Draw> Exporter::item_display(const scribola_layout::Page& page,
                                         const std::vector<scribola_layout::Placed>& list, std::size_t first,
                                         std::size_t count, const DisplayOptions& opts) const {
    // A one-page view of the records alone, with the page's geometry. Only
    // the given records are copied: the layout places no marked anchor
    // records for a paragraph's display to take along.
    scribola_layout::Page view;
    view.width = page.width;
    view.height = page.height;
    view.body = page.body;
    view.number = page.number;
    view.section = page.section;
    view.balloon_width = page.balloon_width;
    view.header_kind = page.header_kind;
    view.header_story = page.header_story;
    view.footer_story = page.footer_story;
    view.first_block = page.first_block;
    // The records become body items of the view even when the list is a header or footer. A count
    // that runs past the end of the list is cut there.
    for (std::size_t k = first; k < first + count && k < list.size(); ++k) view.items.push_back(list[k]);
    return page_display(doc, view, opts);
}

void Exporter::draw_item(pdf::Surface& s, const Draw& item) {
    if (const auto* g = item.as<Draw::Glyphs>()) {
        const auto& glyphs = g->glyphs;
        // A font embedded in a PDF carries no colour layers: colour glyphs
        // are drawn as their layers, or the text would print in one colour.
        if (g->face && g->alpha > 0 && g->face->has_color_glyphs()) {
            draw_color_run(s, *g);
        } else if (!glyphs.empty() && std::isfinite(g->scale) && g->scale > 0 && std::fabs(g->scale - 1) > 0.0001) {
            // The glyph positions already include the scale, so they are spread about the first
            // glyph and the transform brings them back, leaving only the shapes stretched. With
            // scale 0.5, x0 = 100 and a glyph at 110, the copy is at 120, and 0.5 * 120 + 50 is
            // 110 again.
            const double sc = g->scale, x0 = glyphs.front().x;
            auto copy = glyphs;
            for (auto& gl : copy) gl.x = float(x0 + (gl.x - x0) / sc);
            s.push_transform(sc, 0, 0, 1, (1 - sc) * x0, 0);
            draw_glyph_run(s, *g, copy);
            s.pop_transform();
        } else {
            draw_glyph_run(s, *g, glyphs);
        }
        if (!glyphs.empty() && g->link && g->face) {
            const auto& first = glyphs.front();
            const auto& last = glyphs.back();
            double upem = std::max(g->face->units_per_em, 1.0);
            // Taking the smaller and larger of the end glyphs' positions also covers runs stored
            // from right to left.
            double x0 = std::min(first.x, last.x);
            // The advance is in font units: 500 of 1000 units per em at size 12 adds 6. Top and
            // bottom are estimated from the size, here 10.2 above the baseline and 3 below.
            double x1 = std::max(first.x, last.x) + g->face->advance(last.id) * g->size / upem;
            double y0 = first.y - 0.85 * g->size, y1 = first.y + 0.25 * g->size;
            if (!usable(x0) || !usable(x1) || !usable(y0) || !usable(y1)) return;
            if (!links.empty()) {
                auto& prev = links.back();
                // A link split into several runs on one line becomes one clickable area: same
                // target, tops within 0.5 and a gap under one font size. Only the last rectangle
                // is compared, so drawing order matters.
                if (prev.target == *g->link && std::fabs(prev.y0 - y0) < 0.5 && x0 - prev.x1 < g->size) {
                    prev.x0 = std::min<float>(prev.x0, x0);
                    prev.x1 = std::max<float>(prev.x1, x1);
                    return;
                }
            }
            if (links.size() < kMaxLinks)
                links.push_back({float(x0), float(y0), float(x1), float(y1), *g->link});
        }
        return;
    }
    if (const auto* f = item.as<Draw::FillRect>()) {
        if (auto p = rect_path(f->rect.x, f->rect.y, f->rect.width, f->rect.height)) s.fill(*p, rgb(f->color), opacity(f->alpha));
        return;
    }
    if (const auto* l = item.as<Draw::LineSeg>()) return draw_line(s, *l);
    if (const auto* pic = item.as<Draw::Picture>()) return draw_picture(s, *pic);
    if (const auto* sh = item.as<Draw::Shape>()) return draw_shape(s, *sh);
    if (const auto* pl = item.as<Draw::Polyline>()) return draw_polyline(s, *pl);
    if (const auto* sp = item.as<Draw::SegPath>()) return draw_seg_path(s, *sp);
    if (const auto* g = item.as<Draw::Group>()) {
        for (const auto& c : g->children) draw_item(s, c);
        return;
    }
    if (const auto* t = item.as<Draw::Turned>()) {
        if (!usable(t->dx) || !usable(t->dy)) return;
        // Turn 1 sends (x, y) to (dx - y, dy + x), a quarter turn clockwise on the page; turn 2 is
        // the quarter turn the other way, not a half turn.
        const double A = t->turn == 0 ? 1 : 0, B = t->turn == 1 ? 1 : t->turn == 2 ? -1 : 0;
        s.push_transform(A, B, -B, A, t->dx, t->dy);
        for (const auto& c : t->children) draw_item(s, c);
        s.pop_transform();
        return;
    }
    if (const auto* r = item.as<Draw::Spun>()) return spun(s, *r, [&](const Draw& c) { draw_item(s, c); });
    if (const auto* c = item.as<Draw::Clipped>()) {
        auto p = rect_path(c->clip.x, c->clip.y, c->clip.width, c->clip.height);
        // Without a usable clip the children are left out, rather than drawn unclipped.
        if (!p) return;
        s.push_clip(*p);
        for (const auto& ch : c->children) draw_item(s, ch);
        s.pop_clip();
        return;
    }
    if (const auto* a = item.as<Draw::ArtPath>()) return draw_wordart(s, *a);
    // Formatting marks are for the screen only.
}

void Exporter::draw_tagged(pdf::Surface& s, const Draw& item) {
    // Spun items are opened before any marking, so each child gets its own marked content inside
    // the shared transform.
    if (const auto* r = item.as<Draw::Spun>()) return spun(s, *r, [&](const Draw& c) { draw_tagged(s, c); });
    if (!options.tagged) return draw_item(s, item);
    const auto* pic = item.as<Draw::Picture>();
    const auto* group = item.as<Draw::Group>();
    // A picture with the lowest flag bit set is treated as decoration and falls through to the
    // artifact case. A group becomes a single figure whatever it holds.
    if ((pic && !(pic->flag & 1)) || group) {
        auto id = s.begin_other();
        // The plain drawing is used for the contents, so a group's children open no marked content
        // of their own inside this one.
        draw_item(s, item);
        s.end_marked();
        std::string alt = pic ? pic->label : group->alt_text;
        if (alt.empty()) alt = "picture";
        // The identifier ties the marked drawing to its figure entry. Entries collect in drawing
        // order across pages until the driver hands them to the writer after the last page.
        tags.push_back({pdf::TagKind::Div, {}, std::nullopt, {pdf::Tag{pdf::TagKind::Figure, {}, alt, {id}}}});
        return;
    }
    // Everything else, text runs included, is marked as an artifact here and gets no structure
    // entry.
    s.begin_artifact();
    draw_item(s, item);
    s.end_marked();
}

} // namespace scribola_pdf
