// The parse loop, start tags and the tree builder.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "formats_fixtures.hpp"
#include "scribola_doc/document.hpp"

using namespace scribola_formats;
using ffx::paras;
using ffx::texts;

namespace {
using Strings = std::vector<std::string>;
}

// Rows pair a fragment with the text of its paragraphs, in order. A "<" that starts no tag stays
// text. Script content is dropped up to a closing tag in any letter case, with or without a blank
// before ">", and without one the rest of the input goes with it. A paragraph holding just a
// no-break space survives as an empty string, while one holding a plain blank vanishes.
TEST(HtmlReader, TextAndWhiteSpace) {
    struct Case {
        const char *html;
        Strings out;
    } cases[] = {
        {"a < b", {"a < b"}},
        {"<!DOCTYPE html><!-- x --><p>y", {"y"}},
        {"<p>one\n   two</p>", {"one two"}},
        {"<b>a</b> <i>b</i>", {"a b"}},
        {"<p>a<div>b</div>c</p>", {"a", "b", "c"}},
        {"<script>if (a<b) x();</script>ok", {"ok"}},
        {"<SCRIPT>alert(1)</Script >ok", {"ok"}},
        {"<style>p{}</style><noscript>n</noscript><template>t</template><textarea>x</textarea>ok",
         {"ok"}},
        {"<script>never closed <p>lost", {}},
        {"</div>x", {"x"}},
        {"<p>&nbsp;</p>", {""}},
        {"<p> </p>", {}},
        {"<pre>  x  </pre>", {"  x  "}},
        {"<ruby>a<p>b", {"a", "b"}},
        // Math elements become equations (their linear text shows here).
        {"x<math><mi>y</mi><mtext>secret</mtext></math>z", {"xysecretz"}},
        {"<m:math><m:mi>x</m:mi></m:math>after", {"xafter"}},
        {"a<wbr>b<br>c", {"a\xE2\x80\x8B" "b\nc"}},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        // Streaming the source names the failing row, since the strings compared need not show
        // which input produced them.
        EXPECT_EQ(texts(html::read(c.html)), c.out) << c.html;
    }
}

TEST(HtmlReader, MathPlacement) {
    // The 66 nested rows are all closed again before "after". The expected result therefore checks
    // two things: the letter z at the bottom must not surface as text, and the closing tags must
    // still pair up so that the text behind the formula is read as normal content.
    std::string deep = "<math>";
    for (int i = 0; i < 66; ++i)
        deep += "<mrow>";
    deep += "<mi>z</mi>";
    for (int i = 0; i < 66; ++i)
        deep += "</mrow>";
    deep += "</math>after";
    struct Case {
        std::string html;
        Strings out;
    } cases[] = {
        // Math is body content: it ends the head and its equation shows.
        {"<head><math><mi>x</mi></math></head><p>y", {"x", "y"}},
        // Nesting past the open cap neither leaks its text nor swallows what follows.
        {deep, {"after"}},
        {"<math><mrow><mi>a</mi></mrow><mi>b</mi></math>", {"ab"}},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(texts(html::read(c.html)), c.out) << c.html;
    }
}

TEST(HtmlReader, CodeBlocks) {
    // The line break directly after the opening pre tag is dropped, but the blank line in the
    // middle counts. Four line breaks in some form thus reduce to three paragraphs: "line1", an
    // empty one and "line3".
    auto d = html::read("<pre>\nline1\n\nline3</pre>");
    EXPECT_EQ(texts(d), (Strings{"line1", "", "line3"}));
    // A code block has no container of its own in the model. Each line is a separate paragraph, so
    // each must carry the Code kind, the empty one included.
    for (auto *p : paras(d))
        EXPECT_EQ(p->kind, model::ParaKind::Code);
    // Inside pre a br starts a new paragraph, unlike in running text, where "b<br>c" stays one
    // paragraph with a line break in it.
    EXPECT_EQ(texts(html::read("<pre>a<br/>b</pre>")), (Strings{"a", "b"}));
    // A white-space declaration keeps text as written outside code blocks.
    EXPECT_EQ(texts(html::read("<div style='white-space:pre'>  a  b </div>")),
              (Strings{"  a  b "}));
}

