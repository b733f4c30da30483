/*
 * Exercises sparse formatting records and the style sheets that carry them. A field left unset in
 * CharProps or ParaProps says nothing, so records can be overlaid, subtracted from one another and
 * compared by value. A style wraps a para and a chr record and may name a base; chain lists a
 * style behind its bases, root first, and the resolve calls combine sheet, styles and direct
 * properties into complete values with defaults and limits applied. Each test builds its own
 * sheet, so no state passes between tests.
 */
#include <cmath>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_doc/resolve.hpp"
#include "scribola_doc/styles.hpp"

using namespace scribola_doc;
using namespace scribola_doc::props;
using styles::StyleKind;

TEST(Props, OverlayTakesSetFieldsOnly) {
    CharProps below;
    below.bold = true;
    below.size = 10;
    CharProps above;
    above.bold = false;
    below.overlay(above);
    EXPECT_EQ(below.bold, false); // an explicit false is a value
    // The upper layer leaves size unset, so the 10 below shows through.
    EXPECT_EQ(below.size, 10);

    // Text effects merge component by component: the glow of the lower layer and the fill of the
    // upper one both survive, although both layers set text_effects.
    CharProps fx1, fx2;
    fx1.rare.mut().text_effects = wordart::TextEffects{};
    fx1.rare.mut().text_effects->glow = wordart::Glow{{1, 2, 3}, 4, 0};
    fx2.rare.mut().text_effects = wordart::TextEffects{};
    fx2.rare.mut().text_effects->fill = wordart::TextFill{wordart::SolidTextFill{{9, 9, 9}, 0}};
    fx1.overlay(fx2);
    EXPECT_TRUE(fx1.rare->text_effects->glow && fx1.rare->text_effects->fill);

    ParaProps p, q;
    p.tabs = std::vector<TabStop>{{1}, {2}, {3}};
    // A list that is set but empty is still a value. It replaces the three stops as a whole, which
    // is how a layer can take inherited tabs away.
    q.tabs = std::vector<TabStop>{};
    // A recorded change is an exception among the set fields: overlay does not carry it over from
    // q.
    q.fmt_change = PropChange<ParaProps>{5, {}};
    p.overlay(q);
    EXPECT_TRUE(p.tabs->empty());
    EXPECT_FALSE(p.fmt_change);
}

// The seldom-set fields live in one group that copies share until one writes;
// records compare by value whether or not they hold a group.
TEST(Props, RareGroupIsSharedAndComparedByValue) {
    // A handle without a group, used further down to prove that a result holds none: two empty
    // handles count as sharing.
    const Cow<CharRare> none;
    CharProps a;
    a.rare.mut().kern = 5;
    CharProps b = a;
    EXPECT_TRUE(b.rare.shares(a.rare));
    // Calling mut detaches b from the shared group before the write, so a keeps its 5.
    b.rare.mut().kern = 6;
    EXPECT_EQ(a.rare->kern, 5);
    EXPECT_FALSE(a == b);

    CharProps emptied;
    emptied.rare.mut().kern = 1;
    // The group still exists here but has no field set. Equality and is_empty must look at the
    // contents, not at whether a group was made.
    emptied.rare.mut().kern.reset();
    EXPECT_EQ(emptied, CharProps{});
    EXPECT_TRUE(emptied.is_empty());

    // Layering: rare fields of both layers meet; over nothing the group is shared.
    CharProps below;
    below.rare.mut().font_cs = "Cs";
    below.overlay(a);
    EXPECT_EQ(below.rare->font_cs, "Cs");
    EXPECT_EQ(below.rare->kern, 5);
    CharProps bare;
    // With no group of its own, bare can take over the one in a without copying it; the case above
    // needs a merged group instead.
    bare.overlay(a);
    EXPECT_TRUE(bare.rare.shares(a.rare));

    // What is left after removing equal values holds no group at all.
    CharProps rest = CharProps(below).minus(below);
    EXPECT_TRUE(rest.rare.shares(none));
    // Only kern is equal in both records (5), so it goes, while font_cs is absent from a and
    // stays.
    CharProps kept = CharProps(below).minus(a);
    EXPECT_EQ(kept.rare->font_cs, "Cs");
    EXPECT_FALSE(kept.rare->kern);
}

