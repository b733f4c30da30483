#include "scribola_metafile/dib.hpp"

#include <gtest/gtest.h>

using namespace scribola_metafile::dib;

namespace {

std::string info(int32_t w, int32_t h, uint16_t bits, uint32_t compression = 0, uint32_t used = 0,
                 std::vector<uint32_t> extra = {}) {
    std::string b(40, '\0');
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
    };
    put(0, 40);
    put(4, uint32_t(w));
    put(8, uint32_t(h));
    b[12] = 1;
    b[14] = char(bits);
    put(16, compression);
    put(32, used);
    for (uint32_t v : extra) {
        b.resize(b.size() + 4);
        put(b.size() - 4, v);
    }
    return b;
}

std::vector<uint8_t> px(std::initializer_list<uint8_t> v) { return v; }

} // namespace

TEST(Dib, RowsAndPixelFormats) {
    // 2 × 2, 24-bit, bottom-up: stored blue, blue then red, red.
    std::string rows("\xFF\0\0\xFF\0\0\0\0" "\0\0\xFF\0\0\xFF\0\0", 16);
    auto bm = decode(info(2, 2, 24), rows, false, {}, {0, 0, 2, 2});
    ASSERT_TRUE(bm);
    EXPECT_EQ(bm->rgba, px({255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255}));

    // 8-bit with two used colours: index 5 is opaque black.
    std::string pal = info(2, -1, 8, 0, 2, {0x00112233, 0x00445566});
    auto idx = decode(pal, std::string("\x01\x05\0\0", 4), false, {}, {0, 0, 2, 1});
    ASSERT_TRUE(idx);
    EXPECT_EQ(idx->rgba, px({0x44, 0x55, 0x66, 255, 0, 0, 0, 255}));

    // 16-bit BI_RGB: 0x7FFF is white, 0x0010 blue 132.
    auto wide = decode(info(2, -1, 16), std::string("\xFF\x7F\x10\x00", 4), false, {}, {0, 0, 2, 1});
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->rgba, px({255, 255, 255, 255, 0, 0, 132, 255}));

    // Bit fields with an empty mask give 0 in that channel; alpha from the top byte.
    std::string bf = info(1, -1, 32, 3, 0, {0xFF000000u, 0, 0x000000FF});
    auto fields = decode(bf, std::string("\x80\0\0\x40", 4), true, {}, {0, 0, 1, 1});
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->rgba, px({0x40, 0, 0x80, 0x40}));

    // 1-bit, most significant bit first.
    std::string mono = info(3, -1, 1, 0, 0, {0x00000000, 0x00FFFFFF});
    auto m = decode(mono, std::string("\xA0\0\0\0", 4), false, {}, {0, 0, 3, 1});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->rgba, px({255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}));
}

TEST(Dib, RefusedBitmaps) {
    struct Case {
        const char* what;
        std::string info;
        size_t pixels;
    };
    for (const auto& c : {Case{"run-length", info(2, 2, 8, 1), 64}, Case{"2-bit", info(2, 2, 2), 64},
                          Case{"too many pixels", info(8000, 6000, 1), 8000 * 6000 / 8 + 64},
                          Case{"short pixel block", info(4, 4, 24), 47},
                          Case{"short header", info(2, 2, 24).substr(0, 35), 64},
                          Case{"bitfields without masks", info(2, 2, 32, 3), 64},
                          Case{"zero height", info(2, 0, 24), 64},
                          Case{"INT32_MIN height", info(2, INT32_MIN, 24), 64}}) {
        EXPECT_FALSE(decode(c.info, std::string(c.pixels, '\0'), false, {}, {0, 0, 1, 1})) << c.what;
    }
}

TEST(Dib, SourceRectangleClipsAndMovesTheDestination) {
    // 4 × 2, 24-bit, bottom-up; GDI's source y counts from the bottom row.
    std::string rows(12 * 2, '\0');
    rows[0] = char(0xFF); // stored first row (the bottom), first pixel blue
    // Source x −1 reaches one column left of the bitmap: clipped off, and the
    // destination moves right by one column's width.
    auto bm = decode(info(4, 2, 24), rows, false, {-1, 0, 4, 1}, {10, 20, 40, 10});
    ASSERT_TRUE(bm);
    EXPECT_EQ(bm->width, 3u);
    EXPECT_EQ(bm->height, 1u);
    EXPECT_DOUBLE_EQ(bm->dest.x, 20);
    EXPECT_DOUBLE_EQ(bm->dest.y, 20);
    EXPECT_DOUBLE_EQ(bm->dest.width, 30);
    EXPECT_EQ(bm->rgba[2], 255); // source y 0 is the bottom row: the blue pixel
    EXPECT_FALSE(decode(info(4, 2, 24), rows, false, {5, 0, 2, 2}, {0, 0, 1, 1}));
}

TEST(Dib, RasterOperationsBlendAndPlacement) {
    std::vector<uint8_t> p = {255, 255, 255, 255, 0, 0, 0, 255, 10, 20, 30, 255};
    auto white = p;
    adjust(white, raster_flags(srcand));
    EXPECT_EQ(white[3], 0);
    EXPECT_EQ(white[7], 255);
    auto black = p;
    adjust(black, raster_flags(srcpaint));
    EXPECT_EQ(black[3], 255);
    EXPECT_EQ(black[7], 0);
    auto copy = p;
    adjust(copy, raster_flags(srccopy));
    EXPECT_EQ(copy, p);
    std::vector<uint8_t> pre = {50, 100, 0, 100};
    adjust(pre, blend_flags(128, true));
    EXPECT_EQ(pre, px({128, 255, 0, 50}));

    Bitmap bm{{1, 1, 1, 1, 2, 2, 2, 2}, 1, 2, {0, 0, 10, 20}};
    auto placed = place([](double x, double y) { return std::make_pair(x, 100 - y); }, bm);
    EXPECT_DOUBLE_EQ(placed.y, 80);
    EXPECT_DOUBLE_EQ(placed.height, 20);
    EXPECT_EQ(placed.rgba, px({2, 2, 2, 2, 1, 1, 1, 1}));
}
