// The table commands that change a table: rows, columns, cells and tables
// inserted and deleted (also with change tracking), cells merged and split,
// tables split, and table, row and cell formatting. Every step runs through
// the typed-script runner, which also checks that undo and redo restore it.
#include <gtest/gtest.h>

#include "scribola_engine/session.hpp"
#include "scribola_engine/table_cmds.hpp"
#include "script_support.hpp"
#include "support.hpp"
#include "table_fixture.hpp"
#include "tables/ops.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_doc::Table;
using scribola_doc::props::VMerge;
using session::Selection;
using session::Session;

using namespace table_fixture;

namespace table_edit_cmds_test {

// The table is body block 1, with the paragraph "Before" ahead of it and "After" behind it, which
// is why paths into it start with 1. The nine different letters make it visible in the rendered
// text which cell moved or went.
Document grid3x3() {
    return with_table(text_table({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}}));
}

// Selects the cells from (r0, c0) to (r1, c1) by the selection's two ends.
void select_cells(Session& s, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1,
                  std::uint32_t c1) {
    // A path here is body block, row, cell and paragraph. Both ends stand at offset 0 of a cell's
    // first paragraph, so the selection covers cells even where they hold no text. The anchor is
    // the first corner and the focus the second; nothing puts them in order.
    s.selection = Selection{Pos{StoryRef::body(), Path{1, r0, c0, 0}, 0},
                            Pos{StoryRef::body(), Path{1, r1, c1, 0}, 0}};
}


// The setting is written straight into the document and not through a command, so switching
// tracking on is no command step that an undo could take back.
void track(Session& s) {
    s.document.settings.mut().track_changes = true;
}

} // namespace table_edit_cmds_test

using namespace table_edit_cmds_test;

TEST(TableRows, InsertRows) {
    Session s(grid3x3());
    at(s, 1, 2);
    script::run(
        s, {
               {.id = "table.insertRowAbove",
                .doc = "Before | T[a ; b ; c /  ;  ;  / d ; e ; f / g ; h ; i] | After",
                .sel = "1.1.2.0:0"},
               {.id = "table.insertRowBelow",
                .doc = "Before | T[a ; b ; c /  ;  ;  /  ;  ;  / d ; e ; f / g ; h ; i] | After",
                .sel = "1.2.2.0:0"},
           });
    // A selection over three rows adds three rows right below the caret's row.
    Session m(grid3x3());
    at(m, 0, 0);
    // The selection runs backwards, with its anchor in row 2 and its focus in row 0. The number of
    // new rows comes from the whole range, three, but the place comes from the focus, so they go
    // below row 0 and the caret keeps the focus's column 1.
    m.selection = Selection{Pos{StoryRef::body(), Path{1, 2, 0, 0}, 0},
                            Pos{StoryRef::body(), Path{1, 0, 1, 0}, 0}};
    script::run(
        m,
        {{.id = "table.insertRowBelow",
          .doc = "Before | T[a ; b ; c /  ;  ;  /  ;  ;  /  ;  ;  / d ; e ; f / g ; h ; i] | After",
          .sel = "1.1.1.0:0"}});
    // Above a first row whose cell starts a merge: the new cell is not merged.
    auto t = text_table({{"a", "b"}, {"c", "d"}});
    // Restart opens a vertical merge and Continue carries it on in the row below, so the first
    // column is one cell two rows high.
    t.rows[0].cells[0].props.vmerge = VMerge::Restart;
    t.rows[1].cells[0].props.vmerge = VMerge::Continue;
    Session v(with_table(t));
    at(v, 0, 0);
    script::run(v, {{.id = "table.insertRowAbove", .sel = "1.0.0.0:0"}});
    // Each number is a cell's column span, with R for a merge that starts there and C for one that
    // goes on. The new top row is a plain 1,1; had it copied the R from the row below, there would
    // be a second merge start above the first.
    EXPECT_EQ(spans(table_of(v)), "1,1 / 1R,1 / 1C,1");
    // At the row limit nothing is added, and the selection is still answered.
    Session full(with_table(Table::new_(scribola_doc::table::MAX_ROWS, 1, 100)));
    at(full, 0, 0);
    // Reaching the limit is not an error: the command succeeds and the row count stays at the
    // maximum.
    auto r = full.run("table.insertRowBelow", support::NONE);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(table_of(full).rows.size(), scribola_doc::table::MAX_ROWS);
    // Outside a table.
    Session out(grid3x3());
    at(out, 0, 0);
    // The caret moves to the paragraph before the table, where the command has no row to work on
    // and must report itself as not available.
    out.selection = Selection::caret(Pos::body(0, 0));
    script::run(out,
                {{.id = "table.insertRowAbove",
                  .error = "not available: table.insertRowAbove: the cursor isn't in a table"}});
}

TEST(TableRows, InsertColumns) {
    // Four columns of 100: a new column after the caret's, all five at 80.
    Session s(with_table(text_table({{"a", "b", "c", "d"}}, 400)));
    at(s, 0, 1);
    // The total width of 400 is kept: five columns of 100 would be 500, so each is scaled by
    // 400/500 to 80. The cells' own widths have to follow the grid, which the last cell shows.
    script::run(s, {{.id = "table.insertColumnRight",
                     .doc = "Before | T[a ; b ;  ; c ; d] | After",
                     .sel = "1.0.2.0:0"}});
    EXPECT_EQ(table_of(s).grid, (std::vector<float>(5, 80.0f)));
    EXPECT_EQ(table_of(s).rows[0].cells[4].props.width, 80.0f);

    // Left of a cell spanning two columns: at the cell's first column, caret in the new cell.
    auto t = text_table({{"a", "b", "c"}, {"d", "e", "f"}});
    // The arguments are the row, the first cell and the last cell of the merge. Row 0 becomes a,
    // then a cell over columns 1 and 2 holding the paragraphs b and c.
    t.merge_right(0, 1, 2);
    Session w(with_table(t));
    at(w, 0, 1);
    // The new column goes in at grid column 1. In row 0 that is just before the wide cell, which
    // keeps its span of 2; in row 1 it falls between d and e.
    script::run(w, {{.id = "table.insertColumnLeft",
                     .doc = "Before | T[a ;  ; b | c / d ;  ; e ; f] | After",
                     .sel = "1.0.1.0:0"}});
    EXPECT_EQ(spans(table_of(w)), "1,1,2 / 1,1,1,1");

    // A full grid gets no column and keeps its widths.
    Session full(with_table(Table::new_(1, scribola_doc::table::MAX_COLS, 630)));
    at(full, 0, 0);
    // This is a copy, because the comparison after the command needs the widths as they were
    // before it.
    const auto grid = table_of(full).grid;
    ASSERT_TRUE(full.run("table.insertColumnRight", support::NONE).ok());
    EXPECT_EQ(table_of(full).grid, grid);
}

