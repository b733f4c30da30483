// Colour glyph layers: composite modes and sweep gradients on the raster,
// and the same glyphs drawn by the PDF painter.
#include "scribola_render/picture.hpp"
#include "scribola_pdf_testing/page.hpp"
#include "painter.hpp"
#include "drevik_pdf_testing/pdf_peers.hpp"
#include "poppler_raster.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace scribola_render;
namespace fdb = scribola_fonts::fontdb;

namespace color_layer_fixtures {

using Rgb3 = std::array<int, 3>;
constexpr Rgb3 kRed{255, 0, 0}, kBlue{0, 0, 255}, kMagenta{255, 0, 255}, kBlack{0, 0, 0}, kYellow{255, 255, 0},
    kWhite{255, 255, 255};
constexpr Rgb3 kNone{-1, -1, -1}; // nothing painted

fdb::Path square(double x0, double y0, double x1, double y1) {
    auto el = [](fdb::PathEl::Kind k, double x, double y) {
        fdb::PathEl e;
        e.kind = k;
        e.pts[0] = x, e.pts[1] = y;
        return e;
    };
    return {el(fdb::PathEl::Move, x0, y0), el(fdb::PathEl::Line, x1, y0), el(fdb::PathEl::Line, x1, y1),
            el(fdb::PathEl::Line, x0, y1), el(fdb::PathEl::Close, 0, 0)};
}

ColorGlyphEntry entry_of(std::vector<fdb::ColorOp> ops) {
    ColorGlyphEntry e;
    e.glyph.v = std::move(ops);
    return e;
}

// The pixel of a raster at a point in font units (y up).
Rgb3 at(const ColorRaster& r, double x, double y, double scale) {
    const auto px = std::uint32_t((x - r.x0) * scale), row = std::uint32_t((-r.y0 - y) * scale);
    const auto* p = &r.pixmap.pixels[(std::size_t(row) * r.pixmap.width + px) * 4];
    if (p[3] < 8) return kNone;
    return {p[0] * 255 / p[3], p[1] * 255 / p[3], p[2] * 255 / p[3]};
}

bool near(const Rgb3& a, const Rgb3& b, int tolerance) {
    if (a == kNone || b == kNone) return a == b;
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

std::string text_of(const Rgb3& c) {
    return '(' + std::to_string(c[0]) + ' ' + std::to_string(c[1]) + ' ' + std::to_string(c[2]) + ')';
}

// The colour a sweep's stretches give at an angle.
std::array<double, 4> sweep_at(const std::vector<SweepStep>& steps, double angle) {
    for (const auto& s : steps)
        if (s.a0 <= angle && angle <= s.a1) {
            const double k = (angle - s.a0) / (s.a1 - s.a0);
            std::array<double, 4> c;
            for (int i = 0; i < 4; ++i) c[i] = s.c0[i] + (s.c1[i] - s.c0[i]) * k;
            return c;
        }
    return {-1, -1, -1, -1};
}

fdb::color_op::SweepGradient red_to_blue(double start, double end, std::uint8_t extend, double first = 0,
                                         double last = 1) {
    return {{{float(first), fdb::Rgba{255, 0, 0, 255}}, {float(last), fdb::Rgba{0, 0, 255, 255}}},
            0,
            0,
            start,
            end,
            extend};
}

} // namespace color_layer_fixtures

// A red square and a blue one over its right half, composited by each mode:
// what shows where only the backdrop lies, where both do and where only the
// source does.
TEST(ColorLayers, CompositeModesOnTheRaster) {
    using namespace color_layer_fixtures;
    using namespace fdb::color_op;
    struct Case {
        std::uint8_t mode;
        Rgb3 backdrop, both, source;
    };
    const Case cases[] = {
        {0, kNone, kNone, kNone},     {1, kNone, kBlue, kBlue},    {2, kRed, kRed, kNone},
        {3, kRed, kBlue, kBlue},      {4, kRed, kRed, kBlue},      {5, kNone, kBlue, kNone},
        {6, kNone, kRed, kNone},      {7, kNone, kNone, kBlue},    {8, kRed, kNone, kNone},
        {9, kRed, kBlue, kNone},      {10, kNone, kRed, kBlue},    {11, kRed, kNone, kBlue},
        {12, kRed, kMagenta, kBlue},  {13, kRed, kMagenta, kBlue}, {15, kRed, kBlack, kBlue},
        {16, kRed, kMagenta, kBlue},  {21, kRed, kMagenta, kBlue}, {23, kRed, kBlack, kBlue},
        {40, kRed, kBlue, kBlue}, // past the table: painting over
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        const auto e = entry_of({PushLayer{3}, PushClip{square(0, 0, 100, 100)}, Solid{fdb::Rgba{255, 0, 0, 255}},
                                 PopClip{}, PushLayer{c.mode}, PushClip{square(50, 0, 150, 100)},
                                 Solid{fdb::Rgba{0, 0, 255, 255}}, PopClip{}, PopLayer{}, PopLayer{}});
        const auto r = raster_color_glyph(e, 1000, 1, {0, 0, 0});
        ASSERT_TRUE(r) << int(c.mode);
        EXPECT_EQ(r->pixmap.width, 150u);
        EXPECT_EQ(r->pixmap.height, 100u);
        const Rgb3 got[] = {at(*r, 25, 50, 1), at(*r, 75, 50, 1), at(*r, 125, 50, 1)};
        const Rgb3 want[] = {c.backdrop, c.both, c.source};
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(near(got[i], want[i], 2)) << "mode " << int(c.mode) << " region " << i << ": " << text_of(got[i])
                                                  << " not " << text_of(want[i]);
    }
    // Which glyphs the PDF painter must take through the raster.
    EXPECT_TRUE(uses_porter_duff({PushLayer{0}, PopLayer{}}));
    EXPECT_TRUE(uses_porter_duff({PushLayer{12}, PopLayer{}}));
    EXPECT_FALSE(uses_porter_duff({PushLayer{3}, PushLayer{23}, PopLayer{}, PopLayer{}}));
    // Nothing painted gives no raster; a box past 2,048 pixels is scaled to fit.
    EXPECT_FALSE(raster_color_glyph(entry_of({PushClip{square(0, 0, 10, 10)}, PopClip{}}), 1000, 1, {}));
    const auto big = raster_color_glyph(entry_of({Solid{fdb::Rgba{0, 0, 255, 255}}}), 1000, 10, {});
    ASSERT_TRUE(big);
    EXPECT_EQ(big->pixmap.width, 2048u);
    EXPECT_NEAR(big->x1 - big->x0, 3000, 2); // the cover square of three ems
    // Unbalanced and flat operations leave the context usable.
    const auto odd = raster_color_glyph(entry_of({PushTransform{0, 0, 0, 0, 0, 0}, PushClip{square(0, 0, 10, 10)},
                                                  Solid{fdb::Rgba{255, 0, 0, 255}}, PopLayer{}, PopLayer{}, PopLayer{},
                                                  PushClip{square(0, 0, 10, 10)}, Solid{fdb::Rgba{0, 0, 255, 255}}}),
                                        1000, 1, {});
    ASSERT_TRUE(odd);
    EXPECT_TRUE(near(at(*odd, 5, 5, 1), kBlue, 2));
}

TEST(ColorLayers, SweepStretchesByExtend) {
    using namespace color_layer_fixtures;
    struct Case {
        const char* what;
        fdb::color_op::SweepGradient sweep;
        double angle, blue; // the share of blue there (red the rest)
    };
    const Case cases[] = {
        {"pad before the start", red_to_blue(90, 270, 0), 45, 0},
        {"pad, a quarter in", red_to_blue(90, 270, 0), 135, 0.25},
        {"pad, halfway", red_to_blue(90, 270, 0), 180, 0.5},
        {"pad past the end", red_to_blue(90, 270, 0), 315, 1},
        {"running backwards", red_to_blue(270, 90, 0), 225, 0.25},
        {"repeat", red_to_blue(0, 90, 1), 157.5, 0.75},
        {"reflect", red_to_blue(0, 90, 2), 157.5, 0.25},
        {"reflect back at the start", red_to_blue(0, 90, 2), 180, 0},
        // Repeats run over the stops' own span, here 0.25 to 0.75.
        {"repeat of a narrow line", red_to_blue(0, 360, 1, 0.25, 0.75), 180, 0.5},
        {"repeat of a narrow line, wrapped", red_to_blue(0, 360, 1, 0.25, 0.75), 350, 0.4444},
        {"pad of a narrow line", red_to_blue(0, 360, 0, 0.25, 0.75), 350, 1},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        const auto steps = sweep_steps(c.sweep, {0, 0, 0});
        ASSERT_FALSE(steps.empty()) << c.what;
        EXPECT_EQ(steps.front().a0, 0) << c.what;
        EXPECT_EQ(steps.back().a1, 360) << c.what;
        const auto got = sweep_at(steps, c.angle);
        EXPECT_NEAR(got[2], c.blue, 0.01) << c.what;
        EXPECT_NEAR(got[0], 1 - c.blue, 0.01) << c.what;
        EXPECT_NEAR(got[3], 1, 1e-9) << c.what;
    }
    // The text colour stands in for the foreground; equal angles draw only
    // when padded; no stops or unusable angles draw nothing; a sweep that
    // repeats thousands of times stays within its bound of stretches.
    auto fg = red_to_blue(0, 90, 0);
    fg.stops = {{0, fdb::Foreground{0.5f}}};
    const auto one = sweep_steps(fg, {0, 200, 0});
    ASSERT_FALSE(one.empty());
    EXPECT_NEAR(one[0].c0[1], 200 / 255.0, 1e-9);
    EXPECT_NEAR(one[0].c0[3], 0.5, 1e-9);
    EXPECT_FALSE(sweep_steps(red_to_blue(45, 45, 0), {}).empty());
    EXPECT_TRUE(sweep_steps(red_to_blue(45, 45, 1), {}).empty());
    auto none = red_to_blue(0, 90, 0);
    none.stops.clear();
    EXPECT_TRUE(sweep_steps(none, {}).empty());
    EXPECT_TRUE(sweep_steps(red_to_blue(std::nan(""), 90, 0), {}).empty());
    EXPECT_TRUE(sweep_steps(red_to_blue(0, 1e8, 0), {}).empty());
    const auto fine = sweep_steps(red_to_blue(0, 0.001, 1), {});
    EXPECT_FALSE(fine.empty());
    EXPECT_LE(fine.size(), 4096u);
    // One glyph draws at most 4,096 stretches of sweeps: once a fine sweep
    // has used them up, the next is its middle stop's colour (blue here), not
    // the red it would show at 45 degrees.
    using namespace fdb::color_op;
    auto at45 = [&](bool spent) {
        std::vector<fdb::ColorOp> ops{PushClip{square(-100, -100, 100, 100)}};
        if (spent) ops.push_back(SweepGradient{red_to_blue(0, 0.001, 1)});
        ops.push_back(SweepGradient{red_to_blue(90, 270, 0)});
        ops.push_back(PopClip{});
        const auto r = raster_color_glyph(entry_of(std::move(ops)), 1000, 1, {});
        return r ? at(*r, 50, 50, 1) : kNone;
    };
    EXPECT_TRUE(near(at45(false), kRed, 4)) << text_of(at45(false));
    EXPECT_TRUE(near(at45(true), kBlue, 4)) << text_of(at45(true));
}

// Linear and radial lines: stops outside 0..1 land where they lie, and the
// extend byte pads, repeats or reflects the span of the stops.
TEST(ColorLayers, GradientLinesSpreadAndExtend) {
    using namespace color_layer_fixtures;
    using namespace fdb::color_op;
    const fdb::Color red = fdb::Rgba{255, 0, 0, 255}, blue = fdb::Rgba{0, 0, 255, 255};
    struct Case {
        const char* what;
        float last;         // the blue stop's offset; red stands at 0
        std::uint8_t extend;
        double x;           // where the line is read (it runs from 0 to 100)
        Rgb3 want;
    };
    const Case cases[] = {
        {"pad past the last stop", 0.5f, 0, 60, kBlue},
        {"repeat starts again", 0.5f, 1, 60, {204, 0, 51}},
        {"reflect comes back", 0.5f, 2, 60, {51, 0, 204}},
        {"a stop past 1 lies beyond the end point", 2.0f, 0, 100, {128, 0, 128}},
        {"within 0..1 unchanged", 1.0f, 0, 50, {128, 0, 128}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        const auto draw = [&](bool radial) {
            std::vector<fdb::ColorOp> ops{PushClip{square(0, 0, 100, 10)}};
            if (radial) ops.push_back(RadialGradient{{{0, red}, {c.last, blue}}, 0, 5, 0, 0, 5, 100, c.extend});
            else ops.push_back(LinearGradient{{{0, red}, {c.last, blue}}, 0, 0, 100, 0, c.extend});
            ops.push_back(PopClip{});
            const auto r = raster_color_glyph(entry_of(std::move(ops)), 1000, 1, {});
            // Read at the middle of a pixel, half a unit before the point.
            return r ? at(*r, std::min(c.x, 99.5), 5, 1) : kNone;
        };
        for (const bool radial : {false, true}) {
            const Rgb3 got = draw(radial);
            EXPECT_TRUE(near(got, c.want, 6)) << c.what << (radial ? " (radial)" : " (linear)") << ": " << text_of(got);
        }
    }
    // Geometry out of bounds: a linear line draws nothing (and leaves the
    // rest of the glyph drawing), a radial one fills with its last stop.
    struct Bad {
        const char* what;
        fdb::ColorOp op;
        Rgb3 want;
    } bad[] = {
        {"linear through nan", LinearGradient{{{0, red}, {1, blue}}, 0, 0, std::nan(""), 0, 0}, kYellow},
        {"linear too far", LinearGradient{{{0, red}, {1, blue}}, 0, 0, 2e7, 0, 0}, kYellow},
        {"radial without an end radius", RadialGradient{{{0, red}, {1, blue}}, 0, 5, 0, 0, 5, 0, 0}, kBlue},
        {"radial at infinity", RadialGradient{{{0, red}, {1, blue}}, INFINITY, 5, 0, 0, 5, 100, 0}, kBlue},
    };
    for (const auto& c : bad) {
        TEST_ROW(bad, c);
        std::vector<fdb::ColorOp> ops{PushClip{square(0, 0, 100, 10)}, Solid{fdb::Rgba{255, 255, 0, 255}}, c.op,
                                      PopClip{}};
        const auto r = raster_color_glyph(entry_of(std::move(ops)), 1000, 1, {});
        ASSERT_TRUE(r) << c.what;
        const Rgb3 got = at(*r, 50, 5, 1);
        EXPECT_TRUE(near(got, c.want, 6)) << c.what << ": " << text_of(got);
    }
    EXPECT_TRUE(usable_gradient(RadialGradient{{}, 0, 0, -5, 0, 0, 10, 0})); // a negative start radius is 0
    // Which glyphs the PDF painter must take through the raster.
    EXPECT_TRUE(needs_color_raster({LinearGradient{{}, 0, 0, 1, 0, 1}}));
    EXPECT_TRUE(needs_color_raster({RadialGradient{{}, 0, 0, 0, 0, 0, 1, 2}}));
    EXPECT_TRUE(needs_color_raster({PushLayer{5}, PopLayer{}}));
    EXPECT_FALSE(needs_color_raster({LinearGradient{{}, 0, 0, 1, 0, 0}, RadialGradient{{}, 0, 0, 0, 0, 0, 1, 7}}));
    // A radial line whose stretched circles would shrink below nothing keeps
    // its circles and clamps its stops.
    const auto kept = spread_stops(RadialGradient{{{-1, red}, {1, blue}}, 0, 0, 10, 0, 0, 30, 0});
    EXPECT_EQ(kept.r0, 10);
    EXPECT_EQ(kept.stops[0].offset, 0);
    // Offsets the stops keep within bounds whether they are spread or not.
    const auto odd = spread_stops(LinearGradient{{{0, red}, {std::nanf(""), blue}, {1, blue}}, 0, 0, 10, 0, 0});
    for (const auto& st : odd.stops) EXPECT_TRUE(st.offset >= 0 && st.offset <= 1) << st.offset;
    const auto moved = spread_stops(LinearGradient{{{-1, red}, {3, blue}}, 10, 0, 20, 0, 0});
    EXPECT_DOUBLE_EQ(moved.x0, 0);
    EXPECT_DOUBLE_EQ(moved.x1, 40);
    EXPECT_FLOAT_EQ(moved.stops[1].offset, 1);
}

// The fixture font's sweep, source-in and multiply glyphs drawn by both
// painters: the same colours where they stand, the multiply as a layer of its
// own (a transparency group in the PDF) and the source-in glyph as one image.
// A cyan band lies under the multiply glyph where only its source paints: the
// source mixes with the backdrop's layer alone, so it shows there as it is.
TEST(RenderVsPdf, ColourLayersAndSweepsInBothPainters) {
    using namespace color_layer_fixtures;
    pdf_peers::use_debian_fonts();
    const char* script = std::getenv("COLOR_FONT_SCRIPT");
    ASSERT_TRUE(script);
    pdf_peers::TempDir dir("scribola-colr");
    ASSERT_EQ(pdf_peers::run("/usr/bin/python3 " + pdf_peers::shell_quoted(script) + ' ' +
                             pdf_peers::shell_quoted(dir.path)).status, 0);
    auto bytes = fdb::read_font_file(dir.path / "colr1.ttf");
    ASSERT_TRUE(bytes);
    static std::shared_ptr<const std::string> owner;
    owner = std::make_shared<const std::string>(std::move(*bytes));
    static fdb::FacePtr face;
    face = fdb::build_face({*owner, owner}, 0, "Colour Layers", "Regular", "Colour Layers", {});
    ASSERT_TRUE(face);
    Draw::Glyphs run;
    run.face = face.get();
    run.size = 100;
    run.color = {0, 0, 0};
    run.text = "IJK";
    run.glyphs = {{face->glyph_for(U'I'), 10, 90}, {face->glyph_for(U'J'), 70, 90}, {face->glyph_for(U'K'), 130, 90}};
    run.glyph_text = {{0, 1}, {1, 1}, {2, 1}};
    const Draw item{run};
    const Draw band{Draw::FillRect{{130, 22, 60, 16}, 1, {0, 255, 255}, false}};
    auto doc = scribola_doc::Document::new_();

    // Our raster at 2 pixels a point.
    const std::uint32_t w = 400, h = 200;
    std::vector<std::uint8_t> words(std::size_t(w) * h * 4);
    cairo_surface_t* cs = cairo_image_surface_create_for_data(words.data(), CAIRO_FORMAT_ARGB32, int(w), int(h), int(w) * 4);
    cairo_t* cr = cairo_create(cs);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    draw_item(cr, doc, band, {2, 0, 0, 2, 0, 0}, {-40, -40, 240, 140}, {});
    draw_item(cr, doc, item, {2, 0, 0, 2, 0, 0}, {-40, -40, 240, 140}, {});
    cairo_destroy(cr);
    cairo_surface_flush(cs);
    cairo_surface_destroy(cs);
    auto ours = [&](std::uint32_t x, std::uint32_t y) -> Rgb3 {
        std::uint32_t px;
        std::memcpy(&px, &words[(std::size_t(y) * w + x) * 4], 4);
        return {int(px >> 16 & 255), int(px >> 8 & 255), int(px & 255)};
    };

    // The PDF, read back at 144 dpi.
    auto pdf = scribola_pdf_testing::page_of(doc, {band, item}, 200, 100);
    ASSERT_TRUE(pdf);
    const auto path = dir.write("colr.pdf", *pdf);
    EXPECT_EQ(pdf_peers::qpdf_problems(path), "");
    EXPECT_NE(pdf->find("/BM /Multiply"), std::string::npos);
    EXPECT_NE(pdf->find("/S /Transparency"), std::string::npos);
    const auto list = pdf_peers::run("pdfimages -list " + pdf_peers::shell_quoted(path)).out;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 4) << list; // one image and its soft mask
    EXPECT_NE(pdf_peers::run("pdftotext " + pdf_peers::shell_quoted(path) + " -").out.find("IJK"), std::string::npos);
    const auto image = poppler_raster::at_144_dpi(path, dir.path, PNG_FORMAT_RGB);
    ASSERT_FALSE(image.pixels.empty());
    const auto& peer = image.pixels;
    ASSERT_EQ(image.width, w);
    auto theirs = [&](std::uint32_t x, std::uint32_t y) -> Rgb3 {
        const auto* p = &peer[(std::size_t(y) * w + x) * 3];
        return {p[0], p[1], p[2]};
    };

    // Points in a glyph's font units (0.1 pt each) about its origin.
    struct Spot {
        const char* what;
        double gx, fx, fy;
        Rgb3 want;
    };
    const double c = 150 / std::sqrt(2.0);
    const Spot spots[] = {
        {"sweep at 45 degrees, before its start", 10, 250 + c, 350 + c, kRed},
        {"sweep at 135 degrees", 10, 250 - c, 350 + c, {191, 0, 64}},
        {"sweep at 180 degrees", 10, 100, 350, {128, 0, 128}},
        {"sweep at 225 degrees", 10, 250 - c, 350 - c, {64, 0, 191}},
        {"sweep at 315 degrees, past its end", 10, 250 + c, 350 - c, kBlue},
        {"source-in, backdrop only", 70, 250, 300, kWhite},
        {"source-in, both", 70, 250, 450, kBlue},
        {"source-in, source only", 70, 250, 600, kWhite},
        {"multiply, backdrop only", 130, 250, 300, kYellow},
        {"multiply, both", 130, 250, 450, kRed},
        {"multiply, source only, over the band", 130, 250, 600, kMagenta},
    };
    for (const auto& s : spots) {
        TEST_ROW(spots, s);
        const auto x = std::uint32_t(2 * (s.gx + s.fx * 0.1)), y = std::uint32_t(2 * (90 - s.fy * 0.1));
        EXPECT_TRUE(near(ours(x, y), s.want, 12)) << s.what << ": raster " << text_of(ours(x, y));
        EXPECT_TRUE(near(theirs(x, y), s.want, 12)) << s.what << ": PDF " << text_of(theirs(x, y));
    }
}
