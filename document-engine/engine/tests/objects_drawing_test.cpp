// Pixel edits and looks of pictures, arranging and grouping objects, shape
// fill and connectors, ink strokes and their recognition, drawing canvases
// and WordArt, all driven by commands.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "jsonkit/write.hpp"
#include "objects/placed.hpp"
#include "scribola_engine/ink_shapes.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_geom/picture.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Pos;
using session::Session;
using support::J;

namespace drawing_test {

using Px = std::array<std::uint8_t, 4>;

// The CRC-32 that PNG keeps for each chunk, worked out bit by bit, low bit first. `0u - (c & 1u)`
// is all ones when the low bit is set and zero otherwise, so the polynomial is mixed in without a
// branch. The start value of all ones and the final complement are both part of the checksum;
// without either, a decoder that checks it would refuse the chunk.
std::uint32_t png_crc(std::string_view b) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char x : b) {
        c ^= x;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}
// PNG numbers stand with their highest byte first. The loop shifts by 24, 16, 8 and 0, so 258
// (0x0102) is appended as 00 00 01 02 whatever the machine's own byte order.
void png_be32(std::string& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// The length counts the data alone, while the checksum covers the type letters and the data
// together. That is why the two are joined in `body` first: an empty IEND writes a length of 0 and
// still gets a checksum over its four letters.
void png_chunk(std::string& out, std::string_view type, std::string_view data) {
    png_be32(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type);
    body.append(data);
    out += body;
    png_be32(out, png_crc(body));
}

// A PNG of the colour type and bit depth whose rows (filter byte and
// samples) are `raw`, stored without compression.
std::string raw_png(std::uint32_t w, std::uint32_t h, char colour, char depth, const std::string& raw) {
    // The signature has no zero byte in it, so a plain literal is enough here. Strings below that
    // do hold zeros are built with a count instead.
    std::string out = "\x89PNG\r\n\x1a\n", ihdr;
    png_be32(ihdr, w);
    png_be32(ihdr, h);
    // The header wants the bit depth before the colour type, the other way round from this
    // function's parameters. A call with colour 6 and depth 8 writes 08 06.
    ihdr += depth;
    ihdr += colour;
    // Compression, filter and interlace method, all 0. The count matters: a literal of zeros would
    // be taken as an empty string and the header would come out three bytes short.
    ihdr += std::string(3, '\0');
    png_chunk(out, "IHDR", ihdr);
    std::string z = "\x78\x01";
    std::size_t pos = 0;
    // A stored block has a 16-bit length, so long data is cut up: 70000 bytes become blocks of
    // 65535 and 4465. The test at the end of the loop lets empty data still write one block, which
    // the stream needs in order to have a last one.
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        // The block's first byte is 1 on the block that reaches the end of `raw` and 0 on those
        // before it. A reader goes on looking for blocks until it meets the 1.
        z.push_back(pos + n == raw.size() ? '\x01' : '\x00');
        z.push_back(static_cast<char>(n & 0xFF));
        z.push_back(static_cast<char>(n >> 8));
        // The length is followed by its complement, low byte first in both. `n` is wider than 16
        // bits, so the masks are needed to cut the complement to two bytes: 5 is written as 05 00
        // FA FF.
        z.push_back(static_cast<char>(~n & 0xFF));
        z.push_back(static_cast<char>((~n >> 8) & 0xFF));
        z.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    // Adler-32 over the uncompressed rows, filter bytes included, which closes the zlib stream.
    // `a` starts at 1, so empty data gives 1 and not 0. Unlike the block lengths above, it is
    // written highest byte first.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    png_be32(z, (b << 16) | a);
    png_chunk(out, "IDAT", z);
    png_chunk(out, "IEND", "");
    return out;
}

// An RGBA PNG whose px_at (x, y) is `at(x, y)`.
template <class F> std::string rgba_png(std::uint32_t w, std::uint32_t h, F at) {
    std::string raw;
    for (std::uint32_t y = 0; y < h; ++y) {
        // Each row begins with its filter byte; 0 means the samples are stored as they are. It
        // must be added per row, or each later row would be read shifted.
        raw.push_back('\0');
        for (std::uint32_t x = 0; x < w; ++x) {
            const Px p = at(x, y);
            raw.append(reinterpret_cast<const char*>(p.data()), 4);
        }
    }
    // Colour type 6 with 8 bits is RGBA, four bytes a pixel, which matches the four bytes appended
    // from each `Px`.
    return raw_png(w, h, 6, 8, raw);
}

// A 16-bit grey PNG whose sample at (x, y) is `at(x, y)`.
template <class F> std::string grey16_png(std::uint32_t w, std::uint32_t h, F at) {
    std::string raw;
    for (std::uint32_t y = 0; y < h; ++y) {
        raw.push_back('\0');
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint16_t v = at(x, y);
            // PNG stores a 16-bit sample with its high byte first: 1014 goes out as 03 F6. The
            // decoded picture is read back in the machine's own order, as the test of the decoded
            // form does.
            raw.push_back(static_cast<char>(v >> 8));
            raw.push_back(static_cast<char>(v & 0xFF));
        }
    }
    // Colour type 0 is grey without alpha, so a row is its filter byte and two bytes a pixel.
    return raw_png(w, h, 0, 16, raw);
}

std::string solid_png(std::uint32_t w, std::uint32_t h, Px c) {
    return rgba_png(w, h, [c](std::uint32_t, std::uint32_t) { return c; });
}

// "ab" with the picture at 1.
Document picture_doc(const std::string& png_bytes) {
    // The object's placeholder takes three bytes of the paragraph's text. After the insert `a` is
    // at 0, the picture runs from 1 to 4, `b` stands at 4 and the paragraph ends at 5; the tests'
    // positions rest on these numbers.
    Document d = Document::from_text("ab");
    InlineObject::Image img;
    img.media = d.add_media(std::vector<std::uint8_t>(png_bytes.begin(), png_bytes.end()), "png");
    // The size on the page, 100 × 50, is set apart from the pixel size of the PNG. Tests with a 4
    // × 3 or a 200 × 100 picture still get this display size.
    img.w = 100;
    img.h = 50;
    // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this function has
    // a Document to return.
    EXPECT_TRUE(d.insert_object(Pos::body(0, 1), img, {}).ok());
    return d;
}

// Selects the picture of `picture_doc` as a whole: from 1, where its placeholder begins, to 4,
// where it ends. A caret would not do, since the picture commands want the picture itself
// selected.
void pick_picture(Session& s) { s.selection = {Pos::body(0, 1), Pos::body(0, 4)}; }

// Gives null when the position names no paragraph or no object is found there; the erase test uses
// that as its proof that a stroke is gone. The pointer leads into the session's document, so fetch
// it again after a command that may change the document.
const InlineObject* drawn_at(const Session& s, const Pos& p) {
    const auto* para = s.document.para_at(p);
    return para ? para->object_at(p.off) : nullptr;
}

// The pixels the selected picture shows now, as 8-bit RGBA.
scribola_geom::picture::Image shown_pixels(const Session& s) {
    // Works on the picture at offset 1 of the first body paragraph and looks it up without a null
    // check, so it suits sessions made from `picture_doc`. The object holds just a key; the bytes
    // come from the document's media table.
    const auto* img = drawn_at(s, Pos::body(0, 1))->as<InlineObject::Image>();
    const auto& bytes = *s.document.media.at(img->media);
    auto d = scribola_geom::picture::decode(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 1 << 28);
    EXPECT_TRUE(d.ok());
    auto im = d.value();
    // `px_at` steps four bytes a pixel, so a picture of another form would be misread there.
    // Pictures that may stay 16-bit grey are decoded in their own test instead.
    EXPECT_EQ(im.color, scribola_geom::picture::ColorType::Rgba8);
    return im;
}

// Reads four bytes at row times width plus column: in a picture 4 wide, (2, 1) is pixel 6 and
// begins at byte 24. The cast makes the product 64-bit on the usual platforms before it can wrap.
// There is no range check, so x and y must lie inside the image.
Px px_at(const scribola_geom::picture::Image& im, std::uint32_t x, std::uint32_t y) {
    Px p;
    std::memcpy(p.data(), im.pixels.data() + (std::size_t(y) * im.width + x) * 4, 4);
    return p;
}

// Hands back the error text of a command that is expected to fail. The tests mostly compare the
// whole text, so a change of wording in a command shows up here as a failure.
std::string fails_with(Session& s, std::string_view id, std::string_view args) {
    return support::run_error(s, id, J(args));
}

jsonkit::Value runs(Session& s, std::string_view id, std::string_view args = "{}") {
    return support::run_ok(s, id, J(args));
}

// A rectangle 100 pt wide placed at (x, y) on its page.
InlineObject::Shape floating_rect(float x, float y,
                                  scribola_doc::para::WrapMode wrap = scribola_doc::para::WrapMode::Square,
                                  float h = 50) {
    InlineObject::Shape sh;
    sh.w = 100, sh.h = h;
    sh.float_.wrap = wrap;
    // Both axes are measured from the page, so x and y are page points. They can be compared
    // directly with drawn strokes, connector sites and lasso outlines, without knowing the margins
    // or the fonts.
    sh.float_.h_rel = sh.float_.v_rel = scribola_doc::para::RelativeFrom::Page;
    sh.float_.x = x, sh.float_.y = y;
    return sh;
}

} // namespace drawing_test

using namespace drawing_test;

