// Colour glyphs for both painters: read once per face, glyph and strike
// size into a process-wide cache, bitmaps premultiplied RGBA, and replayed
// onto the raster.
#include "painter.hpp"
#include "scribola_render/picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "scribola_fonts/fontdb.hpp"

namespace scribola_render {

namespace {

// The cache holds at most 64 MiB, as estimated by color_glyph_cost, and 4096 entries. Passing
// either limit empties the whole cache rather than evicting single entries, so no order of use is
// kept.
constexpr std::uint64_t kColorCacheBytes = 67108864;
constexpr std::size_t kColorCacheEntries = 4096;

// A glyph of one face at one strike size: the three apart, so no two ever
// share an entry.
struct GlyphKey {
    std::uint64_t face = 0;
    std::uint32_t strike = 0, glyph = 0;
    bool operator==(const GlyphKey&) const = default;
};
// The strike fills the high 32 bits and the glyph the low 32, so the pair is packed without loss
// before it is mixed with the face. Two keys may still hash alike; the defaulted equality tells
// them apart.
struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const {
        std::uint64_t h = k.face * 0x9E3779B97F4A7C15ull;
        h ^= (std::uint64_t(k.strike) << 32 | k.glyph) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        return std::size_t(h);
    }
};
// The lock guards both the map and the total. The total is the sum of color_glyph_cost over the
// stored entries, so each insertion and removal has to adjust it in the same locked section.
struct ColorCache {
    std::mutex lock;
    // A null value is a valid entry: it records that the glyph has no usable colour form at that
    // strike, so the font is not asked again.
    std::unordered_map<GlyphKey, SharedColorGlyph, GlyphKeyHash> entries;
    std::uint64_t total = 0;
};
ColorCache& color_cache() {
    static ColorCache c;
    return c;
}

} // namespace

// An estimate, not a measured size. A null entry costs 64, a 128 × 128 bitmap 64 + 65536 = 65600,
// and a glyph of ten operations 64 + 640 = 704. The same figure is added on storing and taken off
// on removal, so an entry must not change while it is cached.
std::uint64_t color_glyph_cost(const ColorGlyphEntry* e) {
    std::uint64_t cost = 64;
    if (!e) return cost;
    if (e->pixmap) cost += e->pixmap->pixels.size(); // four bytes a pixel
    if (const auto* ops = std::get_if<std::vector<scribola_fonts::fontdb::ColorOp>>(&e->glyph.v))
        cost += 64 * std::uint64_t(ops->size());
    return cost;
}

// Rounds up to a power of two between 1 and 4096: 20 gives 32, 64 stays 64, 5000 gives 4096. Sizes
// that are not finite get 64. Capping before the conversion keeps the integer in range and the
// loop short.
std::uint32_t strike_size(double ppem) {
    if (!std::isfinite(ppem)) return 64;
    if (ppem <= 1) return 1;
    // Strikes in powers of two, so that nearby sizes share one entry.
    const auto want = std::uint32_t(std::ceil(std::min(ppem, 4096.0)));
    std::uint32_t size = 1;
    while (size < want) size *= 2;
    return size;
}

std::optional<Pixmap> strike_pixmap(const scribola_fonts::fontdb::BitmapGlyph& bm) {
    const std::uint64_t w = bm.width, h = bm.height;
    // Dividing the byte count by 4 compares whole pixels with the pixels needed. Too few bytes
    // reject the bitmap, while surplus bytes at the end are ignored.
    if (w < 1 || w > 65535 || h < 1 || h > 65535 || bm.bytes.size() / 4 < w * h) return std::nullopt;
    // Premultiplied blue, green, red, alpha into premultiplied RGBA; no
    // colour may pass its alpha, whatever the font holds.
    Pixmap px;
    px.width = bm.width;
    px.height = bm.height;
    px.pixels.resize(std::size_t(w * h * 4));
    // For example the bytes 200, 10, 50, 100 (blue, green, red, alpha) become 50, 10, 100, 100:
    // the order is turned round and blue is cut down to the alpha.
    for (std::size_t i = 0; i < px.pixels.size(); i += 4) {
        const std::uint8_t a = bm.bytes[i + 3];
        px.pixels[i] = std::min(bm.bytes[i + 2], a);
        px.pixels[i + 1] = std::min(bm.bytes[i + 1], a);
        px.pixels[i + 2] = std::min(bm.bytes[i], a);
        px.pixels[i + 3] = a;
    }
    return px;
}

