/*
 * Lays out small hand-built documents and checks the resulting paragraph geometry, shown text, run
 * styles and cache reuse, with sizes given in points and results in pixels (12 pt is 16 px). Most
 * tests build blocks, pass them with a width to lay_out and read the result's paras, which follow
 * the order of the blocks. Style checks go through run_at, so their offsets depend on the exact
 * bytes of the test strings. The cache test hands one result's cache to the next pass and compares
 * rows pointers, so identity, not equal content, counts as reuse.
 */
#include "rt_layout_fixtures.hpp"
#include "test_peer/rows.hpp"

#include "jsonkit/value.hpp"
#include "richtext_model/mention.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_formats/model.hpp"

#include <cmath>

namespace {

using namespace richtext::layout;
using namespace rtl;
namespace fm = scribola_formats::model;

sp::CharProps sized(float pt) {
    sp::CharProps c;
    c.size = pt;
    return c;
}

// The framework run of a paragraph layout covering shown offset s.
const gui::TextRun *run_at(const ParaLayout &p, std::size_t s) {
    for (const auto &row : *p.rows)
        for (const auto &f : row.frags)
            if (const auto *t = std::get_if<richtext::rows::TextFrag>(&f)) {
                // The range is half-open: an offset equal to t->end belongs to the next fragment,
                // if there is one.
                if (s < t->start || s >= t->end)
                    continue;
                // Runs carry only a length, so their positions are summed up from the fragment's
                // start. With start 6 and runs of 5 and 4 bytes, offset 11 fails 11 < 11 and lands
                // in the second run.
                std::size_t at = t->start;
                for (const auto &r : t->line->runs) {
                    if (s < at + r.len)
                        return &r;
                    at += r.len;
                }
            }
    // Reached for an offset at or past the end of the text, or one no text fragment covers.
    // Callers need to check the pointer before reading it.
    return nullptr;
}

TEST(ParagraphLayout, SizesAndLineHeightsFollowTheKind) {
    // The built-in sheet: 12 pt default size, 1.15 default spacing (factor 1).
    auto d = doc_of({P("Heading", "Heading1", sized(30)), P("small", std::nullopt, sized(6)),
                     P("code", "Code", sized(30)), P("Title", "Title"), P("plain")});
    auto r = lay_out(d, 400);
    ASSERT_EQ(r.paras.size(), 5u);
    struct Want {
        std::uint8_t kind;
        float px;
    };
    // The heading and code paragraphs ask for 30 pt, yet their expected sizes come from the 16 px
    // default: 28.8 rounds to 29 and 14.72 to 15. Only the plain paragraph takes its run's own
    // size, 6 pt giving 8 px.
    std::vector<Want> want = {{1, std::round(16 * 1.8f)},
                              {0, 8},
                              {4, std::round(16 * 0.92f)},
                              {2, std::round(16 * 1.8f)},
                              {0, 16}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(r.paras[i].kind, want[i].kind) << i;
        // The title's own single spacing is a factor against the default 1.15.
        float factor = i == 3 ? 1 / 1.15f : 1;
        // The font size is rounded first and the line height again after it: a heading gives 29 *
        // 1.42 = 41.18, so 41, and the title 41.18 / 1.15 = 35.8, so 36.
        EXPECT_EQ(r.paras[i].line_height, std::round(want[i].px * 1.42f * factor)) << i;
    }
    EXPECT_EQ(r.paras[0].level, 1);
    EXPECT_EQ(r.paras[2].text_x, 8) << "code is indented";

    // Line rules in points scale with the font.
    auto exact = para("x");
    exact.props.line_spacing = sp::LineSpacing::exactly(24);
    auto least = para("x");
    least.props.line_spacing = sp::LineSpacing::at_least(30);
    auto r2 = lay_out(doc_of({sd::para_block(exact), sd::para_block(least)}), 400);
    // Points are scaled by the 16 px that stand for the 12 pt default: 24 pt becomes 32 px and 30
    // pt becomes 40 px.
    EXPECT_EQ(r2.paras[0].line_height, std::round(16 * 24 / 12.f));
    EXPECT_EQ(r2.paras[0].height, std::round(16 * 24 / 12.f));
    EXPECT_EQ(r2.paras[1].line_height, std::round(16 * 30 / 12.f));
}

TEST(ParagraphLayout, DocumentDefaults) {
    struct Case {
        const char *name;
        float size;
        sp::LineSpacing spacing;
        float want_pt, want_multiple;
    };
    // NaN compares false with every number, so a plain "size < 1" test would let it through. It
    // has its own row, which expects the same result of 1 as a size that is too small.
    const float nan = std::nanf("");
    // Spacing given in points has no multiple to report, so both point rules are expected to yield
    // the neutral factor 1.
    std::vector<Case> cases = {
        {"a size below 1", 0.5f, sp::LineSpacing::multiple(1.5f), 1, 1.5f},
        {"a size that is not a number", nan, sp::LineSpacing::multiple(1.5f), 1, 1.5f},
        {"an ordinary size", 11, sp::LineSpacing::multiple(1.5f), 11, 1.5f},
        {"spacing at least some points", 11, sp::LineSpacing::at_least(30), 11, 1},
        {"spacing of exactly some points", 11, sp::LineSpacing::exactly(30), 11, 1},
    };
    for (const Case &c : cases) {
        TEST_ROW(cases, c);
        auto d = doc_of({P("x")});
        d.styles.mut().default_chr.size = c.size;
        d.styles.mut().default_para.line_spacing = c.spacing;
        auto [pt, multiple] = doc_defaults(d);
        EXPECT_EQ(pt, c.want_pt) << c.name;
        EXPECT_FLOAT_EQ(multiple, c.want_multiple) << c.name;
    }
}

TEST(ParagraphLayout, SpaceBeforeAndCodeBands) {
    // The order puts the neighbours that matter side by side: a heading first and later on, text
    // before a heading, code after a heading, code after code, text after code, and code at the
    // end.
    auto d = doc_of({P("Head", "Heading1"), P("a"), P("Head", "Heading1"), P("x", "Code"),
                     P("y", "Code"), P("b"), P("z", "Code")});
    auto r = lay_out(d, 400);
    const auto &p = r.paras;
    ASSERT_EQ(p.size(), 7u);
    auto bottom = [&](std::size_t i) { return p[i].top + p[i].height; };
    EXPECT_EQ(p[0].top, 0) << "the first paragraph never gets space before";
    EXPECT_EQ(p[1].top, bottom(0));
    // A heading that is not first gets half its own line height above it: 41 * 0.5 = 20.5, rounded
    // to 21.
    EXPECT_EQ(p[2].top, bottom(1) + std::round(p[2].line_height * 0.5f));
    EXPECT_EQ(p[3].top, bottom(2) + 4);
    EXPECT_EQ(p[4].top, bottom(3)) << "consecutive code paragraphs touch";
    EXPECT_EQ(p[5].top, bottom(4) + 4) << "after code: 4 more";
    EXPECT_EQ(r.height, bottom(6) + 4) << "a document ending in code is 4 taller";
    // The band reaches 4 px above the first code paragraph but ends exactly where the next one
    // starts, so the two bands join without gap or overlap. The 4 px below come only with the last
    // paragraph of the group.
    EXPECT_EQ(p[3].code_band, std::pair(p[3].top - 4, p[4].top));
    EXPECT_EQ(p[4].code_band, std::pair(p[4].top, bottom(4) + 4));
    EXPECT_FALSE(p[5].code_band);
}

TEST(ParagraphLayout, ListLabelsAndIndents) {
    fm::FDoc f;
    // The items differ only in text and level, so numbering and indent can depend on nothing else
    // but their order.
    auto item = [](std::string t, std::uint8_t level) {
        fm::Para p;
        p.inlines.push_back(fm::Text{std::move(t), {}});
        p.list = fm::ListInfo{1, level, true};
        return fm::FBlock{p};
    };
    fm::Para plain;
    plain.inlines.push_back(fm::Text{"between", {}});
    f.blocks = {item("one", 0), item("two", 0), item("deep", 2), fm::FBlock{plain},
                item("again", 0)};
    auto d = fm::to_doc_in(f, {});
    auto r = lay_out(d, 400);
    ASSERT_EQ(r.paras.size(), 5u);
    EXPECT_EQ(r.paras[0].text_x, 22);
    // Each level adds 22 px, counting from one step at level 0: level 2 gives 3 * 22 = 66.
    EXPECT_EQ(r.paras[2].text_x, 66);
    ASSERT_TRUE(r.paras[1].label);
    EXPECT_EQ(r.paras[1].label->text, "2.");
    // The label is right-aligned to end 6 px before the text. One wider than the 16 px left over
    // is held at x = 0 instead of going negative.
    EXPECT_EQ(r.paras[1].label_x, std::max(0.f, 22 - 6 - r.paras[1].label->width));
    EXPECT_FALSE(r.paras[3].label);
    EXPECT_EQ(r.paras[3].label_x, r.paras[3].text_x);
    ASSERT_TRUE(r.paras[4].label);
    EXPECT_EQ(r.paras[4].label->text, "1.") << "a paragraph outside the list restarts it";
}

TEST(ParagraphLayout, ObjectsAndPictures) {
    auto p = para("a b c");
    sd::InlineObject::Field mention;
    mention.instr = richtext_model::mention::mention_instr("u1");
    mention.result = "@Jana";
    // Offsets count bytes of the stored text, where an object character takes 3, so each insertion
    // shifts the later ones. The mention fills 1 to 4 and the space 4 to 5, which puts the tab at
    // 5 and, after "b", the bookmark at 9.
    ASSERT_TRUE(p.insert_object(1, sd::InlineObject(mention), {}).ok());
    ASSERT_TRUE(p.insert_object(5, sd::InlineObject(sd::InlineObject::PositionalTab{}), {}).ok());
    ASSERT_TRUE(p.insert_object(9, sd::InlineObject(sd::InlineObject::BookmarkStart{"b"}), {}).ok());
    auto wide = para("");
    ASSERT_TRUE(wide.insert_object(0, sd::InlineObject(sd::InlineObject::Image{"w.png", 600, 300}), {}).ok());
    auto tall = para("");
    ASSERT_TRUE(tall.insert_object(0, sd::InlineObject(sd::InlineObject::Image{"t.png", 10, 5000}), {}).ok());
    auto extra = para("x" + OBJ + "y"); // an object character without an object

    auto r = lay_out(doc_of({sd::para_block(p), sd::para_block(wide), sd::para_block(tall),
                             sd::para_block(extra)}),
                     400);
    const auto &shown = *r.paras[0].shown;
    EXPECT_EQ(shown.text, "a@Jana \tb c");
    // The seven pieces are "a", the mention, the space, the tab, "b", the empty bookmark and " c".
    ASSERT_EQ(shown.pieces.size(), 7u);
    EXPECT_EQ(shown.pieces[1].kind, PieceKind::Object);
    EXPECT_EQ(shown.pieces[1].doc, (Range{1, 4}));
    // The same object has two lengths: 3 bytes in the document, but the 5 bytes of "@Jana" in the
    // shown text. Later offsets therefore differ between the two.
    EXPECT_EQ(shown.pieces[1].shown, (Range{1, 6}));
    EXPECT_EQ(shown.pieces[5].shown, (Range{9, 9})) << "a bookmark shows nothing";
    const gui::TextRun *m = run_at(r.paras[0], 2);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->color, look().link);
    EXPECT_EQ(m->font.weight, 600);
    EXPECT_EQ(m->background, look().mention_background);

