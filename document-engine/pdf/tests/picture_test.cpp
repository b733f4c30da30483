// Pictures in the PDF: photos passed through, pictures made once per
// export, grey boxes for what does not decode, metafiles as vectors, the page
// picture and the watermark; checked by the PDF tools.
#include "exporter.hpp"
#include "drevik_pdf_testing/pdf_peers.hpp"

#include <gtest/gtest.h>

#include <test_peer/warnings.hpp>

#include "scribola_geom/picture.hpp"
#include "scribola_metafile_testing/metafile_builders.hpp"
#include "scribola_render/render.hpp"

using namespace scribola_pdf;

namespace {

// A PNG of one straight RGBA colour.
std::vector<std::uint8_t> picture_png(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t i = 0; i < w * h; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    auto encoded = scribola_render::encode_png({w, h, 4, 8, pixels.data(), pixels.size()});
    return encoded.ok() ? std::move(encoded).value() : std::vector<std::uint8_t>{};
}

// A JPEG photograph made by an independent encoder (grey or colour).
std::string jpeg_of(const pdf_peers::TempDir& dir, const char* mode) {
    const auto path = dir.path / (std::string(mode) + ".jpg");
    const auto r = pdf_peers::run("/usr/bin/python3 -c \"from PIL import Image; Image.new('" + std::string(mode) +
                       "', (40, 30), " + (std::string(mode) == "L" ? "90" : "(200, 40, 10)") + ").save('" +
                       path.string() + "', quality=90)\"");
    EXPECT_EQ(r.status, 0) << r.out;
    return pdf_peers::read_file(path);
}

// PNG files made by an independent encoder: an RGB gradient of 30 x 20
// (red 8 x, green 12 y, blue 100) and a grey square of 10 at 77.
std::pair<std::string, std::string> plain_pngs(const pdf_peers::TempDir& dir) {
    const auto rgb = dir.path / "rows.png", grey = dir.path / "grey.png";
    const auto r = pdf_peers::run("/usr/bin/python3 -c \"from PIL import Image\n"
                                  "im = Image.new('RGB', (30, 20))\n"
                                  "im.putdata([(x * 8, y * 12, 100) for y in range(20) for x in range(30)])\n"
                                  "im.save('" + rgb.string() + "')\n"
                                  "Image.new('L', (10, 10), 77).save('" + grey.string() + "')\"");
    EXPECT_EQ(r.status, 0) << r.out;
    return {pdf_peers::read_file(rgb), pdf_peers::read_file(grey)};
}

Draw picture_item(std::string media, scribola_layout::display::Box rect, std::array<float, 4> crop = {}) {
    Draw::Picture p;
    p.data = std::move(media);
    p.rect = rect;
    p.crop = crop;
    return Draw{p};
}

std::size_t occurrences(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

// The lines of `pdfimages -list` after its two header lines.
std::vector<std::string> listed_images(const std::filesystem::path& pdf) {
    auto out = pdf_peers::run("pdfimages -list " + pdf_peers::shell_quoted(pdf)).out;
    std::vector<std::string> rows;
    std::istringstream in(out);
    std::string line;
    for (int i = 0; std::getline(in, line); ++i)
        if (i >= 2 && !line.empty()) rows.push_back(line);
    return rows;
}

std::string listed_column(const std::string& row, std::size_t n) {
    std::istringstream in(row);
    std::string v;
    for (std::size_t i = 0; i <= n && in >> v;) ++i;
    return v;
}

} // namespace

TEST(PdfPictures, PassedThroughOnceAndGreyWhenUndecodable) {
    pdf_peers::use_debian_fonts();
    pdf_peers::TempDir dir("scribola-pdf-pictures");
    auto doc = scribola_doc::Document::new_();
    const auto grey = jpeg_of(dir, "L"), colour = jpeg_of(dir, "RGB");
    doc.media["grey.jpg"] = scribola_doc::Bytes(std::vector<std::uint8_t>(grey.begin(), grey.end()));
    doc.media["colour.jpg"] = scribola_doc::Bytes(std::vector<std::uint8_t>(colour.begin(), colour.end()));
    doc.media["dot.png"] = scribola_doc::Bytes(picture_png(4, 4, {0, 200, 0, 255}));
    // Plain PNGs keep their own compressed rows.
    const auto [rows_png, grey_png] = plain_pngs(dir);
    doc.media["rows.png"] = scribola_doc::Bytes(std::vector<std::uint8_t>(rows_png.begin(), rows_png.end()));
    doc.media["grey.png"] = scribola_doc::Bytes(std::vector<std::uint8_t>(grey_png.begin(), grey_png.end()));
    // A PNG header claiming 40,000 pixels a side, and a truncated photo.
    std::string wide = "\x89PNG\r\n\x1a\n" + std::string("\0\0\0\x0dIHDR\0\0\x9c\x40\0\0\0\x10\x08\x06\0\0\0\0\0\0\0", 25);
    doc.media["wide.png"] = scribola_doc::Bytes(std::vector<std::uint8_t>(wide.begin(), wide.end()));
    doc.media["cut.jpg"] = scribola_doc::Bytes(std::vector<std::uint8_t>(colour.begin(), colour.begin() + 20));
    // A photo without its quantisation tables: the headers read, the pixels
    // do not decode.
    std::string untabled = colour;
    for (auto at = untabled.find("\xFF\xDB"); at != std::string::npos && at < untabled.find("\xFF\xDA");
         at = untabled.find("\xFF\xDB"))
        untabled.erase(at, 2 + ((std::size_t(std::uint8_t(untabled[at + 2])) << 8) | std::uint8_t(untabled[at + 3])));
    ASSERT_LT(untabled.size(), colour.size());
    doc.media["untabled.jpg"] = scribola_doc::Bytes(std::vector<std::uint8_t>(untabled.begin(), untabled.end()));
    // The EMF signature on a header that does not read.
    std::string bad_emf(60, '\0');
    bad_emf[0] = 1;
    bad_emf.replace(40, 4, " EMF");
    doc.media["bad.emf"] = scribola_doc::Bytes(std::vector<std::uint8_t>(bad_emf.begin(), bad_emf.end()));

    scribola_layout::DocLayout layout;
    PdfOptions options;
    std::set<std::uint32_t> none;
    Exporter ex(doc, layout, options, none);
    auto writer = pdf::Writer::new_with_language({pdf::Version::V1_7, false, false}, {}, std::nullopt);
    test_peer::take_warnings();
    {
        auto& s = writer.start_page(300, 300);
        for (const auto& d : {picture_item("grey.jpg", {10, 10, 40, 30}), picture_item("colour.jpg", {60, 10, 40, 30}),
                              picture_item("dot.png", {110, 10, 20, 20}), picture_item("wide.png", {10, 100, 50, 50}),
                              picture_item("cut.jpg", {70, 100, 50, 50}), picture_item("missing", {130, 100, 50, 50}),
                              picture_item("bad.emf", {190, 100, 50, 50}), picture_item("rows.png", {160, 10, 30, 20}),
                              picture_item("grey.png", {200, 10, 10, 10}), picture_item("untabled.jpg", {250, 100, 40, 50})})
            ex.draw_item(s, d);
    }
    {
        auto& s = writer.start_page(300, 300);
        // The same photo and PNG again, the PNG cropped to its right half.
        ex.draw_item(s, picture_item("colour.jpg", {10, 10, 80, 60}));
        ex.draw_item(s, picture_item("dot.png", {100, 10, 20, 40}, {0.5f, 0, 0, 0}));
        ex.draw_item(s, picture_item("missing", {130, 100, 50, 50}));
    }
    auto bytes = std::move(writer).finish();
    ASSERT_TRUE(bytes);
    // The photos go in byte for byte, each once.
    EXPECT_EQ(occurrences(*bytes, grey), 1u);
    EXPECT_EQ(occurrences(*bytes, colour), 1u);
    EXPECT_EQ(occurrences(*bytes, "/DCTDecode"), 2u);
    EXPECT_EQ(occurrences(*bytes, "/Subtype /Image"), 5u);
    EXPECT_EQ(occurrences(*bytes, "/Predictor 15"), 2u);
    // One warning for each picture that cannot be made, however often drawn.
    std::map<std::string, int> warned;
    for (const auto& w : test_peer::take_warnings())
        if (w.target == "scribola_pdf") ++warned[w.message];
    EXPECT_EQ(warned, (std::map<std::string, int>{{"PDF: metafile `bad.emf` could not be read", 1},
                                                  {"PDF: picture `bad.emf` could not be decoded", 1},
                                                  {"PDF: picture `cut.jpg` could not be decoded", 1},
                                                  {"PDF: picture `untabled.jpg` could not be decoded", 1},
                                                  {"PDF: picture `missing` could not be decoded", 1},
                                                  {"PDF: picture `wide.png` could not be decoded", 1}}));

    const auto path = dir.write("pictures.pdf", *bytes);
    EXPECT_EQ(pdf_peers::qpdf_problems(path), "");
    auto rows = listed_images(path);
    ASSERT_EQ(rows.size(), 7u);
    // page num type width height color comp bpc enc interp object ...
    std::map<std::string, std::set<std::string>> objects;
    for (const auto& r : rows) objects[listed_column(r, 8) + " " + listed_column(r, 5)].insert(listed_column(r, 10));
    EXPECT_EQ(objects["jpeg gray"].size(), 1u);
    EXPECT_EQ(objects["jpeg rgb"].size(), 1u);
    EXPECT_EQ(objects["image rgb"].size(), 2u);
    EXPECT_EQ(objects["image gray"].size(), 1u);
    // The grey boxes, and the cropped PNG's green, on the rendered pages.
    ASSERT_EQ(pdf_peers::run("pdftoppm -r 72 " + pdf_peers::shell_quoted(path) + ' ' + pdf_peers::shell_quoted(dir.path / "p")).status, 0);
    auto pixel = [&](const std::string& file, int x, int y) {
        auto ppm = pdf_peers::read_file(dir.path / file);
        std::size_t at = 0;
        for (int fields = 0; fields < 4; ++at)
            if (ppm[at] == '\n' || ppm[at] == ' ') ++fields;
        const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + at + (std::size_t(y) * 300 + x) * 3);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    for (auto [x, y] : {std::pair{30, 120}, {90, 120}, {150, 120}, {210, 120}, {270, 120}})
        EXPECT_EQ(pixel("p-1.ppm", x, y), (std::array<int, 3>{208, 208, 208})) << x;
    EXPECT_EQ(pixel("p-2.ppm", 110, 30), (std::array<int, 3>{0, 200, 0}));
    // The passed-through rows read back as the encoder wrote them (within a
    // pixel's step: the renderer samples between pixels).
    for (auto [x, y] : {std::pair{2, 3}, {15, 10}, {27, 17}}) {
        const auto p = pixel("p-1.ppm", 160 + x, 10 + y);
        EXPECT_NEAR(p[0], x * 8, 10) << x << "," << y;
        EXPECT_NEAR(p[1], y * 12, 14) << x << "," << y;
        EXPECT_NEAR(p[2], 100, 2) << x << "," << y;
    }
    EXPECT_EQ(pixel("p-1.ppm", 205, 15), (std::array<int, 3>{77, 77, 77}));
    EXPECT_EQ(pixel("p-2.ppm", 125, 30), (std::array<int, 3>{255, 255, 255}));
}

// Pictures are decoded for the PDF itself: a picture above 2^25 pixels keeps
// its size, and partly see-through pixels keep their colour, in a PNG and in
// a metafile's bitmap (a 2 x 1 bitmap blended at a constant alpha of 3).
TEST(PdfPictures, DecodedAtFullSizeWithStraightAlpha) {
    pdf_peers::TempDir dir("scribola-pdf-full-pictures");
    const auto big = dir.path / "big.png";
    const auto made = pdf_peers::run("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGBA', (8200, 4100), "
                                     "(10, 20, 30, 255)).save('" + big.string() + "')\"");
    ASSERT_EQ(made.status, 0) << made.out;
    const auto big_png = pdf_peers::read_file(big);
    std::string blend(100, '\0');
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) blend[at - 8 + std::size_t(i)] = char(v >> (8 * i));
    };
    put(32, 100), put(36, 100);    // destination extent
    put(40, 3u << 16);             // a constant alpha of 3, no alpha in the pixels
    put(52, 0x3F800000), put(64, 0x3F800000); // identity source transform
    put(84, 108), put(88, 40);     // bitmap header at 108
    put(92, 148), put(96, 8);      // pixels at 148
    put(100, 2), put(104, 1);      // source extent
    mf_test::put32(blend, 40), mf_test::put32(blend, 2), mf_test::put32(blend, 1);
    mf_test::put16(blend, 1), mf_test::put16(blend, 32);
    blend += std::string(24, '\0');
    blend += std::string("\x32\x64\xC8\xFF\x32\x64\xC8\xFF", 8); // blue, green, red, unused
    mf_test::Emf emf;
    emf.raw(114, blend);
    const auto emf_bytes = emf.bytes(0, 0, 100, 100, 0, 0, 2500, 2500);

    auto doc = scribola_doc::Document::new_();
    doc.media["big.png"] = scribola_doc::Bytes(std::vector<std::uint8_t>(big_png.begin(), big_png.end()));
    doc.media["faint.png"] = scribola_doc::Bytes(picture_png(2, 1, {200, 100, 50, 3}));
    doc.media["faint.emf"] = scribola_doc::Bytes(std::vector<std::uint8_t>(emf_bytes.begin(), emf_bytes.end()));
    scribola_layout::DocLayout layout;
    PdfOptions options;
    std::set<std::uint32_t> none;
    Exporter ex(doc, layout, options, none);
    auto writer = pdf::Writer::new_with_language({pdf::Version::V1_7, false, false}, {}, std::nullopt);
    ex.draw_item(writer.start_page(300, 300), picture_item("big.png", {10, 10, 200, 100}));
    {
        auto& s = writer.start_page(300, 300);
        ex.draw_item(s, picture_item("faint.png", {10, 10, 20, 10}));
        ex.draw_item(s, picture_item("faint.emf", {10, 50, 100, 100}));
    }
    auto bytes = std::move(writer).finish();
    ASSERT_TRUE(bytes);
    const auto path = dir.write("full.pdf", *bytes);
    EXPECT_EQ(pdf_peers::qpdf_problems(path), "");
    const auto rows = listed_images(path);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(listed_column(rows[0], 3) + "x" + listed_column(rows[0], 4), "8200x4100") << rows[0];
    // The second page's pictures as their tool writes them out: each colour
    // image of 2 x 1 holds the colour as it was given.
    ASSERT_EQ(pdf_peers::run("pdfimages -png -f 2 -l 2 " + pdf_peers::shell_quoted(path) + ' ' +
                             pdf_peers::shell_quoted(dir.path / "im")).status, 0);
    int colour_images = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
        if (entry.path().filename().string().rfind("im-", 0) != 0) continue;
        const auto png = pdf_peers::read_file(entry.path());
        auto im = scribola_geom::picture::decode(png, scribola_geom::picture::decode_budget);
        ASSERT_TRUE(im) << entry.path();
        if (im->color != scribola_geom::picture::ColorType::Rgb8) continue;
        ++colour_images;
        ASSERT_EQ(im->width * im->height, 2u) << entry.path();
        EXPECT_EQ(std::vector<std::uint8_t>(im->pixels.begin(), im->pixels.begin() + 3),
                  (std::vector<std::uint8_t>{200, 100, 50})) << entry.path();
    }
    EXPECT_EQ(colour_images, 2);
}

