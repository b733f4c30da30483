#include "drevik_pdf/write.hpp"
#include "drevik_pdf_testing/pdf_peers.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>
#include <hb.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

using namespace drevik_pdf::write;
using pdf_peers::shell_quoted;
using pdf_peers::run;

namespace {

const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string font_bytes(const char* path = kSans) { return pdf_peers::read_file(path); }

// The glyph of a character and its advance in ems.
std::pair<uint32_t, double> glyph_and_advance(const std::string& bytes, char32_t c) {
    hb_blob_t* blob = hb_blob_create(bytes.data(), bytes.size(), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_codepoint_t g = 0;
    hb_font_get_nominal_glyph(font, c, &g);
    double adv = hb_font_get_glyph_h_advance(font, g) / double(hb_face_get_upem(face));
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return {g, adv};
}
uint32_t glyph_of(const std::string& bytes, char32_t c) { return glyph_and_advance(bytes, c).first; }

// A run of the text's characters, one glyph per character, advancing by a fixed step.
GlyphRun run_of(const Font& f, const std::string& bytes, const std::u32string& text, double x,
                double y, double size = 12) {
    GlyphRun r;
    r.font = f;
    r.size = size;
    for (char32_t c : text) {
        auto [g, adv] = glyph_and_advance(bytes, c);
        r.glyphs.push_back({g, x, y});
        std::string u8;
        if (c < 0x80) {
            u8 += static_cast<char>(c);
        } else if (c < 0x800) {
            u8 += {char(0xC0 | (c >> 6)), char(0x80 | (c & 63))};
        } else {
            u8 += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 63)), char(0x80 | (c & 63))};
        }
        r.texts.push_back(u8);
        x += size * adv;
    }
    return r;
}

std::string checked(const pdf_peers::TempDir& dir, const std::string& bytes) {
    auto p = dir.write("out.pdf", bytes);
    EXPECT_EQ(pdf_peers::qpdf_problems(p), "");
    return p.string();
}

// A band of the page's full height 10, from x over the width.
Path band(double x, double w) {
    Path p;
    p.rect(x, 0, w, 10);
    return p;
}

// The colours of the middle row of a page 10 points high, as poppler draws
// it at 72 dpi; empty when it cannot.
std::vector<std::array<int, 3>> middle_row(const pdf_peers::TempDir& dir, const std::string& pdf, int width) {
    const auto path = checked(dir, pdf);
    if (run("pdftoppm -r 72 -singlefile " + shell_quoted(path) + ' ' + shell_quoted(dir.path / "page")).status != 0)
        return {};
    const auto ppm = pdf_peers::read_file(dir.path / "page.ppm");
    if (ppm.size() < std::size_t(width) * 10 * 3) return {};
    const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + ppm.size() - std::size_t(width) * 5 * 3);
    std::vector<std::array<int, 3>> out;
    for (int x = 0; x < width; ++x) out.push_back({p[3 * x], p[3 * x + 1], p[3 * x + 2]});
    return out;
}

} // namespace

TEST(FontLimits, RefusesOversizeDataAndBadCoordinates) {
    EXPECT_TRUE(check_font_limits(max_font_bytes, nullptr));
    auto big = check_font_limits(max_font_bytes + 1, nullptr);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().text(), "font exceeds the 536870912-byte embedding limit");

    std::vector<Variation> v256(256, Variation{0x77676874, 400});
    EXPECT_TRUE(check_font_limits(10, &v256));
    auto v257 = v256;
    v257.push_back({0x77676874, 400});
    auto too_many = check_font_limits(10, &v257);
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error().text(), "font variation coordinates must be finite and number at most 256");
    for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        std::vector<Variation> one{{0x77676874, bad}};
        auto r = check_font_limits(10, &one);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, WriteError::BadVariations);
    }
}

