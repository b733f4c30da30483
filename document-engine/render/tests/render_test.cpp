/*
 * Checks page rendering from three sides: colour and size arithmetic against fixed numbers, PNG
 * output by decoding it again, and whole pages against the PDF exported from the same layout. The
 * page tests build a document, lay it out with a cache of their own, and hand that one layout to
 * the exporter and to `render_page`. Poppler's command line tools then turn the PDF back into
 * pixels or text to compare with. Tests that lay out text choose the fonts before anything else,
 * and a tool that can't run shows up as a failed expectation, not as a skipped test.
 */
#include "scribola_render/render.hpp"
#include "drevik_pdf_testing/pdf_peers.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>

#include "scribola_doc/document.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/page.hpp"
#include "scribola_pdf/export.hpp"

using namespace scribola_render;
using pdf_peers::run;
using pdf_peers::shell_quoted;
namespace fs = std::filesystem;

namespace {

void use_test_fonts() { pdf_peers::use_debian_fonts(); }

// A width of 0 marks a failed decode, so callers check the size before they index into `rgba`.
struct Decoded {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba; // straight alpha
};

// The sides are set only after the pixels have been read, and a failure halfway returns a fresh
// empty value, so a partly filled buffer never gets out.
Decoded decode_png(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Decoded d;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return d;
    // The format must be set between the two libpng calls: it asks for conversion to 8-bit RGBA,
    // and PNG_IMAGE_SIZE on the next line computes the buffer size from it.
    image.format = PNG_FORMAT_RGBA;
    d.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, d.rgba.data(), 0, nullptr)) return {};
    d.width = image.width;
    d.height = image.height;
    return d;
}

} // namespace

