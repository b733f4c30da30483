#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>

#include "support.hpp"

using namespace scribola_doc;
using support::at;
using support::text_para;

namespace {
std::vector<std::string> texts(const Document &d) {
    std::vector<std::string> out;
    for (auto &b : d.body)
        out.push_back(b->is_para() ? b->para()->text : "<table>");
    return out;
}
} // namespace

TEST(Document, NewHasOneEmptyParagraphAndALetterPage) {
    Document d = Document::new_();
    ASSERT_EQ(d.body.size(), 1u);
    EXPECT_TRUE(support::body_para(d, 0).text.empty());
    const SectionProps &s = d.last_section;
    EXPECT_EQ(s.page_w, 612);
    EXPECT_EQ(s.page_h, 792);
    EXPECT_EQ(s.margin_left, 72);
    EXPECT_EQ(s.header, 36);
    EXPECT_EQ(s.footer, 36);
    EXPECT_EQ(d.styles->styles.size(), 54u);
}

TEST(Document, FromText) {
    struct Case {
        std::string text;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"a\r\nb\n", {"a", "b", ""}},
        {"", {""}},
        {"a\r\r", {"a"}},
        {"x\ry\n\nz", {"x\ry", "", "z"}},
    };
    for (auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(texts(Document::from_text(c.text)), c.want) << c.text;
    }
}

TEST(Document, PartIds) {
    Document d = Document::new_();
    EXPECT_EQ(d.add_part(PartKind::Header, {}), 1u);
    EXPECT_EQ(d.add_part(PartKind::Footer, {}), 2u);
    EXPECT_EQ(d.parts.at(1).blocks.size(), 1u); // an empty list gets a paragraph
    Document removed_first = d;
    removed_first.parts.erase(1);
    EXPECT_EQ(removed_first.add_part(PartKind::Header, {}), 3u);
    d.parts.erase(2);
    EXPECT_EQ(d.add_part(PartKind::Header, {}), 2u);

    Document full = Document::new_();
    full.parts[UINT32_MAX] = Part{};
    full.parts[1] = Part{};
    full.parts[2] = Part{};
    EXPECT_EQ(full.add_part(PartKind::Comment, {}), 3u);
    Document gap = Document::new_();
    gap.parts[2] = Part{};
    gap.parts[UINT32_MAX] = Part{};
    EXPECT_EQ(gap.add_part(PartKind::Comment, {}), 1u);
}

TEST(Document, EnsureNonemptyFillsCaretPlaces) {
    Table inner = support::table({{"x"}});
    inner.rows[0].cells[0].blocks.clear();
    Table outer = support::table({{"a", "b"}});
    outer.rows[0].cells[0].blocks.clear();
    outer.rows[0].cells[1].blocks = {table_block(inner)};
    Document d = support::doc({table_block(outer)});
    d.parts[4] = Part{};
    d.ensure_nonempty();
    ASSERT_EQ(d.body.size(), 2u);
    const Table &t = *d.body[0]->table();
    EXPECT_EQ(t.rows[0].cells[0].blocks.size(), 1u);
    ASSERT_EQ(t.rows[0].cells[1].blocks.size(), 2u);
    // The nested table's empty cell is not visited.
    EXPECT_TRUE(t.rows[0].cells[1].blocks[0]->table()->rows[0].cells[0].blocks.empty());
    EXPECT_EQ(d.parts[4].blocks.size(), 1u);
}

// Filling after an edit looks only at the chunks the edit unshared: an empty
// cell written there is filled, a trailing table still gets its paragraph,
// and a body that shares everything is left alone.
TEST(Document, EnsureNonemptySinceFilledLooksAtEditedChunks) {
    Blocks blocks;
    for (int i = 0; i < 200; ++i)
        blocks.push_back(para_block(text_para(std::to_string(i))));
    Document d = support::doc(blocks);
    d.ensure_nonempty();
    const Blocks filled = d.body;

    d.ensure_nonempty(filled);
    EXPECT_EQ(d.body.unshared_ranges(filled).size(), 0u);

    Table t = support::table({{"a", "b"}});
    t.rows[0].cells[1].blocks.clear();
    d.body[150] = table_block(t);
    d.body.push_back(table_block(support::table({{"c"}})));
    d.ensure_nonempty(filled);
    ASSERT_EQ(d.body.size(), 202u);
    EXPECT_EQ(d.body[150]->table()->rows[0].cells[1].blocks.size(), 1u);
    EXPECT_TRUE(d.body[201]->is_para());
}