TEST(FontLimits, UnreadableDataAndIndexPastTheCollection) {
    auto garbage = font("not a font at all", 0, std::nullopt);
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error().text(), "font could not be read for embedding");
    auto bytes = font_bytes();
    EXPECT_FALSE(font(bytes, 1, std::nullopt));
    auto ok = font(bytes, 0, std::nullopt);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(trial_subset(*ok));
    // A truncated file whose directory still reads fails when it is subset.
    auto cut = font(bytes.substr(0, 2000), 0, std::nullopt);
    if (cut) {
        EXPECT_FALSE(trial_subset(*cut));
    }
}

TEST(Writer, ErrorTextsOfEveryKind) {
    struct Case {
        WriteError e;
        const char* text;
    } cases[] = {
        {{WriteError::Internal, "no pages"}, "PDF export failed internally: no pages"},
        {{WriteError::Finish, "Finish(bad tag)"}, "Finish(bad tag)"},
        {{WriteError::FontAlloc}, "font data could not be allocated"},
        {{WriteError::PrintProfile}, "the print profile is not a readable CMYK ICC profile"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(c.e.text(), c.text);
    }
}

TEST(Writer, TaggedDocumentPassesTheOutsideCheckers) {
    pdf_peers::TempDir dir("drevik-pdf");
    auto bytes = font_bytes();
    auto f = font(bytes, 0, std::nullopt);
    ASSERT_TRUE(f);
    DocInfo info;
    info.title = "Report (draft) \\ \xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88";
    info.authors = {"Ann", "Bob"};
    info.creator = info.producer = "Scribola";
    info.keywords = "a, b";
    info.created = DateTime{2024, 2, 29, 13, 5, 9};
    auto w = Writer::new_with_language({Version::V1_7, true, true}, info, "cs-CZ");
    auto& s = w.start_page(612, 792);
    s.begin_artifact();
    Path bg;
    bg.rect(0, 0, 612, 792);
    s.fill(bg, Rgb{250, 250, 240});
    s.end_marked();

    auto span = s.begin_span();
    auto hello = run_of(*f, bytes, U"Hello world", 72, 100);
    s.glyphs(hello);
    s.end_marked();
    // One glyph standing for two characters.
    auto span2 = s.begin_span();
    GlyphRun lig = run_of(*f, bytes, U"\uFB01", 72, 130);
    lig.texts = {"fi"};
    lig.glyphs.push_back({glyph_of(bytes, U'x'), 80, 130});
    lig.texts.push_back("x");
    s.glyphs(lig);
    s.end_marked();

    auto fig = s.begin_other();
    s.push_transform(1, 0, 0, 1, 10, 10);
    Path box;
    box.rect(100, 200, 200, 100);
    s.push_clip(box);
    s.fill(box, Axial{100, 0, 300, 0, {{0, {255, 0, 0}}, {0.5, {0, 255, 0}}, {1, {0, 0, 255}}}}, 0.5);
    s.fill(box, Radial{200, 250, 0, 200, 250, 80, {{0.3, {255, 255, 0}}}});
    s.pop_clip();
    Stroke st;
    st.paint = Rgb{0, 0, 0};
    st.width = 2;
    st.cap = Cap::Round;
    st.join = Join::Round;
    st.dash = {4, 2};
    st.opacity = 0.25;
    Path line;
    line.move_to(100, 320);
    line.quad_to(150, 360, 200, 320);
    line.curve_to(220, 300, 250, 340, 300, 320);
    s.stroke(line, st);
    std::string pixels;
    for (int i = 0; i < 4; ++i) pixels += std::string{char(255), char(i * 60), 0, char(i * 80)};
    s.image_rgba(2, 2, pixels, 320, 200, 40, 40);
    s.pop_transform();
    s.end_marked();
    s.begin_watermark_artifact();
    s.glyphs(run_of(*f, bytes, U"DRAFT", 200, 500, 48));
    s.end_marked();

    auto& s2 = w.start_page(400, 300);
    auto span3 = s2.begin_span();
    GlyphRun bold = run_of(*f, bytes, U"second", 20, 50);
    for (auto& g : bold.glyphs) g.x = 20 + (g.x - 20) * 0.8;
    bold.embolden = 0.4;
    bold.skew = 0.2;
    bold.h_scale = 0.8;
    bold.opacity = 0.5;
    s2.glyphs(bold);
    s2.end_marked();
    w.add_link(1, {20, 40, 100, 55, Destination{0, 72, 100}, "#top"});
    w.add_link(1, {20, 60, 100, 75, std::string("https://example.org/a(b)"), "web"});

    Tag para{TagKind::P, "", std::nullopt, {span, span2}};
    Tag heading{TagKind::H1, "Second page", std::nullopt, {span3}};
    Tag figure{TagKind::Figure, "", std::string("A \xC4\x8D gradient"), {fig}};
    Tag div{TagKind::Div, "", std::nullopt, {figure}};
    w.set_tag_tree({para, div, heading});
    w.set_outline({{"First", {0, 72, 100}, {{"Child", {1, 20, 50}, {}}}}, {"Second", {1, 0, 0}, {}}});
    auto out = std::move(w).finish();
    ASSERT_TRUE(out) << out.error().text();
    auto path = checked(dir, *out);

    auto info_out = run("pdfinfo " + shell_quoted(path)).out;
    EXPECT_NE(info_out.find("Title:           Report (draft) \\ \xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88"), std::string::npos) << info_out;
    EXPECT_NE(info_out.find("Author:          Ann, Bob"), std::string::npos);
    EXPECT_NE(info_out.find("Tagged:          yes"), std::string::npos);
    EXPECT_NE(info_out.find("Pages:           2"), std::string::npos);
    EXPECT_NE(info_out.find("Page size:       612 x 792 pts"), std::string::npos);
    EXPECT_NE(info_out.find("PDF version:     1.7"), std::string::npos);
    auto iso = run("pdfinfo -isodates " + shell_quoted(path)).out;
    EXPECT_NE(iso.find("2024-02-29T13:05:09"), std::string::npos) << iso;

    auto fonts = run("pdffonts " + shell_quoted(path)).out;
    EXPECT_NE(fonts.find("+DejaVuSans"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("CID TrueType      Identity-H       yes yes yes"), std::string::npos) << fonts;

    auto text = run("pdftotext -layout " + shell_quoted(path) + " -").out;
    EXPECT_NE(text.find("Hello world"), std::string::npos) << text;
    EXPECT_NE(text.find("fi"), std::string::npos) << text;
    EXPECT_NE(text.find("second"), std::string::npos) << text;

    auto tree = run("/usr/bin/python3 " + shell_quoted(std::getenv("DREVIK_PDF_CHECK")) + ' ' + shell_quoted(path)).out;
    for (const char* fact : {"lang cs-CZ", "marked True", "elem Div in Root", "elem Figure in Div alt=A \xC4\x8D gradient",
                             "elem H1 in Root title=Second page", "mcr P 0", "mcr P 1", "mcr Figure 2",
                             "page 0 parenttree ok", "page 1 parenttree ok", "page 0 artifacts 1 watermarks 1"})
        EXPECT_NE(tree.find(fact), std::string::npos) << fact << "\n" << tree;

    auto links = run("/usr/bin/python3 -c \"import pikepdf,sys; p=pikepdf.open(sys.argv[1]); "
                     "print([str(a.get('/A',{}).get('/URI','')) for a in p.pages[1].Annots]); print(len(p.open_outline().root))\" " +
                     shell_quoted(path)).out;
    EXPECT_NE(links.find("https://example.org/a(b)"), std::string::npos) << links;
    EXPECT_NE(links.find("\n2"), std::string::npos) << links;
}

TEST(Writer, UntaggedAndEmptyInformation) {
    pdf_peers::TempDir dir("drevik-pdf");
    DocInfo info;
    info.title = "";
    info.authors = {"", ""};
    info.subject = "";
    auto w = Writer::new_with_language({Version::V1_7, false, false}, info, "");
    auto& s = w.start_page(100, 100);
    auto id = s.begin_span();
    Path p;
    p.rect(10, 10, 20, 20);
    s.fill(p, Rgb{1, 2, 3});
    s.end_marked();
    w.set_tag_tree({Tag{TagKind::P, "", std::nullopt, {id}}});
    auto out = std::move(w).finish();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->find("BDC"), std::string::npos);
    EXPECT_EQ(out->find("/Info"), std::string::npos);
    EXPECT_EQ(out->find("StructTreeRoot"), std::string::npos);
    auto path = checked(dir, *out);
    auto info_out = run("pdfinfo " + shell_quoted(path)).out;
    EXPECT_EQ(info_out.find("Title:"), std::string::npos) << info_out;
    EXPECT_NE(info_out.find("Tagged:          no"), std::string::npos);
}

// Enough pages for the contents to be compressed on several threads, some
// while later pages are drawn and some (left with a transform open) at the
// end: each page keeps its own text, in order, and glyph codes that share a
// string or stand apart after a position correction read the same.
TEST(Writer, ManyCompressedPagesKeepTheirOwnText) {
    pdf_peers::TempDir dir("drevik-pdf");
    auto bytes = font_bytes();
    auto f = font(bytes, 0, std::nullopt);
    ASSERT_TRUE(f);
    auto w = Writer::new_with_language({Version::V1_7, false, true}, DocInfo{}, "");
    const int pages = 70;
    for (int p = 1; p <= pages; ++p) {
        auto& s = w.start_page(300, 200);
        if (p % 7 == 0) s.push_transform(1, 0, 0, 1, 0, 0); // closed by finish
        std::u32string text = U"Page ";
        for (char c : std::to_string(p)) text += char32_t(c);
        auto run = run_of(*f, bytes, text + U" ends", 20, 50);
        // A wider gap before the last word: a correction inside the array.
        for (std::size_t g = text.size() + 1; g < run.glyphs.size(); ++g) run.glyphs[g].x += 30;
        s.glyphs(run);
    }
    auto out = std::move(w).finish();
    ASSERT_TRUE(out);
    auto text = run("pdftotext -layout " + shell_quoted(checked(dir, *out)) + " -").out;
    std::vector<std::string> page_texts;
    for (std::size_t a = 0, b; (b = text.find('\f', a)) != std::string::npos; a = b + 1)
        page_texts.push_back(text.substr(a, b - a));
    ASSERT_EQ(page_texts.size(), std::size_t(pages));
    for (int p = 1; p <= pages; ++p) {
        const std::string& t = page_texts[p - 1];
        EXPECT_NE(t.find("Page " + std::to_string(p) + " "), std::string::npos) << t;
        EXPECT_NE(t.find("ends"), std::string::npos) << t;
    }
}

// Pages drawn are handed over to be compressed and their surfaces let their
// content go; a caller that still draws on such a page (here the first, once
// forty more have started) gets everything it drew, in order.
TEST(Writer, APageDrawnOnAfterItWasHandedOverKeepsAllItsContent) {
    pdf_peers::TempDir dir("drevik-pdf");
    auto bytes = font_bytes();
    auto f = font(bytes, 0, std::nullopt);
    ASSERT_TRUE(f);
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    // With helper threads, and on one core, where the writer has none and
    // compresses each page as it hands it over.
    for (const bool one_core : {false, true}) {
        SCOPED_TRACE(one_core ? "one core" : "helpers");
        if (one_core) {
            cpu_set_t one;
            CPU_ZERO(&one);
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &all)) {
                    CPU_SET(c, &one);
                    break;
                }
            ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        }
        auto w = Writer::new_with_language({Version::V1_7, false, true}, DocInfo{}, "");
        Surface* first = nullptr;
        for (int p = 1; p <= 41; ++p) {
            auto& s = w.start_page(300, 200);
            if (!first) first = &s;
            std::u32string text = U"Page ";
            for (char c : std::to_string(p)) text += char32_t(c);
            s.glyphs(run_of(*f, bytes, text, 20, 50));
        }
        first->push_transform(1, 0, 0, 1, 0, 100); // left open: closed by finish
        first->glyphs(run_of(*f, bytes, U"Later", 20, 50));
        auto out = std::move(w).finish();
        sched_setaffinity(0, sizeof all, &all);
        ASSERT_TRUE(out);
        auto text = run("pdftotext -layout " + shell_quoted(checked(dir, *out)) + " -").out;
        const std::string one = text.substr(0, text.find('\f'));
        EXPECT_NE(one.find("Page 1"), std::string::npos) << one;
        EXPECT_LT(one.find("Page 1"), one.find("Later")) << one;
        EXPECT_NE(one.find("Later"), std::string::npos) << one;
        const std::size_t second = text.find('\f') + 1;
        EXPECT_EQ(text.substr(second, text.find('\f', second) - second).find("Later"), std::string::npos);
        EXPECT_NE(text.find("Page 41"), std::string::npos) << text;
    }
}

