// Glyph runs on the raster: outlines filled under each glyph's matrix, with
// stem darkening and synthetic bold as a stroke and synthetic italic as a
// slant; colour glyphs from their layers or strike bitmaps.
#include "painter.hpp"

#include <algorithm>
#include <cmath>

#include "scribola_fonts/fontdb.hpp"
#include "scribola_render/picture.hpp"

namespace scribola_render {

void draw_glyph_run(cairo_t* cr, const Draw::Glyphs& run, const Transform& t, const Visible& v,
                    const RenderOptions& o) {
    if (!run.face || !(run.alpha > 0)) return;
    const auto& face = *run.face;
    const Rgb color = o.ink_text(run.color, run.background);
    cairo_set_source_rgba(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0, quantised(run.alpha));
    const double upem = std::max(face.units_per_em, 1.0);
    const double k = std::sqrt(std::fabs(t[0] * t[3] - t[1] * t[2]));
    const double ppem = k * run.size;
    const double s = run.size / upem;
    double width = 0;
    bool darkened = false;
    if (run.alpha >= 1 && o.smooth_text && ppem > 0 && std::isfinite(ppem) && ppem <= 72) {
        const double amount = (std::min(ppem * 0.0121, 0.3) + std::min(ppem * 0.015125, 0.3)) / 2;
        if (amount > 0 && k * s > 0) {
            width = amount * 2 / (k * s);
            darkened = true;
        }
    }
    if (run.fake_bold) width += face.units_per_em * 0.03;
    if (width > 0) {
        cairo_set_line_width(cr, width);
        cairo_set_miter_limit(cr, 4);
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_set_line_join(cr, darkened ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    }
    const double hs = std::isfinite(run.scale) && run.scale > 0 ? run.scale : 1;
    const double skew = run.fake_italic ? -0.21 : 0;
    auto& db = scribola_fonts::fontdb::init_system_db();
    const bool colour = face.has_color_glyphs();
    for (const auto& g : run.glyphs) {
        if (!(v.x0 - 100 <= g.x && g.x <= v.x1 && v.y0 <= g.y && g.y <= v.y1 + 200)) continue;
        // A glyph under a matrix that flattens it or is no number covers no
        // pixel: it is not drawn at all (setting that matrix would also leave
        // the context unable to draw anything after it).
        const Transform m = multiply(t, {hs * s, 0, skew * hs * s, s, g.x, g.y});
        if (!std::all_of(m.begin(), m.end(), [](double x) { return std::isfinite(x); }) ||
            !(std::fabs(m[0] * m[3] - m[1] * m[2]) >= 1e-12))
            continue;
        if (colour) {
            if (auto cg = cached_color_glyph(face, g.id, ppem)) {
                draw_color_glyph(cr, *cg, m, upem, color, quantised(run.alpha));
                cairo_set_source_rgba(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0, quantised(run.alpha));
                continue;
            }
        }
        auto outline = db.outline(face, g.id);
        if (outline->empty()) continue;
        set_transform(cr, m);
        cairo_new_path(cr);
        append_outline(cr, *outline);
        if (width > 0) {
            cairo_fill_preserve(cr);
            cairo_stroke(cr);
        } else {
            cairo_fill(cr);
        }
    }
}

} // namespace scribola_render
