// Pictures, metafiles and preset shapes on the raster, and the functions
// both painters share for them.
#include "scribola_render/picture.hpp"
#include "scribola_pdf_testing/page.hpp"
#include "scribola_metafile_testing/metafile_builders.hpp"
#include "painter.hpp"
#include "drevik_pdf_testing/pdf_peers.hpp"
#include "poppler_raster.hpp"

#include "test_peer/rows.hpp"
#include "test_peer/warnings.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace scribola_render;
using scribola_doc::drawing::ShapeKind;
using scribola_layout::display::ArtSeg;
using scribola_layout::display::Box;
using scribola_layout::display::Draw;

namespace {

std::string bytes_of(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

std::size_t occurrences(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

// A PNG of the given straight RGBA pixels, made by our own encoder.
std::vector<std::uint8_t> png_pixels(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> rgba) {
    Rendered r;
    r.width = w;
    r.height = h;
    r.pixels = std::move(rgba);
    return r.to_png();
}

// An EMF of 100 × 100 device pixels (25 mm a side) holding one solid red
// rectangle that runs 20 pixels past every edge of the frame.
std::string red_emf(bool inside = false) {
    mf_test::Emf e;
    e.rec(39, {1, 0, 0x0000FF});        // CREATEBRUSHINDIRECT 1: solid red
    e.rec(37, {1});                     // SELECTOBJECT
    e.rec(37, {int64_t(0x80000008)});   // the null pen
    if (inside) e.rec(43, {10, 10, 50, 50});
    else e.rec(43, {-20, -20, 120, 120}); // RECTANGLE
    return e.bytes(0, 0, 100, 100, 0, 0, 2500, 2500);
}

struct Raster {
    std::uint32_t w, h;
    std::vector<std::uint8_t> words; // cairo's native ARGB
    std::array<int, 3> rgb(std::uint32_t x, std::uint32_t y) const {
        std::uint32_t px;
        std::memcpy(&px, &words[(std::size_t(y) * w + x) * 4], 4);
        return {int(px >> 16 & 255), int(px >> 8 & 255), int(px & 255)};
    }
};

// The items drawn by the raster painter on white at `scale` pixels a point.
Raster paint(const scribola_doc::Document& doc, const std::vector<Draw>& items, std::uint32_t w, std::uint32_t h,
             double scale = 1, RenderOptions o = {}) {
    Raster r{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
    cairo_surface_t* cs = cairo_image_surface_create_for_data(r.words.data(), CAIRO_FORMAT_ARGB32, int(w), int(h), int(w) * 4);
    cairo_t* cr = cairo_create(cs);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const auto& d : items)
        draw_item(cr, doc, d, {scale, 0, 0, scale, 0, 0}, {-40, -40, w / scale + 40, h / scale + 40}, o);
    cairo_destroy(cr);
    cairo_surface_flush(cs);
    cairo_surface_destroy(cs);
    return r;
}

Draw picture(std::string media, Box rect, std::array<float, 4> crop = {}, float alpha = 1) {
    Draw::Picture p;
    p.data = std::move(media);
    p.rect = rect;
    p.crop = crop;
    p.alpha = alpha;
    return Draw{p};
}

} // namespace

TEST(Metafiles, SignatureTest) {
    auto emf = red_emf();
    std::string placeable = "\xD7\xCD\xC6\x9A" + std::string(20, '\0');
    struct Case {
        std::string bytes;
        bool metafile;
    } cases[] = {
        {emf, true},
        {emf.substr(0, 43), false},                                   // shorter than the EMF header
        {std::string(emf).replace(40, 4, "XEMF"), false},             // wrong signature
        {placeable, true},
        {mf_test::Wmf().bytes(), true},                               // plain WMF, version 3
        {std::string("\x01\x00\x09\x00\x00\x01", 6), true},           // version 1
        {std::string("\x01\x00\x09\x00\x00\x02", 6), false},
        {std::string("\x02\x00\x08\x00\x00\x03", 6), false},          // header not 9 words
        {bytes_of(png_pixels(1, 1, {0, 0, 0, 255})), false},
        {"\x01\x00\x00", false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(scribola_metafile::is_metafile(c.bytes), c.metafile) << c.bytes.size();
    }
}

// The picture's name comes from the document: the warning of a metafile
// that does not read shows it escaped, so it stays one line.
TEST(Metafiles, AnUnreadableMetafilesWarningShowsItsNameEscaped) {
    (void)test_peer::take_warnings();
    const std::string flat = mf_test::Emf().rec(17, {8}).bytes();
    std::map<std::string, scribola_doc::Bytes> media;
    media["media/a\nINFO forged`.emf"] = scribola_doc::Bytes(std::vector<std::uint8_t>(flat.begin(), flat.end()));
    EXPECT_FALSE(cached_vector(media, "media/a\nINFO forged`.emf"));
    std::vector<std::string> seen;
    for (const auto& w : test_peer::take_warnings())
        if (w.target == "scribola_render")
            seen.push_back(w.message);
    EXPECT_EQ(seen, std::vector<std::string>{
                        "picture `media/a\\nINFO forged`.emf` is a metafile that could not be read"});
}

TEST(Metafiles, VectorCacheByVersionAndItsBounds) {
    std::map<std::string, scribola_doc::Bytes> media;
    auto put = [&](const std::string& name, const std::string& b) {
        media[name] = scribola_doc::Bytes(std::vector<std::uint8_t>(b.begin(), b.end()));
    };
    put("v", red_emf());
    auto first = cached_vector(media, "v");
    ASSERT_TRUE(first);
    EXPECT_EQ(cached_vector(media, "v"), first);
    EXPECT_EQ(vector_cost(*first), 28u * 5);
    // New bytes under the same name are a new version.
    put("v", red_emf(true));
    auto second = cached_vector(media, "v");
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // A frame of width 0 does not read; raster bytes are no metafile.
    put("flat", mf_test::Emf().rec(17, {8}).bytes());
    EXPECT_FALSE(cached_vector(media, "flat"));
    put("png", bytes_of(png_pixels(1, 1, {0, 0, 0, 255})));
    EXPECT_FALSE(cached_vector(media, "png"));
    EXPECT_FALSE(cached_vector(media, "missing"));
    // The cache is emptied whole once it holds 256 entries: within 257 new
    // ones the first is gone, though it is still drawn from while held.
    put("q0", red_emf());
    auto kept = cached_vector(media, "q0");
    ASSERT_TRUE(kept);
    EXPECT_EQ(cached_vector(media, "q0"), kept);
    for (int i = 1; i <= 256; ++i) {
        put("q" + std::to_string(i), red_emf(i % 2));
        ASSERT_TRUE(cached_vector(media, "q" + std::to_string(i)));
    }
    auto again = cached_vector(media, "q0");
    ASSERT_TRUE(again);
    EXPECT_NE(again, kept);
    EXPECT_FALSE(kept->picture.items.empty());
}

TEST(ShapePaths, PresetGeometry) {
    auto bounds = [](const std::vector<ArtSeg>& p) {
        std::array<double, 4> b{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const auto& s : p) {
            const int n = s.kind == ArtSeg::Cubic ? 3 : s.kind == ArtSeg::Close ? 0 : 1;
            for (int i = 0; i < n; ++i) {
                b[0] = std::min(b[0], s.pts[2 * i]), b[1] = std::min(b[1], s.pts[2 * i + 1]);
                b[2] = std::max(b[2], s.pts[2 * i]), b[3] = std::max(b[3], s.pts[2 * i + 1]);
            }
        }
        return b;
    };
    // Rounded rectangles: the first straight edge starts one radius in.
    EXPECT_DOUBLE_EQ(shape_path(ShapeKind::RoundedRectangle, 0, 0, 100, 40, std::nullopt)[0].pts[0], 6.4);
    EXPECT_DOUBLE_EQ(shape_path(ShapeKind::RoundedRectangle, 0, 0, 100, 40, 50000)[0].pts[0], 20);
    EXPECT_DOUBLE_EQ(shape_path(ShapeKind::RoundedRectangle, 0, 0, 100, 40, 90000)[0].pts[0], 20);
    // Arrows: the head starts at 1 - V of the axis.
    EXPECT_NEAR(shape_path(ShapeKind::Arrow, 0, 0, 100, 40, std::nullopt)[1].pts[0], 80, 1e-4);
    EXPECT_NEAR(shape_path(ShapeKind::Arrow, 0, 0, 10, 40, std::nullopt)[1].pts[0], 0, 1e-4);
    // Stars: the top point at the top centre, inner points 20 from the centre.
    auto star = shape_path(ShapeKind::Star, 0, 0, 100, 100, std::nullopt);
    EXPECT_NEAR(star[0].pts[0], 50, 1e-9);
    EXPECT_NEAR(star[0].pts[1], 0, 1e-9);
    EXPECT_NEAR(std::hypot(star[1].pts[0] - 50, star[1].pts[1] - 50), 20, 1e-9);
    // A line runs as its corners are given, right to left too.
    auto line = shape_path(ShapeKind::Line, 100, 0, 0, 50, std::nullopt);
    EXPECT_EQ(line[0].pts[0], 100);
    EXPECT_EQ(line[1].pts[0], 0);
    // Ellipses stay within their box; every kind gives a path.
    auto e = bounds(shape_path(ShapeKind::Ellipse, 10, 20, 110, 70, std::nullopt));
    EXPECT_NEAR(e[0], 10, 1e-9);
    EXPECT_NEAR(e[3], 70, 1e-9);
    for (int k = 0; k <= int(ShapeKind::CurvedConnector); ++k)
        EXPECT_FALSE(shape_path(ShapeKind(k), 0, 0, 30, 20, std::nullopt).empty()) << k;
}

// The curves standing in for circles and rounded corners stray at most 0.1
// units from the true arc, small or as large as a page allows.
TEST(RasterPictures, ArcsWithinATenthOfAUnit) {
    using scribola_doc::drawing::ShapeKind;
    using scribola_render::shape_path;
    using Seg = scribola_layout::display::ArtSeg;
    // The largest distance of the path's curves from a circle of radius r
    // about the nearest of the centres.
    auto stray = [](const std::vector<Seg>& path, double r, std::vector<std::pair<double, double>> centres) {
        double worst = 0, x = 0, y = 0;
        for (const auto& s : path) {
            if (s.kind == Seg::Cubic) {
                for (double t = 0; t <= 1.0001; t += 0.05) {
                    const double u = 1 - t;
                    const double px = u * u * u * x + 3 * u * u * t * s.pts[0] + 3 * u * t * t * s.pts[2] + t * t * t * s.pts[4];
                    const double py = u * u * u * y + 3 * u * u * t * s.pts[1] + 3 * u * t * t * s.pts[3] + t * t * t * s.pts[5];
                    double off = 1e9;
                    for (auto [cx, cy] : centres) off = std::min(off, std::abs(std::hypot(px - cx, py - cy) - r));
                    worst = std::max(worst, off);
                }
            }
            if (s.kind != Seg::Close) x = s.pts[s.kind == Seg::Cubic ? 4 : 0], y = s.pts[s.kind == Seg::Cubic ? 5 : 1];
        }
        return worst;
    };
    for (double r : {10.0, 300.0, 396.0, 800.0, 1584.0}) {
        EXPECT_LE(stray(shape_path(ShapeKind::Ellipse, 0, 0, 2 * r, 2 * r, std::nullopt), r, {{r, r}}), 0.1) << r;
        // Corners of the largest radius: half the rectangle's height.
        EXPECT_LE(stray(shape_path(ShapeKind::RoundedRectangle, 0, 0, 4 * r, 2 * r, 50000), r, {{r, r}, {3 * r, r}}), 0.1)
            << r;
    }
}

TEST(RasterPictures, CropOpacityPlaceholderAndMetafiles) {
    pdf_peers::use_debian_fonts();
    auto doc = scribola_doc::Document::new_();
    // 200 × 100 pixels: the left half red, the right half blue.
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) px.insert(px.end(), {std::uint8_t(x < 100 ? 255 : 0), 0, std::uint8_t(x < 100 ? 0 : 255), 255});
    doc.media["photo"] = scribola_doc::Bytes(png_pixels(200, 100, px));
    auto emf = red_emf();
    doc.media["emf"] = scribola_doc::Bytes(std::vector<std::uint8_t>(emf.begin(), emf.end()));
    auto r = paint(doc,
                   {picture("photo", {0, 0, 100, 100}, {0.5f, 0, 0, 0}),   // the right half only
                    picture("photo", {100, 0, 100, 50}, {}, 0.5f),         // half strong
                    picture("missing", {0, 110, 50, 40}),
                    picture("emf", {100, 110, 50, 50}),
                    picture("photo", {160, 110, NAN, 50})},
                   220, 170);
    EXPECT_EQ(r.rgb(1, 50), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(r.rgb(98, 50), (std::array<int, 3>{0, 0, 255}));
    auto half = r.rgb(110, 25);
    EXPECT_NEAR(half[0], 255, 1);
    EXPECT_NEAR(half[1], 128, 2);
    EXPECT_NEAR(half[2], 128, 2);
    EXPECT_EQ(r.rgb(20, 130), (std::array<int, 3>{208, 208, 208}));
    // The metafile's rectangle is cut at the picture's box.
    EXPECT_EQ(r.rgb(101, 111), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(r.rgb(148, 158), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(r.rgb(152, 130), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(r.rgb(125, 162), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(r.rgb(170, 130), (std::array<int, 3>{255, 255, 255})); // the NaN-wide picture is not drawn

    // Dark mode leaves a metafile's colours and greys the placeholder.
    RenderOptions dark;
    dark.dark = true;
    auto d = paint(doc, {picture("emf", {0, 0, 50, 50}), picture("missing", {60, 0, 40, 40})}, 110, 60, 1, dark);
    EXPECT_EQ(d.rgb(25, 25), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(d.rgb(80, 20), (std::array<int, 3>{dark.ink({208, 208, 208}).r, dark.ink({208, 208, 208}).g,
                                                 dark.ink({208, 208, 208}).b}));
}

// A shape's outline: a NaN width draws a hairline, widths are held to
// 0.25..200 points, and corners are joined round.
TEST(RasterShapes, OutlineWidthAndJoin) {
    auto doc = scribola_doc::Document::new_();
    auto outlined = [](float width) {
        Draw::Shape s;
        s.kind = ShapeKind::Rectangle;
        s.rect = {100, 100, 100, 100};
        s.stroke = scribola_doc::props::Rgb{0, 0, 0};
        s.stroke_width = width;
        return std::vector<Draw>{Draw{s}};
    };
    // The ink across the row through the middle, in pixels of full ink.
    auto ink = [](const Raster& r) {
        double sum = 0;
        for (std::uint32_t x = 0; x < r.w; ++x) sum += (255 - r.rgb(x, 150)[0]) / 255.0;
        return sum;
    };
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float width;
        double ink;
    } cases[] = {
        {std::nanf(""), 2 * 0.25}, {0.1f, 2 * 0.25}, {-inf, 2 * 0.25}, {4, 2 * 4},
        {inf, 300}, // 200 a side: the two edges overlap from x 0 to 300
        {500, 300},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_NEAR(ink(paint(doc, outlined(c.width), 400, 300)), c.ink, 0.1);
    }
    // Round joins: the outer corner of a 40-point outline is cut round, so
    // the point 18 points out on the diagonal stays white.
    auto r = paint(doc, outlined(40), 400, 300);
    EXPECT_EQ(r.rgb(82, 82), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(r.rgb(90, 90), (std::array<int, 3>{0, 0, 0}));
}

// WordArt layers: an effect layer is inked as a colour, only the text's own
// layers keep their contrast with the background.
TEST(RasterWordArt, LayerInk) {
    auto doc = scribola_doc::Document::new_();
    auto square = [](double x0, double y0, double x1, double y1) {
        std::vector<ArtSeg> p;
        p.push_back({ArtSeg::Move, {x0, y0}});
        p.push_back({ArtSeg::Line, {x1, y0}});
        p.push_back({ArtSeg::Line, {x1, y1}});
        p.push_back({ArtSeg::Line, {x0, y1}});
        p.push_back({ArtSeg::Close, {}});
        return p;
    };
    RenderOptions dark;
    dark.dark = true;
    const scribola_doc::props::Rgb grey{230, 230, 230}, behind{0, 0, 0};
    ASSERT_NE(dark.ink_text(grey, behind), dark.ink(grey));
    Draw::ArtPath art;
    art.path = square(50, 50, 100, 100);
    art.color = grey;
    art.background = behind;
    scribola_doc::effects::Shadow shadow;
    shadow.color = grey;
    shadow.transparency = 0;
    shadow.blur = 0;
    shadow.distance = 30;
    shadow.angle = 45;
    art.effects.shadow = shadow;
    auto r = paint(doc, {Draw{art}}, 200, 200, 1, dark);
    const auto want = [](scribola_doc::props::Rgb c) { return std::array<int, 3>{c.r, c.g, c.b}; };
    EXPECT_EQ(r.rgb(115, 115), want(dark.ink(grey)));             // the shadow alone
    EXPECT_EQ(r.rgb(75, 75), want(dark.ink_text(grey, behind)));  // the text

}

// The same pictures and shapes drawn by the PDF painter (rasterised by the
// PDF library's tool) and by the raster painter look alike.
TEST(RenderVsPdf, PicturesShapesAndEffects) {
    pdf_peers::use_debian_fonts();
    auto doc = scribola_doc::Document::new_();
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            px.insert(px.end(), {std::uint8_t(x * 4), std::uint8_t(y * 6), 120, 255});
    doc.media["photo"] = scribola_doc::Bytes(png_pixels(60, 40, px));
    auto emf = red_emf(true);
    doc.media["emf"] = scribola_doc::Bytes(std::vector<std::uint8_t>(emf.begin(), emf.end()));
    using scribola_layout::display::Paint;
    using scribola_layout::display::PaintStop;
    std::vector<Draw> items;
    items.push_back(picture("photo", {20, 20, 120, 80}, {0.1f, 0, 0, 0.2f}));
    items.push_back(picture("emf", {160, 20, 100, 100}));
    auto shape = [](ShapeKind kind, Box box, std::optional<Paint> fill, std::optional<scribola_doc::props::Rgb> stroke) {
        Draw::Shape s;
        s.kind = kind;
        s.rect = box;
        s.fill = std::move(fill);
        s.stroke = stroke;
        s.stroke_width = 2;
        return s;
    };
    auto ellipse = shape(ShapeKind::Ellipse, {20, 140, 100, 60},
                         Paint{Paint::Linear{20, 140, 120, 200, {PaintStop{0, {250, 200, 0}, 1}, PaintStop{1, {0, 80, 200}, 1}}}},
                         scribola_doc::props::Rgb{40, 40, 40});
    ellipse.effects.shadow = scribola_doc::effects::Shadow{};
    ellipse.effects.shadow->distance = 6;
    ellipse.effects.shadow->blur = 4;
    items.push_back(Draw{ellipse});
    auto star = shape(ShapeKind::Star, {150, 140, 80, 80}, Paint{Paint::Solid{{200, 30, 60}, 1}}, std::nullopt);
    star.effects.glow = scribola_doc::effects::Glow{};
    star.effects.glow->size = 5;
    star.effects.glow->color = {120, 220, 120};
    items.push_back(Draw{star});
    items.push_back(Draw{shape(ShapeKind::RoundedRectangle, {240, 150, 50, 100}, std::nullopt,
                               scribola_doc::props::Rgb{0, 0, 160})});
    items.push_back(Draw{shape(ShapeKind::Arrow, {20, 230, 150, 50}, Paint{Paint::Solid{{30, 160, 90}, 0.6f}}, std::nullopt)});

    auto pdf = scribola_pdf_testing::page_of(doc, items, 300, 300);
    ASSERT_TRUE(pdf);
    pdf_peers::TempDir dir("scribola-pictures");
    auto path = dir.write("pictures.pdf", *pdf);
    EXPECT_EQ(pdf_peers::qpdf_problems(path), "");
    // The photo is one image; the metafile without bitmaps adds none.
    auto list = pdf_peers::run("pdfimages -list " + pdf_peers::shell_quoted(path)).out;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 3) << list;
    const auto image = poppler_raster::at_144_dpi(path, dir.path, PNG_FORMAT_RGBA);
    ASSERT_FALSE(image.pixels.empty());
    const auto& peer = image.pixels;
    ASSERT_EQ(image.width, 600u);
    ASSERT_EQ(image.height, 600u);

    auto ours = paint(doc, items, 600, 600, 2);
    double sum = 0;
    std::size_t inked = 0;
    for (std::uint32_t y = 0; y < 600; ++y)
        for (std::uint32_t x = 0; x < 600; ++x) {
            auto c = ours.rgb(x, y);
            for (int k = 0; k < 3; ++k) sum += std::abs(c[k] - int(peer[(std::size_t(y) * 600 + x) * 4 + k]));
            inked += c[0] < 250 || c[1] < 250 || c[2] < 250;
        }
    const double mean = sum / (600.0 * 600 * 3);
    EXPECT_GT(inked, 60000u);
    EXPECT_LT(mean, 2.0) << "mean absolute difference " << mean;
}

// Colour glyphs are fetched at powers of two of the size, and a strike's
// pixels come over premultiplied with no colour above its alpha.
TEST(ColorGlyphs, StrikeSizesAndPixels) {
    struct Size {
        double ppem;
        std::uint32_t strike;
    } sizes[] = {
        {40, 64}, {64, 64}, {64.01, 128}, {100, 128}, {5000, 4096}, {4096, 4096}, {3, 4},
        {0.5, 1}, {1, 1},   {0, 1},       {-3, 1},    {std::nan(""), 64}, {INFINITY, 64},
    };
    for (const auto &c : sizes) {
        TEST_ROW(sizes, c);
        EXPECT_EQ(strike_size(c.ppem), c.strike);
    }
    scribola_fonts::fontdb::BitmapGlyph bm;
    bm.width = 2, bm.height = 1;
    bm.bytes = {200, 10, 10, 100, 10, 20, 30, 255}; // blue, green, red, alpha
    const auto px = strike_pixmap(bm);
    ASSERT_TRUE(px);
    EXPECT_EQ(px->pixels, (std::vector<std::uint8_t>{10, 10, 100, 100, 30, 20, 10, 255}));
    // Too few bytes for its pixels, or no pixels at all: no bitmap.
    bm.bytes.resize(7);
    EXPECT_FALSE(strike_pixmap(bm));
    bm.width = 0, bm.bytes.clear();
    EXPECT_FALSE(strike_pixmap(bm));
}

// An opaque strike bitmap drawn at a scale that is not whole covers its
// whole placement: its edge pixels sample the bitmap's own edge, not the
// transparency beyond it.
TEST(ColourGlyphs, AScaledStrikeKeepsItsEdgesOpaque) {
    ColorGlyphEntry strike;
    scribola_fonts::fontdb::BitmapGlyph bm;
    bm.width = bm.height = 4;
    bm.x0 = 0, bm.y0 = 0, bm.x1 = 4, bm.y1 = 4;
    strike.glyph.v = bm;
    strike.pixmap = Pixmap{4, 4, {}};
    for (int i = 0; i < 16; ++i) strike.pixmap->pixels.insert(strike.pixmap->pixels.end(), {255, 0, 0, 255});
    std::vector<std::uint32_t> words(8 * 8, 0);
    cairo_surface_t* cs = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(words.data()),
                                                              CAIRO_FORMAT_ARGB32, 8, 8, 8 * 4);
    cairo_t* cr = cairo_create(cs);
    ASSERT_TRUE(draw_color_glyph(cr, strike, {1.5, 0, 0, 1.5, 0, 0}, 1000, {0, 0, 0}, 1));
    cairo_destroy(cr);
    cairo_surface_flush(cs);
    cairo_surface_destroy(cs);
    // The 6 x 6 pixels the placement covers, edges and corners included.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(words[std::size_t(y) * 8 + x] >> 24, 255u) << x << ' ' << y;
    EXPECT_EQ(words[6 * 8 + 6] >> 24, 0u);
}

// What colour glyphs count for in their cache, and glyphs flattened to
// nothing (size 0), which paint nothing and leave the context usable.
TEST(ColourGlyphs, CostsAndUnplaceableGlyphs) {
    using scribola_fonts::fontdb::ColorOp;
    ColorGlyphEntry ops;
    ops.glyph.v = std::vector<ColorOp>(3);
    ColorGlyphEntry strike;
    strike.pixmap = Pixmap{};
    strike.pixmap->width = 2, strike.pixmap->height = 3;
    strike.pixmap->pixels.resize(2 * 3 * 4);
    struct Case {
        const ColorGlyphEntry* glyph;
        std::uint64_t cost;
    } costs[] = {{nullptr, 64}, {&ops, 64 + 3 * 64}, {&strike, 64 + 6 * 4}};
    for (const auto& c : costs) {
        TEST_ROW(costs, c);
        EXPECT_EQ(color_glyph_cost(c.glyph), c.cost);
    }

    auto bytes = scribola_fonts::fontdb::read_font_file("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
    ASSERT_TRUE(bytes);
    static auto owner = std::make_shared<const std::string>(std::move(*bytes));
    static auto emoji = scribola_fonts::fontdb::build_face({*owner, owner}, 0, "Noto Color Emoji", "Regular",
                                                          "Noto Color Emoji", {});
    ASSERT_TRUE(emoji);
    const auto plain_face = scribola_fonts::fontdb::default_face();
    const auto* plain = plain_face.get();
    struct Run {
        const scribola_fonts::fontdb::FontFace* face;
        char32_t ch;
        float size, scale;
    } runs[] = {
        {emoji.get(), U'\U0001F600', 0, 1},
        {plain, U'p', 0, 1}, // its descender would show at the top left
        {emoji.get(), U'\U0001F600', 1e-30f, 1},
    };
    auto doc = scribola_doc::Document::new_();
    for (const auto& c : runs) {
        TEST_ROW(runs, c);
        Draw::Glyphs run;
        run.face = c.face;
        run.size = c.size;
        run.scale = c.scale;
        run.glyphs = {{c.face->glyph_for(c.ch), 20, 60}};
        // A red square drawn after the run still shows: the run leaves the
        // context fit to draw on.
        const Draw after{Draw::FillRect{{80, 80, 10, 10}, 1, {255, 0, 0}, false}};
        auto r = paint(doc, {Draw{run}, after}, 200, 200, 2);
        std::size_t inked = 0;
        for (std::uint32_t y = 0; y < 200; ++y)
            for (std::uint32_t x = 0; x < 200; ++x)
                inked += r.rgb(x, y) != std::array<int, 3>{255, 255, 255} && !(x >= 160 && y >= 160);
        EXPECT_EQ(inked, 0u);
        EXPECT_EQ(r.rgb(170, 170), (std::array<int, 3>{255, 0, 0}));
    }
}

// A colour emoji (a colour strike font) in both painters: coloured pixels
// where it stands, and its text still in the PDF.
TEST(RenderVsPdf, ColourEmojiInBothPainters) {
    pdf_peers::use_debian_fonts();
    auto bytes = scribola_fonts::fontdb::read_font_file("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
    ASSERT_TRUE(bytes);
    static auto owner = std::make_shared<const std::string>(std::move(*bytes));
    static auto face = scribola_fonts::fontdb::build_face({*owner, owner}, 0, "Noto Color Emoji", "Regular",
                                                         "Noto Color Emoji", {});
    ASSERT_TRUE(face);
    ASSERT_TRUE(face->has_color_glyphs());
    EXPECT_FALSE(scribola_fonts::fontdb::default_face()->has_color_glyphs());
    const auto id = face->glyph_for(U'\U0001F600');
    ASSERT_NE(id, 0u);
    auto cg = cached_color_glyph(*face, id, 80);
    ASSERT_TRUE(cg && cg->pixmap);
    EXPECT_EQ(cached_color_glyph(*face, id, 79).get(), cg.get()); // one strike size for both
    EXPECT_FALSE(cached_color_glyph(*scribola_fonts::fontdb::default_face(), 5, 80));
    // 4,096 glyphs fill the cache, plain ones too: the next empties it.
    for (std::uint32_t g = 0; g < 4096; ++g) cached_color_glyph(*face, 0x100000 + g, 80);
    auto again = cached_color_glyph(*face, id, 80);
    ASSERT_TRUE(again);
    EXPECT_NE(again.get(), cg.get());
    EXPECT_EQ(again->pixmap->pixels, cg->pixmap->pixels);
    Draw::Glyphs run;
    run.face = face.get();
    run.size = 40;
    run.text = "\xF0\x9F\x98\x80";
    run.glyphs = {{id, 20, 60}};
    run.glyph_text = {{0, 4}};
    const std::vector<Draw> items{Draw{run}};
    auto doc = scribola_doc::Document::new_();
    auto coloured = [](int r, int g, int b) { return r > 180 && g > 120 && b < 100; }; // the face's yellow
    auto ours = paint(doc, items, 200, 200, 2);
    std::size_t yellow = 0;
    for (std::uint32_t y = 0; y < 200; ++y)
        for (std::uint32_t x = 0; x < 200; ++x) {
            auto c = ours.rgb(x, y);
            yellow += coloured(c[0], c[1], c[2]);
        }
    EXPECT_GT(yellow, 1500u);

    // Drawn twice, embedded once.
    auto pdf = scribola_pdf_testing::page_of(doc, {items[0], items[0]}, 100, 100);
    ASSERT_TRUE(pdf);
    pdf_peers::TempDir dir("scribola-emoji");
    auto path = dir.write("emoji.pdf", *pdf);
    EXPECT_EQ(pdf_peers::qpdf_problems(path), "");
    auto list = pdf_peers::run("pdfimages -list " + pdf_peers::shell_quoted(path)).out;
    // Two uses of one image object (each listed with its soft mask).
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 6) << list;
    EXPECT_EQ(occurrences(*pdf, "/Subtype /Image /ColorSpace /DeviceRGB"), 1u);
    const auto image = poppler_raster::at_144_dpi(path, dir.path, PNG_FORMAT_RGBA);
    ASSERT_FALSE(image.pixels.empty());
    const auto& peer = image.pixels;
    std::size_t peer_yellow = 0, same = 0;
    for (std::uint32_t y = 0; y < 200; ++y)
        for (std::uint32_t x = 0; x < 200; ++x) {
            const auto* p = &peer[(std::size_t(y) * image.width + x) * 4];
            const bool a = coloured(p[0], p[1], p[2]), b = [&] { auto c = ours.rgb(x, y); return coloured(c[0], c[1], c[2]); }();
            peer_yellow += a;
            same += a && b;
        }
    EXPECT_GT(peer_yellow, 1500u);
    EXPECT_GT(same, peer_yellow * 9 / 10);
}