TEST(Document, NextShapeId) {
    auto shape = [](std::uint32_t id) {
        InlineObject::Shape s;
        s.extra.id = id;
        return s;
    };
    Document d = Document::new_();
    EXPECT_EQ(d.next_shape_id(), 1u);
    InlineObject::Group g, deep;
    g.children.push_back({0, 0, shape(9)});
    deep.children.push_back({0, 0, shape(50)});
    g.children.push_back({0, 0, deep});
    Paragraph p;
    ASSERT_TRUE(p.insert_object(0, shape(4), {}));
    ASSERT_TRUE(p.insert_object(0, g, {}));
    d.body = {para_block(p)};
    EXPECT_EQ(d.next_shape_id(), 10u);
}

TEST(Document, ErrorTexts) {
    EXPECT_EQ(DocError::no_story(StoryRef::part(7)).text(), "no story Part(7)");
    EXPECT_EQ(DocError::no_story(StoryRef::body()).text(), "no story Body");
    EXPECT_EQ(DocError::no_paragraph(Path{3, 0, 1, 2}).text(), "no paragraph at 3/0/1/2");
}

TEST(Paths, PathHelpers) {
    auto c = Path{2, 1, 0, 3}.cell();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->table, Path{2});
    EXPECT_EQ(c->row, 1u);
    EXPECT_EQ(c->cell, 0u);
    EXPECT_FALSE(Path{2}.cell());
    EXPECT_EQ((Path{2, 1, 0, 3}.with_last(5)), (Path{2, 1, 0, 5}));
    EXPECT_EQ(Path{}.with_last(5), Path{});
}

TEST(Paths, Lookups) {
    Document d = support::doc({para_block(text_para("p0")), table_block(support::table({{"a", "b"}})),
                          para_block(text_para("p2"))});
    EXPECT_EQ(d.block(StoryRef::body(), Path{})->para()->text, "p0");
    EXPECT_EQ(d.block(StoryRef::body(), Path{0, 0}), nullptr);
    EXPECT_EQ(d.block(StoryRef::body(), Path{0, 0, 0, 0}), nullptr);
    EXPECT_EQ(d.para_at(at({1, 0, 1, 0}, 0))->text, "b");
    EXPECT_EQ(d.para_at(at({1}, 0)), nullptr);

    auto e = d.para_mut(StoryRef::part(9), Path{0, 0, 0});
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().text(), "no paragraph at 0/0/0");
    e = d.para_mut(StoryRef::part(9), Path{0});
    EXPECT_EQ(e.error().text(), "no story Part(9)");
    EXPECT_EQ(d.para_mut(StoryRef::body(), Path{1}).error().text(), "no paragraph at 1");
    EXPECT_TRUE(d.table_mut(StoryRef::body(), Path{1}));

    auto paths = d.para_paths(StoryRef::body());
    EXPECT_EQ(paths, (std::vector<Path>{{0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {2}}));
    EXPECT_EQ(d.next_para(StoryRef::body(), Path{1, 0, 0, 0}), (Path{1, 0, 1, 0}));
    EXPECT_EQ(d.prev_para(StoryRef::body(), Path{2}), (Path{1, 0, 1, 0}));
    EXPECT_FALSE(d.next_para(StoryRef::body(), Path{1}));
    EXPECT_FALSE(d.next_para(StoryRef::body(), Path{2}));
    EXPECT_EQ(d.paragraph_count(), 4u);
    EXPECT_EQ(d.end_of(StoryRef::body()), at({2}, 2));
    EXPECT_EQ(d.start_of(StoryRef::body()), at({0}, 0));
}

TEST(Paths, WalkStopsBelowSixteenTableLevels) {
    Document d = support::doc({table_block(support::nested(16, "deep")), table_block(support::nested(17, "too")),
                          para_block(text_para(""))});
    auto paths = d.para_paths(StoryRef::body());
    auto has = [&](std::string_view t) {
        for (auto &p : paths)
            if (d.para_at({StoryRef::body(), p, 0})->text == t)
                return true;
        return false;
    };
    EXPECT_TRUE(has("deep"));
    EXPECT_FALSE(has("too"));
    EXPECT_EQ(d.paragraph_count(), paths.size());
}

TEST(Paths, Clamp) {
    Document d = support::doc({para_block(text_para("\xC3\xA9x")), para_block(text_para("ab")),
                          para_block(text_para("abc"))});
    struct Case {
        Pos in;
        Pos want;
    };
    const Case cases[] = {
        {at({0}, 1), at({0}, 0)},          {at({0}, 2), at({0}, 2)},
        {at({0}, 10), at({0}, 3)},         {at({5}, 9), at({2}, 3)},
        {at({1, 0, 0, 0}, 1), at({1}, 1)}, {at({0}, 1, StoryRef::part(3)), at({0}, 0)},
    };
    for (auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(d.clamp(c.in), c.want) << c.in.path.text();
    }
}