// Each row gets a new session, so no edit builds on the row before. The pictures are of one
// colour, which makes the pixel read, (2, 1), stand for them all. The second half runs several
// commands in one session to show what each starts from.
TEST(PictureFx, CorrectionsColourAndTransparencyStartFromTheOriginal) {
    struct Case {
        const char* command;
        const char* args;
        Px in, out;
    };
    // The numbers not explained in the rows: brightness −10 adds −25, so 10 stops at 0 and 100
    // becomes 75. Pure red greys to 0.299 × 255 = 76. Black and white splits between 127 and 128.
    // With no argument, colour means greyscale and transparency halves the alpha, 200 to 100; 150
    // per cent acts as 100.
    const std::vector<Case> cases = {
        // 50 × 2.55 rounds toward zero to 127; alpha stays.
        {"picture.corrections", R"({"brightness": 50})", {10, 100, 200, 128}, {137, 227, 255, 128}},
        {"picture.corrections", R"({"brightness": -10})", {10, 100, 200, 255}, {0, 75, 175, 255}},
        {"picture.corrections", R"({"brightness": 300})", {0, 0, 0, 255}, {255, 255, 255, 255}},
        // Lowest contrast turns every channel, alpha too, to the middle.
        {"picture.corrections", R"({"contrast": -100})", {10, 100, 200, 255}, {127, 127, 127, 127}},
        {"picture.color", "{}", {255, 0, 0, 255}, {76, 76, 76, 255}},
        {"picture.color", R"({"mode": "saturation"})", {200, 40, 90, 255}, {200, 40, 90, 255}},
        {"picture.color", R"({"mode": "blackAndWhite"})", {127, 127, 127, 255}, {0, 0, 0, 255}},
        {"picture.color", R"({"mode": "blackAndWhite"})", {128, 128, 128, 255}, {255, 255, 255, 255}},
        {"picture.color", R"({"mode": "sepia"})", {255, 255, 255, 255}, {255, 255, 238, 255}},
        {"picture.transparency", "{}", {9, 9, 9, 200}, {9, 9, 9, 100}},
        {"picture.transparency", R"({"percent": 150})", {9, 9, 9, 200}, {9, 9, 9, 0}},
        {"picture.iconColor", R"({"color": "#00FF00"})", {9, 9, 9, 77}, {0, 255, 0, 77}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(picture_doc(solid_png(4, 3, c.in)));
    pick_picture(s);
        runs(s, c.command, c.args);
        EXPECT_EQ(px_at(shown_pixels(s), 2, 1), c.out) << c.command << " " << c.args;
    }
    // A colour change then a brightness change shows only the brightened original.
    Session s(picture_doc(solid_png(4, 3, {100, 50, 0, 255})));
    pick_picture(s);
    const auto* first = drawn_at(s, Pos::body(0, 1))->as<InlineObject::Image>();
    // The key is copied as a string, since `first` points into the document that the commands
    // below change.
    const std::string original = first->media;
    runs(s, "picture.color", R"({"mode": "grayscale"})");
    runs(s, "picture.corrections", R"({"brightness": 10})");
    // Brightness 10 adds 25 to each channel of the original (100, 50, 0). Had it worked on the
    // greyscale picture, all three channels would be 59 + 25 = 84.
    EXPECT_EQ(px_at(shown_pixels(s), 0, 0), (Px{125, 75, 25, 255}));
    // Undo goes back one px_at edit; reset goes back to the original.
    runs(s, "edit.undo");
    // The greyscale of (100, 50, 0) is 29.9 + 29.35 = 59.25, cut to 59, so the undo landed on the
    // colour edit and not on the original.
    EXPECT_EQ(px_at(shown_pixels(s), 0, 0)[0], 59);
    runs(s, "picture.reset");
    // Reset points the object at the very media entry it began with, not at a new copy of the same
    // pixels, so the keys are equal.
    EXPECT_EQ(drawn_at(s, Pos::body(0, 1))->as<InlineObject::Image>()->media, original);

    EXPECT_EQ(fails_with(s, "picture.iconColor", R"({"color": "green"})"),
              "bad parameters: `color` (RRGGBB) is required");
    // Offset 5 is the end of the paragraph, past the picture and `b`. Nothing is selected there,
    // so the command is refused before its arguments matter.
    s.selection = session::Selection::caret(Pos::body(0, 5));
    EXPECT_EQ(fails_with(s, "picture.corrections", "{}"), "not available: picture.corrections: select a picture first");
}

// Three separate pictures, each made so that one property can be read from a few pixels: a dot for
// blur and sharpen, a closed ring for the background, and a flat colour for resampling, which
// averaging can't change.
TEST(PictureFx, SharpenBlurBackgroundAndCompress) {
    // A black dot on white: a blur spreads it, a sharpen leaves a flat area flat.
    const auto dot = [](std::uint32_t x, std::uint32_t y) {
        return x == 5 && y == 5 ? Px{0, 0, 0, 255} : Px{255, 255, 255, 255};
    };
    Session s(picture_doc(rgba_png(11, 11, dot)));
    pick_picture(s);
    // A negative sharpen is a blur. The dot takes in white and rises above 0, its neighbours take
    // in black and fall below 255, and the left and right neighbours agree because the blur is
    // even on both sides.
    runs(s, "picture.corrections", R"({"sharpen": -50})");
    auto im = shown_pixels(s);
    EXPECT_GT(px_at(im, 5, 5)[0], 0);
    EXPECT_LT(px_at(im, 6, 5)[0], 255);
    EXPECT_EQ(px_at(im, 6, 5)[0], px_at(im, 4, 5)[0]);
    runs(s, "picture.corrections", R"({"sharpen": 100})");
    EXPECT_EQ(px_at(shown_pixels(s), 0, 0), (Px{255, 255, 255, 255}));
    // The dot is exactly 0 again, which shows the sharpen began from the original and not from the
    // blurred picture. Among white neighbours it would be pushed lower still, and 0 is the lowest
    // a channel can hold.
    EXPECT_EQ(px_at(shown_pixels(s), 5, 5)[0], 0);

    // Only the white connected to the border clears; enclosed white stays.
    const auto ring = [](std::uint32_t x, std::uint32_t y) {
        // The ring runs along 2 and 6 on both axes of a 9 × 9 picture. Pixels 3 to 5 are closed
        // in, so (4, 4) is white with no white way to the border, while (0, 0) lies on the border
        // itself.
        const bool edge = (x == 2 || x == 6) && y >= 2 && y <= 6;
        const bool side = (y == 2 || y == 6) && x >= 2 && x <= 6;
        return edge || side ? Px{200, 0, 0, 255} : Px{255, 255, 255, 255};
    };
    Session r(picture_doc(rgba_png(9, 9, ring)));
    pick_picture(r);
    runs(r, "picture.removeBackground");
    im = shown_pixels(r);
    EXPECT_EQ(px_at(im, 0, 0)[3], 0);
    EXPECT_EQ(px_at(im, 2, 2)[3], 255);
    EXPECT_EQ(px_at(im, 4, 4), (Px{255, 255, 255, 255}));
    // A colour change starts again from the original: the background is back.
    runs(r, "picture.color", R"({"mode": "grayscale"})");
    EXPECT_EQ(px_at(shown_pixels(r), 0, 0)[3], 255);

    Session c(picture_doc(solid_png(200, 100, {1, 2, 3, 255})));
    pick_picture(c);
    runs(c, "picture.compress", R"({"maxPixels": 10})");
    // The limit is on the longer side and does not go below 32 here: asked for 10, the width
    // becomes 32 and the height follows in proportion, 100 × 32 / 200 = 16.
    EXPECT_EQ(shown_pixels(c).width, 32u);
    EXPECT_EQ(shown_pixels(c).height, 16u);
    EXPECT_EQ(px_at(shown_pixels(c), 3, 3), (Px{1, 2, 3, 255}));
    // The display size stays; transparency starts again from the full picture.
    EXPECT_EQ(drawn_at(c, Pos::body(0, 1))->as<InlineObject::Image>()->w, 100);
    // Zero per cent leaves the alpha alone, so the edit serves just to show which picture it
    // starts from: the width is back at 200, not 32.
    runs(c, "picture.transparency", R"({"percent": 0})");
    EXPECT_EQ(shown_pixels(c).width, 200u);
}

// Blurring, sharpening, inverting, resampling and the unchanged round trip
// keep the picture's channels and bit depth; the other steps give 8-bit RGBA.
TEST(PictureFx, PixelStepsKeepTheDecodedForm) {
    namespace pic = scribola_geom::picture;
    // The largest sample is 39 × 1000 + 19 × 7 = 39133, so the ramp fits 16 bits without wrapping.
    // Neighbours differ, so a shifted row or column would show in the sample that is checked.
    const auto ramp = [](std::uint32_t x, std::uint32_t y) { return std::uint16_t(x * 1000 + y * 7); };
    const std::string grey = grey16_png(40, 20, ramp);
    struct Case {
        const char* id;
        const char* args;
        pic::ColorType color;
        std::uint32_t width;
        int sample; // the sample at (1, 2), or -1 when not checked
    };
    // The sample at (1, 2) is 1000 + 14 = 1014, and inverted 65535 − 1014 = 64521. Rows that blur,
    // sharpen or resample leave the sample out, as its value there depends on the filter.
    const Case cases[] = {
        {"picture.corrections", "{}", pic::ColorType::L16, 40, 1014},
        {"picture.corrections", R"({"sharpen": -50})", pic::ColorType::L16, 40, -1},
        {"picture.corrections", R"({"sharpen": 50})", pic::ColorType::L16, 40, -1},
        {"picture.compress", R"({"maxPixels": 32})", pic::ColorType::L16, 32, -1},
        {"picture.effects", R"({"effect": "invert"})", pic::ColorType::L16, 40, 65535 - 1014},
        {"picture.effects", R"({"effect": "blur"})", pic::ColorType::L16, 40, -1},
        {"picture.corrections", R"({"brightness": 10})", pic::ColorType::Rgba8, 40, -1},
        {"picture.effects", R"({"effect": "posterize"})", pic::ColorType::Rgba8, 40, -1},
        {"picture.style", R"({"style": "rounded"})", pic::ColorType::Rgba8, 40, -1},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Session s(picture_doc(grey));
        pick_picture(s);
        runs(s, c.id, c.args);
        const auto* img = drawn_at(s, Pos::body(0, 1))->as<InlineObject::Image>();
        const auto& bytes = *s.document.media.at(img->media);
        // Decoded here and not through `shown_pixels`, which expects 8-bit RGBA and would fail on
        // the rows that must stay 16-bit grey.
        auto d = pic::decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 1 << 28);
        ASSERT_TRUE(d.ok()) << c.id << " " << c.args;
        EXPECT_EQ(d.value().color, c.color) << c.id << " " << c.args;
        EXPECT_EQ(d.value().width, c.width) << c.id << " " << c.args;
        if (c.sample >= 0) {
            std::uint16_t v;
            // Row 2, column 1 of a picture 40 wide at two bytes a sample: byte (2 × 40 + 1) × 2 =
            // 162. This holds just for the rows that give a sample, which are 40 wide and 16-bit.
            std::memcpy(&v, d.value().pixels.data() + (2 * 40 + 1) * 2, 2);
            EXPECT_EQ(v, c.sample) << c.id << " " << c.args;
        }
    }
}

// A style, a border and an effect are kept as settings and drawn again from the unchanged picture,
// not painted over the last result. The sizes show it: a layer applied twice must not grow the
// picture twice.
TEST(PictureFx, LooksAreRedrawnFromTheirBase) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> steps;
        std::uint32_t w, h;
    };
    // A 100 × 50 picture: the frame unit is 4.
    const std::vector<Case> cases = {
        {{{"picture.style", "{}"}}, 108, 58},
        {{{"picture.style", R"({"style": "thickFrame"})"}}, 120, 70},
        {{{"picture.style", R"({"style": "shadow"})"}, {"picture.style", R"({"style": "shadow"})"}}, 108, 58},
        {{{"picture.style", R"({"style": "thickFrame"})"}, {"picture.border", R"({"color": "FF0000", "width": 10})"}},
         140, 90},
        {{{"picture.border", R"({"width": 500})"}, {"picture.style", R"({"style": "rounded"})"}}, 100, 50},
        {{{"picture.effects", R"({"effect": "invert"})"}, {"picture.effects", R"({"effect": "none"})"}}, 100, 50},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(picture_doc(solid_png(100, 50, {10, 20, 30, 255})));
    pick_picture(s);
        for (const auto& [id, args] : c.steps)
            runs(s, id, args);
        const auto im = shown_pixels(s);
        EXPECT_EQ(im.width, c.w) << c.steps.back().second;
        EXPECT_EQ(im.height, c.h) << c.steps.back().second;
    }
    // Thick frame then a red border: red outside, the dark line, the white mat.
    Session s(picture_doc(solid_png(100, 50, {10, 20, 30, 255})));
    pick_picture(s);
    runs(s, "picture.style", R"({"style": "thickFrame"})");
    runs(s, "picture.border", R"({"color": "FF0000", "width": 10})");
    auto im = shown_pixels(s);
    EXPECT_EQ(px_at(im, 0, 0), (Px{255, 0, 0, 255}));
    // Counting inward on the diagonal: the border fills 0 to 9, the dark line begins at 10, and at
    // 12 the white mat has begun.
    EXPECT_EQ(px_at(im, 10, 10), (Px{40, 40, 40, 255}));
    EXPECT_EQ(px_at(im, 12, 12), (Px{255, 255, 255, 255}));
    // Border and frame take 20 on each side, so (70, 45) shows pixel (50, 25) of the picture, its
    // middle.
    EXPECT_EQ(px_at(im, 70, 45), (Px{10, 20, 30, 255}));
    // The effect is drawn under the style: the mat stays white.
    runs(s, "picture.effects", R"({"effect": "invert"})");
    im = shown_pixels(s);
    EXPECT_EQ(px_at(im, 12, 12), (Px{255, 255, 255, 255}));
    // Each channel is 255 less the picture's own: 10, 20, 30 become 245, 235, 225. Had the effect
    // been drawn over the frame, the white mat would have turned black.
    EXPECT_EQ(px_at(im, 70, 45), (Px{245, 235, 225, 255}));
    // Rounded corners clear the corner px_at.
    Session r(picture_doc(solid_png(100, 100, {10, 20, 30, 255})));
    pick_picture(r);
    runs(r, "picture.style", R"({"style": "rounded"})");
    EXPECT_EQ(px_at(shown_pixels(r), 0, 0)[3], 0);
    // The middle of the top edge is partly clear as well, 85 of 255, so the rounding softens the
    // whole outline and not just the corners.
    EXPECT_EQ(px_at(shown_pixels(r), 50, 0)[3], 85);
}

