/*
 * Checks PDF export at two levels. The small helpers for page placement, dates, keywords, glyph
 * ranges and glyph order are called directly with hand-computed results. The export tests build a
 * document in memory, lay it out with the test fonts and export it, then either compare or search
 * the raw bytes or write them to a temporary directory and let qpdf, poppler and pikepdf read them
 * back. Page indexes passed in options count from zero, while error messages count from one.
 */
#include "scribola_pdf/export.hpp"
#include "exporter.hpp"
#include "drevik_pdf_testing/pdf_peers.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/flow.hpp"
#include "scribola_layout/page.hpp"

using namespace scribola_pdf;
using pdf_peers::run;
using pdf_peers::shell_quoted;
namespace fs = std::filesystem;

namespace {

// Each test that lays out text calls this before its first layout, because line and page breaks
// depend on the fonts found.
void use_test_fonts() { pdf_peers::use_debian_fonts(); }

// getenv returns null for an unset variable, and building a std::string from null is undefined,
// hence the fallback.
std::string check_script() {
    const char* p = std::getenv("SCRIBOLA_PDF_CHECK");
    return p ? p : "";
}

} // namespace

// The third argument is the width of the balloon column, which is part of the page width passed
// in. Here 828 - 216 = 612, so the paper stays 612 wide and the whole 828 is shrunk by 612/828,
// about 0.739, to fit it. The shrunk height is about 585 of 792, and the rest is split evenly,
// about 103 above and below.
TEST(PagePlacement, BalloonColumnAndPaperFit) {
    auto balloon = page_placement(828, 792, 216, {});
    EXPECT_FLOAT_EQ(balloon.width, 612);
    EXPECT_FLOAT_EQ(balloon.content_width, 612);
    EXPECT_FLOAT_EQ(balloon.scale, 612.0f / 828);
    EXPECT_FLOAT_EQ(balloon.offset_y, 792 * (1 - 612.0f / 828) / 2);

    // The paper is given long side first, yet the result is 595 wide and 842 high because the page
    // is portrait. The width limits the scale: 595/612 is about 0.972, while 842/792 would
    // enlarge. The content is then 770 high, leaving 36 above and below.
    auto fit = page_placement(612, 792, 0, {1, 842, 595});
    EXPECT_FLOAT_EQ(fit.width, 595);
    EXPECT_FLOAT_EQ(fit.height, 842);
    EXPECT_FLOAT_EQ(fit.scale, 595.0f / 612);
    EXPECT_NEAR(fit.offset_x, 0, 1e-3);
    EXPECT_NEAR(fit.offset_y, (842 - 792 * 595.0f / 612) / 2, 1e-3);

    // With 0 in the first field the paper size is ignored and the page keeps its own size and
    // scale.
    auto kept = page_placement(612, 792, 0, {0, 842, 595});
    EXPECT_FLOAT_EQ(kept.width, 612);
    EXPECT_FLOAT_EQ(kept.scale, 1);
    // A page narrower than the column must not end up with a negative width: 100 - 216 is below
    // zero, so 100 is kept.
    auto narrow = page_placement(100, 792, 216, {});
    EXPECT_FLOAT_EQ(narrow.width, 100);
}