TEST(Sections, ListFindAndRemoveBreaks) {
    Blocks b;
    for (int i = 0; i < 7; ++i)
        b.push_back(para_block(text_para(std::to_string(i))));
    Document d = support::doc(b);
    SectionProps first, second;
    first.headers.first = 11;
    second.page_w = 500;
    d.body[1].make_mut().para()->section = first;
    d.body[4].make_mut().para()->section = second;
    auto secs = d.sections();
    ASSERT_EQ(secs.size(), 3u);
    EXPECT_EQ(secs[0].first, 1u);
    EXPECT_EQ(secs[1].first, 4u);
    EXPECT_EQ(secs[2].first, 6u);
    EXPECT_EQ(secs[2].second, &*d.last_section);
    const std::size_t want[] = {0, 0, 1, 1, 1, 2, 2};
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(d.section_index_of(i), want[i]) << i;
    EXPECT_EQ(d.section_index_of(9), 0u);
    EXPECT_EQ(d.section_mut(3).page_w, 500);
    SectionProps* last = &d.section_mut(9); // makes the shared last section this document's own
    EXPECT_EQ(last, &*d.last_section);

    EXPECT_TRUE(d.remove_section_break(1));
    EXPECT_EQ(d.section_mut(0).headers.first, 11u);
    EXPECT_FALSE(d.remove_section_break(1));
}

TEST(Insertion, InsertTextAtPositions) {
    Document d = support::doc({para_block(text_para("hello")), table_block(support::table({{"\xC3\xA9"}}))});
    auto r = d.insert_text(at({0}, 2), "abc", {});
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, at({0}, 5));
    EXPECT_EQ(support::body_para(d, 0).text, "heabcllo");
    r = d.insert_text(at({0}, 0),
                      "a\xEF\xBF\xBC"
                      "b",
                      {});
    EXPECT_EQ(r->off, 2u);
    EXPECT_EQ(d.insert_text(at({1, 0, 0, 0}, 1), "x", {}).error().text(),
              "offset 1 is not a character boundary in the paragraph");
    EXPECT_EQ(d.insert_text(at({1}, 0), "x", {}).error().text(), "no paragraph at 1");
    EXPECT_EQ(d.insert_text(at({0}, 0, StoryRef::part(9)), "x", {}).error().text(),
              "no story Part(9)");
}

TEST(Insertion, OrderAndPathsBetween) {
    Document d =
        support::doc({para_block(text_para("abc")), table_block(support::table({{"a", "b"}, {"c", "d"}})),
                 para_block(text_para("def"))});
    d.add_part(PartKind::Footnote, {});
    EXPECT_EQ(d.paths_between(at({0}, 3), at({0}, 1)), std::vector<Path>{{0}});
    auto all = d.paths_between(at({2}, 1), at({0}, 0));
    EXPECT_EQ(
        all, (std::vector<Path>{{0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 0, 0}, {1, 1, 1, 0}, {2}}));
    EXPECT_EQ(d.paths_between(at({1, 0, 1, 0}, 0), at({1, 1, 0, 0}, 0)),
              (std::vector<Path>{{1, 0, 1, 0}, {1, 1, 0, 0}}));
    EXPECT_TRUE(d.paths_between(at({0}, 0), at({0}, 0, StoryRef::part(1))).empty());
    EXPECT_TRUE(
        d.paths_between(at({0}, 0, StoryRef::part(8)), at({0}, 0, StoryRef::part(8))).empty());
    EXPECT_EQ(d.para_paths_in(at({0}, 3), at({1, 0, 0, 0}, 0)), std::vector<Path>{{0}});
    EXPECT_EQ(d.para_paths_in(at({2}, 0), at({2}, 0)), std::vector<Path>{{2}});

    auto [s, e] = edit::ordered(at({3}, 50), at({3, 0, 0, 0}, 0));
    EXPECT_EQ(s, at({3}, 50));
    EXPECT_EQ(e, at({3, 0, 0, 0}, 0));
}

TEST(Insertion, TableDepthAndVisitors) {
    EXPECT_EQ(table_depth(support::table({{"a"}}).rows), 1u);
    EXPECT_EQ(table_depth(support::nested(3, "x").rows), 3u);
    EXPECT_EQ(table_depth({}), 1u);
    Block t(support::table({{"a", "b"}, {"c", "d"}}));
    std::string seen;
    for_each_para(t, [&](const Paragraph &p) { seen += p.text; });
    EXPECT_EQ(seen, "abcd");
}