TEST(HtmlReader, TitleAndMeta) {
    // Inside the head a closed title has its blanks trimmed and collapsed, so " My   Doc " gives
    // "My Doc". Meta names match in any letter case, as "Author" shows, and none of the head's
    // content may appear among the paragraphs.
    auto d = html::read("<head><title> My   Doc </title><meta name=Author content='Ann'>"
                        "<meta name=description content=D></head><p>x");
    EXPECT_EQ(d.meta.title, "My Doc");
    EXPECT_EQ(d.meta.author, "Ann");
    EXPECT_EQ(d.meta.description, "D");
    EXPECT_EQ(texts(d), (Strings{"x"}));
    // Without a head around it a title is ordinary content: its text becomes a paragraph and the
    // metadata stays empty.
    auto bare = html::read("<title>T</title>");
    EXPECT_EQ(bare.meta.title, "");
    EXPECT_EQ(texts(bare), (Strings{"T"}));
    // When the input ends before the title is closed, the text gathered so far is still kept, but
    // uncollapsed: both blanks between T and x remain.
    EXPECT_EQ(html::read("<head><title>T  x").meta.title, "T  x");
}

TEST(HtmlReader, Ruby) {
    // The rp elements hold brackets meant for readers without ruby support. They must be dropped,
    // or "(" and ")" would end up in the base or in the reading.
    auto d = html::read("<ruby>\xE6\xBC\xA2<rp>(</rp><rt>kan</rt><rp>)</rp></ruby>");
    ASSERT_EQ(paras(d).size(), 1u);
    auto *r = std::get_if<model::Ruby>(&paras(d)[0]->inlines.at(0));
    // The assertion ends the test here if the first inline is of another kind, because get_if then
    // gives null and the next lines dereference it.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->base, "\xE6\xBC\xA2");
    EXPECT_EQ(r->text, "kan");
    // The flag chooses whether white space is kept as written. With false the text is trimmed and
    // inner runs shrink to one blank; with true the leading blank and the line break stay.
    EXPECT_EQ(html::ruby_text(false, " a\n   b\t"), "a b");
    EXPECT_EQ(html::ruby_text(true, " a\n"), " a\n");
}

TEST(HtmlReader, Formatting) {
    // Each element yields one run of its own, and the checks below address runs by position.
    // Adding an element in the middle shifts every index after it, so new cases are easiest to
    // append, with the expected count of 15 raised to match.
    auto d = html::read(
        "<p><b>b</b><i>i</i><u>u</u><s>s</s><code>c</code><sup>p</sup><sub>q</sub><mark>m</mark>"
        "<font size='+2' color='#f00' face='Arial, sans'>f</font>"
        "<span style='font-weight: 500'><b>x</b></span>"
        "<span style='font-weight:700;font-style:italic'>y</span>"
        "<span style='color: red !IMPORTANT'>r</span>"
        "<span style='text-decoration: none underline'>t</span>"
        "<span style=\"font-family:'Courier New'\">k</span>"
        "<span style='font-size:16px'>z</span></p>");
    // This reference points into the document, so d has to stay alive and unchanged while p and
    // the lambda below are in use.
    auto &p = *paras(d).at(0);
    auto fmt = [&](std::size_t i) { return ffx::run(p, i)->fmt; };
    ASSERT_EQ(p.inlines.size(), 15u);
    EXPECT_TRUE(fmt(0).bold);
    EXPECT_TRUE(fmt(1).italic);
    EXPECT_TRUE(fmt(2).underline);
    EXPECT_TRUE(fmt(3).strike);
    EXPECT_TRUE(fmt(4).code);
    EXPECT_TRUE(fmt(5).sup);
    EXPECT_TRUE(fmt(6).sub);
    // A mark element has no flag of its own; it is expressed as a yellow background.
    EXPECT_EQ(fmt(7).background, (model::Rgb{255, 255, 0}));
    // A signed font size is relative to the default step 3, so "+2" means step 5, which is 18
    // points.
    EXPECT_EQ(fmt(8).size, 18.0f);
    EXPECT_EQ(fmt(8).color, (model::Rgb{255, 0, 0}));
    // The model holds one font name, so the first family of the list "Arial, sans" is taken.
    EXPECT_EQ(fmt(8).font, "Arial");
    EXPECT_TRUE(fmt(9).bold); // <b> inside turns it on again
    EXPECT_TRUE(fmt(10).bold && fmt(10).italic);
    // The trailing "!IMPORTANT" must be cut off in any letter case before the colour is looked up,
    // or "red" would not be recognised.
    EXPECT_EQ(fmt(11).color, (model::Rgb{255, 0, 0}));
    // The value "none underline" is read word by word: the leading "none" does not cancel the word
    // that follows it.
    EXPECT_TRUE(fmt(12).underline);
    EXPECT_FALSE(fmt(12).strike);
    // Code is inferred from the font here: a style naming Courier New sets the same flag as a code
    // element.
    EXPECT_TRUE(fmt(13).code);
    // Pixels convert at 0.75 points each, so 16px is 12 points.
    EXPECT_EQ(fmt(14).size, 12.0f);
    // Weight 500 counts as not bold and does more than leave the flag alone: it switches off the
    // bold inherited from the surrounding b element.
    auto w500 = html::read("<b><span style='font-weight:500'>x</span></b>");
    EXPECT_FALSE(ffx::run(*paras(w500)[0], 0)->fmt.bold);
    // Steps are clamped to 1 through 7, which are 7.5 and 36 points. "-5" means 3 - 5 = -2 and so
    // becomes step 1, and "9" becomes step 7. Digit strings too long for an integer must clamp to
    // the same ends instead of wrapping round or being ignored.
    for (auto [size, pt] : {std::pair{"9", 36.0f}, {"-5", 7.5f}, {"3", 12.0f}, {"+1000000", 36.0f},
                            {"-99999999999999999999", 7.5f}, {"123456789012", 36.0f}}) {
        auto f = html::read(std::string("<font size='") + size + "'>x</font>");
        EXPECT_EQ(ffx::run(*paras(f)[0], 0)->fmt.size, pt) << size;
    }
}

