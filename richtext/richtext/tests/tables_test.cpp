/*
 * Checks where tables and the paragraphs in their cells end up when a whole document is laid out.
 * The tests build small documents from the shared fixtures, lay them out, and read two flat lists
 * from the result: the paragraphs in document order and the cell boxes in the order they are
 * finished. That second order matters, since a merged box comes after the boxes of its last row
 * and a nested table's box before the one around it. The last test edits one document through a
 * session and hands each result's cache to the next pass, comparing the outcome with a fresh
 * layout.
 */
#include "rt_layout_fixtures.hpp"
#include "test_peer/rows.hpp"

#include "jsonkit/value.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_formats/model.hpp"

namespace {

using namespace richtext::layout;
using namespace rtl;
namespace st = scribola_doc::table;

// Takes the boxes whose first row is the given one, in the order the layout finished them. Without
// vertical merges that is left to right.
std::vector<float> widths(const Result &r, std::size_t row) {
    std::vector<float> out;
    for (const CellBox &c : r.cells)
        if (c.row == row)
            out.push_back(c.w);
    return out;
}

TEST(TableLayout, Columns) {
    struct Case {
        const char *name;
        std::vector<float> grid;
        std::size_t cells;
        float width;
        std::vector<float> want;
    };
    // The grid gives shares, not pixels: 1, 1 and 2 make four shares of 400, so 100, 100 and 200.
    // Two entries cannot serve four cells and are ignored. A width of 10 is raised to 40 and
    // halved.
    std::vector<Case> cases = {
        {"grid proportions", {1, 1, 2}, 3, 400, {100, 100, 200}},
        {"a grid without widths: equal columns", {0, 0, 0}, 3, 300, {100, 100, 100}},
        {"a grid of another column count: equal columns", {5, 5}, 4, 400, {100, 100, 100, 100}},
        {"narrower than 40: laid out 40 wide", {}, 2, 10, {20, 20}},
        {"a span past the model's 63 columns", {}, 1, 630, {630}},
    };
    for (const Case &c : cases) {
        TEST_ROW(cases, c);
        auto t = table_of({std::vector<std::string>(c.cells, "x")}, c.grid);
        // A span that fits in 32 unsigned bits but is far beyond any real column count. The single
        // cell must still come out as wide as the table.
        if (c.cells == 1)
            t.rows[0].cells[0].props.span = 4'000'000'000u;
        auto r = lay_out(doc_of({sd::table_block(t)}), c.width);
        EXPECT_EQ(widths(r, 0), c.want) << c.name;
        ASSERT_EQ(r.paras.size(), c.cells) << c.name;
        EXPECT_EQ(r.paras[0].text_x, 6) << c.name << ": cells are padded by 6";
        EXPECT_EQ(r.paras[0].top, 3) << c.name << ": and by 3 above";
        // A path names the block in the body, the row, the cell and the block inside the cell, so
        // the last paragraph of three cells is at 0, 0, 2, 0.
        EXPECT_EQ(r.paras.back().path, (BlockPath{0, 0, std::uint32_t(c.cells - 1), 0})) << c.name;
    }
}

TEST(TableLayout, RowHeightsAndSpans) {
    auto t = table_of({{"short", "a long text that wraps over several rows in its narrow cell"},
                       {"x", "y"}},
                      {1, 1});
    // The first cell of the second row takes over both columns, so the second cell has to go, or
    // the row would cover three columns of a grid of two.
    t.rows[1].cells[0].props.span = 2;
    t.rows[1].cells.pop_back();
    auto r = lay_out(doc_of({sd::table_block(t), P("after", "Heading1")}), 200);
    ASSERT_EQ(r.cells.size(), 3u);
    const CellBox &a = r.cells[0], &b = r.cells[1], &wide = r.cells[2];
    EXPECT_EQ(a.h, b.h) << "the shorter cell is stretched to the row";
    EXPECT_EQ(r.paras[0].top, 3) << "its text stays at the top";
    EXPECT_GT(r.paras[1].height, r.paras[0].height);
    // The taller cell sets the row's height: its text plus 3 of padding above and 3 below.
    EXPECT_EQ(a.h, r.paras[1].height + 6);
    EXPECT_EQ(wide.y, a.y + a.h);
    EXPECT_EQ(wide.w, 200);
    EXPECT_EQ(r.paras.back().top, wide.y + wide.h)
        << "a paragraph after a table gets no space before, even a heading";
}

TEST(TableLayout, VerticalMerge) {
    // With shares of 1 and 3 in a width of 120, the merged column is only 30 wide. The long text
    // therefore wraps into more height than three short rows would give it.
    auto t = table_of({{"merged over three rows with a lot of text in it to wrap", "a"},
                       {"", "b"},
                       {"", "c"},
                       {"z", "d"}},
                      {1, 3});
    // Restart opens the merge and each Continue below extends it by a row. The fourth row has
    // neither, so "z" gets a box of its own.
    t.rows[0].cells[0].props.vmerge = st::VMerge::Restart;
    t.rows[1].cells[0].props.vmerge = st::VMerge::Continue;
    t.rows[2].cells[0].props.vmerge = st::VMerge::Continue;
    auto r = lay_out(doc_of({sd::table_block(t)}), 120);
    const CellBox *merged = nullptr;
    std::vector<const CellBox *> right;
    for (const CellBox &c : r.cells) {
        if (c.row == 0 && c.col == 0)
            merged = &c;
        if (c.col == 1)
            right.push_back(&c);
    }
    ASSERT_TRUE(merged);
    ASSERT_EQ(right.size(), 4u);
    EXPECT_EQ(merged->y, right[0]->y);
    EXPECT_EQ(merged->y + merged->h, right[2]->y + right[2]->h)
        << "one box from the top of its first row to the bottom of the third";
    // The height the merged text still lacks goes to the last row of the merge alone; the rows
    // before it are not stretched.
    EXPECT_EQ(right[0]->h, right[1]->h) << "the rows in between are as high as their cells";
    const ParaLayout &content = r.paras[0];
    EXPECT_GE(merged->y + merged->h, content.top + content.height + 3)
        << "the third row is tall enough for the merged content";
    // Boxes of a row come when the row ends: the merged box after row 2's.
    auto pos_of = [&](const CellBox *c) { return c - r.cells.data(); };
    EXPECT_GT(pos_of(merged), pos_of(right[2]));
    // Four paragraphs on the right, the merged one and "z"; the two continuing cells add none.
    EXPECT_EQ(r.paras.size(), 6u) << "continuing cells are not laid out";

    // Rows that skip grid columns before their first cell still merge.
    auto skip = table_of({{"top", "a"}, {"", "b"}}, {1, 1, 1});
    // Both rows leave the first of three columns empty, so their cells stand in the second and
    // third. The merge has to be matched by grid column and not by assuming that a row starts at
    // column 0.
    for (auto &row : skip.rows)
        row.props.grid_before = 1;
    skip.rows[0].cells[0].props.vmerge = st::VMerge::Restart;
    skip.rows[1].cells[0].props.vmerge = st::VMerge::Continue;
    auto r2 = lay_out(doc_of({sd::table_block(skip)}), 300);
    ASSERT_EQ(r2.cells.size(), 3u);
    // The boxes come as "a", "b" and then the merged one, which still carries the row it started
    // in.
    EXPECT_EQ(r2.cells.back().row, 0u);
    EXPECT_EQ(r2.cells.back().h, r2.cells[0].h + r2.cells[1].h);
}

TEST(TableLayout, CodeListsAndNesting) {
    // A list inside a cell starts again at its first item.
    namespace fm = scribola_formats::model;
    // The items share the same list settings, so a numbering that simply ran on would call the one
    // in the cell "3.".
    auto item = [](std::string t) {
        fm::Para p;
        p.inlines.push_back(fm::Text{std::move(t), {}});
        p.list = fm::ListInfo{1, 0, true};
        return fm::FBlock{p};
    };
    fm::FDoc f;
    fm::FTable ft;
    fm::Cell cell;
    cell.blocks = {item("in cell")};
    ft.rows = {{cell}};
    f.blocks = {item("one"), item("two"), fm::FBlock{std::move(ft)}};
    auto d = fm::to_doc_in(f, {});
    auto r = lay_out(d, 300);
    ASSERT_GE(r.paras.size(), 3u);
    ASSERT_EQ(r.paras[2].path, (BlockPath{2, 0, 0, 0}));
    ASSERT_TRUE(r.paras[2].label);
    EXPECT_EQ(r.paras[2].label->text, "1.");

    // A table right after code starts 4 lower; nested boxes come first.
    auto inner = table_of({{"inner"}});
    auto outer = table_of({{"outer"}});
    // The outer cell now holds its paragraph as block 0 and the inner table as block 1, which is
    // the fourth number in the paths below.
    outer.rows[0].cells[0].blocks.push_back(sd::table_block(inner));
    auto r2 = lay_out(doc_of({P("code", "Code"), sd::table_block(outer)}), 300);
    const auto &code = r2.paras[0];
    ASSERT_EQ(r2.cells.size(), 2u);
    EXPECT_EQ(r2.cells[1].y, code.top + code.height + 4);
    EXPECT_EQ(r2.cells[0].path, (BlockPath{1, 0, 0, 1})) << "the inner table's box first";
    EXPECT_EQ(r2.cells[0].x, 6);
    // The inner table gets the 300 of the outer cell less 6 of padding on each side, 288.
    EXPECT_EQ(r2.cells[0].w, 300 - 12);
    EXPECT_EQ(r2.paras[2].path, (BlockPath{1, 0, 0, 1, 0, 0, 0}));

    // Code closing a cell pads that cell; the body ending in the table ends
    // at the table's bottom.
    auto closing = table_of({{"a", "b"}});
    closing.rows[0].cells[1].blocks[0] = P("code", "Code");
    auto r3 = lay_out(doc_of({sd::table_block(closing)}), 300);
    ASSERT_EQ(r3.paras.size(), 2u);
    ASSERT_EQ(r3.paras[1].kind, 4) << "a code paragraph";
    ASSERT_EQ(r3.cells.size(), 2u);
    const CellBox &last = r3.cells.back();
    // Below the code come 4 more for the end of the code and the usual 3 of padding. Taking away
    // the box's top turns that bottom edge into a height.
    EXPECT_EQ(last.h, r3.paras[1].top + r3.paras[1].height + 4 + 3 - last.y);
    EXPECT_EQ(r3.height, last.y + last.h);
}

// The boxes a pass without anything kept from before gives, box for box.
void expect_fresh(const sd::Document &d, const Result &r, const char *step) {
    auto fresh = lay_out(d, 300);
    ASSERT_EQ(r.paras.size(), fresh.paras.size()) << step;
    for (std::size_t i = 0; i < r.paras.size(); ++i) {
        const ParaLayout &a = r.paras[i], &b = fresh.paras[i];
        EXPECT_EQ(a.path, b.path) << step << ", paragraph " << i;
        // Positions may differ in the last bits of a float; heights, widths and row texts have to
        // be identical.
        EXPECT_FLOAT_EQ(a.top, b.top) << step << ", paragraph " << i;
        EXPECT_EQ(a.text_x, b.text_x) << step << ", paragraph " << i;
        EXPECT_EQ(a.height, b.height) << step << ", paragraph " << i;
        EXPECT_EQ(row_texts(a), row_texts(b)) << step << ", paragraph " << i;
    }
    ASSERT_EQ(r.cells.size(), fresh.cells.size()) << step;
    for (std::size_t i = 0; i < r.cells.size(); ++i) {
        const CellBox &a = r.cells[i], &b = fresh.cells[i];
        EXPECT_EQ(a.path, b.path) << step << ", cell " << i;
        EXPECT_EQ(std::pair(a.row, a.col), std::pair(b.row, b.col)) << step << ", cell " << i;
        EXPECT_EQ(std::pair(a.x, a.w), std::pair(b.x, b.w)) << step << ", cell " << i;
        EXPECT_FLOAT_EQ(a.y, b.y) << step << ", cell " << i;
        EXPECT_FLOAT_EQ(a.h, b.h) << step << ", cell " << i;
    }
    EXPECT_FLOAT_EQ(r.height, fresh.height) << step;
}

TEST(TableLayout, EveryPassLaysTablesOutAgainFromTheParagraphsKeptLayouts) {
    // Paragraphs: 0 above, 1-4 the first table, 5 between, 6-7 the second.
    scribola_engine::Session s(doc_of({P("intro"), sd::table_block(table_of({{"a1", "b1"}, {"a2", "b2"}})),
                                       P("between"), sd::table_block(table_of({{"c1", "d1"}}))}));
    // Puts the caret at the place and types there by the editor's own command, so the document
    // changes as it would for a user. A failed ASSERT leaves only the lambda.
    auto insert = [&](sd::Pos at, std::string text) {
        s.selection = scribola_engine::session::Selection::caret(std::move(at));
        ASSERT_TRUE(s.run("text.insert", jsonkit::Value(jsonkit::Object{{"text", std::move(text)}})).ok());
    };
    // Compares the rows by pointer, not by content: true means the very same rows were taken over
    // from the earlier pass, false that the paragraph was laid out again.
    auto kept = [](const Result &now, const Result &before, std::vector<std::size_t> paras) {
        std::vector<bool> out;
        for (std::size_t i : paras)
            out.push_back(now.paras[i].rows == before.paras[i].rows);
        return out;
    };
    const std::vector<std::size_t> all{0, 1, 2, 3, 4, 5, 6, 7};
    auto first = lay_out(s.document, 300);

    insert(sd::Pos::body(0, 5), "x");
    // The cache goes in as a copy, so the earlier result stays whole and can be compared with the
    // new one.
    auto typed = lay_out(s.document, 300, first.cache);
    expect_fresh(s.document, typed, "typed above");
    EXPECT_EQ(kept(typed, first, all), (std::vector<bool>{false, true, true, true, true, true, true, true}));

    insert(sd::Pos::body(0, 6), " and enough words to wrap onto a second row of the editor");
    auto moved = lay_out(s.document, 300, typed.cache);
    expect_fresh(s.document, moved, "the tables moved down");
    EXPECT_GT(moved.paras[1].top, typed.paras[1].top);
    // The paragraphs in the cells moved down but kept their rows, so a paragraph's position must
    // not be part of what decides whether its rows can be reused.
    EXPECT_EQ(kept(moved, typed, {1, 2, 3, 4, 6, 7}), std::vector<bool>(6, true));

    // The path leads to the first table's second row and first cell, "a2", which is paragraph 3;
    // offset 2 is its end. Its neighbours in the table must keep their rows.
    insert(sd::Pos{sd::StoryRef::body(), sd::Path{1, 1, 0, 0}, 2}, "y");
    auto in_cell = lay_out(s.document, 300, moved.cache);
    expect_fresh(s.document, in_cell, "typed in a cell");
    EXPECT_EQ(kept(in_cell, moved, all), (std::vector<bool>{true, true, true, false, true, true, true, true}));

    // Spelling marks are looked up by the paragraph's text, so the mark on "b1" touches only
    // paragraph 2.
    auto spelled = lay_out(s.document, 300, in_cell.cache, {}, Spelling{{"b1", {{0, 2}}}});
    EXPECT_EQ(kept(spelled, in_cell, all), (std::vector<bool>{true, true, false, true, true, true, true, true}))
        << "a new spelling mark in a cell";

    // The marked range lies in "c1", paragraph 6. The same spelling is passed again so that
    // paragraph 2 stays as it was and the marked text is the only change.
    auto marked = lay_out(s.document, 300, spelled.cache, Marked{{3, 0, 0, 0}, 0, 1}, Spelling{{"b1", {{0, 2}}}});
    expect_fresh(s.document, marked, "marked text in a cell");
    EXPECT_EQ(kept(marked, spelled, {2, 6, 7}), (std::vector<bool>{true, false, true}));

    auto other_look = look();
    // No paragraph here shows a link, yet any change of the look must drop all the kept rows.
    other_look.link = gui::rgb(0x00FF00);
    auto relooked = lay_out(s.document, 300, marked.cache, {}, {}, other_look);
    auto wider = lay_out(s.document, 320, relooked.cache, {}, {}, other_look);
    // Neither paragraph had a spelling mark or marked text, so dropping those in this pass cannot
    // be why they are laid out again; only the look, and then the width, can be.
    for (std::size_t i : {1, 7}) {
        EXPECT_NE(relooked.paras[i].rows, marked.paras[i].rows) << "a new look, paragraph " << i;
        EXPECT_NE(wider.paras[i].rows, relooked.paras[i].rows) << "a new width, paragraph " << i;
    }
}

} // namespace