TEST(Insertion, MutableVisitCopiesSharedNestedTables) {
    Document d = support::doc({table_block(support::nested(3, "x")), para_block(text_para(""))});
    Document snap = d;
    for_each_para_mut(d.body[0].make_mut(), [](Paragraph &p) { p.text += "!"; });
    std::string live, old;
    for_each_para(*d.body[0], [&](const Paragraph &p) { live += p.text; });
    for_each_para(*snap.body[0], [&](const Paragraph &p) { old += p.text; });
    EXPECT_EQ(live, "x!!!");
    EXPECT_EQ(old, "x");
}

TEST(BlockEdits, InsertBlockNesting) {
    Document d = support::doc({table_block(support::table({{"a"}})), para_block(text_para(""))});
    EXPECT_TRUE(d.insert_block(StoryRef::body(), Path{0}, Block(support::table({{"x"}}))));
    auto e = d.insert_block(StoryRef::body(), Path{0}, Block(support::nested(25, "x")));
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().text(), "tables can't nest more than 24 deep");
    EXPECT_FALSE(d.insert_block(StoryRef::body(), Path{1, 0, 0, 0}, Block(support::nested(24, "x"))));
    EXPECT_TRUE(d.insert_block(StoryRef::body(), Path{1, 0, 0, 0}, Block(support::nested(23, "x"))));
    EXPECT_TRUE(d.insert_block(StoryRef::body(), Path{3}, Block(support::table({{"t"}}))));
    EXPECT_TRUE(d.body.back()->is_table());
    EXPECT_EQ(d.insert_block(StoryRef::body(), Path{5}, Block(text_para(""))).error().text(),
              "no paragraph at 5");
}

TEST(BlockEdits, RemoveBlockKeepsACaretPlace) {
    Document one = support::doc_of({"only"});
    ASSERT_TRUE(one.remove_block(StoryRef::body(), Path{0}));
    ASSERT_EQ(one.body.size(), 1u);
    EXPECT_TRUE(support::body_para(one, 0).text.empty());

    Document t = support::doc({table_block(support::table({{"a"}})), para_block(text_para("after"))});
    ASSERT_TRUE(t.remove_block(StoryRef::body(), Path{1}));
    ASSERT_EQ(t.body.size(), 2u);
    EXPECT_TRUE(t.body[0]->is_table());
    EXPECT_TRUE(support::body_para(t, 1).text.empty());

    Document mid = support::doc_of({"a", "b", "c"});
    Document snap = mid;
    auto removed = mid.remove_block(StoryRef::body(), Path{1});
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->para()->text, "b");
    EXPECT_EQ(texts(mid), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(texts(snap), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(mid.remove_block(StoryRef::body(), Path{2}));
}

TEST(BlockEdits, SplitParagraphAndInsertObject) {
    Document d = support::doc_of({"hello", "\xC3\xA9"});
    auto r = d.split_paragraph(at({0}, 0));
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, at({1}, 0));
    EXPECT_EQ(texts(d), (std::vector<std::string>{"", "hello", "\xC3\xA9"}));
    r = d.split_paragraph(at({1}, 5));
    EXPECT_EQ(texts(d), (std::vector<std::string>{"", "hello", "", "\xC3\xA9"}));
    EXPECT_FALSE(d.split_paragraph(at({3}, 1)));
    EXPECT_EQ(d.body.size(), 4u);

    auto o = d.insert_object(at({1}, 5), InlineObject::FieldEnd{}, {});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->off, 8u);
    EXPECT_FALSE(d.insert_object(at({3}, 1), InlineObject::FieldEnd{}, {}));
    EXPECT_EQ(support::body_para(d, 3).text, "\xC3\xA9");
}

TEST(BlockEdits, SetStory) {
    Document d = Document::new_();
    auto id = d.add_part(PartKind::Footnote, {para_block(text_para("n"))});
    ASSERT_TRUE(d.set_story(StoryRef::part(id), {}));
    EXPECT_EQ(d.parts[id].blocks.size(), 1u);
    EXPECT_EQ(d.set_story(StoryRef::part(9), {}).error().text(), "no story Part(9)");
}

