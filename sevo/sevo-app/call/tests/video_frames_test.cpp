// The camera road through the test camera (colour bars from the media
// framework's own tools), and the conversions on either side of it.
#include "sevo_app_call_testing/video_support.hpp"
#include "test_peer/rows.hpp"

namespace {

using namespace video_test;

// One kind of camera and the size its frames should leave with. The two sizes differ only where
// the camera's frame is larger than 1280 × 720.
struct CameraCase {
    const char* name;
    const char* gst_format; // raw caps format, or the format jpegenc is fed
    bool jpeg;
    const char* camera_format;
    unsigned width, height;
    unsigned want_width, want_height;
};

class CameraBars : public ::testing::TestWithParam<CameraCase> {};

TEST_P(CameraBars, GiveI420FramesThatShowTheBars) {
    const auto& c = GetParam();
    test_peer::TempDir dir("sevo-video");
    const auto file = gst_frames(dir.path(), "smpte", c.gst_format, c.width, c.height, 3, c.jpeg);
    // The test camera is described as format, size, rate and file. The settings folder points to
    // the temporary directory, so the choices saved on the machine do not reach the test. The
    // guard is made before the camera and so outlives it.
    test_peer::EnvGuard env{{"SEVO_TEST_CAMERA", std::string(c.camera_format) + ":" + std::to_string(c.width) + "x" +
                                                     std::to_string(c.height) + "@30:" + file.string()},
                            {"XDG_CONFIG_HOME", dir.path().string()},
                            {"APPDATA", std::nullopt}};
    // A value the camera has to overwrite: the 0 checked below can then only come from the start
    // of the camera. It must be stored before start_camera.
    EFFECT_CODE.store(255);
    auto camera = start_camera();
    ASSERT_TRUE(camera.ok()) << camera.error();
    // The wait has an end, so a camera that gives nothing fails the test and does not hang it.
    auto frame = camera->frames().recv_for(std::chrono::seconds(5));
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->width, c.want_width);
    EXPECT_EQ(frame->height, c.want_height);
    EXPECT_EQ(frame->bytes.size(), std::size_t(c.want_width) * c.want_height * 3 / 2);
    // The effect code was read from the (empty) device choice: none.
    EXPECT_EQ(EFFECT_CODE.load(), 0);
    const auto shown = i420_to_bgra(*frame, false);
    EXPECT_EQ(shown.peer, kLocalPeer);
    expect_bars(bgra_bars(shown), reference_bars(dir.path(), c.want_width, c.want_height));
}

