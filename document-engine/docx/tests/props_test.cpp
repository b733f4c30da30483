// The property readers, element by element.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "read/drawing.hpp"
#include "read/props.hpp"
#include "read/tables.hpp"

namespace {

using namespace scribola_docx::read;
using scribola_doc::props::BorderStyle;
using scribola_doc::props::LineSpacing;
using scribola_doc::props::NumRef;
using scribola_doc::props::TabAlign;
using scribola_doc::props::TextColor;
using scribola_doc::props::VertAlign;

// The prefixes must be declared or the test fragments would not be well-formed for a
// namespace-aware parser. They are kept here so that the fragments stay short.
constexpr const char* NS = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                           "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"";

// Inserts the declarations after the name of the first tag: in "<w:top/>" the search stops at the
// slash, in "<w:pPr>" at the bracket, and child elements inherit the prefixes. The text must
// therefore begin with its tag. A failed parse is reported and gives an element "none", so the
// test goes on.
El parse_el(const std::string& xml) {
    std::string with_ns = xml;
    auto space = with_ns.find_first_of(" />");
    with_ns.insert(space, std::string(" ") + NS);
    auto r = scribola_docx::xml::parse(with_ns);
    EXPECT_TRUE(r) << xml;
    return r ? std::move(*r) : El("none");
}

// Each colour's red channel is its own slot number, so an expected value shows which slot was
// used: Rgb{4, 0x10, 0x20} can only be slot 4. The two font names tell the heading face from the
// body face in the same way.
ReadCtx theme_ctx() {
    ReadCtx ctx;
    for (int i = 0; i < 12; ++i)
        ctx.theme_colors.push_back(Rgb{static_cast<std::uint8_t>(i), 0x10, 0x20});
    ctx.major_font = "Heading Face";
    ctx.minor_font = "Body Face";
    return ctx;
}

// Covers plain numbers, numbers with units, clamping and rejected text for the one function that
// the other property readers' measures can be compared with.
TEST(PropValues, Measures) {
    struct Case {
        const char* text;
        // Applies to a number without a unit: 1440 with divisor 20 is 72 points. A unit overrides
        // it, so "12 pt" with divisor 2 stays 12.
        double divisor;
        // Empty means that the text must be rejected. A readable number that is too large is not
        // rejected but held at 14400 points either way: "1e9" gives 14400 and "-9999999999" gives
        // -14400.
        std::optional<float> pt;
    } cases[] = {
        {"1440", 20, 72.0f},      {"1in", 20, 72.0f},  {" 2.54CM ", 1, 72.0f},  {"12 pt", 2, 12.0f},
        {"25.4mm", 1, 72.0f},     {"1pc", 1, 12.0f},   {"4px", 1, 3.0f},        {"12700emu", 1, 1.0f},
        {"-3e2", 1, -300.0f},     {"1e9", 1, 14400.0f}, {"+5", 1, 5.0f},         {"3furlong", 1, std::nullopt},
        {"", 1, std::nullopt},    {"pt", 1, std::nullopt}, {"1.2.3", 1, std::nullopt}, {"2e", 1, std::nullopt},
        {"12345678901234567890123456789012345678901", 1, std::nullopt},
        // Plain whole numbers: signed, zero-led, past the limit, beside one with space after it.
        {"-360", 20, -18.0f},     {"0012", 20, 0.6f},  {"12 ", 20, 0.6f},       {"9999999999", 1, 14400.0f},
        {"-9999999999", 1, -14400.0f}, {"-", 1, std::nullopt}, {"--5", 1, std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto v = parse_measure(c.text, c.divisor);
        // Both sides must agree on having a value before either is dereferenced. The values are
        // then compared with a tolerance, since conversions such as 2.54 cm to 72 points are not
        // exact in floating point.
        ASSERT_EQ(v.has_value(), c.pt.has_value()) << c.text;
        if (v) {
            EXPECT_NEAR(*v, *c.pt, 1e-3) << c.text;
        }
    }
}

// Follows a theme colour from its name through the optional mapping to a slot, then through tint
// or shade.
TEST(PropValues, ThemeColoursWithMappingTintAndShade) {
    ReadCtx ctx = theme_ctx();
    // The lambda holds ctx by reference, so the changes made to ctx below affect later calls
    // without a new helper.
    auto color = [&](const std::string& attrs) {
        return theme_color_attr(ctx, parse_el("<w:color " + attrs + "/>"), "w:themeColor", "w:themeTint",
                                "w:themeShade");
    };
    // Without a mapping, accent1 is slot 4 and dark1 is slot 0; "none" gives no colour at all.
    EXPECT_EQ(color("w:themeColor=\"accent1\""), (Rgb{4, 0x10, 0x20}));
    EXPECT_EQ(color("w:themeColor=\"dark1\""), (Rgb{0, 0x10, 0x20}));
    EXPECT_EQ(color("w:themeColor=\"none\""), std::nullopt);
    // Starts from a mapping of each slot to itself and then changes two entries. Slot 4 now leads
    // to 5, which accent1 must follow; slot 0 leads to 3, which dark1 must ignore.
    std::array<std::uint8_t, 12> map{};
    for (std::uint8_t i = 0; i < 12; ++i)
        map[i] = i;
    map[4] = 5;
    map[0] = 3;
    ctx.color_map = map;
    EXPECT_EQ(color("w:themeColor=\"accent1\""), (Rgb{5, 0x10, 0x20}));
    // The direct names never go through the mapping.
    EXPECT_EQ(color("w:themeColor=\"dark1\""), (Rgb{0, 0x10, 0x20}));

    // A fresh context drops the mapping, so the tint and shade checks below use the slots
    // directly.
    ctx = theme_ctx();
    ctx.theme_colors[0] = Rgb{0, 0, 0};
    ctx.theme_colors[5] = Rgb{0x33, 0x66, 0x99};
    // A tint moves each channel towards white by the part that is missing from FF. For black and
    // 0x80 that is 255 - 128 = 127, or 0x7F. A tint of FF changes nothing, and a shade of 00 gives
    // black.
    EXPECT_EQ(color("w:themeColor=\"dark1\" w:themeTint=\"80\""), (Rgb{0x7F, 0x7F, 0x7F}));
    EXPECT_EQ(color("w:themeColor=\"accent2\" w:themeShade=\"00\""), (Rgb{0, 0, 0}));
    EXPECT_EQ(color("w:themeColor=\"accent2\" w:themeTint=\"FF\""), (Rgb{0x33, 0x66, 0x99}));
    // 1FF does not fit in one byte and gives the same result as FF.
    EXPECT_EQ(color("w:themeColor=\"accent2\" w:themeTint=\"1FF\""), (Rgb{0x33, 0x66, 0x99}));

    // With four slots left, slot 4 is past the end of the list. A short theme must give no colour
    // rather than an index outside the list.
    ctx.theme_colors.resize(4);
    EXPECT_EQ(color("w:themeColor=\"accent1\""), std::nullopt);
}

// The unsigned number readers fail on a value past 32 bits, not on a long
// text: leading zeros add no bits.
TEST(PropValues, UnsignedNumbersOfAnyLength) {
    using U = std::optional<std::uint32_t>;
    const struct {
        const char* name;
        const char* text;
        U decimal; // parse_decimal_u32, and parse_percentage without "%"
        U hex;     // hex_number
    } rows[] = {
        {"plain", "75", 75u, 0x75u},
        {"a plus", "+75", 75u, 0x75u},
        {"leading zeros", "000000000000075", 75u, 0x75u},
        {"plus and zeros", "+000000000075", 75u, 0x75u},
        {"largest decimal", "4294967295", 4294967295u, std::nullopt},
        {"past 32 bits", "4294967296", std::nullopt, std::nullopt},
        {"largest hex", "0000FFFFFFFF", std::nullopt, 0xFFFFFFFFu},
        {"hex past 32 bits", "100000000", 100000000u, std::nullopt},
        {"a lone plus", "+", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt, std::nullopt},
        {"negative", "-1", std::nullopt, std::nullopt},
        {"another character", "7x", std::nullopt, std::nullopt},
    };
    // The same text goes through three readers. "75" is 75 in decimal and 0x75 in hex. "100000000"
    // fits as a decimal number, but as nine hex digits it needs 33 bits and fails. Signs other
    // than a plus, and stray characters, are refused by all three.
    for (const auto& r : rows) {
        TEST_ROW(rows, r);
        EXPECT_EQ(parse_decimal_u32(r.text), r.decimal);
        EXPECT_EQ(parse_percentage(r.text), r.decimal);
        EXPECT_EQ(hex_number(r.text), r.hex);
    }
}

// Shows which of several colour sources wins for a shading, the defaults and limits of a border,
// and how differently named sides and alignments fall together.
TEST(PropValues, ShadingBordersAlignment) {
    ReadCtx ctx = theme_ctx();
    auto shd = [&](const std::string& attrs) { return read_shading(ctx, parse_el("<w:shd " + attrs + "/>")); };
    EXPECT_EQ(shd("w:val=\"clear\" w:color=\"auto\" w:fill=\"auto\""), std::nullopt);
    // A solid pattern covers the cell with its own colour, so that colour is used when the fill is
    // automatic. With a real fill, as in the next check, the fill wins.
    EXPECT_EQ(shd("w:val=\"solid\" w:color=\"FF0000\" w:fill=\"auto\""), (Rgb{0xFF, 0, 0}));
    EXPECT_EQ(shd("w:val=\"solid\" w:color=\"FF0000\" w:fill=\"0000FF\""), (Rgb{0, 0, 0xFF}));
    // The theme fill wins over the literal one: accent2 is slot 5, and the green is not used.
    EXPECT_EQ(shd("w:val=\"clear\" w:fill=\"#00FF00\" w:themeFill=\"accent2\""), (Rgb{5, 0x10, 0x20}));
    EXPECT_EQ(shd("w:val=\"clear\" w:fill=\"00FF00\""), (Rgb{0, 0xFF, 0}));
    // A solid shading takes its fill only as six bare digits, else the pattern colour.
    EXPECT_EQ(shd("w:val=\"solid\" w:color=\"FF0000\" w:fill=\"#0000FF\""), (Rgb{0xFF, 0, 0}));
    EXPECT_EQ(shd("w:val=\"solid\" w:color=\"FF0000\" w:fill=\" 0000FF\""), (Rgb{0xFF, 0, 0}));

    // An element without attributes is still a border: single, half a point wide, with no colour
    // of its own and no space.
    Border plain = read_border(parse_el("<w:top/>"));
    EXPECT_EQ(plain, (Border{BorderStyle::Single, 0.5f, std::nullopt, 0}));
    // Border sizes count eighths of a point: 200 would be 25 points and is held at 12. The
    // negative space becomes 0, and "auto" leaves the colour unset.
    Border wide = read_border(parse_el("<w:top w:val=\"dashSmallGap\" w:sz=\"200\" w:space=\"-4\" w:color=\"auto\"/>"));
    EXPECT_EQ(wide, (Border{BorderStyle::Dashed, 12.0f, std::nullopt, 0}));
    // "nil" sets the style to none, yet the other attributes are still read: size 4 is half a
    // point, and a space of 40 is held at 31.
    EXPECT_EQ(read_border(parse_el("<w:top w:val=\"nil\" w:sz=\"4\" w:color=\"00FF00\" w:space=\"40\"/>")),
              (Border{BorderStyle::None, 0.5f, Rgb{0, 0xFF, 0}, 31}));

    // "start" and "end" stand for left and right, and insideH fills the field called between. Both
    // "end" and "right" write the same side, which is why their order counts; "bar" sets none of
    // the sides checked here.
    Borders b = read_borders(parse_el("<w:pBdr><w:start w:val=\"double\"/><w:insideH/><w:end/>"
                                      "<w:right w:val=\"wave\"/><w:bar/></w:pBdr>"));
    ASSERT_TRUE(b.left && b.between && b.right);
    EXPECT_EQ(b.left->style, BorderStyle::Double);
    EXPECT_EQ(b.right->style, BorderStyle::Wave); // the later side wins
    EXPECT_FALSE(b.top || b.bottom || b.inside_v);

    EXPECT_EQ(para_align("start"), Align::Left);
    EXPECT_EQ(para_align("end"), Align::Right);
    // The kashida form has no value of its own and falls under Justify, while the Thai form is
    // read as Distribute.
    EXPECT_EQ(para_align("mediumKashida"), Align::Justify);
    EXPECT_EQ(para_align("thaiDistribute"), Align::Distribute);
}

// Wraps the fragment in a run property element, so a test can pass several children at once and
// see how repeated ones combine.
CharProps rpr(const ReadCtx& ctx, const std::string& inner) {
    return read_run_props(ctx, parse_el("<w:rPr>" + inner + "</w:rPr>"));
}

// Most cases test one of three things: which spellings count, where a value is clamped, and what a
// repeated element does.
TEST(RunProps, TogglesSizesAndColours) {
    ReadCtx ctx = theme_ctx();
    struct Toggle {
        const char* xml;
        // A bare toggle is on. Spaces around the value are ignored, "0", "false" and "off" switch
        // it off, and an unknown word such as "no" leaves it on. Of two elements the later one
        // decides.
        std::optional<bool> bold;
    } toggles[] = {{"<w:b/>", true},
                   {"<w:b w:val=\"false\"/>", false},
                   {"<w:b w:val=\" 0 \"/>", false},
                   {"<w:b w:val=\"no\"/>", true},
                   {"<w:b/><w:b w:val=\"off\"/>", false}};
    for (const auto& t : toggles) {
        TEST_ROW(toggles, t);
        EXPECT_EQ(rpr(ctx, t.xml).bold, t.bold) << t.xml;
    }

    struct Size {
        const char* val;
        // A bare number counts half points, so "24" is 12 points, while "24pt" is 24. Zero is no
        // size, "5000" would be 2500 and is held at 1638, and "1" would be half a point and is
        // raised to 1.
        std::optional<float> pt;
    } sizes[] = {{"24", 12.0f}, {"24pt", 24.0f}, {"0", std::nullopt}, {"5000", 1638.0f}, {"1", 1.0f}};
    for (const auto& s : sizes) {
        TEST_ROW(sizes, s);
        EXPECT_EQ(rpr(ctx, std::string("<w:sz w:val=\"") + s.val + "\"/>").size, s.pt) << s.val;
    }
    EXPECT_EQ(rpr(ctx, "<w:sz/>").size, std::nullopt);
    EXPECT_EQ(rpr(ctx, "<w:sz w:val=\"20\"/><w:sz w:val=\"28\"/>").size, 14.0f);

    // The stretch is a percentage with or without the sign, held at 600. The checks after it clamp
    // in the same manner: a negative kerning limit becomes 0, and a spacing of -40000 twentieths,
    // -2000 points, is held at -1584.
    EXPECT_EQ(rpr(ctx, "<w:w w:val=\"150%\"/>").rare->scale, 150.0f);
    EXPECT_EQ(rpr(ctx, "<w:w w:val=\"1000\"/>").rare->scale, 600.0f);
    EXPECT_EQ(rpr(ctx, "<w:kern w:val=\"-4\"/>").rare->kern, 0.0f);
    EXPECT_EQ(rpr(ctx, "<w:spacing w:val=\"-40000\"/>").spacing, -1584.0f);
    EXPECT_EQ(rpr(ctx, "<w:position w:val=\"6\"/>").position, 3.0f);

    // The keyword is matched in any case. A theme colour beside it wins, a colour name such as
    // "red" is not accepted, and six digits may carry a leading "#".
    EXPECT_EQ(rpr(ctx, "<w:color w:val=\"AUTO\"/>").color, TextColor::automatic());
    EXPECT_EQ(rpr(ctx, "<w:color w:val=\"auto\" w:themeColor=\"accent1\"/>").color,
              TextColor::of(Rgb{4, 0x10, 0x20}));
    EXPECT_EQ(rpr(ctx, "<w:color w:val=\"red\"/>").color, std::nullopt);
    EXPECT_EQ(rpr(ctx, "<w:color w:val=\"#102030\"/>").color, TextColor::of(Rgb{0x10, 0x20, 0x30}));

    // An underline element with a colour alone does not switch underlining on, but its colour is
    // kept in the rare group.
    CharProps u = rpr(ctx, "<w:u w:color=\"00FF00\"/>");
    EXPECT_EQ(u.underline, std::nullopt);
    EXPECT_EQ(u.rare->underline_color, (Rgb{0, 0xFF, 0}));
    EXPECT_EQ(rpr(ctx, "<w:u w:val=\"double\"/>").underline, scribola_doc::props::Underline::Double);
    EXPECT_EQ(rpr(ctx, "<w:vertAlign w:val=\"baseline\"/>").vert_align, VertAlign::Baseline);
    EXPECT_EQ(rpr(ctx, "<w:vertAlign w:val=\"superscript\"/>").vert_align, VertAlign::Superscript);
    EXPECT_EQ(rpr(ctx, "<w:highlight w:val=\"yellow\"/>").highlight, scribola_doc::props::Highlight::Yellow);
    EXPECT_EQ(rpr(ctx, "<w:bdr/>").rare->border, (Border{BorderStyle::Single, 0.5f, std::nullopt, 0}));

    // A record with only common fields set allocates no rare group.
    CharProps common = rpr(ctx, "<w:b/><w:i/><w:sz w:val=\"22\"/>");
    // The whole record is compared with one built by hand, so a field that was set by mistake
    // fails the test even though nobody names it here.
    EXPECT_EQ(common, [] {
        CharProps p;
        p.bold = true;
        p.italic = true;
        p.size = 11.0f;
        return p;
    }());
}

// Follows font references through the theme, then language tags, East Asian layout and the lookup
// of style names.
TEST(RunProps, FontsLanguagesAndEastAsianLayout) {
    ReadCtx ctx = theme_ctx();
    // The theme reference wins over the literal name beside it, so "Named" is not used. The
    // complex-script face is taken separately. An empty literal name counts as absent, as the next
    // check shows.
    CharProps themed = rpr(ctx, "<w:rFonts w:asciiTheme=\"minorHAnsi\" w:ascii=\"Named\" w:cs=\"CsFace\"/>");
    EXPECT_EQ(themed.font, scribola_doc::OptText("Body Face"));
    EXPECT_EQ(themed.rare->font_cs, scribola_doc::OptText("CsFace"));
    EXPECT_EQ(rpr(ctx, "<w:rFonts w:ascii=\"\" w:hAnsiTheme=\"majorHAnsi\"/>").font,
              scribola_doc::OptText("Heading Face"));
    // The second rFonts replaces the first as a whole instead of adding to it: "X" is gone, and
    // cstheme by itself leaves all three faces unset.
    CharProps cs_only = rpr(ctx, "<w:rFonts w:ascii=\"X\"/><w:rFonts w:cstheme=\"minorBidi\"/>");
    EXPECT_FALSE(cs_only.font);
    EXPECT_FALSE(cs_only.rare->font_cs);
    EXPECT_FALSE(cs_only.rare->font_ea);

    // With no script and no complex-script font in the context, the lookup ends at a fixed face.
    // The steps below add one source at a time to show the order of choice.
    EXPECT_EQ(theme_font(ctx, "minorBidi"), "Times New Roman");
    ctx.bidi_script = "Arab";
    ctx.minor_cs_font = "Cs Body";
    ctx.minor_script_fonts = {{"Hebr", "Hebrew Face"}, {"Arab", "Arabic Face"}};
    // The face listed for the script comes first. A script that is not listed, such as Thai, falls
    // back to the theme's complex-script font, and Latn takes the ordinary body font.
    EXPECT_EQ(theme_font(ctx, "minorBidi"), "Arabic Face");
    ctx.bidi_script = "Thai";
    EXPECT_EQ(theme_font(ctx, "minorBidi"), "Cs Body");
    ctx.bidi_script = "Latn";
    EXPECT_EQ(theme_font(ctx, "minorBidi"), "Body Face");
    // The short name "min" is enough to select the body fonts. An empty heading font gives no
    // result instead of an empty name.
    EXPECT_EQ(theme_font(ctx, "min"), "Body Face");
    ctx.major_font.clear();
    EXPECT_EQ(theme_font(ctx, "majorEastAsia"), std::nullopt);

    // Spaces around a language tag are dropped, and an empty attribute leaves its field unset
    // rather than storing an empty text.
    CharProps lang = rpr(ctx, "<w:lang w:val=\" cs-CZ \" w:eastAsia=\"\" w:bidi=\"ar-SA\"/>");
    EXPECT_EQ(lang.lang, scribola_doc::OptText("cs-CZ"));
    EXPECT_FALSE(lang.rare->lang_ea);
    EXPECT_EQ(lang.rare->lang_bidi, scribola_doc::OptText("ar-SA"));

    EXPECT_FALSE(rpr(ctx, "<w:eastAsianLayout/>").rare->east_asian_layout);
    // "yes" is not taken as a value for combine, so that field stays unset while vert is true.
    // This differs from a toggle element, where an unknown word means on. An element without
    // attributes gives no layout at all.
    auto vert = rpr(ctx, "<w:eastAsianLayout w:vert=\"1\" w:combine=\"yes\"/>").rare->east_asian_layout;
    ASSERT_TRUE(vert);
    EXPECT_EQ(*vert, (scribola_doc::props::EastAsianLayout{std::nullopt, std::nullopt, std::nullopt, true, std::nullopt}));
    auto brackets = rpr(ctx, "<w:eastAsianLayout w:id=\"7.5\" w:combineBrackets=\" curly \"/>").rare->east_asian_layout;
    ASSERT_TRUE(brackets);
    // A fractional id is rounded, 7.5 to 8, and the bracket keyword is read without the spaces
    // around it.
    EXPECT_EQ(brackets->id, 8);
    EXPECT_EQ(brackets->combine_brackets, scribola_doc::props::CombineBrackets::Curly);
    ctx.style_ids["Strong1"] = "Strong";
    // The file refers to a style by id, and the context translates it to the style's name. A later
    // rStyle without a value clears the earlier one.
    EXPECT_EQ(rpr(ctx, "<w:rStyle w:val=\"Strong1\"/>").style, scribola_doc::OptText("Strong"));
    EXPECT_FALSE(rpr(ctx, "<w:rStyle w:val=\"Strong1\"/><w:rStyle/>").style);
}

// Keeps the paragraph's own properties and drops the second half of the pair, the run properties
// of the paragraph mark.
scribola_doc::ParaProps ppr(const ReadCtx& ctx, const std::string& inner) {
    return read_para_props(ctx, parse_el("<w:pPr>" + inner + "</w:pPr>")).first;
}

TEST(ParaProps, IndentsSpacingNumberingAlignment) {
    ReadCtx ctx = theme_ctx();
    // Hanging wins over firstLine and is stored as a negative first-line indent: 360 twentieths
    // are 18 points, so -18.
    EXPECT_EQ(ppr(ctx, "<w:ind w:hanging=\"360\" w:firstLine=\"720\"/>").indent_first, -18.0f);
    EXPECT_EQ(ppr(ctx, "<w:ind w:firstLine=\"720\"/>").indent_first, 36.0f);
    EXPECT_EQ(ppr(ctx, "<w:ind w:start=\"720\"/>").indent_left, 36.0f);
    // An unreadable "left" does not hide "start": 720 twentieths still give 36 points.
    EXPECT_EQ(ppr(ctx, "<w:ind w:left=\"x\" w:start=\"720\" w:end=\"20\"/>").indent_left, 36.0f);
    // Character units count hundredths, so 250 is 2.5 characters. A hanging value of 0 is stored
    // as 0, which is not the same as unset.
    auto chars = ppr(ctx, "<w:ind w:leftChars=\"250\" w:hangingChars=\"0\"/>");
    EXPECT_EQ(chars.indent_left_chars, 2.5f);
    EXPECT_EQ(chars.indent_first_chars, 0.0f);
    EXPECT_EQ(ppr(ctx, "<w:ind w:hangingChars=\"150\" w:firstLineChars=\"300\"/>").indent_first_chars, -1.5f);

    struct Numbering {
        const char* xml;
        // A level without a list id takes the largest 32-bit number as its id. Level 12 is held at
        // 8, a negative id becomes 0, and an empty element sets nothing.
        std::optional<NumRef> num;
    } numberings[] = {
        {"<w:numPr><w:ilvl w:val=\"2\"/></w:numPr>", NumRef{4294967295u, 2}},
        {"<w:numPr><w:numId w:val=\"5\"/><w:ilvl w:val=\"12\"/></w:numPr>", NumRef{5, 8}},
        {"<w:numPr><w:numId w:val=\"-3\"/></w:numPr>", NumRef{0, 0}},
        {"<w:numPr/>", std::nullopt},
    };
    for (const auto& n : numberings) {
        TEST_ROW(numberings, n);
        EXPECT_EQ(ppr(ctx, n.xml).numbering, n.num) << n.xml;
    }

    struct Spacing {
        const char* attrs;
        // Without a rule the value is a multiple of 240: 360 is 1.5 lines, and "18pt" is the same
        // amount. With a rule it is a length in twentieths of a point, so 300 is 15 points and
        // -240 loses its sign to give 12. A line of 0 is raised to 0.06, and "wide" sets nothing.
        std::optional<LineSpacing> line;
    } spacings[] = {
        {"w:line=\"360\"", LineSpacing::multiple(1.5f)},
        {"w:line=\"18pt\"", LineSpacing::multiple(1.5f)},
        {"w:line=\"300\" w:lineRule=\"AtLeast\"", LineSpacing::at_least(15.0f)},
        {"w:line=\"-240\" w:lineRule=\"exact\"", LineSpacing::exactly(12.0f)},
        {"w:line=\"0\"", LineSpacing::multiple(0.06f)},
        {"w:line=\"wide\"", std::nullopt},
    };
    for (const auto& s : spacings) {
        TEST_ROW(spacings, s);
        auto got = ppr(ctx, std::string("<w:spacing ") + s.attrs + "/>").line_spacing;
        ASSERT_EQ(got.has_value(), s.line.has_value()) << s.attrs;
        if (got) {
            EXPECT_EQ(got->rule, s.line->rule) << s.attrs;
            EXPECT_NEAR(got->value, s.line->value, 1e-5) << s.attrs;
        }
    }
    // A negative space becomes 0 rather than unset, and 240 twentieths are 12 points. The two
    // automatic flags are stored beside the lengths and do not replace them.
    auto space = ppr(ctx, "<w:spacing w:before=\"-100\" w:after=\"240\" w:beforeAutospacing=\"0\" w:afterAutospacing=\"on\"/>");
    EXPECT_EQ(space.space_before, 0.0f);
    EXPECT_EQ(space.space_after, 12.0f);
    EXPECT_EQ(space.space_before_auto, false);
    EXPECT_EQ(space.space_after_auto, true);

    EXPECT_EQ(ppr(ctx, "<w:jc w:val=\"both\"/>").align, Align::Justify);
    // A later jc without a value clears the alignment that the first one set.
    EXPECT_EQ(ppr(ctx, "<w:jc w:val=\"both\"/><w:jc/>").align, std::nullopt);
    // Outline levels end at 9, so 12 is held there.
    EXPECT_EQ(ppr(ctx, "<w:outlineLvl w:val=\"12\"/>").outline_level, 9);
    auto toggles = ppr(ctx, "<w:keepNext/><w:widowControl w:val=\"0\"/><w:mirrorIndents/><w:bidi w:val=\"1\"/>");
    EXPECT_EQ(toggles.keep_next, true);
    EXPECT_EQ(toggles.widow_control, false);
    EXPECT_EQ(toggles.mirror_indents, true);
    EXPECT_EQ(toggles.bidi, true);
    // A toggle that the source does not mention stays unset, apart from one that is switched off.
    EXPECT_FALSE(toggles.keep_lines);
}

TEST(ParaProps, TabsFramesDropCapsAndMark) {
    ReadCtx ctx = theme_ctx();
    // An empty tabs element gives a list with no stops, which is kept apart from having no list.
    auto empty = ppr(ctx, "<w:tabs/>").tabs;
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    std::string many = "<w:tabs><w:tab w:val=\"end\" w:pos=\"720\" w:leader=\"dot\"/><w:tab w:pos=\"bad\"/>";
    // With the two tabs before the loop this makes 72 elements, more than the reader takes. Of the
    // first 64, one is the "end" tab, one has a bad position and 62 are decimal, which leaves 63
    // stops.
    for (int i = 0; i < 70; ++i)
        many += "<w:tab w:val=\"decimal\" w:pos=\"" + std::to_string(1000 + i) + "\"/>";
    auto tabs = *ppr(ctx, many + "</w:tabs>").tabs;
    ASSERT_EQ(tabs.size(), 63u); // 64 looked at, one of them unreadable
    EXPECT_EQ(tabs[0], (TabStop{36.0f, TabAlign::Right, scribola_doc::props::TabLeader::Dot}));
    EXPECT_EQ(tabs[1].align, TabAlign::Decimal);

    // A drop cap without a line count takes 3 lines, and a count of 40 is held at 10 in the next
    // case. The distance would be 2000 points and is held at 1584. A drop cap does not also
    // produce a frame.
    auto drop = ppr(ctx, "<w:framePr w:dropCap=\"drop\" w:hSpace=\"40000\"/>");
    EXPECT_EQ(drop.drop_cap, 3);
    EXPECT_FALSE(drop.drop_cap_margin);
    EXPECT_EQ(drop.drop_cap_distance, 1584.0f);
    EXPECT_FALSE(drop.frame);
    auto margin = ppr(ctx, "<w:framePr w:dropCap=\"margin\" w:lines=\"40\"/>");
    EXPECT_EQ(margin.drop_cap, 10);
    EXPECT_EQ(margin.drop_cap_margin, true);

    // With dropCap "none" the same element describes a frame. The height of -400 loses its sign,
    // "left" is no vertical alignment and stays unset, the missing horizontal anchor becomes
    // "page", and the unknown wrap becomes "auto".
    auto frame = ppr(ctx, "<w:framePr w:dropCap=\"none\" w:w=\"2880\" w:h=\"-400\" w:hRule=\"exact\" "
                          "w:xAlign=\"center\" w:yAlign=\"left\" w:vAnchor=\"text\" w:wrap=\"sideways\"/>")
                     .frame;
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->w, 144.0f);
    EXPECT_EQ(frame->h, 20.0f);
    EXPECT_TRUE(frame->h_exact);
    EXPECT_EQ(frame->x_align, scribola_doc::OptText("center"));
    EXPECT_FALSE(frame->y_align);
    EXPECT_EQ(frame->h_anchor, "page");
    EXPECT_EQ(frame->v_anchor, "text");
    EXPECT_EQ(frame->wrap, "auto");

    auto [props, mark] = read_para_props(
        ctx, parse_el("<w:pPr><w:rPr><w:b/></w:rPr><w:rPr><w:i/></w:rPr><w:shd w:val=\"clear\" w:fill=\"FF0000\"/></w:pPr>"));
    // The second rPr replaces the first as a whole, so the mark is italic and its bold is unset,
    // not merged from both.
    EXPECT_FALSE(mark.bold);
    EXPECT_EQ(mark.italic, true);
    EXPECT_EQ(props.shading, (Rgb{0xFF, 0, 0}));
}

} // namespace

