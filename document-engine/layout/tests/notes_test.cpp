// Footnotes on the small pages of round metrics: the room they take beside
// the lines citing them, splitting, numbering, separators and clipping.
#include "../src/page/notes_lines.hpp"
#include "../src/page/notes_numbers.hpp"
#include "../src/page/page_ops.hpp"
#include "round_page.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_doc/table.hpp"
#include "scribola_layout/contour.hpp"
#include "scribola_layout/page.hpp"
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

using namespace scribola_layout;
using scribola_doc::Block;
using scribola_doc::BlockRef;
using scribola_doc::Blocks;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::PartKind;
using scribola_doc::SectionProps;
using scribola_doc::StoryRef;

namespace {

Blocks note_story(int lines) {
    Blocks b;
    b.push_back(BlockRef(Block(round_page::para(lines))));
    return b;
}

// A paragraph of `lines` round lines whose first word cites `note`.
Paragraph citing(int lines, std::uint32_t note, bool endnote = false) {
    Paragraph p = round_page::para(lines);
    InlineObject::NoteRef ref;
    ref.id = note;
    ref.kind = endnote ? scribola_doc::para::NoteKind::Endnote : scribola_doc::para::NoteKind::Footnote;
    (void)p.insert_object(2, InlineObject(ref), round_page::chars());
    return p;
}

// (page, first line, end line) of every stretch of a note story's lines.
std::vector<round_page::Stretch> note_stretches(const DocLayout &d, std::uint32_t id) {
    std::vector<round_page::Stretch> out;
    for (std::size_t pi = 0; pi < d.pages.size(); ++pi)
        for (const auto &item : d.pages[pi].items)
            if (const auto *l = std::get_if<Placed::Lines>(&item.v); l && l->story == StoryRef::part(id))
                out.emplace_back(pi, l->first, l->end);
    return out;
}

} // namespace