TEST(Props, MinusClearedFormatting) {
    CharProps c;
    c.style = "S";
    c.bold = true;
    c.link = "x";
    c.ins = 3;
    c.rare.mut().fmt_change = PropChange<CharProps>{1, {}};
    c.rare.mut().text_effects = wordart::TextEffects{};
    // Subtracting a record from itself still leaves text_effects and fmt_change: minus keeps these
    // two even when they are equal, and drops style, bold, link and ins.
    CharProps self = CharProps(c).minus(c);
    CharProps only_kept;
    only_kept.rare.mut().text_effects = c.rare->text_effects;
    only_kept.rare.mut().fmt_change = c.rare->fmt_change;
    EXPECT_EQ(self, only_kept);

    CharProps nan;
    nan.size = NAN;
    // NaN compares unequal to itself, so minus sees a difference and the size stays set.
    EXPECT_TRUE(CharProps(nan).minus(nan).size);

    // The next two calls split the record in different ways: cleared drops style and bold but
    // keeps the link and the insertion mark, while formatting keeps the style and drops link,
    // insertion and recorded change.
    CharProps cl = c.cleared();
    EXPECT_FALSE(cl.style || cl.bold);
    EXPECT_EQ(cl.link, "x");
    EXPECT_EQ(cl.ins, 3u);
    CharProps fm = c.formatting();
    EXPECT_EQ(fm.style, "S");
    EXPECT_FALSE(fm.link || fm.ins || fm.rare->fmt_change);
    CharProps change_only;
    // Even a default-constructed change makes the record count as non-empty, since its presence is
    // the information.
    change_only.rare.mut().fmt_change = PropChange<CharProps>{};
    EXPECT_FALSE(change_only.is_empty());
    EXPECT_TRUE(CharProps{}.is_empty());
}

TEST(Props, RgbParseHexModified) {
    struct Case {
        const char *text;
        std::optional<Rgb> want;
    };
    // The accepted form is six hex digits with an optional # and blanks around it. In "12 456" the
    // length is right but the inner blank is not a digit. Digits may be of either case: 1a2B3c is
    // 26, 43, 60.
    const Case cases[] = {
        {"#1a2B3c", Rgb{26, 43, 60}},   {" 1A2B3C\t", Rgb{26, 43, 60}},
        {"abcdef", Rgb{171, 205, 239}}, {"#ABCDEF", Rgb{171, 205, 239}},
        {"#12345", std::nullopt},       {"1234567", std::nullopt},
        {"12 456", std::nullopt},       {"ghijkl", std::nullopt},
    };
    for (auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(Rgb::parse(c.text), c.want) << c.text;
    }
    // The output is upper case, without #, and pads each channel to two digits: 10 becomes 0A.
    EXPECT_EQ((Rgb{10, 171, 0}).hex(), "0AAB00");
    // A tint of 0.4 on black leaves 0.6 of the way to white, 255 · 0.6 = 153. A shade of 0.5 on
    // white gives 127.5, rounded up to 128.
    EXPECT_EQ((Rgb{0, 0, 0}).modified("tint", 0.4), (Rgb{153, 153, 153}));
    EXPECT_EQ((Rgb{255, 255, 255}).modified("shade", 0.5), (Rgb{128, 128, 128}));
    // Modifier names are case-sensitive, and an unknown one returns the colour unchanged.
    EXPECT_EQ((Rgb{1, 2, 3}).modified("Tint", 0.5), (Rgb{1, 2, 3}));
    EXPECT_EQ((Rgb{200, 50, 10}).modified("lumMod", 0), (Rgb{0, 0, 0}));
    EXPECT_EQ((Rgb{200, 50, 10}).modified("lumOff", 1), (Rgb{255, 255, 255}));
    // A grey has saturation 0, so doubling it changes nothing.
    EXPECT_EQ((Rgb{90, 90, 90}).modified("satMod", 2), (Rgb{90, 90, 90}));
}

