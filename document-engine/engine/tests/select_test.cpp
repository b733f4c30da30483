// The selection commands and cell selection: units of text, positions, search,
// drag by units, Select All through cells, rows and tables, and the table
// select commands with the remembered cell range.
#include <gtest/gtest.h>

#include "scribola_engine/session.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/table_cmds.hpp"
#include "script_support.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using session::Session;

namespace select_test {

scribola_doc::Table cells_table(std::vector<std::vector<std::string>> cells) {
    auto t = scribola_doc::Table::new_(static_cast<std::uint32_t>(cells.size()),
                                       static_cast<std::uint32_t>(cells[0].size()), 300);
    for (std::size_t r = 0; r < cells.size(); ++r)
        for (std::size_t c = 0; c < cells[r].size(); ++c)
            t.rows[r].cells[c].blocks = {
                scribola_doc::para_block(scribola_doc::Paragraph::with_text(cells[r][c], {}))};
    return t;
}

// "One two. Three four." | "Mid" | a table of two rows whose first row has a
// cell spanning two columns, its last cell holding two paragraphs | "End".
Document sample() {
    Document d = Document::from_text("One two. Three four.\nMid\nEnd");
    auto t = cells_table({{"a", "b", "c"}, {"d", "e", "f"}});
    t.merge_right(0, 0, 1); // "a" and "b" in one cell of span 2
    t.rows[1].cells[2].blocks.push_back(
        scribola_doc::para_block(scribola_doc::Paragraph::with_text("g", {})));
    EXPECT_TRUE(d.insert_block(StoryRef::body(), Path{2}, scribola_doc::Block(std::move(t))).ok());
    return d;
}

const char* caret(const char* pos) {
    static std::string s;
    s = std::string(R"({"pos": )") + pos + "}";
    return s.c_str();
}

} // namespace select_test

using namespace select_test;

TEST(SelectCommands, UnitsPositionsAndSearch) {
    Session s(sample());
    ASSERT_EQ(script::render(s.document), "One two. Three four. | Mid | T[a | b ; c / d ; e ; f | g] | End");
    script::run(
        s,
        {
            {.id = "caret.set", .args = R"({"pos": {"block": 0, "off": 5}})", .sel = "0:5"},
            {.id = "select.word", .sel = "0:4-0:7"},
            {.id = "caret.set", .args = R"({"pos": {"block": 0, "off": 3}})", .sel = "0:3"},
            {.id = "select.word", .sel = "0:0-0:4"},
            {.id = "caret.set", .args = R"({"pos": {"block": 0, "off": 12}})", .sel = "0:12"},
            {.id = "select.sentence", .sel = "0:9-0:20"},
            // A paragraph followed by a sibling paragraph takes its mark; one
            // followed by a table ends at its text.
            {.id = "select.paragraph", .sel = "0:0-1:0"},
            {.id = "caret.set", .args = R"({"pos": {"block": 1, "off": 1}})", .sel = "1:1"},
            {.id = "select.paragraph", .sel = "1:0-1:3"},
            {.id = "select.collapse", .args = R"({"end": true})", .sel = "1:3"},
            {.id = "select.range",
             .args = R"({"anchor": {"block": 0, "off": 99}, "focus": {"block": 9, "off": 1}})",
             .sel = "0:20-3:1"},
            {.id = "select.collapse", .sel = "0:20"},
            {.id = "select.range",
             .args = R"({"anchor": 5, "focus": {"block": 0}})",
             .error = "bad parameters: bad `anchor`"},
            {.id = "select.range",
             .args = R"({"anchor": {"block": 0}})",
             .error = "bad parameters: bad `focus`"},
            // Occurrences count across paragraphs and never overlap.
            {.id = "select.text", .args = R"({"text": "o", "occurrence": -3})", .sel = "0:6-0:7"},
            {.id = "select.text",
             .args = R"({"text": "o", "occurrence": 2.9})",
             .sel = "0:16-0:17"},
            {.id = "select.text",
             .args = R"({"text": "e", "occurrence": 4})",
             .sel = "2.1.1.0:0-2.1.1.0:1"},
            {.id = "select.text", .args = R"({"text": "zz"})", .error = "`zz` not found"},
            {.id = "select.text",
             .args = R"({"text": ""})",
             .error = "bad parameters: `text` is empty"},
            {.id = "select.text", .error = "bad parameters: `text` (string) is required"},
        });
}

TEST(SelectCommands, OverlappingTextIsCountedOnce) {
    Session s(Document::from_text("aaaa"));
    script::run(
        s,
        {
            {.id = "select.text", .args = R"({"text": "aa", "occurrence": 2})", .sel = "0:2-0:4"},
            {.id = "select.text",
             .args = R"({"text": "aa", "occurrence": 3})",
             .error = "`aa` not found"},
        });
}

