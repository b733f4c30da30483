/*
 * Checks how HTML text becomes blocks and spans, how the view lays these out, and how pictures,
 * links, attachment cards and text selection behave. The parser tests compare plain values; the
 * others open a window through the fixture, with a closure that builds the elements, then look
 * elements up by id, send input and read back bounds, text or a log filled by the handlers. Those
 * closures hold locals of the test by reference, so the locals have to live as long as the window
 * is used. Work done in the background is awaited by polling, not by fixed delays.
 */
#include "support.hpp"
#include "kit/content.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "core_base/text.hpp"
#include "gui/img.hpp"

using namespace kit;
using support::Fixture;

// The title, style, script and comment leave no text behind, while an unknown tag merely
// disappears around its text. What remains is a heading, a paragraph, two list items and the two
// lines around the br: six blocks.
TEST(Html, ParsesBlocksSpansAndEntities) {
    auto blocks = parse_html("<html><head><title>x</title><style>p{}</style></head><body>"
                             "<h1>Porada</h1><p>Ahoj <b>všem</b>,&nbsp;viz <a "
                             "href=\"https://example.org/?a=1&amp;b=2\">odkaz</a>.</p>"
                             "<ul><li>jedna</li><li><i>dvě</i></li></ul>řádek<br>další &lt;3 "
                             "&#x1F600; &#269;<script>alert(1)</script>"
                             "<!-- <b>skryto</b> --><unknown>konec</unknown></body></html>");
    // Stops the test on a wrong count, since the checks below index the blocks directly.
    ASSERT_EQ(blocks.size(), 6u);
    EXPECT_EQ(blocks[0].kind, HtmlBlock::Kind::Heading);
    EXPECT_EQ(blocks[0].spans[0].text, "Porada");
    const auto& p = blocks[1].spans;
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0], (HtmlSpan{"Ahoj ", false}));
    EXPECT_EQ(p[1], (HtmlSpan{"všem", true}));
    EXPECT_EQ(p[2].text, ",\u00A0viz "); // the space before the link stays outside it
    // Entities are decoded in attribute values too: &amp; in the address has become a plain &.
    EXPECT_EQ(p[3].href, "https://example.org/?a=1&b=2");
    EXPECT_EQ(p[3].text, "odkaz");
    EXPECT_EQ(p[4].text, ".");
    EXPECT_EQ(blocks[2].kind, HtmlBlock::Kind::ListItem);
    EXPECT_TRUE(blocks[3].spans[0].italic);
    EXPECT_EQ(blocks[4].spans[0].text, "řádek");
    // Named, hexadecimal and decimal entities in one run. The script and the comment between the
    // last entity and the unknown tag do not split the span.
    EXPECT_EQ(blocks[5].spans[0].text, "další <3 😀 čkonec");
}

namespace {

// A block as one line: its kind, level or marker, quotation depth and text
// (table cells joined by "|").
std::string describe(const HtmlBlock& b) {
    using K = HtmlBlock::Kind;
    // The depth is written only when it is not zero, so a block outside any quotation starts with
    // its kind.
    std::string out = b.quote ? "Q" + std::to_string(b.quote) + " " : "";
    switch (b.kind) {
    case K::Paragraph:
        out += "P";
        break;
    case K::Heading:
        out += "H" + std::to_string(b.level);
        break;
    case K::ListItem:
        out += "LI" + std::to_string(b.indent) + " " + b.marker;
        break;
    case K::Preformatted:
        out += "PRE";
        break;
    case K::TableRow:
        out += "TR";
        break;
    // A rule has no text, so it returns before the colon is added and reads just "HR".
    case K::Rule:
        return out + "HR";
    }
    out += ":";
    for (std::size_t i = 0; i < b.spans.size(); ++i) {
        // cells holds the index of the span at which a cell starts. The first cell is skipped, so
        // bars stand between cells and not before them.
        if (b.kind == K::TableRow && i > 0 &&
            std::find(b.cells.begin(), b.cells.end(), i) != b.cells.end())
            out += "|";
        // A span with a picture shows its alternative text in brackets, which tells it apart from
        // ordinary text.
        out += b.spans[i].picture.empty() ? b.spans[i].text : "[" + b.spans[i].text + "]";
    }
    // A trailing empty cell starts past the last span, so the loop above cannot meet it. With the
    // one span "x" and cells starting at 0 and 1, the second start is not below the span count and
    // the row reads "TR:x|".
    if (b.kind == K::TableRow)
        for (std::size_t k = 0; k < b.cells.size(); ++k)
            if (b.cells[k] >= b.spans.size() && k > 0)
                out += "|"; // an empty cell at the end
    return out;
}

} // namespace

