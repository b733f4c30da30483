// The RTF reader: tokens, destinations, control words, code pages, fields,
// pictures, tables, sections with headers, revisions; the import; escaping
// and packed dates.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "formats_fixtures.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_formats/rtf.hpp"

using namespace scribola_formats;
using namespace scribola_formats::model;
using scribola_formats::rtf::RtfParse;
namespace sd = scribola_doc;

namespace {

// EXPECT is used because ASSERT needs a function returning void. A refused input marks the test as
// failed and yields an empty parse.
RtfParse parsed(std::string_view rtf) {
    auto r = rtf::parse(rtf);
    EXPECT_TRUE(r.ok()) << rtf;
    return r.ok() ? std::move(r).value() : RtfParse{};
}

std::vector<std::string> texts_of(std::string_view rtf) { return ffx::texts(parsed(rtf).body); }

// The bar ends a paragraph rather than separating two, so "|" means one empty paragraph and an
// empty result means none at all.
std::string text_of(std::string_view rtf) {
    std::string out;
    for (const auto &t : texts_of(rtf))
        out += t + "|";
    return out;
}

// The result refers into the parse passed in, so that parse must outlive it. Paragraphs without a
// first run are passed over, and a body without text gives the shared default.
const Fmt &first_fmt(const RtfParse &r) {
    static const Fmt none;
    for (auto *p : ffx::paras(r.body))
        if (auto *t = ffx::run(*p, 0))
            return t->fmt;
    return none;
}

} // namespace

TEST(RtfTokens, StartsGroupsAndText) {
    // Control words are case-sensitive, so \RTF1 does not open an RTF file.
    EXPECT_FALSE(rtf::parse("{\\RTF1 abc}").ok());
    EXPECT_EQ(rtf::parse("plain").error(), rtf::NOT_RTF);
    struct Case {
        const char *rtf, *text;
    } cases[] = {
        {"  {\\rtf1 abc}", "abc|"},
        {"{\\rtf", "|"},
        {"{\\rtf1 \\u8212\\'97}", "\xE2\x80\x94|"},
        {"{\\rtf1 \\uc0\\u8212\\'97}", "\xE2\x80\x94\xE2\x80\x94|"},
        {"{\\rtf1 {\\*\\unknownword text}x}", "x|"},
        {"{\\rtf1 {\\unknownword text}x}", "textx|"},
        {"{\\rtf1 \\fs 24}", "24|"},
        {"{\\rtf1 \\fs24  x}", " x|"},
        {"{\\rtf1 a\\bin5 {}}}xbc}", "abc|"},
        {"{\\rtf1 a\\par b\\\nc}", "a|b|c|"},
        {"{\\rtf1 \\~\\-\\_\\{\\}\\\\}", "\xC2\xA0\xC2\xAD\xE2\x80\x91{}\\|"},
        {"{\\rtf1 \\u-4?}", "\xEF\xBF\xBC|"},
        {"{\\rtf1 \\uc0\\u55357\\u56832}", "\xF0\x9F\x98\x80|"},
        {"{\\rtf1 \\u56832?}", "\xEF\xBF\xBD|"},
        {"{\\rtf1 \\tab\\emdash\\lquote\\bullet}", "\t\xE2\x80\x94\xE2\x80\x98\xE2\x80\xA2|"},
        {"{\\rtf1 {\\footnote note}{\\*\\bkmkend b}{\\pntext 1.}body}", "body|"},
        // Words no list of skipped groups names: their text is read.
        {"{\\rtf1 {\\xmlopen abc}{\\wgrffmtfilter d}}", "abcd|"},
    };
    // In the \bin5 row the five bytes "{}}}x" are raw data, so their braces neither open nor close
    // a group. Reading goes on at "bc", which gives "abc".
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(text_of(c.rtf), c.text) << c.rtf;
    }

    // With the outer group this nests 514 deep. "out" comes after the inner groups have closed, so
    // it reaches the same paragraph only if the reader counted them all back.
    std::string deep = "{\\rtf1 ";
    for (int i = 0; i < 513; ++i)
        deep += "{";
    deep += "in";
    for (int i = 0; i < 513; ++i)
        deep += "}";
    deep += "out}";
    EXPECT_EQ(text_of(deep), "inout|");
}