// Looks the glyph up under the lock, reads the font without it, then locks again to store the
// result. Slow decoding therefore does not hold up other threads, at the price that two of them
// may decode the same glyph at once. The shared pointer keeps a returned glyph alive even when the
// cache is emptied meanwhile.
SharedColorGlyph cached_color_glyph(const scribola_fonts::fontdb::FontFace& face, std::uint32_t glyph, double ppem) {
    if (!face.has_color_glyphs()) return nullptr;
    const std::uint32_t strike = strike_size(ppem);
    const GlyphKey key{std::uint64_t(face.id), strike, glyph};
    auto& c = color_cache();
    {
        std::lock_guard g(c.lock);
        if (auto it = c.entries.find(key); it != c.entries.end()) return it->second;
    }
    SharedColorGlyph value;
    // The font is asked for the rounded strike, not for ppem. The result is stored under the
    // strike, so it must not depend on which nearby size happened to come first.
    if (auto cg = face.color_glyph(glyph, float(strike))) {
        auto e = std::make_shared<ColorGlyphEntry>();
        bool usable = true;
        if (auto* bm = std::get_if<scribola_fonts::fontdb::BitmapGlyph>(&cg->v)) {
            e->pixmap = strike_pixmap(*bm);
            usable = e->pixmap.has_value();
            // The pixmap now holds the pixels, so the font's copy is released; color_glyph_cost
            // counts only the pixmap. The rest of the bitmap record stays, because
            // draw_color_glyph reads its placement box.
            bm->bytes.clear();
            bm->bytes.shrink_to_fit();
        }
        e->glyph = std::move(*cg);
        // A strike that cannot be read is drawn from the outline.
        if (usable) value = std::move(e);
    }
    const std::uint64_t cost = color_glyph_cost(value.get());
    // A glyph that alone passes the limit is handed out uncached; storing it would empty the cache
    // and still leave it over the limit.
    if (cost > kColorCacheBytes) return value;
    std::lock_guard g(c.lock);
    // Another thread may have stored this key while the lock was released. Its cost is taken off
    // first, or the total would count the key twice.
    if (auto old = c.entries.find(key); old != c.entries.end()) {
        c.total -= std::min(c.total, color_glyph_cost(old->second.get()));
        c.entries.erase(old);
    }
    // With 62 MiB stored, a 5 MiB glyph would make 67 MiB, so everything is dropped and the total
    // restarts at that glyph's cost. The test for an empty map leaves a first entry alone.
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
using Rgba4 = std::array<double, 4>;

// A gradient stop's offset within the bounds the painters keep to.
double stop_offset(float offset) {
    // An offset that is not finite counts as 0 and the others are held within a million either
    // way, so the arithmetic on spans stays finite.
    return std::isfinite(offset) ? std::clamp<double>(offset, -1e6, 1e6) : 0;
}

// Gives straight, not premultiplied, channels from 0 to 1. A foreground colour takes the text
// colour with its own alpha, and an alpha that is not finite counts as opaque.
Rgba4 resolve(const fdb::Color& c, Rgb fg) {
    if (const auto* f = std::get_if<fdb::Foreground>(&c))
        return {fg.r / 255.0, fg.g / 255.0, fg.b / 255.0, std::isfinite(f->alpha) ? std::clamp(f->alpha, 0.0f, 1.0f) : 1.0};
    const auto& r = std::get<fdb::Rgba>(c);
    return {r.r / 255.0, r.g / 255.0, r.b / 255.0, r.a / 255.0};
}

void set_color(cairo_t* cr, const fdb::Color& c, Rgb fg, double alpha) {
    const Rgba4 v = resolve(c, fg);
    cairo_set_source_rgba(cr, v[0], v[1], v[2], alpha * v[3]);
}

// Offsets are clamped to 0..1 here, so a gradient whose stops reach outside must pass through
// spread_stops first, or those stops would pile up at the ends. Extend 1 repeats, 2 reflects and
// any other value pads.
void add_stops(cairo_pattern_t* pat, const std::vector<fdb::Stop>& stops, std::uint8_t extend, Rgb fg,
               double alpha) {
    for (const auto& s : stops) {
        const Rgba4 v = resolve(s.color, fg);
        cairo_pattern_add_color_stop_rgba(pat, std::clamp<double>(s.offset, 0, 1), v[0], v[1], v[2], v[3] * alpha);
    }
    cairo_pattern_set_extend(pat, extend == 1 ? CAIRO_EXTEND_REPEAT : extend == 2 ? CAIRO_EXTEND_REFLECT : CAIRO_EXTEND_PAD);
}

// The COLR composite modes in their order, as the raster's operators.
cairo_operator_t operator_of(std::uint8_t mode) {
    // The position in the table is the mode number, 0 to 27, so the order must not change;
    // uses_porter_duff relies on the same numbers. A mode past the end is drawn as OVER.
    static constexpr cairo_operator_t ops[] = {
        CAIRO_OPERATOR_CLEAR,         CAIRO_OPERATOR_SOURCE,         CAIRO_OPERATOR_DEST,
        CAIRO_OPERATOR_OVER,          CAIRO_OPERATOR_DEST_OVER,      CAIRO_OPERATOR_IN,
        CAIRO_OPERATOR_DEST_IN,       CAIRO_OPERATOR_OUT,            CAIRO_OPERATOR_DEST_OUT,
        CAIRO_OPERATOR_ATOP,          CAIRO_OPERATOR_DEST_ATOP,      CAIRO_OPERATOR_XOR,
        CAIRO_OPERATOR_ADD,           CAIRO_OPERATOR_SCREEN,         CAIRO_OPERATOR_OVERLAY,
        CAIRO_OPERATOR_DARKEN,        CAIRO_OPERATOR_LIGHTEN,        CAIRO_OPERATOR_COLOR_DODGE,
        CAIRO_OPERATOR_COLOR_BURN,    CAIRO_OPERATOR_HARD_LIGHT,     CAIRO_OPERATOR_SOFT_LIGHT,
        CAIRO_OPERATOR_DIFFERENCE,    CAIRO_OPERATOR_EXCLUSION,      CAIRO_OPERATOR_MULTIPLY,
        CAIRO_OPERATOR_HSL_HUE,       CAIRO_OPERATOR_HSL_SATURATION, CAIRO_OPERATOR_HSL_COLOR,
        CAIRO_OPERATOR_HSL_LUMINOSITY};
    return mode < std::size(ops) ? ops[mode] : CAIRO_OPERATOR_OVER;
}

bool usable_matrix(double xx, double yx, double xy, double yy, double dx, double dy) {
    for (double v : {xx, yx, xy, yy, dx, dy})
        if (!std::isfinite(v)) return false;
    // The determinant tells whether the matrix can be inverted. A scale of 0.001 both ways gives
    // 1e-6 and passes; 1e-7 both ways gives 1e-14 and counts as flat.
    return std::abs(xx * yy - yx * xy) >= 1e-12;
}

// A sweep gradient as a mesh of patches from the centre out past every
// corner of the clip, one patch a stretch.
// `budget` is what is left of the glyph's patches: a sweep past it is filled
// with its middle stop's colour.
void fill_sweep(cairo_t* cr, const fdb::color_op::SweepGradient& sw, Rgb fg, double alpha, std::size_t& budget) {
    if (budget < 16) {
        if (!sw.stops.empty()) {
            set_color(cr, sw.stops[sw.stops.size() / 2].color, fg, alpha);
            cairo_paint(cr);
        }
        return;
    }
    const auto steps = sweep_steps(sw, fg);
    if (steps.empty() || !std::isfinite(sw.cx) || !std::isfinite(sw.cy)) return;
    // A sweep that needs more patches than are left sets the budget to 0 and calls itself once,
    // which lands in the flat fill above. Later sweeps of the same glyph are then flat as well.
    if (steps.size() > budget) {
        budget = 0;
        fill_sweep(cr, sw, fg, alpha, budget);
        return;
    }
    budget -= steps.size();
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    // The radius reaches the farthest corner of the clip, measured from the sweep's centre, and is
    // at least 1. The extra hundredth keeps the curved outer edge beyond that corner.
    double r = 1;
    for (double x : {x0, x1})
        for (double y : {y0, y1}) r = std::max(r, std::hypot(x - sw.cx, y - sw.cy));
    if (!std::isfinite(r)) return;
    r *= 1.01;
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    constexpr double kRad = 0.017453292519943295;
    for (const auto& st : steps) {
        // The handle length of a cubic curve that follows a circular arc: for a 15 degree stretch
        // it is about 0.087 of the radius. The formula grows without bound towards a full turn, so
        // it needs the short stretches that sweep_steps cuts.
        const double a = st.a0 * kRad, b = st.a1 * kRad, h = 4.0 / 3.0 * std::tan((b - a) / 4) * r;
        const double ax = sw.cx + r * std::cos(a), ay = sw.cy + r * std::sin(a);
        const double bx = sw.cx + r * std::cos(b), by = sw.cy + r * std::sin(b);
        cairo_mesh_pattern_begin_patch(mesh);
        cairo_mesh_pattern_move_to(mesh, sw.cx, sw.cy);
        cairo_mesh_pattern_line_to(mesh, ax, ay);
        cairo_mesh_pattern_curve_to(mesh, ax - h * std::sin(a), ay + h * std::cos(a), bx + h * std::sin(b),
                                    by - h * std::cos(b), bx, by);
        cairo_mesh_pattern_line_to(mesh, sw.cx, sw.cy);
        // Corners 0 and 3 both lie on the centre, 1 at the start of the arc and 2 at its end.
        // Giving 0 and 1 the first colour and 2 and 3 the second makes the colour change with the
        // angle and not along the radius.
        for (unsigned corner = 0; corner < 4; ++corner) {
            const auto& c = corner < 2 ? st.c0 : st.c1;
            cairo_mesh_pattern_set_corner_color_rgba(mesh, corner, c[0], c[1], c[2], c[3] * alpha);
        }
        cairo_mesh_pattern_end_patch(mesh);
    }
    cairo_set_source(cr, mesh);
    cairo_paint(cr);
    cairo_pattern_destroy(mesh);
}

// What a replay opened, so that every pop closes the last of them whatever
// it names.
enum class Open : std::uint8_t { Saved, Layer };

// Sweep patches a glyph may draw: the operations are capped, but each sweep
// can be thousands of patches.
constexpr std::size_t kSweepBudget = 4096;

// Runs the operations in order on the context. Fills paint the whole current clip, so shapes come
// from the clips opened before them. Whatever is still open after the last operation is closed, so
// the caller gets back the state it had.
void replay(cairo_t* cr, const std::vector<fdb::ColorOp>& ops, Rgb fg, double alpha) {
    std::vector<std::pair<Open, cairo_operator_t>> open;
    std::size_t budget = kSweepBudget;
    // A saved state is simply restored. A layer is popped as a source and painted with the
    // operator noted when it was opened, then the operator goes back to OVER for the fills that
    // follow.
    auto close_one = [&] {
        const auto [kind, op] = open.back();
        open.pop_back();
        if (kind == Open::Saved) {
            cairo_restore(cr);
            return;
        }
        cairo_pop_group_to_source(cr);
        cairo_set_operator(cr, op);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    };
    for (const auto& op : ops) {
        using namespace fdb::color_op;
        if (const auto* s = std::get_if<Solid>(&op)) {
            set_color(cr, s->color, fg, alpha);
            cairo_paint(cr);
        } else if (const auto* lin = std::get_if<LinearGradient>(&op)) {
            // An unusable linear gradient paints nothing, whereas an unusable radial one below
            // fills with its last stop's colour.
            if (!usable_gradient(*lin)) continue;
            const auto l = spread_stops(*lin);
            cairo_pattern_t* pat = cairo_pattern_create_linear(l.x0, l.y0, l.x1, l.y1);
            add_stops(pat, l.stops, l.extend, fg, alpha);
            cairo_set_source(cr, pat);
            cairo_paint(cr);
            cairo_pattern_destroy(pat);
        } else if (const auto* rad = std::get_if<RadialGradient>(&op)) {
            if (!usable_gradient(*rad)) {
                if (!rad->stops.empty()) {
                    set_color(cr, rad->stops.back().color, fg, alpha);
                    cairo_paint(cr);
                }
                continue;
            }
            const auto r = spread_stops(*rad);
            cairo_pattern_t* pat = cairo_pattern_create_radial(r.x0, r.y0, std::max(r.r0, 0.0), r.x1, r.y1, r.r1);
            add_stops(pat, r.stops, r.extend, fg, alpha);
            cairo_set_source(cr, pat);
            cairo_paint(cr);
            cairo_pattern_destroy(pat);
        } else if (const auto* sw = std::get_if<SweepGradient>(&op)) {
            fill_sweep(cr, *sw, fg, alpha, budget);
        } else if (const auto* t = std::get_if<PushTransform>(&op)) {
            cairo_save(cr);
            open.push_back({Open::Saved, CAIRO_OPERATOR_OVER});
            if (usable_matrix(t->xx, t->yx, t->xy, t->yy, t->dx, t->dy)) {
                cairo_matrix_t m;
                cairo_matrix_init(&m, t->xx, t->yx, t->xy, t->yy, t->dx, t->dy);
                cairo_transform(cr, &m);
            } else {
                // A flat matrix would stop the context for good: clip
                // everything away until the pop instead.
                cairo_new_path(cr);
                cairo_clip(cr);
            }
        } else if (const auto* c = std::get_if<PushClip>(&op)) {
            cairo_save(cr);
            open.push_back({Open::Saved, CAIRO_OPERATOR_OVER});
            // The context's path is not part of what cairo_save keeps, so leftovers are dropped
            // before the clip's outline is added. The new clip narrows the one already open.
            cairo_new_path(cr);
            append_elements(cr, c->path);
            cairo_clip(cr);
        } else if (const auto* layer = std::get_if<PushLayer>(&op)) {
            cairo_push_group(cr);
            open.push_back({Open::Layer, operator_of(layer->mode)});
        } else if (!open.empty()) {
            // Whatever is neither a fill nor a push lands here as a pop. With nothing open it is
            // ignored, so surplus pops cannot undo the caller's own saved state.
            close_one();
        }
    }
    while (!open.empty()) close_one();
}

// Where a stop list's colour lies at t, the stops sorted and t already
// brought into their span (pad beyond it).
Rgba4 along(const std::vector<fdb::Stop>& stops, double t, Rgb fg) {
    // The list must not be empty. Between two stops the straight channels are mixed: with stops at
    // 0 and 1, t = 0.25 takes three quarters of the first colour and one quarter of the second.
    if (t <= stops.front().offset) return resolve(stops.front().color, fg);
    for (std::size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].offset) {
            const double span = stops[i].offset - stops[i - 1].offset;
            const double k = span > 0 ? (t - stops[i - 1].offset) / span : 1;
            const Rgba4 a = resolve(stops[i - 1].color, fg), b = resolve(stops[i].color, fg);
            return {a[0] + (b[0] - a[0]) * k, a[1] + (b[1] - a[1]) * k, a[2] + (b[2] - a[2]) * k,
                    a[3] + (b[3] - a[3]) * k};
        }
    return resolve(stops.back().color, fg);
}

} // namespace