// One session goes through the commands in turn, so each expected number builds on the last.
// Adding a step in the middle changes the values that follow it.
TEST(Arrange, WrapPositionTurnsAndPane) {
    Document d = Document::from_text("ab");
    InlineObject::Shape sh;
    sh.w = 100, sh.h = 50;
    ASSERT_TRUE(d.insert_object(Pos::body(0, 1), sh, {}).ok());
    InlineObject::Image img;
    img.w = 10, img.h = 10;
    // The shape takes offsets 1 to 4, so the picture goes in at 4, right after it, and `b` moves
    // to 7.
    ASSERT_TRUE(d.insert_object(Pos::body(0, 4), img, {}).ok());
    Session s(std::move(d));
    s.selection = {Pos::body(0, 1), Pos::body(0, 4)};
    // Looks the shape up again on each call and returns a copy of its placement, so a check sees
    // the state after the latest command.
    const auto placement = [&] { return drawn_at(s, Pos::body(0, 1))->as<InlineObject::Shape>()->float_; };
    runs(s, "arrange.wrap", R"({"wrap": "square"})");
    EXPECT_EQ(placement().wrap, scribola_doc::para::WrapMode::Square);
    // Taking the shape out of the line also gives it a distance of 9 to the text, although the
    // command named only the wrap.
    EXPECT_EQ(placement().dist, 9);
    EXPECT_NE(fails_with(s, "arrange.wrap", R"({"wrap": "round"})").find("inFrontOfText"), std::string::npos);
    runs(s, "arrange.position", R"({"preset": "bottomRight"})");
    // The preset measures from the margins: the text area is 468 × 648, a 612 × 792 page less 72
    // on each side. The right edge puts x at 368 and the bottom edge puts y at 598.
    EXPECT_EQ(placement().x, 468 - 100);
    EXPECT_EQ(placement().y, 648 - 50);
    EXPECT_EQ(placement().h_rel, scribola_doc::para::RelativeFrom::Margin);
    runs(s, "arrange.align", R"({"value": "center"})");
    // (468 − 100) / 2 = 184. Just x changes; the later nudge still counts from y = 598.
    EXPECT_EQ(placement().x, 184);
    runs(s, "arrange.rotation", R"({"degrees": -30})");
    // Angles are kept from 0 up to 360, so −30 is stored as 330.
    EXPECT_EQ(placement().rot, 330);
    runs(s, "arrange.rotate", R"({"direction": "flipHorizontal"})");
    // Mirroring turns the angle's direction as well: 360 − 330 = 30. The quarter turn that
    // follows, the default of the command, then gives 120.
    EXPECT_EQ(placement().rot, 30);
    EXPECT_TRUE(placement().flip_h);
    runs(s, "arrange.rotate", "{}");
    EXPECT_EQ(placement().rot, 120);
    runs(s, "arrange.sendBackward");
    EXPECT_EQ(placement().wrap, scribola_doc::para::WrapMode::BehindText);
    runs(s, "arrange.nudge", R"({"dx": 5, "dy": -5000})");
    // The nudge adds to 184 and 598. The step of −5000 is cut to −4000, while 5 passes unchanged.
    EXPECT_EQ(placement().x, 189);
    EXPECT_EQ(placement().y, 598 - 4000);

    const auto pane = runs(s, "arrange.selectionPane");
    ASSERT_EQ(pane.as_array()->size(), 2u);
    EXPECT_EQ((*pane.as_array())[0].get("name")->get_string(), "Rectangle 1");
    // The number in a name is the object's place among all objects, not among those of its kind,
    // so the first picture is called 2.
    EXPECT_EQ((*pane.as_array())[1].get("name")->get_string(), "Picture 2");
    // A fraction is cut off, so 1.9 selects index 1, the picture at offset 4. Below zero the index
    // becomes 0, as −1 shows further down, but past the end it is refused.
    runs(s, "select.objects", R"({"index": 1.9})");
    EXPECT_EQ(s.selection.anchor, Pos::body(0, 4));
    EXPECT_EQ(fails_with(s, "select.objects", R"({"index": 2})"), "no such object");
    runs(s, "select.objects", R"({"index": -1})");
    EXPECT_EQ(s.selection.anchor, Pos::body(0, 1));
}

// Grouping turns page positions into positions inside the group and ungrouping turns them back.
// The members are placed from the page while the group hangs on its column and paragraph, so the
// test converts between the two.
TEST(Arrange, GroupKeepsWhereMembersWereAndUngroupRestoresThem) {
    support::use_test_fonts("objects-drawing-fonts");
    Document d = Document::from_text("one two three");
    for (std::size_t at : {1u, 4u}) {
        InlineObject::Shape sh;
        sh.w = 100, sh.h = 50;
        sh.float_.wrap = scribola_doc::para::WrapMode::Square;
        sh.float_.h_rel = sh.float_.v_rel = scribola_doc::para::RelativeFrom::Page;
        sh.float_.x = at == 1 ? 100 : 300;
        sh.float_.y = at == 1 ? 200 : 260;
        if (at == 4)
            sh.float_.rot = 90;
        ASSERT_TRUE(d.insert_object(Pos::body(0, at), sh, {}).ok());
    }
    Session s(std::move(d));
    s.selection = {Pos::body(0, 1), Pos::body(0, 4)};
    // One object is selected at this point. The refusal comes first, then the second shape is
    // added to the selection and the same command succeeds.
    EXPECT_EQ(fails_with(s, "arrange.group", "{}"),
              "not available: arrange.group: select two or more pictures or shapes first (Shift+click)");
    runs(s, "select.addObject", R"({"index": 1})");
    const auto made = runs(s, "arrange.group");
    const auto* g = drawn_at(s, Pos::body(0, 1))->as<InlineObject::Group>();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->children.size(), 2u);
    // The turned shape's box is 50 × 100 about its centre (350, 285); the
    // group stands at (100, 200) on the page, measured from the column (its
    // left at the 72 pt margin) and its paragraph.
    EXPECT_EQ(g->float_.h_rel, scribola_doc::para::RelativeFrom::Column);
    EXPECT_EQ(g->float_.v_rel, scribola_doc::para::RelativeFrom::Paragraph);
    EXPECT_FLOAT_EQ(g->float_.x, 100 - 72);
    // The top of the paragraph depends on the layout, so it is not written as a number. The
    // group's top is known to be at 200 on the page; taking away its offset from the paragraph
    // gives the paragraph's own top.
    const float para_top = 200 - g->float_.y;
    // The first shape covers x 100 to 200 and y 200 to 250; the turned one covers x 325 to 375 and
    // y 235 to 335. Together that is 100 to 375, 275 wide, and 200 to 335, 135 high.
    EXPECT_FLOAT_EQ(g->w, 275);
    EXPECT_FLOAT_EQ(g->h, 135);
    EXPECT_EQ(g->children[1].obj.as<InlineObject::Shape>()->float_.rot, 90);
    // Two placeholders of three bytes have become one: the 13 letters of the text and 3 more.
    EXPECT_EQ(s.document.body[0]->para()->text.size(), std::string("one two three").size() + 3);
    runs(s, "arrange.ungroup");
    const auto* a = drawn_at(s, Pos::body(0, 1))->as<InlineObject::Shape>();
    const auto* b = drawn_at(s, Pos::body(0, 4))->as<InlineObject::Shape>();
    ASSERT_TRUE(a && b);
    EXPECT_FLOAT_EQ(a->float_.x, 100 - 72);
    // The turned shape gets back its unturned frame, left at 300 and top at 260, and not the 325
    // and 235 of its turned box. The angle is stored beside the frame.
    EXPECT_FLOAT_EQ(b->float_.x, 300 - 72);
    EXPECT_FLOAT_EQ(b->float_.y, 260 - para_top);
    EXPECT_EQ(b->float_.rot, 90);
    // Both former members are selected after the ungroup: the first through the selection itself,
    // the other as the one added object.
    EXPECT_EQ(s.added_objects.size(), 1u);
    runs(s, "edit.undo");
    EXPECT_NE(drawn_at(s, Pos::body(0, 1))->as<InlineObject::Group>(), nullptr);
    (void)made;
}

// An inline group, lower than its text, is ungrouped where it is drawn:
// its children stand on the page where they stood inside it, on the
// baseline, not at the caret's top.
TEST(Arrange, AnInlineGroupIsUngroupedWhereItIsDrawn) {
    support::use_test_fonts("objects-drawing-fonts");
    Document d = Document::from_text("one two three");
    InlineObject::Group g;
    // The children's space is as large as the group, so they are drawn at scale 1 and their
    // offsets can be compared in points.
    g.w = g.ch_w = 30, g.h = g.ch_h = 6;
    for (const float x : {0.0f, 20.0f}) {
        InlineObject::Shape sh;
        // The first child is 6 high at the top; the second is 4 high and 2 down. They end on the
        // same line, 6 below the group's top, so a mistake in the vertical step would show on the
        // second child.
        sh.w = 10, sh.h = x ? 4 : 6;
        g.children.push_back(scribola_doc::para::GroupChild{x, x ? 2.0f : 0.0f, InlineObject(sh)});
    }
    ASSERT_TRUE(d.insert_object(Pos::body(0, 4), g, {}).ok());
    Session s(std::move(d));
    s.selection = {Pos::body(0, 4), Pos::body(0, 7)};
    // Lays the session out anew for each call, so the same lambda serves before and after the
    // ungroup. An empty result means the object stands nowhere on the page, which the ASSERTs
    // catch before it is used.
    const auto placed = [&](const Pos& at) {
        const auto* pages = session::pages_of(*s.layout());
        return pages ? cmd::objects::find_placed(s, *pages, at, 0) : std::nullopt;
    };
    const auto frame = placed(Pos::body(0, 4));
    ASSERT_TRUE(frame);
    runs(s, "arrange.ungroup");
    const auto first = placed(Pos::body(0, 4));
    // The first child takes over the group's place at 4, and its placeholder of three bytes puts
    // the second at 7.
    const auto second = placed(Pos::body(0, 7));
    ASSERT_TRUE(first && second);
    EXPECT_NEAR(first->rect.x, frame->rect.x, 0.01);
    EXPECT_NEAR(first->rect.y, frame->rect.y, 0.01);
    EXPECT_NEAR(second->rect.x, frame->rect.x + 20, 0.01);
    EXPECT_NEAR(second->rect.y, frame->rect.y + 2, 0.01);
}

// Ungrouping replaces the group by its children. With no children that would simply delete it, so
// the command refuses and the group must still be there afterwards.
TEST(Arrange, AnEmptyGroupIsNotUngroupedAway) {
    support::use_test_fonts("objects-drawing-fonts");
    Document d = Document::from_text("one two three");
    InlineObject::Group g;
    g.w = g.h = g.ch_w = g.ch_h = 100;
    g.float_.wrap = scribola_doc::para::WrapMode::Square;
    ASSERT_TRUE(d.insert_object(Pos::body(0, 1), g, {}).ok());
    Session s(std::move(d));
    s.selection = {Pos::body(0, 1), Pos::body(0, 4)};
    EXPECT_EQ(fails_with(s, "arrange.ungroup", "{}"), "the group is empty");
    EXPECT_NE(drawn_at(s, Pos::body(0, 1))->as<InlineObject::Group>(), nullptr);
}

