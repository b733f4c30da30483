// Paragraph layout end to end with real fonts: clusters, style runs, the
// cluster passes, drop cap, list label, hidden text and inline boxes.
#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "layout_fonts.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/symbol_fonts.hpp"
#include "scribola_fonts/word.hpp"
#include "scribola_layout/builder.hpp"
#include "scribola_layout/para.hpp"

using namespace scribola_layout::para;
using scribola_doc::CharProps;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;

namespace {

CharProps font(const char* name, float size) {
    CharProps c;
    c.font = name;
    c.size = size;
    return c;
}

Paragraph styled_para(const std::vector<std::pair<std::string, CharProps>>& runs) {
    Paragraph p;
    for (const auto& [text, props] : runs) {
        p.text += text;
        p.runs.push_back({text.size(), props});
    }
    p.mark = runs.empty() ? font("Liberation Sans", 12) : runs.back().second;
    return p;
}

struct Env {
    std::shared_ptr<scribola_doc::Document> doc;
    ParaInput in;
    Env() {
        layout_fonts::use_test_fonts();
        doc = std::make_shared<scribola_doc::Document>(scribola_doc::Document::new_());
        in.document = doc;
        in.width = 400;
        in.proofing = 2;
    }
};

// Every byte in exactly one cluster, in order; indices in range.
void expect_well_formed(const ParaLayout& l, const std::string& text) {
    uint64_t at = 0;
    for (const auto& c : l.clusters) {
        ASSERT_EQ(c.start, at) << text;
        ASSERT_GT(c.end, c.start);
        at = c.end;
        ASSERT_LT(c.style_run, l.style_runs.size());
        ASSERT_LE(c.first_glyph, c.end_glyph);
        ASSERT_LE(c.end_glyph, l.glyphs.size());
        ASSERT_TRUE(std::isfinite(c.width));
    }
    EXPECT_EQ(at, text.size());
    EXPECT_EQ(l.text_len, text.size());
    for (uint64_t s : l.split_offsets) EXPECT_LT(s, text.size());
}

// The index of the cluster that starts at `start` (the count when none does).
std::size_t index_at(const ParaLayout& l, uint64_t start) {
    std::size_t i = 0;
    while (i < l.clusters.size() && l.clusters[i].start != start) ++i;
    return i;
}

std::optional<Cluster> cluster_at(const ParaLayout& l, uint64_t start) {
    const std::size_t i = index_at(l, start);
    if (i == l.clusters.size()) return std::nullopt;
    return l.clusters[i];
}

} // namespace

TEST(LayoutPara, MixedScriptsTileTheText) {
    Env e;
    InlineObject::Image pic;
    pic.w = 50;
    pic.h = 40;
    std::string text = "Příliš žluťoučký kůň\tمرحبا 123 שלום 45 สวัสดีครับ 中文字 😀 e\u0301\uFFFC end";
    Paragraph p = styled_para({{text, font("Liberation Sans", 11)}});
    p.objects.push_back(pic);
    auto l = layout_para(p, e.in);
    expect_well_formed(l, text);
    EXPECT_EQ(l.levels.size(), text.size());
    // The acute accent stays with its letter; the picture is a 50-wide box.
    const auto eacute = cluster_at(l, text.find("e\u0301"));
    ASSERT_TRUE(eacute);
    EXPECT_EQ(eacute->end - eacute->start, 3u);
    const auto obj = cluster_at(l, text.find("\uFFFC"));
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->kind, ClusterKind::Object);
    EXPECT_FLOAT_EQ(obj->width, 50);
    EXPECT_FLOAT_EQ(l.cluster_ascent(index_at(l, obj->start)), 40);
    EXPECT_TRUE(obj->break_after);
    // Every visible letter has a glyph other than the missing one, through fallback.
    for (const auto& c : l.clusters) {
        if (c.kind != ClusterKind::Text) continue;
        for (uint32_t g = c.first_glyph; g < c.end_glyph; ++g)
            EXPECT_NE(l.glyphs[g].id, 0u) << "cluster at " << c.start;
    }
    const auto tab = cluster_at(l, text.find('\t'));
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->kind, ClusterKind::Tab);
    // Shaping leaves a tab without width; line filling takes it to its stop.
    EXPECT_GT(tab->width, 0);
    // Words break at spaces, not inside.
    const auto z = cluster_at(l, text.find("žluť"));
    ASSERT_TRUE(z);
    EXPECT_FALSE(z->break_after);
    EXPECT_TRUE(cluster_at(l, text.find(" žluť"))->break_after);
}

