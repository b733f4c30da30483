// The paste readers: the paragraph visitor, the HTML of clipboard texts with
// their quotation margins, and documents fitted into the session's document
// as fragments.
#include <cmath>
#include <cstdio>
#include <string>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_doc/fragment.hpp"
#include "scribola_engine/paste.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "core_base/number.hpp"

using namespace scribola_engine;
using scribola_doc::Block;
using scribola_doc::Blocks;
using scribola_doc::Document;
using scribola_doc::Fragment;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Part;
using scribola_doc::PartKind;
using scribola_doc::Revision;
using scribola_doc::Table;
using session::Session;
namespace paste = cmd::paste;

namespace {

Paragraph text_para(std::string_view t) { return Paragraph::with_text(t, {}); }

// The first row decides the number of columns, so there must be at least one row and no later row
// may be longer, or the cell index runs past the end. The block list of each cell is replaced,
// leaving exactly one paragraph per cell.
Table grid(std::vector<std::vector<std::string>> cells) {
    Table t = Table::new_(static_cast<std::uint32_t>(cells.size()),
                          static_cast<std::uint32_t>(cells[0].size()), 400);
    for (std::size_t r = 0; r < cells.size(); ++r)
        for (std::size_t c = 0; c < cells[r].size(); ++c)
            t.rows[r].cells[c].blocks = {scribola_doc::para_block(text_para(cells[r][c]))};
    return t;
}

// A 1 x 1 table with `levels` levels of tables, the innermost cell holding `text`.
Table nested(std::size_t levels, std::string_view text) {
    Table t = grid({{std::string(text)}});
    // Built from the inside out. The grid is already level 1, so the loop starts at 1 and 64
    // levels take 63 wraps. The finished table is moved into the new outer cell before `t` is
    // given the outer one.
    for (std::size_t i = 1; i < levels; ++i) {
        Table outer = Table::new_(1, 1, 100);
        outer.rows[0].cells[0].blocks = {scribola_doc::table_block(std::move(t))};
        t = std::move(outer);
    }
    return t;
}

// Records the texts in the order the visitor reaches them, starting at depth 0. The block is taken
// by mutable reference because the visitor hands out paragraphs that may be changed.
std::vector<std::string> visited(Block& b) {
    std::vector<std::string> out;
    paste::visit_paras_mut(b, 0, [&](Paragraph& p) { out.push_back(p.text); });
    return out;
}

// A CSS length reader for the tests: "<n>pt", "<n>px" (3/4 pt) or a bare "0".
std::optional<float> test_css_len(std::string_view v) {
    std::string s(v);
    while (!s.empty() && s.front() == ' ')
        s.erase(0, 1);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    // Zero is the one length that may stand without a unit; any other bare number gives no value.
    if (s == "0")
        return 0.0f;
    // The unit is the last two characters, and the size must be above 2 so that at least one
    // character is left for the number. "8px" leaves "8", which times 0.75 gives 6 points, while
    // "pt" alone is refused.
    float scale = 0;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, "pt") == 0)
        scale = 1;
    else if (s.size() > 2 && s.compare(s.size() - 2, 2, "px") == 0)
        scale = 0.75f;
    else
        return std::nullopt;
    const auto n = core_base::number::read<float>(s.substr(0, s.size() - 2));
    if (!n)
        return std::nullopt;
    return *n * scale;
}

// A clipboard text with the header, its offsets pointing at `fragment`.
std::string with_header(std::string_view before, std::string_view fragment,
                        std::string_view after) {
    // The offsets are padded to ten digits, so the header has the same length whatever they are.
    // That breaks the circle of a header that must state positions lying behind itself.
    const std::string head_fmt = "Version:0.9\r\nStartFragment:%010zu\r\nEndFragment:%010zu\r\n";
    // With a null buffer of size 0 `snprintf` writes nothing and returns the length it would need,
    // without the terminator. Here that is 63; with "<html><body>" before the fragment
    // "<b>hi</b>", the start is 63 + 12 = 75 and the end 84.
    const std::size_t head_len = std::snprintf(nullptr, 0, head_fmt.c_str(), std::size_t{0},
                                               std::size_t{0});
    const std::size_t start = head_len + before.size(), end = start + fragment.size();
    // One extra character leaves room for the terminator that `snprintf` writes; `pop_back` then
    // removes it, so no zero byte ends up between header and text.
    std::string head(head_len + 1, '\0');
    std::snprintf(head.data(), head.size(), head_fmt.c_str(), start, end);
    head.pop_back();
    return head + std::string(before) + std::string(fragment) + std::string(after);
}