// Cuts the full circle into adjoining stretches, in degrees from 0 to 360, with a colour at each
// end. A padded sweep from 0 to 90 with stops at 0 and 1 gives 24 stretches of 15 degrees; those
// past 90 carry the last colour throughout. An empty result means there is nothing to draw.
std::vector<SweepStep> sweep_steps(const fdb::color_op::SweepGradient& sweep, Rgb fg) {
    auto stops = fdb::Recorder::stops(sweep.stops);
    for (auto& s : stops) s.offset = float(stop_offset(s.offset));
    double start = sweep.start, end = sweep.end;
    if (stops.empty() || !std::isfinite(start) || !std::isfinite(end) || std::abs(start) >= 1e7 ||
        std::abs(end) >= 1e7)
        return {};
    const std::uint8_t extend = sweep.extend <= 2 ? sweep.extend : 0;
    // Equal angles would divide by zero below. A padded sweep is widened by a hundredth of a
    // degree, which leaves a hard edge from the first colour to the last; a repeating or
    // reflecting one has no period and yields nothing.
    if (start == end) {
        if (extend != 0) return {};
        end += 0.01;
    }
    const double lo = stops.front().offset, hi = stops.back().offset, span = hi - lo;
    // Stops that all share one offset have no span to repeat, so they are treated as padded.
    const bool wraps = extend != 0 && span > 0;
    // The stop list's position at an angle: repeat and reflect run over the
    // span of the stops.
    auto position = [&](double angle) {
        double t = (angle - start) / (end - start);
        if (!wraps) return t;
        double u = (t - lo) / span;
        // Repeating keeps the fraction, so -0.25 becomes 0.75. Reflecting folds every second
        // period back: -0.25 becomes 0.25 and 1.25 becomes 0.75.
        if (extend == 1) u -= std::floor(u);
        else {
            u = std::fmod(std::abs(u), 2.0);
            if (u > 1) u = 2 - u;
        }
        return lo + u * span;
    };
    // Stretch ends: every 15 degrees and wherever the colour line has a stop
    // or turns, so that the colour is linear in the angle within each.
    std::vector<double> cuts;
    for (int a = 0; a <= 360; a += 15) cuts.push_back(a);
    constexpr std::size_t kMaxCuts = 4096;
    // Adds the angle at which the colour line reaches t, if it lies strictly inside the circle; 0
    // and 360 are in the list already. The cap bounds the patches that one sweep can ask for.
    auto cut_at = [&](double t) {
        const double a = start + (end - start) * t;
        if (a > 0 && a < 360 && cuts.size() < kMaxCuts) cuts.push_back(a);
    };
    if (!wraps) {
        for (const auto& s : stops) cut_at(s.offset);
    } else {
        // Positions met between 0 and 360 degrees, in periods of the span.
        const double t0 = (0 - start) / (end - start), t1 = (360 - start) / (end - start);
        const double first = std::floor((std::min(t0, t1) - lo) / span), last = std::ceil((std::max(t0, t1) - lo) / span);
        // With more periods than cuts allowed, the stops cannot all be followed, so the angles are
        // cut in steps of 360 / 4096, about 0.09 degrees, until the list is full.
        if (last - first > double(kMaxCuts)) {
            for (std::size_t i = 1; cuts.size() < kMaxCuts; ++i) cuts.push_back(360.0 * double(i) / kMaxCuts);
        } else {
            for (double k = first; k <= last && cuts.size() < kMaxCuts; ++k)
                for (const auto& s : stops) {
                    const double off = s.offset - lo;
                    // Odd periods of a reflected line run backwards: with stops from 0 to 1, the
                    // stop at 0.2 is met at 1.8 in period 1, where position() folds it back to
                    // 0.2.
                    cut_at((lo + k * span + (extend == 2 && std::fmod(std::abs(k), 2.0) == 1 ? span - off : off)));
                }
        }
    }
    std::sort(cuts.begin(), cuts.end());
    // Stops often fall on a 15 degree cut. Angles closer than 1e-9 are merged so that no stretch
    // of no width is left.
    cuts.erase(std::unique(cuts.begin(), cuts.end(), [](double a, double b) { return b - a < 1e-9; }), cuts.end());
    std::vector<SweepStep> out;
    out.reserve(cuts.size());
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double a0 = cuts[i], a1 = cuts[i + 1];
        // The colour is linear inside the stretch: read it a quarter in from
        // each end and carry it out, which needs no value at a jump.
        const Rgba4 q1 = along(stops, position(a0 + (a1 - a0) / 4), fg);
        const Rgba4 q3 = along(stops, position(a1 - (a1 - a0) / 4), fg);
        SweepStep st{a0, a1, {}, {}};
        // Carries the line through the quarter points out to both ends: readings of 0.25 and 0.75
        // give 0 and 1. The clamp catches rounding, and stretches where the colour is not linear
        // because the cuts ran out.
        for (int c = 0; c < 4; ++c) {
            st.c0[c] = std::clamp(1.5 * q1[c] - 0.5 * q3[c], 0.0, 1.0);
            st.c1[c] = std::clamp(1.5 * q3[c] - 0.5 * q1[c], 0.0, 1.0);
        }
        out.push_back(st);
    }
    return out;
}