TEST(RtfStories, NotesTextBoxesAndPageFieldsKeepWhatTheyHold) {
    // In the wanted strings n and e are footnotes and endnotes, a bar parts paragraphs, and a page
    // field shows its instruction and result. Box sizes are edge differences in twips, 20 to a
    // point: right 2880 less left 0 is 144 pt, bottom 1460 less top 20 is 72 pt. The f is absent
    // in the row that sets fPseudoInline to 1.
    struct Case {
        const char *rtf, *want;
    } cases[] = {
        {"{\\rtf1 a{\\super\\chftn{\\*\\footnote\\chftn\\pard\\plain{ }n\\par m}} b}", "a[n: n|m] b"},
        {"{\\rtf1 a{\\*\\footnote\\ftnalt e}\\par}", "a[e:e]"},
        // A note inside a note is not a thing a file may hold: it goes.
        {"{\\rtf1 {\\*\\footnote a{\\*\\footnote b}}}", "[n:a]"},
        {"{\\rtf1 {\\field{\\*\\fldinst SHAPE}{\\fldrslt{\\shp{\\*\\shpinst\\shpleft0\\shptop20\\shpright2880"
         "\\shpbottom1460{\\sp{\\sn fillColor}{\\sv 255}}{\\shptxt t\\par u{\\*\\footnote n}\\par}}}}}x}",
         "[box 144x72f:t|u[n:n]]x"},
        {"{\\rtf1 {\\shp{\\*\\shpinst\\shpright1440{\\sp{\\sn fPseudoInline}{\\sv 1}}{\\shptxt t}}}}", "[box 72x0:t]"},
        // A shape without text is a drawing, which this reader does not keep.
        {"{\\rtf1 {\\shp{\\*\\shpinst\\shpright100{\\sp{\\sn pib}{\\sv {\\pict\\pngblip 89504e}}}}}x}", "x"},
        {"{\\rtf1 Strana {\\field{\\*\\fldinst  PAGE }{\\fldrslt 3}} z {\\field{\\*\\fldinst numpages \\\\* MERGEFORMAT}"
         "{\\fldrslt{\\b 4}}} \\chpgn}",
         "Strana {PAGE=3} z {NUMPAGES \\* MERGEFORMAT=4} {PAGE=}"},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"https://a.cz/\"}{\\fldrslt web}}}", "web"},
        // Cut short inside a note and a shape's text, the file keeps both.
        {"{\\rtf1 a{\\*\\footnote n", "a[n:n]"},
        {"{\\rtf1 a{\\shp{\\*\\shpinst\\shpright20{\\shptxt t", "a[box 1x0f:t]"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(ffx::items(parsed(c.rtf).body.blocks), c.want) << c.rtf;
    }
    // Each note becomes a part of the document: past 100,000 they go.
    std::string many = "{\\rtf1 ";
    for (int i = 0; i < 100'001; ++i)
        many += "{\\*\\footnote n}";
    const RtfParse notes = parsed(many + "}");
    // The input holds 100,001 notes, one over the limit. The parse must still succeed, with the
    // surplus note gone.
    EXPECT_EQ(notes.body.blocks.at(0).para()->inlines.size(), 100'000u);
    // Shape colours keep red in the lowest byte, so 255 is pure red, not blue. Line width is in
    // EMU, 12,700 to a point: 25400 gives 2 pt. No line colour is set here, and the outline comes
    // out black.
    auto box = parsed("{\\rtf1 {\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 255}}{\\sp{\\sn lineWidth}{\\sv 25400}}"
                      "{\\shptxt t}}}}");
    const auto *b = std::get_if<TextBox>(&box.body.blocks.at(0).para()->inlines.at(0));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->fill, (Rgb{255, 0, 0}));
    EXPECT_EQ(b->stroke, (Rgb{0, 0, 0}));
    EXPECT_EQ(b->stroke_width, 2.0f);
    // Without any text margin words the inset stays unset, which is not the same as four zeros.
    // Once one side is given, as in the next shape, the others are filled in.
    EXPECT_FALSE(b->inset);
    EXPECT_FALSE(b->grows);
    EXPECT_EQ(b->wrap, scribola_doc::wrap::WrapMode::TopAndBottom);
    // The room inside the outline, the wrapping and a box that fits its text.
    auto fitted = parsed("{\\rtf1 {\\shp{\\*\\shpinst\\shpwr2\\shpright4000{\\sp{\\sn dxTextLeft}{\\sv 50800}}"
                         "{\\sp{\\sn dyTextBottom}{\\sv 25400}}{\\sp{\\sn fFitShapeToText}{\\sv 1}}{\\shptxt t}}}}");
    const auto *f = std::get_if<TextBox>(&fitted.body.blocks.at(0).para()->inlines.at(0));
    ASSERT_TRUE(f);
    // The order is left, top, right, bottom. 50800 / 12700 = 4 for the left and 25400 / 12700 = 2
    // for the bottom; top and right were not written and take 3.6 and 7.2 pt.
    EXPECT_EQ(f->inset, (std::array<float, 4>{4, 3.6f, 7.2f, 2}));
    EXPECT_TRUE(f->grows);
    EXPECT_EQ(f->wrap, scribola_doc::wrap::WrapMode::Square);
}

TEST(RtfImport, ParagraphFramesAreTheDocumentsFrames) {
    // The six blocks are "framed", "after", "foot", "x", the table and "z". The third paragraph
    // leaves out its width and the fourth its anchors, so that unset values can be told from given
    // ones.
    auto r = rtf::import("{\\rtf1\\pard\\absw4000\\absh-600\\posx600\\posy20\\phcol\\pvpara\\wraparound"
                         "\\dfrmtxtx180 framed\\par\\pard after\\par"
                         "\\pard\\phpg\\posxc\\pvpg\\posyb\\nowrap foot\\par\\pard\\absw2000 x\\par"
                         "\\trowd\\cellx2000\\pard\\intbl\\absw2000 c\\cell\\row\\pard z\\par}");
    ASSERT_TRUE(r.ok());
    const sd::Document &d = r.value();
    ASSERT_EQ(d.body.size(), 6u);
    // In a table the frame words place the table, not each cell's text.
    ASSERT_TRUE(d.body[4]->table());
    EXPECT_FALSE(d.body[4]->table()->rows.at(0).cells.at(0).blocks[0]->para()->props.frame);
    const auto &f = d.body[0]->para()->props.frame;
    ASSERT_TRUE(f);
    EXPECT_EQ(f->w, 200.0f);
    // The sign of \absh carries the rule and its size the height: -600 is exactly 600 / 20 = 30
    // pt, which is why h_exact must be set as well.
    EXPECT_EQ(f->h, 30.0f);
    EXPECT_TRUE(f->h_exact);
    EXPECT_EQ(f->x, 30.0f);
    EXPECT_EQ(f->y, 1.0f);
    EXPECT_EQ(f->h_anchor, "text");
    EXPECT_EQ(f->v_anchor, "text");
    EXPECT_EQ(f->wrap, "around");
    EXPECT_EQ(f->h_space, 9.0f);
    // \\pard ends the frame.
    EXPECT_FALSE(d.body[1]->para()->props.frame);
    const auto &g = d.body[2]->para()->props.frame;
    ASSERT_TRUE(g);
    EXPECT_EQ(g->h_anchor, "page");
    EXPECT_EQ(g->v_anchor, "page");
    EXPECT_EQ(g->x_align, "center");
    EXPECT_EQ(g->y_align, "bottom");
    EXPECT_EQ(g->wrap, "notBeside");
    // Width has no default: a frame without \absw leaves it unset rather than 0.
    EXPECT_FALSE(g->w);
    // What the file leaves out: against the column and the top margin.
    const auto &h = d.body[3]->para()->props.frame;
    ASSERT_TRUE(h);
    EXPECT_EQ(h->h_anchor, "text");
    EXPECT_EQ(h->v_anchor, "margin");
}

TEST(RtfImport, TheFilesStylesAndDefaultsReplaceTheBuiltInOnes) {
    // The style sheet sets a look and the paragraphs repeat most of it, as RTF files do. What they
    // leave out matters: the last one has no \sa, and no style gives both a size and a font except
    // Normal.
    auto r = rtf::import(
        "{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}{\\f3 Liberation Serif;}}{\\colortbl;\\red31\\green56\\blue100;}"
        "{\\stylesheet{\\s0\\sl259\\slmult1\\sa160\\f3\\fs22 Normal;}"
        "{\\s1\\sbasedon0\\sb480\\sa120\\keepn\\cf1\\fs48\\b heading 1;}"
        "{\\s2\\sbasedon1\\sb120\\fs28\\i heading 2;}{\\s24\\sbasedon0\\qc\\fs64 Title;}}"
        "\\deftab709\\pard\\plain\\s1\\sb480\\sa120\\keepn\\cf1\\fs48\\b H\\par"
        "\\pard\\plain\\s0\\sa160\\f3\\fs22\\par"
        "\\pard\\plain\\s0\\f3\\fs22 b\\par}");
    ASSERT_TRUE(r.ok());
    const sd::Document &d = r.value();
    const auto &sheet = *d.styles;
    // \deftab spaces the document's default tab stops.
    EXPECT_EQ(d.settings->default_tab, 35.45f);
    // Size and font come from the Normal style, \fs22 and \f3. \deff0 names Arial, but the Normal
    // style's own font wins.
    EXPECT_EQ(sheet.default_chr.size, 11.0f);
    EXPECT_EQ(sheet.default_chr.font, std::optional<std::string>("Liberation Serif"));
    // A paragraph takes the spacing written after its \pard, none from
    // the Normal style: the last one has none.
    EXPECT_EQ(sheet.default_para.space_after, 0.0f);
    EXPECT_EQ(sheet.default_para.space_before, 0.0f);
    // Normal asks for 259 / 240, about 1.08 lines, yet the default stays at single spacing, for
    // the same reason as its space after.
    EXPECT_NEAR(sheet.default_para.line_spacing->value, 1.0, 0.0001);
    // This is the empty paragraph, which writes \sa160 itself: 160 / 20 = 8 pt.
    EXPECT_EQ(d.body[1]->para()->props.space_after, 8.0f);
    const auto *h1 = sheet.get("Heading1");
    ASSERT_TRUE(h1);
    // \fs counts half points, so \fs48 is 24 pt.
    EXPECT_EQ(h1->chr.size, 24.0f);
    // Its weight, slant and colour are in the text, where words after \s
    // can turn them off.
    EXPECT_FALSE(h1->chr.bold);
    EXPECT_FALSE(h1->chr.font);
    EXPECT_FALSE(h1->chr.color);
    EXPECT_EQ(h1->para.space_before, 24.0f);
    EXPECT_EQ(h1->para.keep_next, true);
    // A style based on another takes what it does not set itself from it.
    const auto *h2 = sheet.get("Heading2");
    EXPECT_EQ(h2->chr.size, 14.0f);
    // \sb120 of its own gives 6 pt in place of heading 1's 24. The space after is not written
    // here, so heading 1's \sa120 comes through, again 6 pt.
    EXPECT_EQ(h2->para.space_before, 6.0f);
    EXPECT_EQ(h2->para.space_after, 6.0f);
    EXPECT_EQ(sheet.get("Title")->para.align, Align::Center);
    // The heading shows the file's look through its style, not a built-in one.
    const auto &h = *d.body[0]->para();
    // Resolves style and run together: the 24 pt come from Heading1, while bold and colour come
    // from the run, since the checks above found neither in the style.
    const auto look = sheet.resolve_char_in(h.props.style, nullptr, h.runs.front().props);
    EXPECT_EQ(look.size, 24.0f);
    EXPECT_TRUE(look.bold);
    EXPECT_EQ(look.color, sd::props::TextColor::of(Rgb{31, 56, 100}));
    // An empty paragraph is as tall as the text of its mark.
    EXPECT_EQ(d.body[1]->para()->mark.size, 11.0f);
}

TEST(RtfImport, ANoteIsInTheFilesOwnNoteStyle) {
    // Style 259 gives no size and is based on 258, so the second note has to follow the chain to
    // reach \fs24, 12 pt.
    auto r = rtf::import("{\\rtf1{\\stylesheet{\\s0\\fs22 Normal;}{\\s258\\sbasedon0\\fs24 Footnote Text;}"
                         "{\\s259\\sbasedon258 Footnote Small;}}"
                         "\\pard\\plain\\s0 a{\\*\\footnote\\pard\\plain\\s258 {\\chftn} n\\par}"
                         "{\\*\\footnote\\pard\\plain\\s259 m\\fs16 small\\par} b\\par}");
    ASSERT_TRUE(r.ok());
    const sd::Document &d = r.value();
    std::vector<float> sizes;
    for (const auto &[id, part] : d.parts)
        if (part.kind == sd::PartKind::Footnote) {
            const auto &p = *part.blocks[0]->para();
            for (const auto &run : p.runs)
                if (!p.text.empty())
                    sizes.push_back(d.styles->resolve_char_in(p.props.style, nullptr, run.props).size);
            // -1 closes the sizes of one note, so a size never seems to belong to the next. No run
            // can have it.
            sizes.push_back(-1);
        }
    // Past the reference mark, 12 pt as the style and the style it is based on say; a size of its own stays.
    ASSERT_GE(sizes.size(), 4u);
    EXPECT_EQ(sizes[1], 12.0f);
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), 8.0f), sizes.end());
    // The two runs at 12 pt are the first note's text and "m". "small" has \fs16 written on it and
    // keeps its 8 pt.
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 12.0f), 2);
}