TEST(Writer, HostileMetadataStaysInsideItsStrings) {
    pdf_peers::TempDir dir("drevik-pdf");
    const std::string titles[] = {
        ") >> /Evil (x",
        "\\) /OpenAction << /S /JavaScript >> (",
        std::string("nul\0byte\r\nline", 14),
        "\xFF\xFE broken utf8 \xC3",
    };
    for (const auto& t : titles) {
        TEST_ROW(titles, t);
        DocInfo info;
        info.title = t;
        info.keywords = t;
        auto w = Writer::new_with_language({}, info, t);
        w.start_page(100, 100);
        auto out = std::move(w).finish();
        ASSERT_TRUE(out);
        auto path = checked(dir, *out);
        auto r = run("/usr/bin/python3 -c \"import pikepdf,sys; p=pikepdf.open(sys.argv[1]); "
                     "print(sorted(k for k in p.docinfo.keys())); print(sorted(p.Root.keys()))\" " + shell_quoted(path));
        EXPECT_NE(r.out.find("['/Keywords', '/Title']"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("['/Lang', '/Pages', '/Type']"), std::string::npos) << r.out;
    }
}

TEST(Writer, VariableFaceIsEmbeddedAtItsCoordinates) {
    const char* path = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
    auto bytes = font_bytes(path);
    if (bytes.empty()) GTEST_SKIP() << path;
    auto f = font(bytes, 0, std::vector<Variation>{{0x77676874, 700}});
    ASSERT_TRUE(f);
    EXPECT_TRUE(trial_subset(*f));
}

// Glyph codes whose bytes are a string's delimiters, its escape or a line end
// reach a reader as the codes they are: each glyph's own text comes back.
TEST(Writer, GlyphCodesOfEveryByteReadBack) {
    pdf_peers::TempDir dir("drevik-pdf");
    auto bytes = font_bytes();
    auto f = font(bytes, 0, std::nullopt);
    ASSERT_TRUE(f);
    auto w = Writer::new_with_language({Version::V1_7, false, true}, DocInfo{}, "");
    auto& s = w.start_page(300, 200);
    GlyphRun r;
    r.font = *f;
    r.size = 12;
    const uint32_t codes[] = {0x28, 0x29, 0x5C, 0x0D, 0x0A, 0x0D0A, 0x0A5C, 0x0A28, 0x2929};
    double x = 20;
    for (std::size_t i = 0; i < std::size(codes); ++i, x += 10) {
        r.glyphs.push_back({codes[i], x, 50});
        r.texts.push_back(std::string(1, char('a' + i)));
    }
    s.glyphs(r);
    auto out = std::move(w).finish();
    ASSERT_TRUE(out);
    const std::string path = checked(dir, *out);
    auto text = run("pdftotext " + shell_quoted(path) + " -").out;
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n' || c == '\f'; }),
               text.end());
    EXPECT_EQ(text, "abcdefghi");
    // The codes as a conforming parser reads the strings, which takes an
    // unescaped line end for a single LF.
    auto shown = run("/usr/bin/python3 -c \"import pikepdf,sys; p=pikepdf.open(sys.argv[1]); "
                     "print(''.join(bytes(x).hex() for o, op in pikepdf.parse_content_stream(p.pages[0]) "
                     "if str(op) == 'TJ' for x in o[0] if isinstance(x, pikepdf.String)))\" " +
                     shell_quoted(path))
                     .out;
    EXPECT_EQ(shown, "00280029005c000d000a0d0a0a5c0a282929\n");
}