// First the fill of one shape, where each command builds on the last, then a new session with a
// connector between two rectangles whose ends can be worked out by hand.
TEST(ShapeFormat, FillsChangesAndGluedConnectors) {
    support::use_test_fonts("objects-drawing-fonts");
    Session s(Document::from_text("shapes"));
    s.selection = session::Selection::caret(Pos::body(0, 0));
    runs(s, "insert.shape", R"({"kind": "rectangle"})");
    const auto shape = [&] { return drawn_at(s, Pos::body(0, 0))->as<InlineObject::Shape>(); };
    runs(s, "shape.fill", R"({"color": "FF0000", "transparency": 40})");
    runs(s, "shape.fill", R"({"color": "00FF00"})");
    const auto* solid = std::get_if<scribola_doc::fill::SolidFill>(&shape()->fill->kind);
    ASSERT_NE(solid, nullptr);
    // The second fill named just a colour, so the transparency of 40 from the first is kept and
    // only the red gives way to green.
    EXPECT_EQ(solid->transparency, 40);
    EXPECT_EQ(solid->color, (scribola_doc::props::Rgb{0, 255, 0}));
    struct Bad {
        const char* args;
        const char* error;
    };
    // Each of these must leave the fill alone and name what was wrong: a gradient with a single
    // stop, a type that isn't known, and a colour by name where six hex digits are wanted.
    for (const Bad& b : std::vector<Bad>{
             {R"({"gradient": {"stops": [{"pos": 0, "color": "FF0000"}]}})", "bad parameters: `gradient`: two or more stops"},
             {R"({"gradient": {"type": "spiral", "stops": [{"color": "FF0000"}, {"color": "0000FF"}]}})",
              "bad parameters: `gradient`: unknown type `spiral`"},
             {R"({"color": "red"})", "bad parameters: `color`: \"RRGGBB\""},
         })
        EXPECT_EQ(fails_with(s, "shape.fill", b.args), b.error) << b.args;
    const auto r = runs(s, "shape.fill",
                          R"({"gradient": {"type": "radial", "focus": [10], "stops": [{"pos": 0, "color": "FF0000"}, {"pos": 100, "color": "0000FF"}]}})");
    EXPECT_EQ(r.get("count")->get_number().u64(), 1u);
    const auto& grad = std::get<std::shared_ptr<const scribola_doc::fill::Gradient>>(shape()->fill->kind);
    const auto& path = std::get<scribola_doc::fill::PathGradient>(grad->kind.kind);
    // One inset was given; the three left out are taken as 50. Without a word on it, the gradient
    // also turns with the shape.
    EXPECT_EQ(path.focus, (scribola_doc::fill::Insets{10, 50, 50, 50}));
    EXPECT_TRUE(grad->rot_with_shape);
    runs(s, "shape.fill", "{}");
    // An empty argument object takes the fill away altogether, so the optional is empty rather
    // than holding a clear fill.
    EXPECT_FALSE(shape()->fill.has_value());
    runs(s, "shape.change", R"({"kind": "ellipse"})");
    EXPECT_EQ(shape()->kind, scribola_doc::drawing::ShapeKind::Ellipse);

    // Two floating rectangles and a connector glued between them.
    Document d = Document::from_text("connect these shapes");
    const auto rect = [](float x, float y) {
        return floating_rect(x, y, scribola_doc::para::WrapMode::InFrontOfText, 60);
    };
    ASSERT_TRUE(d.insert_object(Pos::body(0, 0), rect(100, 100), {}).ok());
    ASSERT_TRUE(d.insert_object(Pos::body(0, 3), rect(400, 300), {}).ok());
    InlineObject::Shape conn = rect(150, 150);
    conn.kind = scribola_doc::drawing::ShapeKind::StraightConnector;
    ASSERT_TRUE(d.insert_object(Pos::body(0, 6), conn, {}).ok());
    Session c(std::move(d));
    c.selection = {Pos::body(0, 6), Pos::body(0, 9)};
    // Site 3 is the middle of the right side and site 1 the middle of the left. The first shape
    // covers x 100 to 200 and y 100 to 160, the second x 400 to 500 and y 300 to 360.
    const auto glued = runs(c, "shape.connect",
                              R"({"start": {"path": [0], "off": 0, "site": 3}, "end": {"path": [0], "off": 3, "site": 1}})");
    const auto* cs = drawn_at(c, Pos::body(0, 6))->as<InlineObject::Shape>();
    ASSERT_TRUE(cs->extra.start && cs->extra.end);
    // Connecting gives both shapes an id by which the connector knows them. The two must differ,
    // or both ends would follow the same shape.
    EXPECT_NE(cs->extra.start->id, cs->extra.end->id);
    // Right side of the first (200, 130) to the left side of the second (400, 330).
    EXPECT_FLOAT_EQ(cs->float_.x, 200);
    EXPECT_FLOAT_EQ(cs->w, 200);
    EXPECT_FLOAT_EQ(cs->h, 200);
    // Moving a glued shape takes the connector's end with it.
    c.selection = {Pos::body(0, 3), Pos::body(0, 6)};
    runs(c, "arrange.nudge", R"({"dy": -100})");
    cs = drawn_at(c, Pos::body(0, 6))->as<InlineObject::Shape>();
    // The second shape's left middle rose from (400, 330) to (400, 230), while the first end
    // stayed at (200, 130). The height falls from 200 to 100 although the connector was not
    // selected.
    EXPECT_FLOAT_EQ(cs->h, 100);
    // The selection is still the rectangle that was nudged, so there is no connector for the
    // command to work on.
    EXPECT_EQ(fails_with(c, "shape.connect", R"({"start": {"path": [0], "off": 6}})"),
              "not available: shape.connect: select a connector first");
    (void)glued;
}

// A connector end dropped exactly between two shapes' sites glues to the
// shape the page holds first, whatever the order of the text.
TEST(ShapeFormat, ConnectorEndTiesGoToThePageOrder) {
    using scribola_doc::para::RelativeFrom;
    using scribola_doc::para::WrapMode;
    // The two orders are made to disagree on purpose: the text holds the front shape first, the
    // page draws the one behind the text first. A search through the text would then glue to the
    // other shape.
    Document d = Document::from_text("connect these shapes");
    const auto rect = [](float x, WrapMode wrap) {
        InlineObject::Shape sh;
        sh.w = 100, sh.h = 60;
        sh.float_.wrap = wrap;
        sh.float_.h_rel = sh.float_.v_rel = RelativeFrom::Page;
        sh.float_.x = x, sh.float_.y = 100;
        return sh;
    };
    // The first in the text is in front of it, the second behind it.
    ASSERT_TRUE(d.insert_object(Pos::body(0, 0), rect(100, WrapMode::InFrontOfText), {}).ok());
    ASSERT_TRUE(d.insert_object(Pos::body(0, 3), rect(220, WrapMode::BehindText), {}).ok());
    InlineObject::Shape conn = rect(150, WrapMode::InFrontOfText);
    conn.kind = scribola_doc::drawing::ShapeKind::StraightConnector;
    ASSERT_TRUE(d.insert_object(Pos::body(0, 6), conn, {}).ok());
    Session s(std::move(d));
    std::vector<Pos> page_order;
    {
        // The block lets go of the layout before the next command runs. The test of the offset
        // leaves out the connector, which stands at 6 and is placed on the page as well.
        const auto layout = s.layout();
        ASSERT_TRUE(layout);
        for (const auto& placed : cmd::objects::placed_on_page(s, *session::pages_of(*layout), 0))
            if (placed.pos.off < 6)
                page_order.push_back(placed.pos);
    }
    ASSERT_EQ(page_order.size(), 2u);
    // The page draws what is behind the text first.
    ASSERT_EQ(page_order[0].off, 3u);
    // Right middle of the first (200, 130) and left middle of the second
    // (220, 130) are both 10 pt from the end.
    s.selection = {Pos::body(0, 6), Pos::body(0, 9)};
    runs(s, "shape.connect", R"({"end": {"x": 210, "y": 130}})");
    const auto* cs = drawn_at(s, Pos::body(0, 6))->as<InlineObject::Shape>();
    ASSERT_TRUE(cs->extra.end);
    const auto* first_on_page = drawn_at(s, page_order[0])->as<InlineObject::Shape>();
    EXPECT_EQ(cs->extra.end->id, first_on_page->extra.id) << "glued to the shape at offset " << page_order[0].off;
    // Two ids that were never set would both be 0 and pass the comparison above, so the id is also
    // checked to be a real one.
    EXPECT_NE(first_on_page->extra.id, 0u);
}

TEST(InkShapes, RecognisedFigures) {
    using cmd::ink_shape::InkPoint;
    // 65 points, the last at a full turn, so the outline closes on its first point. Different
    // radii give an ellipse, equal ones a circle.
    const auto circle = [](float cx, float cy, float rx, float ry) {
        std::vector<InkPoint> p;
        for (int i = 0; i <= 64; ++i) {
            const float a = float(i) * 2 * 3.14159265f / 64;
            p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
        }
        return p;
    };
    // Takes the corners by value because it adds the first one again to close the figure. Each
    // side gives ten points starting at its corner, and the last corner is added at the end, so a
    // four-sided figure has 41 points.
    const auto poly = [](std::vector<InkPoint> corners) {
        std::vector<InkPoint> p;
        corners.push_back(corners.front());
        for (std::size_t i = 0; i + 1 < corners.size(); ++i)
            for (int k = 0; k < 10; ++k) {
                const float t = float(k) / 10;
                p.push_back({corners[i][0] + t * (corners[i + 1][0] - corners[i][0]),
                             corners[i][1] + t * (corners[i + 1][1] - corners[i][1])});
            }
        p.push_back(corners.back());
        return p;
    };
    struct Case {
        const char* what;
        std::vector<InkPoint> pts;
        const char* name;
    };
    // Some rows sit near a limit: 80 × 78 still counts as a square, and a line may stray by 1 in
    // 100. A figure 5 wide is too small to mean anything, and the zigzag turns too often to be a
    // shape. A null name stands for nothing recognised.
    const std::vector<Case> cases = {
        {"line", {{0, 0}, {50, 1}, {100, 0}}, "line"},
        {"circle", circle(50, 50, 40, 40), "circle"},
        {"ellipse", circle(50, 50, 60, 30), "ellipse"},
        {"square", poly({{0, 0}, {80, 0}, {80, 78}, {0, 78}}), "square"},
        {"rectangle", poly({{0, 0}, {150, 0}, {150, 60}, {0, 60}}), "rectangle"},
        {"triangle", poly({{0, 100}, {50, 0}, {100, 100}}), "triangle"},
        {"open arrow", {{0, 50}, {100, 50}, {80, 35}, {100, 50}, {80, 65}}, "arrow"},
        {"too small", {{0, 0}, {3, 3}, {5, 0}}, nullptr},
        {"scribble", {{0, 0}, {100, 0}, {0, 10}, {100, 20}, {0, 30}, {100, 40}}, nullptr},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        const auto shape = cmd::ink_shape::recognise(c.pts);
        if (!c.name) {
            EXPECT_FALSE(shape.has_value()) << c.what;
            continue;
        }
        ASSERT_TRUE(shape.has_value()) << c.what;
        EXPECT_EQ(shape->name(), c.name) << c.what;
    }
    // The open arrow goes along the shaft, back along one barb, to the tip again and out along the
    // other. The tip is passed twice, and the result must run from the shaft's start to that tip.
    const auto arrow = cmd::ink_shape::recognise({{0, 50}, {100, 50}, {80, 35}, {100, 50}, {80, 65}});
    const auto& a = std::get<cmd::ink_shape::InkArrow>(arrow->v);
    EXPECT_EQ(a.from, (InkPoint{0, 50}));
    EXPECT_EQ(a.to, (InkPoint{100, 50}));
    // A shaft in one stroke and a V head in another make one arrow.
    const auto shaft = cmd::ink_shape::arrow_parts({{0, 0}, {100, 0}});
    const auto head = cmd::ink_shape::arrow_parts({{85, -12}, {100, 0}, {85, 12}});
    // The V's middle point meets the end of the shaft at (100, 0), so the arrow points there.
    // Alone, neither stroke is an arrow.
    const auto paired = cmd::ink_shape::pair_parts(shaft, head.heads);
    ASSERT_TRUE(paired.has_value());
    EXPECT_EQ(std::get<cmd::ink_shape::InkArrow>(paired->v).to, (InkPoint{100, 0}));

    // The straight first leg: out and back, a dip that does not end the
    // stretch, a bend, and a reach under 6.
    auto leg = cmd::ink_shape::first_leg({{0, 0}, {10, 0}, {20, 0}, {10, 0}});
    ASSERT_TRUE(leg);
    // The leg ends at its farthest point, index 2 at a reach of 20; the way back to 10 is left
    // out.
    EXPECT_EQ(leg->index, 2u);
    EXPECT_EQ(leg->length, 20);
    // The dip from 19.8 to 19.5 is small enough to be a shaking hand, so the stretch goes on to 20
    // at index 3.
    leg = cmd::ink_shape::first_leg({{0, 0}, {19.8f, 0}, {19.5f, 0}, {20, 0}});
    ASSERT_TRUE(leg);
    EXPECT_EQ(leg->index, 3u);
    EXPECT_FALSE(cmd::ink_shape::first_leg({{0, 0}, {20, 0}, {20, 20}}));
    EXPECT_FALSE(cmd::ink_shape::first_leg({{0, 0}, {5, 0}}));
}