// Pairs of markup and the expected lines from describe. Among the rules kept: a nested list does
// not reset the outer numbering, a quotation resumes its depth after an inner one, and a line
// break in a heading gives a second heading. In preformatted text the newline right after the tag
// is dropped, a tab becomes four spaces, and every line is a block of its own.
TEST(Html, BlockStructureTable) {
    struct Case {
        const char* html;
        std::vector<std::string> blocks;
    };
    for (const auto& c : std::vector<Case>{
             {"<ol><li>a</li><li>b<ul><li>c</li></ul></li><li>d</li></ol>po",
              {"LI1 1.:a", "LI1 2.:b", "LI2 \u2022:c", "LI1 3.:d", "P:po"}},
             {"<li>sám</li>", {"LI1 \u2022:sám"}},
             {"<blockquote><p>cit</p><blockquote>hlubší</blockquote>zpět</blockquote>po",
              {"Q1 P:cit", "Q2 P:hlubší", "Q1 P:zpět", "P:po"}},
             {"<pre>\n  a  b\n\n\tc\n</pre>x", {"PRE:  a  b", "PRE:", "PRE:    c", "P:x"}},
             {"<table><tr><th>Jméno</th><td>Jana \n Nová</td></tr><tr><td>x</td><td></td></tr>"
              "</table>za",
              {"TR:Jméno|Jana Nová", "TR:x|", "P:za"}},
             {"<h2>Nadpis<br>dál</h2>text", {"H2:Nadpis", "H2:dál", "P:text"}},
             {"a<hr>b", {"P:a", "HR", "P:b"}},
             // Two line breaks make a blank line; one at a paragraph's end none.
             {"<p>Dobrý den,<br><br>posílám<br></p><p><br></p>x", {"P:Dobrý den,", "P:", "P:posílám", "P:", "P:x"}},
             {"<p>logo <img src='https://tracker.example/x.png' alt='Firma &amp; syn'> text</p>",
              {"P:logo [Firma & syn] text"}},
             {"<svg><text>x</text></svg><template><p>t</p></template><iframe "
              "src='https://example.org'></iframe>ok",
              {"P:ok"}},
         }) {
        std::vector<std::string> got;
        for (auto& b : parse_html(c.html))
            got.push_back(describe(b));
        // Whole lists are compared, so a surplus or missing block fails too; the markup is printed
        // to show which case it was.
        EXPECT_EQ(got, c.blocks) << c.html;
    }

    auto styled = parse_html("<p><s>pryč</s> <del>též</del> <code>kód</code> <th>tučně</th></p>");
    // The stray header cell opens a block of its own even outside a table, hence two blocks from
    // one paragraph.
    ASSERT_EQ(styled.size(), 2u);
    ASSERT_GE(styled[0].spans.size(), 2u);
    EXPECT_TRUE(styled[0].spans[0].strike);
    EXPECT_EQ(styled[0].spans[0].text, "pryč též "); // struck text in a row is one span
    EXPECT_FALSE(styled[0].spans[1].strike);
    EXPECT_TRUE(styled[0].spans[1].code);
    EXPECT_TRUE(styled[1].spans[0].bold); // a header cell
}