// True when a layer uses one of the modes 0 to 12 of operator_of's table, CLEAR to ADD, other than
// 3, which is plain OVER.
bool uses_porter_duff(const std::vector<fdb::ColorOp>& ops) {
    for (const auto& op : ops)
        if (const auto* l = std::get_if<fdb::color_op::PushLayer>(&op); l && l->mode <= 12 && l->mode != 3) return true;
    return false;
}

// Besides those layer modes, a repeating or reflecting linear or radial gradient asks for a
// raster. Sweep gradients do not count here.
bool needs_color_raster(const std::vector<fdb::ColorOp>& ops) {
    if (uses_porter_duff(ops)) return true;
    for (const auto& op : ops) {
        if (const auto* l = std::get_if<fdb::color_op::LinearGradient>(&op); l && (l->extend == 1 || l->extend == 2))
            return true;
        if (const auto* r = std::get_if<fdb::color_op::RadialGradient>(&op); r && (r->extend == 1 || r->extend == 2))
            return true;
    }
    return false;
}

namespace {

// The span of the gradient's parameter from its first stop to its last,
// when that is not 0..1: padding, repeating and reflecting go by the stops'
// own span, as sweeps do. None for fewer than two distinct offsets.
std::optional<std::pair<double, double>> outside_span(const std::vector<fdb::Stop>& stops) {
    if (stops.empty()) return std::nullopt;
    double lo = stop_offset(stops.front().offset), hi = lo;
    for (const auto& s : stops) {
        const double o = stop_offset(s.offset);
        lo = std::min(lo, o), hi = std::max(hi, o);
    }
    // Stops that already run from 0 to 1 need no change, and a span of almost nothing would make
    // respread divide by about zero.
    if ((lo == 0 && hi == 1) || !(hi - lo > 1e-9)) return std::nullopt;
    return std::pair(lo, hi);
}

// Offsets 0.2, 0.4 and 0.6 with the span 0.2 to 0.6 become 0, 0.5 and 1. The two bounds must
// differ.
void respread(std::vector<fdb::Stop>& stops, double t0, double t1) {
    for (auto& s : stops) s.offset = float((stop_offset(s.offset) - t0) / (t1 - t0));
}

// Offsets within their bounds, for stop lists that are not spread.
void bound_stops(std::vector<fdb::Stop>& stops) {
    for (auto& s : stops) s.offset = float(stop_offset(s.offset));
}

} // namespace