TEST(LayoutPara, LigatureWidthIsShared) {
    Env e;
    Paragraph p = styled_para({{"office", font("DejaVu Sans", 12)}});
    auto l = layout_para(p, e.in);
    ASSERT_EQ(l.clusters.size(), 6u);
    // "ffi" or "fi": the ligature's glyph in the first cluster, the others
    // empty, all of one width so that a caret can stand inside.
    const Cluster& f = l.clusters[1];
    EXPECT_GT(f.end_glyph, f.first_glyph);
    const Cluster& i = l.clusters[3];
    EXPECT_EQ(i.first_glyph, i.end_glyph);
    EXPECT_FLOAT_EQ(f.width, i.width);
}

// Layouts of paragraphs formatted alike hold one resolved formatting, not a
// copy each; other formatting stays apart.
TEST(LayoutPara, ParagraphsFormattedAlikeShareTheirResolvedFormatting) {
    Env e;
    const auto a = layout_para(styled_para({{"one", font("DejaVu Sans", 12)}}), e.in);
    const auto b = layout_para(styled_para({{"two", font("DejaVu Sans", 12)}}), e.in);
    const auto c = layout_para(styled_para({{"three", font("DejaVu Sans", 13)}}), e.in);
    const auto run_of = [](const ParaLayout& l) { return l.style_runs.at(l.clusters.style_run(0)).props; };
    EXPECT_EQ(run_of(a).get(), run_of(b).get());
    EXPECT_EQ(a.style_runs.at(a.mark_run).props.get(), b.style_runs.at(b.mark_run).props.get());
    EXPECT_NE(run_of(a).get(), run_of(c).get());
    EXPECT_FLOAT_EQ(run_of(c)->size, 13);
}

TEST(LayoutPara, CapitalsSmallCapitalsAndScripts) {
    Env e;
    CharProps caps = font("Liberation Sans", 10);
    caps.caps = true;
    auto l = layout_para(styled_para({{"stra\u00DFe", caps}}), e.in);
    ASSERT_EQ(l.clusters.size(), 6u);
    EXPECT_EQ(l.clusters[4].end - l.clusters[4].start, 2u); // the sharp s, two bytes
    EXPECT_EQ(l.clusters[4].end_glyph - l.clusters[4].first_glyph, 2u); // drawn as S S
    EXPECT_EQ(l.glyphs[l.clusters[4].first_glyph].id, l.glyphs[l.clusters[0].first_glyph].id);

    CharProps sc = font("Liberation Sans", 10);
    sc.small_caps = true;
    l = layout_para(styled_para({{"Word", sc}}), e.in);
    ASSERT_EQ(l.clusters.size(), 4u);
    EXPECT_FLOAT_EQ(l.style_runs[l.clusters[0].style_run].size, 10);
    EXPECT_FLOAT_EQ(l.style_runs[l.clusters[1].style_run].size, 8);
    EXPECT_EQ(l.clusters[1].style_run, l.clusters[3].style_run);

    CharProps sup = font("Liberation Sans", 10);
    sup.vert_align = scribola_doc::props::VertAlign::Superscript;
    l = layout_para(styled_para({{"x", sup}}), e.in);
    const StyleRun& r = l.style_runs[l.clusters[0].style_run];
    EXPECT_FLOAT_EQ(r.size, 6.5f);
    EXPECT_FLOAT_EQ(r.shift, 3.3f);
}

TEST(LayoutPara, ContextualDigits) {
    Env e;
    e.in.numerals = scribola_layout::NumeralMode::Context;
    std::string text = "\u0645\u0631 12 abc 34";
    auto l = layout_para(styled_para({{text, font("Liberation Sans", 10)}}), e.in);
    auto face_glyph = [&](uint64_t at, char32_t c) {
        const auto cl = cluster_at(l, at);
        const auto* face = l.style_runs[cl->style_run].face;
        return std::make_pair(l.glyphs[cl->first_glyph].id, face->glyph_for(c));
    };
    auto [g1, arabic1] = face_glyph(text.find("12"), 0x661);
    EXPECT_EQ(g1, arabic1); // after Arabic letters: Arabic-Indic shapes
    auto [g3, latin3] = face_glyph(text.find("34"), U'3');
    EXPECT_EQ(g3, latin3); // after Latin letters: European shapes
}