TEST(BlockEdits, VisitControlsSkipsTooDeepTables) {
    Paragraph p = support::marked("[x]");
    Table deep = support::nested(17, "");
    Table shallow = support::nested(16, "");
    // Put a control into the innermost cell of each.
    auto innermost = [&](Table &t) -> Cell & {
        Table *cur = &t;
        while (cur->rows[0].cells[0].blocks[0]->is_table())
            cur = cur->rows[0].cells[0].blocks[0].make_mut().table();
        return cur->rows[0].cells[0];
    };
    innermost(deep).blocks = {para_block(p)};
    innermost(shallow).blocks = {para_block(p)};
    std::size_t n = 0;
    visit_controls({table_block(deep)}, [&](const ContentControl &) { ++n; });
    EXPECT_EQ(n, 0u);
    visit_controls({table_block(shallow), para_block(p)}, [&](const ContentControl &) { ++n; });
    EXPECT_EQ(n, 2u);
}

TEST(FormattingEdits, FormatRangeWithTheMarkRule) {
    auto make = [] { return support::doc_of({"zero", "one1", "two2", "three"}); };
    auto boldify = [](CharProps &c) { c.bold = true; };
    {
        Document d = make();
        ASSERT_TRUE(d.format_range(at({3}, 2), at({1}, 2), boldify));
        EXPECT_EQ(support::body_para(d, 1).runs.size(), 2u);
        EXPECT_FALSE(support::body_para(d, 1).mark.bold);
        EXPECT_EQ(support::body_para(d, 2).runs[0].props.bold, true);
        EXPECT_EQ(support::body_para(d, 2).mark.bold, true);
        EXPECT_EQ(support::body_para(d, 3).runs[0].props.bold, true);
        EXPECT_EQ(support::body_para(d, 3).runs[0].len, 2u);
        EXPECT_FALSE(support::body_para(d, 3).mark.bold);
    }
    {
        Document d = make();
        ASSERT_TRUE(d.format_range(at({1}, 2), at({3}, 5), boldify));
        EXPECT_EQ(support::body_para(d, 3).mark.bold, true);
    }
    {
        Document d = support::doc_of({""});
        ASSERT_TRUE(d.format_range(at({0}, 0), at({0}, 0), boldify));
        EXPECT_EQ(support::body_para(d, 0).mark.bold, true);
    }
    {
        Document d = make();
        d.body[1].make_mut().para()->mark.style = "Hyperlink";
        d.body[2].make_mut().para()->mark.style = "Body";
        ASSERT_TRUE(d.format_range(at({1}, 0), at({2}, 4), [](CharProps &c) {
            c.link = "https://x";
            c.style = "Hyperlink";
        }));
        EXPECT_FALSE(support::body_para(d, 1).mark.link);
        EXPECT_FALSE(support::body_para(d, 1).mark.style);
        EXPECT_EQ(support::body_para(d, 2).mark.style, "Body");
        EXPECT_EQ(support::body_para(d, 2).runs[0].props.link, "https://x");
    }
    Document d = make();
    d.add_part(PartKind::Footnote, {});
    Document before = d;
    EXPECT_TRUE(d.format_range(at({0}, 0), at({0}, 0, StoryRef::part(1)), boldify));
    EXPECT_EQ(d.body, before.body);
    EXPECT_FALSE(d.format_range(at({0}, 1), at({0}, 9), boldify));
}

TEST(FormattingEdits, FormatParagraphs) {
    Document d = support::doc_of({"a", "b", "c"});
    auto center = [](ParaProps &p) { p.align = props::Align::Center; };
    auto rev = support::body_para(d, 1).rev;
    ASSERT_TRUE(d.format_paragraphs(at({1}, 0), at({0}, 1), center));
    EXPECT_EQ(support::body_para(d, 0).props.align, props::Align::Center);
    EXPECT_FALSE(support::body_para(d, 1).props.align);
    EXPECT_EQ(support::body_para(d, 1).rev, rev);
    ASSERT_TRUE(d.format_paragraphs(at({2}, 1), at({1}, 0), center));
    EXPECT_EQ(support::body_para(d, 1).props.align, props::Align::Center);
    EXPECT_NE(support::body_para(d, 1).rev, rev);
}