TEST(Footnotes, ALineTakesItsNoteAlongOrKeepsItsFirstLines) {
    struct Case {
        const char *name;
        int before, note_lines;
        std::vector<round_page::Stretch> text, note;
    };
    // Pages hold eight lines (50 to 150); the citing paragraph has two.
    const Case cases[] = {
        // At 122 the line and a three-line note (with the 12 pt separator)
        // cannot share the page, not even the note's first line: both move.
        {"moves", 6, 3, {{1, 0, 2}}, {{1, 0, 3}}},
        // At 98 the line stays with the note's first two lines; it ends the
        // part, and the note's last line waits for the next page.
        {"splits", 4, 3, {{0, 0, 1}, {1, 1, 2}}, {{0, 0, 2}, {1, 2, 3}}},
        // Room for the whole note: nothing moves.
        {"fits", 2, 2, {{0, 0, 2}}, {{0, 0, 2}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        round_page::Env e;
        const auto note = e.doc.add_part(PartKind::Footnote, note_story(c.note_lines));
        e.add(round_page::para(c.before));
        Paragraph p = citing(2, note);
        p.props.widow_control = false;
        e.add(std::move(p));
        const auto d = e.run();
        EXPECT_EQ(round_page::stretches(d, 1), c.text);
        EXPECT_EQ(note_stretches(d, note), c.note);
        // Notes sit below the text of their page.
        for (const auto &[pi, first, end] : note_stretches(d, note)) {
            float text_bottom = 0, note_top = 1e9f;
            for (const auto &item : d.pages[pi].items)
                if (const auto *l = std::get_if<Placed::Lines>(&item.v)) {
                    const auto [top, bottom] = std::pair(l->y, l->y + 12.0f * float(l->end - l->first));
                    if (l->story.is_body) text_bottom = std::max(text_bottom, bottom);
                    else note_top = std::min(note_top, top);
                }
            EXPECT_LE(text_bottom, note_top);
        }
    }
}

TEST(Footnotes, EndnotesTakeNoRoomFromTheColumn) {
    round_page::Env e;
    const auto note = e.doc.add_part(PartKind::Endnote, note_story(3));
    e.add(round_page::para(6));
    e.add(citing(2, note, true));
    const auto d = e.run();
    EXPECT_EQ(round_page::stretches(d, 1), (std::vector<round_page::Stretch>{{0, 0, 2}}));
}

TEST(Footnotes, NumbersFollowTheSectionsRules) {
    using scribola_doc::section::NoteRestart;
    struct Case {
        const char *name;
        NoteRestart restart;
        NotePages pages;
        std::vector<std::uint32_t> numbers; // of notes 1 to 4 (notes 1, 2 in section 0; 3, 4 in section 1)
    };
    const Case cases[] = {
        {"continuous", NoteRestart::Continuous, {}, {5, 6, 7, 8}},
        {"each section", NoteRestart::EachSect, {}, {5, 6, 5, 6}},
        // Pages unknown on the first pass: as if continuous.
        {"each page, first pass", NoteRestart::EachPage, {}, {5, 6, 7, 8}},
        {"each page", NoteRestart::EachPage, {{1, 0}, {2, 0}, {3, 1}, {4, 1}}, {5, 6, 5, 6}},
        // A note whose page is unknown continues; the next known one restarts.
        {"each page, one unknown", NoteRestart::EachPage, {{1, 0}, {3, 1}, {4, 1}}, {5, 6, 5, 6}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        round_page::Env e;
        std::vector<std::uint32_t> ids;
        for (int i = 0; i < 4; ++i) ids.push_back(e.doc.add_part(PartKind::Footnote, note_story(1)));
        ASSERT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3, 4}));
        const auto end_id = e.doc.add_part(PartKind::Endnote, note_story(1));
        SectionProps s = round_page::small_page();
        s.footnote_pr.num_restart = c.restart;
        s.footnote_pr.num_start = 5;
        e.add(citing(1, 1)).add(citing(1, 2));
        e.end_section(s);
        e.add(citing(1, 3)).add(citing(1, end_id, true)).add(citing(1, 4));
        e.doc.last_section = s;
        const auto map = fields::number_notes(e.doc, c.pages);
        std::vector<std::uint32_t> got;
        for (auto id : ids) got.push_back(map->count(id) ? map->at(id).number : 0);
        EXPECT_EQ(got, c.numbers);
        // Endnotes count on their own, from their own start, in lower roman.
        ASSERT_TRUE(map->count(end_id));
        EXPECT_EQ(map->at(end_id).number, 1u);
        EXPECT_EQ(map->at(end_id).ordinal, 1u);
        EXPECT_EQ(map->at(end_id).format, scribola_doc::NumFormat::LowerRoman);
        EXPECT_EQ(map->at(4).ordinal, 4u);
    }
    // A format that neither the section nor the document's note settings
    // give is the document's format for that kind of note.
    round_page::Env e;
    const auto foot = e.doc.add_part(PartKind::Footnote, note_story(1));
    const auto end = e.doc.add_part(PartKind::Endnote, note_story(1));
    e.add(citing(1, foot)).add(citing(1, end, true));
    e.doc.settings.mut().footnote_format = scribola_doc::NumFormat::UpperRoman;
    e.doc.settings.mut().endnote_format = scribola_doc::NumFormat::UpperLetter;
    fields::FieldCtx ctx;
    ctx.note_numbers = fields::number_notes(e.doc, {});
    EXPECT_EQ(ctx.note_mark(foot, scribola_doc::NumFormat::Decimal), "I");
    EXPECT_EQ(ctx.note_mark(end, scribola_doc::NumFormat::Decimal), "A");
}

