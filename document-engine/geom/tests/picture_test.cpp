/*
 * Runs the picture functions on sample pictures that a Python script writes into a temporary
 * directory, and on byte strings built in place. Decoded pixels are compared with the .rgba data
 * stored beside each sample. Further tests cover refusals and their texts, the memory estimate
 * against the budget, and reading the size from a header alone. The samples are made on first use
 * and removed when the process ends.
 */
#include "scribola_geom/picture.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace scribola_geom::picture;
namespace fs = std::filesystem;

namespace {

// Builds the samples once per process and hands out the same path afterwards. The process id in
// the name keeps test processes that run side by side apart.
const fs::path& pictures() {
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("scribola-pictures-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left behind.
        fs::remove_all(d);
        // PICTURE_FIXTURE_SCRIPT must be set in the environment, as a std::string cannot be built
        // from a null pointer.
        std::string cmd = "/usr/bin/python3 " + std::string(std::getenv("PICTURE_FIXTURE_SCRIPT")) + " " + d.string();
        // Stops the whole run, since tests without their samples would only fail in misleading
        // ways.
        if (std::system(cmd.c_str()) != 0) std::abort();
        return d;
    }();
    // Declared after dir and so destroyed before it, which means the path is still alive when the
    // destructor uses it. The error_code overload keeps a failed removal from throwing out of a
    // destructor.
    static struct Cleanup {
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup;
    return dir;
}

// A file that cannot be opened yields an empty string, so a wrong name shows up as a refused
// picture.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Brings 8-bit pictures to the four-channel layout of the .rgba files: grey is repeated over three
// channels, and missing alpha becomes 255.
std::vector<uint8_t> to_rgba(const Image& img) {
    std::vector<uint8_t> out;
    size_t n = size_t(img.width) * img.height;
    const uint8_t* p = img.pixels.data();
    for (size_t i = 0; i < n; ++i) {
        switch (img.color) {
        case ColorType::L8: out.insert(out.end(), {p[i], p[i], p[i], 255}); break;
        case ColorType::La8: out.insert(out.end(), {p[2 * i], p[2 * i], p[2 * i], p[2 * i + 1]}); break;
        case ColorType::Rgb8: out.insert(out.end(), {p[3 * i], p[3 * i + 1], p[3 * i + 2], 255}); break;
        case ColorType::Rgba8: out.insert(out.end(), p + 4 * i, p + 4 * i + 4); break;
        // Wider samples give an empty result, which the size comparison in the caller then
        // reports.
        default: return {};
        }
    }
    return out;
}

} // namespace

TEST(Picture, EveryFormatDecodesAsThePeerDecodesIt) {
    struct Case {
        const char* file;
        PictureFormat format;
        int tolerance;
    };
    // The last value is the largest difference allowed per channel. Lossless formats must match
    // exactly; JPEG gets 3, since decoders may round differently.
    for (auto c : {Case{"rgba.png", PictureFormat::Png, 0}, Case{"grey.png", PictureFormat::Png, 0},
                   Case{"palette.png", PictureFormat::Png, 0},
                   Case{"interlaced.png", PictureFormat::Png, 0},
                   Case{"base.jpg", PictureFormat::Jpeg, 3},
                   Case{"progressive.jpg", PictureFormat::Jpeg, 3},
                   Case{"grey.jpg", PictureFormat::Jpeg, 3}, Case{"pic.gif", PictureFormat::Gif, 0},
                   Case{"lossless.webp", PictureFormat::WebP, 0},
                   Case{"rgb.bmp", PictureFormat::Bmp, 0}, Case{"raw.tif", PictureFormat::Tiff, 0},
                   Case{"tiff_lzw.tif", PictureFormat::Tiff, 0},
                   Case{"tiff_adobe_deflate.tif", PictureFormat::Tiff, 0},
                   Case{"packbits.tif", PictureFormat::Tiff, 0},
                   Case{"group4.tif", PictureFormat::Tiff, 0}}) {
        std::string bytes = slurp(pictures() / c.file);
        auto p = probe(bytes);
        ASSERT_TRUE(p.ok()) << c.file << ": " << p.error().text();
        EXPECT_EQ(p->format, c.format) << c.file;
        EXPECT_EQ(p->width, 37u) << c.file;
        EXPECT_EQ(p->height, 23u) << c.file;
        auto img = p->decode(decode_budget);
        ASSERT_TRUE(img.ok()) << c.file << ": " << img.error().text();
        auto ours = to_rgba(*img);
        std::string theirs = slurp(pictures() / (std::string(c.file) + ".rgba"));
        // The sizes must agree before the loop below indexes both buffers with the same i.
        ASSERT_EQ(ours.size(), theirs.size()) << c.file;
        int worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(int(ours[i]) - int(uint8_t(theirs[i]))));
        EXPECT_LE(worst, c.tolerance) << c.file;
    }
    auto wide = decode(slurp(pictures() / "wide.png"), decode_budget);
    ASSERT_TRUE(wide.ok());
    // 16-bit grey keeps its depth: 37 × 23 pixels of 2 bytes make 1702 bytes.
    EXPECT_EQ(wide->color, ColorType::L16);
    EXPECT_EQ(wide->pixels.size(), 37u * 23 * 2);
}