TEST(Props, TextColorParseAndHsl) {
    struct Text {
        const char *text;
        std::optional<TextColor> want;
    };
    // The words auto and automatic match in either case but must be complete, so "autom" fails.
    // Colour names and the empty string give no value rather than the automatic colour.
    const Text texts[] = {
        {"AUTO", TextColor::automatic()},      {"Automatic", TextColor::automatic()},
        {"auto", TextColor::automatic()},      {"#FF8000", TextColor::of({255, 128, 0})},
        {"ff8000", TextColor::of({255, 128, 0})}, {"blue", std::nullopt},
        {"autom", std::nullopt},               {"", std::nullopt},
    };
    for (auto &c : texts) {
        TEST_ROW(texts, c);
        EXPECT_EQ(TextColor::parse(c.text), c.want) << c.text;
    }
    struct Hsl {
        double h, s, l;
        Rgb want;
    };
    // Hue is a fraction of a full turn and wraps, so -0.5 and 1.5 both mean 0.5, cyan. Lightness
    // is clamped: 2 acts as 1. For 0.5, 0.5, 0.25 the channels run from 0.125 to 0.375, which
    // times 255 rounds to 32 and 96.
    const Hsl hsl[] = {
        {0, 1, 0.5, {255, 0, 0}},       {1.0 / 3, 1, 0.5, {0, 255, 0}}, {2.0 / 3, 1, 0.5, {0, 0, 255}},
        {0.3, 0, 0.5, {128, 128, 128}}, {0.9, 0, 1, {255, 255, 255}},   {0, 0, 2, {255, 255, 255}},
        {-0.5, 1, 0.5, {0, 255, 255}},  {1.5, 1, 0.5, {0, 255, 255}},   {0.5, 0.5, 0.25, {32, 96, 96}},
        {0, 1, 0.75, {255, 128, 128}},
    };
    for (auto &c : hsl) {
        TEST_ROW(hsl, c);
        EXPECT_EQ(from_hsl(c.h, c.s, c.l), c.want) << c.h << ' ' << c.s << ' ' << c.l;
    }
}

TEST(Props, OoxmlNames) {
    auto lig = Ligatures::from_ooxml("standardContextual");
    ASSERT_TRUE(lig);
    EXPECT_TRUE(lig->standard && lig->contextual && !lig->historical);
    // The name joins its parts in the fixed order standard, contextual, historical, discretional,
    // so the same two parts the other way round are rejected.
    EXPECT_FALSE(Ligatures::from_ooxml("contextualStandard"));
    EXPECT_EQ(Ligatures::from_ooxml("all"), (Ligatures{true, true, true, true}));
    // "none" is a recognised value with every flag off, which differs from the missing result of
    // an unknown name.
    EXPECT_EQ(Ligatures::from_ooxml("none"), Ligatures{});
    EXPECT_EQ((Ligatures{false, true, true, true}).ooxml(), "contextualHistoricalDiscretional");
    // An unrecognised highlight falls back to None, whereas an unrecognised underline below falls
    // back to Single, so the text stays underlined.
    EXPECT_EQ(highlight_from_ooxml("Yellow"), Highlight::None);
    EXPECT_EQ(highlight_from_ooxml("darkCyan"), Highlight::Teal);
    EXPECT_EQ(underline_from_ooxml("wavyDouble"), Underline::DoubleWave);
    // The heavy form shares a value with the plain dash and two dots.
    EXPECT_EQ(underline_from_ooxml("dashDotDotHeavy"), Underline::DotDotDash);
    EXPECT_EQ(underline_from_ooxml("bogus"), Underline::Single);
    EXPECT_FALSE(combine_brackets_from_ooxml("Round"));
    EXPECT_EQ(combine_brackets_from_ooxml("curly"), CombineBrackets::Curly);
    EXPECT_EQ(text_direction_from_ooxml("tbRlV"), TextDirection::Down);
    EXPECT_EQ(text_direction_from_ooxml("btLr"), TextDirection::Up);
    EXPECT_EQ(text_direction_from_ooxml("lrTb"), TextDirection::Horizontal);
}

namespace {
// Builds a minimal style whose name equals its id; tests that care about name lookup overwrite the
// name afterwards.
Style style(const char *id, const char *based_on = nullptr, StyleKind kind = StyleKind::Paragraph) {
    Style s;
    s.id = id;
    s.name = id;
    s.kind = kind;
    // A string must not be built from a null pointer, and a style without a base has to leave
    // based_on unset.
    if (based_on)
        s.based_on = based_on;
    return s;
}
// Reduces a chain to its ids so that order and length can be compared in one step. The pointers
// must still refer to a living sheet.
std::vector<std::string> ids(const std::vector<const Style *> &chain) {
    std::vector<std::string> out;
    for (auto *s : chain)
        out.push_back(s->id);
    return out;
}
} // namespace