namespace {
bool usable_coordinate(double v) { return std::isfinite(v) && std::abs(v) < 1e7; }
} // namespace

bool usable_gradient(const fdb::color_op::LinearGradient& g) {
    return usable_coordinate(g.x0) && usable_coordinate(g.y0) && usable_coordinate(g.x1) && usable_coordinate(g.y1);
}

// The outer radius must be above zero. A negative inner radius is let through, since both
// spread_stops and replay raise it to 0.
bool usable_gradient(const fdb::color_op::RadialGradient& g) {
    return usable_coordinate(g.x0) && usable_coordinate(g.y0) && usable_coordinate(g.x1) && usable_coordinate(g.y1) &&
           usable_coordinate(g.r0) && usable_coordinate(g.r1) && g.r1 > 0;
}

// Moves the end points to where the first and last stops lie, so that the picture stays the same
// while the offsets fit 0..1. A line from x = 0 to 100 with stops from 0.2 to 0.6 becomes one from
// 20 to 60. The coordinates should have passed usable_gradient before.
fdb::color_op::LinearGradient spread_stops(fdb::color_op::LinearGradient g) {
    const auto span = outside_span(g.stops);
    if (!span) {
        bound_stops(g.stops);
        return g;
    }
    const auto [t0, t1] = *span;
    const double dx = g.x1 - g.x0, dy = g.y1 - g.y0, x0 = g.x0, y0 = g.y0;
    g.x0 = x0 + t0 * dx, g.y0 = y0 + t0 * dy;
    g.x1 = x0 + t1 * dx, g.y1 = y0 + t1 * dy;
    respread(g.stops, t0, t1);
    return g;
}