// A clipboard text whose header offsets are given relative to the start of
// `body`, each written as `sign` and six digits (or as `raw` text when set).
std::string framed(std::string_view body, std::size_t start, std::size_t end,
                   std::string_view sign = "") {
    // Pads to six digits. The `min` keeps the unsigned subtraction from wrapping for a longer
    // number, but such a number is written in full and the header length computed below would no
    // longer fit.
    auto pad = [](std::size_t n) {
        std::string d = std::to_string(n);
        return std::string(6 - std::min<std::size_t>(6, d.size()), '0') + d;
    };
    // Must count exactly the characters that the return statement writes before `body`. Without a
    // sign that is 24 + 6 + 13 + 6 + 1 = 50, and a "+" on both offsets makes it 52, so a relative
    // start of 0 and end of 4 are written as +000052 and +000056.
    const std::size_t head = std::string("Version:1\nStartFragment:").size() + sign.size() + 6 +
                             std::string("\nEndFragment:").size() + sign.size() + 6 + 1;
    return "Version:1\nStartFragment:" + std::string(sign) + pad(head + start) +
           "\nEndFragment:" + std::string(sign) + pad(head + end) + "\n" + std::string(body);
}

// Makes an empty paragraph whose one object is the picture. The wrap mode matters to the tests
// below: pictures set inline are shrunk to the column, floating ones are not.
Paragraph image_para(std::string media, float w, float h,
                     scribola_doc::wrap::WrapMode wrap = scribola_doc::wrap::WrapMode::Inline) {
    Paragraph p = text_para("");
    InlineObject::Image img;
    img.media = std::move(media);
    img.w = w;
    img.h = h;
    img.float_.wrap = wrap;
    (void)p.insert_object(0, img, {});
    return p;
}

// The block must be a paragraph whose first object is a picture, since neither pointer is checked.
// The reference points into the block and is good only as long as the block is.
const InlineObject::Image& image_of(const Block& b) {
    return *b.para()->objects.at(0).as<InlineObject::Image>();
}

// Definitions get the ids 0, 1, 2 and so on, instances the ids passed in, and each instance refers
// to definition 0. A test that needs another link sets `abstract_id` afterwards. The numbering is
// replaced first, so the ids do not depend on what a new document brings along.
Document with_lists(std::uint32_t definitions, std::vector<std::uint32_t> instances) {
    Document d = Document::new_();
    d.numbering = scribola_doc::Numbering{};
    for (std::uint32_t k = 0; k < definitions; ++k)
        d.numbering.mut().abstracts.push_back({k, {}, {}, {}, {}, {}});
    for (std::uint32_t id : instances)
        d.numbering.mut().nums.push_back({id, 0, {}, {}});
    return d;
}

} // namespace

// ---- the paragraph visitor ----

TEST(VisitParas, ParagraphsOnceTablesRowByRow) {
    Block para(text_para("only"));
    EXPECT_EQ(visited(para), std::vector<std::string>{"only"});
    Block table(grid({{"a", "b"}, {"c", "d"}}));
    EXPECT_EQ(visited(table), (std::vector<std::string>{"a", "b", "c", "d"}));
}

// The two tables lie on either side of the limit: text inside 64 levels is reached, and with one
// more level the visitor finds no paragraph at all. Going too deep is not an error, the content is
// just left unvisited, and the limit bounds the recursion.
TEST(VisitParas, StopsBelowSixtyFourLevelsOfNesting) {
    Block reached(nested(64, "in")), beyond(nested(65, "in"));
    EXPECT_EQ(visited(reached), std::vector<std::string>{"in"});
    EXPECT_TRUE(visited(beyond).empty());
}

TEST(VisitParas, CopiesSharedCellBlocksBeforeChangingThem) {
    Document d = Document::new_();
    d.body = Blocks{scribola_doc::table_block(grid({{"old"}}))};
    const Document snapshot = d; // shares every block
    // `make_mut` separates only the outer block from the snapshot. The block lists inside the
    // cells are still shared with it, so the visitor has to separate those on its own way down;
    // otherwise "new " would also appear in the snapshot.
    paste::visit_paras_mut(d.body[0].make_mut(), 0, [](Paragraph& p) {
        (void)p.insert_text(0, "new ", {});
    });
    EXPECT_EQ(d.body[0]->table()->rows[0].cells[0].blocks[0]->para()->text, "new old");
    EXPECT_EQ(snapshot.body[0]->table()->rows[0].cells[0].blocks[0]->para()->text, "old");
}

// ---- clipboard HTML ----

