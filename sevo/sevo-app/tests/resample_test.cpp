// The Lanczos scaler against the imaging library's own Lanczos resize, and
// the properties every caller leans on.
#include "sevo_app/ui/views/resample.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_peer/support.hpp"

namespace {

using sevo_app::views::resample_lanczos3;

// Opaque RGBA with gradients, hard edges and single-pixel stripes, kept
// inside 40-215 so that the library's rounding to bytes between its passes
// clips none of the filter's overshoot.
std::vector<std::uint8_t> pattern(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            auto* p = &px[(std::size_t(y) * w + x) * 4];
            p[0] = std::uint8_t(40 + x * 175 / std::max(w - 1, 1u));
            p[1] = std::uint8_t((x / 5 + y / 3) % 2 ? 215 : 40);
            p[2] = std::uint8_t(y % 2 ? 200 : 40 + y * 175 / std::max(h - 1, 1u));
            p[3] = 255;
        }
    return px;
}

std::string rgb_of(const std::vector<std::uint8_t>& rgba) {
    std::string rgb;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        rgb.append(reinterpret_cast<const char*>(&rgba[i]), 3);
    return rgb;
}

TEST(Resample, MatchesTheImagingLibrarysLanczos) {
    const char* check = std::getenv("SEVO_PHOTO_CHECK");
    if (!check || std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-pil is not installed";
    test_peer::TempDir dir("resample");
    struct Case {
        std::uint32_t w, h, tw, th;
    };
    // Shrinking by a whole and an odd ratio, enlarging, one axis only, a
    // single row, and the photo's own 600 -> 512.
    for (const Case c : {Case{600, 600, 512, 512}, Case{97, 61, 22, 22}, Case{13, 9, 40, 31},
                         Case{64, 40, 64, 17}, Case{50, 1, 7, 1}, Case{100, 30, 512, 512}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " -> " +
                     std::to_string(c.tw) + "x" + std::to_string(c.th));
        const auto src = pattern(c.w, c.h);
        const auto in = dir.file("in.raw", rgb_of(src));
        const auto out = dir.path() / "out.raw";
        const std::string cmd = std::string("/usr/bin/python3 ") + check + " resize " +
                                in.string() + " " + std::to_string(c.w) + " " +
                                std::to_string(c.h) + " " + std::to_string(c.tw) + " " +
                                std::to_string(c.th) + " " + out.string();
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const std::string want = test_peer::read_file(out);
        const std::string got = rgb_of(resample_lanczos3(src, c.w, c.h, c.tw, c.th));
        ASSERT_EQ(got.size(), want.size());
        // The library rounds to bytes between its two passes; a wrong
        // centre, support or normalisation is off by far more than that.
        int worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            worst =
                std::max(worst, std::abs(int(std::uint8_t(got[i])) - int(std::uint8_t(want[i]))));
        EXPECT_LE(worst, 2);
    }
}

TEST(Resample, KeepsFlatColourAndTreatsAlphaAsAChannel) {
    // A flat picture stays flat at any scale, alpha included and unblended.
    std::vector<std::uint8_t> flat;
    for (int i = 0; i < 7 * 5; ++i)
        flat.insert(flat.end(), {200, 10, 99, 0});
    for (auto [tw, th] : {std::pair{3u, 2u}, std::pair{512u, 512u}, std::pair{1u, 1u}}) {
        const auto out = resample_lanczos3(flat, 7, 5, tw, th);
        ASSERT_EQ(out.size(), std::size_t(tw) * th * 4);
        for (std::size_t i = 0; i < out.size(); i += 4)
            ASSERT_EQ((std::vector<int>{out[i], out[i + 1], out[i + 2], out[i + 3]}),
                      (std::vector<int>{200, 10, 99, 0}));
    }
    // The same size is the same picture; nothing to or from nothing.
    const auto p = pattern(9, 4);
    EXPECT_EQ(resample_lanczos3(p, 9, 4, 9, 4), p);
    EXPECT_TRUE(resample_lanczos3(p, 9, 4, 0, 5).empty());
    EXPECT_EQ(resample_lanczos3({}, 0, 0, 2, 2), std::vector<std::uint8_t>(16, 0));
}

} // namespace