// A pen stroke's whole life in one session: drawn, caught, converted, undone, hidden and erased.
// The undo steps matter, since the later parts need the stroke back as ink at the same place.
TEST(Ink, StrokesToolsLassoAndConversion) {
    support::use_test_fonts("objects-drawing-fonts");
    Session s(Document::from_text("Ink goes here over the text of the page"));
    s.selection = session::Selection::caret(Pos::body(0, 5));
    auto tools = runs(s, "draw.pen", R"({"color": "FF0000", "width": 100})");
    // A pen can be 72 wide at most here, so the 100 asked for is cut down and not refused.
    EXPECT_EQ(tools.get("pen")->get("width")->get_number().f64(), 72);
    EXPECT_EQ(fails_with(s, "draw.pencil", R"({"color": "blue"})"), "bad parameters: `color` is RRGGBB");
    EXPECT_EQ(fails_with(s, "draw.stroke", R"({"points": [[1, 2]]})"), "bad parameters: `page` (0-based) is required");
    EXPECT_EQ(fails_with(s, "draw.stroke", R"({"page": 9, "points": [[1, 2]]})"), "bad parameters: no page 9");
    // A point needs two numbers. Here one has a single number and the other a string, so none is
    // left; the page was checked before that.
    EXPECT_EQ(fails_with(s, "draw.stroke", R"({"page": 0, "points": [[1], ["1", 2]]})"),
              "bad parameters: `points` has no usable point");
    // A rectangle drawn with the pen, in front of the text.
    const auto r = runs(s, "draw.stroke",
                          R"({"page": 0, "width": 2, "points": [[100, 100], [200, 100], [300, 100], [300, 150], [300, 200], [200, 200], [100, 200], [100, 150], [100, 101]]})");
    const Pos at = *cmd::parse_pos(*r.get("pos"));
    EXPECT_EQ(at.off, 0u);
    // The stroke is anchored at the start of the paragraph, before the caret. Its three bytes push
    // the caret from 5 to 8, so the user's place in the text is kept.
    EXPECT_EQ(s.selection.focus.off, 8u);
    const auto* stroke = drawn_at(s, at)->as<InlineObject::Shape>();
    ASSERT_TRUE(stroke && stroke->freeform && stroke->freeform->ink);
    EXPECT_EQ(*stroke->freeform->order, 1u);
    EXPECT_EQ(stroke->stroke, (scribola_doc::props::Rgb{255, 0, 0}));
    // The points span 200 across, and the pen of width 2 reaches 1 past them on each side: 202
    // wide, starting at 99.
    EXPECT_FLOAT_EQ(stroke->w, 202);
    const auto rect = *r.get("rect")->as_array();
    EXPECT_FLOAT_EQ(float(rect[0].get_number().f64()), 99);

    EXPECT_EQ(fails_with(s, "draw.convertInk", "{}"), "nothing is selected with the lasso");
    const auto caught = runs(s, "draw.lasso", R"({"page": 0, "points": [[50, 50], [400, 50], [400, 300], [50, 300]]})");
    EXPECT_EQ(caught.get("count")->get_number().u64(), 1u);
    const auto converted = runs(s, "draw.convertInk");
    EXPECT_EQ((*converted.get("converted")->as_array())[0].get("shape")->get_string(), "rectangle");
    const auto* shape = drawn_at(s, at)->as<InlineObject::Shape>();
    EXPECT_EQ(shape->kind, scribola_doc::drawing::ShapeKind::Rectangle);
    EXPECT_FALSE(shape->freeform.has_value());
    runs(s, "edit.undo");
    EXPECT_TRUE(drawn_at(s, at)->as<InlineObject::Shape>()->freeform->ink.has_value());
    // Ink hidden after the lasso caught it: a stroke alone still converts
    // (only the arrow pairing passes over hidden ink).
    runs(s, "draw.lasso", R"({"page": 0, "points": [[50, 50], [400, 50], [400, 300], [50, 300]]})");
    runs(s, "review.hideInk", R"({"value": true})");
    const auto hidden = runs(s, "draw.convertInk");
    EXPECT_EQ((*hidden.get("converted")->as_array())[0].get("shape")->get_string(), "rectangle");
    runs(s, "edit.undo");
    // Without a value the command flips the state, so this shows the ink again. The pairs below
    // work the same way.
    runs(s, "review.hideInk");

    // Hidden ink is not erased; shown_pixels ink is.
    runs(s, "review.hideInk", R"({"value": true})");
    EXPECT_EQ(fails_with(s, "draw.erase", R"({"page": 0, "x": 200, "y": 100})"), "no ink stroke there");
    runs(s, "review.hideInk");
    // The point is 1 off the line at y = 100 and still hits the stroke.
    runs(s, "draw.erase", R"({"page": 0, "x": 200, "y": 101})");
    EXPECT_EQ(drawn_at(s, at), nullptr);

    // The pen gallery.
    const auto pen = runs(s, "draw.addPen", "{}");
    EXPECT_EQ(pen.get("pen")->get("color")->get_string(), "000000");
    EXPECT_EQ(fails_with(s, "draw.removePen", R"({"index": -1})"), "bad parameters: `index` (0-based) is required");
    EXPECT_EQ(fails_with(s, "draw.removePen", R"({"index": 3})"), "bad parameters: no pen 3");
    // The index is cut to 0, which names a pen, where −1 above is refused as no index at all.
    runs(s, "draw.removePen", R"({"index": 0.5})");
}

// Only unturned, unmirrored strokes convert, and only pen strokes and the
// lines and triangles of earlier conversions take part in an arrow: a turned
// or mirrored stroke converts to nothing, and a plain freeform shaft joins no
// head.
TEST(Ink, ConvertInkTakesOnlyUnturnedStrokesAndConvertedShafts) {
    // Each row draws with commands, then changes the stored shapes by hand into states the drawing
    // commands would not give, and converts what the lasso catches.
    support::use_test_fonts("objects-drawing-fonts");
    struct Case {
        const char* what;
        std::function<void(InlineObject::Shape&)> change; // the first stroke
        bool with_head;                                    // a V stroke at its end
        bool arrow;                                        // an arrow comes out
        std::function<void(InlineObject::Shape&)> head_change = [](InlineObject::Shape&) {};
    };
    // What a conversion leaves of a stroke: a freeform without ink, its path
    // cut to `points` and closed or open.
    const auto converted = [](std::size_t points, bool closed) {
        return [=](InlineObject::Shape& sh) {
            // The freeform is held as a shared value, so it is copied, changed and put back as a
            // new one; other holders of the old one are not touched.
            auto f = *sh.freeform;
            f.ink.reset();
            auto& path = f.paths.front();
            // A line keeps its two ends. For a triangle the head stroke already has three points,
            // so the resize below leaves it as it is.
            if (points == 2)
                path.pts = {path.pts.front(), path.pts.back()};
            path.pts.resize(points);
            path.closed = closed;
            sh.freeform = scribola_doc::Shared<scribola_doc::drawing::Freeform>(std::move(f));
        };
    };
    const std::vector<Case> cases = {
        {"a shaft and a head", [](InlineObject::Shape&) {}, true, true},
        {"turned", [](InlineObject::Shape& sh) { sh.float_.rot = 90; }, false, false},
        {"mirrored", [](InlineObject::Shape& sh) { sh.float_.flip_v = true; }, false, false},
        {"a four-point freeform shaft",
         [](InlineObject::Shape& sh) {
             auto f = *sh.freeform;
             f.ink.reset();
             sh.freeform = scribola_doc::Shared<scribola_doc::drawing::Freeform>(std::move(f));
         },
         true, false},
        {"a converted line and a converted triangle", converted(2, false), true, true, converted(3, true)},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text("Ink goes here over the text of the page"));
        s.selection = session::Selection::caret(Pos::body(0, 5));
        // With a head, the first stroke is a straight shaft of four points ending at (200, 100),
        // the tip of the V. Without one it is a box, which would convert if it were not turned or
        // mirrored.
        runs(s, "draw.stroke", c.with_head ? R"({"page": 0, "points": [[100, 100], [150, 100], [180, 100], [200, 100]]})"
                                           : R"({"page": 0, "points": [[100, 100], [300, 100], [300, 200], [100, 200], [100, 101]]})");
        if (c.with_head)
            runs(s, "draw.stroke", R"({"page": 0, "points": [[185, 88], [200, 100], [185, 112]]})");
        // The head has three points, the first stroke more.
        Pos at, head;
        // The objects are told apart by the points in their path, not by their order in the text,
        // which depends on where each was anchored.
        for (const auto& o : scribola_engine::cmd::objects::all_objects(s))
            (o.object.as<InlineObject::Shape>()->freeform->paths.front().pts.size() == 3 ? head : at) = o.pos;
        // In rows without a head the second pair points at the first stroke again with a change
        // that does nothing.
        for (const auto& [where, change] : {std::pair{at, c.change}, std::pair{c.with_head ? head : at, c.head_change}}) {
            auto para = s.document.para_mut(where.story, where.path);
            ASSERT_TRUE(para.ok());
            change(*para.value()->object_at_mut(where.off)->as<InlineObject::Shape>());
            para.value()->touch();
        }
        // The shapes were changed behind the commands' back, so the test itself marks the
        // paragraph as touched and moves the session's generation on before the lasso looks at the
        // page.
        s.generation++;
        runs(s, "draw.lasso", R"({"page": 0, "points": [[50, 50], [400, 50], [400, 300], [50, 300]]})");
        // Run directly, because some rows are meant to fail; the error is then checked to be the
        // one about shapes and not some other.
        auto r = s.run("draw.convertInk", support::NONE);
        bool arrow = false;
        if (r.ok()) {
            for (const auto& e : *r.value().get("converted")->as_array())
                arrow = arrow || e.get("shape")->get_string() == "arrow";
        } else {
            EXPECT_NE(r.error().text().find("none of the selected strokes looks like a shape"), std::string::npos)
                << r.error().text();
        }
        EXPECT_EQ(arrow, c.arrow);
        // A lone turned or mirrored stroke converts to nothing at all.
        if (!c.with_head) {
            EXPECT_FALSE(r.ok());
        }
    }
}

// A lasso selection remembers where its objects stand in the text. If it outlived an edit that
// moves them, the next lasso command could act on the wrong place, even when a command that
// changed nothing came in between.
TEST(Ink, LassoOfACommandThatChangedNothingEndsWithTheNextEdit) {
    support::use_test_fonts("objects-drawing-fonts");
    Session s(Document::from_text("Ink goes here over the text of the page"));
    s.selection = session::Selection::caret(Pos::body(0, 5));
    runs(s, "draw.pen", R"({"color": "FF0000"})");
    const auto r = runs(s, "draw.stroke",
                        R"({"page": 0, "points": [[100, 100], [300, 100], [300, 200], [100, 200]]})");
    ASSERT_TRUE(r.get("pos"));
    runs(s, "draw.lasso", R"({"page": 0, "points": [[50, 50], [400, 50], [400, 300], [50, 300]]})");
    // The stroke already has this colour: the document stays as it was.
    runs(s, "draw.lassoColor", R"({"color": "FF0000"})");
    // An edit before the stroke moves it; what the lasso caught is gone with it.
    s.selection = session::Selection::caret(Pos::body(0, 0));
    runs(s, "text.insert", R"({"text": "x"})");
    // The stroke is still in the paragraph after the refusal, so nothing was deleted at the
    // position it used to have.
    EXPECT_EQ(fails_with(s, "draw.lassoDelete", "{}"), "nothing is selected with the lasso");
    const auto& objects = s.document.body[0]->para()->objects;
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_NE(objects[0].as<InlineObject::Shape>(), nullptr);
}

// First a canvas whose one member follows each change of size, then WordArt, where the shape holds
// the warp and a separate story holds the text and its effects.
TEST(CanvasAndWordArt, MembersScaleAndEffects) {
    Session s(Document::from_text("ab"));
    s.selection = session::Selection::caret(Pos::body(0, 1));
    runs(s, "insert.canvas", R"({"fill": "EEEEEE", "width": 5})");
    const auto canvas = [&] { return drawn_at(s, Pos::body(0, 1))->as<InlineObject::Group>(); };
    ASSERT_TRUE(canvas() && canvas()->canvas);
    // A width of 5 is raised to the least a frame may have, 9; expanding by 191 then gives exactly
    // 200.
    EXPECT_EQ(canvas()->w, 9);
    runs(s, "canvas.expand", R"({"by": 191})");
    EXPECT_EQ(canvas()->w, 200);
    // The next shape goes inside the selected canvas, centred.
    runs(s, "insert.shape", R"({"kind": "ellipse", "width": 100, "height": 100})");
    ASSERT_EQ(canvas()->children.size(), 1u);
    // (200 − 100) / 2 = 50. Scaling by 2 doubles the frame, the member's offset and its size
    // alike, so it stays centred.
    EXPECT_EQ(canvas()->children[0].x, 50);
    runs(s, "canvas.scale", R"({"factor": 2})");
    EXPECT_EQ(canvas()->w, 400);
    EXPECT_EQ(canvas()->children[0].x, 100);
    EXPECT_EQ(canvas()->children[0].obj.as<InlineObject::Shape>()->w, 200);
    EXPECT_EQ(fails_with(s, "canvas.scale", R"({"factor": 20})"), "bad parameters: `factor` must be between 0.1 and 10");
    EXPECT_EQ(fails_with(s, "canvas.member", R"({"index": 4})"), "bad parameters: no member 4 (the canvas has 1)");
    runs(s, "canvas.fit");
    // Fit moves the drawing to the canvas's corner and takes the frame to its size: a member 200
    // wide that stood at 100 leaves a canvas 200 wide.
    EXPECT_EQ(canvas()->children[0].x, 0);
    EXPECT_EQ(canvas()->w, 200);

    // WordArt: a text box story with the style's effects, bold 36 pt.
    Session w(Document::from_text("ab"));
    w.selection = session::Selection::caret(Pos::body(0, 2));
    EXPECT_EQ(fails_with(w, "insert.wordArt", R"({"style": "wild"})"), "bad parameters: unknown WordArt style `wild`");
    EXPECT_EQ(fails_with(w, "insert.wordArt", R"({"transform": "textSpiral"})"),
              "bad parameters: unknown text warp `textSpiral`");
    const auto made = runs(w, "insert.wordArt", R"({"text": " Hello\tworld ", "transform": "textArchUp"})");
    const auto id = std::uint32_t(made.get("story")->get_number().u64());
    const auto& para = *w.document.parts.at(id).blocks[0]->para();
    // The outer spaces are trimmed and the tab is dropped without a space in its place, so the two
    // words run together.
    EXPECT_EQ(para.text, "Helloworld");
    ASSERT_TRUE(para.runs.at(0).props.rare->text_effects);
    EXPECT_EQ(para.runs[0].props.size, 36);
    const auto* box = drawn_at(w, Pos::body(0, 2))->as<InlineObject::Shape>();
    ASSERT_TRUE(box && box->extra.warp);
    // This arch makes the box half as high as it is wide, whatever width the text came to.
    EXPECT_FLOAT_EQ(box->h, box->w * 0.5f);
    // Effects on the whole box with the caret inside it; the fill and outline commands.
    runs(w, "wordArt.textFill", R"({"fill": {"gradient": ["FF0000", "bad", "0000FF"]}})");
    const auto& fx = *w.document.parts.at(id).blocks[0]->para()->runs[0].props.rare->text_effects;
    const auto& grad = std::get<scribola_doc::wordart::GradientTextFill>(fx.fill->kind);
    // The stop that isn't a colour is left out and the two good ones are kept, the last one at
    // 100.
    ASSERT_EQ(grad.stops.size(), 2u);
    EXPECT_EQ(grad.stops[1].pos, 100);
    EXPECT_EQ(fails_with(w, "wordArt.textOutline", R"({"outline": "nope"})"), "bad parameters: `outline`: a colour");
    EXPECT_EQ(fails_with(w, "format.textEffects", R"({"shadow": 5})"),
              "bad parameters: `shadow`: a preset name, an object or null");
    runs(w, "wordArt.transform", R"({"preset": "none"})");
    // `none` removes the warp from the shape instead of storing a warp of that name.
    EXPECT_FALSE(drawn_at(w, Pos::body(0, 2))->as<InlineObject::Shape>()->extra.warp);
}

