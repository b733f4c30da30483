// Pictures on the raster: metafiles drawn as their paths, bitmaps and text,
// raster pictures through their cached pixmaps, a grey box for the rest.
#include "painter.hpp"
#include "scribola_render/picture.hpp"

#include <cmath>
#include <cstring>

#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/word.hpp"

namespace scribola_render {

namespace {

namespace mf = scribola_metafile;

// A cairo image of the part [x0, x1) × [y0, y1) of a premultiplied RGBA
// pixmap, in cairo's native 32-bit words.
struct Argb {
    // The surface reads these words in place rather than copying them, so the vector is sized once
    // before the surface is made and must not be resized afterwards.
    std::vector<std::uint32_t> words;
    cairo_surface_t* surface = nullptr;
    Argb(const Pixmap& px, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
        // The subtraction is unsigned and would wrap, so the part needs x0 < x1 and y0 < y1 and
        // must lie inside the pixmap.
        const std::uint32_t w = x1 - x0, h = y1 - y0;
        words.resize(std::size_t(w) * h);
        for (std::uint32_t y = 0; y < h; ++y) {
            // The row start is a byte offset into the whole pixmap. With width 100, x0 = 10, y0 =
            // 2 and y = 1 it is (3 * 100 + 10) * 4 = 1240.
            const std::uint8_t* p = px.pixels.data() + ((std::size_t(y0) + y) * px.width + x0) * 4;
            std::uint32_t* o = words.data() + std::size_t(y) * w;
            // Alpha goes into the top byte and blue into the lowest, so the bytes 10 20 30 FF
            // (hex) become the word 0xFF102030. The colours are already premultiplied, as this
            // cairo format expects, so no arithmetic is needed.
            for (std::uint32_t x = 0; x < w; ++x, p += 4)
                o[x] = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        }
        surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(words.data()),
                                                      CAIRO_FORMAT_ARGB32, int(w), int(h), int(w) * 4);
    }
    ~Argb() { cairo_surface_destroy(surface); }
    Argb(const Argb&) = delete;
    Argb& operator=(const Argb&) = delete;
};

// Fills the rectangle with the pixmap's part [x0, x1) × [y0, y1) stretched
// over (dx0, dy0)-(dx1, dy1), edges extended, sampled bilinearly; the
// transform is the context's.
void image_fill(cairo_t* cr, const Pixmap& px, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                double dx0, double dy0, double dx1, double dy1, double rx0, double ry0, double rx1, double ry1) {
    Argb img(px, x0, y0, x1, y1);
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(img.surface);
    // Without padding, bilinear samples at the rim would mix with transparent black and leave a
    // faint soft border round the picture.
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pat, CAIRO_FILTER_BILINEAR);
    // The pattern maps user space to pixels of the part.
    cairo_matrix_t m;
    const double sx = (dx1 - dx0) / (x1 - x0), sy = (dy1 - dy0) / (y1 - y0);
    // Cairo wants the map from user space back to pixels, the inverse of the placement. For 50
    // pixels over 10 to 110, sx is 2: user x 10 gives 10/2 - 10/2 = 0, and 110 gives 55 - 5 = 50.
    cairo_matrix_init(&m, 1 / sx, 0, 0, 1 / sy, -dx0 / sx, -dy0 / sy);
    cairo_pattern_set_matrix(pat, &m);
    cairo_set_source(cr, pat);
    cairo_new_path(cr);
    // The filled rectangle is separate from the image's own placement, so a caller may convert a
    // part that is larger or smaller than the area it fills.
    cairo_rectangle(cr, rx0, ry0, rx1 - rx0, ry1 - ry0);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
}

// Shapes the text in font units, lets the text item lay the glyphs out, then fills the glyph
// outlines one by one under their own matrices. The context is left with the last glyph's matrix,
// so the caller has to set its transform again.
void draw_vector_text(cairo_t* cr, const mf::Text& text, const mf::Affine& m, const Transform& t) {
    if (text.text.empty()) return;
    const auto resolved = scribola_fonts::word::resolve(text.face, text.bold, text.italic);
    const auto& face = *resolved.face;
    const auto glyphs = shape_text(face, text.text);
    std::vector<mf::GlyphInput> input;
    input.reserve(glyphs.size());
    for (const auto& g : glyphs) input.push_back({g.cluster, double(g.x_advance), double(g.x_offset), double(g.y_offset)});
    const auto [ascent, descent] = scribola_fonts::word::line_metrics(face);
    auto laid = text.layout(input, face.units_per_em, ascent, descent);
    if (!laid) return;
    // Scale from font units to the text's own units: size 12 with 1000 units per em gives 0.012,
    // so an outline 500 units wide becomes 6. The lower bound of 1 keeps a zero em size from
    // dividing by zero.
    const double k = laid->size / std::max(face.units_per_em, 1.0);
    if (!std::isfinite(k)) return;
    const Transform placed = multiply(t, {m.a, m.b, m.c, m.d, m.e, m.f});
    // Red sits in the lowest byte and alpha in the highest, so 0xFF0000FF is opaque red.
    const mf::Color c = text.color;
    cairo_set_source_rgba(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0,
                          ((c >> 24) & 0xFF) / 255.0);
    auto& db = scribola_fonts::fontdb::init_system_db();
    const std::size_t n = std::min(glyphs.size(), laid->positions.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto [x, y] = laid->positions[i];
        // The innermost step scales the outline and moves it to its laid-out position; the text's
        // matrix and then the page transform apply on top.
        set_transform(cr, multiply(placed, {k, 0, 0, k, x, y}));
        cairo_new_path(cr);
        append_outline(cr, *db.outline(face, glyphs[i].id));
        cairo_fill(cr);
    }
}

} // namespace