TEST(PdfPictures, PagePictureTilesAndTheWatermarkIsText) {
    pdf_peers::use_debian_fonts();
    auto doc = scribola_doc::Document::new_();
    // 32 × 32 pixels: 24 × 24 points a tile, 26 × 33 of them on the page.
    doc.media["bg"] = scribola_doc::Bytes(picture_png(32, 32, {250, 220, 0, 255}));
    doc.settings.mut().page_picture = scribola_doc::PagePicture{"bg", "Tile", ""};
    scribola_doc::Watermark wm;
    wm.text = "KONCEPT";
    wm.font = "Liberation Sans";
    wm.diagonal = false; // the text tool reads a turned line letter by letter
    doc.settings.mut().watermark = wm;
    PdfOptions options;
    options.compress = false;
    auto bytes = export_document(doc, options);
    ASSERT_TRUE(bytes);
    pdf_peers::TempDir dir("scribola-pdf-page-picture");
    const auto path = dir.write("page.pdf", *bytes);
    EXPECT_EQ(pdf_peers::qpdf_problems(path), "");
    // One image object, drawn once a tile.
    auto rows = listed_images(path);
    ASSERT_FALSE(rows.empty());
    std::set<std::string> objects;
    for (const auto& r : rows) objects.insert(listed_column(r, 10));
    EXPECT_EQ(objects.size(), 1u);
    EXPECT_EQ(occurrences(*bytes, "/Im0 Do"), 26u * 33);
    EXPECT_NE(pdf_peers::run("pdftotext " + pdf_peers::shell_quoted(path) + " -").out.find("KONCEPT"), std::string::npos);
    // Stretched when the fill is not a tiling: one drawing.
    doc.settings.mut().page_picture->fill_type = "stretch";
    auto stretched = export_document(doc, options);
    ASSERT_TRUE(stretched);
    EXPECT_EQ(occurrences(*stretched, "/Im0 Do"), 1u);
}