TEST(FormattingEdits, Restyle) {
    CharProps h1;
    h1.style = "Heading1";
    Paragraph styled = Paragraph::styled(text_para("t"), "Heading1");
    Paragraph runs = text_para("ab", h1);
    CharProps h2;
    h2.style = "Heading2";
    ASSERT_TRUE(runs.insert_text(2, "ef", h2));
    Table t = support::nested(2, "");
    t.rows[0].cells[0].blocks[0].make_mut().table()->rows[0].cells[0].blocks = {para_block(styled)};
    Table deep = support::nested(17, "");
    {
        Table *cur = &deep;
        while (cur->rows[0].cells[0].blocks[0]->is_table())
            cur = cur->rows[0].cells[0].blocks[0].make_mut().table();
        cur->rows[0].cells[0].blocks = {para_block(styled)};
    }
    Document d = support::doc({para_block(styled), para_block(runs), table_block(t), table_block(deep),
                          para_block(text_para("plain"))});
    auto hid = d.add_part(PartKind::Header, {para_block(styled)});
    Document snap = d;
    EXPECT_EQ(d.restyle("Heading1", std::string("Heading2")), 4u);
    EXPECT_EQ(support::body_para(d, 0).props.style, "Heading2");
    EXPECT_EQ(support::body_para(d, 1).runs.size(), 1u); // equal neighbours merge
    EXPECT_EQ(d.parts[hid].blocks[0]->para()->props.style, "Heading2");
    EXPECT_TRUE(d.body[4].same(snap.body[4]));
    EXPECT_TRUE(d.body[3].same(snap.body[3])); // the use 17 levels deep stays
    EXPECT_EQ(d.restyle("Heading2", std::nullopt), 4u);
    EXPECT_FALSE(support::body_para(d, 0).props.style);
    EXPECT_EQ(d.restyle("Nowhere", std::nullopt), 0u);
}

TEST(ValueSemantics, SnapshotSharesBlocksUntilWritten) {
    // Long enough that the body spans several chunks of handles.
    Blocks b;
    for (int i = 0; i < 200; ++i)
        b.push_back(para_block(text_para("p" + std::to_string(i))));
    Document d = support::doc(b);
    Document snap = d;
    auto old_rev = support::body_para(d, 150).rev;
    ASSERT_TRUE(d.insert_text(at({150}, 2), "!", {}));
    EXPECT_EQ(support::body_para(snap, 150).text, "p150");
    EXPECT_EQ(support::body_para(snap, 150).rev, old_rev);
    EXPECT_NE(support::body_para(d, 150).rev, old_rev);
    const Document &live = d;
    for (std::uint32_t i = 0; i < 200; ++i)
        EXPECT_EQ(live.body[i].same(snap.body[i]), i != 150) << i;

    // A sole owner is written in place.
    const Block *before = live.body[150].get();
    ASSERT_TRUE(d.insert_text(at({150}, 0), "x", {}));
    EXPECT_EQ(live.body[150].get(), before);
}

TEST(ValueSemantics, TableEditCopiesOnlyThePath) {
    Document d = support::doc({table_block(support::table({{"a", "b"}})), para_block(text_para(""))});
    Document snap = d;
    ASSERT_TRUE(d.insert_text(at({0, 0, 1, 0}, 1), "!", {}));
    EXPECT_FALSE(d.body[0].same(snap.body[0]));
    const Cell &live0 = d.body[0]->table()->rows[0].cells[0];
    const Cell &old0 = snap.body[0]->table()->rows[0].cells[0];
    EXPECT_TRUE(live0.blocks[0].same(old0.blocks[0]));
    EXPECT_FALSE(d.body[0]->table()->rows[0].cells[1].blocks[0].same(
        snap.body[0]->table()->rows[0].cells[1].blocks[0]));
    EXPECT_EQ(snap.body[0]->table()->rows[0].cells[1].blocks[0]->para()->text, "b");
    EXPECT_TRUE(d.body[1].same(snap.body[1]));
}

TEST(ValueSemantics, PositionOrder) {
    const Pos ordered[] = {
        at({0}, 99),
        at({3}, 5),
        at({3}, 6),
        at({3}, 50),
        at({3, 0, 0, 0}, 0),
        at({4}, 0),
        at({0}, 0, StoryRef::part(1)),
        at({0}, 0, StoryRef::part(2)),
        at({0}, 0, StoryRef::part(10)),
    };
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_TRUE(Pos::cmp(ordered[i], ordered[i + 1]) < 0) << i;
        EXPECT_TRUE(Pos::cmp(ordered[i + 1], ordered[i]) > 0) << i;
    }
    EXPECT_TRUE(Pos::cmp(at({3}, 5), at({3}, 5)) == 0);
}