TEST(RtfWords, CharacterFormatting) {
    // The colour table opens with an empty entry, number 0, so \cf1 is red and \cf2 is blue.
    const char *head = "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                       "{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}";
    // Returns a copy. first_fmt hands back a reference into the temporary parse, which is gone
    // once the statement ends.
    auto fmt = [&](std::string body) { return first_fmt(parsed(std::string(head) + body + "}")); };
    EXPECT_TRUE(fmt("\\b x").bold);
    EXPECT_FALSE(fmt("\\b\\b0 x").bold);
    // A number other than 0 after a toggle word turns it on; 0 turns it off.
    EXPECT_TRUE(fmt("\\b5 x").bold);
    EXPECT_FALSE(fmt("\\ul\\ulnone x").underline);
    EXPECT_TRUE(fmt("\\ulwave x").underline);
    // Zero and negative sizes count as not given, so the text falls back to its style instead of
    // vanishing.
    EXPECT_FALSE(fmt("\\fs0 x").size);
    EXPECT_FALSE(fmt("\\fs-4 x").size);
    // 5000 half points would be 2500 pt and are cut to 1638. One half point below is raised from
    // 0.5 to 1 pt.
    EXPECT_EQ(fmt("\\fs5000 x").size, 1638.0f);
    EXPECT_EQ(fmt("\\fs1 x").size, 1.0f);
    EXPECT_EQ(fmt("\\cf1 x").color, (Rgb{255, 0, 0}));
    // Numbers outside the colour table, above or below, give no colour and must not index it.
    EXPECT_FALSE(fmt("\\cf5 x").color);
    EXPECT_FALSE(fmt("\\cf-1 x").color);
    EXPECT_EQ(fmt("\\highlight2 x").background, (Rgb{0, 0, 255}));
    EXPECT_EQ(fmt("\\f0 x").font, "Arial");
    // A fixed-pitch face is code kept by its name.
    const Fmt mono = fmt("\\f1 x");
    EXPECT_TRUE(mono.code);
    EXPECT_EQ(mono.font, "Courier New");
    // Superscript and subscript exclude each other, and the later word wins.
    const Fmt sup = fmt("\\super\\sub x");
    EXPECT_TRUE(sup.sub);
    EXPECT_FALSE(sup.sup);
    // Pair kerning from the size given in half points; 0 turns it off and
    // \plain goes back to the default, which kerns.
    EXPECT_EQ(fmt("\\kerning1 x").kern, 0.5f);
    EXPECT_EQ(fmt("\\kerning28 x").kern, 14.0f);
    // Kerning off is a stored 0, while kerning not mentioned is unset. Merging the two would lose
    // an explicit \kerning0.
    EXPECT_EQ(fmt("\\kerning1\\kerning0 x").kern, 0.0f);
    EXPECT_FALSE(fmt("\\kerning1\\plain x").kern);
    // Hidden text is dropped but its paragraph stays, so the result is one empty string, not an
    // empty list.
    EXPECT_TRUE(ffx::texts(parsed(std::string(head) + "\\v hidden}").body) == std::vector<std::string>{""});
}

TEST(RtfWords, ParagraphFormattingAndStyles) {
    // The sheet holds odd entries on purpose: styles 5 and 6 are based on each other, and several
    // heading names carry a number that is missing, padded, too large or zero.
    const std::string head = "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs26 heading 2;}"
                             "{\\s2 heading 9;}{\\s3 Quote;}{\\s4 heading x;}{\\s5\\sbasedon6 a;}"
                             "{\\s6\\sbasedon5 b;}{\\cs10 Strong;}{\\s7 heading 0002;}{\\s8 heading 0256;}"
                             "{\\s9 heading 000;}}";
    // Copies the paragraph out, because the parse it points into ends with the lambda.
    auto p = [&](std::string body) {
        auto r = parsed(head + body + "}");
        auto ps = ffx::paras(r.body);
        return ps.empty() ? Para{} : *ps[0];
    };
    Para h = p("\\s1\\b\\fs26 x\\par");
    EXPECT_EQ(h.kind, ParaKind::Heading);
    EXPECT_EQ(h.level, 2);
    EXPECT_TRUE(ffx::run(h, 0)->fmt.bold);
    EXPECT_EQ(ffx::run(h, 0)->fmt.size, 13.0f);
    Para h16 = p("\\s1\\fs32 x\\par");
    EXPECT_EQ(ffx::run(h16, 0)->fmt.size, 16.0f);
    // A style's hyphenation and widow control reach its paragraphs, and
    // the words after \s change them.
    {
        const std::string sheet = "{\\rtf1{\\stylesheet{\\s0\\hyphpar0\\nowidctlpar Normal;}{\\s5\\sbasedon0 Body;}}";
        struct Case {
            const char *words;
            // An empty value means the property was never set. The first row reaches Normal's
            // values through style 5, the second overturns both, and the third shows that a
            // paragraph naming no style does not take them from style 0.
            std::optional<bool> suppress, widows;
        } cases[] = {
            {"\\s5", true, false},
            {"\\s5\\hyphpar\\widctlpar", false, true},
            {"", std::nullopt, std::nullopt},
        };
        for (const auto &c : cases) {
            TEST_ROW(cases, c);
            auto r = parsed(sheet + "\\pard" + c.words + " x\\par}");
            const Para &q = *ffx::paras(r.body)[0];
            EXPECT_EQ(q.suppress_hyphens, c.suppress);
            EXPECT_EQ(q.widow_control, c.widows);
        }
    }
    // \s lays its style's look on the text, and the words after it change
    // it: each character property of the style against one word after it.
    {
        const std::string look = "{\\rtf1{\\fonttbl{\\f0 Liberation Serif;}{\\f1 Liberation Sans;}{\\f2 DejaVu Serif;}}"
                                 "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                                 "{\\stylesheet{\\s0 Normal;}{\\s33\\f1\\fs28\\b\\i\\cf1 %s;}}";
        // In the third row \f2 and \b0 replace the font and the weight, while italic, the 14 pt
        // from \fs28 and red stay from the style. Style names vary because headings, quotes and
        // plain styles must all follow this rule.
        struct Case {
            const char *style, *words;
            bool bold, italic;
            const char *font;
            float size;
            std::optional<Rgb> color;
        } cases[] = {
            {"Body Text", "", true, true, "Liberation Sans", 14, Rgb{255, 0, 0}},
            {"Body Text", "\\f2", true, true, "DejaVu Serif", 14, Rgb{255, 0, 0}},
            {"heading 1", "\\f2\\b0", false, true, "DejaVu Serif", 14, Rgb{255, 0, 0}},
            {"heading 1", "\\i0\\fs20", true, false, "Liberation Sans", 10, Rgb{255, 0, 0}},
            {"Title", "\\cf2\\b0\\i0", false, false, "Liberation Sans", 14, Rgb{0, 0, 255}},
            {"Quote", "\\i0", true, false, "Liberation Sans", 14, Rgb{255, 0, 0}},
        };
        for (const auto &c : cases) {
            TEST_ROW(cases, c);
            // The text above serves as the format string, so it may hold a single %s and no other
            // percent sign. Longer text than the buffer would be cut, which breaks the RTF.
            char head_of[512];
            std::snprintf(head_of, sizeof head_of, look.c_str(), c.style);
            auto r = parsed(std::string(head_of) + "\\pard\\plain\\s33" + c.words + " x\\par}");
            const Fmt &f = ffx::run(*ffx::paras(r.body)[0], 0)->fmt;
            EXPECT_EQ(f.bold, c.bold);
            EXPECT_EQ(f.italic, c.italic);
            EXPECT_EQ(f.font, c.font);
            EXPECT_EQ(f.size, c.size);
            EXPECT_EQ(f.color, c.color);
        }
    }
    // Heading levels stop at 6, so "heading 9" becomes 6 instead of losing its heading.
    EXPECT_EQ(p("\\s2 x\\par").level, 6);
    EXPECT_EQ(p("\\s3 x\\par").kind, ParaKind::Quote);
    EXPECT_EQ(p("\\s4 x\\par").kind, ParaKind::Normal);
    // Leading zeros are allowed: 0002 is 2. 256 is one more than 8 bits hold and makes no heading,
    // where a wrapped value would have been 0. "000" does make one, with its level raised to 1.
    EXPECT_EQ(p("\\s7 x\\par").level, 2);
    EXPECT_EQ(p("\\s8 x\\par").kind, ParaKind::Normal);
    EXPECT_EQ(p("\\s9 x\\par").level, 1);
    EXPECT_EQ(p("\\s5 x\\par").kind, ParaKind::Normal); // a cycle in the chain ends
    // \outlinelevel counts from 0 and heading levels from 1.
    EXPECT_EQ(p("\\outlinelevel0 x\\par").level, 1);

    // A negative \sl is an exact height, 240 / 20 = 12 pt. With \slmult1 the number is a share of
    // 240, so 360 means 1.5 lines. Zero leaves the spacing unset.
    EXPECT_EQ(p("\\sl-240 x\\par").line_spacing, LineSpacing::exactly(12));
    EXPECT_EQ(p("\\sl360\\slmult1 x\\par").line_spacing, LineSpacing::multiple(1.5f));
    EXPECT_FALSE(p("\\sl0 x\\par").line_spacing);
    // Space before cannot be negative and becomes 0. An indent can, since text may reach into the
    // margin: -100 / 20 = -5 pt.
    EXPECT_EQ(p("\\sb-100 x\\par").space_before, 0.0f);
    EXPECT_EQ(p("\\li-100 x\\par").indent_left, -5.0f);
    EXPECT_EQ(p("\\qc x\\par").align, Align::Center);
    EXPECT_FALSE(p("x\\par").align);
    // An empty paragraph with a bottom border is how RTF writes a horizontal rule. With text in it
    // the same border stays a border.
    EXPECT_EQ(p("\\brdrb\\brdrs\\par").kind, ParaKind::Rule);
    EXPECT_EQ(p("\\brdrb\\brdrs x\\par").kind, ParaKind::Normal);
    Para border = p("\\brdrt\\brdrs\\brdrw1000\\brdrcf0 x\\par");
    ASSERT_TRUE(border.borders);
    // 1000 / 20 would be 50 pt; the width is cut to 6.
    EXPECT_EQ(border.borders->top->width, 6.0f);
    // The room between a border and the text, in whole points; the text
    // stands inside the box's left line and room.
    Para spaced = p("\\brdrt\\brdrs\\brdrw20\\brsp57\\brdrl\\brdrs\\brdrw20\\brsp2000 x\\par");
    ASSERT_TRUE(spaced.borders);
    // 57 / 20 = 2.85 is cut down to 2, and 2000 / 20 = 100 is limited to 31. The left indent is
    // then the 1 pt line plus 31 pt of room, 32. There is no right border, so the right indent
    // stays unset.
    EXPECT_EQ(spaced.borders->top->space, 2.0f);
    EXPECT_EQ(spaced.borders->left->space, 31.0f);
    EXPECT_EQ(spaced.indent_left, 32.0f);
    EXPECT_FALSE(spaced.indent_right);

    // A full style table takes no other entry, not even one for a number it
    // has: style 5 stays the heading it was first.
    std::string full = "{\\rtf1{\\stylesheet{\\s5 heading 1;}";
    for (int i = 6; i < 4101; ++i)
        full += "{\\s" + std::to_string(i) + " s" + std::to_string(i) + ";}";
    full += "{\\s5 plain;}}\\s5 x\\par}";
    EXPECT_EQ(ffx::paras(parsed(full).body).at(0)->kind, ParaKind::Heading);
}