TEST(Footnotes, ReferencesInTextOffThePageGetNoNumber) {
    // Notes 1 and 3 stand in plain text, 2 in a tracked deletion, 4 in the
    // old place of a move; each flag keeps its kind of text off the page.
    struct Case {
        const char *name;
        bool hide_deleted, hide_moved;
        std::vector<std::uint32_t> numbers; // 0: no entry
    };
    const Case cases[] = {
        {"all shown", false, false, {1, 2, 3, 4}},
        {"deletions hidden", true, false, {1, 0, 2, 3}},
        {"moves hidden", false, true, {1, 2, 3, 0}},
        {"both hidden", true, true, {1, 0, 2, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        round_page::Env e;
        auto &revisions = e.doc.revisions.mut();
        revisions.push_back({scribola_doc::Revision::Kind::Delete, "a", "", std::nullopt});
        revisions.push_back({scribola_doc::Revision::Kind::Delete, "a", "", std::string("move1")});
        std::vector<std::uint32_t> ids;
        for (std::uint32_t i = 0; i < 4; ++i) {
            ids.push_back(e.doc.add_part(PartKind::Footnote, note_story(1)));
            Paragraph p = round_page::para(1);
            InlineObject::NoteRef ref;
            ref.id = ids.back();
            auto props = round_page::chars();
            if (i == 1) props.del = 0u;
            if (i == 3) props.del = 1u;
            (void)p.insert_object(2, InlineObject(ref), props);
            e.add(std::move(p));
        }
        const auto map = fields::number_notes(e.doc, {}, c.hide_deleted, c.hide_moved);
        std::vector<std::uint32_t> got;
        for (auto id : ids) got.push_back(map->count(id) ? map->at(id).number : 0);
        EXPECT_EQ(got, c.numbers);
    }
}

TEST(Footnotes, NumberingStartsWithinItsBounds) {
    for (const auto &[start, first] : {std::pair<std::uint32_t, std::uint32_t>{0, 1}, {40000, 32767}, {7, 7}}) {
        round_page::Env e;
        const auto note = e.doc.add_part(PartKind::Footnote, note_story(1));
        e.add(citing(1, note));
        e.doc.last_section.mut().footnote_pr.num_start = start;
        const auto map = fields::number_notes(e.doc, {});
        ASSERT_TRUE(map->count(note));
        EXPECT_EQ(map->at(note).number, first) << start;
    }
}

TEST(Footnotes, TheDocumentsEachPageRuleRestartsThemOnEveryPage) {
    // The sections leave the rule to the document: the first note of page 2
    // is numbered 1 again.
    round_page::Env e;
    const auto a = e.doc.add_part(PartKind::Footnote, note_story(1));
    const auto b = e.doc.add_part(PartKind::Footnote, note_story(1));
    e.doc.settings.mut().footnote_pr.num_restart = scribola_doc::section::NoteRestart::EachPage;
    Paragraph on_two = citing(1, b);
    on_two.props.page_break_before = true;
    e.add(citing(1, a)).add(std::move(on_two));
    const auto d = e.run();
    ASSERT_GE(d.pages.size(), 2u);
    const auto &l = round_page::stretch(d, 1);
    ASSERT_FALSE(l.layout->inline_texts.empty());
    EXPECT_EQ(l.layout->inline_texts.front().text, "1");
}

TEST(Footnotes, TheDocumentsPlaceForThemHoldsWhereSectionsSetNone) {
    using scribola_doc::section::NotePosition;
    for (const auto &[pos, beneath] : {std::pair{NotePosition::PageBottom, false}, {NotePosition::BeneathText, true}}) {
        round_page::Env e;
        const auto note = e.doc.add_part(PartKind::Footnote, note_story(1));
        e.doc.settings.mut().footnote_pr.pos = pos;
        e.add(citing(1, note));
        const auto d = e.run();
        float y = -1;
        for (const auto &item : d.pages[0].items)
            if (const auto *l = std::get_if<Placed::Lines>(&item.v); l && l->story == StoryRef::part(note)) y = l->y;
        ASSERT_GE(y, 0);
        // The page's text ends at 62 and its body at 150.
        if (beneath) EXPECT_LT(y, 100);
        else EXPECT_GT(y, 100);
    }
}

TEST(Footnotes, MarksShowTheirNumbers) {
    round_page::Env e;
    const auto a = e.doc.add_part(PartKind::Footnote, note_story(1));
    const auto b = e.doc.add_part(PartKind::Footnote, note_story(1));
    e.add(citing(1, a)).add(citing(1, b));
    const auto d = e.run();
    const auto &l = round_page::stretch(d, 1);
    ASSERT_FALSE(l.layout->inline_texts.empty());
    EXPECT_EQ(l.layout->inline_texts.front().text, "2");
}

TEST(PlacedLists, TopsAndClipping) {
    auto lines = std::make_shared<para::ParaLayout>();
    for (int i = 0; i < 5; ++i) {
        para::Line line;
        line.top = 12.0f * float(i), line.height = 12;
        lines->lines.push_back(line);
    }
    auto text = [&](float y) { return Placed{Placed::Lines{{0}, StoryRef::body(), lines, 0, 5, 0, y}}; };
    const Placed rule{Placed::Rule{std::nullopt, 1, 1, 0, {0, 100}, {0, 10}}};
    const Placed fill{Placed::Fill{{0, 0, 0}, 0, 40, 10, 30}};
    EXPECT_FLOAT_EQ(notes::placed_top(rule), 10);
    EXPECT_FLOAT_EQ(notes::placed_top(text(7)), 7);

    // Lines keep those ending by 30.5, a rule is shortened, a fill and a
    // later text starting below go.
    auto kept = notes::clip_placed({text(0), rule, fill, text(20)}, 30);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(std::get<Placed::Lines>(kept[0].v).end, 2u);
    const auto &r = std::get<Placed::Rule>(kept[1].v);
    EXPECT_FLOAT_EQ(r.from.second, 30.5f);
    EXPECT_FLOAT_EQ(r.to.second, 10);
    // The first text keeps its first line wherever it starts.
    kept = notes::clip_placed({text(40)}, 30);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(std::get<Placed::Lines>(kept[0].v).end, 1u);
    kept = notes::clip_placed({Placed{Placed::Fill{{0, 0, 0}, 0, 20, 10, 30}}}, 30);
    EXPECT_FLOAT_EQ(std::get<Placed::Fill>(kept.at(0).v).h, 10.5f);
    // Lines running up the page start their width above their y: a 100 pt
    // line at 120 starts at 20, above the limit.
    auto wide = std::make_shared<para::ParaLayout>();
    para::Line line;
    line.height = 12, line.x_start = 0, line.x_end = 100;
    wide->lines.push_back(line);
    Placed up{Placed::Lines{{0}, StoryRef::body(), wide, 0, 1, 0, 120, 2}};
    EXPECT_FLOAT_EQ(notes::placed_top(up), 20);
    EXPECT_EQ(notes::clip_placed({text(0), up}, 50).size(), 2u);
}

// A note that fits only in part keeps its line on the page when the page's
// text leaves room for the note's first piece; lines running down the page
// reach as low as they are wide.
TEST(PlacedLists, TurnedLinesReachDownByTheirWidth) {
    auto wide = std::make_shared<para::ParaLayout>();
    para::Line line;
    line.height = 12, line.x_start = 0, line.x_end = 300;
    wide->lines.push_back(line);
    PageFlow flow;
    flow.pages.emplace_back();
    flow.first_item = 0, flow.column_top = 0, flow.body_bottom = 400;
    const std::vector<NoteBox> fresh{NoteBox{{}, 1, 100, false}};
    struct Case {
        std::uint8_t direction;
        bool stays;
    } cases[] = {{0, true}, {1, false}, {2, true}};
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        flow.pages[0].items = {Placed{Placed::Lines{{0}, StoryRef::body(), wide, 0, 1, 0, 0, c.direction}}};
        EXPECT_EQ(notes::may_split_last(flow, notes::PartNotes{}, fresh, 50), c.stays);
    }
}

TEST(PlacedLists, SeparatorMarksBecomeRules) {
    round_page::Env e;
    // A story of one paragraph holding the mark, as files carry it: a rule
    // through the middle of its line, at most 144 pt long.
    Paragraph p = round_page::para(0, "");
    (void)p.insert_object(0, InlineObject::note_separator(false), round_page::chars());
    Blocks blocks;
    blocks.push_back(BlockRef(Block(std::move(p))));
    LayoutCache cache;
    fields::FieldCtx ctx;
    ctx.document = std::shared_ptr<const scribola_doc::Document>(std::shared_ptr<const scribola_doc::Document>(), &e.doc);
    ctx.cache = &cache;
    for (const auto &[width, length] : {std::pair(100.0f, 100.0f), std::pair(300.0f, 144.0f)}) {
        SCOPED_TRACE(width);
        const auto [items, height] = notes::layout_note_separator(ctx, width, blocks);
        EXPECT_FLOAT_EQ(height, 12);
        ASSERT_EQ(items.size(), 2u);
        const auto &rule = std::get<Placed::Rule>(items[1].v);
        EXPECT_FLOAT_EQ(rule.width, 0.5f);
        EXPECT_FLOAT_EQ(rule.from.second, 6);
        EXPECT_FLOAT_EQ(rule.to.second, 6);
        EXPECT_FLOAT_EQ(rule.from.first, 0);
        EXPECT_FLOAT_EQ(rule.to.first, length);
    }
    // The mark before a word: on a right-to-left line the word stands left
    // of the mark, and the rule still spans the mark alone.
    struct Case {
        const char *name;
        bool rtl;
        float from, to;
    };
    const std::vector<Case> cases = {
        {"left to right", false, 0, 144},
        {"right to left", true, 300 - 144, 300},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        Paragraph q = round_page::para(0, "ab");
        q.props.bidi = c.rtl;
        (void)q.insert_object(0, InlineObject::note_separator(false), round_page::chars());
        Blocks story;
        story.push_back(BlockRef(Block(std::move(q))));
        const auto [items, height] = notes::layout_note_separator(ctx, 300, story);
        ASSERT_EQ(items.size(), 2u);
        const auto &rule = std::get<Placed::Rule>(items[1].v);
        EXPECT_FLOAT_EQ(rule.from.first, c.from);
        EXPECT_FLOAT_EQ(rule.to.first, c.to);
    }
}

TEST(Endnotes, FlowAtTheirSectionsEndOrTheDocumentsEnd) {
    using scribola_doc::section::NotePosition;
    round_page::Env e;
    const auto a = e.doc.add_part(PartKind::Endnote, note_story(4));
    const auto b = e.doc.add_part(PartKind::Endnote, note_story(1));
    SectionProps first = round_page::small_page();
    first.endnote_pr.pos = NotePosition::SectEnd;
    e.add(citing(6, a));
    e.end_section(first);
    e.add(citing(1, b));
    const auto d = e.run();
    // Six lines of text leave room for two lines of the first endnote; the
    // rest goes to the top of the next page, before the second section opens
    // its own page; the second endnote follows that section's text.
    EXPECT_EQ(note_stretches(d, a), (std::vector<round_page::Stretch>{{0, 0, 2}, {1, 2, 4}}));
    ASSERT_EQ(d.pages.size(), 3u);
    EXPECT_EQ(note_stretches(d, b), (std::vector<round_page::Stretch>{{2, 0, 1}}));
    const auto &after = std::get<Placed::Lines>(d.pages[1].items.back().v);
    EXPECT_FLOAT_EQ(after.y, 50);
    EXPECT_EQ(round_page::stretches(d, 1), (std::vector<round_page::Stretch>{{2, 0, 1}}));
    for (const auto &item : d.pages[2].items)
        if (const auto *l = std::get_if<Placed::Lines>(&item.v); l && l->story == StoryRef::part(b)) {
            EXPECT_FLOAT_EQ(l->y, 62);
        }
}

TEST(Footnotes, CarriedNotesStopAfterTenThousandPages) {
    // A body of 36 pt holds the separator and two note lines a page: a note
    // of 20,100 lines carries on over pages of its own, which stop after
    // 10,000. Each page's note lines stand inside its body.
    round_page::Env e;
    SectionProps s = round_page::small_page();
    s.page_h = 136;
    e.doc.last_section = s;
    const auto id = e.doc.add_part(PartKind::Footnote, note_story(20100));
    e.add(citing(1, id));
    const auto d = e.run();
    EXPECT_EQ(d.pages.size(), 1u + 10000u);
    const auto parts = note_stretches(d, id);
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(std::get<0>(parts.back()), 10000u);
    EXPECT_LT(std::get<2>(parts.back()), 20100u);
    for (std::size_t pi : {std::size_t(1), std::size_t(5000), std::size_t(10000)})
        for (const auto &item : d.pages[pi].items)
            if (const auto *l = std::get_if<Placed::Lines>(&item.v)) {
                EXPECT_GE(l->y, d.pages[pi].body.y);
                EXPECT_LE(pageflow::extent(item).second, d.pages[pi].body.y + d.pages[pi].body.height + 0.01f);
            }
}

TEST(Footnotes, ALastPageAlignedToItsFootIsAlignedOnceBeforeItsNotesCarryOn) {
    // The last page's text stands on its notes, whose remainder carries on
    // to a page of its own; opening that page leaves the last one as it is.
    for (const auto valign : {scribola_doc::section::SectionVAlign::Bottom, scribola_doc::section::SectionVAlign::Center}) {
        SCOPED_TRACE(int(valign));
        round_page::Env e;
        SectionProps s = round_page::small_page();
        s.valign = valign;
        e.doc.last_section = s;
        const auto id = e.doc.add_part(PartKind::Footnote, note_story(12));
        e.add(citing(1, id));
        const auto d = e.run();
        ASSERT_EQ(d.pages.size(), 2u);
        const auto &pg = d.pages[0];
        float text_bottom = 0, note_top = 1e9f;
        for (const auto &item : pg.items) {
            EXPECT_LE(pageflow::extent(item).second, pg.body.y + pg.body.height + 0.01f);
            if (const auto *l = std::get_if<Placed::Lines>(&item.v)) {
                if (l->story.is_body) text_bottom = std::max(text_bottom, pageflow::extent(item).second);
                else note_top = std::min(note_top, l->y);
            }
        }
        EXPECT_LE(text_bottom, note_top);
    }
}

// The notes' fingerprint: the count (64 bits), then per note by id its id
// and number (32 bits each) and its format widened to 64 bits.
TEST(Footnotes, FingerprintOfTheNumbers) {
    std::map<std::uint32_t, fields::NoteNum> map;
    map[7] = fields::NoteNum{0, 2, 2, scribola_doc::NumFormat::LowerRoman};
    map[3] = fields::NoteNum{0, 1, 1, scribola_doc::NumFormat::Decimal};
    std::vector<std::uint8_t> b;
    auto put = [&](std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back(std::uint8_t(v >> (8 * i)));
    };
    put(2, 8);
    for (const auto& [id, n] : map) {
        put(id, 4);
        put(n.number, 4);
        put(std::uint64_t(n.format), 8);
    }
    EXPECT_EQ(fields::notes_fingerprint(map), contour::siphash13(b.data(), b.size()));
}

TEST(Footnotes, ALineCitingANoteKeepsItsWholeSpacingAtTheFoot) {
    // A double-spaced line at the foot of the page may hang its extra
    // spacing below the bottom, but not when it brings a note: then its full
    // height must fit above the note area (here the rule's 6.17 pt + 12 pt),
    // the line standing 4 pt below the lines above it.
    struct Case {
        const char *name;
        int before; // exact 12 pt lines above it
        bool cite;
        std::size_t page;
    };
    const Case cases[] = {
        {"room for the note and the whole line", 4, true, 0},
        {"only the ink fits above the note area", 5, true, 1},
        {"no note: only the ink must fit", 5, false, 0},
        {"no note, hanging below the bottom", 7, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        round_page::Env e;
        const auto note = e.doc.add_part(PartKind::Footnote, note_story(1));
        e.add(round_page::para(c.before));
        Paragraph p = round_page::para(0, "abcd");
        if (c.cite) {
            InlineObject::NoteRef ref;
            ref.id = note;
            ref.kind = scribola_doc::para::NoteKind::Footnote;
            (void)p.insert_object(2, InlineObject(ref), round_page::chars());
        }
        p.props.line_spacing = scribola_doc::props::LineSpacing::multiple(2.0f);
        p.props.space_before = 4;
        e.add(p);
        const auto d = e.run();
        const auto st = round_page::stretches(d, 1);
        ASSERT_EQ(st.size(), 1u);
        EXPECT_EQ(std::get<0>(st[0]), c.page);
        if (c.cite) {
            EXPECT_EQ(note_stretches(d, note), (std::vector<round_page::Stretch>{{c.page, 0, 1}}));
        }
    }
}

// Notes beneath the text start below the body's text: a text box's lines
// lower on the page do not push them down.
TEST(Footnotes, BeneathTheTextTheyStartBelowTheBodysText) {
    auto one = std::make_shared<para::ParaLayout>();
    para::Line line;
    line.height = 12;
    one->lines.push_back(line);
    PageFlow flow;
    flow.pages.emplace_back();
    flow.pages[0].items = {Placed{Placed::Lines{{0}, StoryRef::body(), one, 0, 1, 0, 88}},
                           Placed{Placed::Lines{{0}, StoryRef::part(9), one, 0, 1, 0, 400}}};
    flow.first_item = 0, flow.column_top = 0;
    flow.page_notes_beneath = true;
    flow.body_bottom = 1000, flow.bottom = 1000 - 32;
    flow.notes.push_back(NoteBox{{}, 1, 20, false});
    place_notes(flow);
    const auto &rule = std::get<Placed::Rule>(flow.pages[0].items.at(2).v);
    EXPECT_FLOAT_EQ(rule.from.second, 100 + notes::SEPARATOR_GAP + 0.25f);
}

TEST(Footnotes, BeneathTheTextTheyStartBelowATablesCellBoxes) {
    // The page's text ends with a one-row table whose cell box reaches 20 pt
    // below its text (the cell's bottom margin): the note area starts below
    // the box, not inside the row.
    round_page::Env e;
    const auto note = e.doc.add_part(PartKind::Footnote, note_story(1));
    e.doc.settings.mut().footnote_pr.pos = scribola_doc::section::NotePosition::BeneathText;
    e.add(citing(1, note));
    scribola_doc::Table t = scribola_doc::Table::new_(1, 1, 100);
    t.grid.assign(1, 100);
    t.props.cell_margins = std::array<float, 4>{0, 0, 20, 0};
    t.props.fixed = true;
    t.props.borders.reset();
    t.props.style.reset();
    t.rows[0].cells[0].blocks = Blocks{BlockRef(Block(round_page::para(1)))};
    t.rows[0].cells[0].props.borders.reset();
    e.doc.body.push_back(BlockRef(Block(std::move(t))));
    const auto d = e.run();
    ASSERT_EQ(d.pages.size(), 1u);
    float box_bottom = -1, note_top = -1, rule_y = -1;
    for (const auto &item : d.pages[0].items) {
        if (const auto *b = std::get_if<Placed::TableBox>(&item.v)) box_bottom = std::max(box_bottom, b->y + b->h);
        if (const auto *l = std::get_if<Placed::Lines>(&item.v); l && l->story == StoryRef::part(note)) note_top = l->y;
        if (const auto *r = std::get_if<Placed::Rule>(&item.v)) rule_y = r->from.second;
    }
    ASSERT_GT(box_bottom, 0);
    ASSERT_GT(note_top, 0);
    // The separator (a rule with 0.1 cm either side) and the note under it.
    EXPECT_GE(rule_y, box_bottom);
    EXPECT_GE(note_top, box_bottom + 2 * notes::SEPARATOR_GAP + 0.5f - 0.01f) << "box ends at " << box_bottom;
    EXPECT_LT(note_top, 120) << "the notes stand beneath the text, not at the foot";
}

TEST(Endnotes, AFormatThatSetsThemApartStartsThemOnAPageOfTheirOwn) {
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart);
        round_page::Env e;
        e.doc.settings.mut().endnotes_own_page = apart;
        const auto a = e.doc.add_part(PartKind::Endnote, note_story(1));
        e.add(citing(2, a));
        const auto d = e.run();
        EXPECT_EQ(note_stretches(d, a), (std::vector<round_page::Stretch>{{apart ? 1u : 0u, 0, 1}}));
        EXPECT_EQ(d.pages.size(), apart ? 2u : 1u);
    }
}