// The frame never gets smaller than 9 × 9, and only members with a size (a
// bad offset or size read as 0) make up the drawing that fit and expand use.
TEST(CanvasAndWordArt, FrameLimitsAndMemberBounds) {
    using scribola_doc::para::GroupChild;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<GroupChild> members; // shapes of 5 × 5 unless changed
        const char* command;
        const char* args;
        float w, h; // the frame after it
    };
    // Three kinds of member: a shape with a size, a field, which has none, and a shape whose width
    // is no number.
    InlineObject square{InlineObject::Shape{}};
    square.as<InlineObject::Shape>()->w = square.as<InlineObject::Shape>()->h = 5;
    InlineObject unsized{InlineObject::Field{}};
    InlineObject bad = square;
    bad.as<InlineObject::Shape>()->w = nan;
    // Worked out from a 50 × 50 canvas: scaling by 0.1 gives 5, raised to 9. A square of 5 at x =
    // 100 reaches 105 and leaves the height at 50. In the last row the square reaches down to 65,
    // and the bad shape, read as 0 wide at 80, still takes the width to 80.
    const std::vector<Case> cases = {
        {"scaled below nine", {}, "canvas.scale", R"({"factor": 0.1})", 9, 9},
        {"fit to a small drawing", {{20, 30, square}}, "canvas.fit", "{}", 9, 9},
        {"fit to an empty canvas", {}, "canvas.fit", "{}", 50, 50},
        {"a member without a size takes no room", {{10, 10, square}, {300, 400, unsized}}, "canvas.fit", "{}", 9, 9},
        {"expand past the sized members only", {{100, 0, square}, {900, 900, unsized}}, "canvas.expand", R"({"by": 0})",
         105, 50},
        {"a bad offset or size counts as 0", {{nan, 60, square}, {80, 0, bad}}, "canvas.expand", R"({"by": 0})", 80, 65},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text("ab"));
        s.selection = session::Selection::caret(Pos::body(0, 1));
        runs(s, "insert.canvas", R"({"width": 50, "height": 50})");
        {
            auto para = s.document.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{0});
            ASSERT_TRUE(para.ok());
            // The members are put in place directly, since these offsets and sizes are not ones a
            // drawing command would store. The paragraph is then marked as changed.
            para.value()->object_at_mut(1)->as<InlineObject::Group>()->children = c.members;
            para.value()->touch();
        }
        runs(s, c.command, c.args);
        const auto* canvas = drawn_at(s, Pos::body(0, 1))->as<InlineObject::Group>();
        EXPECT_EQ(canvas->w, c.w);
        EXPECT_EQ(canvas->h, c.h);
        // The children's space is kept as wide as the frame. If the two came apart, the members
        // would be drawn stretched.
        EXPECT_EQ(canvas->ch_w, c.w);
    }
}

// The first session sets the look of one shape; the second links two text boxes, whose text lives
// in parts of its own while the shapes stand in the body.
TEST(ShapeText, OutlineEffectsDirectionAndLinks) {
    Session s(Document::from_text("ab"));
    s.selection = session::Selection::caret(Pos::body(0, 0));
    runs(s, "insert.shape", R"({"kind": "rectangle"})");
    const auto shape = [&] { return drawn_at(s, Pos::body(0, 0))->as<InlineObject::Shape>(); };
    runs(s, "shape.outline", R"({"color": "FF0000", "width": 100})");
    EXPECT_EQ(shape()->stroke, (scribola_doc::props::Rgb{255, 0, 0}));
    EXPECT_EQ(shape()->stroke_width, 72);
    runs(s, "shape.outline", R"({"color": null})");
    EXPECT_FALSE(shape()->stroke.has_value());
    // Removing the colour removes the line but not its width, which is there again when a colour
    // is set.
    EXPECT_EQ(shape()->stroke_width, 72);
    runs(s, "shape.effects", R"({"shadow": {"preset": "offsetLeft", "distance": 500}, "glow": 4})");
    EXPECT_EQ(shape()->effects.shadow->angle, 180);
    // The preset gives the angle, 180 for left, and the distance of 500 written beside it is cut
    // to 200.
    EXPECT_EQ(shape()->effects.shadow->distance, 200);
    EXPECT_EQ(shape()->effects.glow->size, 4);
    runs(s, "shape.effects", R"({"shadow": {"angle": -90}, "glow": null})");
    // An angle below zero comes round to 270. The glow is removed by an explicit null; a key left
    // out is another matter, as the outline's width above shows.
    EXPECT_EQ(shape()->effects.shadow->angle, 270);
    EXPECT_FALSE(shape()->effects.glow.has_value());
    // The answer: how many shapes changed and the last one's effects; the
    // reach stored for wrapping is half the blur plus the shadow's offset.
    const auto fx = runs(s, "shape.effects", R"({"shadow": {"blur": 4, "distance": 3, "angle": 0}})");
    EXPECT_EQ(jsonkit::to_string(fx).substr(0, 24), R"({"shapes":1,"effects":{")") << jsonkit::to_string(fx);
    EXPECT_EQ(fx.get("effects")->get("shadow")->get("blur")->get_number().f64(), 4) << jsonkit::to_string(fx);
    // Half the blur is 2, and angle 0 throws the shadow 3 to the right. The right side reaches 2 +
    // 3 = 5, the left 2 − 3, stopped at 0, and top and bottom keep 2.
    EXPECT_EQ(shape()->float_.effect, (std::array<float, 4>{0, 2, 5, 2}));
    EXPECT_EQ(fails_with(s, "shape.effects", R"({"shadow": 5})"),
              "bad parameters: `shadow`: a preset name, an object or null");
    EXPECT_EQ(fails_with(s, "shape.effects", R"({"shadow": "offsetSideways"})"),
              "bad parameters: unknown shadow preset `offsetSideways`");

    // Two text boxes: the first flows on into the empty second.
    Session t(Document::from_text("ab"));
    t.selection = session::Selection::caret(Pos::body(0, 0));
    const auto first = std::uint32_t(runs(t, "insert.textBox", R"({"text": "runs on"})").get("story")->get_number().u64());
    // The first box takes offsets 0 to 3, so a caret at 3 puts the second right after it, from 3
    // to 6.
    t.selection = session::Selection::caret(Pos::body(0, 3));
    const auto second = std::uint32_t(runs(t, "insert.textBox").get("story")->get_number().u64());
    const auto answer = [&](std::string_view id, std::string_view args) {
        return jsonkit::to_string(runs(t, id, args));
    };
    const std::string box2 = std::to_string(second);
    // The answers are compared from their start, so later fields can be added without breaking
    // this. The box named is the second, as the caret is inside it after the insert.
    EXPECT_EQ(answer("shape.textDirection", R"({"dir": "rotate90"})").find(R"({"textBox":)" + box2 + R"(,"body":{"vert":"vert")"),
              0u);
    EXPECT_EQ(t.document.parts.at(second).vert, "vert");
    // The page's text direction turns a targeted box the same way, and the
    // paragraph that shows it is laid out again.
    const auto stamp = t.document.body[0]->para()->rev;
    // With no value the command moves a box at `vert` on to `vert270`. The changed stamp on the
    // body paragraph is what tells the layout that the shape must be drawn again, since the
    // direction itself is stored in the box's part.
    EXPECT_EQ(answer("layout.textDirection", "{}").find(R"({"textBox":)" + box2 + R"(,"body":{"vert":"vert270")"), 0u);
    EXPECT_NE(t.document.body[0]->para()->rev, stamp);
    answer("layout.textDirection", R"({"value": "horizontal"})");
    EXPECT_EQ(t.document.parts.at(second).vert, "horz");
    EXPECT_EQ(fails_with(t, "shape.alignText", R"({"anchor": "side"})"), "bad parameters: unknown text alignment `side`");
    EXPECT_EQ(answer("shape.alignText", R"({"anchor": "middle"})").find(R"({"textBox":)" + box2 + R"(,"body":{)"), 0u);
    EXPECT_EQ(t.document.parts.at(second).anchor, "center");
    // Target 0 is the first box, which holds text; a box must be empty to take in another's flow.
    // Below, with the first box selected, the same target fails for another reason: it is the box
    // itself.
    EXPECT_EQ(fails_with(t, "shape.link", R"({"target": 0})"), "the text box to link to must be empty");
    t.selection = {Pos::body(0, 0), Pos::body(0, 3)};
    EXPECT_EQ(fails_with(t, "shape.link", R"({"target": 0})"),
              "a text box can't link to itself or to a box its text already runs through");
    // A box holding only white space, Unicode spaces too, counts as empty.
    ASSERT_TRUE(t.document
                    .insert_text(Pos{scribola_doc::StoryRef::part(second), scribola_doc::Path{0}, 0},
                                 "\u00A0\u3000", {})
                    .ok());
    EXPECT_EQ(answer("shape.link", R"({"target": 1})"),
              R"({"textBox":)" + std::to_string(first) + R"(,"next":)" + box2 + "}");
    EXPECT_EQ(t.document.parts.at(first).next, second);
    EXPECT_EQ(fails_with(t, "shape.link", R"({"target": 1})"),
              "not available: shape.link: this text box is already linked: break the link first");
    EXPECT_EQ(answer("shape.breakLink", "{}"), R"({"textBox":)" + std::to_string(first) + "}");
    EXPECT_FALSE(t.document.parts.at(first).next.has_value());

    // Deleting the second box's shape takes its text box along, and the
    // first box no longer names it.
    runs(t, "shape.link", R"({"target": 1})");
    // The link is made again because it was broken above. The check that follows needs a link to
    // lose.
    ASSERT_EQ(t.document.parts.at(first).next, second);
    t.selection = {Pos::body(0, 3), Pos::body(0, 6)};
    runs(t, "text.delete");
    EXPECT_FALSE(t.document.parts.count(second));
    ASSERT_TRUE(t.document.parts.count(first));
    EXPECT_FALSE(t.document.parts.at(first).next.has_value());
    runs(t, "edit.undo");
    EXPECT_TRUE(t.document.parts.count(second)) << "undo brings the box back";
    // One undo brings back the part and the link that pointed to it, so both were changed in the
    // same step.
    EXPECT_EQ(t.document.parts.at(first).next, second);
}

