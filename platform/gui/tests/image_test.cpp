// Pictures decoded from bytes by the system's image readers, and the cap on
// their size that holds before any pixel is allocated.
#include "gui/headless.hpp"
#include "gui/img.hpp"

#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

void chunk(std::string &png, const char *type, const std::string &data) {
    uint32_t length = htonl(uint32_t(data.size()));
    png.append(reinterpret_cast<const char *>(&length), 4);
    std::string body = std::string(type, 4) + data;
    png += body;
    uint32_t crc = htonl(uint32_t(crc32(0, reinterpret_cast<const Bytef *>(body.data()),
                                        uInt(body.size()))));
    png.append(reinterpret_cast<const char *>(&crc), 4);
}

// A valid black-and-white PNG of the given size, all zero rows, a few
// kilobytes; with `rows` given, only that many rows of data follow the header.
std::string blank_png(uint32_t width, uint32_t height, uint32_t rows_given = UINT32_MAX) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header(13, '\0');
    uint32_t w = htonl(width), h = htonl(height);
    header.replace(0, 4, reinterpret_cast<const char *>(&w), 4);
    header.replace(4, 4, reinterpret_cast<const char *>(&h), 4);
    header[8] = 1; // one bit per pixel, grey
    chunk(png, "IHDR", header);
    std::string rows(std::size_t(std::min(height, rows_given)) * (1 + (width + 7) / 8), '\0');
    uLongf size = compressBound(uLong(rows.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef *>(packed.data()), &size,
              reinterpret_cast<const Bytef *>(rows.data()), uLong(rows.size()), 9);
    packed.resize(size);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

// A small JPEG written by gdk-pixbuf.
std::string small_jpeg(int width, int height) {
    GdkPixbuf *pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0x2080c0ff);
    gchar *buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, nullptr));
    std::string out(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return out;
}

// The peak memory, in MB, of a child that decodes the bytes and finds
// nothing to decode; -1 when it decoded a picture or failed. The child is a
// fresh run of this program (a death test of the threadsafe style): a forked
// copy of this one would inherit the locks its worker threads hold and could
// wait on them for ever.
long child_peak_mb(const std::string &bytes) {
    long peak = -1;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool decoded = bool(gui::decode_image(bytes));
            rusage use{};
            getrusage(RUSAGE_SELF, &use);
            std::_Exit(decoded ? 255 : int(std::min(use.ru_maxrss / 1024 / 64, 254L)));
        },
        [&peak](int status) {
            if (WIFEXITED(status) && WEXITSTATUS(status) != 255)
                peak = long(WEXITSTATUS(status)) * 64;
            return true;
        },
        "");
    return peak;
}

TEST(DecodeImage, RealPngAndJpegDecodeToRgba) {
    auto png = gui::decode_image(blank_png(9, 4));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 9u);
    EXPECT_EQ(png->height, 4u);
    EXPECT_EQ(png->pixels.size(), 9u * 4 * 4);
    EXPECT_EQ(png->pixels[3], 255); // opaque black
    EXPECT_EQ(png->pixels[0], 0);

    auto jpeg = gui::decode_image(small_jpeg(16, 8));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->width, 16u);
    EXPECT_EQ(jpeg->height, 8u);
    EXPECT_NEAR(jpeg->pixels[0], 0x20, 8);
    EXPECT_NEAR(jpeg->pixels[2], 0xc0, 8);
    EXPECT_EQ(jpeg->pixels[3], 255);
}