TEST(TableRows, DeleteRowsColumnsCellsAndTables) {
    Session s(grid3x3());
    at(s, 1, 1);
    // After a row is deleted the caret goes to the first cell of the row that moved up, here g, so
    // the next step deletes just that cell and the rest of its row moves left. Once the table is
    // gone, block 1 is the paragraph "After", and the caret goes to its start.
    script::run(s, {
                       {.id = "table.deleteRow",
                        .doc = "Before | T[a ; b ; c / g ; h ; i] | After",
                        .sel = "1.1.0.0:0"},
                       {.id = "table.deleteCells",
                        .doc = "Before | T[a ; b ; c / h ; i] | After",
                        .sel = "1.1.0.0:0"},
                       {.id = "table.deleteTable", .doc = "Before | After", .sel = "1:0"},
                   });
    // Every row selected: the table goes.
    Session all(grid3x3());
    at(all, 0, 0);
    // One cell in each of the three rows is enough: the command works on whole rows, so this
    // selection covers the table.
    select_cells(all, 0, 0, 2, 0);
    script::run(all, {{.id = "table.deleteRow", .doc = "Before | After", .sel = "1:0"}});
    // A single cell in its row stays.
    Session one(with_table(text_table({{"a"}, {"b"}})));
    at(one, 1, 0);
    // Deleting it would leave a row without cells, so the command changes nothing and still
    // succeeds.
    script::run(
        one, {{.id = "table.deleteCells", .doc = "Before | T[a / b] | After", .sel = "1.1.0.0:0"}});
}

TEST(TableRows, DeleteColumns) {
    // Row 0: a cell spanning columns 1-2; row 1: a cell spanning columns 0-1.
    auto spanned = [] {
        auto t = text_table({{"a", "b", "c", "d"}, {"e", "f", "g", "h"}}, 400);
        t.merge_right(0, 1, 2);
        t.merge_right(1, 0, 1);
        return t;
    };
    // Selecting the wide cell deletes both its columns; the other row's wide cell narrows.
    Session s(with_table(spanned()));
    at(s, 0, 1);
    // Both ends are in the same wide cell, from the start of b to the end of c. Any range that is
    // not a caret selects the whole cell, and so both of its columns.
    s.selection = Selection{Pos{StoryRef::body(), Path{1, 0, 1, 0}, 0},
                            Pos{StoryRef::body(), Path{1, 0, 1, 1}, 1}};
    script::run(s, {{.id = "table.deleteColumn",
                     .doc = "Before | T[a ; d / e | f ; h] | After",
                     .sel = "1.0.0.0:0"}});
    // Columns 1 and 2 are gone. The wide cell of row 1 covered columns 0 and 1 and keeps one of
    // them, together with all of its text, while g in column 2 goes.
    EXPECT_EQ(spans(table_of(s)), "1,1 / 1,1");
    // Only a caret in a span-2 cell: its first column goes, the cell keeps one.
    Session c(with_table(spanned()));
    at(c, 0, 1);
    script::run(c, {{.id = "table.deleteColumn",
                     .doc = "Before | T[a ; b | c ; d / e | f ; g ; h] | After",
                     .sel = "1.0.0.0:0"}});
    // Here just column 1 goes. Both wide cells covered it, so each shrinks from 2 to 1 and none of
    // the text is lost.
    EXPECT_EQ(spans(table_of(c)), "1,1,1 / 1,1,1");
    // The last column of a one-column table takes the table with it.
    Session last(with_table(text_table({{"a"}, {"b"}})));
    at(last, 0, 0);
    // A table without columns cannot stay, so the deletion takes all of it, as the deletion of
    // every row does.
    script::run(last, {{.id = "table.deleteColumn", .doc = "Before | After", .sel = "1:0"}});
}

TEST(TableRows, TrackedDeletion) {
    Session s(grid3x3());
    at(s, 1, 0);
    track(s);
    // No text is taken away yet; the caret moves to the first cell of the marked row.
    script::run(s, {{.id = "table.deleteRow", .sel = "1.1.0.0:0"}});
    // The row stays, its text marked deleted.
    EXPECT_EQ(table_of(s).rows.size(), 3u);
    // Path 1, 1, 2, 0 is the f in the last cell of the row, while the caret was in the first one.
    // This shows that the mark covers the row and not just the caret's cell.
    const auto* p = s.document.para_at(Pos{StoryRef::body(), Path{1, 1, 2, 0}, 0});
    ASSERT_TRUE(p && !p->runs.empty());
    EXPECT_TRUE(p->runs[0].props.del);
    const std::string msg =
        "The table's text is already marked deleted; accept or reject the change first.";
    const std::string before = script::render(s.document);
    // Everything in the row is marked already, so a second deletion has nothing to add. It must
    // fail with this message, leave the document as it is and store the message as the session's
    // last error.
    script::run(s, {{.id = "table.deleteRow", .error = msg.c_str()}});
    EXPECT_EQ(script::render(s.document), before);
    EXPECT_EQ(s.last_error, msg);
    // Deleting the whole table marks every cell; an empty row goes at once.
    script::run(s, {{.id = "table.deleteTable", .sel = "1.0.0.0:0"}});
    // With the last argument true, text that is already marked deleted does not count. The range
    // runs from a to the end of i, so false means that no unmarked text is left in the table.
    EXPECT_FALSE(cmd::table::has_text(s, Pos{StoryRef::body(), Path{1, 0, 0, 0}, 0},
                                      Pos{StoryRef::body(), Path{1, 2, 2, 0}, 1}, true));
    // The second row has no text that could carry a deletion mark, so there is nothing to accept
    // or reject later. It goes at once, even with tracking on, and the caret moves up to the row
    // that is left.
    Session e(with_table(text_table({{"a", "b"}, {"", ""}})));
    at(e, 1, 0);
    track(e);
    script::run(
        e, {{.id = "table.deleteRow", .doc = "Before | T[a ; b] | After", .sel = "1.0.0.0:0"}});
}