// An object can be moved in two ways: to a place in the text, where it stays in line, or to a
// point of the page, where it floats. The test takes one shape through both and checks that each
// refuses what belongs to the other.
TEST(Arrange, BoundsMoveAndCopyOnThePage) {
    support::use_test_fonts("objects-drawing-fonts");
    Document d = Document::from_text("first paragraph");
    // Splits the text into "first" and " paragraph". The shape then goes in at the start of the
    // first, in bold, so that its run's formatting can be followed.
    ASSERT_TRUE(d.split_paragraph(Pos::body(0, 5)).ok());
    InlineObject::Shape sh;
    sh.w = 2, sh.h = 40;
    scribola_doc::CharProps bold;
    bold.bold = true;
    ASSERT_TRUE(d.insert_object(Pos::body(0, 0), sh, bold).ok());
    Session s(std::move(d));
    // The formatting of the run that holds the placeholder at `p`.
    const auto held_bold = [&](const Pos& p) {
        // Adds up the lengths of the runs until one reaches past the offset: with runs of 3 and 5,
        // offset 3 belongs to the second. Formatting that isn't set counts as not bold.
        const auto* para = s.document.para_at(p);
        std::size_t from = 0;
        for (const auto& run : para->runs) {
            if (p.off < from + run.len)
                return run.props.bold.value_or(false);
            from += run.len;
        }
        return false;
    };
    s.selection = {Pos::body(0, 0), Pos::body(0, 3)};
    EXPECT_EQ(fails_with(s, "arrange.bounds", R"({"x": 5})"), "bad parameters: `x` and `y` go together");
    // Moved by a text position it stays in line, in its run's formatting;
    // too thin, it grows to 4 pt.
    auto r = runs(s, "arrange.bounds", R"({"to": {"block": 1, "off": 2}})");
    EXPECT_EQ(s.selection.anchor, Pos::body(1, 2));
    EXPECT_EQ(drawn_at(s, Pos::body(1, 2))->as<InlineObject::Shape>()->w, 4);
    EXPECT_TRUE(held_bold(Pos::body(1, 2)));
    // Dropped at a page point it floats, anchored in the paragraph under it,
    // with no formatting of its own.
    r = runs(s, "arrange.bounds", R"({"x": -500, "y": 75, "width": 30})");
    // The answer's position is used because the anchor depends on where the lines fall. A y of 75
    // is just below the 72 pt margin, inside the first paragraph.
    const Pos at = *cmd::parse_pos(*r.get("pos"));
    EXPECT_EQ(at.path, scribola_doc::Path{0});
    EXPECT_FALSE(held_bold(at));
    const auto* moved = drawn_at(s, at)->as<InlineObject::Shape>();
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved->float_.wrap, scribola_doc::para::WrapMode::Inline);
    EXPECT_EQ(moved->float_.h_rel, scribola_doc::para::RelativeFrom::Column);
    EXPECT_EQ(moved->w, 30);
    EXPECT_EQ(fails_with(s, "arrange.bounds", R"({"to": {"block": 0, "off": 0}})"),
              "bad parameters: `to` places an In Line with Text object; move a floating one by `x` and `y`");
    // A copy lands at its own point; the original stays.
    runs(s, "arrange.copyTo", R"({"x": 300, "y": 300})");
    EXPECT_EQ(scribola_engine::cmd::objects::all_objects(s).size(), 2u);
    EXPECT_EQ(fails_with(s, "arrange.copyTo", R"({"x": 300})"), "bad parameters: `x` and `y` are required");
}

// With conversion switched on, a stroke becomes a shape as soon as it is drawn. The second stroke
// must then find the line the first one left and replace both by one arrow, so a single object
// remains.
TEST(Ink, LiveConversionJoinsAShaftAndAHead) {
    support::use_test_fonts("objects-drawing-fonts");
    Session s(Document::from_text("Ink to shape joins the strokes drawn over this text"));
    runs(s, "draw.inkToShape", R"({"value": true})");
    auto r = runs(s, "draw.stroke", R"({"page": 0, "points": [[100, 100], [150, 100], [200, 100]]})");
    EXPECT_EQ(r.get("shape")->get_string(), "line");
    r = runs(s, "draw.stroke", R"({"page": 0, "points": [[185, 88], [200, 100], [185, 112]]})");
    EXPECT_EQ(r.get("shape")->get_string(), "arrow");
    const auto all = scribola_engine::cmd::objects::all_objects(s);
    ASSERT_EQ(all.size(), 1u);
    const auto* arrow = all[0].object.as<InlineObject::Shape>();
    EXPECT_EQ(arrow->kind, scribola_doc::drawing::ShapeKind::StraightConnector);
    EXPECT_TRUE(arrow->extra.arrow_end);
    // A highlighter stroke is never converted.
    r = runs(s, "draw.stroke", R"({"page": 0, "tool": "highlighter", "points": [[100, 300], [300, 300]]})");
    // The points form a perfect line that the pen would turn into a shape, so the null comes from
    // the tool and not from the figure.
    EXPECT_TRUE(r.get("shape")->is_null());

    // Hidden ink is not converted: the two strokes stay two.
    Session h(Document::from_text("Ink to shape joins the strokes drawn over this text"));
    runs(h, "draw.inkToShape", R"({"value": true})");
    runs(h, "review.hideInk", R"({"value": true})");
    runs(h, "draw.stroke", R"({"page": 0, "points": [[100, 100], [150, 100], [200, 100]]})");
    r = runs(h, "draw.stroke", R"({"page": 0, "points": [[185, 88], [200, 100], [185, 112]]})");
    // Compared as written text, because the answer may hold a name or null here; all that matters
    // is that it isn't an arrow.
    EXPECT_NE(jsonkit::to_string(*r.get("shape")), R"("arrow")");
    EXPECT_EQ(scribola_engine::cmd::objects::all_objects(h).size(), 2u);
}

// Replay is a switch in the session. Turned on, it answers with the strokes to play; turned off,
// with an empty list; and a refusal must not leave it on.
TEST(Ink, ReplayListsTheStrokesInDrawingOrder) {
    support::use_test_fonts("objects-drawing-fonts");
    Session s(Document::from_text("Ink is replayed in the order it was drawn"));
    EXPECT_EQ(fails_with(s, "draw.replay", "{}"), "there is no ink to replay");
    EXPECT_FALSE(s.ink_tools.replaying);
    runs(s, "draw.stroke", R"({"page": 0, "points": [[100, 100], [140, 130], [200, 100]]})");
    runs(s, "draw.pencil", "{}");
    runs(s, "draw.stroke", R"({"page": 0, "tool": "pencil", "points": [[100, 300], [300, 320]]})");
    const auto on = runs(s, "draw.replay", "{}");
    EXPECT_EQ(on.get("replaying")->get_bool(), true);
    const auto& strokes = *on.get("strokes")->as_array();
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].get("order")->get_number().u64(), 1u);
    EXPECT_EQ(strokes[0].get("tool")->get_string(), "pen");
    // The count is of the points as drawn, 3 and 2, and the order numbers start at 1.
    EXPECT_EQ(strokes[0].get("points")->get_number().u64(), 3u);
    EXPECT_EQ(strokes[0].get("page")->get_number().u64(), 0u);
    EXPECT_EQ(strokes[1].get("order")->get_number().u64(), 2u);
    EXPECT_EQ(strokes[1].get("tool")->get_string(), "pencil");
    EXPECT_EQ(strokes[1].get("points")->get_number().u64(), 2u);
    // Called again without a value, the command turns replay off.
    const auto off = runs(s, "draw.replay", "{}");
    EXPECT_EQ(off.get("replaying")->get_bool(), false);
    EXPECT_TRUE(off.get("strokes")->as_array()->empty());
    // Hidden ink has nothing to replay, and the state stays as it was.
    runs(s, "review.hideInk", R"({"value": true})");
    EXPECT_EQ(fails_with(s, "draw.replay", R"({"value": true})"), "there is no ink to replay");
    EXPECT_FALSE(s.ink_tools.replaying);
}

// The size is known from the header alone, so the refusal must come before any pixels are decoded.
// Afterwards the picture is the same entry and the document doesn't count as changed.
TEST(PictureFx, RefusesPicturesPastTheDecodeBudget) {
    // A header of 30000 × 30000 RGBA pixels: 3.6 GB decoded, past the budget.
    std::string png = "\x89PNG\r\n\x1a\n", ihdr;
    png_be32(ihdr, 30000);
    png_be32(ihdr, 30000);
    // Depth 8, colour type 6 and three zeros. The length of 5 is given because the string would
    // otherwise end at its first zero byte.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    png_chunk(png, "IHDR", ihdr);
    // A complete zlib stream of no data: two header bytes, one empty last block of five bytes, and
    // the checksum 1 in four, 11 in all.
    png_chunk(png, "IDAT", std::string("\x78\x01\x01\x00\x00\xff\xff\x00\x00\x00\x01", 11));
    png_chunk(png, "IEND", "");
    Session s(picture_doc(png));
    pick_picture(s);
    const std::string before = drawn_at(s, Pos::body(0, 1))->as<InlineObject::Image>()->media;
    for (const char* id : {"picture.corrections", "picture.style", "picture.compress"})
        EXPECT_EQ(fails_with(s, id, "{}"), "picture is too large to edit") << id;
    EXPECT_EQ(drawn_at(s, Pos::body(0, 1))->as<InlineObject::Image>()->media, before);
    EXPECT_FALSE(s.modified);
}

// The caret is in the box's own story, which says nothing about the shape that shows it. That
// shape stands in a header part, so a search through the body alone would not find it.
TEST(ShapeText, ATextBoxInAHeaderIsFoundFromItsCaret) {
    Document d = Document::from_text("ab");
    scribola_doc::Paragraph inside;
    inside.text = "inside";
    // A paragraph built by hand needs a run as long as its text, as the commands look up
    // formatting by adding up run lengths.
    inside.runs.push_back({inside.text.size(), {}});
    const auto box = d.add_part(scribola_doc::PartKind::TextBox, {scribola_doc::para_block(inside)});
    InlineObject::Shape sh;
    sh.kind = scribola_doc::graphic::ShapeKind::TextBox;
    sh.w = 100;
    sh.h = 40;
    // The one link between the shape and its text: the shape names the part, while the part does
    // not name the shape.
    sh.story = box;
    scribola_doc::Paragraph head;
    ASSERT_TRUE(head.insert_object(0, InlineObject(sh), {}));
    const auto header_id = d.add_part(scribola_doc::PartKind::Header, {scribola_doc::para_block(head)});
    Session s(std::move(d));
    s.selection = session::Selection::caret(Pos{scribola_doc::StoryRef::part(box), scribola_doc::Path{0}, 2});
    runs(s, "shape.textDirection", R"({"dir": "rotate90"})");
    EXPECT_EQ(s.document.parts.at(box).vert, "vert");
    // WordArt's warp reaches the header's box from its caret too.
    runs(s, "wordArt.transform", R"({"preset": "textArchUp"})");
    // The direction was stored in the box's part, but the warp belongs to the shape, so it is
    // looked for in the header's paragraph.
    const auto& header = s.document.parts.at(header_id).blocks[0]->para()->objects;
    ASSERT_EQ(header.size(), 1u);
    const auto& warp = header[0].as<InlineObject::Shape>()->extra.warp;
    ASSERT_TRUE(warp);
    EXPECT_EQ(warp->preset, "textArchUp");
}

// WordArt is as wide as its shaped text: pairs that kern take less room than
// the same letters unpaired. White space of every kind is trimmed.
TEST(CanvasAndWordArt, WordArtWidthOfTheShapedText) {
    support::use_test_fonts("objects-drawing-fonts");
    const auto made = [](const char* text) {
        Session s(Document::from_text("ab"));
        s.selection = session::Selection::caret(Pos::body(0, 2));
        const auto id = std::uint32_t(
            runs(s, "insert.wordArt", jsonkit::to_string(jsonkit::Value(jsonkit::Object{{"text", text}})))
                .get("story")
                ->get_number()
                .u64());
        // The session ends with the lambda, so the width and the text are returned as copies.
        return std::pair{drawn_at(s, Pos::body(0, 2))->as<InlineObject::Shape>()->w,
                         s.document.parts.at(id).blocks[0]->para()->text};
    };
    const auto [kerned, kerned_text] = made("AVAVAVAVAVAV");
    const auto [apart, apart_text] = made("AAAAAAVVVVVV");
    // Both texts have six of each letter. The first has eleven places where A and V meet and the
    // second has one, so the first must come out more than 1 pt narrower.
    EXPECT_LT(kerned, apart - 1);
    EXPECT_EQ(made("\u00A0\u2003Hello\u00A0").second, "Hello");
}