    const Piece &w = r.paras[1].shown->pieces[0];
    EXPECT_EQ(w.kind, PieceKind::Picture);
    EXPECT_EQ(w.name, "w.png");
    // 600 by 300 pt is 800 by 400 px, which is halved to fit the width of 400 with its proportions
    // kept.
    EXPECT_FLOAT_EQ(w.w, 400);
    EXPECT_FLOAT_EQ(w.h, 200);
    const Piece &t = r.paras[2].shown->pieces[0];
    // Here the height is the limit: 5000 pt is about 6667 px, cut to 4000. The same factor of 0.6
    // brings the width from 13.33 to 8.
    EXPECT_FLOAT_EQ(t.h, 4000);
    EXPECT_FLOAT_EQ(t.w, 8);
    EXPECT_EQ(r.paras[1].height, (*r.paras[1].rows)[0].height);
    EXPECT_GE((*r.paras[1].rows)[0].baseline, 200);

    EXPECT_EQ(r.paras[3].shown->text, "xy");
}

TEST(ParagraphLayout, RunStyles) {
    sp::CharProps mono;
    mono.font = "Courier New";
    sp::CharProps mono_lit = mono;
    mono_lit.highlight = sp::Highlight::Yellow;
    sp::CharProps linked;
    linked.link = "https://example.org";
    sp::CharProps red;
    red.color = sp::TextColor::of({255, 0, 0});
    sp::CharProps bold;
    bold.bold = true;
    sp::CharProps strike;
    strike.strike = true;

    auto p = para("");
    std::size_t at = 0;
    for (auto [text, props] : std::vector<std::pair<std::string, sp::CharProps>>{
             {"plain ", {}}, {"mono ", mono}, {"lit ", mono_lit}, {"link ", linked},
             {"red ", red}, {"bold ", bold}, {"gone", strike}}) {
        // Each text goes in at the running end, so the runs start at bytes 0, 6, 11, 15, 20, 24
        // and 29. The offsets in the cases below are these starts; changing a string moves all
        // that follow it.
        ASSERT_TRUE(p.insert_text(at, text, props).ok());
        at += text.size();
    }
    auto code = para("mono", "Code", mono);
    auto d = doc_of({sd::para_block(p), sd::para_block(code), P("quoted", "Quote")});
    // With the style's own colour cleared, the muted colour checked below cannot come from the
    // Quote style's character properties.
    d.styles.mut().get_mut("Quote")->chr.color.reset();
    auto r = lay_out(d, 800);
    const auto &L = look();
    struct Case {
        const char *name;
        std::size_t offset;
        std::string family;
        gui::Hsla color;
        std::optional<gui::Hsla> background;
        bool underline;
        float weight;
    };
    std::vector<Case> cases = {
        {"the document's default font shows in the editor's", 0, "DejaVu Sans", L.text, {}, false, 400},
        {"monospace gets the inline code background", 6, L.mono_family, L.text, L.code_background, false, 400},
        {"a highlight wins over the code background", 11, L.mono_family, L.text, gui::rgb(0xFFFF00), false, 400},
        {"links in the link colour, underlined", 15, "DejaVu Sans", L.link, {}, true, 400},
        {"the run's own colour", 20, "DejaVu Sans", gui::rgb(0xFF0000), {}, false, 400},
        {"bold", 24, "DejaVu Sans", L.text, {}, false, 700},
    };
    for (const Case &c : cases) {
        TEST_ROW(cases, c);
        const gui::TextRun *run = run_at(r.paras[0], c.offset);
        ASSERT_TRUE(run) << c.name;
        EXPECT_EQ(run->font.family, c.family) << c.name;
        EXPECT_EQ(run->color, c.color) << c.name;
        EXPECT_EQ(run->background, c.background) << c.name;
        EXPECT_EQ(run->underline.has_value(), c.underline) << c.name;
        EXPECT_EQ(run->font.weight, c.weight) << c.name;
    }
    EXPECT_TRUE(run_at(r.paras[0], 30)->strikethrough);
    const gui::TextRun *in_code = run_at(r.paras[1], 0);
    EXPECT_EQ(in_code->font.family, L.mono_family);
    EXPECT_FALSE(in_code->background) << "no inline code background inside a code paragraph";
    EXPECT_EQ(run_at(r.paras[2], 0)->color, L.muted) << "quotes are muted";
    EXPECT_EQ(r.paras[2].text_x, 14);
}

