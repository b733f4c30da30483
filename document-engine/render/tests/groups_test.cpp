// The same display items drawn by the PDF painter (rasterised by the PDF
// library's tool) and by the raster painter must look alike.
#include "scribola_pdf_testing/page.hpp"
#include "painter.hpp"
#include "drevik_pdf_testing/pdf_peers.hpp"
#include "poppler_raster.hpp"
#include "scribola_fonts/fontdb.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>

using scribola_layout::display::Draw;

namespace {

// Lays out one glyph per byte without shaping, so the text must be ASCII. The run keeps only a raw
// pointer to the face, which the caller has to keep alive until drawing is done.
Draw text_run(const scribola_fonts::fontdb::FontFace* face, const std::string& text, float x, float y) {
    Draw::Glyphs g;
    g.face = face;
    g.size = 14;
    g.text = text;
    float pen = x;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto id = face->glyph_for(char32_t(text[i]));
        g.glyphs.push_back({id, pen, y});
        g.glyph_text.push_back({i, i + 1});
        // Font units to points at size 14: an advance of 500 in a 1000-unit em moves the pen 7.
        pen += float(face->advance(id) * 14 / face->units_per_em);
    }
    return Draw{g};
}

} // namespace

TEST(RenderVsPdf, RotatedClippedAndTurnedGroups) {
    pdf_peers::use_debian_fonts();
    auto face = scribola_fonts::fontdb::default_face();
    using Box = scribola_layout::display::Box;
    std::vector<Draw> items;
    items.push_back(Draw{Draw::Spun{{Draw{Draw::FillRect{Box{40, 40, 80, 40}, 1, {200, 30, 30}}},
                                     Draw{Draw::Polyline{{{40, 100}, {120, 100}, {120, 130}}, 3, 1, {20, 120, 20}}},
                                     text_run(face.get(), "Turned", 40, 150)},
                                    {30, false, false},
                                    {80, 100}}});
    // The text starts at x 160, left of the clip box's edge at 180, so a painter that ignored the
    // clip would show extra ink.
    items.push_back(Draw{Draw::Clipped{{Draw{Draw::FillRect{Box{150, 20, 200, 200}, 0.6f, {30, 30, 200}}},
                                        text_run(face.get(), "Clipped text", 160, 120)},
                                       Box{180, 60, 80, 90}}});
    items.push_back(Draw{Draw::Turned{{text_run(face.get(), "Quarter", 0, 0)}, 60, 190, 1}});
    // The point 230, 235 is the rectangle's own centre: 200 + 60 / 2 and 220 + 30 / 2.
    items.push_back(Draw{Draw::Spun{{Draw{Draw::FillRect{Box{200, 220, 60, 30}, 1, {240, 180, 0}}}},
                                    {0, true, false},
                                    {230, 235}}});

    // The PDF painter, through the PDF library's rasteriser at 144 dpi.
    auto doc = scribola_doc::Document::new_();
    auto pdf = scribola_pdf_testing::page_of(doc, items, 300, 300);
    ASSERT_TRUE(pdf);
    pdf_peers::TempDir dir("scribola-groups");
    auto path = dir.write("groups.pdf", *pdf);
    EXPECT_EQ(pdf_peers::qpdf_problems(path), "");
    // RGBA gives four bytes a pixel, as in our buffer, so one index serves both in the comparison
    // below.
    const auto image = poppler_raster::at_144_dpi(path, dir.path, PNG_FORMAT_RGBA);
    const std::uint32_t pw = image.width, ph = image.height;
    const auto& peer = image.pixels;

    // The raster painter at scale 2 on white.
    scribola_render::Rendered ours;
    ours.width = ours.height = 600;
    ours.pixels.assign(600 * 600 * 4, 0);
    // Cairo draws straight into ours.pixels, which must not be resized while the surface lives.
    // The stride is 600 x 4 = 2400 bytes.
    cairo_surface_t* cs = cairo_image_surface_create_for_data(ours.pixels.data(), CAIRO_FORMAT_ARGB32, 600, 600, 2400);
    cairo_t* cr = cairo_create(cs);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const auto& d : items)
        scribola_render::draw_item(cr, doc, d, {2, 0, 0, 2, 0, 0}, {-40, -40, 340, 340}, scribola_render::RenderOptions{});
    cairo_destroy(cr);
    // Pending drawing has to reach the buffer before its bytes are read directly.
    cairo_surface_flush(cs);
    cairo_surface_destroy(cs);
    // 300 points at 144 dpi make 600 pixels. The sizes are asserted first because the loop indexes
    // the peer's pixels by the length of ours.
    ASSERT_EQ(pw, 600u);
    ASSERT_EQ(ph, 600u);
    double sum = 0;
    std::size_t inked = 0;
    for (std::size_t i = 0; i < ours.pixels.size(); i += 4) {
        std::uint32_t px;
        // ARGB32 is a native-endian 32-bit word, so the channels are taken by shifts, while the
        // peer's lie as bytes in R, G, B order.
        std::memcpy(&px, &ours.pixels[i], 4);
        const int rgb[3] = {int(px >> 16 & 255), int(px >> 8 & 255), int(px & 255)};
        for (int c = 0; c < 3; ++c) sum += std::abs(rgb[c] - int(peer[i + c]));
        inked += rgb[0] < 250 || rgb[1] < 250 || rgb[2] < 250;
    }
    const double mean = sum / (600.0 * 600 * 3);
    // Two blank pages would also agree, so at least some 5.6% of our 360,000 pixels must carry
    // ink.
    EXPECT_GT(inked, 20000u);
    // Averaged over 1,080,000 channel values, 1.5 allows a total of 1,620,000, or about 6,350
    // channels wrong by the full 255. That leaves room for differing edge smoothing.
    EXPECT_LT(mean, 1.5) << "mean absolute difference " << mean;
}
