/*
 * Compares the HTML written for small documents with exact strings, or with telling parts of them
 * where the full markup is long. Most cases build side-format blocks, turn them into a document
 * with doc_of and look at what stands inside the outer div. The last two tests follow a table's
 * look into the cells, once through a callback and once through a table style, and check that the
 * source document stays unchanged.
 */
#include <gtest/gtest.h>

#include "core_base/text.hpp"
#include "richtext_model/html.hpp"
#include "rt_fixtures.hpp"
#include "scribola_doc/styles.hpp"

using namespace richtext_model;
using namespace rtfx;
namespace fm = scribola_formats::model;

namespace {

// The expected strings below are joined from these pieces, so a change to the writer's default
// styles has to be made here too.
const std::string DIV = "<div style=\"font-family:Aptos,Calibri,Arial,sans-serif;font-size:11pt\">";
const std::string UL = "<ul style=\"margin:0 0 0 24px;padding:0\">";
const std::string OL = "<ol style=\"margin:0 0 0 24px;padding:0\">";
const std::string LI = "<li style=\"margin:0\">";

// The writer's output between the outer div's tags.
std::string inner(std::vector<fm::FBlock> blocks) {
    auto h = written(html::write(doc_of(std::move(blocks)), false)).html;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(h.rfind(DIV, 0), 0u) << h;
    // The 6 is the length of the closing div tag, which is cut off by length and not compared.
    return h.substr(DIV.size(), h.size() - DIV.size() - 6);
}

std::string p(std::string content) { return "<p style=\"margin:0\">" + content + "</p>"; }

// The image bytes are the same for every size; only the stated width and height differ. Passing 0
// for both tests the writer's fallback.
fm::Picture png(float w, float h) {
    auto bytes = core_base::text::base64_decode(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");
    fm::Picture pic;
    pic.format = "png";
    // Quotes and a tag in the alternative text show that it is escaped for use inside an
    // attribute.
    pic.alt = "a \"q\" <b>";
    pic.data = std::vector<std::uint8_t>(bytes->begin(), bytes->end());
    pic.width = w;
    pic.height = h;
    return pic;
}

} // namespace

TEST(HtmlWrite, EmptyDocumentAndRuns) {
    // An empty paragraph gets a non-breaking space, since browsers give a paragraph without
    // content no line height.
    EXPECT_EQ(written(html::write(doc_of({text("")}), false)).html, DIV + p("&nbsp;") + "</div>");
    fm::Fmt red;
    red.color = fm::Rgb{255, 0, 0};
    fm::Fmt font;
    // The apostrophe would end the quoted family name inside the style attribute, so it is dropped
    // and the rest of the name stays.
    font.font = "O'Brien Sans";
    fm::Fmt badfont;
    // A name that could start a new CSS declaration is left out whole, and the run is written
    // without a span.
    badfont.font = "x;color:red";
    fm::Fmt sized;
    // 10.25 is exact in binary, so the expected 10.3 shows that sizes keep one decimal and that a
    // half rounds up, not to the even digit.
    sized.size = 10.25f;
    fm::Fmt bi = bold();
    bi.italic = true;
    // In a row of spaces the first stays plain and the others become non-breaking, because HTML
    // would otherwise collapse them. A link has its own colour, so the run's red is not written. A
    // mention link becomes a span whose id is percent-decoded and then escaped for HTML: %26 turns
    // into an ampersand and is written as an entity. The span carries its own weight, so bold adds
    // no tag. With %G the id cannot be decoded: the link goes, the bold stays.
    const std::pair<fm::Para, std::string> cases[] = {
        {text("a  b"), "a &nbsp;b"},
        {text("a   b"), "a &nbsp;&nbsp;b"},
        {text(" a"), " a"},
        {text("<&\"'>"), "&lt;&amp;&quot;'&gt;"},
        {text("a\tb\nc"), "a<span style=\"white-space:pre\">\t</span>b<br>c"},
        {para({{"x", bi}}), "<b><i>x</i></b>"},
        {para({{"x", linked("https://h/?a=1&b=2", bold())}}),
         "<a href=\"https://h/?a=1&amp;b=2\" style=\"color:#0563c1;text-decoration:underline\">"
         "<b>x</b></a>"},
        {para({{"x", linked("https://h/", red)}}),
         "<a href=\"https://h/\" style=\"color:#0563c1;text-decoration:underline\">x</a>"},
        {para({{"x", red}}), "<span style=\"color:#ff0000\">x</span>"},
        {para({{"x", font}}), "<span style=\"font-family:'OBrien Sans'\">x</span>"},
        {para({{"x", badfont}}), "x"},
        {para({{"x", sized}}), "<span style=\"font-size:10.3pt\">x</span>"},
        {para({{"@Al", linked("#rt-mention-a%26b", bold())}}),
         "<span data-mention-id=\"a&amp;b\" style=\"color:#0f6cbd;font-weight:600\">@Al</span>"},
        {para({{"@Al", linked("#rt-mention-%G", bold())}}), "<b>@Al</b>"},
    };
    for (const auto &[para, want] : cases)
        EXPECT_EQ(inner({para}), p(want)) << want;
}

// Browsers ignore the case of a scheme and drop tabs and leading spaces in a URL, and they read
// backslashes as slashes. Those spellings therefore have to be caught as well as the plain ones.
// The text must come out with no anchor around it.
TEST(HtmlWrite, UnsafeLinksWriteTheirText) {
    for (std::string href : {"javascript:alert(1)", "JaVaScRiPt:alert(1)", "java\tscript:x",
                             "data:text/html,<b>", "//evil.example/", "\\\\evil\\x",
                             " javascript:x", "vbscript:x"}) {
        EXPECT_EQ(inner({para({{"t", linked(href)}})}), p("t")) << href;
    }
}

TEST(HtmlWrite, Lists) {
    // The deeper list opens inside the item before it, so that item's closing tag comes only after
    // the inner list has ended.
    EXPECT_EQ(inner({item("a", false, 0), item("b", false, 1), item("c", false, 0)}),
              UL + LI + "a" + UL + LI + "b</li></ul></li>" + LI + "c</li></ul>");
    // A change between bullets and numbers at the same level closes one list and opens another.
    EXPECT_EQ(inner({item("a", true, 0), item("b", false, 0)}),
              OL + LI + "a</li></ol>" + UL + LI + "b</li></ul>");
    // An item at level 2 with no parents gets two wrapper items without markers, because a list
    // element may hold only items as its children.
    EXPECT_EQ(inner({item("a", false, 2)}),
              UL + "<li style=\"list-style:none\">" + UL + "<li style=\"list-style:none\">" + UL +
                  LI + "a</li></ul></li></ul></li></ul>");
    // A normal paragraph ends the list, and the next item starts a new one.
    EXPECT_EQ(inner({item("a", false), text("x"), item("b", false)}),
              UL + LI + "a</li></ul>" + p("x") + UL + LI + "b</li></ul>");
}

TEST(HtmlWrite, BlocksAndKinds) {
    // Heading levels are held within h1 to h3: level 5 gives the same output as level 3, and level
    // 0 gives h1.
    auto h5 = inner({kind(text("H"), fm::ParaKind::Heading, 5)});
    EXPECT_EQ(h5.rfind("<h3 style=\"margin:", 0), 0u) << h5;
    EXPECT_EQ(h5, inner({kind(text("H"), fm::ParaKind::Heading, 3)}));
    EXPECT_EQ(inner({kind(text("H"), fm::ParaKind::Heading, 0)}).rfind("<h1 ", 0), 0u);
    // Quote paragraphs in a row share one blockquote and keep their own p tags, while code
    // paragraphs in a row become lines of a single pre.
    EXPECT_EQ(inner({kind(text("q1"), fm::ParaKind::Quote), kind(text("q2"), fm::ParaKind::Quote)}),
              "<blockquote style=\"margin:0 0 0 24px;color:#555555\">" + p("q1") + p("q2") +
                  "</blockquote>");
    EXPECT_EQ(inner({kind(text("a<b"), fm::ParaKind::Code), kind(text("c"), fm::ParaKind::Code)}),
              "<pre style=\"margin:0;padding:6px 8px;background-color:#f3f3f3;"
              "font-family:Consolas,'Courier New',monospace;font-size:10pt\">a&lt;b\nc</pre>");
    auto centred = text("c");
    centred.align = fm::Align::Center;
    // Line spacing keeps two decimals and rounds a half up, so 1.125 becomes 1.13.
    centred.line_spacing = fm::LineSpacing::multiple(1.125f);
    EXPECT_EQ(inner({centred}),
              "<p style=\"margin:0;text-align:center;line-height:1.13\">c</p>");
}

TEST(HtmlWrite, Tables) {
    fm::FTable t;
    t.rows.resize(1);
    fm::Cell a;
    a.blocks.emplace_back(text("a"));
    // Far too wide on purpose: the span must come out as 63, not as given.
    a.colspan = 100;
    fm::Cell b;
    b.blocks.emplace_back(text("b"));
    t.rows[0] = {a, b};
    auto h = inner({t});
    EXPECT_NE(h.find("<td colspan=\"63\""), std::string::npos) << h;
    EXPECT_NE(h.find("<table style=\"border-collapse:collapse\"><tr>"), std::string::npos) << h;
    EXPECT_NE(h.find("padding:2px 6px;vertical-align:top\">" + p("a") + "</td>"),
              std::string::npos)
        << h;
}

TEST(HtmlWrite, PicturesAsDataOrContentIds) {
    // Sizes are converted to pixels at 96 to 72, so 300 by 150 becomes 400 by 200. The second
    // picture has no size and is written as 1 by 1.
    auto doc = doc_of({fm::Para{{png(300, 150)}}, fm::Para{{png(0, 0)}}});
    auto data = written(html::write(doc, false));
    EXPECT_TRUE(data.attachments.empty());
    EXPECT_NE(data.html.find("<img src=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos)
        << data.html;
    EXPECT_NE(data.html.find("width=\"400\" height=\"200\" alt=\"a &quot;q&quot; &lt;b&gt;\">"),
              std::string::npos)
        << data.html;
    // With content ids the image bytes move to the attachments, and the HTML only refers to them.
    // Ids count from 1, so attachments[1] is image2.
    auto cid = written(html::write(doc, true));
    ASSERT_EQ(cid.attachments.size(), 2u);
    EXPECT_EQ(cid.attachments[1].content_id, "image2@richtext");
    EXPECT_EQ(cid.attachments[1].mime, "image/png");
    EXPECT_NE(cid.html.find("<img src=\"cid:image2@richtext\" width=\"1\" height=\"1\""),
              std::string::npos)
        << cid.html;
}

TEST(HtmlWrite, TableLooksBakedIntoACopy) {
    fm::FTable t;
    t.rows.resize(1);
    fm::Cell a, b;
    a.blocks.emplace_back(text("a"));
    b.blocks.emplace_back(para({{"b", italic()}}));
    t.rows[0] = {a, b};
    auto doc = doc_of({t, text("after")});
    // A copy by value, compared again at the end to show that baking into the other document did
    // not reach this one.
    const auto before = *doc.body[0]->table();
    std::vector<std::pair<std::size_t, std::size_t>> asked;
    html::CellLookFn look = [&](const scribola_doc::Document &, const scribola_doc::Table &,
                                std::size_t r, std::size_t c) {
        // Records the order of the calls: one for each cell, along the row.
        asked.emplace_back(r, c);
        html::BakedLook l;
        scribola_doc::props::Border side;
        side.style = scribola_doc::props::BorderStyle::Single;
        side.width = 0.5f;
        // Four sides are set and the last two entries stay empty. The side has no colour, which is
        // written as black.
        l.borders = scribola_doc::props::Borders{side, side, side, side, {}, {}};
        if (c == 1)
            l.shading = fm::Rgb{0xee, 0xee, 0xee};
        l.chr.bold = true;
        // Set to false on purpose, to clash with the italic run in the second cell.
        l.chr.italic = false;
        return l;
    };
    auto baked = doc;
    html::bake_tables(baked, look);
    EXPECT_EQ(asked, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {0, 1}}));
    auto h = written(html::write(baked, false)).html;
    EXPECT_NE(h.find("<td style=\"border:0.5pt solid #000000;padding:2px 6px;vertical-align:top\">"
                     "<p style=\"margin:0\"><b>a</b></p>"),
              std::string::npos)
        << h;
    // The run's own italic wins over the look.
    EXPECT_NE(h.find("vertical-align:top;background-color:#eeeeee\"><p style=\"margin:0\"><b><i>b</i></b>"),
              std::string::npos)
        << h;
    EXPECT_EQ(*doc.body[0]->table(), before);
    // An unstyled table has no look of its own to add.
    EXPECT_EQ(written(html::write(doc, false)).html.find("<b>a</b>"), std::string::npos);
}

// A mail body is written with its table style's look: the shaded, bold header
// row reaches the HTML without the caller asking, and the editor's document
// keeps its cells as they were.
TEST(HtmlWrite, MailBodyCarriesTheTableStyleLook) {
    fm::FTable t;
    t.rows.resize(2);
    for (auto &row : t.rows) {
        row.resize(2);
        for (auto &c : row)
            c.blocks.emplace_back(text("x"));
    }
    auto doc = doc_of({t});
    scribola_doc::Style style;
    // The table refers to this style by its id further down, so both strings must match.
    style.id = style.name = "Header";
    style.kind = scribola_doc::styles::StyleKind::Table;
    scribola_doc::styles::PartFormat first;
    first.fill = scribola_doc::props::Rgb{0x44, 0x72, 0xc4};
    first.chr.bold = true;
    style.set_table_part(scribola_doc::styles::TablePart::FirstRow, first);
    doc.styles.mut().upsert(style);
    auto *table = doc.body[0].make_mut().table();
    table->props.style = "Header";
    // The look is cleared before the header flag is set, so no other table part can apply and the
    // second row has to stay plain.
    table->props.look = {};
    table->props.look.header_row = true;
    // Shading set on a cell itself could hide the style's fill, so it is removed first.
    for (auto &r : table->rows)
        for (auto &c : r.cells)
            c.props.shading.reset();
    const auto before = *doc.body[0]->table();

    for (bool cid : {true, false}) {
        auto h = written(html::write(doc, cid)).html;
        const auto second_row = h.find("</tr><tr>");
        ASSERT_NE(second_row, std::string::npos) << h;
        // Split at the first row boundary: head ends with the first row, and rest holds the
        // second.
        const std::string head = h.substr(0, second_row), rest = h.substr(second_row);
        const std::string shaded =
            "background-color:#4472c4\"><p style=\"margin:0\"><b>x</b></p></td>";
        std::size_t n = 0;
        for (auto at = head.find(shaded); at != std::string::npos; at = head.find(shaded, at + 1))
            ++n;
        // One match for each of the two columns of the header row.
        EXPECT_EQ(n, 2u) << h;
        EXPECT_EQ(rest.find("background-color"), std::string::npos) << h;
        EXPECT_EQ(rest.find("<b>"), std::string::npos) << h;
        // The style draws no lines, so neither do its cells.
        EXPECT_NE(h.find("<td style=\"border:none;padding:2px 6px;vertical-align:top"), std::string::npos) << h;
        EXPECT_EQ(h.find("#bfbfbf"), std::string::npos) << h;
    }
    EXPECT_EQ(*doc.body[0]->table(), before);
}