namespace {

// Covers table-level properties: the two kinds of width, the look flags, floating position and
// default cell margins.
TEST(TableProps, WidthsLookFloatAndMargins) {
    ReadCtx ctx = theme_ctx();
    auto tbl = [&](const std::string& inner) { return read_table_props(ctx, parse_el("<w:tblPr>" + inner + "</w:tblPr>")); };
    struct Width {
        const char* attrs;
        // A table has a width in points or in percent. A bare percentage counts fiftieths, so 5000
        // is 100, while "50%" is taken as written. 80000 would be 1600 and is held at 1000, and a
        // width of 0 sets neither field.
        std::optional<float> width, pct;
    } widths[] = {
        {"w:type=\"pct\" w:w=\"5000\"", std::nullopt, 100.0f}, {"w:type=\"pct\" w:w=\"50%\"", std::nullopt, 50.0f},
        {"w:type=\"pct\" w:w=\"80000\"", std::nullopt, 1000.0f}, {"w:w=\"0\"", std::nullopt, std::nullopt},
        {"w:w=\"1440\" w:type=\"dxa\"", 72.0f, std::nullopt},
    };
    for (const auto& w : widths) {
        TEST_ROW(widths, w);
        auto p = tbl(std::string("<w:tblW ") + w.attrs + "/>");
        EXPECT_EQ(p.width, w.width) << w.attrs;
        EXPECT_EQ(p.width_pct, w.pct) << w.attrs;
    }
    // Here the later element does not clear the earlier one: an automatic width adds nothing, so
    // the 72 points stay.
    EXPECT_EQ(tbl("<w:tblW w:w=\"1440\"/><w:tblW w:type=\"auto\" w:w=\"0\"/>").width, 72.0f);

    using scribola_doc::table::TableLook;
    // These are the flags of a table without a tblLook element, and the fallback for the cases
    // below.
    EXPECT_EQ(empty_table_props().look, (TableLook{true, false, true, true, false, false}));
    EXPECT_EQ(tbl("<w:tblLook w:val=\"0620\"/>").look, (TableLook{true, false, false, false, false, false}));
    // Leading zeros do not matter, but the value after it needs more than 32 bits and is refused,
    // which leaves the default look.
    EXPECT_EQ(tbl("<w:tblLook w:val=\"000000620\"/>").look, (TableLook{true, false, false, false, false, false}));
    EXPECT_EQ(tbl("<w:tblLook w:val=\"100000620\"/>").look, empty_table_props().look);
    // An unreadable value falls back to the default flags, and the attributes are then applied on
    // top, one flag each. In the next case noHBand and noVBand are inverted: "0" for noVBand
    // switches column banding on.
    EXPECT_EQ(tbl("<w:tblLook w:val=\"zz\" w:lastRow=\"1\"/>").look, (TableLook{true, true, true, true, false, false}));
    EXPECT_EQ(tbl("<w:tblLook w:firstRow=\"0\" w:noVBand=\"0\" w:noHBand=\"1\"/>").look,
              (TableLook{false, false, false, true, false, true}));

    // The overlap element does not make a table float; it takes effect beside tblpPr, which does
    // so even when it is empty.
    EXPECT_FALSE(tbl("<w:tblOverlap w:val=\"never\"/>").float_);
    auto floated = tbl("<w:tblpPr/>").float_;
    ASSERT_TRUE(floated);
    EXPECT_EQ(*floated, scribola_doc::table::TableFloat{});
    auto never = tbl("<w:tblpPr w:horzAnchor=\"page\" w:tblpXSpec=\"right\" w:tblpY=\"-700000\" w:topFromText=\"-5\"/>"
                     "<w:tblOverlap w:val=\"never\"/>").float_;
    ASSERT_TRUE(never);
    EXPECT_EQ(never->h_rel, scribola_doc::wrap::RelativeFrom::Page);
    // "right" is stored as the end of the axis, the same value that "bottom" gives vertically. The
    // negative distance from text becomes 0.
    EXPECT_EQ(never->h_align, scribola_doc::wrap::FloatAlign::End);
    EXPECT_EQ(never->y, -14400.0f); // a measure holds no more
    EXPECT_EQ(never->dist[1], 0.0f);
    EXPECT_FALSE(never->overlap);
    // Alignment keywords are read as written: another case is no keyword.
    using scribola_doc::wrap::FloatAlign;
    for (const auto &[spec, want] : {std::pair<const char *, std::optional<FloatAlign>>{"inside", FloatAlign::Inside},
                                     {"Inside", std::nullopt}, {"bottom", FloatAlign::End}, {"outside", FloatAlign::Outside}}) {
        const auto f = tbl(std::string("<w:tblpPr w:tblpYSpec=\"") + spec + "\"/>").float_;
        ASSERT_TRUE(f);
        // An unknown keyword leaves the alignment unset, but the table still floats.
        EXPECT_EQ(f->v_align, want) << spec;
    }

    // The four margins run top, left, bottom, right. 108 twentieths are 5.4 points, and the sides
    // that the table does not name are 0.
    EXPECT_EQ(tbl("<w:tblCellMar><w:left w:w=\"108\"/></w:tblCellMar>").cell_margins,
              (std::array<float, 4>{0, 5.4f, 0, 0}));
    // Unlike the indents of a paragraph, an unreadable "left" here does hide "start", and the side
    // stays unset. "end" fills the right side with 40 / 20 = 2 points.
    auto hidden = read_margins(parse_el("<w:tcMar><w:left w:w=\"x\"/><w:start w:w=\"100\"/><w:end w:w=\"40\"/></w:tcMar>"));
    EXPECT_EQ(hidden[1], std::nullopt);
    EXPECT_EQ(hidden[3], 2.0f);
    ctx.style_ids["Grid1"] = "TableGrid";
    auto styled = tbl("<w:tblStyle w:val=\"Grid1\"/><w:tblCaption w:val=\"Cap\"/><w:tblLayout w:type=\"fixed\"/>"
                      "<w:tblInd w:w=\"1in\" w:type=\"pct\"/>");
    EXPECT_EQ(styled.style, "TableGrid");
    EXPECT_EQ(styled.caption, "Cap");
    EXPECT_TRUE(styled.fixed);
    // The unit in the text decides the measure, so "1in" is 72 points although the type says
    // percent.
    EXPECT_EQ(styled.indent, 72.0f);
}

// Covers the heights, skipped grid columns and flags of a row, then the widths, merges, margins
// and text direction of a cell.
TEST(TableProps, RowsAndCells) {
    ReadCtx ctx = theme_ctx();
    using scribola_doc::table::HeightRule;
    auto row = [&](const std::string& inner) { return read_row_props(parse_el("<w:trPr>" + inner + "</w:trPr>")); };
    // The height loses its sign and the rule is matched in any case. A height without a rule is a
    // minimum, and a row without a height element is automatic.
    auto exact = row("<w:trHeight w:val=\"-400\" w:hRule=\"Exact\"/>");
    EXPECT_EQ(exact.height, 20.0f);
    EXPECT_EQ(exact.height_rule, HeightRule::Exact);
    EXPECT_EQ(row("<w:trHeight w:val=\"400\"/>").height_rule, HeightRule::AtLeast);
    EXPECT_EQ(row("").height_rule, HeightRule::Auto);
    // The width before a row must be a length that is not negative: a percentage and a negative
    // number both leave it unset. Too large a length is clamped instead, from 20000 points to
    // 14400 in the check of w_after.
    EXPECT_EQ(row("<w:wBefore w:type=\"pct\" w:w=\"100\"/>").w_before, std::nullopt);
    EXPECT_EQ(row("<w:wBefore w:w=\"-5\"/>").w_before, std::nullopt);
    EXPECT_EQ(row("<w:wAfter w:w=\"400000\"/>").w_after, 14400.0f);
    // A count of skipped columns is held at 63, and an unreadable one becomes 0.
    auto grid = row("<w:gridBefore w:val=\"70\"/><w:gridAfter w:val=\"x\"/><w:tblHeader/><w:cantSplit w:val=\"0\"/>");
    EXPECT_EQ(grid.grid_before, 63u);
    EXPECT_EQ(grid.grid_after, 0u);
    EXPECT_TRUE(grid.header);
    EXPECT_FALSE(grid.cant_split);

    // The reader returns a pair: the cell's properties, and a flag that says the cell continues a
    // horizontal merge.
    auto cell = [&](const std::string& inner) { return read_cell_props(ctx, parse_el("<w:tcPr>" + inner + "</w:tcPr>")); };
    // 6000 fiftieths would be 120 percent. A cell is held at 100, where a table may go up to 1000.
    EXPECT_EQ(cell("<w:tcW w:type=\"pct\" w:w=\"6000\"/>").first.width_pct, 100.0f);
    struct Span {
        const char* val;
        // A cell covers at least one column, so 0 and -3 become 1, and at most 63.
        std::uint32_t span;
    } spans[] = {{"0", 1}, {"-3", 1}, {"1000", 63}, {"4", 4}};
    for (const auto& s : spans) {
        TEST_ROW(spans, s);
        EXPECT_EQ(cell(std::string("<w:gridSpan w:val=\"") + s.val + "\"/>").first.span, s.span) << s.val;
    }
    // A merge element without a value continues the cell above; "restart" begins a new merged
    // group. The horizontal flag below follows the same rule and is false for a restart.
    EXPECT_EQ(cell("<w:vMerge/>").first.vmerge, scribola_doc::props::VMerge::Continue);
    EXPECT_EQ(cell("<w:vMerge w:val=\"restart\"/>").first.vmerge, scribola_doc::props::VMerge::Restart);
    EXPECT_TRUE(cell("<w:hMerge/>").second);
    EXPECT_FALSE(cell("<w:hMerge w:val=\"restart\"/>").second);
    auto partial = cell("<w:tcMar><w:top w:w=\"20\"/><w:start w:w=\"40\"/></w:tcMar>").first;
    // Two of the four sides are given, so the full margins stay unset and the known sides go into
    // the partial array: 1 point at the top and 2 at the left. The unset sides stay empty rather
    // than 0.
    EXPECT_FALSE(partial.margins);
    ASSERT_TRUE(partial.partial_margins);
    EXPECT_EQ(*partial.partial_margins, (std::array<std::optional<float>, 4>{1.0f, 2.0f, std::nullopt, std::nullopt}));
    auto lr = cell("<w:textDirection w:val=\"lrTb\"/>").first;
    EXPECT_EQ(lr.text_direction, scribola_doc::props::TextDirection::Horizontal);
    // The flag records that horizontal text was asked for explicitly. For the vertical direction
    // checked next it stays false, because the direction itself already says so.
    EXPECT_TRUE(lr.text_direction_set);
    auto down = cell("<w:textDirection w:val=\"tbRlV\"/><w:vAlign w:val=\"bottom\"/>").first;
    EXPECT_EQ(down.text_direction, scribola_doc::props::TextDirection::Down);
    EXPECT_FALSE(down.text_direction_set);
    EXPECT_EQ(down.valign, scribola_doc::props::VAlign::Bottom);
}

// Follows media parts from a relationship id to a name in the document, with repeated ids,
// clashing names, unusual characters and targets that cannot be imported.
TEST(Media, ImportsEachPartOnceUnderASafeName) {
    scribola_docx::package::Package pkg;
    auto bytes = [](const char* s) {
        return scribola_doc::Bytes(std::vector<std::uint8_t>(s, s + std::char_traits<char>::length(s)));
    };
    pkg.parts["word/media/image1.png"] = bytes("one");
    pkg.parts["word/other/image1.png"] = bytes("two");
    pkg.parts["word/media/pic ture#1.jpeg"] = bytes("three");
    pkg.parts["word/media/\xC3\xA9\xC3\xA9"] = bytes("four");
    pkg.parts["word/media/\xC3\xA8"] = bytes("five");
    ReadCtx ctx;
    // The context holds a pointer to the package, so the package must stay alive while media are
    // imported.
    ctx.parts = &pkg;
    // Each entry gives an id, a kind, a target and whether the target is external. Two targets end
    // in the same file name, and two have names without an ASCII character.
    scribola_docx::read::Rels rels = {
        {"r1", "image", "word/media/image1.png", false},
        {"r3", "image", "word/other/image1.png", false}, {"r4", "image", "word/media/pic ture#1.jpeg", false},
        {"r5", "image", "word/media/\xC3\xA9\xC3\xA9", false}, {"r6", "image", "word/media/\xC3\xA8", false},
        {"r7", "image", "http://example.com/x.png", true},  {"r8", "image", "word/media/gone.png", false},
    };
    auto name = [&](const char* id) { return import_media(ctx, rels, id); };
    EXPECT_EQ(name("r1"), "image1.png");
    // Asking for the same id again gives the same name and no second entry, which the count at the
    // end confirms.
    EXPECT_EQ(name("r1"), "image1.png");
    // Another part with the same file name must not replace the first, so the number goes before
    // the extension.
    EXPECT_EQ(name("r3"), "image1_2.png");
    // The space and the "#" are dropped and the rest is kept, so "pic ture#1.jpeg" becomes
    // "picture1.jpeg".
    EXPECT_EQ(name("r4"), "picture1.jpeg");
    // Nothing is left of a name without usable characters, so it becomes "image". The next such
    // part clashes with it and becomes "image_2".
    EXPECT_EQ(name("r5"), "image");
    EXPECT_EQ(name("r6"), "image_2");
    // An external target, a part that the package does not hold and an unknown id all give no
    // name, and none of them adds an entry.
    EXPECT_EQ(name("r7"), std::nullopt);
    EXPECT_EQ(name("r8"), std::nullopt);
    EXPECT_EQ(name("missing"), std::nullopt);
    // The five entries come from r1, r3, r4, r5 and r6.
    EXPECT_EQ(ctx.doc.media.size(), 5u);
    // The media entry shares the package's bytes.
    EXPECT_EQ(ctx.doc.media.at("image1.png").get(), pkg.parts.at("word/media/image1.png").get());
}

} // namespace