TEST(HtmlFragment, HeaderOffsetsAndTheirFallbacks) {
    // The plain case: both offsets are right, so the tags around the fragment are left out. The
    // cases below give bad offsets, where the text from the first "<" is used in full.
    const std::string good = with_header("<html><body>", "<b>hi</b>", "</body></html>");
    EXPECT_EQ(paste::html_fragment(good), "<b>hi</b>");

    // `text` owns its characters because the result is a view into it and must stay readable
    // during the checks. Equal offsets are valid and give an empty fragment, unlike an end before
    // the start, which falls back. In "<p>\xC3\xA9</p>" the letter takes bytes 3 and 4, so an
    // offset of 4 would split it and is refused. An end equal to the size of the text is still
    // accepted. Without any header the whole text is returned, including words before the first
    // tag.
    struct Case {
        const char* name;
        std::string text;
        std::string_view want;
    } cases[] = {
        {"start past the end", "Version:1\nStartFragment:900\nEndFragment:901\n<p>x</p>",
         "<p>x</p>"},
        {"end before start", "Version:1\nStartFragment:40\nEndFragment:39\n<p>x</p>", "<p>x</p>"},
        {"plus sign", framed("<p>ab</p>", 0, 4, "+"), "<p>a"},
        {"inside a character", framed("<p>\xC3\xA9</p>", 0, 4), "<p>\xC3\xA9</p>"},
        {"start inside a character", framed("<p>\xC3\xA9</p>", 4, 5), "<p>\xC3\xA9</p>"},
        {"empty slice", framed("<p></p>", 3, 3), ""},
        {"to the very end", framed("<p></p>", 3, 7), "</p>"},
        {"negative", "Version:1\nStartFragment:-1\nEndFragment:45\n<p>x</p>", "<p>x</p>"},
        {"lone plus", "Version:1\nStartFragment:+\nEndFragment:45\n<p>x</p>", "<p>x</p>"},
        {"overflow",
         "Version:1\nStartFragment:99999999999999999999999\nEndFragment:1\n<p>x</p>",
         "<p>x</p>"},
        {"missing key", "Version:1\nEndFragment:3\n<p>x</p>", "<p>x</p>"},
        {"no tag at all", "Version:1\nStartFragment:x\nEndFragment:y\n", ""},
        {"bare html keeps text before its tag", "lead <i>x</i>", "lead <i>x</i>"},
        {"too short for a header", "Version", "Version"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        const std::string_view got = paste::html_fragment(c.text);
        EXPECT_EQ(got, c.want) << c.name;
        // Always a slice of the input.
        if (!got.empty()) {
            // The pointers are compared, not the characters, to show that nothing was copied:
            // whoever calls this must keep the clipboard text alive while using the result. Empty
            // results are left out, as they need not point into the text.
            EXPECT_GE(got.data(), c.text.data()) << c.name;
            EXPECT_LE(got.data() + got.size(), c.text.data() + c.text.size()) << c.name;
        }
    }
}

// The spaces around the numbers include a no-break space and an ideographic space, which a trim of
// ASCII blanks would miss. The offsets would then be unreadable and the fallback would return the
// whole body instead of "<p>".
TEST(HtmlFragment, OffsetValuesAreTrimmedOfUnicodeSpaces) {
    const std::string body = "<p>\xC3\xA9</p>";
    std::string text;
    // The offsets depend on the header's own length: repeat until they settle.
    for (std::size_t at = 0, was = 1; at != was;) {
        was = at;
        text = "Version:1\nStartFragment:\xC2\xA0" + std::to_string(at) +
               "\xE3\x80\x80\nEndFragment: " + std::to_string(at + 3) + "\t\n" + body;
        at = text.find('<');
    }
    EXPECT_EQ(paste::html_fragment(text), "<p>");
}

// Both sides start at 36 points and a readable declaration replaces its own side. The shorthand
// follows CSS order: "0 0 0 40pt" is top, right, bottom, left, so left is 40 and right 0, and
// "10pt 20pt" gives 20 on both sides. Results are kept within 0 and 1584. The selector has to be
// `blockquote` by itself, alone or in a comma list, so "div blockquote" and "blockquote p" change
// nothing. Of several rules the last readable value wins, and a bad one leaves the earlier value
// standing.
TEST(QuoteMargins, StyleSheetRulesForBlockquote) {
    struct Case {
        const char* css;
        float left, right;
    } cases[] = {
        {"", 36, 36},
        {"<STYLE>BLOCKQUOTE { MARGIN: 0 0 0 40pt }</STYLE>", 40, 0},
        {"<style>blockquote{margin:10pt 20pt}</style>", 20, 20},
        {"<style>blockquote{margin:12pt}</style>", 12, 12},
        {"<style>blockquote{margin-left:2000pt;margin-right:-5pt}</style>", 1584, 0},
        {"<style>p, blockquote {margin-left: 8px}</style>", 6, 36},
        {"<style>div blockquote {margin-left: 1pt} blockquote p {margin-left: 2pt}</style>", 36,
         36},
        {"<style><!-- blockquote {margin-right: 5pt} --></style>", 36, 5},
        {"<style>blockquote{margin-left:1pt}blockquote{margin-left:3pt;margin:bogus}</style>", 3,
         36},
        {"<style>blockquote{margin-left 9pt; margin-right:x}</style>", 36, 36},
        {"<style type=x>blockquote{margin-left:7pt}", 7, 36},
        {"<style blockquote{margin-left:7pt}", 36, 36},
        {"<style>a{}</style><style>blockquote{margin-right:4pt}</style>", 36, 4},
        // White space is Unicode's: an em space after the comma, a no-break
        // space between the words.
        {"<style>p,\u2003blockquote{\u2003margin-left:10pt}</style>", 10, 36},
        {"<style>blockquote{margin:0\u00A040pt}</style>", 40, 40},
    };
    // Two broken inputs behave differently: a style element that is never closed is still read to
    // the end of the text, while a style tag without its ">" is not a style sheet at all.
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        const auto [left, right] = paste::quote_margins(c.css, test_css_len);
        EXPECT_FLOAT_EQ(left, c.left) << c.css;
        EXPECT_FLOAT_EQ(right, c.right) << c.css;
    }
    // Without a length reader nothing converts.
    const auto unwired = paste::quote_margins("<style>blockquote{margin:1pt}</style>", nullptr);
    // The rule asks for 1pt on both sides, yet the defaults stay: a missing reader counts as
    // unreadable lengths, not as zero.
    EXPECT_EQ(unwired, (std::pair<float, float>{36, 36}));
}