// The metafile into the target rectangle: cut at the rectangle, as one layer
// when faded, in its own colours (dark mode leaves them).
void draw_vector(cairo_t* cr, const Vector& vec, double x0, double y0, double x1, double y1, const mf::Crop& crop,
                 const Transform& t, float opacity) {
    // A non-finite opacity counts as opaque, while a negative one is taken as 0 and hides the
    // picture.
    const bool faded = std::isfinite(opacity) && std::max(opacity, 0.0f) < 1;
    cairo_save(cr);
    set_transform(cr, t);
    cairo_new_path(cr);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
    if (faded) cairo_push_group(cr);
    // The mean length of the transform's two axes is the scale, and its inverse is the width of
    // one device unit in user space. At scale 2 the thinnest stroke is 0.5, so hairlines do not
    // fade away; a degenerate transform falls back to 1.
    const double s = (std::hypot(t[0], t[1]) + std::hypot(t[2], t[3])) / 2;
    const double thinnest = std::isfinite(s) && s > 1e-9 ? 1 / s : 1;
    auto rgba = [&](mf::Color c) {
        cairo_set_source_rgba(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0,
                              ((c >> 24) & 0xFF) / 255.0);
    };
    for (const auto& item : vec.picture.place(x0, y0, x1, y1, crop)) {
        if (const auto* p = std::get_if<mf::place::PlacedShape>(&item)) {
            // Set again for each shape, since a text item before it leaves a glyph matrix on the
            // context.
            set_transform(cr, t);
            cairo_new_path(cr);
            for (const auto& el : p->path) {
                switch (el.kind) {
                case 0: cairo_move_to(cr, el.pts[0], el.pts[1]); break;
                case 1: cairo_line_to(cr, el.pts[0], el.pts[1]); break;
                case 2: cairo_curve_to(cr, el.pts[0], el.pts[1], el.pts[2], el.pts[3], el.pts[4], el.pts[5]); break;
                default: cairo_close_path(cr); break;
                }
            }
            if (p->filled) {
                rgba(p->fill);
                cairo_set_fill_rule(cr, p->even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
                // The path is preserved so that the stroke below can follow the same outline
                // without building it again.
                cairo_fill_preserve(cr);
            }
            if (p->stroke) {
                rgba(p->stroke->first);
                const double w = p->stroke->second;
                cairo_set_line_width(cr, std::isfinite(w) ? std::max(w, thinnest) : thinnest);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_set_miter_limit(cr, 4);
                cairo_set_dash(cr, nullptr, 0, 0);
                cairo_stroke_preserve(cr);
            }
            cairo_new_path(cr);
        } else if (const auto* im = std::get_if<mf::place::PlacedImage>(&item)) {
            // An index out of range, an empty slot or an empty pixmap leaves out this image only;
            // the remaining items are still drawn.
            if (im->index >= vec.pixmaps.size() || !vec.pixmaps[im->index] || !*vec.pixmaps[im->index]) continue;
            const auto& px = **vec.pixmaps[im->index];
            set_transform(cr, t);
            image_fill(cr, px, 0, 0, px.width, px.height, im->x0, im->y0, im->x1, im->y1, im->x0, im->y0, im->x1,
                       im->y1);
        } else if (const auto* tx = std::get_if<mf::place::PlacedText>(&item)) {
            if (tx->index >= vec.picture.items.size()) continue;
            if (const auto* text = std::get_if<mf::Text>(&vec.picture.items[tx->index]))
                draw_vector_text(cr, *text, tx->matrix, t);
        }
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // The group is faded as a whole, so overlapping shapes do not show through one another as they
    // would if each were drawn translucent. The loop above has no early return, which keeps this
    // pop paired with its push.
    if (faded) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, std::max(opacity, 0.0f));
    }
    cairo_restore(cr);
}