// Fonts go into the file in the order the pages first use them, whatever
// their addresses: the same document gives the same bytes on every run.
TEST(Writer, FontsFollowTheOrderOfFirstUse) {
    auto sans = font_bytes();
    auto bold = font_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    auto a = font(sans, 0, std::nullopt);
    auto b = font(bold, 0, std::nullopt);
    ASSERT_TRUE(a && b);
    // The font at the higher address is used first, so an order by address
    // would put it second.
    const bool a_higher = std::less<const void*>{}(b->get(), a->get());
    const Font& first = a_higher ? *a : *b;
    const Font& second = a_higher ? *b : *a;
    const std::string first_name = a_higher ? "DejaVuSans" : "DejaVuSans-Bold";
    const std::string second_name = a_higher ? "DejaVuSans-Bold" : "DejaVuSans";
    auto w = Writer::new_with_language({Version::V1_7, false, false}, DocInfo{}, "");
    auto& s = w.start_page(200, 100);
    s.glyphs(run_of(first, a_higher ? sans : bold, U"One", 10, 50));
    s.glyphs(run_of(second, a_higher ? bold : sans, U"Two", 10, 20));
    auto out = std::move(w).finish();
    ASSERT_TRUE(out);
    EXPECT_NE(out->find("/BaseFont /AAAAAA+" + first_name), std::string::npos);
    EXPECT_NE(out->find("/BaseFont /AAAAAB+" + second_name), std::string::npos);
}