// The import function marks quotations with the style "Quote". Afterwards that style is taken off
// and the sheet's margins become direct indents, but just where the paragraph has no indent of its
// own: the second keeps its left 5 and still gets 9 on the right. Paragraphs in table cells are
// converted too, and other styles are left alone.
TEST(HtmlDocument, QuotationsBecomeIndentedParagraphs) {
    Session s(Document::new_());
    std::string seen;
    // Stands in for the real import: it notes the text it was given and returns a fixed document,
    // so the checks depend on the conversion alone.
    s.services.html_import = [&](std::string_view html) {
        seen = std::string(html);
        Document d = Document::new_();
        Paragraph q = text_para("quoted");
        q.props.style = "Quote";
        Paragraph own = text_para("own indent");
        own.props.style = "Quote";
        own.props.indent_left = 5;
        Table t = grid({{"cell"}});
        Paragraph cell_quote = text_para("in cell");
        cell_quote.props.style = "Quote";
        t.rows[0].cells[0].blocks = {scribola_doc::para_block(cell_quote)};
        Paragraph other = text_para("plain");
        other.props.style = "Heading1";
        d.body = Blocks{scribola_doc::para_block(q), scribola_doc::para_block(own),
                        scribola_doc::table_block(t), scribola_doc::para_block(other)};
        return d;
    };
    // The style sheet stands in front of the fragment. The margins must therefore be taken from
    // the whole clipboard text, while the import function is given the fragment; reading both from
    // the fragment would lose the 9 points.
    const std::string text = with_header("<style>blockquote{margin-right:9pt}</style>",
                                          "<blockquote>quoted</blockquote>", "");
    Document d = paste::html_document(s, text);
    EXPECT_EQ(seen, "<blockquote>quoted</blockquote>"); // the reader sees the fragment only
    const Paragraph& q = *d.body[0]->para();
    EXPECT_FALSE(q.props.style);
    // The sheet names only the right margin, so the left one is the default of 36.
    EXPECT_EQ(q.props.indent_left, 36.0f);
    EXPECT_EQ(q.props.indent_right, 9.0f);
    EXPECT_EQ(d.body[1]->para()->props.indent_left, 5.0f);
    EXPECT_EQ(d.body[1]->para()->props.indent_right, 9.0f);
    const Paragraph& cell = *d.body[2]->table()->rows[0].cells[0].blocks[0]->para();
    EXPECT_FALSE(cell.props.style);
    EXPECT_EQ(cell.props.indent_left, 36.0f);
    EXPECT_EQ(d.body[3]->para()->props.style, "Heading1");
    EXPECT_FALSE(d.body[3]->para()->props.indent_left);

    // A session as made reads the HTML with the side-format reader.
    Session plain(Document::from_text(""));
    ASSERT_TRUE(plain.run("edit.paste", support::J(R"({"html": "<p>x</p>"})"))) << plain.last_error;
    EXPECT_EQ(plain.document.body[0]->para()->text, "x");
    // Without a reader, an empty document.
    Session bare(Document::new_());
    // Pasting HTML without an import function is not a failure: the result is a document with one
    // empty paragraph, so code that reads the first block still finds one.
    bare.services.html_import = nullptr;
    Document none = paste::html_document(bare, "<p>x</p>");
    ASSERT_EQ(none.body.size(), 1u);
    EXPECT_EQ(none.body[0]->para()->text, "");
}