// Inline colours of a message, from its styles, each as far as its element
// reaches; black stands for the theme's own colour.
TEST(Html, InlineColoursReachAsFarAsTheirElements) {
    // The markup covers a short hex value, rgb(), colour names, a background colour and a word
    // that is no colour. The inner em has its own colour, after which the outer span's colour must
    // return.
    auto blocks = parse_html("<p>a <span style=\"font-weight:bold; color: #C00\">červená <b>tučná</b> "
                             "<em style=\"color:rgb(0, 128, 0)\">zelená</em> zase</span> "
                             "<span style='background-color:#ff0'>bez</span> "
                             "<span style='color:black'>černá</span> <div style='color:navy'>modrá<br>dál</div>"
                             "<span style='color:nesmysl'>nic</span></p>");
    // The div and its line break cut the paragraph into four: the text before it, its two lines,
    // and the text after it.
    ASSERT_EQ(blocks.size(), 4u);
    // Spans of all the blocks go into one flat list, so the order and the places where spans split
    // are checked along with the colours.
    std::vector<std::pair<std::string, std::optional<std::uint32_t>>> got;
    for (const auto& b : blocks)
        for (const auto& span : b.spans)
            got.emplace_back(span.text, span.color);
    // "bez " and "černá" arrive as one span: a background colour sets no text colour and black
    // counts as none, so nothing tells the two apart. The div's colour holds on both sides of its
    // line break.
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> want = {
        {"a ", std::nullopt},          {"červená ", 0xcc0000}, {"tučná ", 0xcc0000},
        {"zelená ", 0x008000},         {"zase ", 0xcc0000},    {"bez černá", std::nullopt},
        {"modrá", 0x000080},           {"dál", 0x000080},      {"nic", std::nullopt},
    };
    EXPECT_EQ(got, want);
}

// Paragraphs stand a blank line apart, lines of one paragraph close, and an
// empty line keeps its height.
TEST(Html, ViewKeepsBlankLinesBetweenParagraphs) {
    Fixture f;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(gui::div().w(gui::px(400)).child(
            HtmlView("m").html("<p>jedna<br>dvě</p><p>tři</p><p>čtyři<br><br>pět</p><p style='color:#c00'>barva</p>")));
    });
    // Distance from the bottom of one block to the top of another. Blocks are numbered in order
    // through the whole text and the blank line counts, so "čtyři" is 3, the empty block 4 and
    // "pět" 5.
    const auto gap = [&](int above, int below) {
        return w.bounds("m-block-" + std::to_string(below)).top() - w.bounds("m-block-" + std::to_string(above)).bottom();
    };
    EXPECT_LT(gap(0, 1), 1.f);  // a line break
    EXPECT_GT(gap(1, 2), 10.f); // a new paragraph
    EXPECT_GT(w.bounds("m-block-4").size.height, 15.f); // the blank line
    // The blank block brings no paragraph gap of its own on either side; its height alone makes
    // the empty line.
    EXPECT_LT(gap(3, 4), 1.f);
    EXPECT_LT(gap(4, 5), 1.f);
}