TEST(ValueSemantics, RecordEquality) {
    CharProps absent, off;
    off.bold = false;
    EXPECT_FALSE(absent == off);
    CharProps a = support::bold(), b = support::bold();
    a.rare.mut().fmt_change = props::PropChange<CharProps>{1, {}};
    b.rare.mut().fmt_change = props::PropChange<CharProps>{2, {}};
    EXPECT_FALSE(a == b);
    b.rare.mut().fmt_change->rev = 1;
    EXPECT_TRUE(a == b);
    // Tables compare contents, not handles.
    Table t1 = support::table({{"a"}}), t2 = support::table({{"a"}});
    EXPECT_EQ(t1, t2);
    t2.rows[0].cells[0].props.vmerge = props::VMerge::Restart;
    EXPECT_NE(t1, t2);
    SectionProps s1, s2;
    s2.headers.even = 3;
    EXPECT_NE(s1, s2);
}

// Two documents hold the same content when every story and every record is
// equal; a fresh revision stamp or a copied but equal block does not count.
TEST(ValueSemantics, SameContent) {
    Document base = support::doc({para_block(text_para("body")), table_block(support::table({{"a", "b"}}))});
    const std::uint32_t note = base.add_part(PartKind::Footnote, {para_block(text_para("note"))});
    struct Row {
        const char *what;
        std::function<void(Document &)> change;
        bool same;
    };
    const Row rows[] = {
        {"a clone", [](Document &) {}, true},
        {"a paragraph with a fresh stamp", [](Document &d) { (*d.para_mut(StoryRef::body(), Path{0}))->touch(); },
         true},
        {"a footnote paragraph with a fresh stamp",
         [note](Document &d) { (*d.para_mut(StoryRef::part(note), Path{0}))->touch(); }, true},
        {"an equal table in a block of its own",
         [](Document &d) { d.body[1] = table_block(support::table({{"a", "b"}})); }, true},
        {"one character of the body", [](Document &d) { ASSERT_TRUE(d.insert_text(at({0}, 1), "x", {})); }, false},
        {"one character of a footnote",
         [note](Document &d) { (*d.para_mut(StoryRef::part(note), Path{0}))->text[0] = 'N'; }, false},
        {"one character in a table cell",
         [](Document &d) { ASSERT_TRUE(d.insert_text(at({1, 0, 1, 0}, 0), "x", {})); }, false},
        {"a footnote's inset", [note](Document &d) { d.parts.at(note).inset = std::array<std::uint32_t, 4>{}; },
         false},
        {"one more part", [](Document &d) { d.add_part(PartKind::Endnote, {para_block(text_para(""))}); }, false},
        {"a setting", [](Document &d) { d.settings.mut().mirror_margins = true; }, false},
        {"the last section", [](Document &d) { d.last_section.mut().page_w += 1; }, false},
    };
    for (const auto &r : rows) {
        TEST_ROW(rows, r);
        Document d = base;
        r.change(d);
        EXPECT_EQ(d.same_content(base), r.same) << r.what;
        EXPECT_EQ(base.same_content(d), r.same) << r.what;
    }
}

// A block both documents share is the same content whatever it holds, at any
// depth: a cell paragraph whose size is not a number (unequal to itself by
// value) stays equal after an edit copies the table around it, and so does a
// note separator holding it. Plain table equality still looks inside.
TEST(ValueSemantics, SharedBlocksAreTheSameContentAtEveryDepth) {
    CharProps odd;
    odd.size = std::numeric_limits<float>::quiet_NaN();
    Table t = support::table({{"", "b"}});
    t.rows[0].cells[0].blocks = Blocks{para_block(text_para("a", odd))};
    Document base = support::doc({table_block(t), para_block(text_para(""))});
    base.footnote_separators.mut().separator = Blocks{para_block(text_para("-", odd))};
    const std::uint32_t note = base.add_part(PartKind::Footnote, {table_block(t)});

    Document d = base;
    ASSERT_TRUE(d.insert_text(at({0, 0, 1, 0}, 0), "x", {}));
    ASSERT_TRUE(d.insert_text(at({0, 0, 1, 0}, 0, StoryRef::part(note)), "x", {}));
    EXPECT_FALSE(d.same_content(base));
    ASSERT_TRUE(d.delete_range(at({0, 0, 1, 0}, 0), at({0, 0, 1, 0}, 1)));
    ASSERT_TRUE(
        d.delete_range(at({0, 0, 1, 0}, 0, StoryRef::part(note)), at({0, 0, 1, 0}, 1, StoryRef::part(note))));
    d.footnote_separators.mut();
    EXPECT_TRUE(d.same_content(base));
    EXPECT_TRUE(base.same_content(d));
    EXPECT_NE(*d.body[0]->table(), *base.body[0]->table());
}