// Pins which dates are bent into range and which are refused. Hour 25 becomes 23 and minute 61
// becomes 59, but month 13, month 0 and day 32 give no date. The day is not checked against its
// month, so 30 February stays. A fraction or a zone offset is dropped without shifting the hour,
// an unreadable time counts as midnight, and year -1 becomes 0. The literal with the non-ASCII
// bytes is split so that the digits after it are not read as part of the hex escape.
TEST(Metadata, CreatedDatesAndKeywords) {
    struct Case {
        const char* text;
        std::optional<PdfDate> want;
    } cases[] = {
        {"2024-02-30T25:61:00Z", PdfDate{2024, 2, 30, 23, 59, 0}},
        {"2023-02-29", PdfDate{2023, 2, 29, 0, 0, 0}},
        {"2024-04-31T10:00:00", PdfDate{2024, 4, 31, 10, 0, 0}},
        {"  2021-07-04T08:09:10.5+02:00 ", PdfDate{2021, 7, 4, 8, 9, 10}},
        {"2024-13-01", std::nullopt},
        {"2024-00-10", std::nullopt},
        {"2024-01-32", std::nullopt},
        {"2024-1-1", std::nullopt},
        {"+12345-01-01", std::nullopt},
        {"-001-01-01", PdfDate{0, 1, 1, 0, 0, 0}},
        {"2024-05-06Txx:yy", PdfDate{2024, 5, 6, 0, 0, 0}},
        {"2024\xC3\xA9" "05-06", std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(parse_created(c.text), c.want) << c.text;
    }
    // Both semicolons and commas separate keywords; blanks around a word are trimmed and empty
    // entries dropped.
    EXPECT_EQ(split_keywords("a; b,,c ;"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(split_keywords(" ; , ").empty());
}

// Ranges are byte offsets into the UTF-8 text, start included and end excluded, one for each
// glyph. The arguments are the text, the shaper's clusters, the glyph count, the character each
// glyph maps to if known, and a string that receives text made up when there is none.
TEST(GlyphText, RangesForLigaturesAndBrokenClusters) {
    using R = std::vector<std::pair<std::size_t, std::size_t>>;
    std::vector<std::optional<char32_t>> none1{std::nullopt};
    // One ligature glyph for "fi", with and without clusters.
    EXPECT_EQ(glyph_ranges("fi", {{0, 2}}, 1, none1, nullptr), (R{{0, 2}}));
    // With no clusters and no known character, a lone glyph takes the whole text.
    EXPECT_EQ(glyph_ranges("fi", {}, 1, none1, nullptr), (R{{0, 2}}));
    // Three glyphs for three letters with unusable clusters.
    std::vector<std::optional<char32_t>> abc{U'a', U'b', U'c'};
    // The cluster {5, 9} lies outside the three bytes of text, so the glyphs' own characters have
    // to settle the ranges.
    EXPECT_EQ(glyph_ranges("abc", {{0, 1}, {5, 9}, {2, 3}}, 3, abc, nullptr), (R{{0, 1}, {1, 2}, {2, 3}}));
    // Two glyphs for "abc", the second mapping to c.
    std::vector<std::optional<char32_t>> two{std::nullopt, U'c'};
    // The second glyph is known to be c, at byte 2, so the unknown first glyph gets what lies
    // before it, bytes 0 to 2.
    EXPECT_EQ(glyph_ranges("abc", {}, 2, two, nullptr), (R{{0, 2}, {2, 3}}));
    // Clusters that cut a character in two are not used.
    std::vector<std::optional<char32_t>> e2{U'\u00e9', U'x'};
    // The first character takes two bytes, so a cluster ending at byte 1 would split it and leave
    // invalid UTF-8 on both sides.
    EXPECT_EQ(glyph_ranges("\xC3\xA9x", {{0, 1}, {1, 3}}, 2, e2, nullptr), (R{{0, 2}, {2, 3}}));
    // No text: made from the glyphs' own characters, a space where none.
    std::string made;
    std::vector<std::optional<char32_t>> partial{U'h', std::nullopt, U'\u05d0'};
    // The last range is two bytes long because U+05D0 encodes as two bytes; the made text is 1 + 1
    // + 2 = 4 bytes.
    EXPECT_EQ(glyph_ranges("", {}, 3, partial, &made), (R{{0, 1}, {1, 2}, {2, 4}}));
    EXPECT_EQ(made, "h \xD7\x90");
    // More glyphs than characters: the extra glyph repeats its neighbour's range.
    std::vector<std::optional<char32_t>> marks{U'a', std::nullopt, U'b'};
    EXPECT_EQ(glyph_ranges("ab", {}, 3, marks, nullptr), (R{{0, 1}, {0, 1}, {1, 2}}));
}

// The result lists glyph indexes from left to right on the page, so for right-to-left text it runs
// against the order of the text.
TEST(GlyphText, VisualOrderSortsClustersByPosition) {
    // Hebrew "אב" laid out right to left: x decreases.
    std::string text = "\xD7\x90\xD7\x91";
    std::vector<Draw::Glyph> glyphs{{1, 20, 0}, {2, 10, 0}};
    auto order = visual_order(text, glyphs, {{0, 2}, {2, 4}});
    EXPECT_EQ(order, (std::vector<std::size_t>{1, 0}));
    // A right-to-left cluster of a base and a mark keeps both, reversed.
    std::vector<Draw::Glyph> cluster{{1, 20, 0}, {3, 20, 0}, {2, 10, 0}};
    // Glyphs 0 and 1 share a cluster and the same x of 20, so position alone cannot order them. A
    // plain stable sort would give 2, 0, 1; the expected 2, 1, 0 also turns the cluster's inside
    // around.
    EXPECT_EQ(visual_order(text, cluster, {{0, 2}, {0, 2}, {2, 4}}), (std::vector<std::size_t>{2, 1, 0}));
}

TEST(ExportErrors, PageListsAreChecked) {
    use_test_fonts();
    auto doc = scribola_doc::Document::from_text("one");
    scribola_layout::LayoutCache cache;
    auto layout = scribola_layout::layout(doc, cache, {});
    PdfOptions o;
    // A list that is present but empty asks for no pages, which is an error; leaving the option
    // unset exports them all.
    o.pages = std::vector<std::uint32_t>{};
    EXPECT_EQ(export_layout(doc, layout, o).error().display(), "the document has no pages to export");
    // One bad index fails the whole export even though page 0 exists. Index 5 is reported as page
    // 6.
    o.pages = std::vector<std::uint32_t>{0, 5};
    EXPECT_EQ(export_layout(doc, layout, o).error().display(), "page 6 does not exist");
    scribola_layout::DocLayout empty;
    EXPECT_EQ(export_layout(doc, empty, PdfOptions{}).error().display(), "the document has no pages to export");
    EXPECT_EQ((PdfError{PdfError::Write, 0, "x"}.display()), "PDF writing failed: x");
}

// An export that lets go of each page once drawn writes the bytes the export
// of a kept layout writes: links that point back to a page already let go,
// and a page given twice, land as before, also from a layout made without
// its line index (which the bookmarks' places need).
TEST(Export, ALayoutSpentPageByPageExportsAsAKeptOne) {
    use_test_fonts();
    using scribola_doc::Pos;
    using IO = scribola_doc::InlineObject;
    std::string text = "Start";
    for (int i = 0; i < 120; ++i) text += "\nfiller line " + std::to_string(i);
    text += "\nEnd";
    auto doc = scribola_doc::Document::from_text(text);
    // Whole files are compared byte for byte below, so the creation date is set to a fixed value.
    doc.core.mut().created = "2024-05-06T07:08:09Z";
    // "Start" is block 0 and the 120 filler lines are blocks 1 to 120, which puts "End" at 121.
    const std::size_t end_block = 121;
    scribola_doc::props::CharProps forward, back;
    forward.link = "#end";
    back.link = "#START"; // names match without regard to case
    ASSERT_TRUE(doc.insert_text(Pos::body(0, 0), "to the end ", forward));
    ASSERT_TRUE(doc.insert_text(Pos::body(end_block, 0), "back to the start ", back));
    // The bookmarks go in after the link text but at the same offset 0, so each one stands in
    // front of its paragraph's link.
    ASSERT_TRUE(doc.insert_object(Pos::body(0, 0), IO(IO::BookmarkStart{"start"}), {}));
    ASSERT_TRUE(doc.insert_object(Pos::body(end_block, 0), IO(IO::BookmarkStart{"end"}), {}));
    // Each call lays out afresh with its own cache, so the spent layout shares no earlier result
    // with the kept one.
    auto make = [&] {
        scribola_layout::LayoutCache cache;
        return scribola_layout::layout(doc, cache, {});
    };
    // The check inside confirms that the option really left the line index out; otherwise the
    // comparison below would prove nothing.
    auto bare = [&] {
        scribola_layout::LayoutCache cache;
        scribola_layout::LayoutOptions lo;
        lo.line_index = false;
        auto out = scribola_layout::layout(doc, cache, lo);
        EXPECT_TRUE(out.lines.empty());
        return out;
    };
    const auto kept = make();
    // Three pages put at least one page between the two link targets.
    ASSERT_GE(kept.pages.size(), 3u);
    const auto last = static_cast<std::uint32_t>(kept.pages.size() - 1);
    struct Case {
        std::optional<std::vector<std::uint32_t>> pages;
        std::size_t links;
    } cases[] = {{std::nullopt, 2}, {std::vector<std::uint32_t>{last, 0, last}, 3}};
    // Exporting all pages gives one forward and one back link, so 2. The list last, 0, last draws
    // the back link twice and the forward link once, so 3; its final entry also needs a page that
    // has already been drawn.
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        PdfOptions o;
        o.pages = c.pages;
        // Uncompressed output lets the loop below count "/Dest " in the raw bytes.
        o.compress = false;
        int made = 0;
        auto spent = export_made_layout(doc, [&] { return ++made, make(); }, o);
        auto whole = export_layout(doc, kept, o);
        ASSERT_TRUE(spent && whole);
        // The layout must be made just once, even when a page is listed twice.
        EXPECT_EQ(made, 1);
        EXPECT_EQ(*spent, *whole);
        const auto unindexed = export_made_layout(doc, bare, o);
        ASSERT_TRUE(unindexed);
        EXPECT_EQ(*unindexed, *whole);
        std::size_t links = 0;
        for (auto at = spent->find("/Dest "); at != std::string::npos; at = spent->find("/Dest ", at + 1)) ++links;
        EXPECT_EQ(links, c.links);
    }
    PdfOptions missing;
    // Index last + 1 is the first one past the end; counted from one in the message, it reads last
    // + 2.
    missing.pages = std::vector<std::uint32_t>{last + 1};
    EXPECT_EQ(export_made_layout(doc, make, missing).error().display(), "page " + std::to_string(last + 2) + " does not exist");
}

TEST(Export, TaggedDocumentWithHeadingsLinksAndMetadata) {
    use_test_fonts();
    auto doc = scribola_doc::Document::from_text(
        "Introduction\nThe first paragraph of text.\nDetails\nfi office \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D end");
    // Outer blanks, parentheses, a backslash and a non-ASCII letter test both trimming and string
    // escaping. The literal is split because the e after \x8D is itself a hex digit.
    doc.core.mut().title = "  (Report) \\ \xC4\x8D" "esky  ";
    doc.core.mut().creator = "Ann";
    doc.core.mut().keywords = "a; b,,c ;";
    doc.core.mut().created = "2024-02-30T25:61:00Z";
    doc.styles.mut().default_chr.lang = "cs-CZ";
    // Outline levels count from zero: level 0 is expected as H1 and level 1 as H2, nested under it
    // in the outline.
    for (std::uint32_t b : {0u, 2u}) (*doc.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{b}))->props.outline_level = b == 0 ? 0 : 1;
    scribola_doc::props::CharProps link;
    link.link = "https://example.org/docs";
    ASSERT_TRUE(doc.insert_text(scribola_doc::Pos::body(1, 0), "Web link ", link));

    auto bytes = export_document(doc, PdfOptions{});
    ASSERT_TRUE(bytes) << bytes.error().display();
    pdf_peers::TempDir dir("scribola-pdf");
    auto path = dir.write("doc.pdf", *bytes);
    EXPECT_EQ(pdf_peers::qpdf_problems(path), "");

    auto info = run("pdfinfo -isodates " + shell_quoted(path)).out;
    EXPECT_NE(info.find("Title:             (Report) \\ \xC4\x8D" "esky"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Ann"), std::string::npos);
    EXPECT_NE(info.find("Keywords:        a, b, c"), std::string::npos);
    EXPECT_NE(info.find("Producer:        Scribola"), std::string::npos);
    EXPECT_NE(info.find("CreationDate:    2024-02-30T23:59:00"), std::string::npos) << info;
    EXPECT_NE(info.find("Tagged:          yes"), std::string::npos);
    EXPECT_NE(info.find("Page size:       612 x 792 pts"), std::string::npos);

    auto fonts = run("pdffonts " + shell_quoted(path)).out;
    std::size_t lines = 0, embedded = 0;
    // Starts at the end of the dashed rule under the pdffonts heading and steps from newline to
    // newline, so each pass sees one font row.
    for (std::size_t at = fonts.find('\n', fonts.find("---")); at != std::string::npos && at + 1 < fonts.size();
         at = fonts.find('\n', at + 1)) {
        ++lines;
        auto line = fonts.substr(at + 1, fonts.find('\n', at + 1) - at - 1);
        // The three yes columns mean embedded, subset and with a Unicode map. A subset font's name
        // starts with six letters and a plus sign, so the plus sits at index 6.
        if (line.find("yes yes yes") != std::string::npos && line.find('+') == 6) ++embedded;
    }
    EXPECT_GT(embedded, 0u) << fonts;
    // Comparing with the row count demands this of every font in the file, not just one.
    EXPECT_EQ(embedded, lines) << fonts;

    auto text = run("pdftotext " + shell_quoted(path) + " -").out;
    auto at = [&](const char* s) { return text.find(s); };
    EXPECT_NE(at("Introduction"), std::string::npos) << text;
    EXPECT_LT(at("Introduction"), at("Web link The first paragraph"));
    EXPECT_LT(at("first paragraph"), at("Details"));
    EXPECT_NE(at("fi office"), std::string::npos) << text;
    // The Hebrew word must come back in reading order, although its glyphs are placed right to
    // left.
    EXPECT_NE(at("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"), std::string::npos) << text;

    auto tree = run("/usr/bin/python3 " + shell_quoted(check_script()) + ' ' + shell_quoted(path)).out;
    for (const char* fact : {"lang cs-CZ", "marked True", "elem H1 in Root title=Introduction",
                             "elem H2 in Root title=Details", "elem P in Root", "page 0 parenttree ok"})
        EXPECT_NE(tree.find(fact), std::string::npos) << fact << "\n" << tree;

    // pikepdf reads the outline with its nesting and the target of each link annotation on the
    // first page.
    auto nav = run("/usr/bin/python3 -c \"import pikepdf,sys; p=pikepdf.open(sys.argv[1]); "
                   "o=p.open_outline(); print([(i.title,[c.title for c in i.children]) for i in o.root]); "
                   "print([str(a.A.URI) for a in p.pages[0].get('/Annots',[])])\" " + shell_quoted(path)).out;
    EXPECT_NE(nav.find("[('Introduction', ['Details'])]"), std::string::npos) << nav;
    EXPECT_NE(nav.find("['https://example.org/docs']"), std::string::npos) << nav;
}

TEST(Export, RecordsOfObjectsInTheirLinesAddNothingToThePdf) {
    use_test_fonts();
    using IO = scribola_doc::InlineObject;
    using scribola_doc::para::WrapMode;
    auto doc = scribola_doc::Document::from_text("Shapes in a line and one beside it.");
    doc.core.mut().created = "2024-05-06T07:08:09Z";
    const auto box = doc.add_part(scribola_doc::PartKind::TextBox, scribola_doc::Blocks{});
    IO::Shape drawn;
    drawn.w = 30, drawn.h = 12, drawn.stroke = scribola_doc::props::Rgb{200, 0, 0}, drawn.stroke_width = 1;
    IO::Shape turned = drawn;
    turned.float_.rot = 45;
    IO::Shape with_box = drawn;
    with_box.story = box;
    IO::Shape floating = drawn;
    floating.float_.wrap = WrapMode::Square;
    floating.float_.x = 200, floating.float_.y = 20;
    // All four go in at offset 6, right after "Shapes", so each new one lands in front of those
    // inserted before it.
    for (const auto& s : {drawn, turned, with_box, floating})
        ASSERT_TRUE(doc.insert_object(scribola_doc::Pos::body(0, 6), IO(s), {}));
    scribola_layout::LayoutCache cache;
    const auto layout = scribola_layout::layout(doc, cache, {});
    // With a single page, erasing from pages[0] below reaches every record.
    ASSERT_EQ(layout.pages.size(), 1u);
    auto without = layout;
    const auto held = std::erase_if(without.pages[0].items, [](const auto& p) { return p.line_held(); });
    // The two shapes in the line; the text box's record leads its text, the
    // floating shape's draws it.
    EXPECT_EQ(held, 2u);
    // Tagged export also writes marks around content, so a stray record could show there even if
    // it drew nothing.
    for (const bool tagged : {true, false}) {
        SCOPED_TRACE(tagged);
        PdfOptions o;
        o.tagged = tagged;
        o.compress = false;
        const auto with_records = export_layout(doc, layout, o);
        const auto bare = export_layout(doc, without, o);
        ASSERT_TRUE(with_records && bare);
        EXPECT_EQ(*with_records, *bare);
    }
}

TEST(Export, UntaggedExportKeepsOutlineAndLinksButNoMarks) {
    use_test_fonts();
    auto doc = scribola_doc::Document::from_text("Heading\nbody");
    (*doc.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{0}))->props.outline_level = 0;
    // This is the document's only link, so the lack of any /Annots below shows that a javascript
    // target produces no annotation.
    scribola_doc::props::CharProps bad;
    bad.link = "javascript:alert(1)";
    ASSERT_TRUE(doc.insert_text(scribola_doc::Pos::body(1, 0), "bad ", bad));
    PdfOptions o;
    o.tagged = false;
    auto bytes = export_document(doc, o);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find("BDC"), std::string::npos);
    EXPECT_EQ(bytes->find("/Annots"), std::string::npos);
    EXPECT_NE(bytes->find("/Outlines"), std::string::npos);
    pdf_peers::TempDir dir("scribola-pdf");
    auto path = dir.write("doc.pdf", *bytes);
    EXPECT_EQ(pdf_peers::qpdf_problems(path), "");
    EXPECT_NE(run("pdfinfo " + shell_quoted(path)).out.find("Tagged:          no"), std::string::npos);
}

TEST(Export, PageOrderAndPaperFit) {
    use_test_fonts();
    std::string text = "First heading";
    for (int i = 0; i < 60; ++i) text += "\nfiller line " + std::to_string(i);
    text += "\nSecond heading";
    auto doc = scribola_doc::Document::from_text(text);
    // "First heading" is block 0, the 60 filler lines are blocks 1 to 60, and "Second heading" is
    // block 61.
    for (std::uint32_t b : {0u, 61u}) (*doc.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{b}))->props.outline_level = 0;
    scribola_layout::LayoutCache cache;
    auto layout = scribola_layout::layout(doc, cache, {});
    ASSERT_GE(layout.pages.size(), 2u);
    PdfOptions o;
    const auto last = static_cast<std::uint32_t>(layout.pages.size() - 1);
    o.pages = std::vector<std::uint32_t>{last, 0};
    o.fit = {1, 842, 595};
    auto bytes = export_layout(doc, layout, o);
    ASSERT_TRUE(bytes);
    pdf_peers::TempDir dir("scribola-pdf");
    auto path = dir.write("doc.pdf", *bytes);
    EXPECT_EQ(pdf_peers::qpdf_problems(path), "");
    auto info = run("pdfinfo " + shell_quoted(path)).out;
    EXPECT_NE(info.find("Pages:           2"), std::string::npos);
    EXPECT_NE(info.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << info;
    // The last laid-out page comes first: its heading's outline entry points at page 1.
    auto nav = run("/usr/bin/python3 -c \"import pikepdf,sys; p=pikepdf.open(sys.argv[1]); "
                   "idx={p.pages[i].obj.objgen:i for i in range(len(p.pages))}; "
                   "print([(i.title, idx[i.destination[0].objgen]) for i in p.open_outline().root])\" " +
                   shell_quoted(path)).out;
    EXPECT_NE(nav.find("('Second heading', 0)"), std::string::npos) << nav;
    EXPECT_NE(nav.find("('First heading', 1)"), std::string::npos) << nav;
    auto first = run("pdftotext -f 1 -l 1 " + shell_quoted(path) + " -").out;
    EXPECT_NE(first.find("Second heading"), std::string::npos) << first;
}

// Many pages: the lines come out in order, and a reversed page list gives
// every page the text it has in document order.
TEST(Export, ManyPagesKeepTheirOwnText) {
    use_test_fonts();
    std::string text;
    for (int i = 0; i < 1500; ++i) text += (i ? "\n" : "") + ("Line " + std::to_string(i) + " end");
    auto doc = scribola_doc::Document::from_text(text);
    scribola_layout::LayoutCache cache;
    auto layout = scribola_layout::layout(doc, cache, {});
    ASSERT_GE(layout.pages.size(), 30u);
    pdf_peers::TempDir dir("scribola-pdf");
    // Exports the shared layout with the given options and returns the text of each page in file
    // order.
    auto page_texts = [&](const PdfOptions& o, const char* name) {
        auto bytes = export_layout(doc, layout, o);
        EXPECT_TRUE(bytes);
        // The ASSERT macros return void and cannot be used in a lambda that returns a value. The
        // empty list makes the caller's size check stop the test instead.
        if (!bytes) return std::vector<std::string>{};
        auto path = dir.write(name, *bytes);
        EXPECT_EQ(pdf_peers::qpdf_problems(path), "");
        auto out = run("pdftotext " + shell_quoted(path) + " -").out;
        std::vector<std::string> pages;
        // pdftotext ends each page with a form feed, the last one included, so cutting at them
        // gives one entry per page.
        for (std::size_t a = 0, b; (b = out.find('\f', a)) != std::string::npos; a = b + 1)
            pages.push_back(out.substr(a, b - a));
        return pages;
    };
    auto forward = page_texts({}, "forward.pdf");
    ASSERT_EQ(forward.size(), layout.pages.size());
    std::string all;
    for (const auto& p : forward) all += p;
    std::size_t at = 0;
    for (int i = 0; i < 1500; i += 7) {
        at = all.find("Line " + std::to_string(i) + " end", at);
        ASSERT_NE(at, std::string::npos) << i;
    }
    PdfOptions reversed;
    reversed.pages.emplace();
    // The index is unsigned, so it is tested before being decremented; a check for i >= 0 would
    // never end the loop.
    for (std::size_t i = layout.pages.size(); i-- > 0;) reversed.pages->push_back(std::uint32_t(i));
    auto back = page_texts(reversed, "reversed.pdf");
    ASSERT_EQ(back.size(), forward.size());
    // Page k of the reversed file is page size - 1 - k of the forward one, so the first is
    // compared with the last.
    for (std::size_t k = 0; k < back.size(); ++k) EXPECT_EQ(back[k], forward[forward.size() - 1 - k]) << k;
}

// A heading set in vertical text is listed in the outline like any other.
TEST(Export, VerticalHeadingsReachTheOutline) {
    use_test_fonts();
    // Horizontal text serves as the control: if only the Down pass fails, the vertical setting is
    // what loses the heading.
    for (auto direction : {scribola_doc::props::TextDirection::Horizontal, scribola_doc::props::TextDirection::Down}) {
        SCOPED_TRACE(int(direction));
        auto doc = scribola_doc::Document::from_text("Heading\nbody");
        (*doc.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{0}))->props.outline_level = 0;
        doc.last_section.mut().text_direction = direction;
        auto bytes = export_document(doc, PdfOptions{});
        ASSERT_TRUE(bytes);
        EXPECT_NE(bytes->find("/Outlines"), std::string::npos);
    }
}