TEST(SelectCommands, DragByUnits) {
    Session s(Document::from_text("alpha beta gamma delta\nnext"));
    script::run(
        s,
        {
            // Started on "beta ", dragged into "delta": from beta to delta's end.
            {.id = "select.dragUnit",
             .args =
                 R"({"unit": "word", "start": {"block": 0, "off": 6}, "end": {"block": 0, "off": 11},
             "pos": {"block": 0, "off": 18}})",
             .sel = "0:6-0:22"},
            // Dragged back into "alpha": anchored at beta's end, reaching alpha's start.
            {.id = "select.dragUnit",
             .args =
                 R"({"unit": "word", "start": {"block": 0, "off": 6}, "end": {"block": 0, "off": 11},
             "pos": {"block": 0, "off": 2}})",
             .sel = "0:11-0:0"},
            {.id = "select.dragUnit",
             .args =
                 R"({"unit": "paragraph", "start": {"block": 0, "off": 0}, "end": {"block": 0, "off": 1},
             "pos": {"block": 1, "off": 1}})",
             .sel = "0:0-1:4"},
            {.id = "select.dragUnit",
             .args =
                 R"({"unit": "document", "start": {"block": 0}, "end": {"block": 0}, "pos": {"block": 0}})",
             .sel = "0:0-1:4"},
            {.id = "select.dragUnit",
             .args = R"({"unit": "page", "start": {"block": 0}})",
             .error = "bad parameters: `unit` must be word, sentence, line, paragraph or document"},
            {.id = "select.dragUnit",
             .args = R"({"unit": "word", "pos": {"block": 0}, "end": {"block": 0}})",
             .error = "bad parameters: bad `start`"},
        });
}

TEST(SelectCommands, LineFollowsThePageLayout) {
    std::string long_text;
    for (int i = 0; i < 40; ++i)
        long_text += "word ";
    Session s(Document::from_text(long_text + "\nnext"));
    ASSERT_TRUE(s.run("select.line", support::J(caret(R"({"block": 0, "off": 3})"))).ok());
    // The first line: from the paragraph start to where the second line begins.
    const auto first = s.selection;
    EXPECT_EQ(first.anchor, Pos::body(0, 0));
    EXPECT_EQ(first.focus.path, Path{0});
    EXPECT_GT(first.focus.off, 0u);
    EXPECT_LT(first.focus.off, long_text.size());
    // The last line reaches through the paragraph mark.
    const std::size_t end = long_text.size() - 1;
    ASSERT_TRUE(s.run("select.line", support::J(caret(
                                         ("{\"block\": 0, \"off\": " + std::to_string(end) + "}").c_str())))
                    .ok());
    EXPECT_EQ(s.selection.focus, Pos::body(1, 0));
    EXPECT_GT(s.selection.anchor.off, first.focus.off - 1);
    // A position that does not parse is passed over: the line at the caret (the focus).
    ASSERT_TRUE(s.run("select.line", support::J(R"({"pos": "here"})")).ok());
    EXPECT_EQ(s.selection, (session::Selection{Pos::body(1, 0), Pos::body(1, 4)}));
}

TEST(SelectCommands, SelectAllClimbsThroughCellRowTableAndStory) {
    Session s(sample());
    script::run(s, {
                       {.id = "caret.set",
                        .args = R"({"pos": {"path": [2, 1, 1, 0], "off": 0}})",
                        .sel = "2.1.1.0:0"},
                       {.id = "select.all", .sel = "2.1.1.0:0-2.1.1.0:1"},
                       {.id = "select.all", .sel = "2.1.0.0:0-2.1.2.1:1"},
                       {.id = "select.all", .sel = "2.0.0.0:0-2.1.2.1:1"},
                       {.id = "select.all", .sel = "0:0-3:3"},
                       {.id = "select.all", .sel = "0:0-3:3"},
                   });
    EXPECT_FALSE(s.block_selection);
    // Outside tables the first press selects the story.
    script::run(s,
                {
                    {.id = "caret.set", .args = R"({"pos": {"block": 1, "off": 0}})", .sel = "1:0"},
                    {.id = "select.all", .sel = "0:0-3:3"},
                });
}

