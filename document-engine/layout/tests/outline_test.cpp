/*
 * Checks which contour text wraps along for a picture or preset shape, and when no contour is
 * returned. An in-memory PNG writer supplies images whose alpha comes from a function of the pixel
 * position, so the expected contour is known by arithmetic. Each picture goes through
 * picture_wrap_outline with a media map and a layout cache; the result is tested at two levels
 * before its points are read. Points are fractions of the frame, from 0 to 1, after cropping.
 */
#include "scribola_layout/outline.hpp"

#include "scribola_doc/para.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace scribola_layout;
using scribola_doc::para::InlineObject;
using scribola_doc::para::WrapMode;

namespace {

// A PNG with stored (uncompressed) deflate blocks: colour type 6 (RGBA) or 2 (RGB).
std::vector<std::uint8_t> png(std::uint32_t w, std::uint32_t h, bool alpha,
                              const std::function<std::uint8_t(std::uint32_t, std::uint32_t)> &a) {
    // CRC-32 computed bit by bit, low bit first. 0u - (c & 1) is all ones when the low bit is set
    // and zero otherwise, so the polynomial is applied without a branch.
    auto crc = [](const std::vector<std::uint8_t> &d, std::size_t from) {
        std::uint32_t c = 0xffffffffu;
        for (std::size_t i = from; i < d.size(); ++i) {
            c ^= d[i];
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
        }
        return ~c;
    };
    auto be32 = [](std::vector<std::uint8_t> &o, std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) o.push_back(std::uint8_t(v >> s));
    };
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    // The length counts the body alone, while the CRC covers type and body. So the start offset is
    // taken after the length has been written.
    auto chunk = [&](const char *type, const std::vector<std::uint8_t> &body) {
        be32(out, std::uint32_t(body.size()));
        const std::size_t at = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        be32(out, crc(out, at));
    };
    std::vector<std::uint8_t> ihdr;
    be32(ihdr, w), be32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, std::uint8_t(alpha ? 6 : 2), 0, 0, 0});
    chunk("IHDR", ihdr);
    std::vector<std::uint8_t> raw;
    for (std::uint32_t y = 0; y < h; ++y) {
        // Every PNG row starts with a filter byte; 0 means the samples follow unfiltered.
        raw.push_back(0);
        for (std::uint32_t x = 0; x < w; ++x) {
            raw.insert(raw.end(), {200, 10, 10});
            if (alpha) raw.push_back(a(x, y));
        }
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    // A stored block's length has 16 bits, hence steps of 65535. An 8192 by 10 RGBA picture has 10
    // * (1 + 32768) = 327690 raw bytes: five full blocks and a last one of 15. The at == 0 test
    // still gives empty data its one final block.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        z.push_back(at + n >= raw.size() ? 1 : 0);
        // The length and its ones' complement go low byte first, unlike the big-endian PNG fields.
        z.insert(z.end(), {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(~n), std::uint8_t(~n >> 8)});
        z.insert(z.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + n));
        if (at + n >= raw.size()) break;
    }
    // Adler-32 of the raw bytes, not of the blocks, closes the zlib stream.
    std::uint32_t s1 = 1, s2 = 0;
    for (auto b : raw) s1 = (s1 + b) % 65521, s2 = (s2 + s1) % 65521;
    be32(z, (s2 << 16) | s1);
    chunk("IDAT", z);
    chunk("IEND", {});
    return out;
}

// 49.5 is the middle of pixel indices 0 to 99, so the disc is centred only in a 100 by 100
// picture.
std::uint8_t disc(std::uint32_t x, std::uint32_t y) {
    const float dx = float(x) - 49.5f, dy = float(y) - 49.5f;
    return dx * dx + dy * dy <= 30.0f * 30.0f ? 255 : 0;
}

InlineObject picture(const char *media, scribola_doc::para::WrapMode wrap, float crop_left = 0) {
    InlineObject::Image img;
    img.media = media, img.w = 100, img.h = 100;
    img.float_.wrap = wrap;
    img.crop[0] = crop_left;
    return InlineObject(img);
}

} // namespace

