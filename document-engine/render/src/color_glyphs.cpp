// Colour glyphs for both painters: read once per face, glyph and strike
// size into a process-wide cache, bitmaps premultiplied RGBA, and replayed
// onto the raster.
#include "painter.hpp"
#include "scribola_render/picture.hpp"

#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "scribola_fonts/fontdb.hpp"

namespace scribola_render {

namespace {

constexpr std::uint64_t kColorCacheBytes = 67108864;
constexpr std::size_t kColorCacheEntries = 4096;

struct ColorCache {
    std::mutex lock;
    std::unordered_map<std::uint64_t, SharedColorGlyph> entries;
    std::uint64_t total = 0;
};
ColorCache& color_cache() {
    static ColorCache c;
    return c;
}

std::uint64_t color_cost(const ColorGlyphEntry& e) {
    std::uint64_t cost = 64;
    if (e.pixmap) cost += e.pixmap->pixels.size();
    if (const auto* ops = std::get_if<std::vector<scribola_fonts::fontdb::ColorOp>>(&e.glyph.v))
        for (const auto& op : *ops) {
            cost += sizeof(op);
            if (const auto* c = std::get_if<scribola_fonts::fontdb::color_op::PushClip>(&op)) cost += c->path.size() * 56;
        }
    return cost;
}

} // namespace

std::uint32_t strike_size(double ppem) {
    if (!std::isfinite(ppem) || !(ppem > 0)) return 64;
    // Strikes in steps, so that nearby sizes share one entry.
    const double stepped = std::pow(2.0, std::ceil(std::log2(std::min(ppem, 4096.0)) * 2) / 2);
    return std::uint32_t(std::clamp(stepped, 8.0, 4096.0));
}

SharedColorGlyph cached_color_glyph(const scribola_fonts::fontdb::FontFace& face, std::uint32_t glyph, double ppem) {
    if (!face.has_color_glyphs()) return nullptr;
    const std::uint32_t strike = strike_size(ppem);
    const std::uint64_t key = (std::uint64_t(face.id) << 40) ^ (std::uint64_t(strike) << 24) ^ glyph;
    auto& c = color_cache();
    {
        std::lock_guard g(c.lock);
        if (auto it = c.entries.find(key); it != c.entries.end()) return it->second;
    }
    SharedColorGlyph value;
    if (auto cg = face.color_glyph(glyph, float(strike))) {
        auto e = std::make_shared<ColorGlyphEntry>();
        if (auto* bm = std::get_if<scribola_fonts::fontdb::BitmapGlyph>(&cg->v)) {
            // Premultiplied blue, green, red, alpha into premultiplied RGBA.
            Pixmap px;
            px.width = bm->width;
            px.height = bm->height;
            px.pixels.resize(bm->bytes.size());
            for (std::size_t i = 0; i + 3 < bm->bytes.size(); i += 4) {
                px.pixels[i] = bm->bytes[i + 2];
                px.pixels[i + 1] = bm->bytes[i + 1];
                px.pixels[i + 2] = bm->bytes[i];
                px.pixels[i + 3] = bm->bytes[i + 3];
            }
            e->pixmap = std::move(px);
            bm->bytes.clear();
            bm->bytes.shrink_to_fit();
        }
        e->glyph = std::move(*cg);
        value = std::move(e);
    }
    const std::uint64_t cost = value ? color_cost(*value) : 16;
    if (cost > kColorCacheBytes) return value;
    std::lock_guard g(c.lock);
    if (auto old = c.entries.find(key); old != c.entries.end()) {
        c.total -= std::min(c.total, old->second ? color_cost(*old->second) : 16);
        c.entries.erase(old);
    }
    if (!c.entries.empty() && (c.entries.size() >= kColorCacheEntries || c.total + cost > kColorCacheBytes)) {
        c.entries.clear();
        c.total = 0;
    }
    c.entries[key] = value;
    c.total += cost;
    return value;
}

namespace {

namespace fdb = scribola_fonts::fontdb;

void set_color(cairo_t* cr, const fdb::Color& c, Rgb fg, double alpha) {
    if (const auto* f = std::get_if<fdb::Foreground>(&c))
        cairo_set_source_rgba(cr, fg.r / 255.0, fg.g / 255.0, fg.b / 255.0, alpha * f->alpha);
    else {
        const auto& r = std::get<fdb::Rgba>(c);
        cairo_set_source_rgba(cr, r.r / 255.0, r.g / 255.0, r.b / 255.0, alpha * r.a / 255.0);
    }
}

void add_stops(cairo_pattern_t* pat, const std::vector<fdb::ColorStop>& stops, Rgb fg, double alpha) {
    for (const auto& s : stops) {
        double r, g, b, a;
        if (const auto* f = std::get_if<fdb::Foreground>(&s.color)) r = fg.r / 255.0, g = fg.g / 255.0, b = fg.b / 255.0, a = f->alpha;
        else {
            const auto& c = std::get<fdb::Rgba>(s.color);
            r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0, a = c.a / 255.0;
        }
        cairo_pattern_add_color_stop_rgba(pat, std::clamp<double>(s.offset, 0, 1), r, g, b, a * alpha);
    }
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
}

} // namespace

bool draw_color_glyph(cairo_t* cr, const ColorGlyphEntry& e, const Transform& glyph_t, double upem, Rgb fg,
                      double alpha) {
    if (e.pixmap) {
        const auto* bm = std::get_if<fdb::BitmapGlyph>(&e.glyph.v);
        if (!bm) return false;
        const auto& px = *e.pixmap;
        std::vector<std::uint32_t> words(std::size_t(px.width) * px.height);
        for (std::size_t i = 0; i < words.size(); ++i) {
            const auto* p = px.pixels.data() + i * 4;
            words[i] = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        }
        cairo_surface_t* img = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(words.data()),
                                                                   CAIRO_FORMAT_ARGB32, int(px.width), int(px.height),
                                                                   int(px.width) * 4);
        set_transform(cr, glyph_t);
        cairo_pattern_t* pat = cairo_pattern_create_for_surface(img);
        cairo_pattern_set_filter(pat, CAIRO_FILTER_GOOD);
        cairo_matrix_t m;
        const double sx = (bm->x1 - bm->x0) / px.width, sy = (bm->y1 - bm->y0) / px.height;
        cairo_matrix_init(&m, 1 / sx, 0, 0, 1 / sy, -bm->x0 / sx, -bm->y0 / sy);
        cairo_pattern_set_matrix(pat, &m);
        cairo_set_source(cr, pat);
        cairo_new_path(cr);
        cairo_rectangle(cr, bm->x0, bm->y0, bm->x1 - bm->x0, bm->y1 - bm->y0);
        if (alpha < 1) {
            cairo_save(cr);
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
            cairo_restore(cr);
        } else {
            cairo_fill(cr);
        }
        cairo_pattern_destroy(pat);
        cairo_surface_destroy(img);
        return true;
    }
    const auto* ops = std::get_if<std::vector<fdb::ColorOp>>(&e.glyph.v);
    if (!ops) return false;
    (void)upem;
    cairo_save(cr);
    // Font units, y up.
    const Transform up = multiply(glyph_t, {1, 0, 0, -1, 0, 0});
    set_transform(cr, up);
    for (const auto& op : *ops) {
        using namespace fdb::color_op;
        if (const auto* s = std::get_if<Solid>(&op)) {
            set_color(cr, s->color, fg, alpha);
            cairo_paint(cr);
        } else if (const auto* l = std::get_if<LinearGradient>(&op)) {
            cairo_pattern_t* pat = cairo_pattern_create_linear(l->x0, l->y0, l->x1, l->y1);
            add_stops(pat, l->stops, fg, alpha);
            cairo_set_source(cr, pat);
            cairo_paint(cr);
            cairo_pattern_destroy(pat);
        } else if (const auto* r = std::get_if<RadialGradient>(&op)) {
            cairo_pattern_t* pat = cairo_pattern_create_radial(r->x0, r->y0, r->r0, r->x1, r->y1, r->r1);
            add_stops(pat, r->stops, fg, alpha);
            cairo_set_source(cr, pat);
            cairo_paint(cr);
            cairo_pattern_destroy(pat);
        } else if (const auto* sw = std::get_if<SweepGradient>(&op)) {
            // No sweep paint here: the middle stop's colour.
            if (!sw->stops.empty()) {
                set_color(cr, sw->stops[sw->stops.size() / 2].color, fg, alpha);
                cairo_paint(cr);
            }
        } else if (const auto* t = std::get_if<PushTransform>(&op)) {
            cairo_save(cr);
            cairo_matrix_t m;
            cairo_matrix_init(&m, t->xx, t->yx, t->xy, t->yy, t->dx, t->dy);
            cairo_transform(cr, &m);
            if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) break;
        } else if (const auto* c = std::get_if<PushClip>(&op)) {
            cairo_save(cr);
            cairo_new_path(cr);
            append_elements(cr, c->path);
            cairo_clip(cr);
        } else if (std::get_if<PushLayer>(&op)) {
            cairo_push_group(cr);
        } else if (std::get_if<PopLayer>(&op)) {
            cairo_pop_group_to_source(cr);
            cairo_paint(cr);
        } else {
            cairo_restore(cr); // a transform or clip popped
        }
    }
    cairo_restore(cr);
    return true;
}

} // namespace scribola_render