// Accepting a tracked deletion takes away the structure it was for; rejecting
// it keeps the structure and the text.
TEST(TableRows, SettlingTrackedDeletion) {
    // row and cell say where the caret stands when the command runs, and accepted is the document
    // after all changes are accepted. Rejection needs no field of its own, since it must give the
    // starting text in all four cases.
    struct Case {
        const char* command;
        std::uint32_t row, cell;
        const char* accepted;
    };
    const Case cases[] = {
        {"table.deleteRow", 1, 0, "Before | T[a ; b ; c / g ; h ; i] | After"},
        {"table.deleteColumn", 0, 1, "Before | T[a ; c / d ; f / g ; i] | After"},
        {"table.deleteCells", 1, 1, "Before | T[a ; b ; c / d ; f / g ; h ; i] | After"},
        {"table.deleteTable", 2, 2, "Before | After"},
    };
    const std::string whole = "Before | T[a ; b ; c / d ; e ; f / g ; h ; i] | After";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Session s(grid3x3());
        at(s, c.row, c.cell);
        track(s);
        // Accepting and rejecting each settle the changes for good, so each of them gets a session
        // of its own with the same tracked deletion.
        script::run(s, {{.id = c.command}, {.id = "review.acceptAll", .doc = c.accepted}});
        Session r(grid3x3());
        at(r, c.row, c.cell);
        track(r);
        script::run(r, {{.id = c.command}, {.id = "review.rejectAll", .doc = whole.c_str()}});
        // Getting the text back is not enough: the deletion marks on the rows and cells themselves
        // have to be cleared as well, or the structure would still count as deleted.
        for (const auto& row : table_of(r).rows) {
            EXPECT_FALSE(row.props.del);
            for (const auto& cell : row.cells)
                EXPECT_FALSE(cell.props.del);
        }
    }
    // A column deletion narrows a wide cell that reaches into the column.
    Session w(with_table(text_table({{"a", "b", "c"}, {"d", "e", "f"}})));
    // Row 1 becomes one cell over columns 0 and 1 with d and e in it, followed by f. The deletion
    // below starts in column 1, so it meets this cell only in part.
    w.document.body[1].make_mut().table()->merge_right(1, 0, 1);
    at(w, 0, 1);
    track(w);
    script::run(w, {{.id = "table.deleteColumn"},
                    {.id = "review.acceptAll", .doc = "Before | T[a ; c / d | e ; f] | After"}});
    // On acceptance b goes as a whole cell, but the wide cell just loses one column and keeps both
    // of its paragraphs. The grid goes from three columns to two, matching the rows.
    EXPECT_EQ(spans(table_of(w)), "1,1 / 1,1");
    EXPECT_EQ(table_of(w).grid.size(), 2u);
    // Accepted change by change, the row goes with the last of its text.
    Session s(grid3x3());
    at(s, 1, 0);
    track(s);
    script::run(s, {{.id = "table.deleteRow"}});
    // The deletion's mark is no change of the row's formatting.
    EXPECT_TRUE(table_of(s).rows[1].props.del);
    // The row's deletion is stored in del alone. A formatting change beside it would be a second
    // change to settle.
    EXPECT_FALSE(table_of(s).rows[1].props.fmt_change);
    // Each accept settles the cell under the caret. The row count is checked before each accept,
    // so it must still be 3 after two of the three cells are settled; the row goes with the third.
    for (std::uint32_t cell = 0; cell < 3; ++cell) {
        EXPECT_EQ(table_of(s).rows.size(), 3u);
        at(s, 1, cell);
        script::run(s, {{.id = "review.accept"}});
    }
    EXPECT_EQ(script::render(s.document), "Before | T[a ; b ; c / g ; h ; i] | After");
    // Rejecting one cell's part keeps the row whatever happens to the rest.
    Session k(grid3x3());
    at(k, 1, 0);
    track(k);
    script::run(k, {{.id = "table.deleteRow"}});
    at(k, 1, 0);
    // The reject applies to d alone, and accepting the rest then empties e and f. The row now has
    // text that was kept, so it has to stay with two empty cells.
    script::run(k, {{.id = "review.reject"}, {.id = "review.acceptAll",
                                              .doc = "Before | T[a ; b ; c / d ;  ;  / g ; h ; i] | After"}});
}

TEST(TableRows, ContentControlGuardStopsDeletion) {
    Session s(grid3x3());
    at(s, 1, 0);
    // The session asks this hook before it deletes anything. Here it refuses whatever range it
    // gets, standing in for content that must not be deleted.
    s.services.check_delete = [](Session&, const Pos&, const Pos&)
        -> core_base::Result<void, cmd::CmdError> {
        return core_base::err(cmd::CmdError::failed("locked"));
    };
    const std::string before = script::render(s.document);
    // One session serves all four commands because a refusal must leave both the text and the
    // caret as they were. If one command changed something before it asked the hook, its own
    // comparison would fail.
    for (const char* id : {"table.deleteRow", "table.deleteColumn", "table.deleteTable",
                           "table.deleteCells"}) {
        script::run(s, {{.id = id, .doc = before.c_str(), .sel = "1.1.0.0:0", .error = "locked"}});
    }
}