// Select All ends column mode both when it selects the whole story and when the
// story is already selected, so the arrow keys move the caret again.
TEST(SelectCommands, SelectAllEndsColumnMode) {
    Session s(sample());
    // Selecting the whole story, and (second round) with a block that already
    // covers the whole story.
    for (const bool whole_first : {false, true}) {
        ASSERT_TRUE(s.run("caret.set", support::J(whole_first ? R"({"pos": {"block": 0, "off": 0}})"
                                                              : R"({"pos": {"block": 1, "off": 0}})"))
                        .ok());
        ASSERT_TRUE(s.run("select.column", support::J(R"({"on": true})")).ok());
        ASSERT_TRUE(s.column_mode);
        if (whole_first) {
            ASSERT_TRUE(s.run("caret.docEnd", support::NONE).ok());
            ASSERT_TRUE(s.selects_whole_story());
            ASSERT_TRUE(s.block_selection);
        }
        ASSERT_TRUE(s.run("select.all", support::NONE).ok());
        EXPECT_FALSE(s.column_mode) << whole_first;
        EXPECT_FALSE(s.block_selection) << whole_first;
        ASSERT_TRUE(s.run("caret.right", support::NONE).ok());
        EXPECT_EQ(s.selection.anchor, s.selection.focus) << whole_first;
        EXPECT_FALSE(s.block_selection) << whole_first;
    }
}

TEST(SelectCommands, ParagraphOrCellWithCellFlag) {
    Session s(sample());
    script::run(
        s,
        {
            // An earlier paragraph of the cell: only the paragraph.
            {.id = "caret.set", .args = R"({"pos": {"path": [2, 1, 2, 0], "off": 0}})"},
            {.id = "select.paragraph", .args = R"({"cell": true})", .sel = "2.1.2.0:0-2.1.2.1:0"},
            {.id = "caret.set", .args = R"({"pos": {"path": [2, 1, 2, 1], "off": 0}})"},
            {.id = "select.paragraph", .args = R"({"cell": true})", .sel = "2.1.2.0:0-2.1.2.1:1"},
        });
    const auto* range = s.cell_range();
    ASSERT_TRUE(range);
    EXPECT_EQ(range->path, Path{2});
    EXPECT_EQ(std::tie(range->first_row, range->last_row, range->first_col, range->last_col),
              std::make_tuple(1u, 1u, 2u, 2u));
    EXPECT_TRUE(range->contiguous);
}

TEST(TableSelect, SelectCommandsAndTheRememberedRange) {
    Session s(sample());
    using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    script::run(s, {
                       {.id = "table.selectTable",
                        .error = "not available: table.selectTable: the cursor isn't in a table"},
                       {.id = "caret.set", .args = R"({"pos": {"path": [2, 0, 0, 0], "off": 1}})"},
                       // The wide first cell is selected once, with its two grid columns.
                       {.id = "table.selectRow", .sel = "2.0.0.0:0-2.0.1.0:1"},
                   });
    EXPECT_EQ(cmd::table::selected_cells(s), (Pairs{{0, 0}, {0, 1}}));
    script::run(s, {
                       {.id = "caret.set", .args = R"({"pos": {"path": [2, 0, 0, 0], "off": 0}})"},
                       {.id = "table.selectCell", .sel = "2.0.0.0:0-2.0.0.1:1"},
                   });
    const auto* range = s.cell_range();
    ASSERT_TRUE(range);
    EXPECT_EQ(std::tie(range->first_row, range->last_row, range->first_col, range->last_col),
              std::make_tuple(0u, 0u, 0u, 1u));
    // The wide cell's columns reach into the second row's first two cells.
    script::run(s, {{.id = "table.selectColumn", .sel = "2.0.0.0:0-2.1.1.0:1"}});
    EXPECT_EQ(cmd::table::selected_cells(s), (Pairs{{0, 0}, {1, 0}, {1, 1}}));
    EXPECT_FALSE(s.cell_range()->contiguous);
    // Segments are the selected cells' paragraphs, so the paragraph commands reach them.
    EXPECT_EQ(cmd::selected_paths(s).size(), 4u);
    // Any change of the selection ends the range.
    script::run(s, {{.id = "caret.set", .args = R"({"pos": {"path": [2, 1, 2, 1], "off": 0}})"}});
    EXPECT_FALSE(s.cell_range());
    script::run(s, {{.id = "table.selectTable", .sel = "2.0.0.0:0-2.1.2.1:1"}});
    EXPECT_TRUE(s.cell_range()->contiguous);
}