// ---- documents as fragments ----

TEST(FragmentFromDoc, PicturesMoveWithNewIdsAndShrinkToTheColumn) {
    Session s(Document::new_());
    // Both documents own an "image1.png" with different bytes. Keeping the source's id would
    // either overwrite this picture or show the wrong one, so the incoming pictures get the next
    // free names.
    s.document.media["image1.png"] = scribola_doc::Bytes(std::vector<std::uint8_t>{1});
    Document src = Document::new_();
    src.media["image1.png"] = scribola_doc::Bytes(std::vector<std::uint8_t>{2});
    src.media["pic"] = scribola_doc::Bytes(std::vector<std::uint8_t>{3});
    src.body = Blocks{scribola_doc::para_block(image_para("image1.png", 800, 400)),
                      scribola_doc::para_block(image_para("pic", 100, 50)),
                      scribola_doc::para_block(image_para("pic", 900, 90, scribola_doc::wrap::WrapMode::Square))};
    // The source is moved in, so it must not be read after this call. The pictures are stored in
    // the session's document at once, and the returned blocks already refer to the new ids.
    Fragment f = paste::fragment_from_doc(s, std::move(src));
    ASSERT_EQ(f.blocks.size(), 3u);
    EXPECT_EQ(image_of(f.blocks[0]).media, "image2.png");
    EXPECT_EQ(image_of(f.blocks[1]).media, "image3.png"); // an id without "." is a png
    EXPECT_EQ(*s.document.media.at("image2.png"), std::vector<std::uint8_t>{2});
    EXPECT_EQ(*s.document.media.at("image3.png"), std::vector<std::uint8_t>{3});
    // Letter page, one-inch margins: a 468-point column.
    EXPECT_FLOAT_EQ(image_of(f.blocks[0]).w, 468);
    // The height follows the width by the same factor: 468 / 800 = 0.585, and 400 times that is
    // 234. The second picture is narrower than the column and is not enlarged.
    EXPECT_FLOAT_EQ(image_of(f.blocks[0]).h, 234);
    EXPECT_FLOAT_EQ(image_of(f.blocks[1]).w, 100);
    EXPECT_FLOAT_EQ(image_of(f.blocks[2]).w, 900); // floating pictures keep their size
}

// The column is the page width less the margins, 144 points together, held between 36 and 4000. A
// page of 154 leaves 10 and is raised to 36, one of 10000 leaves 9856 and is cut to 4000, and 500
// gives 356 unchanged.
TEST(FragmentFromDoc, PictureLimitBounds) {
    struct Case {
        float page_w;
        float want;
    } cases[] = {{154, 36}, {10000, 4000}, {500, 356}};
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::new_());
        s.document.last_section.mut().page_w = c.page_w;
        Document src = Document::new_();
        // The picture is wider than any of the limits, so it is shrunk in each case, and its
        // height is so small that scaling would leave next to nothing.
        src.body = Blocks{scribola_doc::para_block(image_para("x.png", 5000, 0.001f))};
        Fragment f = paste::fragment_from_doc(s, std::move(src));
        EXPECT_FLOAT_EQ(image_of(f.blocks[0]).w, c.want) << c.page_w;
        EXPECT_FLOAT_EQ(image_of(f.blocks[0]).h, 1) << c.page_w; // never below one point
    }
}