// The view shows each kind of block, and a link without a handler opens nothing.
TEST(Html, ViewShowsBlocksAndOpensNothingItself) {
    Fixture f;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(
            gui::div()
                .w(gui::px(400))
                .child(HtmlView("m").html(
                    "<h1>Velký</h1><p>Malý</p><blockquote>cit</blockquote>"
                    "<pre>a   b</pre><table><tr><td>levá</td><td>pravá</td></tr></table>"
                    "<p><a href='javascript:alert(1)'>klik</a> "
                    "<a href='https://example.org'>web</a></p>")));
    });
    // Both blocks hold a single short word, so the difference in height comes from the heading's
    // style and not from wrapping.
    EXPECT_GT(w.bounds("m-block-0").size.height, w.bounds("m-block-1").size.height);
    EXPECT_GT(w.bounds("m-block-2").left(), w.bounds("m-block-1").left()); // the quote is inset
    EXPECT_EQ(w.text("m-block-3"), "a   b");
    // The text of a row joins its cells with nothing between them, so the gap has to be checked
    // through the width below.
    EXPECT_EQ(w.text("m-block-4"), "levápravá");
    gui::Bounds left = w.bounds("m-block-4");
    EXPECT_GT(left.size.width, 60.f); // the cells stand apart
    // Links are numbered through the whole text, so 0 is the script address and 1 the web one.
    // Both clicks must find their link, or the empty list of opened addresses would prove nothing.
    EXPECT_TRUE(w.click("m-link-0"));
    EXPECT_TRUE(w.click("m-link-1"));
    EXPECT_TRUE(f.t.platform().opened_urls.empty());
}

TEST(Html, ViewWrapsAndReportsLinkClicks) {
    Fixture f;
    std::vector<std::string> links;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(
            gui::div()
                .w(gui::px(200))
                .child(HtmlView("msg")
                           .html("<p>Dobrý den, posílám <a href='https://example.org/a'>zápis z "
                                 "porady</a> a prosím o "
                                 "<b>rychlou</b> odpověď do pátku.</p><p><a "
                                 "href=\"mailto:jana@example.org\">Jana</a></p>")
                           .on_link([&](const std::string& href, const std::string& text, gui::Window&,
                                        gui::App&) { links.push_back(href + " " + text); })));
    });
    // A paragraph reads as one text although links and bold parts split it into spans and the
    // narrow width wraps it.
    EXPECT_EQ(w.text("msg-block-0"),
              "Dobrý den, posílám zápis z porady a prosím o rychlou odpověď do pátku.");
    EXPECT_GT(w.bounds("msg-block-0").size.height, 40.f); // wrapped onto several lines
    EXPECT_LE(w.bounds("msg-block-0").size.width, 200.f);
    // The second link is clicked first, so the order in the log shows that each click reported its
    // own address and text.
    EXPECT_TRUE(w.click("msg-link-1"));
    EXPECT_TRUE(w.click("msg-link-0"));
    EXPECT_EQ(links, (std::vector<std::string>{"mailto:jana@example.org Jana",
                                               "https://example.org/a zápis z porady"}));
    // Two pixels into the block lies its first word, which is plain text, so the count of reported
    // links must stay at two.
    w.click(w.bounds("msg-block-0").origin + gui::Point{2, 2});
    EXPECT_EQ(links.size(), 2u);
}

// Sizes step by 1024 and use a decimal comma: 1023 is still bytes, 1536 / 1024 gives 1,5 kB, and
// 3565158 / 1048576 gives 3,4 MB. A whole 20 kB is written without decimals.
TEST(Attachment, SizesOpenAndRemove) {
    struct Case {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"}, {1023, "1023 B"}, {1536, "1,5 kB"}, {20 * 1024, "20 kB"}, {3565158, "3,4 MB"}};
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(format_size(c.bytes), c.text);
    }

    Fixture f;
    std::vector<std::string> log;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(
            AttachmentCard("att")
                .name("zápis.pdf")
                .size(1536)
                .on_open([&](gui::Window&, gui::App&) { log.push_back("open"); })
                .on_remove([&](gui::Window&, gui::App&) { log.push_back("remove"); }));
    });
    EXPECT_EQ(w.text("att-name"), "zápis.pdf");
    EXPECT_EQ(w.text("att-size"), "1,5 kB");
    w.click("att-name");
    // The remove button lies on a card that itself opens on a click. The log must gain "remove"
    // alone, so the click may not reach the card as well.
    w.click("att-remove");
    EXPECT_EQ(log, (std::vector<std::string>{"open", "remove"}));
}