// A transparency group is composited on its own before it goes onto the page
// by its mode: magenta multiplied in a group onto a yellow backdrop of an
// outer group shows red over the yellow and stays magenta where the backdrop
// has nothing, whatever the page holds below. Drawn twice the same, a group is
// one object; one left open is closed plainly when the file is made.
TEST(Writer, TransparencyGroupsCompositeOnTheirOwn) {
    pdf_peers::TempDir dir("drevik-pdf-groups");
    auto w = Writer::new_with_language({Version::V1_7, false, false}, {}, "");
    auto& s = w.start_page(40, 10);
    s.fill(band(0, 40), Rgb{0, 0, 255});
    for (int twice = 0; twice < 2; ++twice) {
        s.begin_group();
        s.fill(band(10, 20), Rgb{255, 255, 0});
        s.begin_group();
        s.fill(band(0, 30), Rgb{255, 0, 255});
        s.end_group(Blend::Multiply);
        s.end_group(Blend::Normal);
    }
    s.begin_group();
    s.fill(band(30, 10), Rgb{0, 255, 0});
    auto out = std::move(w).finish();
    ASSERT_TRUE(out);
    EXPECT_NE(out->find("/Fm2 "), std::string::npos);
    EXPECT_EQ(out->find("/Fm3 "), std::string::npos) << "the repeated groups are written once";
    EXPECT_NE(out->find("/S /Transparency /I true"), std::string::npos);
    const auto at = middle_row(dir, *out, 40);
    ASSERT_EQ(at.size(), 40u);
    EXPECT_EQ(at[5], (std::array<int, 3>{255, 0, 255}));  // the source alone, not mixed with the page's blue
    EXPECT_EQ(at[15], (std::array<int, 3>{255, 0, 0}));   // magenta times yellow
    EXPECT_EQ(at[35], (std::array<int, 3>{0, 255, 0}));   // the group left open
}