TEST(StyleSheet, BuiltinCatalogueLookupsAndChains) {
    StyleSheet b = StyleSheet::builtin();
    ASSERT_EQ(b.styles.size(), 54u);
    // Compares each pair once, since a repeated id would make lookups by id ambiguous.
    for (std::size_t i = 0; i < b.styles.size(); ++i)
        for (std::size_t j = i + 1; j < b.styles.size(); ++j)
            EXPECT_NE(b.styles[i].id, b.styles[j].id);
    EXPECT_EQ(b.styles.back().id, "ListTable3AccentPurple");
    // find accepts the display name as well as the id, while get takes the id with exact case.
    EXPECT_EQ(b.find("heading 1")->id, "Heading1");
    EXPECT_EQ(b.find("Heading1")->id, "Heading1");
    EXPECT_EQ(b.get("heading1"), nullptr);
    EXPECT_EQ(ids(b.chain("TOCHeading")),
              (std::vector<std::string>{"Normal", "Heading1", "TOCHeading"}));
    EXPECT_EQ(ids(b.chain("Normal")), std::vector<std::string>{"Normal"});
    EXPECT_TRUE(b.chain("Missing").empty());
    // The blank is dropped first, giving Heading1, which is taken; the counter 1 is then appended,
    // hence Heading11.
    EXPECT_EQ(b.new_id("Heading 1"), "Heading11");
    EXPECT_EQ(b.new_id("Normal"), "Normal1");
}