// A symbol font's "0" shows a symbol, not a digit: the numeral mode leaves
// it alone, and it is drawn through the font's table.
TEST(LayoutPara, SymbolFontDigitsKeepTheirSymbols) {
    Env e;
    const auto* table = scribola_doc::symbol_fonts::font_table("Wingdings");
    ASSERT_TRUE(table);
    const char32_t shown = (*table)['0' - 0x20];
    for (const auto mode : {scribola_layout::NumeralMode::Hindi, scribola_layout::NumeralMode::Context}) {
        e.in.numerals = mode;
        const auto l = layout_para(styled_para({{"\u0645 0", font("Wingdings", 20)}}), e.in);
        const auto cl = cluster_at(l, 3);
        const auto* face = l.style_runs[cl->style_run].face;
        ASSERT_NE(face->glyph_for(shown), 0u);
        EXPECT_EQ(l.glyphs[cl->first_glyph].id, face->glyph_for(shown));
    }
}

TEST(LayoutPara, DropCap) {
    Env e;
    Paragraph p = styled_para({{"Once upon", font("Liberation Sans", 12)}});
    p.props.drop_cap = 3;
    p.props.drop_cap_distance = 4;
    auto l = layout_para(p, e.in);
    ASSERT_TRUE(l.drop_cap);
    EXPECT_EQ(l.drop_cap->clusters, 1u);
    EXPECT_EQ(l.drop_cap->lines, 3);
    EXPECT_NEAR(l.style_runs[l.clusters[0].style_run].size, (2 * 14.4 + 8.4) / 0.7, 1e-3);
    EXPECT_EQ(l.clusters[0].width, 0);
    EXPECT_GT(l.drop_cap_width, 0);
    EXPECT_FLOAT_EQ(l.drop_cap->indent, 4 + l.drop_cap_width);
    // A letter its run lowers drops as it would stand.
    CharProps lowered = font("Liberation Sans", 12);
    lowered.vert_align = scribola_doc::props::VertAlign::Subscript;
    lowered.position = -6;
    Paragraph low = styled_para({{"O", lowered}, {"nce upon", font("Liberation Sans", 12)}});
    low.props.drop_cap = 3;
    low.props.drop_cap_distance = 4;
    const auto lowered_layout = layout_para(low, e.in);
    EXPECT_NEAR(lowered_layout.style_runs[lowered_layout.clusters[0].style_run].size, (2 * 14.4 + 8.4) / 0.7, 1e-3);
    EXPECT_FLOAT_EQ(lowered_layout.drop_cap_width, l.drop_cap_width);
    EXPECT_EQ(lowered_layout.style_runs[lowered_layout.clusters[0].style_run].shift, 0);
    // No drop cap for a leading tab, or a letter alone.
    for (const char* t : {"\tOnce", "O"}) {
        Paragraph q = styled_para({{t, font("Liberation Sans", 12)}});
        q.props.drop_cap = 3;
        EXPECT_FALSE(layout_para(q, e.in).drop_cap) << t;
    }
}

TEST(LayoutPara, BreakCharactersLabelsAndHiddenParagraphs) {
    Env e;
    LabelSpec label;
    label.text = "1.";
    label.indent_left = 36;
    label.hanging = 18;
    e.in.label = label;
    // Only a page break: no label; inside a table cell, an ignorable cluster and a label.
    Paragraph pb = styled_para({{"\x0C", font("Liberation Sans", 12)}});
    auto l = layout_para(pb, e.in);
    ASSERT_EQ(l.clusters.size(), 1u);
    EXPECT_EQ(l.clusters[0].kind, ClusterKind::PageBreak);
    EXPECT_FALSE(l.label);
    TableFormatting cell;
    e.in.table = &cell;
    l = layout_para(pb, e.in);
    EXPECT_EQ(l.clusters[0].kind, ClusterKind::Ignorable);
    ASSERT_TRUE(l.label);
    EXPECT_EQ(l.label->text, "1.");
    EXPECT_GT(l.label->width, 0);
    e.in.table = nullptr;
    // A list item that sets no indents takes the level's; one that sets its left indent keeps it.
    Paragraph li = styled_para({{"item", font("Liberation Sans", 12)}});
    l = layout_para(li, e.in);
    EXPECT_FLOAT_EQ(l.props.indent_left, 36);
    EXPECT_FLOAT_EQ(l.props.indent_first, -18);
    li.props.indent_left = 10;
    EXPECT_FLOAT_EQ(layout_para(li, e.in).props.indent_left, 10);
    // An empty paragraph still gets its label.
    EXPECT_TRUE(layout_para(styled_para({}), e.in).label);

    // A wholly hidden paragraph takes no room and has no label.
    CharProps hidden = font("Liberation Sans", 12);
    hidden.hidden = true;
    Paragraph hp = styled_para({{"gone", hidden}});
    hp.props.space_before = 12;
    l = layout_para(hp, e.in);
    EXPECT_EQ(l.height, 0);
    EXPECT_FALSE(l.label);
    EXPECT_EQ(l.props.space_before, 0);
    for (const auto& line : l.lines) EXPECT_EQ(line.height, 0);
    ASSERT_EQ(l.hidden.size(), 1u);
    for (const auto& c : l.clusters) EXPECT_EQ(c.kind, ClusterKind::Ignorable);
    e.in.show_hidden = 1;
    EXPECT_GT(layout_para(hp, e.in).height, 0);
}