// Written out and read back, either pixel order comes back as RGBA; a pixel
// store shorter than its size writes nothing.
TEST(EncodePng, WritesWhatDecodeReadsBack) {
    for (auto format : {gui::ImageData::Format::Rgba8, gui::ImageData::Format::Bgra8}) {
        gui::ImageData image{2, 1, format, {10, 20, 30, 255, 40, 50, 60, 128}};
        auto back = gui::decode_image(gui::encode_png(image));
        ASSERT_TRUE(back);
        ASSERT_EQ(back->width, 2u);
        const bool swapped = format == gui::ImageData::Format::Bgra8;
        EXPECT_EQ(back->pixels[0], swapped ? 30 : 10);
        EXPECT_EQ(back->pixels[2], swapped ? 10 : 30);
        EXPECT_EQ(back->pixels[7], 128);
    }
    EXPECT_EQ(gui::encode_png({3, 1, gui::ImageData::Format::Rgba8, std::vector<uint8_t>(8)}), "");
    EXPECT_EQ(gui::encode_png({}), "");
}

TEST(DecodeImage, PicturesOverTheCapAreRefusedFromTheirHeader) {
    // The cap counts pixels: 9 x 4 = 36.
    EXPECT_TRUE(gui::decode_image(blank_png(9, 4), 36));
    EXPECT_FALSE(gui::decode_image(blank_png(9, 4), 35));
    EXPECT_FALSE(gui::decode_image(small_jpeg(16, 8), 127));

    // Complete pictures just over 40 megapixels, and headers declaring far
    // more: none is decoded (the largest would need 16 GB).
    EXPECT_FALSE(gui::decode_image(blank_png(8000, 5001)));
    EXPECT_FALSE(gui::decode_image(blank_png(65535, 65535, 1)));
    EXPECT_FALSE(gui::decode_image(blank_png(0x7fffffff, 1, 0)));
    // A JPEG whose frame header says 60000 x 60000.
    std::string jpeg = small_jpeg(16, 8);
    auto sof = jpeg.find("\xff\xc0");
    ASSERT_NE(sof, std::string::npos);
    jpeg[sof + 5] = char(0xea); // height, then width, big-endian
    jpeg[sof + 6] = char(0x60);
    jpeg[sof + 7] = char(0xea);
    jpeg[sof + 8] = char(0x60);
    EXPECT_FALSE(gui::decode_image(jpeg));

    // Other formats declaring 65535 x 65535 in their headers.
    std::string gif =
        std::string("GIF89a\xFF\xFF\xFF\xFF\x80\x00\x00", 13) +
        std::string("\x00\x00\x00\xFF\xFF\xFF", 6) +
        std::string("\x2C\x00\x00\x00\x00\xFF\xFF\xFF\xFF\x00\x02\x02\x44\x01\x00;", 17);
    std::string bmp = "BM" + std::string(12, '\0') +
                      std::string("\x28\0\0\0\xFF\xFF\0\0\xFF\xFF\0\0\x01\0\x18\0", 16) +
                      std::string(24, '\0');
    EXPECT_FALSE(gui::decode_image(gif));
    EXPECT_FALSE(gui::decode_image(bmp));

    // Refused before the pixels exist: the declared 12 GB are never taken.
    for (const std::string &huge : {blank_png(65535, 65535, 1), jpeg, gif, bmp}) {
        long peak = child_peak_mb(huge);
        EXPECT_GE(peak, 0);
        EXPECT_LT(peak, 2048);
    }
}

std::string le16(uint32_t v) {
    return {char(v & 0xFF), char(v >> 8 & 0xFF)};
}
std::string le32(uint32_t v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}