fdb::color_op::RadialGradient spread_stops(fdb::color_op::RadialGradient g) {
    const auto span = outside_span(g.stops);
    if (!span) {
        bound_stops(g.stops);
        return g;
    }
    const auto [t0, t1] = *span;
    const double r0 = std::max(g.r0, 0.0), dr = g.r1 - r0;
    const double ra = r0 + t0 * dr, rb = r0 + t1 * dr;
    // A circle cannot have a negative radius. With radii 0 and 50 and stops from -0.5, the first
    // circle would get -25; the geometry is then left alone and the offsets are clamped to 0..1
    // instead.
    if (!(ra >= 0 && rb >= 0)) {
        for (auto& s : g.stops) s.offset = float(std::clamp(stop_offset(s.offset), 0.0, 1.0));
        return g;
    }
    const double dx = g.x1 - g.x0, dy = g.y1 - g.y0, x0 = g.x0, y0 = g.y0;
    g.x0 = x0 + t0 * dx, g.y0 = y0 + t0 * dy, g.r0 = ra;
    g.x1 = x0 + t1 * dx, g.y1 = y0 + t1 * dy, g.r1 = rb;
    respread(g.stops, t0, t1);
    return g;
}

namespace {

// The default box is empty, and the first point added replaces it rather than stretching it. A box
// of no width or height still counts as filled, so callers that need an area test the sides
// themselves.
struct Box {
    double x0 = 1, y0 = 1, x1 = 0, y1 = 0; // empty while x0 > x1
    bool empty() const { return !(x0 <= x1 && y0 <= y1); }
    void add(double x, double y) {
        if (empty()) *this = {x, y, x, y};
        else x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    void add(const Box& b) {
        if (!b.empty()) add(b.x0, b.y0), add(b.x1, b.y1);
    }
    Box meet(const Box& b) const {
        Box m{std::max(x0, b.x0), std::max(y0, b.y0), std::min(x1, b.x1), std::min(y1, b.y1)};
        // Boxes that do not overlap give the default empty box, so that a later add() starts
        // afresh instead of growing from crossed edges.
        return m.empty() ? Box{} : m;
    }
};

// Where the operations can paint, in font units (y up): each fill covers the
// clips open around it, and at most the cover square of three ems.
Box painted_box(const std::vector<fdb::ColorOp>& ops, double upem) {
    const Box cover{-upem, -upem, 2 * upem, 2 * upem};
    std::vector<Transform> turns{Transform{1, 0, 0, 1, 0, 0}};
    std::vector<Box> clips{cover};
    std::vector<int> open; // 0 transform, 1 clip, 2 layer
    Box out;
    for (const auto& op : ops) {
        using namespace fdb::color_op;
        if (const auto* t = std::get_if<PushTransform>(&op)) {
            turns.push_back(multiply(turns.back(), {t->xx, t->yx, t->xy, t->yy, t->dx, t->dy}));
            open.push_back(0);
        } else if (const auto* c = std::get_if<PushClip>(&op)) {
            Box b;
            const auto& m = turns.back();
            for (const auto& el : c->path)
                for (std::size_t i = 0; i + 1 < el.pts.size(); i += 2) {
                    if (el.kind == fdb::PathEl::Close) break;
                    // Only the numbers that the element's kind uses are read: two for a point,
                    // four for a quadratic, six for a cubic. Control points count too, because a
                    // curve never leaves the hull of its points.
                    const std::size_t n = el.kind == fdb::PathEl::Cubic ? 6 : el.kind == fdb::PathEl::Quad ? 4 : 2;
                    if (i >= n) break;
                    const double x = el.pts[i], y = el.pts[i + 1];
                    b.add(m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]);
                }
            clips.push_back(clips.back().meet(b));
            open.push_back(1);
        } else if (std::holds_alternative<PushLayer>(op)) {
            open.push_back(2);
        } else if (std::holds_alternative<PopTransform>(op) || std::holds_alternative<PopClip>(op) ||
                   std::holds_alternative<PopLayer>(op)) {
            // A pop closes whatever was opened last, whichever kind it names, to stay in step with
            // replay. The first transform and the cover square are never removed, so back() is
            // valid throughout.
            if (open.empty()) continue;
            if (open.back() == 0 && turns.size() > 1) turns.pop_back();
            if (open.back() == 1 && clips.size() > 1) clips.pop_back();
            open.pop_back();
        } else {
            out.add(clips.back());
        }
    }
    return out;
}

} // namespace