TEST(TableMerge, MergeCells) {
    Session s(with_table(text_table({{"a", "b", "c"}, {"d", "e", "f"}})));
    select_cells(s, 0, 1, 1, 2);
    // The texts are gathered row by row into the top left cell: b, c, e, f. Below it an empty cell
    // stays, because a vertical merge needs a cell in each row that it covers; the spans show it
    // as 2C under 2R.
    script::run(s, {{.id = "table.merge",
                     .doc = "Before | T[a ; b | c | e | f / d ; ] | After",
                     .sel = "1.0.1.0:0"}});
    EXPECT_EQ(spans(table_of(s)), "1,2R / 1,2C");
    // The first merge left a caret in the merged cell, which is a single cell, so there is nothing
    // more to merge.
    script::run(s, {{.id = "table.merge", .error = "select two or more cells to merge"}});
    // Empty cells of one row leave one empty paragraph.
    Session e(with_table(text_table({{"", "", ""}})));
    select_cells(e, 0, 0, 0, 2);
    // Joining three empty cells must not give three empty paragraphs. A cell needs at least one
    // block, though, so exactly one stays.
    script::run(e, {{.id = "table.merge", .doc = "Before | T[] | After", .sel = "1.0.0.0:0"}});
    EXPECT_EQ(table_of(e).rows[0].cells.size(), 1u);
    EXPECT_EQ(table_of(e).rows[0].cells[0].blocks.size(), 1u);
}