TEST(PictureOutline, TracesTheOpaqueDiscOfATransparentPicture) {
    Media media;
    media["disc.png"] = png(100, 100, true, disc);
    LayoutCache cache;
    auto o = picture_wrap_outline(media, cache, picture("disc.png", WrapMode::Tight));
    ASSERT_TRUE(o && *o);
    const auto &pts = **o;
    EXPECT_GE(pts.size(), 3u);
    EXPECT_LE(pts.size(), 64u);
    for (const auto &[x, y] : pts) {
        // Every corner lies near the disc's circle (radius 0.3 about the centre), within a cell.
        const float r = std::hypot(x - 0.5f, y - 0.5f);
        EXPECT_GT(r, 0.25f);
        EXPECT_LT(r, 0.3f + 0.05f);
    }
    // Cached: the same picture and crop are traced once; another crop again.
    EXPECT_EQ(cache.outlines.size(), 1u);
    // Through finds the entry made for Tight: the wrap mode adds no entry of its own.
    EXPECT_EQ(*picture_wrap_outline(media, cache, picture("disc.png", WrapMode::Through)), *o);
    EXPECT_EQ(cache.outlines.size(), 1u);
    auto cropped = picture_wrap_outline(media, cache, picture("disc.png", WrapMode::Tight, 0.5f));
    EXPECT_EQ(cache.outlines.size(), 2u);
    ASSERT_TRUE(cropped && *cropped);
    // In the cropped frame the disc's right half spans from the left edge.
    float min_x = 1;
    for (const auto &[x, y] : **cropped) {
        EXPECT_GE(x, 0.0f);
        EXPECT_LE(x, 1.0f);
        min_x = std::min(min_x, x);
    }
    // The cut at half the width, pixel 50, runs through the disc, which spans pixels 20 to 79. The
    // contour therefore touches the new left edge exactly.
    EXPECT_EQ(min_x, 0.0f);
}

TEST(PictureOutline, TheFrameServesWhenNothingCanBeTraced) {
    Media media;
    media["opaque.png"] = png(40, 40, true, [](auto, auto) { return std::uint8_t(255); });
    media["rgb.png"] = png(40, 40, false, disc);
    // One pixel wider than the widest picture traced here; the 8192 one below has the same alpha
    // pattern, so width alone decides.
    media["wide.png"] = png(8193, 10, true, [](std::uint32_t x, auto) { return std::uint8_t(x < 100 ? 255 : 0); });
    media["ok-wide.png"] = png(8192, 10, true, [](std::uint32_t x, auto) { return std::uint8_t(x < 100 ? 255 : 0); });
    media["junk.png"] = std::vector<std::uint8_t>{1, 2, 3};
    LayoutCache cache;
    for (const char *name : {"opaque.png", "rgb.png", "wide.png", "junk.png", "missing.png"})
        EXPECT_FALSE(picture_wrap_outline(media, cache, picture(name, WrapMode::Tight))) << name;
    EXPECT_TRUE(picture_wrap_outline(media, cache, picture("ok-wide.png", WrapMode::Tight)));
    // Only tight and through wraps have an outline.
    media["disc.png"] = png(100, 100, true, disc);
    EXPECT_FALSE(picture_wrap_outline(media, cache, picture("disc.png", WrapMode::Square)));
    // A stored polygon wins, at most 1024 of its points, in frame units.
    auto stored = picture("disc.png", WrapMode::Tight);
    scribola_doc::wrap::WrapPolygon poly;
    // 21600 is the full frame side, so the first point (0, 21600) becomes (0, 1). The 1500 points
    // exceed the cap, and the 1024 kept are far more than the 64 allowed for the traced disc.
    for (int i = 0; i < 1500; ++i) poly.points.emplace_back(i, 21600);
    stored.as<InlineObject::Image>()->float_.wrap_polygon = poly;
    auto o = picture_wrap_outline(media, cache, stored);
    ASSERT_TRUE(o && *o);
    EXPECT_EQ((*o)->size(), 1024u);
    EXPECT_EQ((*o)->front(), (std::pair<float, float>{0, 1}));
}

TEST(PictureOutline, TheCacheEmptiesBeyond255Pictures) {
    Media media;
    LayoutCache cache;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "p" + std::to_string(i);
        media[name] = std::vector<std::uint8_t>{std::uint8_t(i)};
        picture_wrap_outline(media, cache, picture(name.c_str(), WrapMode::Tight));
        // Checked after every call, since a check at the end alone could miss a peak before the
        // cache was emptied.
        ASSERT_LE(cache.outlines.size(), 256u);
    }
}

TEST(PictureOutline, PresetShapesWrapAlongTheirOwnOutline) {
    Media media;
    LayoutCache cache;
    InlineObject::Shape sh;
    sh.kind = scribola_doc::graphic::ShapeKind::Ellipse;
    sh.w = 100;
    sh.h = 50;
    sh.float_.wrap = WrapMode::Tight;
    auto o = picture_wrap_outline(media, cache, InlineObject(sh));
    ASSERT_TRUE(o && *o);
    EXPECT_EQ((*o)->size(), 48u);
    // The first point is the ellipse's right end, at full frame width; the media map stays empty
    // because a shape needs no picture data.
    EXPECT_FLOAT_EQ((*o)->front().first, 1);
    sh.kind = scribola_doc::graphic::ShapeKind::Rectangle;
    EXPECT_FALSE(picture_wrap_outline(media, cache, InlineObject(sh)));
    sh.kind = scribola_doc::graphic::ShapeKind::Diamond;
    sh.float_.wrap = WrapMode::Square;
    EXPECT_FALSE(picture_wrap_outline(media, cache, InlineObject(sh)));
}