TEST(RtfWords, ListsFontsAndCodePages) {
    // \ls1 leads to an override, the override to list 7, and \ilvl picks the level there: level 0
    // is a bullet and level 1 a numbered one. \pard takes the paragraph out of the list.
    auto r = parsed("{\\rtf1{\\*\\listtable{\\list\\listlevel\\levelnfc23\\listlevel\\levelnfc0\\listid7}}"
                    "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
                    "\\ls1 a\\par\\ls1\\ilvl1 b\\par\\pard c\\par}");
    auto ps = ffx::paras(r.body);
    ASSERT_EQ(ps.size(), 3u);
    ASSERT_TRUE(ps[0]->list);
    EXPECT_FALSE(ps[0]->list->ordered);
    EXPECT_TRUE(ps[1]->list->ordered);
    EXPECT_EQ(ps[1]->list->level, 1);
    EXPECT_FALSE(ps[2]->list);

    // Full tables (4,096 lists, 4,096 overrides) take no more entries, not
    // even for a number they have: list 7 stays a bullet list and \ls1 keeps
    // pointing at it, though list 9 is numbered.
    std::string lists = "{\\list\\listlevel\\levelnfc23\\listid7}{\\list\\listlevel\\levelnfc0\\listid9}";
    for (int k = 0; k < 4094; ++k)
        lists += "{\\list\\listlevel\\levelnfc0\\listid" + std::to_string(1000 + k) + "}";
    std::string overrides;
    for (int k = 1; k <= 4096; ++k)
        overrides += "{\\listoverride\\listid7\\ls" + std::to_string(k) + "}";
    // Each round overfills one of the tables. Taking either extra entry would make the paragraph
    // numbered: the first redefines list 7, the second points \ls1 at list 9.
    for (const auto &[more_lists, more_overrides] :
         {std::pair{"{\\list\\listlevel\\levelnfc0\\listid7}", ""}, {"", "{\\listoverride\\listid9\\ls1}"}}) {
        auto full = parsed("{\\rtf1{\\*\\listtable" + lists + more_lists + "}{\\*\\listoverridetable" + overrides +
                           more_overrides + "}\\ls1 a\\par}");
        auto fp = ffx::paras(full.body);
        ASSERT_EQ(fp.size(), 1u);
        ASSERT_TRUE(fp[0]->list);
        EXPECT_FALSE(fp[0]->list->ordered) << more_lists << more_overrides;
    }

    // Bytes are read by the font's charset, else by the file's code page, so 82 A0 in a Japanese
    // font is one character. A lead byte cut off by \par becomes U+FFFD and must not swallow the
    // break. In the malformed hex row "+f" counts as 15, while "-f" and "++" stay in the text.
    struct Case {
        const char *rtf, *text;
    } cases[] = {
        {"{\\rtf1{\\fonttbl{\\f1\\fcharset128 MS Mincho;}}\\f1 \\'82\\'a0}", "\xE3\x81\x82|"},
        {"{\\rtf1\\ansicpg1251 \\'c0}", "\xD0\x90|"},
        // A code page the engine has no table of is no code page of the text.
        {"{\\rtf1\\ansicpg20866 \\'e1}", "\xC3\xA1|"},
        {"{\\rtf1 \\'e9}", "\xC3\xA9|"},
        {"{\\rtf1 \\'+fx\\'-fy\\'++z}", "\x0Fx-fy++z|"},
        {"{\\rtf1\\ansicpg1250 \\'8a\\'f8}", "\xC5\xA0\xC5\x99|"},
        {"{\\rtf1\\ansicpg1251\\pc \\'c0}", "\xD0\x90|"},
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\deff0\\f0 \\'b0\\par x}", "\xEF\xBF\xBD|x|"},
        {"{\\rtf1\\uc1 \\u1040\\'3f}", "\xD0\x90|"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(text_of(c.rtf), c.text) << c.rtf;
    }

    auto f = parsed("{\\rtf1\\deff0{\\fonttbl{\\f0 Georgia;;}}x}");
    EXPECT_EQ(f.default_font, "Georgia");
    // A fixed-pitch default font is not reported, since such a face stands for code and would mark
    // the whole document with it.
    EXPECT_FALSE(parsed("{\\rtf1\\deff0{\\fonttbl{\\f0 Courier New;}}x}").default_font);
    // A full font table takes no more names, not even for a number it has.
    std::string full = "{\\rtf1\\deff0{\\fonttbl{\\f0 Georgia;}";
    for (int k = 1; k < 4096; ++k)
        full += "{\\f" + std::to_string(k) + " F;}";
    EXPECT_EQ(parsed(full + "{\\f0 Arial;}}x}").default_font, "Georgia");
}

TEST(RtfFields, LinksBookmarksAndPictures) {
    // A \l bookmark becomes the fragment, unless the address already has one: "page.html#top"
    // keeps its own. An address left out gives a bare "#sec1", but one written as an empty string
    // gives no link even with a bookmark.
    struct Case {
        const char *instruction;
        std::optional<std::string> target;
    } cases[] = {
        {"HYPERLINK \"page.html\" \\o \"tip\"", "page.html"},
        {"HYPERLINK \\l \"sec1\"", "#sec1"},
        {"HYPERLINK \"page.html\" \\l \"sec1\"", "page.html#sec1"},
        {"HYPERLINK \"page.html#top\" \\l \"sec1\"", "page.html#top"},
        {" hyperlink x", "x"},
        {"HYPERLINK", std::nullopt},
        {"HYPERLINK %22quoted%22", "\"quoted\""},
        {"HYPERLINK \"\" \\l a", std::nullopt},
        {"PAGE", std::nullopt},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(rtf::hyperlink_target(c.instruction), c.target) << c.instruction;
    }

    auto link = parsed("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"https://x.cz\"}{\\fldrslt go}} after}");
    auto ps = ffx::paras(link.body);
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0]->text(), "go after");
    EXPECT_EQ(ffx::run(*ps[0], 0)->fmt.link, "https://x.cz");
    // The link ends with the field's group, so the text after it needs a run of its own.
    EXPECT_FALSE(ffx::run(*ps[0], 1)->fmt.link);
    // An older numbering group outside a paragraph's text is passed over whole:
    // its text does not join the instruction.
    auto numbered = parsed("{\\rtf1 {\\field{\\*\\fldinst {\\pn{\\pntxtb X}}HYPERLINK \"https://y.cz\"}"
                           "{\\fldrslt go}}}");
    ps = ffx::paras(numbered.body);
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ffx::run(*ps[0], 0)->fmt.link, "https://y.cz");

    auto marks = parsed("{\\rtf1 a{\\*\\bkmkstart here}b{\\*\\bkmkstart   }}");
    ps = ffx::paras(marks.body);
    // "a", the anchor and "b": the second bookmark's name is only blanks, so it leaves no anchor.
    ASSERT_EQ(ps[0]->inlines.size(), 3u);
    EXPECT_EQ(std::get<Anchor>(ps[0]->inlines[1]).name, "here");

    std::string hex;
    for (auto b : ffx::png_header(40, 20)) {
        static const char *D = "0123456789abcdef";
        // Two digits for each byte, high half first, as \pict data is written: 0x89 becomes "89".
        hex += D[b >> 4];
        hex += D[b & 15];
    }
    auto pic = parsed("{\\rtf1 {\\pict\\pngblip\\picwgoal1200\\pichgoal600 " + hex + "}"
                      "{\\pict\\wmetafile8 " + hex + "}}");
    ps = ffx::paras(pic.body);
    // Both groups carry the same bytes, so what drops the second one is its \wmetafile8 word, not
    // its data.
    ASSERT_EQ(ps[0]->inlines.size(), 1u);
    const auto &p = std::get<Picture>(ps[0]->inlines[0]);
    EXPECT_EQ(p.format, "png");
    // The goal sizes are twips: 1200 / 20 = 60 pt wide and 600 / 20 = 30 pt high. The 40 by 20
    // pixels in the data do not decide the size.
    EXPECT_EQ(p.width, 60.0f);
    EXPECT_EQ(p.height, 30.0f);
}