TEST(LayoutPara, PrivateUseBulletsFallBackByLevel) {
    Env e;
    const char* want[] = {"\u2022", "\u25CB", "\u25AA", "\u2022"};
    for (uint8_t level = 0; level < 4; ++level) {
        LabelSpec label;
        label.text = "\uF0B7";
        label.format = 9;
        label.props.font = "Liberation Sans";
        e.in.label = label;
        Paragraph p = styled_para({{"item", font("Liberation Sans", 12)}});
        p.props.numbering = scribola_doc::props::NumRef{1, level};
        auto l = layout_para(p, e.in);
        ASSERT_TRUE(l.label);
        EXPECT_EQ(l.label->text, want[level]);
    }
}

TEST(LayoutPara, IndentsInCharactersAndLineSpacing) {
    Env e;
    Paragraph p = styled_para({{"text", font("Liberation Sans", 10.5f)}});
    p.props.indent_left_chars = 2;
    EXPECT_FLOAT_EQ(layout_para(p, e.in).props.indent_left, 21);
    p.mark = font("Liberation Sans", 12);
    p.props.indent_left_chars = 200;
    EXPECT_FLOAT_EQ(layout_para(p, e.in).props.indent_left, 1584);

    Paragraph q = styled_para({{"text", font("Liberation Sans", 10)}});
    q.props.line_spacing = scribola_doc::props::LineSpacing::exactly(20);
    e.in.line_spacing = 1.5f;
    auto l = layout_para(q, e.in);
    EXPECT_EQ(l.props.line_spacing, scribola_doc::props::LineSpacing::multiple(1.5f));
    e.in.line_spacing = 2.5f;
    EXPECT_EQ(layout_para(q, e.in).props.line_spacing, scribola_doc::props::LineSpacing::exactly(20));
}

// The end offsets of the clusters that are hyphen points.
std::vector<uint64_t> hyphen_ends(const ParaLayout& l) {
    std::vector<uint64_t> out;
    for (uint32_t h : l.hyphen_points) out.push_back(l.clusters[h].end);
    return out;
}

TEST(LayoutPara, AutomaticHyphenationFollowsSettingsAndLanguage) {
    Env e;
    CharProps en = font("Liberation Sans", 10), de = en;
    de.lang = std::string("de-DE");
    Paragraph p = styled_para({{"lamp hyphenation AARDVARK ", en}, {"Silbentrennung", de}});
    EXPECT_TRUE(layout_para(p, e.in).hyphen_points.empty()); // off by default

    e.doc->settings.mut().auto_hyphenation = true;
    auto l = layout_para(p, e.in);
    // hy-phen-ation, Sil-ben-tren-nung (German patterns, from offset 26); no
    // four-letter word and no word in capitals.
    EXPECT_EQ(hyphen_ends(l), (std::vector<uint64_t>{7, 11, 29, 32, 36}));

    p.props.suppress_hyphens = true;
    EXPECT_TRUE(layout_para(p, e.in).hyphen_points.empty());
    // Right-to-left letters keep a word whole.
    EXPECT_TRUE(layout_para(styled_para({{"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5", en}}), e.in)
                    .hyphen_points.empty());
}