TEST(HtmlReader, CssLengths) {
    // Results are in points. Percentages and em refer to 12 points, so 150% and 1.5em both give
    // 18. A bare number is taken as pixels, hence "12" gives 9. Keywords ignore letter case and
    // blanks around them. Input that is no length, or a number too large to represent, gives no
    // value, not zero.
    struct Case {
        const char *in;
        std::optional<float> pt;
    } cases[] = {{"1in", 72.0f},   {"2.54cm", 72.0f}, {"16px", 12.0f}, {"150%", 18.0f},
                 {" Large ", 13.5f}, {"12", 9.0f},    {"abc", std::nullopt}, {"", std::nullopt},
                 {"1.5em", 18.0f}, {"10pt", 10.0f},   {"xx-small", 7.0f}, {"1e400pt", std::nullopt}};
    // With the dot and its 70 zeros the number runs to 73 characters before the unit, so a short
    // fixed buffer for digits would cut it off and lose the "pt".
    const std::string long_number = "12." + std::string(70, '0') + "pt";
    EXPECT_EQ(html::css_len_pt(long_number), 12.0f); // a number of any length
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto got = html::css_len_pt(c.in);
        // Presence is compared first and fatally, so that both optionals are known to hold a value
        // when they are dereferenced below.
        ASSERT_EQ(got.has_value(), c.pt.has_value()) << c.in;
        if (got) {
            EXPECT_NEAR(*got, *c.pt, 1e-3) << c.in;
        }
    }
}

TEST(HtmlReader, AlignmentSpacingAndBreaks) {
    // Paragraphs are checked by position, a to i being 0 to 8. In b the style and the attribute
    // disagree, and the style wins.
    auto d = html::read("<p align=center>a</p><p style='text-align:right' align=left>b</p>"
                        "<center>c</center><p style='line-height:150%'>d</p>"
                        "<p style='line-height:20px'>e</p>"
                        "<div style='page-break-after:always'>f</div>g"
                        "<p align=' center '>h</p><p style='text-align: center '>i</p>");
    auto ps = paras(d);
    ASSERT_EQ(ps.size(), 9u);
    EXPECT_FALSE(ps[7]->align); // an attribute's word is taken as written
    EXPECT_EQ(ps[8]->align, model::Align::Center);
    EXPECT_EQ(ps[0]->align, model::Align::Center);
    EXPECT_EQ(ps[1]->align, model::Align::Right);
    EXPECT_EQ(ps[2]->align, model::Align::Center);
    // A percentage becomes a multiple of the line height, while a length becomes an exact spacing
    // in points: 20px times 0.75 is 15.
    EXPECT_EQ(ps[3]->line_spacing, model::LineSpacing::multiple(1.5f));
    EXPECT_EQ(ps[4]->line_spacing, model::LineSpacing::exactly(15.0f));
    // The model can only mark a break before a paragraph. A break after f is therefore carried
    // over and set on the next paragraph, g.
    EXPECT_FALSE(ps[5]->page_break_before);
    EXPECT_TRUE(ps[6]->page_break_before);
    // An unknown heading such as h9 still starts a block but is a normal paragraph. The hr has no
    // text and yet produces a paragraph, of the Rule kind.
    auto h = html::read("<h2>t</h2><h9>x</h9><blockquote>q</blockquote><hr>");
    auto hs = paras(h);
    ASSERT_EQ(hs.size(), 4u);
    EXPECT_EQ(hs[0]->kind, model::ParaKind::Heading);
    EXPECT_EQ(hs[0]->level, 2);
    EXPECT_EQ(hs[1]->kind, model::ParaKind::Normal);
    EXPECT_EQ(hs[2]->kind, model::ParaKind::Quote);
    EXPECT_EQ(hs[3]->kind, model::ParaKind::Rule);
}