TEST(Selection, SpansElementsAndCopies) {
    Fixture f;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(
            gui::div()
                .flex_col()
                .gap(10)
                .w(gui::px(300))
                .child(selectable_text("first", "Ahoj všem"))
                .child(selectable_text("second", "druhý odstavec"))
                .child(gui::div().id("blank").h(gui::px(30)).w_full().bg(gui::white())));
    });
    auto& app = f.t.app();
    gui::Bounds a = w.bounds("first"), b = w.bounds("second");
    ASSERT_GT(a.size.width, 0);
    // Pressed just inside the start of the first text and released at the far end of the second,
    // so both must be selected in full.
    w.drag({a.left() + 1, a.center().y}, {b.right() - 1, b.center().y});
    auto ranges = selected_ranges(w.window(), app);
    ASSERT_EQ(ranges.size(), 2u);
    // Offsets count bytes, not characters: "Ahoj všem" has 9 characters but 10 bytes in UTF-8, as
    // š takes two.
    EXPECT_EQ(ranges[0], (SelectedRange{"first", 0, std::string("Ahoj všem").size()}));
    EXPECT_EQ(ranges[1].id, "second");
    // Texts of separate elements are joined by a newline, in the order they stand on the page.
    EXPECT_EQ(selected_text(w.window(), app), "Ahoj všem\ndruhý odstavec");
    w.keystrokes("ctrl-c");
    // The clipboard is empty until something is copied, so this must hold before its text is read
    // below.
    ASSERT_TRUE(f.t.platform().clipboard);
    EXPECT_EQ(f.t.platform().clipboard->text, "Ahoj všem\ndruhý odstavec");

    // Backwards within one element.
    w.drag({b.right() - 1, b.center().y}, {b.left() + 1, b.center().y});
    ranges = selected_ranges(w.window(), app);
    ASSERT_EQ(ranges.size(), 1u);
    // The drag began at the end of the text, yet the range starts at 0: its ends are put in order
    // whatever the direction.
    EXPECT_EQ(ranges[0].start, 0u);
    w.click("blank");
    EXPECT_TRUE(selected_ranges(w.window(), app).empty());
}

// A double click takes the word under the pointer, a triple click the whole
// text; one id drawn twice by one parent is still two texts.
TEST(Selection, WordsWholeTextsAndOneIdTwice) {
    Fixture f;
    // Both texts have the id "msg"; the first is wrapped in "one", so its place can be looked up
    // without ambiguity.
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(
            gui::div()
                .flex_col()
                .gap(10)
                .w(gui::px(300))
                .child(gui::div().id("one").child(selectable_text("msg", "Dobrý den")))
                .child(selectable_text("msg", "Ahoj, přátelé"))
                .child(gui::div().id("blank").h(gui::px(30)).w_full()));
    });
    auto& app = f.t.app();
    gui::Bounds one = w.bounds("one");
    // The second text cannot be found by its id alone, so its middle is worked out from the first:
    // past the gap of 10, then half a line, as both texts are one line high.
    float second_y = one.bottom() + 10 + one.size.height / 2;
    // The last argument is the click count. 60 pixels in lies the second word; the click at 2
    // pixels further down hits the first.
    w.click({one.left() + 60, second_y}, gui::MouseButton::Left, {}, 2);
    auto ranges = selected_ranges(w.window(), app);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(selected_text(w.window(), app), "přátelé");
    // The word ends the text, so the end of its range equals the length of the whole text in
    // bytes.
    EXPECT_EQ(ranges[0].end, std::string("Ahoj, přátelé").size());
    w.click({one.left() + 2, second_y}, gui::MouseButton::Left, {}, 2);
    // The comma after the word is not taken along.
    EXPECT_EQ(selected_text(w.window(), app), "Ahoj");
    w.click({one.left() + 2, one.center().y}, gui::MouseButton::Left, {}, 3);
    EXPECT_EQ(selected_text(w.window(), app), "Dobrý den");
    // A drag across both texts must give two lines; if the shared id made them one text, a part
    // would be lost or repeated.
    w.drag({one.left() + 1, one.center().y}, {one.left() + 200, second_y});
    EXPECT_EQ(selected_text(w.window(), app), "Dobrý den\nAhoj, přátelé");
    w.click("blank");
    EXPECT_TRUE(selected_ranges(w.window(), app).empty());
}