// The expected inks fit a lightness inversion that keeps the hue, followed by a lift into 51..255.
// Grey 128 turns into 127, then 51 + 127 * 0.8 = 152; pure red keeps its lightness, so only its
// zeros rise to 51. The backgrounds fit a plain scaling of each channel into 16..74: 128 gives 16
// + 128 * 58 / 255 = 45.
TEST(Ink, DarkModeColours) {
    RenderOptions light, dark;
    dark.dark = true;
    struct Case {
        Rgb in, ink, bg;
    } cases[] = {
        {{0, 0, 0}, {255, 255, 255}, {16, 16, 16}},
        {{255, 255, 255}, {51, 51, 51}, {74, 74, 74}},
        {{128, 128, 128}, {152, 152, 152}, {45, 45, 45}},
        {{255, 0, 0}, {255, 51, 51}, {74, 16, 16}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(dark.ink(c.in), c.ink);
        EXPECT_EQ(dark.ink_bg(c.in), c.bg);
        EXPECT_EQ(light.ink(c.in), c.in);
        EXPECT_EQ(light.ink_bg(c.in), c.in);
        EXPECT_EQ(light.ink_text(c.in, Rgb{0, 0, 0}), c.in);
    }
    // Black text on white: inverted, it reads well on the darkened background.
    EXPECT_EQ(dark.ink_text({0, 0, 0}, Rgb{255, 255, 255}), (Rgb{255, 255, 255}));
    // Mid grey on mid grey reaches no contrast either way: white.
    EXPECT_EQ(dark.ink_text({120, 120, 120}, Rgb{200, 200, 200}), (Rgb{255, 255, 255}));
    // With no background given, black text gets the same white that `ink` gives it.
    EXPECT_EQ(dark.ink_text({0, 0, 0}, std::nullopt), (Rgb{255, 255, 255}));
}

TEST(RenderSize, ScalesSidesAndBudget) {
    use_test_fonts();
    auto doc = scribola_doc::Document::new_();
    scribola_layout::Page page;
    page.width = 612;
    page.height = 792;
    RenderOptions o;
    // A scale that is zero, negative or not finite counts as 1, so the raster has one pixel a
    // point.
    for (float bad : {0.0f, -2.0f, INFINITY, NAN}) {
        auto r = render_page(doc, page, o, bad);
        EXPECT_EQ(r.width, 612u);
        EXPECT_EQ(r.height, 792u);
    }
    auto two = render_page(doc, page, o, 2);
    EXPECT_EQ(two.width, 1224u);
    EXPECT_EQ(two.height, 1584u);
    EXPECT_EQ(two.pixels.size(), 1224u * 1584 * 4);
    // Two limits are at work: 16000 pixels a side and 100 million in all. A square of 16000 has
    // 256 million, so both sides shrink by sqrt(100 / 256) = 0.625 to 10000. A single side that is
    // too long is cut on its own, as 20000 x 100 shows, and a side of 0 becomes 1.
    EXPECT_EQ(raster_size(16000, 16000), (std::pair<std::uint32_t, std::uint32_t>{10000, 10000}));
    EXPECT_EQ(raster_size(0, 5), (std::pair<std::uint32_t, std::uint32_t>{1, 5}));
    EXPECT_EQ(raster_size(20000, 100), (std::pair<std::uint32_t, std::uint32_t>{16000, 100}));
    page.height = INFINITY;
    EXPECT_EQ(render_page(doc, page, o, 1).height, 16000u);
}

TEST(RenderSize, PaperColourFillsTheRaster) {
    auto doc = scribola_doc::Document::new_();
    scribola_layout::Page page;
    page.width = 4;
    page.height = 3;
    RenderOptions o;
    o.paper = {10, 200, 30};
    auto r = render_page(doc, page, o, 1);
    for (std::size_t i = 0; i < r.pixels.size(); i += 4)
        ASSERT_EQ((std::array<int, 4>{r.pixels[i], r.pixels[i + 1], r.pixels[i + 2], r.pixels[i + 3]}),
                  (std::array<int, 4>{10, 200, 30, 255}));
    o.paper = {255, 255, 255};
    o.dark = true;
    auto d = render_page(doc, page, o, 1);
    // White paper in dark mode takes the value `ink` gives for white, 51, and not the 74 of
    // `ink_bg`.
    EXPECT_EQ(d.pixels[0], 51);
    EXPECT_EQ(d.pixels[3], 255);
}

TEST(Png, StraightAlphaAndOnlyTheCoreChunks) {
    Rendered r;
    r.width = 2;
    r.height = 2;
    // These are premultiplied pixels, 12 bytes where 2 x 2 needs 16.
    r.pixels = {64, 32, 0, 128, 10, 20, 30, 255, 0, 0, 0, 0}; // one pixel short
    auto png = r.to_png();
    ASSERT_FALSE(png.empty());
    std::string bytes(png.begin(), png.end());
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The signature takes 8 bytes and the chunk length 4, so the type stands at 12 and the
    // header's data start at 16. After two 4-byte sides come the bit depth at 24 and the colour
    // type at 25, where 6 means RGB with alpha.
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], 6);
    for (const char* chunk : {"tEXt", "zTXt", "iTXt", "pHYs", "gAMA"}) EXPECT_EQ(bytes.find(chunk), std::string::npos);
    auto d = decode_png(bytes);
    ASSERT_EQ(d.width, 2u);
    // Encoding divides the alpha out again: 64 * 255 / 128 rounds to 128 and 32 * 255 / 128 to 64.
    // The opaque pixel passes unchanged.
    EXPECT_EQ(std::vector<std::uint8_t>(d.rgba.begin(), d.rgba.begin() + 8),
              (std::vector<std::uint8_t>{128, 64, 0, 128, 10, 20, 30, 255}));
    // The pixel given as zeros and the one that was not given both decode as fully transparent.
    EXPECT_EQ(std::vector<std::uint8_t>(d.rgba.begin() + 8, d.rgba.end()), std::vector<std::uint8_t>(8, 0));
    pdf_peers::TempDir dir("scribola-render");
    auto path = dir.write("out.png", bytes);
    auto check = run("pngcheck " + shell_quoted(path));
    EXPECT_EQ(check.status, 0) << check.out;
}