TEST(HtmlReader, Lists) {
    // A paragraph inside an item must not become a second list entry, so its text joins the item's
    // paragraph after a line break.
    auto d = html::read("<ul><li>a<p>b</p></li></ul>");
    ASSERT_EQ(paras(d).size(), 1u);
    EXPECT_EQ(paras(d)[0]->text(), "a\nb");

    auto n = html::read("<ol><li>x<ul><li>y</ul></ol>");
    auto ps = paras(n);
    ASSERT_EQ(ps.size(), 2u);
    // The first number stays 1 for both entries, as the inner list belongs to the outer one. The
    // level rises from 0 to 1, and the last value tells ordered from bulleted for each list
    // separately.
    EXPECT_EQ(ps[0]->list, (model::ListInfo{1, 0, true}));
    EXPECT_EQ(ps[1]->list, (model::ListInfo{1, 1, false}));

    std::string deep;
    for (int i = 0; i < 10; ++i)
        deep += "<ul><li>";
    deep += "z";
    auto dd = html::read(deep);
    // Ten nested lists would reach level 9 counted from 0; the level is capped at 8.
    EXPECT_EQ(paras(dd).back()->list->level, 8);

    // An item with nothing in it leaves no paragraph, but a br is content enough: that item is
    // kept with empty text. Two entries remain out of three.
    auto br = html::read("<ul><li><br></li><li></li><li>c</li></ul>");
    auto bs = paras(br);
    ASSERT_EQ(bs.size(), 2u);
    EXPECT_TRUE(bs[0]->list.has_value());
    EXPECT_EQ(bs[0]->text(), "");
    EXPECT_EQ(bs[1]->text(), "c");
    // Unclosed items close each other.
    EXPECT_EQ(texts(html::read("<ul><li>a<li>b</ul>")), (Strings{"a", "b"}));
}