namespace {

// A picture of one grey, half-transparent tone as a data address. The width is widened before the
// multiplication, so the byte count, four per pixel, is not worked out in 32 bits. The prefix is
// 22 characters long, and a test further down cuts it off by that number.
std::string png_address(uint32_t width, uint32_t height) {
    gui::ImageData image;
    image.width = width;
    image.height = height;
    image.pixels.assign(std::size_t(width) * height * 4, 0x80);
    return "data:image/png;base64," + core_base::text::base64(gui::encode_png(image));
}

} // namespace

// Pictures: a data address of a picture type is decoded in the background
// and drawn at its size; a vector drawing, a content id and an address on
// the network without a loader stay their alternative text, and nothing
// goes to the network.
TEST(Html, ViewDrawsDataPicturesAndLoadsNothingElse) {
    // A picture becomes a span of its own that carries both the address and the alternative text,
    // with the spaces on either side kept in the neighbouring spans.
    auto spans = parse_html("<p>a <img src='cid:x' alt='logo'> b</p>")[0].spans;
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[1].picture, "cid:x");
    EXPECT_EQ(spans[1].text, "logo");
    EXPECT_EQ(spans[0].text + "|" + spans[2].text, "a | b");

    Fixture f;
    // Made without a loader, so no address on the network can be fetched.
    auto pictures = HtmlPictures::make();
    // Three paragraphs: block 0 is the PNG, block 1 the vector drawing, and block 2 a network
    // address beside a content id.
    const std::string html = "<p><img src='" + png_address(40, 90) + "'></p><p><img alt='kresba' src='data:image/svg+xml;base64," +
                             core_base::text::base64("<svg/>") +
                             "'></p><p><img alt='vzdálený' src='https://example.org/p.png'><img alt='cid' src='cid:a'></p>";
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(gui::div().w(gui::px(400)).child(HtmlView("m").html(html).pictures(pictures)));
    });
    // Decoding ends at some later moment, so the window is drawn again until the block is at least
    // as high as the picture's 90 pixels. Before that it has no such height.
    ASSERT_TRUE(f.t.run_until([&] {
        w.draw();
        return w.bounds("m-block-0").size.height >= 90.f;
    }));
    EXPECT_EQ(w.text("m-block-1"), "[kresba]");
    EXPECT_EQ(w.text("m-block-2"), "[vzdálený][cid]");
    EXPECT_EQ(pictures->remote_asked(), 0u);
}