TEST(DecodeImage, HeaderSizeOfEachFormatWithoutDecoding) {
    // A JPEG whose frame header comes after a large metadata block.
    std::string jpeg_late_frame = std::string("\xFF\xD8\xFF\xE1\x10\x00", 6) +
                                  std::string(0x1000 - 2, 'x') +
                                  std::string("\xFF\xC2\x00\x11\x08\x01\x2C\x02\x58", 9);
    std::string bmp = "BM" + std::string(12, '\0') + le32(40) + le32(640) + le32(uint32_t(-480)) +
                      std::string(28, '\0');
    std::string riff = "RIFF" + le32(100) + "WEBP";
    std::string webp_lossy = riff + "VP8 " + le32(70) + std::string("\x10\x02\x00\x9d\x01\x2a", 6) +
                             le16(300) + le16(200);
    std::string webp_lossless =
        riff + "VP8L" + le32(70) + "\x2F" + le32((299) | (199 << 14)) + std::string(5, '\0');
    std::string webp_extended = riff + "VP8X" + le32(10) + std::string(4, '\0') +
                                std::string("\x2B\x01\x00\xC7\x00\x00", 6) + "..";
    struct Case {
        const char *what;
        std::string bytes;
        std::optional<gui::ImageHeader> header;
    } cases[] = {
        {"PNG", blank_png(9, 4), gui::ImageHeader{9, 4}},
        {"JPEG", small_jpeg(16, 8), gui::ImageHeader{16, 8}},
        {"JPEG, frame after metadata", jpeg_late_frame, gui::ImageHeader{600, 300}},
        {"GIF", "GIF89a" + le16(70) + le16(20) + "rest", gui::ImageHeader{70, 20}},
        {"BMP, rows top down", bmp, gui::ImageHeader{640, 480}},
        {"WebP lossy", webp_lossy, gui::ImageHeader{300, 200}},
        {"WebP lossless", webp_lossless, gui::ImageHeader{300, 200}},
        {"WebP extended", webp_extended, gui::ImageHeader{300, 200}},
        {"PNG cut short", blank_png(9, 4).substr(0, 20), std::nullopt},
        {"JPEG cut before its frame", jpeg_late_frame.substr(0, 300), std::nullopt},
        {"GIF of no width", "GIF87a" + le16(0) + le16(20), std::nullopt},
        {"not a picture", "<svg/>", std::nullopt},
    };
    for (auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(gui::read_image_header(c.bytes), c.header) << c.what;
    }
}

TEST(DecodeImage, DecodedNoLargerThanDrawnNeverLarger) {
    struct Case {
        std::string bytes;
        gui::Size fit;
        uint32_t width, height;
    } cases[] = {
        {blank_png(600, 400), {60, 60}, 60, 40},
        {blank_png(600, 400), {1000, 20}, 30, 20},
        {blank_png(600, 400), {2000, 2000}, 600, 400},
        {small_jpeg(160, 80), {40, 40}, 40, 20},
    };
    for (auto &c : cases) {
        TEST_ROW(cases, c);
        auto image = gui::decode_image(c.bytes, gui::DecodeOptions{gui::kMaxImagePixels, c.fit});
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.width) << c.fit.width << "x" << c.fit.height;
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->pixels.size(), std::size_t(c.width) * c.height * 4);
    }
}

TEST(DecodeImage, InTheBackgroundNotReadyUntilDone) {
    gui::TestApp t;
    int done = 0;
    auto note = [&](gui::App &) { ++done; };
    auto picture =
        gui::decode_image(t.app(), blank_png(3000, 2000), {.fit = gui::Size{300, 300}}, note);
    // The decoding ends on the UI thread, so nothing has changed yet.
    EXPECT_EQ(picture->state(), gui::PendingImage::State::Decoding);
    EXPECT_FALSE(picture->image());
    EXPECT_EQ(picture->header(), (gui::ImageHeader{3000, 2000}));
    ASSERT_TRUE(t.run_until([&] { return done == 1; }));
    EXPECT_TRUE(picture->ready());
    EXPECT_EQ(picture->image()->width, 300u);
    EXPECT_EQ(picture->image()->height, 200u);

    // Over the cap: failed at once from the header, nothing decoded.
    auto huge = gui::decode_image(t.app(), blank_png(65535, 65535, 1), {}, note);
    EXPECT_EQ(huge->state(), gui::PendingImage::State::Failed);
    t.run_until_parked();
    EXPECT_EQ(done, 2);

    // Bytes that are no picture fail once the job ends.
    auto junk = gui::decode_image(t.app(), "no picture", {}, note);
    EXPECT_EQ(junk->state(), gui::PendingImage::State::Decoding);
    ASSERT_TRUE(t.run_until([&] { return done == 3; }));
    EXPECT_EQ(junk->state(), gui::PendingImage::State::Failed);
}

} // namespace
