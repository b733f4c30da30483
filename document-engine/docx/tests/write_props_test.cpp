/*
 * Checks the markup that the property writers in `wp` produce, string by string, and then that a
 * saved document reads back with the same values. Small helpers fill a default-constructed
 * property object through a callback, let one writer append to an empty string and return it, so
 * an expected string holds exactly what that writer added. check_cases runs tables of such rows,
 * which dwell on limits, unit conversion, element order and the gap between unset and explicitly
 * off. The last test goes through the whole package writer and reader instead.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"
#include "write/props.hpp"

namespace {

namespace wp = scribola_docx::write::props;
using scribola_doc::CharProps;
using scribola_doc::Document;
using scribola_doc::ParaProps;
using scribola_doc::Paragraph;
using scribola_doc::props::Border;
using scribola_doc::props::Borders;
using scribola_doc::props::BorderStyle;
using scribola_doc::props::Rgb;
using scribola_docx::Flavor;

// One table row: a label for the failure message, a callable that produces markup, and the exact
// text it must equal.
struct Case {
    const char* what;
    // Called inside check_cases while the enclosing test is still running, so a row may capture
    // the test's local helpers by reference.
    std::function<std::string()> write;
    const char* expected;
};

// Uses EXPECT, so a row that differs is reported with its label and the rows after it still run.
// Whole strings are compared: an extra attribute or a changed element order fails just as a wrong
// value does.
void check_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(c.write(), c.expected) << c.what;
    }
}

// Returns the run properties without a surrounding w:rPr, because write_rpr appends only the
// children; write_rpr_element, tested further down, adds the element. A callback that sets nothing
// must therefore yield an empty string.
std::string rpr(const std::function<void(CharProps&)>& set) {
    CharProps p;
    set(p);
    std::string out;
    wp::write_rpr(out, p);
    return out;
}

// Like rpr, returns bare children with no w:pPr around them. Only the two drop-cap rows pass true
// for drop_cap.
std::string ppr(const std::function<void(ParaProps&)>& set, bool drop_cap = false) {
    ParaProps p;
    set(p);
    std::string out;
    wp::write_ppr(out, p, drop_cap, nullptr);
    return out;
}

TEST(WriteProps, SharedElements) {
    // Border is initialised as style, width, colour, space, while this helper takes width and
    // space first, so the arguments change places here.
    auto border = [](float w, float space, BorderStyle s, std::optional<Rgb> c) {
        std::string out;
        wp::write_border(out, "w:top", Border{s, w, c, space});
        return out;
    };
    // Border widths are written in eighths of a point, held to 0..96: 0.74 gives 5.92 and rounds
    // to 6, 13 gives 104 and is cut to 96, and -2 becomes 0. The space stays in points within
    // 0..31, so 40 becomes 31 and -1 becomes 0. A missing colour is written as auto.
    check_cases({
        {"thin border", [&] { return border(0.74f, 40, BorderStyle::Single, Rgb{255, 0, 10}); },
         R"(<w:top w:val="single" w:sz="6" w:space="31" w:color="FF000A"/>)"},
        {"wide border, no colour", [&] { return border(13, -1, BorderStyle::None, std::nullopt); },
         R"(<w:top w:val="nil" w:sz="96" w:space="0" w:color="auto"/>)"},
        {"negative width", [&] { return border(-2, 0, BorderStyle::DotDash, std::nullopt); },
         R"(<w:top w:val="dotDash" w:sz="0" w:space="0" w:color="auto"/>)"},
        {"table set, only inside_v",
         [] {
             Borders b;
             // A width of 1 point becomes 8 eighths. The sides left unset write no element at all.
             b.inside_v = Border{BorderStyle::Single, 1, std::nullopt, 0};
             std::string out;
             wp::write_borders(out, "w:tblBorders", b, "w:insideH");
             return out;
         },
         R"(<w:tblBorders><w:insideV w:val="single" w:sz="8" w:space="0" w:color="auto"/></w:tblBorders>)"},
        {"paragraph set, only inside_v",
         [] {
             Borders b;
             // The same border as in the table row above, but paragraphs have no vertical inside
             // border, so nothing is written for it. The enclosing w:pBdr still appears, empty.
             b.inside_v = Border{BorderStyle::Single, 1, std::nullopt, 0};
             std::string out;
             wp::write_borders(out, "w:pBdr", b, "w:between");
             return out;
         },
         "<w:pBdr></w:pBdr>"},
        {"margins clamp",
         [] {
             std::string out;
             // Slot 0 is the top and slot 2 the bottom; an empty slot writes no element. 2000
             // points would be 40000 twentieths and is cut to 31680, while -3 is raised to 0.
             wp::write_margins(out, "w:tcMar", std::array<std::optional<float>, 4>{2000.0f, std::nullopt, -3.0f, std::nullopt});
             return out;
         },
         R"(<w:tcMar><w:top w:w="31680" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/></w:tcMar>)"},
        {"colour with a trace of transparency",
         [] {
             std::string out;
             // The test for transparency comes before rounding: 0.0004 is above zero, so w14:alpha
             // is written even though its value rounds to 0. Only an exact 0, as in the next row,
             // leaves the child out.
             wp::write_w14_color(out, Rgb{0, 0, 0}, 0.0004f);
             return out;
         },
         R"(<w14:srgbClr w14:val="000000"><w14:alpha w14:val="0"/></w14:srgbClr>)"},
        {"opaque colour",
         [] {
             std::string out;
             wp::write_w14_color(out, Rgb{1, 2, 3}, 0);
             return out;
         },
         R"(<w14:srgbClr w14:val="010203"/>)"},
    });
    // A twip is a twentieth of a point, so 0.025 is half a twip. Halves round away from zero on
    // both sides, and NaN becomes 0 instead of reaching an integer conversion, where it would be
    // undefined.
    EXPECT_EQ(wp::twips(0.025, -10, 10), 1);
    EXPECT_EQ(wp::twips(-0.025, -10, 10), -1);
    EXPECT_EQ(wp::twips(std::nan(""), -10, 10), 0);
}

TEST(WriteProps, RunProperties) {
    using scribola_doc::props::Highlight;
    using scribola_doc::props::TextColor;
    using scribola_doc::props::Underline;
    // An unset property writes nothing, while false writes the toggle with w:val 0. The two have
    // to stay apart, since an explicit off overrides a style that turns bold on.
    check_cases({
        {"empty", [] { return rpr([](CharProps&) {}); }, ""},
        {"bold off", [] { return rpr([](CharProps& p) { p.bold = false; }); }, R"(<w:b w:val="0"/>)"},
        {"sizes",
         [] {
             return rpr([](CharProps& p) {
                 // Font sizes are written in half-points: 10.5 becomes 21. The upper limit is
                 // 3276, so 2000 points, which would be 4000, is cut.
                 p.size = 10.5f;
                 p.size_cs = 2000;
             });
         },
         R"(<w:sz w:val="21"/><w:szCs w:val="3276"/>)"},
        {"tiny and missing sizes",
         [] {
             return rpr([](CharProps& p) {
                 // The lower limit is 2 half-points, one point. 0.2 would round to 0 and is
                 // raised, and NaN ends at the same minimum.
                 p.size = 0.2f;
                 p.size_cs = std::numeric_limits<float>::quiet_NaN();
             });
         },
         R"(<w:sz w:val="2"/><w:szCs w:val="2"/>)"},
        {"scale, kern, position",
         [] {
             return rpr([](CharProps& p) {
                 // Scale has a minimum of 1 and kerning a minimum of 0, but the position may be
                 // negative because it lowers the text: -3 points becomes -6 half-points.
                 p.rare.mut().scale = 0;
                 p.rare.mut().kern = -3;
                 p.position = -3;
             });
         },
         R"(<w:w w:val="1"/><w:kern w:val="0"/><w:position w:val="-6"/>)"},
        {"one font", [] { return rpr([](CharProps& p) { p.font = "Arial"; }); },
         R"(<w:rFonts w:ascii="Arial" w:hAnsi="Arial"/>)"},
        {"underline colour",
         [] {
             return rpr([](CharProps& p) {
                 // The underline style and its colour are separate properties sharing one w:u
                 // element. With both set it carries both attributes; with the colour alone, as in
                 // the next row, w:val is absent.
                 p.underline = Underline::DoubleWave;
                 p.rare.mut().underline_color = Rgb{255, 0, 0};
             });
         },
         R"(<w:u w:val="wavyDouble" w:color="FF0000"/>)"},
        {"underline colour alone", [] { return rpr([](CharProps& p) { p.rare.mut().underline_color = Rgb{0, 0, 255}; }); },
         R"(<w:u w:color="0000FF"/>)"},
        {"highlight and auto colour",
         [] {
             return rpr([](CharProps& p) {
                 // The colour is written before the highlight although it is set after it here. An
                 // automatic colour is written as a value of its own and is not the same as no
                 // colour.
                 p.highlight = Highlight::Teal;
                 p.color = TextColor::automatic();
             });
         },
         R"(<w:color w:val="auto"/><w:highlight w:val="darkCyan"/>)"},
        {"order of toggles and language",
         [] {
             return rpr([](CharProps& p) {
                 // The properties are set in nearly the reverse of the order expected below: the
                 // order of elements belongs to the writer and not to the caller. The two
                 // languages share a single w:lang element.
                 p.lang = "cs-CZ";
                 p.rare.mut().lang_bidi = "ar-SA";
                 p.rtl = true;
                 p.hidden = true;
                 p.rare.mut().engrave = true;
                 p.italic = true;
                 p.style = "Emph";
             });
         },
         R"(<w:rStyle w:val="Emph"/><w:i/><w:imprint/><w:vanish/><w:rtl/><w:lang w:val="cs-CZ" w:bidi="ar-SA"/>)"},
        {"shadow angle",
         [] {
             return rpr([](CharProps& p) {
                 scribola_doc::wordart::TextEffects fx;
                 fx.shadow = scribola_doc::wordart::Shadow{};
                 // Angles are brought into the full circle before conversion: -90 becomes 270, and
                 // at 60000 units per degree that is 16200000. The other attributes come from a
                 // default Shadow.
                 fx.shadow->angle = -90;
                 p.rare.mut().text_effects = fx;
             });
         },
         R"(<w14:shadow w14:blurRad="50800" w14:dist="38100" w14:dir="16200000" w14:sx="100000" w14:sy="100000" w14:kx="0" w14:ky="0" w14:algn="ctr"><w14:srgbClr w14:val="000000"><w14:alpha w14:val="60000"/></w14:srgbClr></w14:shadow>)"},
        {"reflection; a gradient without stops is left out",
         [] {
             return rpr([](CharProps& p) {
                 scribola_doc::wordart::TextEffects fx;
                 // Transparency turns into opacity, in thousandths of a percent: 30 percent
                 // transparent gives a starting alpha of 70000. The size of 50 becomes the end
                 // position 50000.
                 fx.reflection = scribola_doc::wordart::Reflection{30, 50, 0, 0};
                 // This gradient has no stops, so no fill element may appear beside the
                 // reflection.
                 fx.fill = scribola_doc::wordart::TextFill{scribola_doc::wordart::TextFill::Gradient{}};
                 p.rare.mut().text_effects = fx;
             });
         },
         R"(<w14:reflection w14:blurRad="0" w14:stA="70000" w14:stPos="0" w14:endA="0" w14:endPos="50000" w14:dist="0" w14:dir="5400000" w14:fadeDir="5400000" w14:sx="100000" w14:sy="-100000" w14:kx="0" w14:ky="0" w14:algn="bl"/>)"},
    });
    // A run carrying only a link or a revision mark has no properties
    // element; one carrying formatting has one, even when none of it is
    // written there (a symbol font goes on the symbol itself).
    struct Only {
        std::function<void(CharProps&)> set;
        const char* want;
    };
    // ins holds an index into the document's revisions, so 0 is a set value that names the first
    // entry and does not mean "no revision".
    for (const auto& c : std::vector<Only>{{[](CharProps& p) { p.link = "https://x.org"; }, ""},
                                           {[](CharProps& p) { p.ins = 0; }, ""},
                                           {[](CharProps& p) { p.rare.mut().sym_font = "Symbol"; }, "<w:rPr></w:rPr>"}}) {
        CharProps p;
        c.set(p);
        std::string out;
        wp::write_rpr_element(out, p);
        EXPECT_EQ(out, c.want);
    }
}

TEST(WriteProps, ParagraphProperties) {
    using scribola_doc::props::LineSpacing;
    using scribola_doc::props::TabStop;
    // A multiple is written in 240ths of a line: 1.15 gives 276, and 0 is raised to the minimum of
    // 14. An exact height of -12 comes out as 240 twentieths, a positive 12 points.
    check_cases({
        {"empty", [] { return ppr([](ParaProps&) {}); }, ""},
        {"keep next off", [] { return ppr([](ParaProps& p) { p.keep_next = false; }); }, R"(<w:keepNext w:val="0"/>)"},
        {"multiple 1.15", [] { return ppr([](ParaProps& p) { p.line_spacing = LineSpacing::multiple(1.15f); }); },
         R"(<w:spacing w:line="276" w:lineRule="auto"/>)"},
        {"multiple 0", [] { return ppr([](ParaProps& p) { p.line_spacing = LineSpacing::multiple(0); }); },
         R"(<w:spacing w:line="14" w:lineRule="auto"/>)"},
        {"exactly negative", [] { return ppr([](ParaProps& p) { p.line_spacing = LineSpacing::exactly(-12); }); },
         R"(<w:spacing w:line="240" w:lineRule="exact"/>)"},
        {"before negative and auto",
         [] {
             return ppr([](ParaProps& p) {
                 // The distance cannot be negative, so -6 becomes 0. The automatic flag does not
                 // replace the distance; both attributes are written.
                 p.space_before = -6;
                 p.space_before_auto = true;
             });
         },
         R"(<w:spacing w:before="0" w:beforeAutospacing="1"/>)"},
        {"hanging indents",
         [] {
             return ppr([](ParaProps& p) {
                 // A negative first-line indent is written as a positive hanging one, so -18
                 // points gives w:hanging 360. Character counts are in hundredths and follow the
                 // same rule: -2 gives w:hangingChars 200.
                 p.indent_first = -18;
                 p.indent_first_chars = -2;
                 p.indent_left = 36;
                 p.indent_left_chars = 2;
             });
         },
         R"(<w:ind w:leftChars="200" w:left="720" w:hangingChars="200" w:hanging="360"/>)"},
        {"first line zero", [] { return ppr([](ParaProps& p) { p.indent_first = 0; }); }, R"(<w:ind w:firstLine="0"/>)"},
        {"levels clamp",
         [] {
             return ppr([](ParaProps& p) {
                 // Outline levels stop at 9 and list levels at 8, so 12 and 11 are both cut. The
                 // list id 4 passes through unchanged.
                 p.outline_level = 12;
                 p.numbering = scribola_doc::props::NumRef{4, 11};
             });
         },
         R"(<w:numPr><w:ilvl w:val="8"/><w:numId w:val="4"/></w:numPr><w:outlineLvl w:val="9"/>)"},
        {"empty tab list", [] { return ppr([](ParaProps& p) { p.tabs = std::vector<TabStop>{}; }); }, ""},
        {"drop cap lines", [] { return ppr([](ParaProps& p) { p.drop_cap = 14; }, true); },
         R"(<w:framePr w:dropCap="drop" w:lines="10" w:wrap="around" w:vAnchor="text" w:hAnchor="text"/>)"},
        {"drop cap 0 gives the frame",
         [] {
             return ppr(
                 [](ParaProps& p) {
                     // With zero drop-cap lines the paragraph's own frame is written, even though
                     // the drop-cap argument is true. The alignment takes the place of x, so the
                     // 30 does not appear, while y is still written as 0. The row above shows the
                     // other limit: 14 lines are cut to 10.
                     p.drop_cap = 0;
                     scribola_doc::props::TextFrame f;
                     f.x_align = "center";
                     f.x = 30;
                     p.frame = f;
                 },
                 true);
         },
         R"(<w:framePr w:wrap="" w:vAnchor="" w:hAnchor="" w:xAlign="center" w:y="0"/>)"},
        {"empty borders, justify",
         [] {
             return ppr([](ParaProps& p) {
                 // An empty border set still writes its w:pBdr, unlike the empty tab list above,
                 // which writes nothing.
                 p.borders = Borders{};
                 p.align = scribola_doc::props::Align::Justify;
             });
         },
         R"(<w:pBdr></w:pBdr><w:jc w:val="both"/>)"},
    });
    ParaProps many;
    // One paragraph keeps at most 64 tab stops; the last six of these 70 are dropped.
    many.tabs = std::vector<TabStop>(70, TabStop{36, scribola_doc::props::TabAlign::Right, scribola_doc::props::TabLeader::Dot});
    std::string out;
    wp::write_ppr(out, many, false, nullptr);
    std::size_t n = 0;
    // The space in the search text matters: without it the enclosing w:tabs element would be
    // counted too.
    for (std::size_t at = out.find("<w:tab "); at != std::string::npos; at = out.find("<w:tab ", at + 1))
        ++n;
    EXPECT_EQ(n, 64u);
    EXPECT_NE(out.find(R"(<w:tab w:val="right" w:leader="dot" w:pos="720"/>)"), std::string::npos);
}

TEST(WriteProps, SectionAndTableProperties) {
    using namespace scribola_doc::section;
    namespace dt = scribola_doc::table;
    auto sect = [](const std::function<void(scribola_doc::SectionProps&)>& set) {
        scribola_doc::SectionProps s;
        set(s);
        std::string out;
        wp::write_section_props(out, s);
        return out;
    };
    // The defaults are 612 by 792 points, written as 12240 by 15840 twentieths, with margins of 72
    // points.
    check_cases({
        {"letter page", [&] { return sect([](auto&) {}); },
         R"(<w:type w:val="nextPage"/><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/><w:cols w:space="720" w:num="1"/>)"},
        {"clamped page and margins, line numbers, page numbers",
         [&] {
             return sect([](auto& s) {
                 // Page sides are held to 720..288000 twentieths, so 20000 points and 10 points
                 // meet one limit each. The top margin may be negative and gives -1000, but the
                 // left margin stops at 0.
                 s.page_w = 20000;
                 s.page_h = 10;
                 s.margin_top = -50;
                 s.margin_left = -50;
                 // The counting step is raised from 0 to 1 and the start is cut to 32767. The
                 // third member is 0 and writes no attribute.
                 s.line_numbers = LineNumbering{0, 100000, 0, LineNumberRestart::Section};
                 s.page_num_set = true;
                 // The column count is cut to 45.
                 s.columns.count = 60;
             });
         },
         R"(<w:type w:val="nextPage"/><w:pgSz w:w="288000" w:h="720"/><w:pgMar w:top="-1000" w:right="1440" w:bottom="1440" w:left="0" w:header="720" w:footer="720" w:gutter="0"/><w:lnNumType w:countBy="1" w:start="32767" w:restart="newSection"/><w:pgNumType w:fmt="decimal"/><w:cols w:space="720" w:num="45"/>)"},
        {"columns with widths, grid",
         [&] {
             return sect([](auto& s) {
                 s.columns.count = 2;
                 // There is one entry for each of the two columns, so the columns are written one
                 // by one with equalWidth 0. The pair {100, 10} is width and following space,
                 // giving 2000 and 200.
                 s.columns.widths = {{100, 10}, {200, 0}};
                 // A grid of the default type writes no w:type, and the 0 in the last member
                 // writes no attribute either; only the pitch remains, 18 points as 360.
                 s.doc_grid = DocGrid{DocGridType::Default, 18, 0};
                 s.title_page = true;
             });
         },
         R"(<w:type w:val="nextPage"/><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/><w:cols w:space="720" w:num="2" w:equalWidth="0"><w:col w:w="2000" w:space="200"/><w:col w:w="4000" w:space="0"/></w:cols><w:titlePg/><w:docGrid w:linePitch="360"/>)"},
    });
    // Three columns with two widths stay equal.
    EXPECT_NE(sect([](auto& s) {
                  s.columns.count = 3;
                  s.columns.widths = {{100, 10}, {200, 0}};
              }).find(R"(<w:cols w:space="720" w:num="3"/>)"),
              std::string::npos);

    auto tbl = [](const std::function<void(dt::TableProps&)>& set) {
        dt::TableProps t;
        set(t);
        std::string out;
        wp::write_tbl_pr(out, t);
        return out;
    };
    auto tc = [](const std::function<void(dt::CellProps&)>& set) {
        dt::CellProps c;
        set(c);
        std::string out;
        wp::write_tc_pr(out, c);
        return out;
    };
    // w:val of w:tblLook repeats the single attributes as hex bits. A bare table has banding off
    // in both directions: 0200 for rows plus 0400 for columns gives 0600.
    check_cases({
        {"bare table", [&] { return tbl([](auto&) {}); },
         R"(<w:tblW w:w="0" w:type="auto"/><w:tblLook w:val="0600" w:firstRow="0" w:lastRow="0" w:firstColumn="0" w:lastColumn="0" w:noHBand="1" w:noVBand="1"/>)"},
        {"look, pct wins, justify as left",
         [&] {
             return tbl([](auto& t) {
                 // The header row adds 0020 and the first column 0080, while banded rows clear
                 // 0200. With 0400 left for the columns, the sum is 04A0.
                 t.look.header_row = t.look.first_column = t.look.banded_rows = true;
                 // For a table the percentage wins over the absolute width. It is written in
                 // fiftieths of a percent, so 1200 would be 60000 and is cut to 50000.
                 t.width_pct = 1200;
                 t.width = 100;
                 t.align = scribola_doc::props::Align::Justify;
             });
         },
         R"(<w:tblW w:w="50000" w:type="pct"/><w:jc w:val="left"/><w:tblLook w:val="04A0" w:firstRow="1" w:lastRow="0" w:firstColumn="1" w:lastColumn="0" w:noHBand="0" w:noVBand="1"/>)"},
        {"floating table",
         [&] {
             return tbl([](auto& t) {
                 dt::TableFloat f;
                 // The position is cut to 288000 twentieths, the same limit as a page side. The
                 // vertical alignment is written as tblpYSpec and no tblpY appears.
                 f.x = 20000;
                 f.h_rel = dt::AnchorKind::Page;
                 f.v_align = dt::PosAlign::End;
                 f.overlap = false;
                 t.float_ = f;
             });
         },
         R"(<w:tblpPr w:leftFromText="0" w:rightFromText="0" w:topFromText="0" w:bottomFromText="0" w:vertAnchor="text" w:horzAnchor="page" w:tblpX="288000" w:tblpYSpec="bottom"/><w:tblOverlap w:val="never"/><w:tblW w:w="0" w:type="auto"/><w:tblLook w:val="0600" w:firstRow="0" w:lastRow="0" w:firstColumn="0" w:lastColumn="0" w:noHBand="1" w:noVBand="1"/>)"},
        {"cell: absolute width wins, spans, margins, direction",
         [&] {
             return tc([](auto& c) {
                 // For a cell the absolute width wins, the reverse of the rule for tables. The
                 // last row shows the percentage on its own, where 150 is cut to 100 percent,
                 // written as 5000.
                 c.width = 50;
                 c.width_pct = 150;
                 // A span is cut to 63 columns. The last row has a span of 1, which writes no
                 // element.
                 c.span = 100;
                 // Slot 1 is the left margin; the three empty slots write nothing.
                 c.partial_margins = std::array<std::optional<float>, 4>{std::nullopt, 5.0f, std::nullopt, std::nullopt};
                 c.text_direction_set = true;
             });
         },
         R"(<w:tcW w:w="1000" w:type="dxa"/><w:gridSpan w:val="63"/><w:tcMar><w:left w:w="100" w:type="dxa"/></w:tcMar><w:textDirection w:val="lrTb"/>)"},
        {"cell percentage", [&] { return tc([](auto& c) { c.width_pct = 150; c.span = 1; }); },
         R"(<w:tcW w:w="5000" w:type="pct"/>)"},
    });
    dt::RowProps row;
    // The height is written as a positive value: -30 points gives 600 twentieths.
    row.height = -30;
    std::string out;
    wp::write_tr_pr(out, row);
    EXPECT_EQ(out, R"(<w:trHeight w:val="600" w:hRule="auto"/>)");
}

// What is written reads back as the same properties.
TEST(WriteProps, RoundTripThroughTheReader) {
    using namespace scribola_doc::props;
    CharProps run;
    run.bold = true;
    // Set to false and not left unset, so the explicit off has to survive the trip as well.
    run.italic = false;
    run.font = "Liberation Serif";
    run.size = 13.5f;
    run.color = TextColor::of(Rgb{0x12, 0x34, 0x56});
    run.underline = Underline::Dotted;
    run.highlight = Highlight::Yellow;
    run.vert_align = VertAlign::Superscript;
    run.spacing = 1.5f;
    run.lang = "de-DE";
    run.rare.mut().kern = 8;
    run.rare.mut().double_strike = true;
    run.rare.mut().border = Border{BorderStyle::Double, 1.5f, Rgb{1, 2, 3}, 4};
    ParaProps para;
    para.align = Align::Center;
    para.indent_left = 36;
    para.indent_first = -18;
    para.space_before = 6;
    para.space_after = 12;
    para.line_spacing = LineSpacing::at_least(14);
    para.keep_next = true;
    para.widow_control = false;
    para.shading = Rgb{0xEE, 0xEE, 0xEE};
    para.tabs = std::vector<TabStop>{{72, TabAlign::Decimal, TabLeader::Dot}, {144, TabAlign::Right, TabLeader::None}};
    Borders b;
    b.bottom = Border{BorderStyle::Single, 0.5f, std::nullopt, 1};
    para.borders = b;

    Paragraph p = Paragraph::with_text("Formatted", run);
    p.props = para;
    Document d = Document::new_();
    // Removes what a new document starts with, so that the first block read back is the paragraph
    // under test.
    d.body.clear();
    d.body.push_back(scribola_doc::para_block(p));
    d.last_section.mut().page_w = 842;
    d.last_section.mut().page_h = 595;
    d.last_section.mut().landscape = true;
    d.last_section.mut().margin_left = 54;
    d.last_section.mut().columns.count = 2;
    d.last_section.mut().columns.separator = true;

    auto bytes = scribola_docx::write::write_as(d, Flavor::Document);
    ASSERT_TRUE(bytes);
    auto back = scribola_docx::read::read(*bytes);
    ASSERT_TRUE(back) << back.error().text();
    ASSERT_FALSE(back->body.empty());
    const auto* q = back->body.front()->para();
    ASSERT_TRUE(q);
    // The checks from here on dereference what was read, so the preconditions use ASSERT and end
    // the test early.
    ASSERT_FALSE(q->runs.empty());
    CharProps got = q->runs.front().props;
    EXPECT_EQ(got.bold, run.bold);
    EXPECT_EQ(got.italic, run.italic);
    EXPECT_EQ(got.font, run.font);
    EXPECT_EQ(got.size, run.size);
    EXPECT_EQ(got.color, run.color);
    EXPECT_EQ(got.underline, run.underline);
    EXPECT_EQ(got.highlight, run.highlight);
    EXPECT_EQ(got.vert_align, run.vert_align);
    EXPECT_EQ(got.spacing, run.spacing);
    EXPECT_EQ(got.lang, run.lang);
    EXPECT_EQ(got.rare->kern, run.rare->kern);
    EXPECT_EQ(got.rare->double_strike, run.rare->double_strike);
    EXPECT_EQ(got.rare->border, run.rare->border);
    const ParaProps& gp = q->props;
    EXPECT_EQ(gp.align, para.align);
    EXPECT_EQ(gp.indent_left, para.indent_left);
    EXPECT_EQ(gp.indent_first, para.indent_first);
    EXPECT_EQ(gp.space_before, para.space_before);
    EXPECT_EQ(gp.space_after, para.space_after);
    EXPECT_EQ(gp.line_spacing, para.line_spacing);
    EXPECT_EQ(gp.keep_next, para.keep_next);
    EXPECT_EQ(gp.widow_control, para.widow_control);
    EXPECT_EQ(gp.shading, para.shading);
    EXPECT_EQ(gp.tabs, para.tabs);
    EXPECT_EQ(gp.borders, para.borders);
    const auto& s = *back->last_section;
    EXPECT_EQ(s.page_w, 842);
    EXPECT_EQ(s.page_h, 595);
    EXPECT_TRUE(s.landscape);
    EXPECT_EQ(s.margin_left, 54);
    EXPECT_EQ(s.columns.count, 2u);
    EXPECT_TRUE(s.columns.separator);
}

} // namespace