TEST(RenderVsPdf, TextPageMatchesThePdfRasterised) {
    use_test_fonts();
    auto doc = scribola_doc::Document::from_text(
        "A heading of sorts\nThe quick brown fox jumps over the lazy dog, again and again, until the line "
        "wraps around to the next one.\nfi fl office \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D end");
    scribola_layout::LayoutCache cache;
    auto layout = scribola_layout::layout(doc, cache, {});
    // Rules of several styles and a shaded box beside the text.
    using Placed = scribola_layout::Placed;
    // The extra items go into the layout itself before it is exported, so the PDF and our raster
    // both draw them.
    auto& items = layout.pages[0].items;
    for (std::uint8_t dash = 0; dash < 9; ++dash) {
        const float y = 400 + dash * 14.0f;
        items.push_back(Placed{Placed::Rule{scribola_doc::props::Rgb{20, 40, 160}, 1.5f, dash, 0, {72, y}, {400, y}}});
    }
    items.push_back(Placed{Placed::Fill{{230, 200, 120}, 420, 400, 100, 60}});
    auto pdf = scribola_pdf::export_layout(doc, layout, {});
    ASSERT_TRUE(pdf);
    pdf_peers::TempDir dir("scribola-render");
    auto pdf_path = dir.write("page.pdf", *pdf);
    // PDF points are 1/72 inch, so 144 dpi gives two pixels a point, the same as the scale of 2
    // passed to `render_page` below.
    auto ran = run("pdftoppm -r 144 -png -f 1 -l 1 -singlefile " + shell_quoted(pdf_path) + ' ' +
                   shell_quoted(dir.path / "peer"));
    ASSERT_EQ(ran.status, 0) << ran.out;
    auto peer = decode_png(pdf_peers::read_file(dir.path / "peer.png"));
    auto ours_png = render_page(doc, layout.pages[0], RenderOptions{}, 2).to_png();
    auto ours = decode_png(std::string(ours_png.begin(), ours_png.end()));
    ASSERT_EQ(peer.width, ours.width);
    ASSERT_EQ(peer.height, ours.height);
    double sum = 0;
    std::size_t inked = 0;
    std::vector<std::uint8_t> diff(ours.rgba.size());
    for (std::size_t i = 0; i < ours.rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            int d = std::abs(int(ours.rgba[i + c]) - int(peer.rgba[i + c]));
            sum += d;
            // Stored inverted, so that places which agree come out white in the kept image and
            // differences show darker.
            diff[i + c] = std::uint8_t(255 - d);
        }
        diff[i + 3] = 255;
        // Dark pixels are counted because two blank pages would agree perfectly and pass on the
        // mean alone.
        if (ours.rgba[i] < 128) ++inked;
    }
    // Divides by the number of colour channels, three a pixel; alpha is left out of the sum as
    // well.
    const double mean = sum / (ours.rgba.size() / 4 * 3);
    EXPECT_GT(inked, 2000u); // the text is there
    // Two anti-aliasing rasterisers of the same outlines: under one level in 255 on average.
    EXPECT_LT(mean, 1.0) << "mean absolute difference " << mean;
    if (mean >= 1.0) {
        Rendered d{diff, ours.width, ours.height};
        auto kept = fs::temp_directory_path() / "scribola-render-diff.png";
        auto bytes = d.to_png();
        std::ofstream(kept, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        ADD_FAILURE() << "difference image kept at " << kept;
    }
}

