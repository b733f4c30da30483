#include "scribola_render/pixmap.hpp"
#include "scribola_render/render.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "scribola_layout/page.hpp"

using namespace scribola_render;

namespace {

// A PNG of one colour, made by our own encoder.
std::vector<std::uint8_t> png_of(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
    Rendered r;
    r.width = w;
    r.height = h;
    for (std::uint32_t i = 0; i < w * h; ++i) r.pixels.insert(r.pixels.end(), rgba.begin(), rgba.end());
    return r.to_png();
}

// A PNG signature and header claiming a size, with no image data.
std::string png_header(std::uint32_t w, std::uint32_t h) {
    std::string s = "\x89PNG\r\n\x1a\n";
    s += std::string("\0\0\0\x0dIHDR", 8);
    for (auto v : {w, h}) {
        s += char(v >> 24);
        s += char(v >> 16);
        s += char(v >> 8);
        s += char(v);
    }
    s += std::string("\x08\x06\0\0\0", 5);
    s += std::string(4, '\0'); // CRC
    return s;
}

std::array<int, 4> pixel(const Rendered& r, std::uint32_t x, std::uint32_t y) {
    const auto* p = r.pixels.data() + (std::size_t(y) * r.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

TEST(Pixmaps, PremultipliedFromStraightRgba) {
    auto pm = pixmap_from_rgba(1, 1, {200, 100, 50, 128});
    ASSERT_TRUE(pm);
    EXPECT_EQ(pm->pixels, (std::vector<std::uint8_t>{100, 50, 25, 128}));
    EXPECT_FALSE(pixmap_from_rgba(2, 1, {1, 2, 3, 4}));
    EXPECT_FALSE(pixmap_from_rgba(0, 0, {}));
    EXPECT_FALSE(pixmap_from_rgba(65536, 1, std::vector<std::uint8_t>(65536 * 4)));
}

TEST(Pixmaps, DecodingLimitsAndTheCache) {
    auto red = png_of(3, 2, {255, 0, 0, 255});
    auto pm = decode_pixmap(std::string_view(reinterpret_cast<const char*>(red.data()), red.size()));
    ASSERT_TRUE(pm);
    EXPECT_EQ(pm->width, 3u);
    EXPECT_EQ((std::vector<std::uint8_t>(pm->pixels.begin(), pm->pixels.begin() + 4)),
              (std::vector<std::uint8_t>{255, 0, 0, 255}));
    EXPECT_FALSE(decode_pixmap(png_header(9000, 8000)));
    EXPECT_FALSE(decode_pixmap("not a picture"));

    std::map<std::string, scribola_doc::Bytes> media;
    media["a"] = scribola_doc::Bytes(red);
    media["broken"] = scribola_doc::Bytes(std::vector<std::uint8_t>{1, 2, 3});
    auto first = cached_pixmap(media, "a");
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(cached_pixmap(media, "a")->get(), first->get()); // the same shared pixmap
    EXPECT_FALSE(cached_pixmap(media, "broken"));
    EXPECT_FALSE(cached_pixmap(media, "missing"));
    media["a"] = scribola_doc::Bytes(png_of(5, 5, {0, 0, 255, 255}));
    auto replaced = cached_pixmap(media, "a");
    ASSERT_TRUE(replaced && *replaced);
    EXPECT_EQ((*replaced)->width, 5u);

    // A picture given up and another made in its place, alike but for a
    // middle row: the new one is drawn, though it may stand where the old
    // one stood with the same size and the same first and last bytes.
    auto bmp = [](std::uint8_t middle) {
        const std::uint32_t w = 64, h = 64, row = w * 3, size = 54 + row * h;
        std::vector<std::uint8_t> b(size, 0x80);
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int k = 0; k < 4; ++k)
                b[at + k] = std::uint8_t(v >> (8 * k));
        };
        b[0] = 'B', b[1] = 'M';
        put32(2, size), put32(6, 0), put32(10, 54), put32(14, 40), put32(18, w), put32(22, h);
        b[26] = 1, b[27] = 0, b[28] = 24, b[29] = 0;
        for (std::size_t at = 30; at < 54; ++at)
            b[at] = 0;
        std::fill_n(b.begin() + 54 + row * (h / 2), row, middle);
        return b;
    };
    media["b"] = scribola_doc::Bytes(bmp(0x00));
    auto dark = cached_pixmap(media, "b");
    ASSERT_TRUE(dark && *dark);
    media.erase("b");
    media["b"] = scribola_doc::Bytes(bmp(0xFF));
    auto light = cached_pixmap(media, "b");
    ASSERT_TRUE(light && *light);
    // Rows stand bottom up in the file: its middle one is row 31 from the top.
    const std::size_t mid = (std::size_t(64) * 31 + 5) * 4;
    EXPECT_NE((*light)->pixels.at(mid), (*dark)->pixels.at(mid));
}

TEST(PageBackground, TiledPictureWatermarkAndConcurrentRenders) {
    auto doc = scribola_doc::Document::new_();
    // A 4 × 4 pixel picture: 3 × 3 points a tile at 96 pixels per inch.
    Rendered tile;
    tile.width = tile.height = 4;
    for (int i = 0; i < 16; ++i) {
        bool dark = (i % 4) < 2;
        tile.pixels.insert(tile.pixels.end(), {std::uint8_t(dark ? 0 : 255), 0, 0, 255});
    }
    doc.media["bg"] = scribola_doc::Bytes(tile.to_png());
    doc.settings.mut().page_picture = scribola_doc::PagePicture{"bg", "TILE", ""};
    scribola_layout::Page page;
    page.width = 60;
    page.height = 40;
    auto r = render_page(doc, page, RenderOptions{}, 4);
    // Columns 0..6 of each 12-pixel tile are black, the rest red.
    EXPECT_EQ(pixel(r, 1, 1), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(pixel(r, 9, 1), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(r, 13, 30), (std::array<int, 4>{0, 0, 0, 255}));
    doc.settings.mut().page_picture->fill_type = "tiles";
    auto stretched = render_page(doc, page, RenderOptions{}, 4);
    EXPECT_EQ(pixel(stretched, 13, 30), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(pixel(stretched, 200, 30), (std::array<int, 4>{255, 0, 0, 255}));

    // A watermark darkens the middle of a blank page; an empty one draws nothing.
    auto plain = scribola_doc::Document::new_();
    scribola_layout::Page big;
    big.width = 400;
    big.height = 400;
    plain.settings.mut().watermark = scribola_doc::Watermark{};
    std::vector<Rendered> out(2);
    std::thread a([&] { out[0] = render_page(plain, big, RenderOptions{}, 1); });
    std::thread b([&] { out[1] = render_page(plain, big, RenderOptions{}, 1); });
    a.join();
    b.join();
    EXPECT_EQ(out[0].pixels, out[1].pixels);
    std::size_t marked = 0;
    for (std::size_t i = 0; i < out[0].pixels.size(); i += 4) marked += out[0].pixels[i] < 250;
    EXPECT_GT(marked, 500u);
    plain.settings.mut().watermark->text = "";
    auto blank = render_page(plain, big, RenderOptions{}, 1);
    for (std::size_t i = 0; i < blank.pixels.size(); i += 4) ASSERT_EQ(blank.pixels[i], 255);
}