TEST(HtmlReader, Tables) {
    // The blanks between the table tags must not turn into paragraphs before the table or into
    // extra cells.
    auto d = html::read("<table> <tr> <td>x</td> </tr> </table>");
    ASSERT_EQ(d.blocks.size(), 1u);
    auto *t = d.blocks[0].table();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->borderless);
    ASSERT_EQ(t->rows.size(), 1u);
    EXPECT_EQ(t->rows[0][0].text(), "x");

    // Text inside a table but outside any cell has no place in the grid, so it is moved out and
    // stands ahead of the table.
    auto before = html::read("<table>x<tr><td>y</td></tr></table>");
    ASSERT_EQ(before.blocks.size(), 2u);
    EXPECT_EQ(before.blocks[0].para()->text(), "x");
    EXPECT_TRUE(before.blocks[1].table());

    // Cells that appear without a row each open one, so two such cells make two rows. The border
    // attribute counts by being present, even without a value.
    auto rows = html::read("<table border><td>a<td>b</table>");
    auto *rt = rows.blocks.at(0).table();
    ASSERT_TRUE(rt);
    EXPECT_FALSE(rt->borderless);
    EXPECT_EQ(rt->rows.size(), 2u);

    // Rows without cells are discarded, and a table left with no rows produces no block at all.
    EXPECT_TRUE(html::read("<table><tr></tr><tr></tr></table>").blocks.empty());

    // Spans are brought into range instead of rejected: a colspan of 0 becomes 1, 200 becomes 63,
    // and a rowspan of 5000 becomes 1000. The value "MIDDLE" shows that alignment words ignore
    // letter case.
    auto spans = html::read("<table><tr><td colspan='0'>a</td><td colspan=200>b</td>"
                            "<td rowspan=5000 bgcolor=red valign=MIDDLE>c</td><td colspan=99999999999>e</td></tr>"
                            "<tr><td>d</td></tr></table>");
    auto &r0 = spans.blocks.at(0).table()->rows.at(0);
    EXPECT_EQ(r0[0].colspan, 1u);
    EXPECT_EQ(r0[1].colspan, 63u);
    EXPECT_EQ(r0.at(3).colspan, 63u); // past the 32-bit range still a number
    EXPECT_EQ(r0[2].rowspan, 1000u);
    EXPECT_EQ(r0[2].shading, (model::Rgb{255, 0, 0}));
    EXPECT_EQ(r0[2].valign, model::VAlign::Center);
    // The vertical alignment is taken from every declaration, the 65th too.
    std::string style;
    for (int i = 0; i < 64; ++i)
        style += "color:red;";
    auto late = html::read("<table><tr><td style='" + style + "Vertical-Align:bottom'>a</td></tr></table>");
    EXPECT_EQ(late.blocks.at(0).table()->rows.at(0).at(0).valign, model::VAlign::Bottom);
    // Positions in a row are cell numbers, not grid columns. Although c stands far to the right,
    // behind a cell 63 columns wide, the second row holds just d and the placeholder below c, with
    // no filler for the columns between.
    auto &r1 = spans.blocks.at(0).table()->rows.at(1);
    ASSERT_EQ(r1.size(), 2u); // the covered cell under the row span
    EXPECT_TRUE(r1[1].covered);

    // Alignment passes from the row to its cells, and a cell's own attribute overrides it. The
    // alignment of the table places the table itself and must not reach the paragraphs, which is
    // why the second table's cell has none.
    auto align = html::read("<table align=center><tr align=right><td>a</td><td align=left>b</td></tr></table>"
                            "<table align=center><tr><td>c</td></tr></table>");
    auto &cells = align.blocks.at(0).table()->rows.at(0);
    EXPECT_EQ(cells[0].blocks.at(0).para()->align, model::Align::Right);
    EXPECT_EQ(cells[1].blocks.at(0).para()->align, model::Align::Left);
    EXPECT_EQ(align.blocks.at(1).table()->rows[0][0].blocks.at(0).para()->align, std::nullopt);

    // A nested table stays a block of the outer cell, after the paragraph "a". The cell's text
    // joins its blocks with line breaks.
    auto nested = html::read("<table><tr><td>a<table><tr><td>b</td></tr></table></td></tr></table>");
    auto &outer = nested.blocks.at(0).table()->rows.at(0).at(0);
    ASSERT_EQ(outer.blocks.size(), 2u);
    EXPECT_TRUE(outer.blocks[1].table());
    EXPECT_EQ(outer.text(), "a\nb");
    // A cell outside any table starts an ordinary block.
    EXPECT_EQ(texts(html::read("x<td>a")), (Strings{"x", "a"}));
}

// Refusing a target affects just the link: the text "t" must be there in each row. Schemes are
// compared without regard to letter case, and after references are decoded, so the row with "&#9;"
// is judged with a real tab inside the scheme name. Addresses that start with two slashes or two
// backslashes are refused as well, while a relative page name is kept with its blanks trimmed.
TEST(HtmlReader, LinksOnlyWhenSafe) {
    struct Case {
        const char *href;
        std::optional<std::string> link;
    } cases[] = {
        {"https://example.org/a", "https://example.org/a"},
        {" page.html ", "page.html"},
        {"javascript:alert(1)", std::nullopt},
        {"JAVASCRIPT:alert(1)", std::nullopt},
        {"java&#9;script:alert(1)", std::nullopt},
        {"data:text/html,x", std::nullopt},
        {"//evil.example", std::nullopt},
        {"\\\\evil.example", std::nullopt},
        {"vbscript:x", std::nullopt},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto d = html::read(std::string("<a href=\"") + c.href + "\">t</a>");
        auto *r = ffx::run(*paras(d).at(0), 0);
        ASSERT_TRUE(r) << c.href;
        EXPECT_EQ(r->text, "t");
        EXPECT_EQ(r->fmt.link, c.link) << c.href;
    }
    // Both id and name give an anchor, and an element without text still leaves one. The anchors
    // keep their place among the inlines, so "top" comes before "n".
    auto anchor = html::read("<a id=top></a><a name=n>x</a>");
    auto &p = *paras(anchor).at(0);
    EXPECT_EQ(std::get<model::Anchor>(p.inlines.at(0)).name, "top");
    EXPECT_EQ(std::get<model::Anchor>(p.inlines.at(1)).name, "n");
}