TEST(Footnotes, EachColumnOfAPageSetsItsNotesAtItsOwnFoot) {
    // Two ruled columns 45 pt wide, 10 pt apart: the first at x 50, the
    // second at x 105; a line of the round pages takes two in a column.
    round_page::Env e;
    auto &sec = e.doc.last_section.mut();
    sec.columns.count = 2, sec.columns.space = 10, sec.columns.separator = true;
    const auto a = e.doc.add_part(PartKind::Footnote, note_story(1));
    const auto b = e.doc.add_part(PartKind::Footnote, note_story(1));
    e.add(citing(1, a)).add(round_page::para(1)).add(round_page::para(1)).add(citing(1, b));
    const auto d = e.run();
    ASSERT_EQ(note_stretches(d, a).size(), 1u);
    ASSERT_EQ(note_stretches(d, b).size(), 1u);
    std::map<std::uint32_t, const Placed::Lines *> notes;
    for (const auto &item : d.pages[0].items)
        if (const auto *l = std::get_if<Placed::Lines>(&item.v); l && !l->story.is_body) notes[l->story.id] = l;
    ASSERT_TRUE(notes.count(a) && notes.count(b));
    EXPECT_FLOAT_EQ(notes[a]->x, 50);
    EXPECT_FLOAT_EQ(notes[b]->x, 105);
    // The rule between the columns ends above both notes.
    bool ruled = false;
    for (const auto &item : d.pages[0].items)
        if (const auto *r = std::get_if<Placed::Rule>(&item.v); r && r->from.first == r->to.first) {
            ruled = true;
            EXPECT_LE(r->to.second, std::min(notes[a]->y, notes[b]->y));
        }
    EXPECT_TRUE(ruled);
}

TEST(Footnotes, ANoteThatDoesNotFitItsColumnGoesOnAtTheNextColumnsFoot) {
    // Columns 45 pt wide: the citing line takes three lines, the note of
    // four round lines eight; the column's 100 pt hold the line and the
    // note's first lines, the rest stands under the second column.
    round_page::Env e;
    auto &sec = e.doc.last_section.mut();
    sec.columns.count = 2, sec.columns.space = 10;
    const auto a = e.doc.add_part(PartKind::Footnote, note_story(4));
    e.add(citing(1, a)).add(round_page::para(1)).add(round_page::para(1));
    const auto d = e.run();
    const auto parts = note_stretches(d, a);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(std::get<0>(parts[0]), 0u);
    EXPECT_EQ(std::get<0>(parts[1]), 0u);
    std::vector<float> xs;
    for (const auto &item : d.pages[0].items)
        if (const auto *l = std::get_if<Placed::Lines>(&item.v); l && l->story == StoryRef::part(a)) xs.push_back(l->x);
    EXPECT_EQ(xs, (std::vector<float>{50, 105}));
}