// Bookmark and comment anchors stand in the paragraph text as U+FFFC but are
// not drawn: the page looks the same with them as without, and the PDF's
// text layer reads the same.
TEST(RenderVsPdf, AnchorsLeaveNoTraceInTextOrInk) {
    use_test_fonts();
    const std::string text = "Hello world, the office hours are here";
    using IO = scribola_doc::InlineObject;
    auto plain = scribola_doc::Document::from_text(text);
    auto marked = scribola_doc::Document::from_text(text);
    // The comma is at 11 and "hours" at 24, so bookmark "a" spans 0 to 11, comment 1 spans 6 to 24
    // and "_GoBack" 24 to 38. The first two overlap without nesting, and two anchors share offset
    // 24.
    const std::size_t word = text.find("hours"), comma = text.find(',');
    // From the end backwards, so that the offsets still hold.
    const std::pair<std::size_t, IO> anchors[] = {
        {text.size(), IO(IO::BookmarkEnd{"_GoBack"})}, {word, IO(IO::CommentEnd{1})},
        {word, IO(IO::BookmarkStart{"_GoBack"})},      {comma, IO(IO::BookmarkEnd{"a"})},
        {6, IO(IO::CommentStart{1})},                   {0, IO(IO::BookmarkStart{"a"})},
    };
    for (const auto& [off, obj] : anchors)
        ASSERT_TRUE(marked.insert_object(scribola_doc::Pos::body(0, off), obj, {}));

    pdf_peers::TempDir dir("scribola-anchors");
    struct Out {
        std::string text;
        Rendered page;
    };
    // Each document gets a fresh layout cache, so the second can't reuse the first one's results.
    // The lambda returns a value, which rules out ASSERT macros; hence the EXPECT followed by the
    // `if` before the PDF is dereferenced.
    auto both = [&](const scribola_doc::Document& doc, const char* name) {
        scribola_layout::LayoutCache cache;
        auto layout = scribola_layout::layout(doc, cache, {});
        Out out;
        auto pdf = scribola_pdf::export_layout(doc, layout, {});
        EXPECT_TRUE(pdf) << name;
        if (pdf)
            out.text = run("pdftotext " + shell_quoted(dir.write(name, *pdf)) + " -").out;
        out.page = render_page(doc, layout.pages[0], RenderOptions{}, 2);
        return out;
    };
    const Out a = both(plain, "plain.pdf"), b = both(marked, "marked.pdf");
    // Without this check, two empty extractions would satisfy the equality below.
    EXPECT_NE(a.text.find(text), std::string::npos) << a.text;
    // These bytes are U+FFFC in UTF-8.
    EXPECT_EQ(b.text.find("\xEF\xBF\xBC"), std::string::npos) << b.text;
    EXPECT_EQ(b.text, a.text);
    EXPECT_EQ(b.page.width, a.page.width);
    EXPECT_EQ(b.page.height, a.page.height);
    EXPECT_TRUE(b.page.pixels == a.page.pixels) << "the anchors changed the page's ink";
}

// A text box shape turned a quarter in its line: the page shows its text
// running down the turned shape, where unturned it runs across.
TEST(RenderPage, TurnedInlineShapeShowsItsTextTurned) {
    use_test_fonts();
    using IO = scribola_doc::InlineObject;
    // The width and height of the page's ink.
    auto ink = [](float rot) {
        auto doc = scribola_doc::Document::from_text("");
        scribola_doc::Blocks story;
        story.push_back(scribola_doc::para_block(scribola_doc::Paragraph::with_text("MMMMMMMMMMMM", {})));
        const auto box = doc.add_part(scribola_doc::PartKind::TextBox, story);
        IO::Shape shape;
        shape.kind = scribola_doc::drawing::ShapeKind::TextBox;
        shape.w = 200, shape.h = 40, shape.story = box;
        shape.float_.wrap = scribola_doc::para::WrapMode::Inline;
        shape.float_.rot = rot;
        EXPECT_TRUE(doc.insert_object(scribola_doc::Pos::body(0, 0), IO(shape), {}));
        scribola_layout::LayoutCache cache;
        auto layout = scribola_layout::layout(doc, cache, {});
        const auto page = render_page(doc, layout.pages.at(0), RenderOptions{}, 1);
        // The box starts inside out, with the minima at the page's sides and the maxima at 0, so a
        // page without ink keeps x1 below x0 and yields 0 x 0. That fails the strict comparisons
        // below, since 0 is not greater than 3 * 0.
        std::uint32_t x0 = page.width, y0 = page.height, x1 = 0, y1 = 0;
        for (std::uint32_t y = 0; y < page.height; ++y)
            for (std::uint32_t x = 0; x < page.width; ++x)
                if (page.pixels[(std::size_t(y) * page.width + x) * 4] < 128)
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        // Both ends are inked pixels, hence the + 1: columns 10 to 19 are 10 wide.
        return x1 >= x0 && y1 >= y0 ? std::pair<int, int>(x1 - x0 + 1, y1 - y0 + 1) : std::pair<int, int>(0, 0);
    };
    const auto [w0, h0] = ink(0);
    const auto [w90, h90] = ink(90);
    EXPECT_GT(w0, 3 * h0) << "unturned, the text runs across: " << w0 << " x " << h0;
    EXPECT_GT(h90, 3 * w90) << "turned, the text runs down: " << w90 << " x " << h90;
    EXPECT_NEAR(h90, w0, 3) << "the same text, turned";
}