TEST(RtfTables, GridSpansAndMerges) {
    // The columns come from the edges of all rows together: 1000, 2000 and 4000 twips give 50, 50
    // and 100 pt. A cell then spans the columns between its edges, so "a", from 0 to 2000, takes
    // two.
    auto r = parsed("{\\rtf1\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row"
                    "\\trowd\\cellx1000\\cellx4000\\intbl c\\cell d\\cell\\row"
                    "\\trowd\\clmgf\\cellx1000\\clmrg\\cellx4000\\intbl e\\cell f\\cell\\row"
                    "\\pard after\\par}");
    ASSERT_EQ(r.body.blocks.size(), 2u);
    const FTable *t = r.body.blocks[0].table();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->widths, (std::vector<float>{50, 50, 100}));
    ASSERT_EQ(t->rows.size(), 3u);
    EXPECT_EQ(t->rows[0][0].colspan, 2u);
    EXPECT_EQ(t->rows[0][1].colspan, 1u);
    EXPECT_EQ(t->rows[1][0].colspan, 1u);
    EXPECT_EQ(t->rows[1][1].colspan, 2u);
    // \clmgf and \clmrg join two cells into one across all three columns. The text of the cell
    // merged away goes with it.
    ASSERT_EQ(t->rows[2].size(), 1u);
    EXPECT_EQ(t->rows[2][0].colspan, 3u);
    EXPECT_EQ(t->rows[2][0].text(), "e");
    EXPECT_EQ(r.body.blocks[1].para()->text(), "after");

    // The last row ends with the file, without \row, and must still be kept. The cell merged
    // downwards stays in its row, marked as covered, unlike one merged sideways.
    auto v = parsed("{\\rtf1\\trowd\\clvmgf\\cellx1000\\trhdr\\intbl a\\cell\\row"
                    "\\trowd\\clvmrg\\cellx1000\\intbl\\cell\\row\\trowd\\cellx1000\\intbl last\\cell}");
    t = v.body.blocks[0].table();
    ASSERT_TRUE(t);
    ASSERT_EQ(t->rows.size(), 3u);
    EXPECT_EQ(t->rows[0][0].rowspan, 2u);
    EXPECT_TRUE(t->rows[0][0].header);
    EXPECT_TRUE(t->rows[1][0].covered);
    EXPECT_EQ(t->rows[2][0].text(), "last");

    // The second edge lies before the first and no other row can help, so the widths are left
    // empty rather than guessed.
    auto bad = parsed("{\\rtf1\\trowd\\cellx3000\\cellx2000\\intbl a\\cell b\\cell\\row}");
    EXPECT_TRUE(bad.body.blocks[0].table()->widths.empty());
    // A row wider than 32767 twips shares the text width among its cells:
    // a Letter page's 468 pt between its margins, or a narrow page's 100 pt.
    struct Case {
        const char *page;
        std::vector<float> widths;
    } cases[] = {
        {"", {234, 117, 117}},
        {"\\paperw4000\\margl1000\\margr1000", {50, 25, 25}},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto rel = parsed(std::string("{\\rtf1") + c.page +
                          "\\trowd\\cellx32768\\cellx49152\\cellx65536\\intbl a\\cell b\\cell c\\cell\\row}");
        ASSERT_TRUE(rel.body.blocks[0].table());
        EXPECT_EQ(rel.body.blocks[0].table()->widths, c.widths);
    }
}

// A row whose edges cannot place its cells shares the widest sound row's
// width equally; the other rows keep the widths their edges give. A row
// that gives every cell an edge, one of them not past the one before, keeps
// the others and takes the next edge of the sound rows for that one (the
// office suite sets "c" 150 points in). A nested table's own row (inside its
// properties group) is no definition of the outer row.
TEST(RtfTables, ARowThatCannotBePlacedSharesTheWidestRow) {
    // In the first case the second row has four cells but two edges, so it shares 9000 twips as
    // 2250 each. With the first row's edge at 1000 the grid is 1000, 2250, 4500, 6750, 9000, hence
    // 50, 62.5 and three times 112.5 pt. Cell "p" covers the first two columns.
    struct Case {
        const char *rows;
        std::vector<float> widths;
        std::vector<std::vector<std::uint32_t>> spans;
    } cases[] = {
        {"\\trowd\\cellx1000\\cellx9000\\intbl a\\cell\\pard\\intbl\\itap2 n1\\nestcell\\pard\\intbl\\itap2 n2"
         "\\nestcell{\\*\\nesttableprops\\trowd\\cellx300\\cellx600\\nestrow}{\\nonesttables\\par}"
         "\\pard\\intbl\\cell\\row"
         "\\trowd\\cellx1000\\cellx2000\\intbl p\\cell q\\cell r\\cell s\\cell\\row",
         {50, 62.5f, 112.5f, 112.5f, 112.5f},
         {{1, 4}, {2, 1, 1, 1}}},
        {"\\trowd\\cellx4000\\intbl a\\cell\\row\\trowd\\cellx3000\\cellx2000\\intbl b\\cell c\\cell\\row",
         {150, 50},
         {{2}, {1, 1}}},
    };
    // In the second case "b" keeps its edge at 3000. The edge of "c" at 2000 goes backwards, so it
    // takes the next sound one, 4000 from the row above: 150 and 50 pt, with "a" over both.
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto r = parsed(std::string("{\\rtf1") + c.rows + "\\pard after\\par}");
        const FTable *t = r.body.blocks[0].table();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->widths, c.widths);
        ASSERT_EQ(t->rows.size(), c.spans.size());
        for (std::size_t i = 0; i < c.spans.size(); ++i) {
            std::vector<std::uint32_t> got;
            for (const auto &cell : t->rows[i])
                got.push_back(cell.colspan);
            EXPECT_EQ(got, c.spans[i]) << "row " << i;
        }
    }
    // Uses the first case again, so that one must stay first. The text of the inner cells has to
    // end up inside the outer cell.
    auto nested = parsed(std::string("{\\rtf1") + cases[0].rows + "}");
    const FTable *t = nested.body.blocks[0].table();
    ASSERT_TRUE(t);
    EXPECT_NE(t->rows[0][1].text().find("n2"), std::string::npos);
}

// A row keeps the widths its cells give unless it asks to be fitted round
// its text (\trautofit1), as the office suites lay such files out.
TEST(RtfTables, FixedUnlessARowAsksToFit) {
    // The last case shows that one row asking to fit is enough to change the whole table.
    struct Case {
        const char *rows;
        bool fixed;
    } cases[] = {
        {"\\trowd\\cellx2000\\intbl a\\cell\\row", true},
        {"\\trowd\\trautofit0\\cellx2000\\intbl a\\cell\\row", true},
        {"\\trowd\\trautofit1\\cellx2000\\intbl a\\cell\\row", false},
        {"\\trowd\\cellx2000\\intbl a\\cell\\row\\trowd\\trautofit1\\cellx2000\\intbl b\\cell\\row", false},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        const std::string file = std::string("{\\rtf1") + c.rows + "\\pard after\\par}";
        const auto r = parsed(file);
        const FTable *t = r.body.blocks[0].table();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->fixed, c.fixed);
        // The same file goes through the import too, since the flag has to survive the step from
        // parse to document.
        const auto doc = rtf::import(file.c_str());
        ASSERT_TRUE(doc.ok());
        ASSERT_TRUE(doc.value().body[0]->table());
        EXPECT_EQ(doc.value().body[0]->table()->props.fixed, c.fixed);
    }
    // A table that follows an autofitted one starts fixed again.
    auto two = parsed("{\\rtf1\\trowd\\trautofit1\\cellx2000\\intbl a\\cell\\row\\pard x\\par"
                      "\\trowd\\cellx2000\\intbl b\\cell\\row\\pard y\\par}");
    // The table comes third, after the first table and paragraph "x". The flag must not leak from
    // one table into the next.
    ASSERT_TRUE(two.body.blocks[2].table());
    EXPECT_FALSE(two.body.blocks[0].table()->fixed);
    EXPECT_TRUE(two.body.blocks[2].table()->fixed);
}