TEST(HtmlReader, Pictures) {
    // Sizes end up in points, and a missing side follows the picture's proportions. First picture:
    // 200px is 150 points, and 150 * 600 / 800 = 112.5. Second: 1000 pixels would be 750 points,
    // so the width is capped at 468 and the height becomes 351. Third: a height of 30 is 22.5
    // points, giving a width of 45. Fourth: the style's 2in is 144 points, and the negative width
    // attribute has no effect.
    auto d = html::read("<img src='" + ffx::data_png(800, 600) + "' width=200px alt=A>"
                        "<img src='" + ffx::data_png(800, 600) + "' width=1000>"
                        "<img src='" + ffx::data_png(100, 50) + "' height=30>"
                        "<img src='" + ffx::data_png(100, 50) + "' style='width:2in' width=-3>");
    auto &p = *paras(d).at(0);
    ASSERT_EQ(p.inlines.size(), 4u);
    // The lambda returns a copy, and std::get throws if the inline at that position is not a
    // picture, which fails the test.
    auto pic = [&](std::size_t i) { return std::get<model::Picture>(p.inlines[i]); };
    EXPECT_EQ(pic(0).format, "png");
    EXPECT_EQ(pic(0).alt, "A");
    EXPECT_FLOAT_EQ(pic(0).width, 150);
    EXPECT_FLOAT_EQ(pic(0).height, 112.5);
    EXPECT_FLOAT_EQ(pic(1).width, 468);
    EXPECT_FLOAT_EQ(pic(1).height, 351);
    EXPECT_FLOAT_EQ(pic(2).width, 45);
    EXPECT_FLOAT_EQ(pic(2).height, 22.5);
    EXPECT_FLOAT_EQ(pic(3).width, 144);
    EXPECT_FLOAT_EQ(pic(3).height, 72);

    // Nothing is fetched: other sources and other data fall back to the text.
    EXPECT_EQ(texts(html::read("<img src='file.png' alt='Logo'>")), (Strings{"Logo"}));
    EXPECT_EQ(texts(html::read("<img src='https://example.org/x.png' alt='X'>")), (Strings{"X"}));
    EXPECT_EQ(texts(html::read("<img src='data:image/svg+xml,<svg/>' alt='S'>")), (Strings{"S"}));
    EXPECT_EQ(texts(html::read("<img src='data:image/png;base64,**' alt='B'>")), (Strings{"B"}));
    // With neither usable data nor alternative text there is nothing to show, and not even an
    // empty paragraph is left.
    EXPECT_TRUE(html::read("<img src='x.png'>").blocks.empty());

    // A caller that trusts its HTML may resolve other sources.
    std::vector<std::string> asked;
    // The loader records each source it is asked for, copying it into a string because the view
    // need not outlive the call. It captures the list by reference, so the list has to outlive the
    // loader.
    html::PictureLoader loader = [&](std::string_view src) -> std::optional<model::PictureBytes> {
        asked.emplace_back(src);
        return model::PictureBytes(ffx::png_header(4, 4));
    };
    auto l = html::parse_with("<img src=' pic.png '>", loader);
    // One entry proves that the loader was asked exactly once, and that it received the source
    // with the surrounding blanks removed.
    EXPECT_EQ(asked, (Strings{"pic.png"}));
    EXPECT_TRUE(std::holds_alternative<model::Picture>(paras(l).at(0)->inlines.at(0)));
}

TEST(HtmlReader, HostileInputStaysBounded) {
    std::string deep;
    // Five tags a round make 25,000 elements open at once, none of them closed. The checks do not
    // fix the shape of the result; they ask that reading finishes and that something remains.
    for (int i = 0; i < 5000; ++i)
        deep += "<div><span><table><tr><td>";
    deep += "x";
    auto d = html::read(deep);
    EXPECT_FALSE(d.blocks.empty());
    std::string lists;
    for (int i = 0; i < 3000; ++i)
        lists += "<ol><li>";
    EXPECT_NO_THROW(html::import(lists + "y"));
    std::string tables;
    for (int i = 0; i < 100; ++i)
        tables += "<table><tr><td>";
    tables += "z";
    // Import goes on to build the complete document from what was read, so the nesting has to be
    // bearable for that step as well as for the parse loop.
    auto doc = html::import(tables);
    EXPECT_FALSE(doc.body.empty());
}
