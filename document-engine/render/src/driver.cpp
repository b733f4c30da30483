// The render driver: raster size, background, watermark, the two display
// layers, and the pixels handed back as premultiplied RGBA.
#include "painter.hpp"
#include "bands.hpp"

#include <core_telemetry/log.hpp>

#include <cmath>
#include <cstring>
#include <exception>
#include <new>


#include <vector>

#include <core_base/text.hpp>

#include "scribola_doc/document.hpp"
#include "scribola_geom/picture.hpp"
#include "scribola_render/picture.hpp"
#include "scribola_render/pixmap.hpp"
#include "scribola_fonts/word.hpp"
#include "scribola_layout/page.hpp"
#include "scribola_layout/shape.hpp"

namespace scribola_render {

namespace {

// Turns a laid-out page into RGBA pixels. render_page picks a raster size from the page and the
// scale and hands over to render_region, which fits the size to the limits, adjusts the matrix,
// settles the background and prepares the layers and the page picture once. Bands of rows then
// share those read-only, and each band paints background, picture, watermark and layers, in that
// order, over its own part of one buffer. The ink functions map colours for dark mode and return
// them unchanged otherwise.
constexpr std::uint32_t kMaxSide = 16000;
constexpr std::uint64_t kMaxPixels = 100000000;

double luma(Rgb c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

double luminance(Rgb c) {
    auto lin = [](int ch) {
        double v = ch / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

} // namespace

// Dark mode adds one amount k to all three channels, so the new smallest is 255 minus the old
// largest and the other way round: lightness flips while the differences between channels stay.
// The result is then squeezed into dark_floor..255. With a floor of 30, (200, 0, 0) has k = 55 and
// becomes (255, 55, 55), then (255, 78, 78).
Rgb RenderOptions::ink(Rgb c) const {
    if (!dark) return c;
    const int k = 255 - std::min({c.r, c.g, c.b}) - std::max({c.r, c.g, c.b});
    const int f = dark_floor;
    auto ch = [&](int x) {
        int x1 = std::clamp(x + k, 0, 255);
        return static_cast<std::uint8_t>(std::min(255, f + (255 - f) * x1 / 255));
    };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

// Backgrounds are dimmed, not flipped: black becomes 16 and white 74, so a lighter fill stays the
// lighter one.
Rgb RenderOptions::ink_bg(Rgb c) const {
    if (!dark) return c;
    auto ch = [](int x) { return static_cast<std::uint8_t>(x * 58 / 255 + 16); };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

Rgb RenderOptions::ink_text(Rgb c, std::optional<Rgb> behind) const {
    if (!dark) return c;
    const Rgb i = ink(c);
    if (!behind) return i;
    // Flipping darkens a colour that was already light, so the lighter of the original and the
    // flipped colour is the candidate.
    const Rgb cand = luma(c) > luma(i) ? c : i;
    const double l1 = luminance(cand), l2 = luminance(ink_bg(*behind));
    // The contrast ratio is taken against the background as ink_bg maps it, not as it was given.
    // Below 4.5 to 1 the text falls back to white.
    if ((std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05) >= 4.5) return cand;
    return {255, 255, 255};
}

std::pair<std::uint32_t, std::uint32_t> raster_size(std::uint32_t width, std::uint32_t height) {
    std::uint64_t w = width == 0 ? 1 : std::min(width, kMaxSide);
    std::uint64_t h = height == 0 ? 1 : std::min(height, kMaxSide);
    if (w * h > kMaxPixels) {
        // The square root spreads the cut over both sides and so keeps their ratio: 16000 by 8000
        // is 128 million pixels, f is about 0.884 and the result is 14142 by 7071.
        const double f = std::sqrt(double(kMaxPixels) / double(w * h));
        std::uint64_t h1 = std::clamp<std::uint64_t>(std::uint64_t(f * h), 1, h);
        std::uint64_t w1 = std::clamp<std::uint64_t>(std::uint64_t(f * w), 1, w);
        // Integer division holds the product to kMaxPixels whatever rounding happened in f.
        std::uint64_t w2 = std::max<std::uint64_t>(1, std::min(kMaxPixels / h1, w1));
        std::uint64_t h2 = std::max<std::uint64_t>(1, std::min(kMaxPixels / w2, h1));
        w = w2, h = h2;
    }
    return {std::uint32_t(w), std::uint32_t(h)};
}

namespace {

void draw_watermark(cairo_t* cr, const scribola_doc::Document& doc, const scribola_layout::Page& page,
                    const Transform& t, const RenderOptions& options) {
    const auto& wm = doc.settings->watermark;
    if (!wm || wm->text.empty()) return;
    auto resolved = scribola_fonts::word::resolve(wm->font, false, false);
    const auto& face = *resolved.face;
    const auto glyphs = shape_text(face, wm->text);
    const double upem = std::max(face.units_per_em, 1.0);
    double advance = 0;
    for (const auto& g : glyphs) advance += g.x_advance;
    const double run_width = advance / upem;
    // A run without width would make stretch below divide by zero; the negated test also catches
    // NaN.
    if (glyphs.empty() || !(run_width > 0)) return;
    const double avail = std::max(1.0, double(page.width) - std::max(0.0f, page.balloon_width));
    auto [w, h] = wm->frame(float(avail), page.height);
    // The share of the frame height that lies under the baseline. With h = 200 and r = 0.2 the
    // baseline sits 100 - 40 = 60 units below the centre.
    const double r = std::clamp(scribola_fonts::word::line_metrics(face).second / upem, 0.0, 1.0);
    const double angle = wm->diagonal ? -3.14159265358979323846 / 4 : 0;
    double cx, cy;
    if (page.body.width > 0 && page.body.height > 0) {
        cx = page.body.x + page.body.width / 2.0, cy = page.body.y + page.body.height / 2.0;
    } else {
        cx = avail / 2, cy = std::min(double(page.height), 2000.0) / 2;
    }
    const double size = std::min<double>(h, 2000);
    // Only the horizontal axis is stretched, so that the advances add up to the frame width: a run
    // of 3 em at size 100 in a frame 450 wide gets 1.5.
    const double stretch = w / (run_width * size);
    const double k = size / upem;
    const Rgb color = options.ink(wm->color);
    cairo_set_source_rgba(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0,
                          (wm->semitransparent ? 89 : 204) / 255.0);
    // The origin moves to the centre of the frame, so pen and baseline are measured from there and
    // a diagonal run turns about its middle. With y growing downwards, the negative angle makes
    // the text rise to the right.
    const Transform centre = multiply(t, {std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), cx, cy});
    double pen = -w / 2.0;
    auto& db = scribola_fonts::fontdb::init_system_db();
    for (const auto& g : glyphs) {
        set_transform(cr, multiply(centre, {k * stretch, 0, 0, k, pen, h / 2.0 - h * r}));
        cairo_new_path(cr);
        append_outline(cr, *db.outline(face, g.id));
        cairo_fill(cr);
        pen += g.x_advance / upem * size * stretch;
    }
}

// The page picture ready for every band: native 32-bit words and the size
// one copy of it takes on the page.
struct PagePicture {
    // Rows without padding, four bytes a pixel. The surfaces of all bands point into this buffer,
    // so it must outlive them and stay unchanged while they draw.
    std::vector<std::uint8_t> argb;
    std::uint32_t width = 0, height = 0;
    double tile_w = 0, tile_h = 0;
    bool tile = false;
};

std::optional<PagePicture> page_picture(const scribola_doc::Document& doc, const scribola_layout::Page& page) {
    const auto& pp = doc.settings->page_picture;
    if (!pp) return std::nullopt;
    auto media = doc.media.find(pp->media);
    if (media == doc.media.end() || !media->second) return std::nullopt;
    const auto& bytes = *media->second;
    // The size is checked before the pixels are asked for, so a picture that is empty or larger
    // than 8192 * 8192 pixels stops here. The product is taken in 64 bits because two 32-bit sides
    // could overflow.
    auto probe = scribola_geom::picture::probe(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!probe || probe->width == 0 || probe->height == 0 ||
        std::uint64_t(probe->width) * probe->height > 67108864)
        return std::nullopt;
    const double pw = page.width, ph = std::min(double(page.height), 1e6);
    if (!std::isfinite(pw) || !(pw > 0) || !std::isnormal(ph) || !(ph > 0)) return std::nullopt;
    auto pm = cached_pixmap(doc.media, pp->media);
    if (!pm || !*pm) return std::nullopt;
    const auto& px = **pm;
    PagePicture out;
    out.width = px.width;
    out.height = px.height;
    out.argb.resize(px.pixels.size());
    for (std::size_t i = 0; i < px.pixels.size(); i += 4) {
        // Cairo reads each pixel as one native 32-bit word with alpha on top: bytes 10 20 30 FF in
        // hex become FF102030. Alpha is not multiplied in here, while ARGB32 takes the channels as
        // premultiplied.
        const std::uint32_t word = (std::uint32_t(px.pixels[i + 3]) << 24) | (std::uint32_t(px.pixels[i]) << 16) |
                                   (std::uint32_t(px.pixels[i + 1]) << 8) | px.pixels[i + 2];
        std::memcpy(out.argb.data() + i, &word, 4);
    }
    out.tile = pp->fill_type.size() == 4 && core_base::text::ascii_iequal(pp->fill_type, "tile");
    // A tile takes 0.75 page units per picture pixel, so 400 pixels cover 300 units; any other
    // fill type stretches one copy over the page.
    out.tile_w = out.tile ? probe->width * 0.75 : pw;
    out.tile_h = out.tile ? probe->height * 0.75 : ph;
    return out;
}

void draw_page_picture(cairo_t* cr, const PagePicture& pic, const scribola_layout::Page& page, const Transform& t) {
    cairo_surface_t* img = cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(pic.argb.data()),
                                                               CAIRO_FORMAT_ARGB32, int(pic.width), int(pic.height),
                                                               int(pic.width) * 4);
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(img);
    cairo_pattern_set_extend(pat, pic.tile ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pat, CAIRO_FILTER_BILINEAR);
    cairo_matrix_t m;
    // A pattern matrix runs from page units to picture pixels, the reverse of a drawing matrix:
    // 400 pixels over a 300 unit tile give a scale of 1.333.
    cairo_matrix_init_scale(&m, pic.width / pic.tile_w, pic.height / pic.tile_h);
    cairo_pattern_set_matrix(pat, &m);
    // The transform has to be set before the source, because cairo fixes a pattern to the user
    // space in force when it becomes the source.
    set_transform(cr, t);
    cairo_set_source(cr, pat);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, page.width, std::min(double(page.height), 1e6));
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
    cairo_surface_destroy(img);
    cairo_identity_matrix(cr);
}

// Draws the page into `height` rows of RGBA pixels starting at `rows`:
// background, watermark, layers; then the native words become R, G, B, A.
void draw_rows(std::uint8_t* rows, std::uint32_t width, std::uint32_t height, const scribola_doc::Document& doc,
               const scribola_layout::Page& page, const std::vector<scribola_layout::display::PageLayer>& layers,
               const Transform& t, Rgb bg, const std::optional<PagePicture>& picture, const RenderOptions& options) {
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(rows, CAIRO_FORMAT_ARGB32, int(width), int(height), int(width) * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, bg.r / 255.0, bg.g / 255.0, bg.b / 255.0);
    cairo_paint(cr);
    if (picture) draw_page_picture(cr, *picture, page, t);
    // What of the page lands on the raster, with room for overhanging ink.
    Visible v = through_inverse({0, 0, double(width), double(height)}, t);
    v.x0 -= 40, v.y0 -= 40, v.x1 += 40, v.y1 += 40;
    draw_watermark(cr, doc, page, t, options);
    for (const auto& layer : layers) {
        const bool faded = layer.alpha < 1;
        // A faded layer is first drawn whole into a group and then painted once with its alpha.
        // Fading item by item would let overlapping items show through each other.
        if (faded) cairo_push_group(cr);
        for (const auto& item : layer.items) draw_item(cr, doc, item, t, v, options);
        if (faded) {
            cairo_pop_group_to_source(cr);
            cairo_identity_matrix(cr);
            cairo_paint_with_alpha(cr, std::max(0.0f, layer.alpha));
        }
    }
    cairo_destroy(cr);
    // Cairo may still hold drawing back until the flush, so the bytes are reordered only after it
    // and after the surface is gone.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    argb_words_to_rgba(rows, std::size_t(width) * height);
}

// The stand-by result when the raster can't be allocated: one opaque pixel, with width and height
// left at the defaults of Rendered.
Rendered paper_pixel(Rgb c) {
    Rendered r;
    r.pixels = {c.r, c.g, c.b, 255};
    return r;
}

} // namespace

Rendered render_page(const scribola_doc::Document& doc, const scribola_layout::Page& page,
                     const RenderOptions& options, float scale) {
    const double s = std::isfinite(scale) && scale > 0 ? scale : 1;
    auto side = [](double v) -> std::uint32_t {
        v = std::ceil(v);
        // Written as a negated test so that NaN also gives 1. The upper limit is applied before
        // the cast, which is undefined for a double beyond the integer's range.
        if (!(v >= 1)) return 1;
        return v > kMaxSide ? kMaxSide : std::uint32_t(v);
    };
    return render_region(doc, page, side(s * page.width), side(s * std::min(double(page.height), 1e6)),
                         {s, 0, 0, s, 0, 0}, options);
}

Rendered render_region(const scribola_doc::Document& doc, const scribola_layout::Page& page,
                       std::uint32_t width, std::uint32_t height, Transform t, const RenderOptions& options) {
    const std::uint32_t w0 = width == 0 ? 1 : std::min(width, kMaxSide);
    const std::uint32_t h0 = height == 0 ? 1 : std::min(height, kMaxSide);
    const auto size = raster_size(width, height);
    const auto w = size.first, h = size.second;
    if (w != w0 || h != h0) {
        // When the pixel limit shrinks the raster, the matrix shrinks with it, so the same part of
        // the page still fills it. Entries 0, 2 and 4 make x and entries 1, 3 and 5 make y, so
        // each axis takes its own factor; rounding can make the two differ slightly.
        const double fx = double(w) / w0, fy = double(h) / h0;
        t[0] *= fx, t[2] *= fx, t[4] *= fx;
        t[1] *= fy, t[3] *= fy, t[5] *= fy;
    }
    // A background in the options wins over the document's page colour, and the paper colour comes
    // last. Whichever is chosen goes through ink, so white paper turns into dark_floor in dark
    // mode.
    Rgb bg = options.background ? *options.background
                                : doc.settings->page_color ? *doc.settings->page_color : options.paper;
    bg = options.ink(bg);

    // The one raster of the render: drawn into directly, turned to RGBA in place.
    Rendered out;
    try {
        out.pixels.assign(std::size_t(w) * h * 4, 0);
    } catch (const std::bad_alloc&) {
        SEVO_ERROR("scribola_render", "page raster could not be allocated",
                   {{"width", w}, {"height", h}});
        return paper_pixel(bg);
    }
    out.width = w;
    out.height = h;
    // The raster is cut into bands of rows, each drawn by its own thread
    // with its own context over its rows of the one buffer. No context is
    // kept for the next render: the rasteriser's context holds no worker
    // pool or state worth reusing, and making one costs next to nothing.
    const auto layers = scribola_layout::display::page_layers(doc, page, options.view);
    const auto picture = page_picture(doc, page);
    draw_in_bands(h, [&](std::uint32_t top, std::uint32_t bh) {
        Transform bt = t;
        // Moves the page up by the band's first row. The shift is in pixels, so it comes after the
        // matrix has been rescaled: with top = 256, pixel row 300 of the page becomes row 44 of
        // the band.
        bt[5] -= top;
        draw_rows(out.pixels.data() + std::size_t(top) * w * 4, w, bh, doc, page, layers, bt, bg, picture, options);
    });
    return out;
}

} // namespace scribola_render