// A cell's text stands \trgaph from its left and right edges (none without
// it) unless the row's or the cell's padding words give the side.
TEST(RtfTables, CellRoomFromTheGapAndThePaddingWords) {
    using Sides = std::array<float, 4>;
    // In the third case the row's words win over the gap: top 40 / 20 = 2, left 0, and the right
    // side keeps 5.4. In the fourth, \clpadl60 gives the top 3 pt and \clpadt20 the left 1 pt.
    struct Case {
        const char *row;
        Sides padding;
    } cases[] = {
        {"\\trowd\\cellx2000", {0, 0, 0, 0}},
        {"\\trowd\\trgaph108\\cellx2000", {0, 5.4f, 0, 5.4f}},
        {"\\trowd\\trgaph108\\trpaddl0\\trpaddfl3\\trpaddt40\\trpaddft3\\cellx2000", {2, 0, 0, 5.4f}},
        // The cell's words for its top and left name each other's side.
        {"\\trowd\\trgaph108\\clpadl60\\clpadfl3\\clpadt20\\clpadft3\\cellx2000", {3, 1, 0, 5.4f}},
        // Without its unit word a padding value is not taken.
        {"\\trowd\\trgaph108\\clpadr200\\cellx2000", {0, 5.4f, 0, 5.4f}},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        const auto r = parsed(std::string("{\\rtf1") + c.row + "\\intbl a\\cell\\row\\pard x\\par}");
        const FTable *t = r.body.blocks[0].table();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->rows.at(0).at(0).padding, std::optional<Sides>(c.padding));
    }
}

TEST(RtfSections, PageSetupHeadersAndFooters) {
    // Two rows hold values that cannot work: margins of 360 pt on both sides exceed the 612 pt
    // page, and a 5 pt wide page is too small. Both fall back to the defaults instead of giving a
    // page without room for text. In the third row the section's own width wins over the swapped
    // one: 15840 / 20 = 792.
    struct Case {
        const char *words;
        float w, h, left;
        bool landscape;
    } cases[] = {
        {"\\paperw12240\\paperh15840", 612, 792, 72, false},
        {"\\paperw12240\\paperh15840\\landscape", 792, 612, 72, true},
        {"\\paperw12240\\paperh15840\\landscape\\pgwsxn15840", 792, 792, 72, false},
        {"\\margl7200\\margr7200", 612, 792, 72, false},
        {"\\paperw100", 612, 792, 72, false},
        {"\\margl1440\\paperw11906\\paperh16838", 595.3f, 841.9f, 72, false},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto s = parsed(std::string("{\\rtf1") + c.words + " x}").last_section;
        // Compared with a tolerance, because 11906 / 20 = 595.3 has no exact binary form.
        EXPECT_NEAR(s.page_w, c.w, 0.01) << c.words;
        EXPECT_NEAR(s.page_h, c.h, 0.01) << c.words;
        EXPECT_EQ(s.margin_left, c.left) << c.words;
        EXPECT_EQ(s.landscape, c.landscape) << c.words;
    }
    // Section words inside a note are not the body's: its page stays, and the
    // note's \\sect ends no section.
    const auto noted = parsed("{\\rtf1\\pgwsxn12240 a{\\footnote\\pard n\\sect\\pgwsxn5000 m\\par}b}");
    EXPECT_NEAR(noted.last_section.page_w, 612, 0.01);
    for (const auto *p : ffx::paras(noted.body))
        EXPECT_FALSE(p->section) << p->text();
    // The column count is held between 1 and 45.
    EXPECT_EQ(parsed("{\\rtf1\\cols0 x}").last_section.columns.count, 1u);
    EXPECT_EQ(parsed("{\\rtf1\\cols99 x}").last_section.columns.count, 45u);
    // Columns of their own widths, read and written back; a column without
    // a width leaves them even.
    const auto unequal = parsed("{\\rtf1\\cols2\\colno1\\colw6000\\colsr567\\colno2\\colw3071 x}").last_section;
    // Pairs of width and gap after it, in points: 6000 / 20 = 300, 567 / 20 = 28.35 and 3071 / 20
    // = 153.55. The last column has no gap written, so 0.
    EXPECT_EQ(unequal.columns.widths,
              (std::vector<std::pair<float, float>>{{300.0f, 28.35f}, {153.55f, 0.0f}}));
    const auto again = rtf::import(rtf::export_(rtf::import("{\\rtf1\\cols2\\colno1\\colw6000\\colsr567\\colno2\\colw3071 x}").value()).c_str());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value().last_section->columns.widths, unequal.columns.widths);
    EXPECT_TRUE(parsed("{\\rtf1\\cols2\\colno1\\colw6000 x}").last_section.columns.widths.empty());
    // A restart without a number starts at 1, but a written 0 is kept as 0.
    EXPECT_EQ(parsed("{\\rtf1\\pgnrestart x}").last_section.page_num_start, 1u);
    EXPECT_EQ(parsed("{\\rtf1\\pgnrestart\\pgnstarts0 x}").last_section.page_num_start, 0u);
    // Without a restart the pages number on, and a save writes no restart.
    EXPECT_FALSE(parsed("{\\rtf1\\pgnstarts5 x\\sect y}").last_section.page_num_start);
    EXPECT_EQ(rtf::export_(rtf::import("{\\rtf1 x}").value()).find("pgnrestart"), std::string::npos);
    EXPECT_FALSE(parsed("{\\rtf1\\pgnstarts5 x}").last_section.page_num_set);

    // The section has two plain headers, and the later one replaces the first. The closing \sect
    // ends "b" and must not open an empty third section.
    auto two = parsed("{\\rtf1{\\header first}{\\header second}{\\footerf ff}a\\sect"
                      "\\sectd\\pgwsxn15840\\pghsxn12240 b\\sect}");
    ASSERT_EQ(two.section_headers.size(), 2u);
    ASSERT_EQ(two.section_headers[0].size(), 2u);
    EXPECT_EQ(ffx::texts(FDoc{two.section_headers[0][0].blocks, {}, {}, {}}), (std::vector<std::string>{"second"}));
    // Kind 1 is a footer here and which 1 the first page, both from \footerf.
    EXPECT_EQ(two.section_headers[0][1].kind, 1);
    EXPECT_EQ(two.section_headers[0][1].which, 1);
    EXPECT_EQ(two.last_section.page_w, 792);
    EXPECT_EQ(ffx::texts(two.body), (std::vector<std::string>{"a", "b"}));

    // The left-page footer is empty, yet it must exist in the document, as the even footer: a
    // footer given without text differs from none given.
    auto d = rtf::import("{\\rtf1{\\header head}{\\footerl}a\\sect b}");
    ASSERT_TRUE(d.ok());
    const sd::Document &doc = d.value();
    const auto *first = doc.body[0]->para();
    ASSERT_TRUE(first && first->section);
    ASSERT_TRUE(first->section->headers.default_);
    ASSERT_TRUE(first->section->footers.even);
    EXPECT_EQ(doc.parts.at(*first->section->headers.default_).blocks[0]->para()->text, "head");
    // The second section writes no header, so it names none of its own.
    EXPECT_FALSE(doc.last_section->headers.default_);
    EXPECT_EQ(doc.styles->default_para.space_after, 0.0f);
}

TEST(RtfRevisions, MarksAndFormattingChanges) {
    // Authors are found by their place in this table: 0 is Unknown and 1 is Ann.
    const std::string head = "{\\rtf1{\\*\\revtbl{Unknown;}{Ann;}}";
    auto r = parsed(head + "{\\revised\\revauth1\\revdttm" + std::to_string(*rtf::iso_to_dttm("2024-05-03T14:07")) +
                    " new} old\\par}");
    auto ps = ffx::paras(r.body);
    ASSERT_EQ(ps[0]->inlines.size(), 2u);
    ASSERT_TRUE(ffx::run(*ps[0], 0)->fmt.ins);
    EXPECT_EQ(ffx::run(*ps[0], 0)->fmt.ins->author, "Ann");
    EXPECT_EQ(ffx::run(*ps[0], 0)->fmt.ins->date, "2024-05-03T14:07:00Z");
    EXPECT_FALSE(ffx::run(*ps[0], 1)->fmt.ins);

    // The \par is read while \deleted is on, so the paragraph mark itself is deleted. Author 5 is
    // not in a table of two and becomes Unknown.
    auto del = parsed(head + "a\\deleted\\revauthdel5\\par\\deleted0 b\\par}");
    ps = ffx::paras(del.body);
    ASSERT_TRUE(ps[0]->del);
    EXPECT_EQ(ps[0]->del->author, "Unknown");
    EXPECT_FALSE(ps[1]->del);

    // The old look has bold and the new one bold and italic, so the change must remember that
    // italic was off. The paragraph word \ql inside the character properties has to do no harm.
    auto change = parsed(head + "{\\*\\oldcprops\\plain\\b\\ql}\\crauth1\\b\\i x\\par}");
    const Fmt &f = first_fmt(change);
    ASSERT_TRUE(f.change);
    EXPECT_TRUE(f.change->old.bold);
    EXPECT_FALSE(f.change->old.italic);
    EXPECT_EQ(f.change->mark.author, "Ann");

    // The old alignment belongs to the change record alone; the paragraph itself takes the \qr
    // that follows.
    auto pchange = parsed(head + "{\\*\\oldpprops\\qc}\\qr x\\par}");
    ps = ffx::paras(pchange.body);
    ASSERT_TRUE(ps[0]->change);
    EXPECT_EQ(ps[0]->change->old.align, Align::Center);
    EXPECT_EQ(ps[0]->align, Align::Right);
}