void draw_picture(cairo_t* cr, const scribola_doc::Document& doc, const Draw::Picture& pic, const Transform& t,
                  const Visible& v, const RenderOptions& o) {
    const auto& r = pic.rect;
    const double x0 = r.x, y0 = r.y, x1 = double(r.x) + r.width, y1 = double(r.y) + r.height;
    // The negated comparisons also refuse empty and reversed rectangles, so the divisions below
    // have positive lengths.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || !(x1 > x0) ||
        !(y1 > y0) || !v.touches(x0, y0, x1, y1))
        return;
    const mf::Crop crop{pic.crop[0], pic.crop[1], pic.crop[2], pic.crop[3]};
    // Vector data takes precedence; the pixmap cache is asked only when no vector comes back.
    if (auto vec = cached_vector(doc.media, pic.data)) {
        draw_vector(cr, *vec, x0, y0, x1, y1, crop, t, pic.alpha);
        return;
    }
    auto pm = cached_pixmap(doc.media, pic.data);
    set_transform(cr, t);
    // The placeholder goes through the ink mapping, unlike a metafile's own colours.
    if (!pm || !*pm) {
        const Rgb grey = o.ink({208, 208, 208});
        cairo_set_source_rgba(cr, grey.r / 255.0, grey.g / 255.0, grey.b / 255.0, 1);
        cairo_new_path(cr);
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        cairo_fill(cr);
        return;
    }
    const auto& px = **pm;
    const auto win = mf::place::crop_window(crop);
    const double pw = std::max<double>(px.width, 1), ph = std::max<double>(px.height, 1);
    // Where the whole pixmap lands so that the window fills the rectangle.
    const double sx = (x1 - x0) / (win.width * pw), sy = (y1 - y0) / (win.height * ph);
    // Origin of the uncropped pixmap. A 200 pixel width with left 0.25 and width 0.5 over 0 to 100
    // gives sx = 1 and ox = -50, so pixel 50 lands at 0 and pixel 150 at 100.
    const double ox = x0 - sx * win.left * pw, oy = y0 - sy * win.top * ph;
    // Only the pixels the crop window shows within the visible part of the
    // page (and one around for sampling) are converted for cairo, so the
    // bands of one render share the work.
    const double vx0 = std::max(x0, v.x0), vy0 = std::max(y0, v.y0), vx1 = std::min(x1, v.x1), vy1 = std::min(y1, v.y1);
    // The visible span is taken back to pixel coordinates and cut with the crop window.
    const double wx0 = std::max(win.left * pw, (vx0 - ox) / sx), wx1 = std::min((win.left + win.width) * pw, (vx1 - ox) / sx);
    const double wy0 = std::max(win.top * ph, (vy0 - oy) / sy), wy1 = std::min((win.top + win.height) * ph, (vy1 - oy) / sy);
    // Clamping lets a NaN through, and converting one to an integer is undefined, so it has to
    // stop here.
    if (!std::isfinite(wx0) || !std::isfinite(wx1) || !std::isfinite(wy0) || !std::isfinite(wy1)) return;
    const auto cx0 = std::uint32_t(std::clamp(std::floor(wx0) - 1, 0.0, pw - 1));
    const auto cy0 = std::uint32_t(std::clamp(std::floor(wy0) - 1, 0.0, ph - 1));
    // The end is at least one past the start, so the part is never empty. The start is at most pw
    // - 1, which keeps the clamp's bounds in order. A span of 20.4 to 30.2 in 100 pixels converts
    // pixels 19 up to, but not including, 32.
    const auto cx1 = std::uint32_t(std::clamp(std::ceil(wx1) + 1, cx0 + 1.0, pw));
    const auto cy1 = std::uint32_t(std::clamp(std::ceil(wy1) + 1, cy0 + 1.0, ph));
    const bool faded = std::isfinite(pic.alpha) && std::max(pic.alpha, 0.0f) < 1;
    if (faded) cairo_push_group(cr);
    // The part's corners come from the same origin and scale as the whole pixmap, so a pixel lands
    // in the same place whichever part is converted. Neighbouring bands would not line up
    // otherwise.
    image_fill(cr, px, cx0, cy0, cx1, cy1, ox + sx * cx0, oy + sy * cy0, ox + sx * cx1, oy + sy * cy1, x0, y0, x1, y1);
    if (faded) {
        cairo_pop_group_to_source(cr);
        cairo_identity_matrix(cr);
        cairo_paint_with_alpha(cr, std::max(pic.alpha, 0.0f));
    }
}

} // namespace scribola_render