// The row's name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores, and it must differ from row to row.
INSTANTIATE_TEST_SUITE_P(Formats, CameraBars,
                         ::testing::Values(CameraCase{"yuyv", "YUY2", false, "yuyv", 640, 360, 640, 360},
                                           CameraCase{"mjpeg", "RGB", true, "mjpeg", 1280, 720, 1280, 720},
                                           CameraCase{"nv12", "NV12", false, "nv12", 320, 240, 320, 240},
                                           CameraCase{"fitted", "YUY2", false, "yuyv", 1920, 1080, 1280, 720}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CameraBlack, StaysBlackThroughTheLimitedRange) {
    test_peer::TempDir dir("sevo-video");
    const auto file = gst_frames(dir.path(), "black", "YUY2", 320, 240, 2, false);
    const std::string bytes = test_peer::read_file(file);
    // The file holds two frames; the span covers the first alone, 320 × 240 × 2 bytes.
    auto rgb = camera_rgb({reinterpret_cast<const std::uint8_t*>(bytes.data()), 320 * 240 * 2}, 320, 240,
                          Pixels::Yuyv);
    ASSERT_TRUE(rgb.ok()) << rgb.error();
    const auto shown = i420_to_bgra(rgb_to_i420(*rgb), true);
    for (std::size_t i = 0; i < shown.bgra.size(); i += 4) {
        // The three channels together may be off by 3, which leaves a little room for rounding on
        // the way through both conversions. Black that was not stretched back from the limited
        // range would be near 16 in each channel.
        ASSERT_LE(shown.bgra[i] + shown.bgra[i + 1] + shown.bgra[i + 2], 3) << "pixel " << i / 4;
        ASSERT_EQ(shown.bgra[i + 3], 255);
    }
}

TEST(CameraMissing, DoesNotOpen) {
    test_peer::TempDir dir("sevo-video");
    // The file is never made, so opening fails although the description itself is well formed.
    test_peer::EnvGuard env{{"SEVO_TEST_CAMERA", "yuyv:640x360@30:" + (dir.path() / "none.raw").string()},
                            {"XDG_CONFIG_HOME", dir.path().string()},
                            {"APPDATA", std::nullopt}};
    auto camera = start_camera();
    ASSERT_FALSE(camera.ok());
    EXPECT_EQ(camera.error(), "kamera se nedá otevřít");
}

// One YUV sample and the colour it must give, in the byte order of the picture: blue, green, red.
struct Pixel {
    std::uint8_t y, u, v;
    std::array<std::uint8_t, 3> bgr;
};

// Results are cut, not rounded. For 255, 128, 255 the luma part is 239 × 1.164 = 278.2: blue stops
// at 255, red would be 480.9 and stops too, and green is 278.2 - 127 × 0.813 = 174.9, which gives
// 174.
TEST(I420ToBgra, UsesTheLimitedRangeEquations) {
    const Pixel cases[] = {
        {16, 128, 128, {0, 0, 0}},       // black
        {235, 128, 128, {254, 254, 254}}, // 219 × 1.164 = 254.9, cut
        {255, 128, 255, {255, 174, 255}}, // red clamped at 255
        {81, 90, 240, {0, 0, 254}},       // red, green and blue clamped at 0
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // A 1 × 1 picture still has a full chroma sample of each kind, three bytes in all.
        I420 f{{c.y, c.u, c.v}, 1, 1};
        const auto out = i420_to_bgra(f, false);
        ASSERT_EQ(out.bgra.size(), 4u);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(out.bgra[k], c.bgr[k]) << int(c.y) << " channel " << k;
        EXPECT_EQ(out.bgra[3], 255);
    }
}

TEST(I420ToBgra, MirrorsOddRowsAndLeavesShortFramesWhite) {
    // 3 × 1: chroma 2 × 1, so 7 bytes; with mirroring pixels 0 and 2 swap.
    I420 f{{16, 126, 235, 128, 128, 128, 128}, 3, 1};
    const auto plain = i420_to_bgra(f, false), mirrored = i420_to_bgra(f, true);
    EXPECT_EQ(plain.bgra[0], 0);
    EXPECT_EQ(plain.bgra[8], 254);
    EXPECT_EQ(mirrored.bgra[0], 254);
    // In an odd row the middle pixel is its own mirror image and must stay in place.
    EXPECT_EQ(mirrored.bgra[4], plain.bgra[4]);
    EXPECT_EQ(mirrored.bgra[8], 0);

    // 2 × 2 needs 4 + 1 + 1 = 6 bytes and gets 5. The picture still has its full 16 bytes, all
    // white, so whoever draws it can rely on the size; a picture without width has none.
    I420 short_frame{{16, 16, 16, 16, 128}, 2, 2};
    const auto white = i420_to_bgra(short_frame, false);
    EXPECT_EQ(white.bgra, std::vector<std::uint8_t>(16, 255));
    EXPECT_TRUE(i420_to_bgra(I420{{}, 0, 5}, false).bgra.empty());
}

TEST(I420ToBgra, EveryPixelFollowsTheEquations) {
    // Wide enough for the eight-pixel path, odd for the rest, every value
    // of Y, U and V met; the reference is the equations written plainly.
    const std::uint32_t w = 37, h = 9, cw = 19, ch = 5;
    // The chroma sides are rounded up: 37 gives 19 and 9 gives 5, so the buffer is 333 + 2 × 95 =
    // 523 bytes.
    I420 f{std::vector<std::uint8_t>(w * h + 2 * cw * ch), w, h};
    for (std::size_t i = 0; i < f.bytes.size(); ++i) f.bytes[i] = std::uint8_t(i * 97 + i / 7);
    for (bool mirror : {false, true}) {
        const auto out = i420_to_bgra(f, mirror);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                // A chroma sample serves a block of 2 × 2 pixels, hence the halved row and column;
                // the V plane follows the whole of U.
                const float Y = f.bytes[y * w + x], U = f.bytes[w * h + (y / 2) * cw + x / 2],
                            V = f.bytes[w * h + cw * ch + (y / 2) * cw + x / 2];
                const float c = (Y - 16) * 1.164f;
                // The conversion to a byte drops the fraction, as the code under test must, for
                // the results are compared exactly.
                const auto cut = [](float v) { return std::uint8_t(std::clamp(v, 0.0f, 255.0f)); };
                const std::uint8_t want[3] = {cut(c + (U - 128) * 2.018f),
                                              cut((c + (V - 128) * -0.813f) + (U - 128) * -0.391f),
                                              cut(c + (V - 128) * 1.596f)};
                // When mirrored, only the column of the output changes: x = 0 lands in column 36.
                const std::uint32_t at = (y * w + (mirror ? w - 1 - x : x)) * 4;
                for (int k = 0; k < 3; ++k) ASSERT_EQ(out.bgra[at + k], want[k]) << x << "," << y << " " << k;
                ASSERT_EQ(out.bgra[at + 3], 255);
            }
    }
}