// A blend mode holds only until its pop: poppler draws the blue square
// multiplied onto the red one, then the green square plainly over it.
TEST(Writer, BlendModesHoldUntilTheirPop) {
    pdf_peers::TempDir dir("drevik-pdf-blend");
    auto w = Writer::new_with_language({Version::V1_7, false, false}, {}, "");
    auto& s = w.start_page(30, 10);
    s.fill(band(0, 20), Rgb{255, 0, 0});
    s.push_blend(Blend::Multiply);
    s.fill(band(0, 10), Rgb{0, 0, 255});
    s.pop_blend();
    s.fill(band(10, 10), Rgb{0, 255, 0});
    s.push_blend(Blend::Screen);
    s.fill(band(20, 10), Rgb{0, 0, 255}, 0.5);
    s.pop_blend();
    auto out = std::move(w).finish();
    ASSERT_TRUE(out);
    EXPECT_NE(out->find("/BM /Multiply"), std::string::npos);
    EXPECT_NE(out->find("/BM /Normal"), std::string::npos);
    const auto at = middle_row(dir, *out, 30);
    ASSERT_EQ(at.size(), 30u);
    EXPECT_EQ(at[5], (std::array<int, 3>{0, 0, 0}));       // blue times red
    EXPECT_EQ(at[15], (std::array<int, 3>{0, 255, 0}));    // plainly over
    // Nothing lies below the third square but the paper, which does not
    // blend: the half-strength blue shows as it is.
    EXPECT_NEAR(at[25][0], 127, 2);
    EXPECT_NEAR(at[25][2], 255, 2);
}

