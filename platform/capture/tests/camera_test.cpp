// The test camera over files made by the media framework's own tools: its
// description in SEVO_TEST_CAMERA, frames in order and in a loop, JPEG
// pictures split where they end.
#include "capture/camera.hpp"
#include "capture/devices.hpp"

#include "test_peer/support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using capture::Camera;
using capture::PixelFormat;

constexpr PixelFormat kAll[] = {PixelFormat::Mjpeg, PixelFormat::Yuyv, PixelFormat::Nv12, PixelFormat::RawRgb,
                                PixelFormat::RawBgr};

fs::path gst(const fs::path& dir, const std::string& name, const std::string& tail,
             const std::string& pattern = "smpte") {
    const fs::path out = dir / name;
    const std::string cmd = "gst-launch-1.0 -q videotestsrc pattern=" + pattern + " num-buffers=3 ! " + tail +
                            " ! filesink location=" + out.string() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return out;
}

TEST(TestCamera, ReplaysRawFramesInALoop) {
    test_peer::TempDir dir("sevo-camera");
    // Three frames of 4 × 2 YUYV, each filled with its own number.
    std::string bytes;
    for (char n : {'a', 'b', 'c'}) bytes += std::string(16, n);
    bytes += "tail"; // a partial frame at the end is left out
    const auto file = dir.file("three.yuv", bytes);
    test_peer::EnvGuard env{{"SEVO_TEST_CAMERA", "yuyv:4x2@240:" + file.string()}};
    EXPECT_EQ(capture::cameras(), std::vector<std::string>{"Test camera"});
    auto camera = Camera::open(0, kAll);
    ASSERT_TRUE(camera.ok()) << camera.error();
    const capture::CameraFormat want{4, 2, 240, PixelFormat::Yuyv};
    EXPECT_EQ((*camera)->format(), want);
    EXPECT_EQ(*(*camera)->formats(), std::vector<capture::CameraFormat>{want});
    EXPECT_FALSE((*camera)->set_format({1280, 720, 30, PixelFormat::Yuyv}).ok());
    EXPECT_TRUE((*camera)->set_format(want).ok());
    EXPECT_FALSE((*camera)->read().ok()) << "not started";
    ASSERT_TRUE((*camera)->start().ok());
    std::string seen;
    for (int i = 0; i < 4; ++i) {
        auto frame = (*camera)->read();
        ASSERT_TRUE(frame.ok()) << frame.error();
        ASSERT_EQ(frame->bytes.size(), 16u);
        EXPECT_EQ(frame->width, 4u);
        EXPECT_EQ(frame->pixels, PixelFormat::Yuyv);
        seen += char(frame->bytes[0]);
    }
    EXPECT_EQ(seen, "abca");
    (*camera)->stop();
    EXPECT_FALSE((*camera)->read().ok());
    EXPECT_FALSE(Camera::open(1, kAll).ok()) << "one camera only";
}

// The pictures are split where each ends, and taken whatever their length:
// a detailed picture at a high quality runs to megabytes.
TEST(TestCamera, SplitsJpegPicturesWhereTheyEnd) {
    struct Case {
        const char* name;
        const char* size;
        std::string tail, pattern;
        std::size_t least; // the least length of each picture
    };
    const Case cases[] = {
        {"small", "160x120", "video/x-raw,format=RGB,width=160,height=120 ! jpegenc", "smpte", 4},
        {"over 1 MiB", "1280x720", "video/x-raw,format=RGB,width=1280,height=720 ! jpegenc quality=95", "snow",
         1u << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_peer::TempDir dir("sevo-camera");
        const auto file = gst(dir.path(), "pictures.mjpeg", c.tail, c.pattern);
        test_peer::EnvGuard env{{"SEVO_TEST_CAMERA", std::string("mjpeg:") + c.size + "@240:" + file.string()}};
        auto camera = Camera::open(0, kAll);
        ASSERT_TRUE(camera.ok()) << camera.error();
        ASSERT_TRUE((*camera)->start().ok());
        std::size_t total = 0;
        for (int i = 0; i < 3; ++i) {
            auto frame = (*camera)->read();
            ASSERT_TRUE(frame.ok()) << frame.error();
            const auto& b = frame->bytes;
            ASSERT_GT(b.size(), c.least);
            EXPECT_EQ(b[0], 0xFF);
            EXPECT_EQ(b[1], 0xD8);
            EXPECT_EQ(b[b.size() - 2], 0xFF);
            EXPECT_EQ(b[b.size() - 1], 0xD9);
            total += b.size();
        }
        EXPECT_EQ(total, fs::file_size(file));
    }
}

TEST(TestCamera, RefusesDescriptionsItCannotFollow) {
    test_peer::TempDir dir("sevo-camera");
    const auto raw = dir.file("one.raw", std::string(8, 'x'));
    const auto text = dir.file("text.mjpeg", "not a picture");
    const std::string cases[] = {
        "yuyv:4x2:" + raw.string(),            // no frame rate
        "yuyv:4x2@30",                          // no path
        "h264:4x2@30:" + raw.string(),          // unknown format
        "yuyv:0x2@30:" + raw.string(),          // no width
        "yuyv:99999x2@30:" + raw.string(),      // absurd width
        "yuyv:4x2@0:" + raw.string(),           // no rate
        "yuyv:40x20@30:" + raw.string(),        // file shorter than a frame
        "yuyv:4x2@30:" + (dir.path() / "missing").string(),
        "mjpeg:4x2@30:" + text.string(),        // no JPEG picture in it
    };
    for (const auto& spec : cases) {
        test_peer::EnvGuard env{{"SEVO_TEST_CAMERA", spec}};
        EXPECT_FALSE(Camera::open(0, kAll).ok()) << spec;
    }
    test_peer::EnvGuard env{{"SEVO_TEST_CAMERA", "yuyv:4x1@30:" + raw.string()}};
    const PixelFormat jpeg_only[] = {PixelFormat::Mjpeg};
    EXPECT_FALSE(Camera::open(0, jpeg_only).ok()) << "a format the caller does not take";
}

TEST(PixelFormat, NamesItself) {
    EXPECT_EQ(capture::pixel_format_name(PixelFormat::RawBgr), "RAWBGR");
}

} // namespace