// Halved sides are brought down to even numbers: 1278 / 2 = 639 becomes 638, and 718 / 2 = 359
// becomes 358. The chroma planes of the result then divide without a remainder.
TEST(Halve, QuartersTheAreaOnEvenSides) {
    struct Case {
        std::uint32_t w, h, want_w, want_h;
    };
    for (const auto& c : {Case{1280, 720, 640, 360}, Case{1278, 718, 638, 358}, Case{640, 480, 320, 240}}) {
        I420 f;
        f.width = c.w;
        f.height = c.h;
        // All three planes start at 100 and the loop then overwrites the luma alone, so a mix-up
        // of the planes would show.
        f.bytes.assign(std::size_t(c.w) * c.h + 2 * std::size_t((c.w + 1) / 2) * ((c.h + 1) / 2), 100);
        // Rows alternating 10 and 21: each 2 × 2 mean is (10+10+21+21+2)/4 = 16.
        for (std::uint32_t y = 0; y < c.h; ++y)
            std::fill_n(f.bytes.begin() + std::ptrdiff_t(std::size_t(y) * c.w), c.w, y % 2 ? 21 : 10);
        const auto half = halve(f);
        EXPECT_EQ(half.width, c.want_w);
        EXPECT_EQ(half.height, c.want_h);
        ASSERT_EQ(half.bytes.size(), std::size_t(c.want_w) * c.want_h * 3 / 2);
        // The added 2 makes the mean round: (62 + 2) / 4 = 16, where a plain 62 / 4 would give 15.
        EXPECT_EQ(half.bytes[0], 16);
        // The last luma sample, then the last chroma one: both ends of the planes must have been
        // written.
        EXPECT_EQ(half.bytes[std::size_t(c.want_w) * c.want_h - 1], 16);
        EXPECT_EQ(half.bytes.back(), 100);
    }
}

// One factor serves both sides, set by the tighter of them. For 1920 × 1200 that is the height,
// 720 / 1200 = 0.6, which makes the width 1152. A picture that already fits is not enlarged.
TEST(Fit, KeepsTheShapeWithinTheFrame) {
    struct Case {
        std::uint32_t w, h, want_w, want_h;
    };
    for (const auto& c : {Case{1920, 1080, 1280, 720}, Case{1920, 1200, 1152, 720}, Case{640, 480, 640, 480}}) {
        Rgb p{std::vector<std::uint8_t>(std::size_t(c.w) * c.h * 3, 77), c.w, c.h};
        const auto out = fit_720p(std::move(p));
        EXPECT_EQ(out.width, c.want_w);
        EXPECT_EQ(out.height, c.want_h);
        ASSERT_EQ(out.bytes.size(), std::size_t(c.want_w) * c.want_h * 3);
        // A picture of one value must keep it right up to the last byte; scaling that read past
        // the edge or whose weights did not add up would change it.
        EXPECT_EQ(out.bytes.back(), 77);
    }
}