// Draws a glyph made of operations into a pixmap of its own through draw_color_glyph and reports
// where it lies, in font units with y down. Bitmap glyphs, unusable scales and glyphs that paint
// no area give nothing.
std::optional<ColorRaster> raster_color_glyph(const ColorGlyphEntry& e, double upem, double scale, Rgb fg) {
    const auto* ops = std::get_if<std::vector<fdb::ColorOp>>(&e.glyph.v);
    if (!ops || !std::isfinite(scale) || !(scale > 0)) return std::nullopt;
    if (!std::isnormal(upem) || upem < 0) upem = 1000;
    const Box box = painted_box(*ops, upem);
    if (box.empty() || !(box.x1 > box.x0) || !(box.y1 > box.y0)) return std::nullopt;
    constexpr double kSide = 2048;
    // Lowers the scale until the longer side fits 2048 pixels: a box 4096 units wide at scale 1 is
    // drawn at 0.5. The clamps below catch a side that rounding up would take to 2049.
    scale = std::min({scale, kSide / (box.x1 - box.x0), kSide / (box.y1 - box.y0)});
    const int w = std::clamp(int(std::ceil((box.x1 - box.x0) * scale)), 1, int(kSide));
    const int h = std::clamp(int(std::ceil((box.y1 - box.y0) * scale)), 1, int(kSide));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    // Font units, y down, with the box's top left corner at the origin.
    draw_color_glyph(cr, e, {scale, 0, 0, scale, -box.x0 * scale, box.y1 * scale}, upem, fg, 1);
    cairo_destroy(cr);
    // Pending drawing has to reach the memory before the pixels are read directly.
    cairo_surface_flush(surface);
    ColorRaster out;
    out.pixmap.width = std::uint32_t(w);
    out.pixmap.height = std::uint32_t(h);
    out.pixmap.pixels.resize(std::size_t(w) * std::size_t(h) * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are found by the surface's stride, which may be wider than the pixels. Reading
            // a whole word and shifting gives the same channels in either byte order.
            std::uint32_t word;
            std::memcpy(&word, data + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4, 4);
            auto* p = out.pixmap.pixels.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
            p[0] = std::uint8_t(word >> 16), p[1] = std::uint8_t(word >> 8), p[2] = std::uint8_t(word),
            p[3] = std::uint8_t(word >> 24);
        }
    cairo_surface_destroy(surface);
    // The far edges come from the pixel count, not from the box, because the sides were rounded
    // up. A box 100 units wide at scale 0.125 takes 13 pixels, which span 104 units; using 100
    // would squeeze the picture.
    out.x0 = box.x0, out.x1 = box.x0 + w / scale;
    out.y0 = -box.y1, out.y1 = -box.y1 + h / scale;
    return out;
}