// Pictures on the network go only to the host's loader, http and https
// alone, at most a hundred per text; what the loader cannot give stays the
// alternative text.
TEST(Html, RemotePicturesOnlyThroughTheLoaderAndCapped) {
    Fixture f;
    // Guards asked, which the loader fills while the test polls it; both sides take the lock.
    std::mutex mu;
    std::vector<std::string> asked;
    // Drops the 22 characters of the address prefix and decodes the rest, which gives the loader
    // raw PNG bytes to return.
    const std::string png = *core_base::text::base64_decode(png_address(8, 8).substr(22));
    auto pictures = HtmlPictures::make([&](const std::string& url) -> std::optional<std::string> {
        std::lock_guard lock(mu);
        asked.push_back(url);
        // One address succeeds and the others get nothing, so both outcomes appear in the same
        // view.
        if (url.ends_with("/0.png"))
            return png;
        return std::nullopt;
    });
    // An ftp address and one without a scheme, neither of which may reach the loader. They form
    // block 0, which moves picture p0 to block 1 and p119 to block 120.
    std::string html = "<p><img src='ftp://example.org/x.png'><img src='//example.org/y.png'></p>";
    // More pictures than the cap admits, so the cap is really reached.
    for (int i = 0; i < 120; ++i)
        html += "<p><img alt='p" + std::to_string(i) + "' src='http://127.0.0.1:9/" + std::to_string(i) + ".png'></p>";
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(gui::div().w(gui::px(400)).child(HtmlView("m").html(html).pictures(pictures)));
    }, {480, 4000});
    // The lock is taken anew on each poll and released at its end, which lets the loader in
    // between polls.
    ASSERT_TRUE(f.t.run_until([&] {
        std::lock_guard lock(mu);
        return asked.size() == HtmlPictures::kMaxRemote;
    }));
    ASSERT_TRUE(f.t.run_until([&] {
        w.draw();
        // The paragraph holds nothing but the picture, whose alternative text is "p0", so an empty
        // text means the picture has taken its place.
        return w.text("m-block-1").empty(); // the first picture arrived
    }));
    EXPECT_EQ(pictures->remote_asked(), HtmlPictures::kMaxRemote);
    EXPECT_EQ(w.text("m-block-2"), "[p1]");
    EXPECT_EQ(w.text("m-block-120"), "[p119]");
    std::lock_guard lock(mu);
    // Counted again after the further draws: repeated drawing must not ask for more, nor ask again
    // for what failed.
    EXPECT_EQ(asked.size(), HtmlPictures::kMaxRemote);
    EXPECT_TRUE(std::all_of(asked.begin(), asked.end(), [](const std::string& u) { return u.starts_with("http://"); }));
}

// An attachment card's own action: its button, not the card's opening.
TEST(Attachment, ActionButtonAndDescription) {
    Fixture f;
    std::vector<std::string> log;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(AttachmentCard("att")
                                   .name("a.pdf")
                                   .description("1 kB")
                                   .on_open([&](gui::Window&, gui::App&) { log.push_back("open"); })
                                   .action(gui::ElementId("save-att", int64_t(3)), "download", "Uložit jako…",
                                           [&](gui::Window&, gui::App&) { log.push_back("save"); }));
    });
    // The description is shown in the place of the size, under the same id.
    EXPECT_EQ(w.text("att-size"), "1 kB");
    // The id made of a name and the number 3 is looked up as "save-att-3".
    ASSERT_TRUE(w.click("save-att-3"));
    w.click("att-name");
    EXPECT_EQ(log, (std::vector<std::string>{"save", "open"}));
}

// A long text in a view that scrolls by itself is drawn as far as the reader
// can scroll next, and further as they scroll.
TEST(Html, ScrolledViewDrawsAsFarAsItIsRead) {
    Fixture f;
    std::string html;
    for (int i = 0; i < 600; ++i)
        html += "<p>odstavec " + std::to_string(i) + "</p>";
    // Shared with the view, which records in it how many blocks it draws, so the test can watch
    // the number grow.
    auto reach = std::make_shared<HtmlReach>();
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(gui::div().w(gui::px(400)).h(gui::px(300)).child(HtmlView("m").html(html).scrolled(reach)));
    });
    f.t.run_until_parked();
    EXPECT_TRUE(w.find("m-block-0"));
    EXPECT_FALSE(w.find("m-block-599"));
    // Copied out now, since the shared count changes during the scrolling below.
    const std::size_t drawn = reach->blocks;
    EXPECT_LT(drawn, 600u);
    // The limit of 200 rounds ends the loop if the last block never appears; the checks after it
    // then fail. A round scrolls, lets the view extend what it draws, and draws again so that the
    // search sees the new blocks.
    for (int i = 0; i < 200 && !w.find("m-block-599"); ++i) {
        w.scroll(w.bounds("m-scroll").center(), {0, -2000});
        f.t.run_until_parked();
        w.draw();
    }
    EXPECT_GT(reach->blocks, drawn);
    EXPECT_EQ(w.text("m-block-599"), "odstavec 599");
}