TEST(RtfShared, EscapingAndDates) {
    EXPECT_EQ(rtf::esc("{a}\\\tb\x01\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD\xC2\xA0"),
              "\\{a\\}\\\\\\tab b\\u233?\\u8364?\\u-3?\\~");
    // A character beyond 16 bits is written as two surrogates: 55357 - 65536 = -10179 and 56832 -
    // 65536 = -8704.
    EXPECT_EQ(rtf::esc("\xF0\x9F\x98\x80"), "\\u-10179?\\u-8704?");
    // The literal is split because the "b" would otherwise be read as another hex digit of \x85.
    EXPECT_EQ(rtf::esc("a\xC2\x85" "b\xC2\x9F\x7F"), "a\\u133?b\\u159?");
    EXPECT_TRUE(rtf::iso_to_dttm("2024-02-29"));
    EXPECT_FALSE(rtf::iso_to_dttm("2023-02-29"));
    // The packed year is 9 bits counted from 1900, so 1900 to 2411 fit. 2412 would need 512, one
    // more than the field holds.
    EXPECT_FALSE(rtf::iso_to_dttm("1899-12-31"));
    EXPECT_FALSE(rtf::iso_to_dttm("2412-01-01"));
    EXPECT_FALSE(rtf::iso_to_dttm("2024-05-03T14:0"));
    EXPECT_FALSE(rtf::iso_to_dttm("2024-05-03Z"));
    // Hour and minute are an optional "+" and digits, never a blank.
    EXPECT_FALSE(rtf::iso_to_dttm("2024-05-03T14:7 "));
    EXPECT_FALSE(rtf::iso_to_dttm("2024-05-03T 4:07"));
    EXPECT_EQ(rtf::iso_to_dttm("2024-05-03T+4:+7"), rtf::iso_to_dttm("2024-05-03T04:07"));
    // Seconds, their fraction and the offset are accepted but not stored: 14:07 with +02:00 comes
    // back as 14:07 and is not moved to 12:07.
    auto v = rtf::iso_to_dttm("2024-05-03T14:07:59.5+02:00");
    ASSERT_TRUE(v);
    // The top three bits hold the weekday from Sunday as 0, and 3 May 2024 is a Friday.
    EXPECT_EQ(*v >> 29, 5u);
    EXPECT_EQ(rtf::dttm_to_iso(*v), "2024-05-03T14:07:00Z");
    // Zero has no month or day, so it means no date.
    EXPECT_FALSE(rtf::dttm_to_iso(0));
    // Bits 16 to 19 are the month. Four bits can hold 13, so the range has to be checked when
    // unpacking.
    EXPECT_FALSE(rtf::dttm_to_iso((*v & ~(0xFu << 16)) | (13u << 16)));
    // \revdttm values past 2^31 arrive as their signed 32-bit form.
    auto r = parsed("{\\rtf1{\\*\\revtbl{A;}}{\\revised\\revdttm" + std::to_string(*v) + " x}}");
    EXPECT_EQ(first_fmt(r).ins->date, "2024-05-03T14:07:00Z");
}

TEST(RtfInfo, DocumentProperties) {
    // Blanks around the title are cut, month and day 0 are raised to 1, and the missing hour and
    // minute become 0. None of the group's text may reach the body.
    auto r = parsed("{\\rtf1{\\info{\\title  T }{\\author A}{\\doccomm C}"
                    "{\\creatim\\yr2024\\mo0\\dy0}}x}");
    EXPECT_EQ(r.body.meta.title, "T");
    EXPECT_EQ(r.body.meta.author, "A");
    EXPECT_EQ(r.body.meta.description, "C");
    EXPECT_EQ(r.body.meta.created, "2024-01-01T00:00:00Z");
    EXPECT_EQ(ffx::texts(r.body), (std::vector<std::string>{"x"}));
}

namespace {

sd::Document doc_from(FDoc f) { return to_doc_in(f, SectionProps{}); }

Para para_of(std::vector<Inline> inlines, ParaKind kind = ParaKind::Normal, std::uint8_t level = 0) {
    Para p;
    p.inlines = std::move(inlines);
    p.kind = kind;
    p.level = level;
    return p;
}

Text run_of(std::string t, Fmt f = {}) { return Text{std::move(t), std::move(f)}; }

} // namespace

TEST(RtfWriter, FrameRunsAndParagraphs) {
    Fmt bold;
    bold.bold = true;
    Fmt sized;
    // Picked to fall between two sizes: 11.25 pt is 22.5 half points, which the writer rounds up
    // to \fs23.
    sized.size = 11.25f;
    Fmt link;
    link.link = "https://example.cz/a\"b";
    Fmt unsafe;
    unsafe.link = "javascript:alert(1)";
    FDoc f;
    f.meta.title = "Název";
    f.meta.created = "2024-05-03T14:07:00Z";
    f.blocks.emplace_back(para_of({run_of("Hello")}));
    f.blocks.emplace_back(para_of({run_of("Bold", bold), run_of(" {x}", sized)}));
    f.blocks.emplace_back(para_of({run_of("H")}, ParaKind::Heading, 9));
    f.blocks.emplace_back(para_of({run_of("go", link), run_of("no", unsafe)}));
    const std::string out = rtf::export_(doc_from(f));
    EXPECT_EQ(out.substr(0, 60), "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\uc1\n{\\fonttbl{\\f0\\");
    EXPECT_NE(out.find("{\\f0\\fswiss\\fcharset0 Aptos;}"), std::string::npos);
    EXPECT_NE(out.find("{\\title N\\u225?zev}{\\creatim\\yr2024\\mo5\\dy3\\hr14\\min7}}"), std::string::npos);
    EXPECT_NE(out.find("\\pard\\plain\\ql Hello\\par\n"), std::string::npos);
    // The first space after \fs23 only ends the control word; the second is the text's own. With a
    // single one the run would read back without its blank.
    EXPECT_NE(out.find("{\\b Bold}{\\fs23  \\{x\\}}\\par"), std::string::npos);
    // Level 9 is written as style 6 with outline level 5, since the outline counts from 0. The
    // look is repeated after \s6 because in RTF naming a style does not apply its formatting.
    EXPECT_NE(out.find("\\pard\\plain\\s6\\outlinelevel5\\ql\\sb240\\sa80\\keepn\\b\\fs22 "), std::string::npos);
    // A quote inside the address would end the instruction's string, so it is written as %22,
    // which the reader turns back.
    EXPECT_NE(out.find("{\\field{\\*\\fldinst{HYPERLINK \"https://example.cz/a%22b\"}}{\\fldrslt{{\\ul\\cf1 go}}}}"),
              std::string::npos);
    // The refused link goes while its text stays, so the address must not appear anywhere.
    EXPECT_EQ(out.find("javascript"), std::string::npos);
    EXPECT_NE(out.find("{\\colortbl;\\red5\\green99\\blue193;}"), std::string::npos);
    // Tables for lists and revisions are written when the document has some; this one has neither.
    EXPECT_EQ(out.find("listtable"), std::string::npos);
    EXPECT_EQ(out.find("revtbl"), std::string::npos);
    EXPECT_EQ(out.find("\\sect\n"), std::string::npos);
    // Read as unsigned: a plain char may be signed, and bytes from 0x80 up would then be negative
    // and pass.
    for (unsigned char c : out)
        EXPECT_LT(c, 0x80);
}