TEST(StyleSheet, ChainsStopAtCyclesAndLength) {
    StyleSheet s;
    // A, B and C form a ring, Self is its own base, and Orphan names a base that is not in the
    // sheet.
    s.styles = {style("A", "B"), style("B", "C"), style("C", "A"), style("Self", "Self"),
                style("Orphan", "Gone")};
    // The walk goes A, B, C and ends when it meets A again. The list is root first, so the last
    // style reached comes out in front.
    EXPECT_EQ(ids(s.chain("A")), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(ids(s.chain("Self")), std::vector<std::string>{"Self"});
    EXPECT_EQ(ids(s.chain("Orphan")), std::vector<std::string>{"Orphan"});
    StyleSheet forty;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("s" + std::to_string(i));
    for (int i = 0; i < 40; ++i)
        forty.styles.push_back(style(names[i].c_str(), i ? names[i - 1].c_str() : nullptr));
    auto c39 = forty.chain("s39");
    // A chain holds at most 32 styles and drops those furthest from the start: from s39 it reaches
    // back 31 steps to s8. From s31 exactly 32 fit, so s0 is still included.
    EXPECT_EQ(c39.size(), 32u);
    EXPECT_EQ(c39.front()->id, "s8");
    EXPECT_EQ(forty.chain("s31").front()->id, "s0");
}

TEST(StyleSheet, NewIdUpsertRemove) {
    StyleSheet s;
    // When no usable character is left, the id falls back to Style, which is numbered like other
    // ids once it is taken.
    EXPECT_EQ(s.new_id("!!"), "Style");
    EXPECT_EQ(s.new_id(""), "Style");
    s.upsert(style("Style"));
    EXPECT_EQ(s.new_id("..."), "Style1");
    EXPECT_EQ(s.new_id("Big Title"), "BigTitle");
    // Letters outside ASCII and the superscript digit survive; the filter is not limited to ASCII.
    EXPECT_EQ(s.new_id("Čárka²"), "Čárka²");
    Style replacement = style("Style");
    replacement.name = "new";
    s.upsert(style("Other"));
    // An id that exists is replaced in place, so Style keeps index 0 ahead of Other.
    s.upsert(replacement);
    EXPECT_EQ(s.styles.size(), 2u);
    EXPECT_EQ(s.styles[0].name, "new");

    StyleSheet r;
    Style a = style("A", "B");
    a.next = "B";
    a.linked = "B";
    // A and B are based on each other, C is based on B, and D names "b" in lower case, which is a
    // different id.
    r.styles = {a, style("B", "A"), style("C", "B"), style("D", "b")};
    auto removed = r.remove("B");
    ASSERT_TRUE(removed);
    // Styles based on the removed B inherit its base A. For A that would mean being based on
    // itself, so the link is cleared, and next and linked go because their target is gone.
    EXPECT_FALSE(r.get("A")->based_on || r.get("A")->next || r.get("A")->linked);
    EXPECT_EQ(r.get("C")->based_on, "A");
    EXPECT_EQ(r.get("D")->based_on, "b");
    EXPECT_FALSE(r.remove("B"));
    EXPECT_EQ(r.styles.size(), 3u);
}

TEST(StyleSheet, DefaultGallery) {
    StyleSheet e;
    e.add_default_gallery();
    std::vector<std::string> want = {
        "Normal",    "NoSpacing",    "Heading1",       "Heading2",        "Heading3",
        "Title",     "Subtitle",     "SubtleEmphasis", "Emphasis",        "IntenseEmphasis",
        "Strong",    "Quote",        "IntenseQuote",   "SubtleReference", "IntenseReference",
        "BookTitle", "ListParagraph"};
    std::vector<std::string> got;
    for (auto &s : e.styles)
        got.push_back(s.id);
    EXPECT_EQ(got, want);
    // A second call must find the styles of the first and change nothing.
    StyleSheet again = e;
    again.add_default_gallery();
    EXPECT_EQ(again, e);

    // Existing styles decide what the gallery adds. MyHeading stands in for Heading1 through its
    // built-in name, Heading2 matches by id, Title is not marked as built in, Normal has the wrong
    // kind, and Custom occupies the name Strong in another case.
    StyleSheet s;
    Style h1 = style("MyHeading");
    h1.name = "heading 1";
    h1.builtin = true;
    Style h2 = style("Heading2");
    h2.builtin = true;
    h2.priority = 77;
    Style title = style("Title");
    Style normal = style("Normal", nullptr, StyleKind::Character);
    normal.builtin = true;
    Style strong = style("Custom", nullptr, StyleKind::Character);
    strong.name = "STRONG";
    s.styles = {h1, h2, title, normal, strong};
    s.add_default_gallery();
    EXPECT_TRUE(s.get("MyHeading")->quick);
    // The missing priority is filled in with 10, while the 77 set on Heading2 is respected.
    EXPECT_EQ(s.get("MyHeading")->priority, 10u);
    EXPECT_FALSE(s.get("Heading1"));
    EXPECT_EQ(s.get("Heading2")->priority, 77u);
    EXPECT_TRUE(s.get("Heading2")->quick);
    // Title and Normal are neither promoted to quick styles nor replaced, because the user's style
    // owns the id.
    EXPECT_FALSE(s.get("Title")->quick);
    EXPECT_FALSE(s.get("Normal")->quick);
    EXPECT_FALSE(s.get("Strong"));
}

TEST(Resolve, EmptySheetAndBuiltinDefaults) {
    StyleSheet e;
    // Without any style or default in the sheet, the result is the plain default record.
    auto p = e.resolve_para_in(ParaProps{});
    EXPECT_EQ(p, resolve::ResolvedPara{});
    auto c = e.resolve_char_in(std::nullopt, nullptr, CharProps{});
    EXPECT_EQ(c.font, "Aptos");
    EXPECT_EQ(c.size, 11);
    EXPECT_TRUE(c.color.is_auto);

    StyleSheet b = StyleSheet::builtin();
    // No style is named, yet Normal applies, bringing the sheet's spacing with it. The size
    // likewise changes from the bare fallback of 11 to 12.
    auto bp = b.resolve_para_in(ParaProps{});
    EXPECT_EQ(bp.style, "Normal");
    EXPECT_EQ(bp.line_spacing, LineSpacing::multiple(1.15f));
    EXPECT_EQ(bp.space_after, 8);
    EXPECT_TRUE(bp.widow_control && bp.kinsoku);
    auto bc = b.resolve_char_in(std::nullopt, nullptr, CharProps{});
    EXPECT_EQ(bc.font, "Aptos");
    EXPECT_EQ(bc.font_cs, "Aptos");
    EXPECT_EQ(bc.size, 12);
    EXPECT_EQ(bc.size_cs, 12);
    EXPECT_EQ(bc.kern, 1);
    EXPECT_EQ(bc.lang, "en-US");
    ParaProps h1;
    h1.style = "Heading1";
    auto hc = b.resolve_char_in(h1.style, nullptr, CharProps{});
    EXPECT_EQ(hc.size, 20);
    EXPECT_EQ(hc.font, "Aptos Display");
    // Level 0 is a real outline level, so it must be distinguished from an unset one.
    EXPECT_EQ(b.resolve_para_in(h1).outline_level, 0);
}

TEST(Resolve, TabsIndentsAndClamps) {
    StyleSheet s;
    Style tabbed = style("Tabbed");
    tabbed.para.tabs = std::vector<TabStop>{{50}, {100}};
    // This size sets the character unit for the indents given in characters below.
    tabbed.chr.size = 12;
    s.styles = {tabbed};
    ParaProps p;
    p.style = "Tabbed";
    // The stop at 50.3 is close enough to the style's 50 to replace it. Clearing 200 matches
    // nothing and leaves no stop behind, the infinite position is dropped, and the rest is merged
    // with the style's 100 in ascending order.
    p.tabs = std::vector<TabStop>{{50.3f, TabAlign::Right},
                                  {200, TabAlign::Clear},
                                  {75, TabAlign::Center},
                                  {INFINITY, TabAlign::Left}};
    p.indent_left = 5;
    p.indent_left_chars = 2;
    p.indent_first_chars = -1.5f;
    p.line_spacing = LineSpacing::exactly(0.1f);
    p.drop_cap = 15;
    p.outline_level = 9;
    auto r = s.resolve_para_in(p);
    std::vector<float> pos;
    for (auto &t : r.tabs)
        pos.push_back(t.pos);
    EXPECT_EQ(pos, (std::vector<float>{50.3f, 75, 100}));
    // Indents in characters win over those in points: 2 · 12 = 24 replaces the 5, and -1.5 · 12 =
    // -18.
    EXPECT_EQ(r.indent_left, 24);
    EXPECT_EQ(r.indent_first, -18);
    EXPECT_EQ(r.line_spacing, LineSpacing::exactly(0.7f));
    EXPECT_EQ(r.drop_cap, 10);
    // Level 9 is out of range and becomes unset instead of being clamped, unlike the drop cap,
    // where 15 becomes 10.
    EXPECT_FALSE(r.outline_level);
    p.line_spacing = LineSpacing::multiple(200);
    EXPECT_EQ(s.resolve_para_in(p).line_spacing, LineSpacing::multiple(132));

    ParaProps frame;
    frame.drop_cap = 0;
    frame.frame = TextFrame{};
    // A drop cap of 0 does not suppress the frame.
    EXPECT_TRUE(s.resolve_para_in(frame).frame);
    ParaProps borders;
    Borders none;
    // Neither side is visible, one having no style and the other no width, so the resolved
    // paragraph has no borders at all.
    none.top = Border{BorderStyle::None, 1};
    none.left = Border{BorderStyle::Single, 0};
    borders.borders = none;
    EXPECT_FALSE(s.resolve_para_in(borders).borders);
    // One visible side is enough to keep the whole record, including the two invisible sides
    // unchanged.
    none.right = Border{BorderStyle::Single, 1};
    borders.borders = none;
    const auto resolved = s.resolve_para_in(borders);
    ASSERT_TRUE(resolved.borders);
    EXPECT_EQ(*resolved.borders, none);
}

TEST(Resolve, RunFormatting) {
    StyleSheet s;
    Style para_style = style("P");
    para_style.chr.rare.mut().sym_font = "Symbol";
    para_style.chr.italic = true;
    Style linked_char = style("C", "P", StyleKind::Character);
    linked_char.chr.bold = true;
    Style tbl = style("T", nullptr, StyleKind::Table);
    tbl.chr.underline = Underline::Double;
    s.styles = {para_style, linked_char, tbl};

    CharProps run;
    // A blank symbol font overrides the inherited Symbol and then counts as no font, so the
    // ordinary default shows. The italic still comes from the paragraph style.
    run.rare.mut().sym_font = "  ";
    auto r = s.resolve_char_in(std::string("P"), nullptr, run);
    EXPECT_EQ(r.font, "Aptos");
    EXPECT_TRUE(r.italic);

    CharProps styled;
    styled.style = "C";
    // No paragraph style is given, so the italic can only arrive through the base of C. The chain
    // is followed although C is a character style and P a paragraph style.
    auto c = s.resolve_char_in(std::nullopt, nullptr, styled);
    EXPECT_TRUE(c.bold && c.italic);
    CharProps table_styled;
    table_styled.style = "T";
    // A run that names a table style gets nothing from it.
    EXPECT_EQ(s.resolve_char_in(std::nullopt, nullptr, table_styled).underline, Underline::None);

    CharProps odd;
    odd.highlight = Highlight::Teal;
    odd.rare.mut().scale = 700;
    odd.position = -900;
    odd.rare.mut().kern = INFINITY;
    // Bold is stored separately for complex script text: the plain flag stays false while the
    // complex view reports true.
    odd.bold_cs = true;
    odd.bold = false;
    auto o = s.resolve_char_in(std::nullopt, nullptr, odd);
    EXPECT_EQ(o.highlight, (Rgb{0, 128, 128}));
    EXPECT_EQ(o.scale, 600);
    EXPECT_EQ(o.position, -800);
    EXPECT_EQ(o.kern, 0);
    EXPECT_FALSE(o.bold);
    EXPECT_TRUE(o.complex().bold);
}