TEST(FragmentFromDoc, ListsTakeFreshIdsAndParagraphsFollow) {
    // Definitions 0 to 2 and instances 1 to 4 are taken here, so the source's definition 0 becomes
    // 3 and its instance 1 becomes 5. The first paragraph's reference has to move along from 1 to
    // 5.
    Session s(with_lists(3, {1, 2, 3, 4}));
    Document src = with_lists(1, {1});
    Paragraph item = text_para("item"), stray = text_para("stray"), none = text_para("none");
    item.props.numbering = scribola_doc::props::NumRef{1, 0};
    // The source has no instance 9. Left as it is, the number could join this paragraph to some
    // unrelated list of the destination, so it is set to 0, the same value that `none` carries and
    // keeps.
    stray.props.numbering = scribola_doc::props::NumRef{9, 1};
    none.props.numbering = scribola_doc::props::NumRef{0, 0};
    src.body = Blocks{scribola_doc::para_block(item), scribola_doc::para_block(stray),
                      scribola_doc::para_block(none)};
    Fragment f = paste::fragment_from_doc(s, std::move(src));
    EXPECT_EQ(s.document.numbering->nums.back().id, 5u);
    EXPECT_EQ(s.document.numbering->nums.back().abstract_id, 3u);
    EXPECT_EQ(s.document.numbering->abstracts.back().id, 3u);
    EXPECT_EQ(f.blocks[0].para()->props.numbering->num, 5u);
    EXPECT_EQ(f.blocks[1].para()->props.numbering->num, 0u);
    EXPECT_EQ(f.blocks[2].para()->props.numbering->num, 0u);

    // In a document without lists, new instances start at 1 and definitions at 0, whatever the
    // source called them: its 7 becomes 1. Starting at 0 would clash with the 0 that stands for a
    // reference to no instance.
    Session empty(with_lists(0, {}));
    Document src2 = with_lists(1, {7});
    paste::fragment_from_doc(empty, std::move(src2));
    EXPECT_EQ(empty.document.numbering->nums.at(0).id, 1u);
    EXPECT_EQ(empty.document.numbering->abstracts.at(0).id, 0u);
}

// On a shared id the destination's definition wins, so pasting cannot restyle text that is already
// there, and the pasted paragraph takes on the local look. "OnlyThere" is brought along although
// no paragraph uses it.
TEST(FragmentFromDoc, StylesAreAddedOnlyWhenMissing) {
    Session s(Document::new_());
    scribola_doc::Style mine;
    mine.id = "Shared";
    mine.name = "mine";
    s.document.styles.mut().upsert(mine);
    Document src = Document::new_();
    scribola_doc::Style theirs = mine, extra;
    theirs.name = "theirs";
    extra.id = "OnlyThere";
    src.styles.mut().upsert(theirs);
    src.styles.mut().upsert(extra);
    Paragraph p = text_para("x");
    p.props.style = "Shared";
    src.body = Blocks{scribola_doc::para_block(p)};
    Fragment f = paste::fragment_from_doc(s, std::move(src));
    EXPECT_EQ(s.document.styles->get("Shared")->name, "mine");
    EXPECT_TRUE(s.document.styles->get("OnlyThere"));
    EXPECT_EQ(f.blocks[0].para()->props.style, "Shared");
}

// Marks hold positions in the document's revision list. The source's two records are appended
// after the three already present, so each position grows by 3: 0 becomes 3 and 1 becomes 4.
// Positions 7 and 9 lie outside the source's list and are removed, because after shifting they
// would point at nothing or at a foreign record.
TEST(FragmentFromDoc, RevisionMarksShiftAndUnknownOnesDisappear) {
    Session s(Document::new_());
    s.document.revisions.mut().assign(3, Revision{Revision::Kind::Insert, "dst", "d", std::nullopt});
    Document src = Document::new_();
    src.revisions = {Revision{Revision::Kind::Insert, "a", "1", std::nullopt},
                     Revision{Revision::Kind::Delete, "b", "2", std::nullopt}};
    scribola_doc::CharProps ins, del, stray;
    ins.ins = 0;
    del.del = 1;
    stray.ins = 7;
    stray.rare.mut().fmt_change = scribola_doc::props::PropChange<scribola_doc::CharProps>{7, {}};
    // Three different sets of run properties keep the text in three runs, which lets each run be
    // checked on its own below.
    Paragraph p = Paragraph::with_text("ab", ins);
    (void)p.insert_text(2, "cd", del);
    (void)p.insert_text(4, "ef", stray);
    // Besides the runs, positions are also held by the paragraph mark, the numbering change and
    // the format changes of tables and rows. A new place that stores a revision position needs the
    // same shift.
    p.mark.del = 1;
    p.props.num_change = scribola_doc::props::NumChange{0, "old"};
    Table t = grid({{"c"}});
    t.props.fmt_change = scribola_doc::props::PropChange<scribola_doc::table::TableProps>{1, {}};
    t.rows[0].props.fmt_change = scribola_doc::props::PropChange<scribola_doc::table::RowProps>{9, {}};
    src.body = Blocks{scribola_doc::para_block(p), scribola_doc::table_block(t)};
    Fragment f = paste::fragment_from_doc(s, std::move(src));

    ASSERT_EQ(s.document.revisions->size(), 5u);
    EXPECT_EQ((*s.document.revisions)[3].author, "a");
    EXPECT_EQ((*s.document.revisions)[4].author, "b");
    const Paragraph& q = *f.blocks[0].para();
    ASSERT_EQ(q.runs.size(), 3u);
    EXPECT_EQ(q.runs[0].props.ins, 3u);
    EXPECT_EQ(q.runs[1].props.del, 4u);
    EXPECT_FALSE(q.runs[2].props.ins);
    EXPECT_FALSE(q.runs[2].props.rare->fmt_change);
    EXPECT_EQ(q.mark.del, 4u);
    EXPECT_EQ(q.props.num_change->rev, 3u);
    EXPECT_EQ(f.blocks[1].table()->props.fmt_change->rev, 4u);
    EXPECT_FALSE(f.blocks[1].table()->rows[0].props.fmt_change);
}