TEST(TableSelect, SelectedCellsFromTheSelectionEnds) {
    using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    Document d = sample();
    // A second table after "End", and a table nested in the first table's last cell.
    ASSERT_TRUE(d.insert_block(StoryRef::body(), Path{4},
                               scribola_doc::Block(cells_table({{"x", "y"}})))
                    .ok());
    ASSERT_TRUE(d.insert_block(StoryRef::body(), Path{2, 1, 2, 2},
                               scribola_doc::Block(cells_table({{"n"}})))
                    .ok());
    Session s(std::move(d));
    auto select = [&](Path a, Path b) {
        s.selection = session::Selection{Pos{StoryRef::body(), std::move(a), 0},
                                         Pos{StoryRef::body(), std::move(b), 0}};
        return cmd::table::selected_cells(s);
    };
    // The rectangle of cell indices, past a shorter row's end too.
    EXPECT_EQ(select({2, 1, 2, 0}, {2, 0, 0, 0}), (Pairs{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));
    // Ends in different tables, nested or not: the later end's cell.
    EXPECT_EQ(select({2, 0, 0, 0}, {4, 0, 1, 0}), (Pairs{{0, 1}}));
    EXPECT_EQ(select({2, 1, 0, 0}, {2, 1, 2, 2, 0, 0, 0}), (Pairs{{0, 0}}));
    EXPECT_EQ(select({0}, {2, 0, 0, 0}), Pairs{});

    // A caret in the nested table selects in it, not in the outer table.
    s.selection = session::Selection::caret(Pos{StoryRef::body(), Path{2, 1, 2, 2, 0, 0, 0}, 0});
    ASSERT_TRUE(s.run("table.selectTable", support::NONE).ok());
    EXPECT_EQ(s.cell_range()->path, (Path{2, 1, 2, 2}));
    EXPECT_EQ(s.block_selection->segments.size(), 1u);
    // Select All from the whole nested table climbs to the enclosing cell.
    ASSERT_TRUE(s.run("select.all", support::NONE).ok());
    EXPECT_EQ(s.cell_range()->path, Path{2});
    EXPECT_EQ(std::tie(s.cell_range()->first_row, s.cell_range()->first_col), std::make_tuple(1u, 2u));
}

TEST(TableSelect, RangesAreNormalisedAndNeedCells) {
    Document d = sample();
    scribola_doc::Table empty = cells_table({{"x"}});
    empty.rows.clear();
    ASSERT_TRUE(d.insert_block(StoryRef::body(), Path{4}, scribola_doc::Block(std::move(empty))).ok());
    // A table in a header story.
    const auto header = d.add_part(scribola_doc::PartKind::Header,
                                   {scribola_doc::table_block(cells_table({{"h1", "h2"}}))});
    Session s(std::move(d));
    auto r = cmd::table::select_cell_range(s, StoryRef::body(), Path{2}, 1, 0, 9, 1);
    ASSERT_TRUE(r.ok());
    const auto* range = s.cell_range();
    EXPECT_EQ(std::tie(range->first_row, range->last_row, range->first_col, range->last_col),
              std::make_tuple(0u, 1u, 1u, 2u));
    // Two rows that stop short of grid column 0.
    EXPECT_FALSE(range->contiguous);
    EXPECT_EQ(cmd::table::select_cell_range(s, StoryRef::body(), Path{4}, 0, 0, 0, 0).error().text(),
              "there are no cells to select there");
    EXPECT_EQ(cmd::table::select_cell_range(s, StoryRef::body(), Path{1}, 0, 0, 0, 0).error().text(),
              "there's no table there");
    EXPECT_EQ(s.cell_range(), range);

    s.selection = session::Selection::caret(Pos{StoryRef::part(header), Path{0, 0, 1, 0}, 0});
    ASSERT_TRUE(s.run("table.selectRow", support::NONE).ok());
    EXPECT_EQ(s.cell_range()->story, StoryRef::part(header));
    EXPECT_EQ(s.selection.focus, (Pos{StoryRef::part(header), Path{0, 0, 1, 0}, 2}));
}

TEST(TableSelect, CaretToCellAndGridHelpers) {
    Session s(sample());
    s.selection = session::Selection::caret(Pos::body(0, 0));
    ASSERT_TRUE(cmd::table::caret_to_cell(s, Path{2}, 9, 9).ok());
    EXPECT_EQ(s.selection.focus, (Pos{StoryRef::body(), Path{2, 1, 2, 0}, 0}));
    ASSERT_TRUE(cmd::table::caret_to_cell(s, Path{1}, 0, 0).ok());
    EXPECT_EQ(s.selection.focus, Pos::body(1, 0));

    auto t = cells_table({{"a", "b", "c"}});
    t.grid = {10, 20, 30};
    t.rows[0].cells[1].props.span = 2;
    t.rows[0].cells.pop_back();
    cmd::table::fit_cells_to_grid(t);
    EXPECT_EQ(t.rows[0].cells[0].props.width, 10);
    EXPECT_EQ(t.rows[0].cells[1].props.width, 50);

    const auto before = s.document.body[2]->table()->rows[0].cells[0].blocks[0]->para()->rev;
    ASSERT_TRUE(cmd::table::mark_table_changed(s, Path{2}).ok());
    EXPECT_NE(s.document.body[2]->table()->rows[0].cells[0].blocks[0]->para()->rev, before);
}