// Draws a bitmap into its placement box, or replays the operations. False means that the entry
// holds neither; a glyph that merely paints nothing still returns true.
bool draw_color_glyph(cairo_t* cr, const ColorGlyphEntry& e, const Transform& glyph_t, double upem, Rgb fg,
                      double alpha) {
    if (e.pixmap) {
        const auto* bm = std::get_if<fdb::BitmapGlyph>(&e.glyph.v);
        if (!bm) return false;
        const auto& px = *e.pixmap;
        // Packs the pixmap's red, green, blue and alpha bytes into cairo's ARGB words. Both sides
        // are premultiplied, so only the order changes.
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
        // Padded, so that the placement's edge samples the bitmap's own edge
        // pixels rather than the transparency past them.
        cairo_pattern_set_filter(pat, CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
        cairo_matrix_t m;
        // A pattern's matrix leads from the drawing to the picture, so it holds the inverse of the
        // placement. With 100 pixels across a box from 0 to 200, sx is 2 and position 50 samples
        // pixel 25.
        const double sx = (bm->x1 - bm->x0) / px.width, sy = (bm->y1 - bm->y0) / px.height;
        cairo_matrix_init(&m, 1 / sx, 0, 0, 1 / sy, -bm->x0 / sx, -bm->y0 / sy);
        cairo_pattern_set_matrix(pat, &m);
        cairo_set_source(cr, pat);
        cairo_new_path(cr);
        cairo_rectangle(cr, bm->x0, bm->y0, bm->x1 - bm->x0, bm->y1 - bm->y0);
        // A plain fill has no separate alpha, so a faded bitmap is painted through a clip of the
        // same rectangle, and the restore removes that clip again.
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
    cairo_save(cr);
    // Font units, y up.
    set_transform(cr, multiply(glyph_t, {1, 0, 0, -1, 0, 0}));
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // Layers are as large as the clip: keep them to where the glyph paints.
    const Box box = painted_box(*ops, std::isnormal(upem) && upem > 0 ? upem : 1000);
    if (box.empty()) {
        cairo_restore(cr);
        return true;
    }
    cairo_new_path(cr);
    cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    cairo_clip(cr);
    // A see-through glyph is composited whole, so that its layers meet as
    // they would at full strength.
    const bool faded = alpha < 1;
    if (faded) cairo_push_group(cr);
    // The operations run at full strength and the fade is applied once to the finished group.
    // Fading each fill instead would let two overlapping fills at 0.5 add up to 0.75 where they
    // meet.
    replay(cr, *ops, fg, 1);
    if (faded) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, std::max(alpha, 0.0));
    }
    cairo_restore(cr);
    return true;
}

} // namespace scribola_render