// Headers and footers are named by part ids of the source, which mean nothing in the destination,
// so the section break loses them along with the title page setting. Of the four parts only box 3
// goes into the fragment: it is a text box and the shape in the body refers to it. The header, the
// footnote and the unused box do not.
TEST(FragmentFromDoc, SectionBreaksLoseHeadersAndOnlyTextBoxesTravel) {
    Session s(Document::new_());
    Document src = Document::new_();
    Paragraph p = text_para("end of section");
    scribola_doc::SectionProps sec;
    sec.headers.default_ = 1;
    sec.footers.first = 2;
    sec.title_page = true;
    p.section = sec;
    // The link between body and box is the `story` id, 3, and the fragment files the part under
    // that same id.
    scribola_doc::InlineObject::Shape shape;
    shape.story = 3;
    ASSERT_TRUE(p.insert_object(0, shape, {}));
    src.body = Blocks{scribola_doc::para_block(p)};
    src.parts[1] = Part{PartKind::Header, Blocks{scribola_doc::para_block(text_para("h"))}};
    src.parts[2] = Part{PartKind::Footnote, Blocks{scribola_doc::para_block(text_para("n"))}};
    src.parts[3] = Part{PartKind::TextBox, Blocks{scribola_doc::para_block(text_para("box")),
                                                  scribola_doc::para_block(image_para("pic", 800, 400))}};
    // A box that no drawing of the body shows stays behind.
    src.parts[4] = Part{PartKind::TextBox, Blocks{scribola_doc::para_block(text_para("unshown"))}};
    Fragment f = paste::fragment_from_doc(s, std::move(src));
    const auto& got = *f.blocks[0].para()->section;
    EXPECT_EQ(got.headers, scribola_doc::section::HeaderSet{});
    EXPECT_EQ(got.footers, scribola_doc::section::HeaderSet{});
    EXPECT_FALSE(got.title_page);
    ASSERT_EQ(f.parts.size(), 1u);
    EXPECT_EQ(f.parts.at(3).blocks[0]->para()->text, "box");
    // A picture in a text box keeps its size: the page's column is not the box's.
    EXPECT_FLOAT_EQ(image_of(*f.parts.at(3).blocks[1]).w, 800);
}