TEST(RgbToI420, OddSidesAverageTheLastColumn) {
    // 3 × 3: the last chroma column holds the last image column alone, the
    // corner its single pixel.
    Rgb p{std::vector<std::uint8_t>(27, 0), 3, 3};
    // Channels are in the order red, green, blue, so index 2 of the third pixel in each row is its
    // blue.
    for (int y = 0; y < 3; ++y)
        for (int c = 0; c < 3; ++c) p.bytes[std::size_t(y * 3 + 2) * 3 + c] = c == 2 ? 255 : 0; // blue column
    const auto f = rgb_to_i420(p);
    // Nine luma bytes and two chroma planes of 2 × 2.
    ASSERT_EQ(f.bytes.size(), 9u + 2 * 4);
    const std::uint8_t* u = f.bytes.data() + 9;
    EXPECT_EQ(u[0], 128);                    // black block
    // The block at the right edge has one real column. Its mean is taken over the pixels that
    // exist; counting the missing ones as black would pull the value down towards 128.
    EXPECT_EQ(u[1], 239); // 0.439 × 255 + 128
    EXPECT_EQ(u[3], u[1]);
    EXPECT_EQ(f.bytes[0], 16);
}

TEST(CameraI420, RepacksYuvWithoutGoingThroughRgb) {
    // 3 × 3 YUYV: rows of two pairs (the second pixel of the last pair left
    // out), chroma 10/20 in row 0, 30/40 in row 1, 50/60 in row 2.
    std::vector<std::uint8_t> yuyv;
    for (int y = 0; y < 3; ++y)
        for (int pair = 0; pair < 2; ++pair) {
            // Row 1, pair 0 gives luma 110 and 111 with U 30 and V 40. The luma of the fourth
            // pixel in a row, such as 103, must not turn up in the result.
            const auto luma = std::uint8_t(100 + y * 10 + pair * 2);
            // The bytes of a pair go first luma, U, second luma, V: two pixels share one chroma
            // sample of each kind.
            yuyv.insert(yuyv.end(), {luma, std::uint8_t(10 + y * 20 + pair), std::uint8_t(luma + 1),
                                     std::uint8_t(20 + y * 20 + pair)});
        }
    auto f = camera_i420(yuyv, 3, 3, Pixels::Yuyv);
    ASSERT_TRUE(f.ok()) << f.error();
    const std::vector<std::uint8_t> want = {
        100, 101, 102, 110, 111, 112, 120, 121, 122, // Y, the odd column's own
        20, 21, 50, 51,                              // U: rows 0 and 1 meaned, row 2 alone
        30, 31, 60, 61};                             // V
    EXPECT_EQ(f->bytes, want);

    // NV12's interleaved chroma is split; GRAY's full range is brought into
    // the limited one, as through RGB.
    const std::vector<std::uint8_t> nv12 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    // 4 × 2 needs 12 bytes: eight of luma, then the pairs 9, 10 and 11, 12, which split into U 9,
    // 11 and V 10, 12. The 13 and 14 left over are ignored, so a buffer longer than the frame is
    // accepted.
    auto n = camera_i420(nv12, 4, 2, Pixels::Nv12);
    ASSERT_TRUE(n.ok()) << n.error();
    EXPECT_EQ(n->bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10, 12}));
    const std::vector<std::uint8_t> gray = {0, 255, 128, 64};
    auto g = camera_i420(gray, 2, 2, Pixels::Gray);
    ASSERT_TRUE(g.ok()) << g.error();
    const auto through_rgb = rgb_to_i420(*camera_rgb(gray, 2, 2, Pixels::Gray));
    ASSERT_EQ(g->bytes.size(), through_rgb.bytes.size());
    // The two roads may round differently, so a step of 1 is allowed; the ends of the range are
    // checked exactly below.
    for (std::size_t i = 0; i < g->bytes.size(); ++i)
        EXPECT_NEAR(g->bytes[i], through_rgb.bytes[i], 1) << "sample " << i;
    EXPECT_EQ(g->bytes[0], 16);
    EXPECT_EQ(g->bytes[1], 235);
}