// A watermark whose text is blank, or empty, leaves no trace on the page:
// no watermark artifact, no text object.
TEST(PdfPictures, ABlankWatermarkIsNotDrawn) {
    pdf_peers::use_debian_fonts();
    auto doc = scribola_doc::Document::new_();
    PdfOptions options;
    options.compress = false;
    const auto plain = export_document(doc, options);
    ASSERT_TRUE(plain);
    for (const char* blank : {"", "   ", "\u00A0\u3000"}) {
        scribola_doc::Watermark wm;
        wm.text = blank;
        wm.font = "Liberation Sans";
        doc.settings.mut().watermark = wm;
        const auto bytes = export_document(doc, options);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->find("/Watermark"), std::string::npos) << blank;
        EXPECT_EQ(occurrences(*bytes, "BT\n"), occurrences(*plain, "BT\n")) << blank;
    }
}

TEST(PdfPictures, TextWithEffectsIsOutlinesOverItsText) {
    pdf_peers::use_debian_fonts();
    auto doc = scribola_doc::Document::from_text("plain\n");
    scribola_doc::props::CharProps fx;
    fx.rare.mut().outline = true;
    fx.rare.mut().shadow = true;
    fx.size = 28;
    ASSERT_TRUE(doc.insert_text(scribola_doc::Pos::body(0, 0), "Hollow ", fx));
    PdfOptions options;
    options.compress = false;
    auto bytes = export_document(doc, options);
    ASSERT_TRUE(bytes) << bytes.error().display();
    pdf_peers::TempDir dir("scribola-pdf-effects");
    const auto path = dir.write("effects.pdf", *bytes);
    EXPECT_EQ(pdf_peers::qpdf_problems(path), "");
    // The words are still text; the effect run's glyphs are unseen (opacity
    // 0) under its outlines, stroked in the text colour.
    const auto text = pdf_peers::run("pdftotext " + pdf_peers::shell_quoted(path) + " -").out;
    EXPECT_NE(text.find("Hollow plain"), std::string::npos) << text;
    EXPECT_NE(bytes->find("/ca 0 "), std::string::npos);
    EXPECT_NE(bytes->find("h\nS\n"), std::string::npos);
    // The page as pixels: the outlined word leaves ink where it stands.
    ASSERT_EQ(pdf_peers::run("pdftoppm -r 72 -gray " + pdf_peers::shell_quoted(path) + ' ' +
                             pdf_peers::shell_quoted(dir.path / "g")).status, 0);
    auto pgm = pdf_peers::read_file(dir.path / "g-1.pgm");
    std::size_t dark = 0;
    for (unsigned char c : pgm.substr(20)) dark += c < 128;
    EXPECT_GT(dark, 100u);
}