TEST(Picture, RefusalsAndTheirTexts) {
    const std::string unsupported = "not a supported picture (PNG, JPEG, GIF, WebP, BMP or TIFF)";
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes inside these literals; without it a string would end at
    // the first one.
    for (std::string bytes : {""s, "P6 1 1 255\n\0\0\0"s, "\0\0\1\0\1\0\20\20"s, "RIFF1234WAVE"s,
                              "qoif...."s, "DDS     "s}) {
        auto p = probe(bytes);
        ASSERT_FALSE(p.ok());
        EXPECT_EQ(p.error().text(), unsupported);
    }
    EXPECT_EQ(probe(slurp(pictures() / "jpeg.tif")).error().text(), tiff_unreadable);
    // With only 5 bytes there is no room for the directory offset, so the compression check
    // refuses it before the decoder is asked.
    EXPECT_EQ(probe("II*\0\1"s).error().text(), tiff_unreadable);
    auto webp = probe("RIFF1234WEBPVP8 "s);
    ASSERT_FALSE(webp.ok());
    // Its signature is complete, so the format is recognised and it is the codec that fails: the
    // picture is damaged, not unsupported.
    EXPECT_EQ(webp.error().kind, Refusal::Kind::Damaged);
    EXPECT_EQ((Refusal{Refusal::Kind::TooLarge, {}, 30000, 30000}).text(),
              "the picture is too large (30000 \u00D7 30000 pixels)");
}

TEST(Picture, EstimatesAndTheBudget) {
    std::string base = slurp(pictures() / "base.jpg");
    auto p = probe(base);
    ASSERT_TRUE(p.ok());
    // That is 6808 bytes. The 8 bytes per pixel outweigh both the RGB pixels at 3 and the same
    // with 4 more.
    EXPECT_EQ(p->estimate, 37u * 23 * 8); // baseline: no coefficient memory

    // A progressive 1000 × 1000 frame, components sampled 2×2, 1×1, 1×1.
    std::string sof("\xFF\xD8\xFF\xC2\x00\x11\x08\x03\xE8\x03\xE8\x03\x01\x22\x00\x02\x11\x00\x03\x11\x00"
                    "\xFF\xD9", 23);
    // The marker walk passes the C2 frame, whose length of 17 covers 2 length bytes, 6 fixed bytes
    // and 3 for each of three components. It then stops at the end marker.
    auto prog = probe(sof);
    EXPECT_FALSE(prog.ok()); // no scan: the decoder refuses it, after the estimate's scan

    // A 30000 × 30000 RGBA PNG header probes, and decoding refuses it by its estimate.
    std::string png = slurp(pictures() / "rgba.png");
    // Writes a number with the high byte first, as PNG stores it.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = char(v >> (24 - 8 * i));
    };
    // Offsets 16 and 20 hold the width and height in the IHDR chunk.
    put32(16, 30000);
    put32(20, 30000);
    // The header's checksum must match for the decoder to read it.
    uint32_t crc = 0xFFFFFFFF;
    // A PNG chunk's check sum covers its type and data but not its length: here bytes 12 to 28, 4
    // + 13 in all.
    for (size_t i = 12; i < 29; ++i) {
        crc ^= uint8_t(png[i]);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    // The CRC is stored inverted, right after the chunk data.
    put32(29, ~crc);
    auto big = probe(png);
    ASSERT_TRUE(big.ok()) << big.error().text();
    // 900 million pixels of 8 bytes each. The sum is beyond 32 bits, so it also shows that the
    // arithmetic is done in 64.
    EXPECT_EQ(big->estimate, 7200000000ull);
    // Refused on the estimate alone, before the codec runs or a buffer is allocated.
    auto refused = big->decode(decode_budget);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), "the picture is too large (30000 \u00D7 30000 pixels)");
}

// Whole files come first, one for each listed format, and then PNG headers cut or altered to reach
// the limits of the shortcut.
TEST(Picture, ImageSizeFromTheHeaderAlone) {
    for (const char* file : {"rgba.png", "base.jpg", "pic.gif", "lossless.webp", "rgb.bmp"}) {
        auto size = image_size(slurp(pictures() / file));
        ASSERT_TRUE(size) << file;
        EXPECT_EQ(*size, (PixelSize{37, 23})) << file;
    }
    // Signature and IHDR chunk: no pixel data at all.
    const std::string png = slurp(pictures() / "rgba.png");
    // 33 bytes are the least the shortcut accepts: signature, chunk length, type, 13 data bytes
    // and check sum.
    EXPECT_EQ(image_size(png.substr(0, 33)), (PixelSize{37, 23}));
    // A header cut short, or one whose chunk is not 13 bytes long, cannot be read.
    EXPECT_FALSE(image_size(png.substr(0, 26)));
    std::string long_chunk = png.substr(0, 33);
    // Byte 11 is the low byte of the chunk length. With 14 there the shortcut does not apply, and
    // the decoder finds the data too short.
    long_chunk[11] = 14;
    EXPECT_FALSE(image_size(long_chunk));
    // No signature matches, so the answer is empty without a codec being run.
    EXPECT_FALSE(image_size("plain text"));
    EXPECT_FALSE(image_size(""));
}