// A ligature is one glyph drawn with its first letter: a word hyphenated
// inside it would draw the ligature's later letters on the first line and
// start the next line without them, so it is hyphenated only elsewhere.
TEST(LayoutPara, NoHyphenPointInsideALigature) {
    Env e;
    e.doc->settings.mut().auto_hyphenation = true;
    struct Case {
        const char* font;
        std::vector<uint64_t> ends;
    } cases[] = {
        {"DejaVu Sans", {6}},         // "ff" one glyph: differ-ence only
        {"Liberation Sans", {3, 6}},  // no ligature: dif-fer-ence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        auto l = layout_para(styled_para({{"difference", font(c.font, 10)}}), e.in);
        EXPECT_EQ(hyphen_ends(l), c.ends);
    }
    // A word too long for its line is cut before the ligature, not among
    // its letters: each line's text starts with a glyph of its own.
    e.in.width = 14;
    auto l = layout_para(styled_para({{"difference", font("DejaVu Sans", 10)}}), e.in);
    ASSERT_GT(l.lines.size(), 1u);
    for (const auto& line : l.lines) {
        const auto first = l.clusters[line.first];
        EXPECT_LT(first.first_glyph, first.end_glyph) << "line at " << first.start;
    }
    e.in.width = 400;
    // A soft hyphen parts the letters of a ligature: the word may break
    // there, the letter after it drawn on the next line.
    l = layout_para(styled_para({{"dif\u00ADference", font("DejaVu Sans", 10)}}), e.in);
    EXPECT_EQ(hyphen_ends(l), (std::vector<uint64_t>{5, 8}));
    const auto after = cluster_at(l, 5);
    ASSERT_TRUE(after);
    EXPECT_LT(after->first_glyph, after->end_glyph);
}

TEST(LayoutPara, SoftHyphensAndHiddenTextInWords) {
    Env e;
    std::string text = "hyphen\u00ADation";
    auto l = layout_para(styled_para({{text, font("Liberation Sans", 10)}}), e.in);
    const auto shy = cluster_at(l, 6);
    ASSERT_TRUE(shy);
    EXPECT_EQ(shy->kind, ClusterKind::Ignorable);
    EXPECT_EQ(shy->width, 0);
    EXPECT_TRUE(shy->break_after);
    size_t index = index_at(l, shy->start);
    EXPECT_EQ(l.hyphen_points, (std::vector<uint32_t>{uint32_t(index)}));

    // "ab[cd]ef" with cd hidden: still one word, no break around the hidden part.
    CharProps hidden = font("Liberation Sans", 10);
    hidden.hidden = true;
    l = layout_para(styled_para({{"word ab", font("Liberation Sans", 10)}, {" cd ", hidden},
                             {"ef", font("Liberation Sans", 10)}}),
                    e.in);
    for (const auto& c : l.clusters)
        if (c.start >= 5 && c.end < 13) {
            EXPECT_FALSE(c.break_after) << c.start;
        }
}

TEST(LayoutPara, GridAndAutoSpacing) {
    Env e;
    Paragraph p = styled_para({{"中a", font("Liberation Sans", 21)}});
    p.props.snap_to_grid = true;
    e.in.grid = Grid{1, 18, 1, 10.5f, 10.5f, 0};
    auto l = layout_para(p, e.in);
    EXPECT_FLOAT_EQ(l.clusters[0].width, 21);
    EXPECT_TRUE(l.auto_spaces.empty());

    e.in.grid = Grid{};
    Paragraph q = styled_para({{"中a", font("Liberation Sans", 10)}});
    auto plain = layout_para(q, e.in);
    ASSERT_EQ(plain.auto_spaces.size(), 1u);
    EXPECT_EQ(plain.auto_spaces[0].first, 0u);
    EXPECT_FLOAT_EQ(plain.auto_spaces[0].second, 2.5f);
    q.props.auto_space_de = false;
    q.props.auto_space_dn = false;
    auto none = layout_para(q, e.in);
    EXPECT_TRUE(none.auto_spaces.empty());
    EXPECT_FLOAT_EQ(plain.clusters[0].width, none.clusters[0].width + 2.5f);
}