// Whatever the destination already holds, every reference in the fitted
// fragment names in the session's document what it named in the source.
TEST(FragmentFromDoc, RoundTripReferencesKeepTheirMeaning) {
    // A function and not a value because the source is consumed when it is fitted. One build is
    // given away, and an equal one stays behind for the comparison.
    auto build_source = [] {
        Document src = with_lists(2, {1, 2});
        // `with_lists` ties both instances to definition 0; this gives the second instance, which
        // the paragraphs use, a definition of its own.
        src.numbering.mut().nums[1].abstract_id = 1;
        src.revisions = {Revision{Revision::Kind::Insert, "ann", "2020", std::nullopt},
                         Revision{Revision::Kind::Delete, "bob", "2021", std::nullopt}};
        src.media["a.jpg"] = scribola_doc::Bytes(std::vector<std::uint8_t>{10, 11});
        scribola_doc::CharProps ins;
        ins.ins = 0;
        Paragraph one = Paragraph::with_text("first", ins);
        one.props.numbering = scribola_doc::props::NumRef{2, 0};
        Paragraph pic = image_para("a.jpg", 10, 10);
        pic.mark.del = 1;
        Table t = grid({{"x", "y"}});
        t.rows[0].cells[1].blocks = {scribola_doc::para_block(one)};
        src.body = Blocks{scribola_doc::para_block(one), scribola_doc::para_block(pic),
                          scribola_doc::table_block(t)};
        return src;
    };
    const Document source = build_source();
    // Copy the source's body the way a copy command does, to compare with.
    const Fragment copied = source.body_fragment();

    // The destination already uses the source's list ids and revision positions, so none of the
    // references can come through correctly by keeping their numbers.
    Session s(with_lists(4, {1, 2, 3}));
    s.document.revisions.mut().assign(2, Revision{Revision::Kind::Format, "z", "0", std::nullopt});
    s.document.media["image1.png"] = scribola_doc::Bytes(std::vector<std::uint8_t>{1});
    Fragment f = paste::fragment_from_doc(s, build_source());

    EXPECT_EQ(f.plain_text(), copied.plain_text());
    ASSERT_EQ(f.blocks.size(), copied.blocks.size());
    // Pointers to the paragraphs of both fragments, gathered in the same walking order so that
    // equal indexes belong together. Neither fragment may change while they are in use.
    std::vector<const Paragraph*> got, want;
    for (std::size_t i = 0; i < f.blocks.size(); ++i) {
        scribola_doc::for_each_para(f.blocks[i], [&](const Paragraph& p) { got.push_back(&p); });
        scribola_doc::for_each_para(copied.blocks[i],
                                    [&](const Paragraph& p) { want.push_back(&p); });
    }
    ASSERT_EQ(got.size(), want.size());
    // Compares the records that the positions lead to, not the positions, since those are meant to
    // differ. The assertion leaves only this lambda, so a mismatch is reported and the loop goes
    // on.
    auto same_revision = [&](std::optional<std::uint32_t> g, std::optional<std::uint32_t> w) {
        ASSERT_EQ(g.has_value(), w.has_value());
        if (g) {
            EXPECT_EQ(s.document.revisions->at(*g), source.revisions->at(*w));
        }
    };
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i]->text, want[i]->text);
        same_revision(got[i]->mark.del, want[i]->mark.del);
        for (std::size_t r = 0; r < got[i]->runs.size(); ++r)
            same_revision(got[i]->runs[r].props.ins, want[i]->runs[r].props.ins);
        if (want[i]->props.numbering) {
            // Instance ids start at 1 and follow the list order in both documents, so id minus 1
            // is the index. Definition ids start at 0 and serve as the index directly.
            const auto g = s.document.numbering->nums.at(got[i]->props.numbering->num - 1);
            const auto w = source.numbering->nums.at(want[i]->props.numbering->num - 1);
            EXPECT_EQ(s.document.numbering->abstracts.at(g.abstract_id).levels,
                      source.numbering->abstracts.at(w.abstract_id).levels);
        }
        for (std::size_t o = 0; o < got[i]->objects.size(); ++o) {
            const auto* gi = got[i]->objects[o].as<InlineObject::Image>();
            const auto* wi = want[i]->objects[o].as<InlineObject::Image>();
            if (gi) {
                // The ids differ, so the bytes behind them are compared. `at` throws if a picture
                // was not carried over, which fails the test as well.
                EXPECT_EQ(*s.document.media.at(gi->media), *source.media.at(wi->media));
            }
        }
    }
}

// Fitting changes the session's document before the paste is known to work;
// a paste that fails afterwards is rolled back whole by the dispatcher.
TEST(FragmentFromDoc, AFailingPasteIsRolledBack) {
    // Static, so that the lambda installed below can call it without capturing anything. It
    // touches lists, pictures, revisions and styles before it reports the error, leaving something
    // to roll back in each of them.
    static auto fit_then_fail = [](Session& se, const jsonkit::Value&) -> cmd::CmdResult {
        Document src = with_lists(1, {1});
        src.media["p.png"] = scribola_doc::Bytes(std::vector<std::uint8_t>{5});
        src.revisions.mut().push_back(Revision{Revision::Kind::Insert, "x", "y", std::nullopt});
        scribola_doc::Style st;
        st.id = "Imported";
        src.styles.mut().upsert(st);
        (void)paste::fragment_from_doc(se, std::move(src));
        return core_base::err(cmd::CmdError::failed("no room for the paste"));
    };
    // Works on a copy of the command list, so the shared registry keeps its real paste command for
    // the other tests. The unary plus turns the lambda into a plain function pointer, which is
    // possible only without captures.
    std::vector<CommandSpec> specs = cmd::registry().specs();
    for (CommandSpec& spec : specs)
        if (spec.id == "edit.paste")
            spec.run = +[](Session& se, const jsonkit::Value& a) { return fit_then_fail(se, a); };
    // The session gets its own registry, so `run` goes through the usual dispatcher, whose
    // rollback is what is being tested. Calling the function directly would leave its changes in
    // place.
    Session s(Document::from_text("keep"), std::make_shared<const Registry>(std::move(specs)));
    const Document before = s.document;
    auto r = s.run("edit.paste", support::NONE);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no room for the paste");
    // Each store that the fitting writes to is checked separately, so a failing line names what
    // was left behind.
    EXPECT_TRUE(s.document.media.empty());
    EXPECT_EQ(s.document.numbering, before.numbering);
    EXPECT_EQ(s.document.styles, before.styles);
    EXPECT_TRUE(s.document.revisions->empty());
    EXPECT_TRUE(s.document.same_content(before));
}