// A gradient strokes the line with its colours where the line is drawn:
// moved by a transform, and inside a group, the gradient moves with it.
TEST(Writer, GradientStrokesFollowTheirTransform) {
    pdf_peers::TempDir dir("drevik-pdf-gradient-stroke");
    auto w = Writer::new_with_language({Version::V1_7, false, false}, {}, "");
    auto& s = w.start_page(40, 10);
    Path line;
    line.move_to(0, 5);
    line.line_to(20, 5);
    Stroke st;
    st.width = 10;
    st.paint = Axial{0, 0, 20, 0, {{0, {255, 0, 0}}, {1, {0, 0, 255}}}};
    s.stroke(line, st);
    s.begin_group();
    s.push_transform(1, 0, 0, 1, 20, 0);
    st.paint = Axial{0, 0, 20, 0, {{0, {0, 255, 0}}, {1, {255, 0, 0}}}};
    s.stroke(line, st);
    s.pop_transform();
    s.end_group(Blend::Normal);
    auto out = std::move(w).finish();
    ASSERT_TRUE(out);
    EXPECT_NE(out->find("/Pattern CS /P1 SCN"), std::string::npos);
    const auto at = middle_row(dir, *out, 40);
    ASSERT_EQ(at.size(), 40u);
    auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(got[k] - want[k]) > 40) return false;
        return true;
    };
    EXPECT_TRUE(near(at[0], {255, 0, 0})) << at[0][0] << ' ' << at[0][1] << ' ' << at[0][2];
    EXPECT_TRUE(near(at[19], {0, 0, 255})) << at[19][0] << ' ' << at[19][1] << ' ' << at[19][2];
    EXPECT_TRUE(near(at[20], {0, 255, 0})) << at[20][0] << ' ' << at[20][1] << ' ' << at[20][2];
    EXPECT_TRUE(near(at[39], {255, 0, 0})) << at[39][0] << ' ' << at[39][1] << ' ' << at[39][2];
}