TEST(ParagraphLayout, SpellingAndMarkedText) {
    auto d = doc_of({P("one two three"), P("four five")});
    // Misspelled ranges are looked up by the paragraph's whole text; bytes 4 to 7 are "two".
    Spelling spelling{{"one two three", {{4, 7}}}};
    // The marked text runs on into the next paragraph: only its first part is marked.
    Marked marked{{0}, 8, SIZE_MAX};
    auto r = lay_out(d, 800, {}, marked, spelling);
    const gui::TextRun *wrong = run_at(r.paras[0], 5);
    ASSERT_TRUE(wrong && wrong->underline);
    EXPECT_TRUE(wrong->underline->wavy);
    EXPECT_EQ(wrong->underline->color, look().spelling);
    EXPECT_FALSE(run_at(r.paras[0], 1)->underline);
    // The mark starts at 8 and its end lies far past the 13 bytes of text, so it covers "three" up
    // to the paragraph's end.
    const gui::TextRun *m = run_at(r.paras[0], 10);
    ASSERT_TRUE(m && m->underline);
    EXPECT_FALSE(m->underline->wavy);
    EXPECT_FALSE(run_at(r.paras[1], 1)->underline) << "the second paragraph is not marked";
}

TEST(ParagraphLayout, CacheKeepsUntouchedParagraphs) {
    std::vector<sd::BlockRef> blocks;
    for (int i = 0; i < 6; ++i)
        blocks.push_back(P("paragraph number " + std::to_string(i) + " with some words"));
    scribola_engine::Session s(doc_of(blocks));
    auto first = lay_out(s.document, 300);

    s.selection = scribola_engine::session::Selection::caret(sd::Pos::body(2, 3));
    ASSERT_TRUE(s.run("text.insert", jsonkit::Value(jsonkit::Object{{"text", "x"}})).ok());
    // The shaping counter runs on across passes, so only the difference around this one tells what
    // it cost.
    auto before = ts().stats().shaped;
    auto typed = lay_out(s.document, 300, first.cache);
    auto shaped = ts().stats().shaped - before;
    for (std::size_t i = 0; i < typed.paras.size(); ++i) {
        bool same = typed.paras[i].rows == first.paras[i].rows;
        // Equal pointers mean the rows were taken over from the first pass; only paragraph 2,
        // which got the "x", may have new ones.
        EXPECT_EQ(same, i != 2) << "paragraph " << i;
    }
    EXPECT_GT(shaped, 0u);
    // The first pass's entry for the old text of paragraph 2 is not carried along, otherwise there
    // would be seven.
    EXPECT_EQ(typed.cache.size(), 6u) << "the cache holds what the pass used";

    // This pass and the ones below start from typed.cache and change one input each, so a rebuilt
    // paragraph can be put down to that input.
    auto wider = lay_out(s.document, 320, typed.cache);
    auto other_look = look();
    other_look.link = gui::rgb(0x00FF00);
    auto relooked = lay_out(s.document, 300, typed.cache, {}, {}, other_look);
    auto bolder = look();
    bolder.ui_family.weight = 500;
    auto reweighted = lay_out(s.document, 300, typed.cache, {}, {}, bolder);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NE(wider.paras[i].rows, typed.paras[i].rows) << "a new width rebuilds " << i;
        EXPECT_NE(relooked.paras[i].rows, typed.paras[i].rows) << "a new look rebuilds " << i;
        EXPECT_NE(reweighted.paras[i].rows, typed.paras[i].rows) << "a new font rebuilds " << i;
    }
    // Marks and cell overrides are part of the key.
    auto marked = lay_out(s.document, 300, typed.cache, Marked{{4}, 0, 3});
    EXPECT_NE(marked.paras[4].rows, typed.paras[4].rows);
    EXPECT_EQ(marked.paras[3].rows, typed.paras[3].rows);

    Pass pass;
    pass.doc = &s.document;
    pass.look = look();
    const auto &p0 = *s.document.body[0]->para();
    layout_paragraph(pass, p0, {0}, ts(), 0, 300);
    // Entries built by the first call become the ones the second can look up. The cache is then
    // reset explicitly, because a moved-from container has no guaranteed content.
    pass.previous = std::move(pass.cache);
    pass.cache = {};
    sp::CharProps cell;
    cell.bold = true;
    pass.cell_text = cell;
    layout_paragraph(pass, p0, {0}, ts(), 0, 300);
    // Both calls append to the same pass, so paras[0] is the layout without overrides and paras[1]
    // the one with bold cell text.
    EXPECT_NE(pass.paras[1].rows, pass.paras[0].rows) << "cell overrides change the key";
    // A hit would move the entry out of previous, so a size still at 1 shows that the lookup
    // missed.
    EXPECT_EQ(pass.previous.size(), 1u) << "the entry without overrides was not taken";
}

} // namespace