// The creation time's numbers are an optional "+" and digits: a blank makes
// a date field no number (no group) and an hour or minute 0.
TEST(RtfWriter, CreationTimeTakesDigitsOnly) {
    struct Case {
        const char *created, *group; // "" for no group
    };
    // Numbers are checked for form and not for range, so month 13 and day 45 are written as given.
    // The blank in "7 " spoils just the minute, while one in the day drops the whole group.
    for (const Case &c : std::vector<Case>{
             {"2024-05-03T14:07:00Z", "{\\creatim\\yr2024\\mo5\\dy3\\hr14\\min7}"},
             {"2024-05-03T14:7 ", "{\\creatim\\yr2024\\mo5\\dy3\\hr14\\min0}"},
             {"2024-+5-03T+4:07", "{\\creatim\\yr2024\\mo5\\dy3\\hr4\\min7}"},
             {"2024-13-45", "{\\creatim\\yr2024\\mo13\\dy45\\hr0\\min0}"},
             {"2024-05- 3", ""},
             {"2024-05-", ""},
         }) {
        FDoc f;
        f.meta.created = c.created;
        f.blocks.emplace_back(para_of({run_of("x")}));
        const std::string out = rtf::export_(doc_from(f));
        const auto at = out.find("{\\creatim");
        // Takes the text from the opening brace through the first closing one, which is enough
        // because this group holds no inner groups.
        const std::string got = at == std::string::npos ? "" : out.substr(at, out.find('}', at) + 1 - at);
        EXPECT_EQ(got, c.group) << c.created;
    }
}

TEST(RtfWriter, ListsTablesAndRevisions) {
    FDoc f;
    auto item = [](std::string t, bool ordered, std::uint8_t level) {
        Para p = para_of({run_of(std::move(t))});
        p.list = ListInfo{1, level, ordered};
        return p;
    };
    f.blocks.emplace_back(item("a", false, 0));
    f.blocks.emplace_back(item("b", false, 0));
    f.blocks.emplace_back(item("c", true, 0));
    f.blocks.emplace_back(item("d", false, 1));
    FTable t;
    Cell wide, x, y, z;
    wide.colspan = 2;
    wide.blocks.emplace_back(para_of({run_of("w")}));
    x.blocks.emplace_back(para_of({run_of("x")}));
    y.blocks.emplace_back(para_of({run_of("y")}));
    z.blocks.emplace_back(para_of({run_of("z")}));
    t.rows.push_back({wide, x});
    t.rows.push_back({y, z, x});
    t.align = Align::Right;
    f.blocks.emplace_back(std::move(t));
    Fmt ins;
    ins.ins = RevMark{"Ann", "2024-05-03T14:07", std::nullopt};
    Para marked = para_of({run_of("new", ins)});
    marked.del = RevMark{"Bob", "", std::nullopt};
    f.blocks.emplace_back(std::move(marked));
    const std::string out = rtf::export_(doc_from(f));
    EXPECT_NE(out.find("\\ls1\\ilvl0\\fi-360\\li720 {\\listtext\\pard\\plain \\u8226?\\tab}a"), std::string::npos)
        << out;
    // "a" and "b" share list 1. "c" is numbered and starts list 2; "d", a bullet one level deeper,
    // stays in that list as its second level, so no third list appears.
    EXPECT_NE(out.find("\\ls2\\ilvl0"), std::string::npos);
    EXPECT_NE(out.find("\\ls2\\ilvl1"), std::string::npos);
    EXPECT_EQ(out.find("\\ls3"), std::string::npos);
    // The 9360 twips of text width give three columns of 3120. "w" spans two and ends at 6240, "y"
    // at 3120, and both rows end at 9360.
    EXPECT_NE(out.find("\\cellx6240\\clbrdrt"), std::string::npos);
    EXPECT_NE(out.find("\\cellx3120"), std::string::npos);
    EXPECT_NE(out.find("\\cellx9360\n"), std::string::npos);
    // Unknown holds place 0, and authors follow in the order they are met. The words \revauth1 and
    // \revauthdel2 below rely on that.
    EXPECT_NE(out.find("{\\*\\revtbl {Unknown;}{Ann;}{Bob;}}"), std::string::npos);
    // The packed date is written as a signed 32-bit number. For this Friday the weekday bits alone
    // are 5 x 2^29, which is past 2^31, so the number comes out negative.
    const std::string ins_words = "\\revised\\revauth1\\revdttm" +
                                  std::to_string(static_cast<std::int32_t>(*rtf::iso_to_dttm("2024-05-03T14:07")));
    EXPECT_NE(out.find("{" + ins_words + " new}{\\deleted\\revauthdel2 \\par}"), std::string::npos) << out;

    // What we write reads back: lists, the table grid, the tracked changes.
    auto back = parsed(out);
    auto ps = ffx::paras(back.body);
    // Cells are not counted among the paragraphs, so ps[4] is the tracked one, although the table
    // is block 4 of the body.
    ASSERT_GE(ps.size(), 5u);
    EXPECT_FALSE(ps[0]->list->ordered);
    EXPECT_TRUE(ps[2]->list->ordered);
    EXPECT_EQ(ps[3]->list->level, 1);
    const FTable *rt = back.body.blocks[4].table();
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->rows[0][0].colspan, 2u);
    EXPECT_EQ(rt->widths.size(), 3u);
    EXPECT_EQ(rt->align, Align::Right);
    ASSERT_TRUE(ffx::run(*ps[4], 0)->fmt.ins);
    EXPECT_EQ(ffx::run(*ps[4], 0)->fmt.ins->author, "Ann");
    // The missing seconds come back as 00 with a Z, since the packed form has no place for seconds
    // or an offset.
    EXPECT_EQ(ffx::run(*ps[4], 0)->fmt.ins->date, "2024-05-03T14:07:00Z");
    ASSERT_TRUE(ps[4]->del);
    EXPECT_EQ(ps[4]->del->author, "Bob");
}

TEST(RtfWriter, SectionsPicturesAndRoundTrip) {
    sd::Document d = rtf::import("{\\rtf1\\paperw11906\\paperh16838{\\header H}a\\sect\\sectd\\lndscpsxn"
                                 "\\pgwsxn16838\\pghsxn11906 b\\sect\\sectd c}")
                         .value();
    ASSERT_EQ(d.sections().size(), 3u);
    const std::string out = rtf::export_(d);
    // The needle includes the line end, so \sectd is not counted. Three sections need two breaks:
    // the last one ends with the file.
    std::size_t sects = 0;
    for (std::size_t at = 0; (at = out.find("\\sect\n", at)) != std::string::npos; ++at)
        ++sects;
    EXPECT_EQ(sects, 2u);
    EXPECT_NE(out.find("{\\header \\pard\\plain\\ql H\\par\n}"), std::string::npos) << out;
    auto back = parsed(out);
    EXPECT_EQ(ffx::texts(back.body), (std::vector<std::string>{"a", "b", "c"}));
    // There is an entry for each section, even one without headers, so the indexes match the
    // sections.
    ASSERT_EQ(back.section_headers.size(), 3u);
    ASSERT_EQ(back.section_headers[0].size(), 1u);
    EXPECT_EQ(ffx::texts(FDoc{back.section_headers[0][0].blocks, {}, {}, {}}), (std::vector<std::string>{"H"}));

    FDoc f;
    Picture pic;
    pic.format = "png";
    // The pixel size 3 by 2 is read from these header bytes, while the goal size comes from the
    // picture's points: 30 x 20 = 600 and 20 x 20 = 400 twips.
    const auto png = ffx::png_header(3, 2);
    pic.data = PictureBytes(std::vector<std::uint8_t>(png));
    pic.width = 30;
    pic.height = 20;
    Picture other = pic;
    other.format = "gif";
    // Three letters labelled as a GIF: the format name alone must not get a picture written.
    other.data = PictureBytes(std::vector<std::uint8_t>{'n', 'o', 't'});
    f.blocks.emplace_back(para_of({pic, other, Anchor{"m{1}"}}));
    const std::string pout = rtf::export_(doc_from(f));
    EXPECT_NE(pout.find("{\\pict\\pngblip\\picw3\\pich2\\picwgoal600\\pichgoal400\n89504e47"), std::string::npos);
    // A name may hold braces, which must be escaped in both the start and the end mark or they
    // would close the group early.
    EXPECT_NE(pout.find("{\\*\\bkmkstart m\\{1\\}}{\\*\\bkmkend m\\{1\\}}"), std::string::npos);
    std::size_t picts = 0;
    for (std::size_t at = 0; (at = pout.find("{\\pict", at)) != std::string::npos; ++at)
        ++picts;
    EXPECT_EQ(picts, 1u); // bytes that no decoder reads are left out

    // Capitals and small capitals are written back as the words the reader takes.
    Fmt caps, small_caps;
    caps.caps = true;
    small_caps.small_caps = true;
    FDoc cased;
    cased.blocks.emplace_back(para_of({run_of("Caps", caps), run_of(" Small", small_caps), run_of(" plain")}));
    auto cased_back = parsed(rtf::export_(doc_from(cased)));
    ASSERT_EQ(cased_back.body.blocks.size(), 1u);
    // Holding text and both flags for each run also shows that neither setting leaks into the run
    // after it.
    std::vector<std::tuple<std::string, bool, bool>> runs;
    for (const auto &i : cased_back.body.blocks[0].para()->inlines)
        if (auto *x = std::get_if<Text>(&i))
            runs.emplace_back(x->text, x->fmt.caps, x->fmt.small_caps);
    EXPECT_EQ(runs, (std::vector<std::tuple<std::string, bool, bool>>{
                        {"Caps", true, false}, {" Small", false, true}, {" plain", false, false}}));
}