// A shape in a header dropped at a point of the page stays in the header,
// anchored in the header paragraph that begins above the point.
TEST(Arrange, AShapeInAHeaderMovedByAPointStaysInItsHeader) {
    support::use_test_fonts("objects-drawing-fonts");
    Document d = Document::from_text("body one\nbody two\nbody three");
    InlineObject::Shape sh;
    sh.w = 20, sh.h = 10;
    sh.float_.wrap = scribola_doc::para::WrapMode::Square;
    sh.float_.h_rel = sh.float_.v_rel = scribola_doc::para::RelativeFrom::Page;
    sh.float_.x = 200, sh.float_.y = 20;
    scribola_doc::Paragraph first, second;
    ASSERT_TRUE(first.insert_object(0, InlineObject(sh), {}));
    second.text = "second header line";
    second.runs.push_back({second.text.size(), {}});
    const auto header = d.add_part(scribola_doc::PartKind::Header,
                                   {scribola_doc::para_block(first), scribola_doc::para_block(second)});
    // Adding the part is not enough: the section must name it as its header for it to be laid out
    // and have a place on the page.
    d.last_section.mut().headers.default_ = header;
    Session s(std::move(d));
    const scribola_doc::StoryRef story = scribola_doc::StoryRef::part(header);
    s.selection = {Pos{story, scribola_doc::Path{0}, 0}, Pos{story, scribola_doc::Path{0}, 3}};
    // Far below the header's lines: the last header paragraph that begins
    // above the point, never a body one.
    auto r = runs(s, "arrange.bounds", R"({"x": 100, "y": 300})");
    const Pos at = *cmd::parse_pos(*r.get("pos"));
    EXPECT_EQ(at.story, story);
    EXPECT_EQ(at.path, scribola_doc::Path{1});
    const auto* moved = drawn_at(s, at);
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(moved->as<InlineObject::Shape>(), nullptr);
    EXPECT_EQ(moved->as<InlineObject::Shape>()->float_.v_rel, scribola_doc::para::RelativeFrom::Paragraph);
}

namespace drawing_test {

// Three paragraphs, the second beginning page 2.
Document two_pages() {
    Document d = Document::from_text("one\ntwo\nthree");
    auto p = d.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{1});
    EXPECT_TRUE(p.ok());
    // The paragraph is changed directly, so it is marked as touched for the layout to take notice.
    p.value()->props.page_break_before = true;
    p.value()->touch();
    return d;
}

std::optional<cmd::objects::PlacedObject> placed_at(Session& s, const Pos& at) {
    // The layout is held in a variable while its pages are searched. With no layout or no pages
    // the result is empty instead of a crash.
    const auto layout = s.layout();
    const auto* pages = layout ? session::pages_of(*layout) : nullptr;
    return pages ? cmd::objects::find_placed(s, *pages, at, 0) : std::nullopt;
}

} // namespace drawing_test

// Each member is checked on its own (in line with text, laid out) before
// the members' pages are compared.
TEST(Arrange, GroupingChecksEveryMemberBeforeTheirPages) {
    support::use_test_fonts("objects-drawing-fonts");
    Document d = two_pages();
    ASSERT_TRUE(d.insert_object(Pos::body(0, 0), floating_rect(100, 100), {}).ok());
    ASSERT_TRUE(d.insert_object(Pos::body(1, 0), floating_rect(100, 100), {}).ok());
    InlineObject::Shape inline_rect;
    inline_rect.w = 20, inline_rect.h = 10;
    ASSERT_TRUE(d.insert_object(Pos::body(2, 0), inline_rect, {}).ok());
    Session s(std::move(d));
    // The first shape is on page 1, the second on page 2 and the third in line on page 2. Grouping
    // fails on two counts, and the answer must be the one about the member in line.
    s.selection = {Pos::body(0, 0), Pos::body(0, 3)};
    runs(s, "select.addObject", R"({"objects": [1, 2]})");
    EXPECT_EQ(fails_with(s, "arrange.group", "{}"),
              "not available: objects in line with text can't be grouped: choose a text wrapping for them first");
}

// Placing asks for the object's own place on a page: a hidden one has none.
TEST(Arrange, AHiddenObjectIsNotPlacedOnThePage) {
    support::use_test_fonts("objects-drawing-fonts");
    Document d = two_pages();
    InlineObject::Shape hidden = floating_rect(100, 100);
    hidden.float_.hidden = true;
    ASSERT_TRUE(d.insert_object(Pos::body(0, 1), hidden, {}).ok());
    Session s(std::move(d));
    s.selection = {Pos::body(0, 1), Pos::body(0, 4)};
    EXPECT_EQ(fails_with(s, "arrange.bounds", R"({"x": 100, "y": 100, "page": 1})"), "the object isn't laid out");

    // A page that only carries on a paragraph begun before it anchors to its
    // nearest line, which would place the hidden object all the same.
    std::string words;
    // 1500 words in one paragraph fill more than a page, so page index 1 begins in the middle of
    // it. The check of the page count below makes sure of that.
    for (int i = 0; i < 1500; ++i)
        words += "word ";
    Document one = Document::from_text(words);
    ASSERT_TRUE(one.insert_object(Pos::body(0, 1), hidden, {}).ok());
    Session carried(std::move(one));
    const auto lay = carried.layout();
    ASSERT_GT(session::pages_of(*lay)->pages.size(), 1u);
    carried.selection = {Pos::body(0, 1), Pos::body(0, 4)};
    EXPECT_EQ(fails_with(carried, "arrange.bounds", R"({"x": 100, "y": 100, "page": 1})"),
              "the object isn't laid out");
}

// A page that is no whole number leaves the object on its own page; a
// whole one written as a float is that page.
TEST(Arrange, BoundsTakeOnlyAWholePage) {
    support::use_test_fonts("objects-drawing-fonts");
    struct Case {
        const char* page;
        std::size_t on;
    };
    // Kept as text so that the number reaches the command exactly as written; pages count from 0,
    // so `1.0` is the second page.
    const std::vector<Case> cases = {{"1.5", 0}, {"1.0", 1}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Document d = two_pages();
        ASSERT_TRUE(d.insert_object(Pos::body(0, 1), floating_rect(100, 100), {}).ok());
        Session s(std::move(d));
        s.selection = {Pos::body(0, 1), Pos::body(0, 4)};
        const auto r = runs(s, "arrange.bounds", std::string(R"({"x": 150, "y": 150, "page": )") + c.page + "}");
        const auto at = placed_at(s, *cmd::parse_pos(*r.get("pos")));
        ASSERT_TRUE(at);
        EXPECT_EQ(at->page, c.on);
    }
}

// Corrections keep their fractions: brightness 50.9 adds trunc(129.795),
// contrast 0.5 is a change.
TEST(PictureFx, CorrectionsKeepTheirFractions) {
    struct Case {
        const char* args;
        std::uint8_t grey;
    };
    // 100 + 129 = 229; cut to 50 first, the brightness would add 127 and give 227. Grey 100 lies
    // below the middle, so a little more contrast darkens it to 99, where a contrast cut to 0
    // would leave it at 100.
    const std::vector<Case> cases = {{R"({"brightness": 50.9})", 229}, {R"({"contrast": 0.5})", 99}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(picture_doc(solid_png(2, 2, {100, 100, 100, 255})));
        pick_picture(s);
        runs(s, "picture.corrections", c.args);
        EXPECT_EQ(px_at(shown_pixels(s), 0, 0)[0], c.grey);
    }
}

// A dragged end looks at every shape placed on the page, one in line with
// text too.
TEST(ShapeFormat, ADraggedEndGluesToAShapeInLineWithText) {
    support::use_test_fonts("objects-drawing-fonts");
    Document d = Document::from_text("connect these shapes");
    InlineObject::Shape inline_rect;
    inline_rect.w = 100, inline_rect.h = 60;
    ASSERT_TRUE(d.insert_object(Pos::body(0, 0), inline_rect, {}).ok());
    InlineObject::Shape conn = floating_rect(300, 300);
    conn.float_.wrap = scribola_doc::para::WrapMode::InFrontOfText;
    conn.kind = scribola_doc::drawing::ShapeKind::StraightConnector;
    ASSERT_TRUE(d.insert_object(Pos::body(0, 6), conn, {}).ok());
    Session s(std::move(d));
    // A shape in line gets its place from the layout, so the point to drop on is worked out from
    // its placed box and not from fixed numbers.
    const auto box = placed_at(s, Pos::body(0, 0));
    ASSERT_TRUE(box);
    s.selection = {Pos::body(0, 6), Pos::body(0, 9)};
    // Just right of the left middle site (whole points: the test runs under a
    // locale whose decimal mark is a comma).
    runs(s, "shape.connect", R"({"end": {"x": )" + std::to_string(std::lround(box->rect.x + 2)) + R"(, "y": )" +
                                 std::to_string(std::lround(box->rect.y + box->rect.height / 2)) + "}}");
    const auto* cs = drawn_at(s, Pos::body(0, 6))->as<InlineObject::Shape>();
    ASSERT_TRUE(cs->extra.end);
    EXPECT_EQ(cs->extra.end->id, drawn_at(s, Pos::body(0, 0))->as<InlineObject::Shape>()->extra.id);
}

// The argument texts tell the whole of what the commands take.
TEST(ShapeFormat, ArgumentTextsAreWhole) {
    // The registry is held in a variable because the two pointers lead into it.
    const auto reg = cmd::registry();
    const auto* connect = reg.get("shape.connect");
    const auto* fill = reg.get("shape.fill");
    ASSERT_TRUE(connect && fill);
    EXPECT_TRUE(std::string_view(connect->params).ends_with(
        R"({"x": pt, "y": pt, "page"?: n} (drag the end there: it glues to a shape's site within 12 pt, else stays free there) | null (unglue))"))
        << connect->params;
    EXPECT_TRUE(std::string_view(fill->params).ends_with(
        "applies to every selected shape, text box and canvas background)"))
        << fill->params;
}

// Ink and pictures in line with text stand on the page as much as floating
// ones: the lasso catches them, and moving what it caught says why not.
TEST(Ink, TheLassoCatchesWhatStandsInLineWithText) {
    support::use_test_fonts("objects-drawing-fonts");
    Session s(Document::from_text("Ink goes here over the text of the page"));
    s.selection = session::Selection::caret(Pos::body(0, 5));
    const auto r = runs(s, "draw.stroke", R"({"page": 0, "points": [[100, 100], [200, 100], [200, 150]]})");
    const Pos at = *cmd::parse_pos(*r.get("pos"));
    // Wrapping works on a selected object, so the stroke's three bytes are selected before it is
    // put in line.
    s.selection = {at, Pos{at.story, at.path, at.off + 3}};
    runs(s, "arrange.wrap", R"({"wrap": "inline"})");
    // The outline follows the edges of a 612 × 792 page, so the stroke is inside it wherever the
    // line puts it.
    const auto whole_page = R"({"page": 0, "points": [[0, 0], [612, 0], [612, 792], [0, 792]]})";
    EXPECT_EQ(runs(s, "draw.lasso", whole_page).get("count")->get_number().u64(), 1u);
    EXPECT_EQ(fails_with(s, "draw.lassoMove", R"({"dx": 5, "dy": 5})"), "nothing selected can be moved");
}

// Indexes past every page, pen or member saturate: the refusal names the
// largest index, not a wrapped one.
TEST(Ink, IndexesPastEverythingSaturate) {
    support::use_test_fonts("objects-drawing-fonts");
    Session s(Document::from_text("ab"));
    // The index given becomes the largest 64-bit number, 2 to the power 64 less 1. Page and member
    // are looked up in the same way and refuse with that same number.
    EXPECT_EQ(fails_with(s, "draw.stroke", R"({"page": 1e300, "points": [[1, 2]]})"),
              "bad parameters: no page 18446744073709551615");
    s.selection = session::Selection::caret(Pos::body(0, 1));
    runs(s, "insert.canvas", "{}");
    EXPECT_EQ(fails_with(s, "canvas.member", R"({"index": 1e300})"),
              "bad parameters: no member 18446744073709551615 (the canvas has 0)");
}

// The canvas commands want the canvas itself selected, not a caret beside it.
TEST(CanvasAndWordArt, ACaretBesideACanvasSelectsNoCanvas) {
    Session s(Document::from_text("ab"));
    s.selection = session::Selection::caret(Pos::body(0, 1));
    runs(s, "insert.canvas", "{}");
    // The canvas runs from 1 to 4, so this caret touches its end without selecting it.
    s.selection = session::Selection::caret(Pos::body(0, 4));
    EXPECT_EQ(fails_with(s, "canvas.fit", "{}"), "not available: canvas.fit: select a drawing canvas first");
}