TEST(CameraI420, TakesTheJpegPlanesAsTheRgbRoadShowsThem) {
    // The framework codes a YUV source as it is: 4:2:0 from I420, 4:2:2
    // from YUY2 (an RGB source gives 4:4:4, which goes through RGB). The
    // RGB road rounds twice more, down, so the two may differ by a few.
    test_peer::TempDir dir("sevo-video");
    for (const char* format : {"I420", "YUY2"}) {
        SCOPED_TRACE(format);
        const std::string jpeg = test_peer::read_file(gst_frames(dir.path(), "smpte", format, 320, 240, 1, true));
        const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()};
        auto direct = camera_i420(bytes, 320, 240, Pixels::Mjpeg);
        auto rgb = camera_rgb(bytes, 320, 240, Pixels::Mjpeg);
        ASSERT_TRUE(direct.ok() && rgb.ok());
        // The bars from the RGB road serve as the reference here, with a tolerance of 4 for its
        // extra rounding.
        expect_bars(bgra_bars(i420_to_bgra(*direct, false)), bgra_bars(i420_to_bgra(rgb_to_i420(*rgb), false)), 4);
    }
}

TEST(CameraRgb, RefusesBrokenFramesWithoutHarm) {
    test_peer::TempDir dir("sevo-video");
    const std::string jpeg = test_peer::read_file(gst_frames(dir.path(), "smpte", "RGB", 64, 48, 1, true));
    ASSERT_GT(jpeg.size(), 200u);
    const auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    std::string huge = jpeg;
    // The frame header's height and width (after FF C0, length, precision).
    const auto sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // Counted from the marker: two bytes of marker, two of length and one of precision, so the
    // height is at 5 and 6 and the width at 7 and 8. All four set to FF state 65535 × 65535 while
    // the picture data stay small.
    huge[sof + 5] = huge[sof + 6] = huge[sof + 7] = huge[sof + 8] = '\xFF';
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        // The size the caller expects, which need not agree with the one stated in the JPEG.
        std::uint32_t w, h;
        Pixels pixels;
    };
    const Case cases[] = {
        {"garbage", std::vector<std::uint8_t>(5000, 0x5A), 64, 48, Pixels::Mjpeg},
        {"truncated", bytes(jpeg.substr(0, jpeg.size() / 2)), 64, 48, Pixels::Mjpeg},
        {"not the frame's size", bytes(jpeg), 128, 48, Pixels::Mjpeg},
        {"absurd stated size", bytes(huge), 65535, 65535, Pixels::Mjpeg},
        {"absurd size in the picture", bytes(huge), 64, 48, Pixels::Mjpeg},
        {"garbage over 1 MiB", std::vector<std::uint8_t>((1u << 20) + 1, 0xFF), 64, 48, Pixels::Mjpeg},
        {"short YUYV", std::vector<std::uint8_t>(64 * 48 * 2 - 1, 0), 64, 48, Pixels::Yuyv},
        {"short NV12", std::vector<std::uint8_t>(64 * 48 * 3 / 2 - 1, 0), 64, 48, Pixels::Nv12},
        {"short RGB", std::vector<std::uint8_t>(10, 0), 64, 48, Pixels::RawRgb},
        {"no pixels", {}, 0, 0, Pixels::Gray},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // Both roads get the same data, so neither may accept a frame that the other refuses. The
        // short buffers for YUYV and NV12 lack a single byte.
        EXPECT_FALSE(camera_rgb(c.data, c.w, c.h, c.pixels).ok()) << c.name;
        EXPECT_FALSE(camera_i420(c.data, c.w, c.h, c.pixels).ok()) << c.name;
    }
    // The same JPEG, undamaged and with its true size, is accepted, so the refusals above come
    // from what was changed.
    auto good = camera_rgb(bytes(jpeg), 64, 48, Pixels::Mjpeg);
    ASSERT_TRUE(good.ok()) << good.error();
    EXPECT_EQ(good->bytes.size(), 64u * 48 * 3);
    // A detailed picture runs past 1 MiB and is taken all the same.
    const std::string large = test_peer::read_file(gst_frames(dir.path(), "snow", "RGB", 1280, 720, 1, true));
    // Makes sure that the noise really passes 1 MiB; a smaller file would leave the next two
    // checks without meaning. Together with the row of garbage just over that size, they show that
    // length alone does not decide.
    ASSERT_GT(large.size(), 1u << 20);
    EXPECT_TRUE(camera_rgb(bytes(large), 1280, 720, Pixels::Mjpeg).ok());
    EXPECT_TRUE(camera_i420(bytes(large), 1280, 720, Pixels::Mjpeg).ok());
}

} // namespace