// A note reference in hidden text still counts, unless it is in a deletion
// the view hides.
TEST(LayoutPara, NoteReferencesInHiddenText) {
    Env e;
    e.doc->revisions.mut().push_back(scribola_doc::Revision{scribola_doc::Revision::Kind::Delete, "A", "", {}});
    struct Case {
        const char* name;
        bool hidden, deleted, hide_deletions;
        bool counted;
    } cases[] = {
        {"hidden", true, false, false, true},
        {"hidden, deletions shown", true, true, false, true},
        {"hidden, deletions hidden", true, true, true, false},
        {"deletions hidden", false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CharProps run = font("Liberation Sans", 12);
        run.hidden = c.hidden;
        if (c.deleted) run.del = 0;
        Paragraph p = styled_para({{"a", font("Liberation Sans", 12)}, {"\uFFFC", run}});
        InlineObject::NoteRef note;
        note.id = 7;
        p.objects.push_back(note);
        e.in.hide_deletions = c.hide_deletions;
        const auto l = layout_para(p, e.in);
        using Refs = std::vector<std::pair<uint64_t, uint32_t>>;
        EXPECT_EQ(l.note_refs.get(), (c.counted ? Refs{{1, 7}} : Refs{}));
    }
}

TEST(LayoutPara, InlineBoxes) {
    Env e;
    InlineObject::Image big;
    big.w = 5000;
    big.h = 100;
    InlineObject::Image floating;
    floating.w = 50;
    floating.h = 50;
    floating.float_.wrap = scribola_doc::para::WrapMode::Square;
    InlineObject::BookmarkStart mark;
    Paragraph p = styled_para({{"\uFFFC\uFFFC\uFFFC\uFFFC", font("Liberation Sans", 10)}});
    p.objects = {big, floating, mark}; // the fourth has no object
    e.in.fit_objects = 1;
    auto l = layout_para(p, e.in);
    ASSERT_EQ(l.clusters.size(), 4u);
    EXPECT_FLOAT_EQ(l.clusters[0].width, 400); // 4000 fitted to the column
    EXPECT_FLOAT_EQ(l.cluster_ascent(0), 10);
    EXPECT_EQ(l.clusters[1].kind, ClusterKind::Object);
    EXPECT_EQ(l.clusters[1].width, 0);
    EXPECT_EQ(l.clusters[2].kind, ClusterKind::Ignorable);
    EXPECT_EQ(l.clusters[3].kind, ClusterKind::Ignorable);
}

// An inline object turned in its line takes the upright box round it, also
// where that box is narrower than the object.
TEST(LayoutPara, TurnedInlineObjectsTakeTheirTurnedBox) {
    Env e;
    struct Case {
        float rot, width, ascent;
    } cases[] = {{0, 100, 20}, {90, 20, 100}, {-90, 20, 100}, {45, 84.853f, 84.853f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rot);
        InlineObject::Image pic;
        pic.w = 100, pic.h = 20, pic.float_.rot = c.rot;
        Paragraph p = styled_para({{"\uFFFC", font("Liberation Sans", 10)}});
        p.objects = {pic};
        const auto l = layout_para(p, e.in);
        ASSERT_EQ(l.clusters.size(), 1u);
        EXPECT_NEAR(l.clusters[0].width, c.width, 1e-3);
        EXPECT_NEAR(l.cluster_ascent(0), c.ascent, 1e-3);
    }
}

// Faces that stand in for the run's own: a symbol font's character drawn by
// a fallback face keeps the symbol font's line; white space keeps the run's
// own face.
TEST(LayoutPara, FallbackFacesOfSymbolAndThaiRuns) {
    Env e;
    const auto sym = scribola_fonts::word::symbol_font_metrics("Wingdings");
    ASSERT_TRUE(sym);
    const auto w = layout_para(styled_para({{"\u4E2D", font("Wingdings", 20)}}), e.in);
    ASSERT_EQ(w.clusters.size(), 1u);
    const auto& run = w.style_runs[w.clusters[0].style_run];
    EXPECT_NE(run.face, scribola_fonts::word::resolve("Wingdings", false, false).face.get());
    EXPECT_NEAR(run.ascent, sym->first * 20, 1e-3);
    EXPECT_NEAR(run.descent, sym->second * 20, 1e-3);

    // White space in a Thai run takes the run's own face, whatever face
    // stands in for the Latin letters that face lacks.
    const auto t = layout_para(styled_para({{"\u0E01\u0E02 ab", font("Cordia New", 12)}}), e.in);
    const auto* own = scribola_fonts::word::resolve("Cordia New", false, false).face.get();
    const auto face_at = [&](uint64_t start) {
        const auto c = cluster_at(t, start);
        return c ? t.style_runs[c->style_run].face : nullptr;
    };
    EXPECT_EQ(face_at(0), own);
    EXPECT_EQ(face_at(6), own); // the space
    EXPECT_NE(face_at(7), own);
}

// A non-breaking hyphen is drawn as the run's own hyphen, so a face that
// lacks U+2011 (as the serif here does) neither changes face for it nor
// makes its line taller; only the line break differs from a hyphen.
TEST(LayoutPara, NonBreakingHyphenDrawnByTheRunsOwnFace) {
    Env e;
    const auto own = scribola_fonts::word::resolve("Liberation Serif", false, false).face;
    ASSERT_TRUE(own.get() && !own->covers(0x2011));
    const auto plain = layout_para(styled_para({{"string-eval", font("Liberation Serif", 12.5f)}}), e.in);
    const auto nb = layout_para(styled_para({{"string\u2011eval", font("Liberation Serif", 12.5f)}}), e.in);
    const auto p = cluster_at(plain, 6), h = cluster_at(nb, 6);
    ASSERT_TRUE(p && h);
    EXPECT_EQ(nb.style_runs[h->style_run].face, own.get());
    EXPECT_EQ(nb.glyphs[h->first_glyph].id, plain.glyphs[p->first_glyph].id);
    EXPECT_NEAR(h->width, p->width, 1e-3);
    ASSERT_EQ(nb.lines.size(), 1u);
    EXPECT_NEAR(nb.lines[0].height, plain.lines[0].height, 1e-3);
    EXPECT_FALSE(h->break_after);
}

TEST(LayoutPara, TypingWordKeepsItsSpellingMark) {
    Env e;
    e.in.proofing = 0;
    Paragraph p = styled_para({{"The qwzrtx here", font("Liberation Sans", 10)}});
    auto l = layout_para(p, e.in);
    ASSERT_EQ(l.marks.size(), 1u);
    EXPECT_EQ(l.marks[0], (ProofMark{4, 10, 0}));
    e.in.typing_word = std::make_pair(uint64_t(4), uint64_t(10));
    EXPECT_TRUE(layout_para(p, e.in).marks.empty());
}

TEST(LayoutPara, HostileValuesAreClamped) {
    Env e;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CharProps bad = font("", nan);
    bad.spacing = inf;
    bad.rare.mut().scale = nan;
    bad.position = -inf;
    InlineObject::Shape shape;
    shape.w = nan;
    shape.h = inf;
    shape.float_.rot = nan;
    Paragraph p = styled_para({{std::string(1000000, '\t') + "x\uFFFC", bad}});
    p.objects.push_back(shape);
    p.props.indent_left_chars = nan;
    e.in.width = nan;
    e.in.line_spacing = nan;
    auto l = layout_para(p, e.in);
    expect_well_formed(l, p.text);
    for (const auto& c : l.clusters) ASSERT_TRUE(std::isfinite(c.width));
    for (const auto& b : l.cluster_boxes) ASSERT_TRUE(std::isfinite(b.ascent) && std::isfinite(b.descent));
    for (const auto& r : l.style_runs) {
        EXPECT_TRUE(std::isfinite(r.size) && std::isfinite(r.ascent) && std::isfinite(r.shift));
    }
    // Runs that do not cover the text, or overrun it, are clamped to it.
    Paragraph short_runs;
    short_runs.text = "abc def";
    short_runs.runs.push_back({3, font("Liberation Sans", 10)});
    expect_well_formed(layout_para(short_runs, e.in), short_runs.text);
    short_runs.runs.push_back({100, font("Liberation Sans", 10)});
    expect_well_formed(layout_para(short_runs, e.in), short_runs.text);
    // No document at all.
    ParaInput bare;
    expect_well_formed(layout_para(short_runs, bare), short_runs.text);
}

TEST(LayoutPara, UnitsOverlaysAndHyphens) {
    Env e;
    Builder b(e.in);
    auto props = std::make_shared<const ResolvedChar>([] {
        ResolvedChar r;
        r.font = "Liberation Sans";
        r.size = 10;
        return r;
    }());
    b.shape_unit("", 5, 8, props);
    ASSERT_EQ(b.clusters.size(), 1u);
    EXPECT_EQ(b.clusters[0].kind, ClusterKind::Ignorable);
    EXPECT_EQ(b.clusters[0].width, 0);
    // A unit is one cluster as wide as its parts, glyphs side by side.
    b.shape_unit("12", 8, 11, props);
    ASSERT_EQ(b.clusters.size(), 2u);
    const Cluster u = b.clusters[1]; // a copy: overlay_units below grows the list
    EXPECT_EQ(u.kind, ClusterKind::Text);
    EXPECT_EQ(u.end_glyph - u.first_glyph, 2u);
    EXPECT_GT(u.width, 0);
    EXPECT_FLOAT_EQ(b.glyphs[u.first_glyph + 1].x, u.width / 2); // digits share one advance
    ASSERT_EQ(b.inline_texts.size(), 1u);
    EXPECT_EQ(b.inline_texts[0].cluster, 1u);
    EXPECT_EQ(b.inline_texts[0].ranges,
              (std::vector<std::pair<uint64_t, uint64_t>>{{0, 1}, {1, 2}}));
    // Overlaid pieces: centred in the widest, one cluster, one inline text.
    uint64_t k = b.overlay_units({"W", "i"}, 11, 14, props, 1, 0, 2);
    EXPECT_EQ(k, 2u);
    ASSERT_EQ(b.clusters.size(), 3u);
    const Cluster& o = b.clusters[2];
    EXPECT_EQ(o.end_glyph - o.first_glyph, 2u);
    EXPECT_GT(b.glyphs[o.first_glyph + 1].x, 0); // the narrow "i" moved to the middle
    EXPECT_EQ(b.glyphs[o.first_glyph].y, 2);
    EXPECT_EQ(b.inline_texts.back().text, "Wi");

    HyphenCache cache;
    auto [run, glyph, width] = hyphen_glyph(b.style_runs, u.style_run, cache);
    EXPECT_EQ(run, u.style_run);
    EXPECT_NE(glyph, 0u);
    EXPECT_GT(width, 0);
    EXPECT_EQ(cache.size(), 1u);
    hyphen_glyph(b.style_runs, u.style_run, cache);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(hyphen_glyph(b.style_runs, 99, cache), std::make_tuple(99u, 0u, 0.0f));
}

TEST(LayoutPara, GridOfSectionAndNumeralModes) {
    scribola_doc::Document doc = scribola_doc::Document::new_();
    scribola_doc::section::SectionProps s;
    EXPECT_EQ(Grid::of(doc, s), Grid{});
    s.doc_grid = scribola_doc::section::DocGrid{scribola_doc::section::DocGridType::Lines, 5000, 0};
    Grid g = Grid::of(doc, s);
    EXPECT_EQ(g.present, 1u);
    EXPECT_EQ(g.line_pitch, 1584);
    EXPECT_EQ(g.char_grid, 0u);
    s.doc_grid = scribola_doc::section::DocGrid{scribola_doc::section::DocGridType::SnapToChars, 18, 4096};
    g = Grid::of(doc, s);
    EXPECT_EQ(g.char_grid, 1u);
    EXPECT_EQ(g.snap_all, 1);
    EXPECT_FLOAT_EQ(g.char_pitch, g.base_size + 1);

}

TEST(LayoutPara, FontNamesTheDocumentListsButTheMachineLacks) {
    layout_fonts::use_test_fonts();
    struct Case {
        std::vector<std::string> names;
        const char *name, *want;
    };
    const Case cases[] = {
        {{}, "NoSuchRoman", "NoSuchRoman"},                         // not listed: as it is
        {{"NoSuchRoman"}, "nosuchroman", "Cambria"},                // listed, any case, missing
        {{"Wingdings"}, "Wingdings", "Wingdings"},                  // a symbol font keeps its table
        {{"Liberation Sans"}, "Liberation Sans", "Liberation Sans"}, // installed
        // a list of families is judged by its first, listed either way
        {{"Times New Roman"}, "Times New Roman;serif", "Times New Roman;serif"},
        {{"NoSuchRoman;serif"}, "NoSuchRoman;serif", "Cambria"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(substitute_family(c.names, c.name), c.want);
    }
    // The document's font table is the list a run's font is looked up in.
    Env e;
    const auto plain = layout_para(styled_para({{"Text", font("NoSuchRoman", 12)}}), e.in);
    e.doc->settings.mut().roman_fonts = {"NoSuchRoman"};
    const auto listed = layout_para(styled_para({{"Text", font("NoSuchRoman", 12)}}), e.in);
    const auto* cambria = scribola_fonts::word::resolve("Cambria", false, false).face.get();
    ASSERT_FALSE(listed.style_runs.empty());
    EXPECT_EQ(listed.style_runs[listed.clusters[0].style_run].face, cambria);
    EXPECT_NE(plain.style_runs[plain.clusters[0].style_run].face, cambria);
}