// A damaged document cannot make a chain run away: a cycle ends at the first
// box seen again, and a chain stops at 256 boxes.
TEST(TextBoxes, ChainsEndAtACycleAndAtTheirLimit) {
    Document looped = Document::new_();
    for (std::uint32_t id : {1u, 4u, 6u})
        looped.parts[id] = Part{PartKind::TextBox, {para_block(text_para("box"))}};
    looped.parts.at(1).next = 4;
    looped.parts.at(4).next = 6;
    looped.parts.at(6).next = 4;
    EXPECT_EQ(looped.text_box_chains(), (std::vector<std::vector<std::uint32_t>>{{1, 4, 6}}));

    Document line = Document::new_();
    for (std::uint32_t id = 1; id <= 300; ++id) {
        line.parts[id] = Part{PartKind::TextBox, {para_block(text_para("box"))}};
        if (id < 300)
            line.parts.at(id).next = id + 1;
    }
    const auto chains = line.text_box_chains();
    ASSERT_EQ(chains.size(), 1u);
    ASSERT_EQ(chains[0].size(), 256u);
    EXPECT_EQ(chains[0].front(), 1u);
    EXPECT_EQ(chains[0].back(), 256u);
}

TEST(TextBoxes, ChainsSizesAndAnchors) {
    Document d = Document::new_();
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 9; ++i)
        ids.push_back(d.add_part(PartKind::TextBox, {para_block(text_para("box"))}));
    // 1 -> 3 -> 5 is a chain; 2 and 4 both name 7, the smaller wins; 8 -> 9 -> 8 loops.
    d.parts.at(1).next = 3;
    d.parts.at(3).next = 5;
    d.parts.at(2).next = 7;
    d.parts.at(4).next = 7;
    d.parts.at(8).next = 9;
    d.parts.at(9).next = 8;
    EXPECT_EQ(d.text_box_chain(3), (std::vector<std::uint32_t>{1, 3, 5}));
    EXPECT_EQ(d.text_box_chain(7), (std::vector<std::uint32_t>{2, 7}));
    EXPECT_FALSE(d.text_box_chain(4));
    EXPECT_FALSE(d.text_box_chain(6));
    EXPECT_FALSE(d.text_box_chain(8));

    auto shape = [](std::uint32_t story, float w, float h) {
        InlineObject::Shape s;
        s.story = story;
        s.w = w;
        s.h = h;
        return s;
    };
    InlineObject::Group g;
    g.w = g.ch_w = 100;
    g.h = g.ch_h = 100;
    g.children.push_back({10, 10, shape(3, 40, 30)});
    Paragraph p = text_para("ab");
    ASSERT_TRUE(p.insert_object(1, shape(1, 50, 20), {}));
    ASSERT_TRUE(p.insert_object(p.text.size(), g, {}));
    // Box 5 is shown inside box 1's own story: found there, not in the body.
    Paragraph inner = text_para("");
    ASSERT_TRUE(inner.insert_object(0, shape(5, 7, 8), {}));
    d.parts.at(1).blocks = {para_block(inner)};
    // Box 6 sits in a table 17 levels deep: sized all the same, though too
    // deep for the paragraph walk that anchors a box.
    Paragraph deep = text_para("");
    ASSERT_TRUE(deep.insert_object(0, shape(6, 9, 4), {}));
    Table t = Table::new_(1, 1, 100);
    t.rows[0].cells[0].blocks = {para_block(deep)};
    for (int level = 1; level < 17; ++level) {
        Table outer = Table::new_(1, 1, 100);
        outer.rows[0].cells[0].blocks = {table_block(std::move(t)), para_block(text_para(""))};
        t = std::move(outer);
    }
    d.body = {para_block(text_para("x")), para_block(p), table_block(std::move(t)), para_block(text_para(""))};
    const auto sizes = d.text_box_sizes({1, 3, 5, 6});
    EXPECT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes.at(6), (std::pair<float, float>{9, 4}));
    EXPECT_EQ(sizes.at(1), (std::pair<float, float>{50, 20}));
    EXPECT_EQ(sizes.at(3), (std::pair<float, float>{40, 30}));
    EXPECT_EQ(sizes.at(5), (std::pair<float, float>{7, 8}));
    auto a1 = d.text_box_anchor(1);
    ASSERT_TRUE(a1);
    EXPECT_TRUE(a1->story.is_body);
    EXPECT_EQ(a1->path, Path{1});
    EXPECT_EQ(a1->off, 4u);
    auto a5 = d.text_box_anchor(5);
    ASSERT_TRUE(a5);
    EXPECT_EQ(a5->story, StoryRef::part(1));
    EXPECT_EQ(a5->off, 3u);
    EXPECT_FALSE(d.text_box_anchor(6));
}