TEST(TableMerge, SplitOneCell) {
    struct Case {
        const char* args;
        const char* doc;
        const char* spans;
    };
    // Without arguments a cell splits into two columns and one row, and a negative count does the
    // same. Zero columns leaves the table unchanged. A split across widens the cell in the other
    // row, as the 1,2,1 shows. A split into three rows adds two table rows, and the neighbours a
    // and c are merged down over them so that they look as they did.
    const Case cases[] = {
        {"", "Before | T[a ; b ;  ; c / d ; e ; f] | After", "1,1,1,1 / 1,2,1"},
        {R"({"columns": -2})", "Before | T[a ; b ;  ; c / d ; e ; f] | After", "1,1,1,1 / 1,2,1"},
        {R"({"columns": 0})", "Before | T[a ; b ; c / d ; e ; f] | After", "1,1,1 / 1,1,1"},
        {R"({"columns": 1, "rows": 3})",
         "Before | T[a ; b ; c /  ;  ;  /  ;  ;  / d ; e ; f] | After",
         "1R,1,1R / 1C,1,1C / 1C,1,1C / 1,1,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Session s(with_table(text_table({{"a", "b", "c"}, {"d", "e", "f"}})));
        at(s, 0, 1);
        script::run(s, {{.id = "table.split", .args = c.args, .doc = c.doc, .sel = "1.0.1.0:0"}});
        EXPECT_EQ(spans(table_of(s)), c.spans);
    }
    // {columns: 100} counts as 63.
    Session wide(with_table(text_table({{"a"}})));
    at(wide, 0, 0);
    // The table starts with a single column, so all 63 cells come from this one split.
    script::run(wide, {{.id = "table.split", .args = R"({"columns": 100})", .sel = "1.0.0.0:0"}});
    EXPECT_EQ(table_of(wide).rows[0].cells.size(), 63u);
}

TEST(TableMerge, SplitMergedCells) {
    // Column 0 merged over all three rows.
    auto merged = [] {
        // The continuing cells keep their own texts c and e. They stay in the rendered document,
        // which matters for the comparisons below.
        auto t = text_table({{"a", "b"}, {"c", "d"}, {"e", "f"}});
        t.rows[0].cells[0].props.vmerge = VMerge::Restart;
        t.rows[1].cells[0].props.vmerge = VMerge::Continue;
        t.rows[2].cells[0].props.vmerge = VMerge::Continue;
        return t;
    };
    Session s(with_table(merged()));
    // The caret is in the middle of the merge and not in the cell that starts it. The command must
    // find the whole merged cell from there, and after the split the caret is in the top row.
    at(s, 1, 0);
    const std::string before = script::render(s.document);
    // A merged cell can only be split into row counts that divide its height. For a height of 3, a
    // count of 2 is in range but leaves a remainder, and 4 is out of range, which gives a
    // different message.
    script::run(s, {
                       {.id = "table.split",
                        .args = R"({"rows": 2})",
                        .doc = before.c_str(),
                        .error = "bad parameters: The number must be a divisor of 3."},
                       {.id = "table.split",
                        .args = R"({"rows": 4})",
                        .doc = before.c_str(),
                        .error = "bad parameters: The number must be between 1 and 3."},
                       // A one-by-one split leaves a merged cell alone.
                       {.id = "table.split", .args = R"({"columns": 1})", .doc = before.c_str()},
                       {.id = "table.split",
                        .args = R"({"columns": 1, "rows": 3})",
                        .doc = before.c_str(),
                        .sel = "1.0.0.0:0"},
                   });
    // The last split leaves the text just as it was, because c and e were in their cells all
    // along. Only the spans show that it took effect: the R and C marks are gone.
    EXPECT_EQ(spans(table_of(s)), "1,1 / 1,1 / 1,1");
}

TEST(TableMerge, SplitSeveralCells) {
    // Two cells of different rows: merged first, then split across.
    Session s(with_table(text_table({{"a", "b"}, {"c", "d"}, {"e", "f"}})));
    // This selects a and c, one above the other. Merged they are two rows high, which is where the
    // upper limit of 2 in the first error comes from.
    select_cells(s, 0, 0, 1, 0);
    const std::string before = script::render(s.document);
    script::run(s, {
                       {.id = "table.split",
                        .args = R"({"rows": 3})",
                        .doc = before.c_str(),
                        .error = "bad parameters: The number must be between 1 and 2."},
                       {.id = "table.split",
                        .doc = "Before | T[a | c ;  ; b /  ;  ; d / e ; f] | After",
                        .sel = "1.0.0.0:0"},
                   });
    // The merged cell is split into two columns, and both halves stay two rows high, hence 1R,1R
    // over 1C,1C. The row that was not selected has its first cell widened to 2 so that it still
    // fills the grid.
    EXPECT_EQ(spans(table_of(s)), "1R,1R,1 / 1C,1C,1 / 2,1");

    // Each of three cells into three across, without merging.
    Session m(with_table(text_table({{"a", "b", "c"}})));
    select_cells(m, 0, 0, 0, 2);
    // Without the merge each selected cell is split by itself within its row, so more than one row
    // is refused. Three columns for each of the three cells make nine in the grid.
    script::run(m, {
                       {.id = "table.split",
                        .args = R"({"mergeFirst": false, "rows": 2})",
                        .error = "bad parameters: several cells split one by one keep their rows: "
                                 "`rows` must be 1"},
                       {.id = "table.split",
                        .args = R"({"mergeFirst": false, "columns": 3})",
                        .doc = "Before | T[a ;  ;  ; b ;  ;  ; c ;  ; ] | After",
                        .sel = "1.0.0.0:0"},
                   });
    EXPECT_EQ(table_of(m).grid.size(), 9u);
}

TEST(TableMerge, AFailedSplitUndoesItsMerge) {
    // Three rows merge first; two rows do not divide three, and the merge is undone.
    Session s(grid3x3());
    select_cells(s, 0, 0, 2, 0);
    // The text, the selection and the undo depth are kept from before the command, because the
    // merge has already touched all of them by the time the split finds out that 2 does not divide
    // 3.
    const std::string before = script::render(s.document);
    const std::string sel = script::selection(s);
    const std::size_t undo = s.undo_stack.size();
    script::run(s, {{.id = "table.split",
                     .args = R"({"rows": 2})",
                     .doc = before.c_str(),
                     .sel = sel.c_str(),
                     .error = "bad parameters: The number must be a divisor of 3."}});
    // Vertical merge marks left over from the undone merge would show up here as R and C.
    EXPECT_EQ(spans(table_of(s)), "1,1,1 / 1,1,1 / 1,1,1");
    // The merge and its reversal must not leave a step on the undo stack, or the user's next undo
    // would seem to do nothing.
    EXPECT_EQ(s.undo_stack.size(), undo);
}

TEST(TableMerge, SplitTable) {
    Session s(with_table(text_table({{"a"}, {"b"}, {"c"}, {"d"}, {"e"}})));
    at(s, 0, 0);
    // Splitting above row 0 would leave an upper table without rows, so it is refused.
    script::run(s, {{.id = "table.splitTable", .error = "can't split at the first row"}});
    at(s, 2, 0);
    // The caret's row becomes the first row of the second table. An empty paragraph goes between
    // the two so that they stay separate; it is block 2, and the caret is put there.
    script::run(s, {{.id = "table.splitTable",
                     .doc = "Before | T[a / b] |  | T[c / d / e] | After",
                     .sel = "2:0"}});
}

TEST(TableFormat, StyleAndLook) {
    Session s(grid3x3());
    at(s, 1, 1);
    // The style is cleared first, so the value checked after the script can only come from the
    // command.
    s.document.table_mut(StoryRef::body(), Path{1}).value()->props.style.reset();
    // The name is matched without regard to case and stored as the id TableGrid. Normal exists,
    // but it is not a table style, so it is refused like an unknown one. Both failures leave the
    // style of the first step in place.
    script::run(s,
                {
                    {.id = "table.style", .args = R"({"style": "table grid"})", .sel = "1.1.1.0:0"},
                    {.id = "table.style",
                     .args = R"({"style": 5})",
                     .error = "bad parameters: `style` (string) is required"},
                    {.id = "table.style",
                     .args = R"({"style": "Normal"})",
                     .error = "bad parameters: no table style `Normal`"},
                });
    EXPECT_EQ(table_of(s).props.style, "TableGrid");
    // Of these three keys the two booleans take effect. A value of another type is skipped without
    // an error, so one bad key does not stop the others.
    script::run(s, {{.id = "table.look",
                     .args = R"({"headerRow": false, "totalRow": true, "bandedRows": 1})"}});
    const auto& look = table_of(s).props.look;
    EXPECT_FALSE(look.header_row);
    EXPECT_TRUE(look.total_row);
    EXPECT_TRUE(look.banded_rows); // not a bool: unchanged
}

TEST(TableFormat, ShadingAndBorders) {
    using scribola_doc::props::BorderStyle;
    using scribola_doc::props::Rgb;
    Session s(grid3x3());
    // The first two cells of row 0 are selected. The third stays outside to show that shading goes
    // no further than the selection.
    select_cells(s, 0, 0, 0, 1);
    // Outer spaces and the number sign are dropped, and the hexadecimal digits may be in either
    // case.
    script::run(s, {{.id = "table.shading", .args = R"({"color": " #1a2B3c "})"}});
    EXPECT_EQ(table_of(s).rows[0].cells[1].props.shading, (Rgb{0x1a, 0x2b, 0x3c}));
    EXPECT_FALSE(table_of(s).rows[0].cells[2].props.shading);
    // A colour that cannot be read as hexadecimal digits is not an error: it takes the shading
    // away.
    script::run(s, {{.id = "table.shading", .args = R"({"color": "red"})"}});
    EXPECT_FALSE(table_of(s).rows[0].cells[0].props.shading);

    // This cell is outside the selection and gets borders of its own. They must be gone after the
    // command, because table.borders works on the whole table and a cell's own borders would hide
    // the table's.
    s.document.table_mut(StoryRef::body(), Path{1}).value()->rows[2].cells[2].props.borders =
        scribola_doc::props::Borders{};
    script::run(s, {{.id = "table.borders",
                     .args = R"({"kind": "outside", "width": 10, "color": "FF0000"})"}});
    // This is a copy, because the later steps compare the table's borders with it.
    auto edges = *table_of(s).props.borders;
    // The width of 10 is limited to 6. The colour is accepted without a number sign, unlike the
    // one used for shading above.
    EXPECT_EQ(edges.top->width, 6.0f);
    EXPECT_EQ(edges.top->style, BorderStyle::Single);
    EXPECT_EQ(edges.left->color, (Rgb{255, 0, 0}));
    // The kind "outside" also switches the inner edges off, with the style None and a width of 0,
    // instead of leaving them as they were.
    EXPECT_EQ(edges.between->style, BorderStyle::None);
    EXPECT_EQ(edges.inside_v->width, 0.0f);
    EXPECT_FALSE(table_of(s).rows[2].cells[2].props.borders);
    // An unknown kind changes no edge but still clears the cells' own borders.
    s.document.table_mut(StoryRef::body(), Path{1}).value()->rows[2].cells[2].props.borders =
        scribola_doc::props::Borders{};
    script::run(s, {{.id = "table.borders", .args = R"({"kind": "diagonal"})"}});
    EXPECT_EQ(*table_of(s).props.borders, edges);
    EXPECT_FALSE(table_of(s).rows[2].cells[2].props.borders);
    // A width of 0.1 is raised to the minimum of 0.25. No colour is given, so the edge loses the
    // red it had; the other edges, such as the bottom one, stay as they were.
    script::run(s, {{.id = "table.borders", .args = R"({"kind": "top", "width": 0.1})"}});
    EXPECT_EQ(table_of(s).props.borders->top->width, 0.25f);
    EXPECT_FALSE(table_of(s).props.borders->top->color);
    EXPECT_EQ(table_of(s).props.borders->bottom, edges.bottom);
}

TEST(TableFormat, AlignmentAndDirection) {
    using scribola_doc::props::Align;
    using scribola_doc::props::TextDirection;
    using scribola_doc::props::VAlign;
    Session s(grid3x3());
    at(s, 1, 1);
    // One value sets two properties: the paragraph's alignment, which shows in the rendered text,
    // and the cell's vertical alignment, checked after the script. The two unknown values must not
    // change either.
    script::run(
        s, {
               {.id = "table.cellAlign",
                .args = R"({"value": "center"})",
                .doc = R"(Before | T[a ; b ; c / d ; {"align":"center"}e ; f / g ; h ; i] | After)",
                .sel = "1.1.1.0:0"},
               {.id = "table.cellAlign",
                .args = R"({"value": "middle"})",
                .error = "bad parameters: unknown alignment `middle`"},
               {.id = "table.textDirection",
                .args = R"({"value": "sideways"})",
                .error = "bad parameters: unknown text direction `sideways`"},
           });
    EXPECT_EQ(table_of(s).rows[1].cells[1].props.valign, VAlign::Center);
    // Without a value the command goes on to the next direction. The cell starts out horizontal,
    // so three runs go down, up and back to horizontal.
    const TextDirection cycle[] = {TextDirection::Down, TextDirection::Up,
                                   TextDirection::Horizontal};
    for (TextDirection want : cycle) {
        script::run(s, {{.id = "table.textDirection"}});
        EXPECT_EQ(table_of(s).rows[1].cells[1].props.text_direction, want);
    }
    // A given value is set directly, whatever the cycle has reached; btLr, bottom to top, is the
    // direction Up.
    script::run(s, {{.id = "table.textDirection", .args = R"({"value": "btLr"})"}});
    EXPECT_EQ(table_of(s).rows[1].cells[1].props.text_direction, TextDirection::Up);
}

TEST(TableFormat, HeaderAltTextAndDirection) {
    Session s(grid3x3());
    at(s, 0, 0);
    // Without arguments the command toggles, so the second run clears the flag again.
    script::run(s, {{.id = "table.repeatHeader"}});
    EXPECT_TRUE(table_of(s).rows[0].props.header);
    script::run(s, {{.id = "table.repeatHeader"}});
    EXPECT_FALSE(table_of(s).rows[0].props.header);
    // Each key is handled on its own. The blank title of the second step removes the caption,
    // while the text is not mentioned and stays. Arguments with neither key are refused.
    script::run(s,
                {
                    {.id = "table.altText", .args = R"({"title": " Sales ", "text": "By region"})"},
                    {.id = "table.altText", .args = R"({"title": "  "})"},
                    {.id = "table.altText",
                     .args = R"({"alt": "x"})",
                     .error = "bad parameters: `text` or `title` (string) is required"},
                });
    EXPECT_FALSE(table_of(s).props.caption);
    EXPECT_EQ(table_of(s).props.description, "By region");
    // At most 10000 characters are kept, cut at a character boundary.
    std::string longer;
    // Each round adds one character that takes two bytes in UTF-8, so the text has 10001
    // characters and 20002 bytes.
    for (int i = 0; i < 10001; ++i)
        longer += "\xC3\xA9";
    const std::string args = std::string(R"({"text": ")") + longer + "\"}";
    script::run(s, {{.id = "table.altText", .args = args.c_str()}});
    // 10000 characters of two bytes each are 20000 bytes. A limit counted in bytes would have
    // given 10000.
    EXPECT_EQ(table_of(s).props.description->size(), 20000u);
    // A given value sets the flag and does not toggle it, so the table is right to left at the end
    // whatever the first step left.
    script::run(s, {
                       {.id = "table.rtl"},
                       {.id = "table.rtl", .args = R"({"value": true})"},
                   });
    EXPECT_TRUE(table_of(s).props.bidi_visual);
}

TEST(TableFormat, Properties) {
    using scribola_doc::table::HeightRule;
    Session s(grid3x3());
    at(s, 1, 1);
    // Without arguments the command changes nothing and answers with the present properties at the
    // caret; with arguments, as below, it sets them.
    auto got = s.run("table.properties", support::NONE);
    ASSERT_TRUE(got.ok());
    const auto* obj = got.value().as_object();
    ASSERT_TRUE(obj);
    EXPECT_TRUE(obj->contains("style"));
    ASSERT_TRUE(obj->find("columnWidth") && obj->find("columnWidth")->is_number());
    EXPECT_EQ(obj->find("columnWidth")->get_number().f64(), 100.0);
    EXPECT_TRUE(obj->find("row") && obj->find("row")->is_object());
    EXPECT_TRUE(obj->find("cell") && obj->find("cell")->is_object());

    // The table gets a width of its own so that the script can show it being dropped when a column
    // is resized; a fixed total would no longer match the columns.
    s.document.table_mut(StoryRef::body(), Path{1}).value()->props.width = 300;
    script::run(
        s, {
               {.id = "table.properties",
                .args = R"({"align": "middle", "width": 50})",
                .error = "bad parameters: unknown table alignment `middle`"},
               {.id = "table.properties", .args = R"({"rowHeightRule": "exact"})"},
               {.id = "table.properties", .args = R"({"columnWidth": 2000})", .sel = "1.1.1.0:0"},
           });
    const Table& t = table_of(s);
    // A height rule means nothing without a height. The step that gave "exact" alone is accepted,
    // but it leaves the row with no height and the rule at Auto.
    EXPECT_FALSE(t.rows[1].props.height);
    EXPECT_EQ(t.rows[1].props.height_rule, HeightRule::Auto);
    // The requested 2000 is limited to 1584. The cells of the column take the same width, in row 0
    // too, although the caret is in row 1.
    EXPECT_EQ(t.grid[1], 1584.0f);
    EXPECT_FALSE(t.props.width);
    EXPECT_EQ(t.rows[0].cells[1].props.width, 1584.0f);
    // The values lie outside their limits on purpose, and each is moved to the nearest one instead
    // of being refused: 150 percent to 100, the indent of -5000 to -1584, the row height of 0.5 to
    // 1, and the cell width of 3 to 6.
    script::run(
        s,
        {
            {.id = "table.properties",
             .args =
                 R"({"align": "center", "widthPct": 150, "indent": -5000, "rowHeight": 0.5,)"
                 R"( "allowBreak": false, "headerRow": true, "cellWidth": 3, "valign": "bottom"})"},
        });
    {
        const Table& u = table_of(s);
        EXPECT_EQ(u.props.align, scribola_doc::props::Align::Center);
        EXPECT_EQ(u.props.width_pct, 100.0f);
        EXPECT_EQ(u.props.indent, -1584.0f);
        EXPECT_EQ(u.rows[1].props.height, 1.0f);
        // A height given without a rule turns Auto into AtLeast, so that the height has an effect.
        EXPECT_EQ(u.rows[1].props.height_rule, HeightRule::AtLeast);
        // The argument says whether the row may break across pages, while the stored flag says
        // that it may not, so false is stored as true.
        EXPECT_TRUE(u.rows[1].props.cant_split);
        EXPECT_TRUE(u.rows[1].props.header);
        EXPECT_EQ(u.rows[1].cells[1].props.width, 6.0f);
        EXPECT_EQ(u.rows[1].cells[1].props.valign, scribola_doc::props::VAlign::Bottom);
    }
    // A null removes a value, which differs from leaving the key out. A null width clears the
    // percentage of the step before as well, and a null row height also puts the rule back to
    // Auto.
    script::run(s, {{.id = "table.properties", .args = R"({"width": null, "rowHeight": null})"}});
    EXPECT_FALSE(table_of(s).props.width);
    EXPECT_FALSE(table_of(s).props.width_pct);
    EXPECT_FALSE(table_of(s).rows[1].props.height);
    EXPECT_EQ(table_of(s).rows[1].props.height_rule, HeightRule::Auto);
}

TEST(TableRows, SpansAndText) {
    using cmd::table::TextSpan;
    // The last cell nests a table, whose paragraphs belong to the outer spans.
    auto t = text_table({{"a", "bb"}});
    // The nested table goes in front of the existing paragraph, so bb moves to block 1 of its
    // cell. The path to xyz has seven parts: the outer block, row, cell and block, then the inner
    // row, cell and paragraph.
    t.rows[0].cells[1].blocks.insert(0, scribola_doc::table_block(text_table({{"xyz"}})));
    Session s(with_table(t));
    ASSERT_EQ(script::render(s.document), "Before | T[a ; T[xyz] | bb] | After");
    auto p = [](std::vector<std::uint32_t> ix, std::size_t off) {
        return Pos{StoryRef::body(), Path(std::move(ix)), off};
    };
    // Row 5 does not exist, so the second path gives no span and two of the three remain, in the
    // order of the request.
    const auto spans = cmd::table::block_spans(s, StoryRef::body(), {Path{1}, Path{1, 5}, Path{0}});
    ASSERT_EQ(spans.size(), 2u);
    // The span of the table runs from the start of its first paragraph to the end of its last one:
    // from before a to offset 2, after bb. The nested table lies between them.
    EXPECT_EQ(spans[0], (TextSpan{p({1, 0, 0, 0}, 0), p({1, 0, 1, 1}, 2)}));
    EXPECT_EQ(spans[1], (TextSpan{p({0}, 0), p({0}, 6)}));
    // Child 1 of the row is the second cell. Its first paragraph is the one inside the nested
    // table, so the span begins there and ends in the outer cell.
    EXPECT_EQ(cmd::table::child_span(s.document, StoryRef::body(), Path{1, 0}, 1),
              (TextSpan{p({1, 0, 1, 0, 0, 0, 0}, 0), p({1, 0, 1, 1}, 2)}));
    EXPECT_FALSE(cmd::table::child_span(s.document, StoryRef::body(), Path{1, 0}, 2));
    // Text inside the range only: the offsets of the first and last paragraphs count.
    EXPECT_FALSE(cmd::table::has_text(s, p({1, 0, 0, 0}, 1), p({1, 0, 1, 0, 0, 0, 0}, 0), false));
    // The range starts after a, so that letter does not count. Ending at offset 0 of xyz takes in
    // no text, while ending at offset 1 takes in the x, even though it is in the nested table.
    EXPECT_TRUE(cmd::table::has_text(s, p({1, 0, 0, 0}, 1), p({1, 0, 1, 0, 0, 0, 0}, 1), false));
    EXPECT_TRUE(cmd::table::has_text(s, p({1, 0, 0, 0}, 0), p({1, 0, 0, 0}, 1), true));
}

namespace table_edit_cmds_test {

// What every table must keep after any command: rows with cells, cells with
// blocks, no row wider than the grid, the grid and rows within their limits,
// and a selection on paragraphs that exist.
void expect_sound(const Session& s) {
    // A command that removes cells can leave the selection pointing at a place that is gone, so
    // both ends are looked up in the document as it is now.
    EXPECT_TRUE(s.document.para_at(s.selection.focus)) << script::selection(s);
    EXPECT_TRUE(s.document.para_at(s.selection.anchor)) << script::selection(s);
    for (const auto& b : s.document.body) {
        // Only tables placed directly in the body are checked; paragraphs are passed over, and
        // tables nested in cells are not visited.
        const Table* t = b->table();
        if (!t)
            continue;
        EXPECT_LE(t->grid.size(), scribola_doc::table::MAX_COLS);
        EXPECT_LE(t->rows.size(), scribola_doc::table::MAX_ROWS);
        EXPECT_FALSE(t->rows.empty());
        for (const auto& row : t->rows) {
            EXPECT_FALSE(row.cells.empty()) << script::render(s.document);
            // The extent counts grid columns, so a cell with a span of 2 counts twice. A row may
            // end before the grid does, but it must not reach past it.
            EXPECT_LE(row.extent(), t->grid.size()) << script::render(s.document);
            for (const auto& cell : row.cells)
                EXPECT_FALSE(cell.blocks.empty());
        }
    }
}

} // namespace table_edit_cmds_test

TEST(TableRandomScripts, UndoRestoresAndTablesStaySound) {
    // The pairs are a command and its arguments. Some change the structure and some only the
    // formatting, and text.insert gives later deletions and merges text to work on.
    const std::pair<const char*, const char*> commands[] = {
        {"table.insertRowAbove", ""},        {"table.insertRowBelow", ""},
        {"table.insertColumnLeft", ""},      {"table.insertColumnRight", ""},
        {"table.deleteRow", ""},             {"table.deleteColumn", ""},
        {"table.deleteCells", ""},           {"table.merge", ""},
        {"table.split", ""},                 {"table.split", R"({"rows": 2})"},
        {"table.split", R"({"columns": 3, "mergeFirst": false})"},
        {"table.splitTable", ""},            {"table.borders", R"({"kind": "inside"})"},
        {"table.cellAlign", R"({"value": "bottomRight"})"},
        {"table.properties", R"({"columnWidth": 50, "rowHeight": 12})"},
        {"text.insert", R"({"text": "x"})"},
    };
    // The seed is fixed, so each run goes through the same commands and a failure can be repeated.
    std::uint32_t seed = 7;
    auto next = [&] {
        // Unsigned arithmetic wraps around at 32 bits, which this generator relies on. The result
        // takes 15 bits from the upper half, 0 to 32767, because the lowest bits of such a
        // generator repeat after a short cycle.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        auto start = text_table({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
        if (round % 2 == 0) {
            // A vertical merge down the middle column and a wide last cell.
            start.rows[0].cells[1].props.vmerge = VMerge::Restart;
            start.rows[1].cells[1].props.vmerge = VMerge::Continue;
            // This merge is in row 2, below the vertical merge of rows 0 and 1, so the two do not
            // overlap and the table is valid at the start.
            start.merge_right(2, 1, 2);
        }
        Session s(with_table(start));
        // Rounds 1, 4, 7, 10 and 13 run with change tracking, so both the merged and the plain
        // starting tables are used with it.
        if (round % 3 == 1)
            track(s);
        for (int k = 0; k < 40; ++k) {
            // The caret or a rectangle in the table at block 1, if there still is one.
            const Table* t = s.document.body.size() > 1 ? s.document.body[1]->table() : nullptr;
            // The table is looked up again at each step, because the command before may have
            // replaced or deleted it. If block 1 is no longer a table, the round has nothing left
            // to work on.
            if (!t)
                break;
            auto cell_pos = [&](std::uint32_t r) {
                // The row is chosen first and the cell by that row's own count, since rows can
                // have different numbers of cells after merges and splits.
                const auto row = r % t->rows.size();
                const auto cell = next() % t->rows[row].cells.size();
                return Pos{StoryRef::body(), Path{1, static_cast<std::uint32_t>(row),
                                                  static_cast<std::uint32_t>(cell), 0},
                           0};
            };
            const Pos a = cell_pos(next());
            // About half of the steps use a caret and the rest a range between two random cells.
            // The second cell may lie before the first, so backward selections are covered too.
            s.selection = next() % 2 ? Selection::caret(a) : Selection{a, cell_pos(next())};
            const auto& [id, args] = commands[next() % std::size(commands)];
            // A random command is often refused, for example a table split at the first row, so a
            // failure is allowed here. The table and the selection must be sound afterwards in
            // either case.
            script::run(s, {{.id = id, .args = args, .may_fail = true}});
            expect_sound(s);
            // The test stops at the first failure, since later steps would start from a broken
            // document and bury the real cause; the trace names the round.
            if (testing::Test::HasFailure())
                return;
        }
    }
}
