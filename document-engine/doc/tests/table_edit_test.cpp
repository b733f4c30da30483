// Table edits: shapes before and after, spans, vertical merges and control wraps.
#include <cmath>
#include <cstdio>
#include <functional>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "support.hpp"
#include "core_base/number.hpp"

using namespace scribola_doc;
using props::VMerge;

namespace {

// Rows as "cell ; cell / cell ; cell". A cell shows its blocks joined by ','
// (an empty paragraph as '_', a table as 'T'), then "*n" for a span other
// than 1 and "@R" / "@C" for a vertical merge that restarts or continues.
std::string shape(const Table &t) {
    std::string out;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        if (r)
            out += " / ";
        // Grid columns skipped before the first cell show as "+n " in front of it, so a row that
        // skips one column and holds c reads "+1 c".
        if (t.rows[r].props.grid_before)
            out += "+" + std::to_string(t.rows[r].props.grid_before) + " ";
        const auto &cells = t.rows[r].cells;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i)
                out += " ; ";
            const Cell &c = cells[i];
            bool first = true;
            for (const BlockRef &b : c.blocks) {
                if (!first)
                    out += ",";
                first = false;
                // A block that is not a table is read as a paragraph without a check.
                if (b->is_table())
                    out += "T";
                else
                    out += b->para()->text.empty() ? "_" : b->para()->text;
            }
            if (c.props.span != 1)
                out += "*" + std::to_string(c.props.span);
            if (c.props.vmerge == VMerge::Restart)
                out += "@R";
            else if (c.props.vmerge == VMerge::Continue)
                out += "@C";
        }
    }
    return out;
}

// Sets the vertical merges of a table column by column: marks[r][c] is one of
// 'R', 'C' or '-'.
void mark(Table &t, std::vector<std::string> marks) {
    // The marks go by cell index, not by grid column, so the two agree only while no cell spans
    // several columns. Rows beyond the given marks keep what they had, and a character other than
    // R or C clears the merge.
    for (std::size_t r = 0; r < marks.size(); ++r)
        for (std::size_t c = 0; c < marks[r].size(); ++c)
            t.rows[r].cells[c].props.vmerge = marks[r][c] == 'R'   ? VMerge::Restart
                                              : marks[r][c] == 'C' ? VMerge::Continue
                                                                   : VMerge::None;
}

// The table comes from a function, so every case edits a fresh one. An edit may also hold its own
// expectations, as the split cases do for the returned flag.
struct EditCase {
    const char *name;
    std::function<Table()> make;
    std::function<void(Table &)> edit;
    std::string want;
};

void run_cases(const std::vector<EditCase> &cases) {
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        Table t = c.make();
        c.edit(t);
        EXPECT_EQ(shape(t), c.want) << c.name;
    }
}

Table grid3x3() {
    return support::table({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
}

// Takes the marks of the whole 3 x 3 grid, one string for each row, despite the single column in
// the name.
Table merged_column(std::vector<std::string> marks) {
    Table t = grid3x3();
    mark(t, std::move(marks));
    return t;
}

} // namespace

// insert_row takes the new position and then the template row. In the first case the template
// reads R, C, none, and the new row gets none, C, none: the middle column's merge runs on through
// it, while a copied Restart would begin a second merge. After a deletion, a Continue left at the
// top of its merge becomes Restart if another Continue follows, and loses its mark if it stands
// alone.
TEST(TableEdits, Rows) {
    run_cases({
        {"a new row copies the template's shape, never its Restart",
         [] { return merged_column({"RC-", "-C-", "---"}); },
         [](Table &t) { t.insert_row(1, 0); }, "a@R ; b@C ; c / _ ; _@C ; _ / d ; e@C ; f / g ; h ; i"},
        {"a template past the end is the last row, a position past the end appends",
         [] { return support::table({{"a"}, {"b"}}); }, [](Table &t) { t.insert_row(9, 9); },
         "a / b / _"},
        {"deleting the top of a three-row merge restarts it on the row below",
         [] { return merged_column({"R--", "C--", "C--"}); }, [](Table &t) { t.delete_row(0); },
         "d@R ; e ; f / g@C ; h ; i"},
        {"deleting the top of a two-row merge ends it",
         [] { return merged_column({"R--", "C--", "---"}); }, [](Table &t) { t.delete_row(0); },
         "d ; e ; f / g ; h ; i"},
        {"deleting a row inside a merge leaves its top alone",
         [] { return merged_column({"R--", "C--", "C--"}); }, [](Table &t) { t.delete_row(1); },
         "a@R ; b ; c / g@C ; h ; i"},
        {"a row past the end is not deleted", grid3x3, [](Table &t) { t.delete_row(3); },
         "a ; b ; c / d ; e ; f / g ; h ; i"},
        {"the only row goes", [] { return support::table({{"a"}}); },
         [](Table &t) { t.delete_row(0); }, ""},
    });
}

TEST(TableEdits, NewRowKeepsPropertiesButNotTheHeaderFlag) {
    Table t = support::table({{"a", "b"}});
    t.rows[0].props.header = true;
    t.rows[0].props.height = 30;
    // The template closes a control. The new row must come with an empty wrap, since a copied
    // close would end a control that is already closed.
    t.rows[0].controls.close = 1;
    t.rows[0].cells[1].props.shading = props::Rgb{1, 2, 3};
    // The template cell now has two paragraphs, and the new cell must still start with a single
    // empty one.
    t.rows[0].cells[1].blocks.push_back(para_block(support::text_para("x")));
    t.insert_row(1, 0);
    // Taken after the insertion, which may move the rows in memory.
    const Row &r = t.rows[1];
    EXPECT_FALSE(r.props.header);
    EXPECT_EQ(r.props.height, 30);
    EXPECT_EQ(r.controls, ControlWrap{});
    EXPECT_EQ(r.cells[1].props.shading, (props::Rgb{1, 2, 3}));
    EXPECT_EQ(r.cells[1].props.width, t.rows[0].cells[1].props.width);
    EXPECT_EQ(r.cells[1].blocks.size(), 1u);
    // The two new paragraphs carry different revisions, so they are told apart even though both
    // are empty.
    EXPECT_NE(r.cells[0].blocks[0]->para()->rev, r.cells[1].blocks[0]->para()->rev);
}

// Rows made from a row marked as a tracked deletion are new, not deleted:
// neither a row inserted after it nor the rows a cell split adds to it carry
// its marks or its cells' marks, and the row itself keeps them.
TEST(TableEdits, NewRowsFromADeletedRowAreNotDeleted) {
    // Both ways of making a row run against the same marks: the split divides cell 0 into one
    // column and two rows, which adds a row just as the insertion does.
    for (bool split : {false, true}) {
        Table t = support::table({{"a", "b"}});
        t.rows[0].props.del = 4;
        t.rows[0].cells[0].props.del = 4;
        t.rows[0].cells[1].props.del = 5;
        if (split)
            ASSERT_TRUE(t.split_cell_grid(0, 0, 1, 2));
        else
            t.insert_row(1, 0);
        // Asserted because the checks below read row 1.
        ASSERT_EQ(t.rows.size(), 2u) << split;
        EXPECT_EQ(t.rows[0].props.del, 4u) << split;
        EXPECT_EQ(t.rows[0].cells[1].props.del, 5u) << split;
        EXPECT_FALSE(t.rows[1].props.del) << split;
        for (const Cell &c : t.rows[1].cells)
            EXPECT_FALSE(c.props.del) << split;
    }
}

// At the limit an insertion leaves the table as it was. A table without rows has no template to
// copy, so it stays empty as well.
TEST(TableEdits, RowLimit) {
    Table t = Table::new_(table::MAX_ROWS, 1, 100);
    t.insert_row(0, 0);
    EXPECT_EQ(t.rows.size(), table::MAX_ROWS);
    Table none;
    none.insert_row(0, 0);
    EXPECT_TRUE(none.rows.empty());
}

TEST(TableEdits, Columns) {
    // Row 0 becomes one cell over all three columns, with row 1 keeping three cells below it. An
    // edit at column 1 therefore falls inside a cell in one row and between cells in the other.
    auto wide_first = [] {
        Table t = support::table({{"a", "b", "c"}, {"d", "e", "f"}});
        t.merge_right(0, 0, 2);
        return t;
    };
    run_cases({
        {"inserting inside a wide cell widens it", wide_first, [](Table &t) { t.insert_col(1); },
         "a,b,c*4 / d ; _ ; e ; f"},
        {"inserting at 0 adds a first cell", wide_first, [](Table &t) { t.insert_col(0); },
         "_ ; a,b,c*3 / _ ; d ; e ; f"},
        {"inserting past the end appends", wide_first, [](Table &t) { t.insert_col(7); },
         "a,b,c*3 ; _ / d ; e ; f ; _"},
        {"a column among skipped ones moves the cells right",
         [] {
             // Row 1 skips column 0 and has c in column 1. The new column lands among the skipped
             // ones, so the skip grows from 1 to 2 and row 1 gets no cell, while row 0 gets a new
             // first cell.
             Table t = support::table({{"a", "b"}, {"c", "d"}});
             t.grid.push_back(100);
             t.rows[1].props.grid_before = 1;
             t.rows[1].cells.pop_back();
             t.rows[1].cells[0].blocks = {para_block(support::text_para("c"))};
             return t;
         },
         [](Table &t) { t.insert_col(0); }, "_ ; a ; b / +2 c"},
        {"deleting a column narrows a wide cell", wide_first, [](Table &t) { t.delete_col(1); },
         "a,b,c*2 / d ; f"},
        {"a row left without cells goes",
         [] {
             // Row 1 holds only c, in the column that is deleted. Nothing would be left in the
             // row, so it is removed with the column.
             Table t = support::table({{"a", "b"}, {"c", "d"}});
             t.rows[1].cells.pop_back();
             return t;
         },
         [](Table &t) { t.delete_col(0); }, "b"},
        {"a skipped column shrinks the skip",
         [] {
             // Row 1 skips column 0 and holds d and e. Deleting that column takes the skip from 1
             // to 0 and leaves both cells, while row 0 loses a.
             Table t = support::table({{"a", "b", "c"}, {"d", "e", "f"}});
             t.rows[1].props.grid_before = 1;
             t.rows[1].cells.pop_back();
             return t;
         },
         [](Table &t) { t.delete_col(0); }, "b ; c / d ; e"},
        {"the last column stays", [] { return support::table({{"a"}, {"b"}}); },
         [](Table &t) { t.delete_col(0); }, "a / b"},
        {"a column past the grid is not deleted", wide_first, [](Table &t) { t.delete_col(3); },
         "a,b,c*3 / d ; e ; f"},
    });
    // At the column limit neither the grid nor the cells may grow; a change to just one of them
    // would put them out of step.
    Table full = Table::new_(1, table::MAX_COLS, 630);
    full.insert_col(0);
    EXPECT_EQ(full.grid.size(), table::MAX_COLS);
    EXPECT_EQ(full.rows[0].cells.size(), table::MAX_COLS);

    // A column appended at the end takes the width of the last one, 20, in the grid and in its new
    // cell.
    Table t = support::table({{"a", "b"}});
    t.grid = {10, 20};
    t.insert_col(2);
    EXPECT_EQ(t.grid, (std::vector<float>{10, 20, 20}));
    EXPECT_EQ(t.rows[0].cells[2].props.width, 20);
    // With no column to copy a width from, the new one gets 72.
    Table empty;
    empty.insert_col(0);
    EXPECT_EQ(empty.grid, std::vector<float>{72});
}

// merge_right takes the row and the first and last cell, both included, so (0, 0, 2) joins three
// cells. Empty paragraphs are dropped as the contents join, but a cell needs a block, so three
// empty cells leave one empty paragraph. A last cell not after the first, or a row or cell out of
// range, changes nothing.
TEST(TableEdits, MergeRight) {
    // The texts are captured by value because the returned function runs later, when the argument
    // is gone.
    auto row = [](std::vector<std::string> texts) {
        return [texts] { return support::table({texts}); };
    };
    run_cases({
        {"empty paragraphs are dropped", row({"A", "", "B"}),
         [](Table &t) { t.merge_right(0, 0, 2); }, "A,B*3"},
        {"an empty first paragraph gives way to moved content", row({"", "B"}),
         [](Table &t) { t.merge_right(0, 0, 1); }, "B*2"},
        {"empty cells merge into one empty paragraph", row({"", "", ""}),
         [](Table &t) { t.merge_right(0, 0, 2); }, "_*3"},
        {"a run inside the row", row({"a", "b", "c", "d"}),
         [](Table &t) { t.merge_right(0, 1, 2); }, "a ; b,c*2 ; d"},
        {"a run that is not ordered does nothing", row({"a", "b"}),
         [](Table &t) { t.merge_right(0, 1, 1); t.merge_right(0, 1, 0); }, "a ; b"},
        {"a run past the row does nothing", row({"a", "b"}),
         [](Table &t) { t.merge_right(0, 0, 2); t.merge_right(1, 0, 1); }, "a ; b"},
        {"spans are capped",
         [] {
             // The spans add up to 80, and the result is held to 63.
             Table t = support::table({{"a", "b"}});
             t.rows[0].cells[0].props.span = 40;
             t.rows[0].cells[1].props.span = 40;
             return t;
         },
         [](Table &t) { t.merge_right(0, 0, 1); }, "a,b*63"},
    });
    // A nested table moves as the same shared block.
    Table t = support::table({{"a", "b"}});
    t.rows[0].cells[1].blocks = {table_block(support::table({{"x"}}))};
    // The address is noted before the merge and compared afterwards, which shows that the block
    // itself moved and was not rebuilt.
    const Block *nested = t.rows[0].cells[1].blocks[0].get();
    t.merge_right(0, 0, 1);
    EXPECT_EQ(shape(t), "a,T*2");
    EXPECT_EQ(t.rows[0].cells[0].blocks[1].get(), nested);
}

// merge takes the first and last row and then the first and last column, all included. The
// top-left cell collects the contents row by row, so the square 1, 2, 3, 4 ends up in that order,
// and the lower rows get an empty cell that continues the merge. An empty first paragraph of the
// top cell stays, unlike in merge_right.
TEST(TableEdits, MergeRectangle) {
    auto four = [] { return support::table({{"1", "2", "x"}, {"3", "4", "y"}, {"5", "6", "z"}}); };
    run_cases({
        {"two by two", four, [](Table &t) { t.merge(0, 1, 0, 1); },
         "1,2,3,4*2@R ; x / _*2@C ; y / 5 ; 6 ; z"},
        {"one row is not a vertical merge", four, [](Table &t) { t.merge(1, 1, 1, 2); },
         "1 ; 2 ; x / 3 ; 4,y*2 / 5 ; 6 ; z"},
        {"the last row is limited to the table", four, [](Table &t) { t.merge(1, 9, 2, 2); },
         "1 ; 2 ; x / 3 ; 4 ; y,z@R / 5 ; 6 ; _@C"},
        {"an empty first paragraph of the top cell stays",
         [] { return support::table({{""}, {"b"}}); }, [](Table &t) { t.merge(0, 1, 0, 0); },
         "_,b@R / _@C"},
        {"rows that do not reach the columns are left alone",
         [] {
             // Row 1 skips column 0, so its only cell covers just half of the chosen columns and
             // stays untouched. Row 0 is still joined across and marked as the top of a merge.
             Table t = support::table({{"a", "b"}, {"c", "d"}});
             t.rows[1].props.grid_before = 1;
             t.rows[1].cells.pop_back();
             return t;
         },
         [](Table &t) { t.merge(0, 1, 0, 1); }, "a,b*2@R / +1 c"},
        {"a first row past the table does nothing", four, [](Table &t) { t.merge(5, 6, 0, 1); },
         "1 ; 2 ; x / 3 ; 4 ; y / 5 ; 6 ; z"},
    });
    Table none;
    none.merge(0, 1, 0, 1);
    EXPECT_TRUE(none.rows.empty());
}

TEST(TableEdits, SplitOff) {
    auto control = [](std::int64_t id, std::string tag) {
        ContentControl c;
        c.id = id;
        c.tag = std::move(tag);
        return c;
    };
    // Row 0 opens a control that closes after row 3; row 1 opens and closes its own.
    Table t = support::table({{"a"}, {"b"}, {"c"}, {"d"}});
    t.rows[0].controls.open = {control(7, "outer")};
    t.rows[1].controls = {{control(8, "inner")}, 1};
    t.rows[2].controls.open = {control(9, "own")};
    t.rows[2].controls.close = 1;
    t.rows[3].controls.close = 1;
    // The table opens one control and closes two. After the cut the opening must stay with the
    // first part and both closings move to the second, so the wrap spans the two tables as it did
    // the one.
    t.controls = {{control(1, "table")}, 2};
    t.props.caption = "c";
    Table second = t.split_off(2);
    EXPECT_EQ(shape(t), "a / b");
    EXPECT_EQ(shape(second), "c / d");
    // The control opened in row 0 is still open at the cut. Row 1 closes it in addition to its
    // own, 1 + 1 = 2, and the second table opens it again on its first row, ahead of the control
    // that row already had.
    EXPECT_EQ(t.rows[1].controls.close, 2u);
    ASSERT_EQ(second.rows[0].controls.open.size(), 2u);
    EXPECT_EQ(second.rows[0].controls.open[0].tag, "outer");
    // The reopened control is a second copy and comes without an id, so that two controls do not
    // share the id 7. The control that moved with its row keeps 9.
    EXPECT_FALSE(second.rows[0].controls.open[0].id);
    EXPECT_EQ(second.rows[0].controls.open[1].id, 9);
    EXPECT_EQ(t.controls, (ControlWrap{{control(1, "table")}, 0}));
    EXPECT_EQ(second.controls, (ControlWrap{{}, 2}));
    EXPECT_EQ(second.props, t.props);
    EXPECT_EQ(second.grid, t.grid);

    // Through vertical merges: the cut ends the merges above it and restarts those below.
    Table m = support::table({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}, {"j", "k", "l"}});
    // The cut falls between rows 1 and 2. Above it, f started a merge that is left with one row,
    // so its mark goes. Below it, h has k to continue into and becomes Restart, while g and i have
    // nothing under them and lose their marks.
    mark(m, {"RRR", "CCR", "CCC", "-C-"});
    Table low = m.split_off(2);
    EXPECT_EQ(shape(m), "a@R ; b@R ; c@R / d@C ; e@C ; f");
    EXPECT_EQ(shape(low), "g ; h@R ; i / j ; k@C ; l");

    // A cut past the end gives a table without rows; controls on the stack are dropped.
    Table u = support::table({{"a"}});
    // The control is never closed in the table. With no row after the cut to carry it on, the last
    // row closes it and nothing is reopened.
    u.rows[0].controls.open = {control(1, "x")};
    Table tail = u.split_off(5);
    EXPECT_TRUE(tail.rows.empty());
    EXPECT_EQ(u.rows[0].controls.close, 1u);
    // A cut at 0 is the opposite end: the first table is left without rows and the second holds
    // them all.
    Table head = support::table({{"a"}, {"b"}});
    Table whole = head.split_off(0);
    EXPECT_TRUE(head.rows.empty());
    EXPECT_EQ(shape(whole), "a / b");
}

namespace {

// The grid widths, each rounded to a hundredth, joined by ','.
std::string widths(const std::vector<float> &v) {
    std::string out;
    for (float w : v) {
        if (!out.empty())
            out += ",";
        // Rounding hides the small float errors of divided widths, so the expected text can be
        // written plainly.
        out += core_base::number::text(std::round(w * 100) / 100, {core_base::number::Format::Form::General, 6});
    }
    return out;
}

// Each cell of a row as its width ("-" when unset).
std::string cell_widths(const Row &r) {
    std::string out;
    for (const Cell &c : r.cells) {
        if (!out.empty())
            out += ",";
        out += c.props.width ? core_base::number::text(*c.props.width, {core_base::number::Format::Form::General, 6})
                             : "-";
    }
    return out;
}

// Replaces the grid only. The cells keep the widths support::table gave them, for two columns 234
// each, even where the new grid differs.
Table with_grid(std::vector<std::vector<std::string>> cells, std::vector<float> grid) {
    Table t = support::table(std::move(cells));
    t.grid = std::move(grid);
    return t;
}

} // namespace

TEST(TableEdits, SplitCellAcross) {
    struct Case {
        const char *name;
        std::function<Table()> make;
        std::uint32_t n;
        // The spans are what split_cell returns, one for each resulting cell. An empty list marks
        // the case of a missing cell.
        std::vector<std::uint32_t> spans;
        std::string shape, grid, row0_widths;
    };
    // Returns a maker for a table whose first row is one cell over both columns, with c and d
    // below it. The grid is captured by value because the maker runs later.
    auto wide = [](std::vector<float> grid) {
        return [grid] {
            Table t = with_grid({{"a", "b"}, {"c", "d"}}, grid);
            t.merge_right(0, 0, 1);
            return t;
        };
    };
    // The cell's width is divided evenly, and a cut that meets no column boundary adds one. For
    // columns of 100 and 200 cut in two, the target is 150, inside the second column, which
    // becomes 50 and 150. The left half then spans two columns and the right one spans one, and d
    // in the other row widens to 2 to cover the divided column.
    const std::vector<Case> cases = {
        {"one column of 300 into three: the column divides, the other row's cell widens",
         [] { return with_grid({{"a"}, {"b"}}, {300}); }, 3, {1, 1, 1}, "a ; _ ; _ / b*3",
         "100,100,100", "100,100,100"},
        {"a target inside the second column cuts it",
         wide({100, 200}), 2, {2, 1}, "a,b*2 ; _ / c ; d*2", "100,50,150", "150,150"},
        {"targets on existing boundaries add no column",
         [] {
             // The cell covers three columns of 100, so the cuts at 100 and 200 meet boundaries
             // that exist and the grid stays as it is.
             Table t = with_grid({{"a", "b", "c"}}, {100, 100, 100});
             t.merge_right(0, 0, 2);
             return t;
         },
         3, {1, 1, 1}, "a,b,c ; _ ; _", "100,100,100", "100,100,100"},
        {"into one column: nothing changes", wide({100, 200}), 1, {2}, "a,b*2 / c ; d",
         "100,200", "-"},
        {"into zero columns counts as one", wide({100, 200}), 0, {2}, "a,b*2 / c ; d", "100,200",
         "-"},
        {"unusable widths inside the cell become 72",
         wide({0, -5}), 2, {1, 1}, "a,b ; _ / c ; d", "72,72", "72,72"},
        {"a missing cell gives nothing", wide({100, 200}), 2, {}, "a,b*2 / c ; d", "100,200",
         "-"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        Table t = c.make();
        // An empty span list selects cell 5, which no table here has.
        const std::size_t cell = c.spans.empty() ? 5 : 0;
        EXPECT_EQ(t.split_cell(0, cell, c.n), c.spans) << c.name;
        EXPECT_EQ(shape(t), c.shape) << c.name;
        EXPECT_EQ(widths(t.grid), c.grid) << c.name;
        // "-" means the widths of row 0 are not compared in this case.
        if (c.row0_widths != "-") {
            EXPECT_EQ(cell_widths(t.rows[0]), c.row0_widths) << c.name;
        }
    }
}

TEST(TableEdits, SplitCellStopsAtTheColumnLimit) {
    Table t = Table::new_(2, table::MAX_COLS, 63 * 10);
    // The last column is twice as wide, so halving it needs a new grid column.
    t.grid.back() = 20;
    // The answer is the cell's own span in one piece, the same as for a split into one. An empty
    // list would mean that the cell does not exist.
    EXPECT_EQ(t.split_cell(0, table::MAX_COLS - 1, 2), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(t.grid.size(), table::MAX_COLS);
    EXPECT_EQ(t.rows[0].cells.size(), table::MAX_COLS);
}

// split_cell_grid takes the row, the cell, the number of columns and the number of rows. For a
// merged cell the existing rows are shared out: 4 rows into 2 give two merges of 2, 4 into 4 leave
// single cells, and 4 into 3 do not divide and are refused. The call may name any row of the
// merge, as the first case does with row 2. An unmerged cell gets new rows instead, and its
// neighbours become vertical merges over them.
TEST(TableEdits, SplitCellGrid) {
    auto four_row_merge = [] {
        Table t = support::table({{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}});
        mark(t, {"R-", "C-", "C-", "C-"});
        return t;
    };
    run_cases({
        {"a four-row merge into two rows gives two merges", four_row_merge,
         [](Table &t) { EXPECT_TRUE(t.split_cell_grid(2, 0, 1, 2)); },
         "a@R ; b / c@C ; d / e@R ; f / g@C ; h"},
        {"into four rows it comes apart", four_row_merge,
         [](Table &t) { EXPECT_TRUE(t.split_cell_grid(0, 0, 1, 4)); },
         "a ; b / c ; d / e ; f / g ; h"},
        {"into three rows it is refused", four_row_merge,
         [](Table &t) { EXPECT_FALSE(t.split_cell_grid(0, 0, 2, 3)); },
         "a@R ; b / c@C ; d / e@C ; f / g@C ; h"},
        {"an unmerged cell into three rows: its neighbours stretch over the new rows",
         [] { return support::table({{"a", "b", "c"}, {"d", "e", "f"}}); },
         [](Table &t) { EXPECT_TRUE(t.split_cell_grid(0, 1, 1, 3)); },
         "a@R ; b ; c@R / _@C ; _ ; _@C / _@C ; _ ; _@C / d ; e ; f"},
        {"two by two: the top-left cell keeps the content",
         [] { return with_grid({{"a", "b"}}, {100, 100}); },
         [](Table &t) { EXPECT_TRUE(t.split_cell_grid(0, 0, 2, 2)); },
         "a ; _ ; b@R / _ ; _ ; _@C"},
        {"a merged cell split across divides every row of the merge",
         [] {
             // Two merged rows into one row and two columns: the merge stays whole, and the cut at
             // 100 runs through both of its rows. The new cell on top restarts and the one below
             // continues, so the right half is a merge too.
             Table t = with_grid({{"a", "b"}, {"c", "d"}}, {200, 100});
             mark(t, {"R-", "C-"});
             return t;
         },
         [](Table &t) { EXPECT_TRUE(t.split_cell_grid(1, 0, 2, 1)); },
         "a@R ; _@R ; b / c@C ; _@C ; d"},
        {"a missing cell is refused", four_row_merge,
         [](Table &t) { EXPECT_FALSE(t.split_cell_grid(0, 7, 2, 1)); },
         "a@R ; b / c@C ; d / e@C ; f / g@C ; h"},
    });
}

TEST(TableEdits, SplitCellGridRowsAndLimits) {
    Table t = with_grid({{"a", "b"}}, {100, 100});
    t.rows[0].props.header = true;
    t.rows[0].props.height = 20;
    // The new row copies the height but not the header flag, which stays with the original row
    // alone.
    ASSERT_TRUE(t.split_cell_grid(0, 0, 1, 2));
    EXPECT_TRUE(t.rows[0].props.header);
    EXPECT_FALSE(t.rows[1].props.header);
    EXPECT_EQ(t.rows[1].props.height, 20);

    // The row limit: one row too many refuses and changes nothing.
    Table big = Table::new_(table::MAX_ROWS - 1, 2, 200);
    // One row of room is left. Three rows need two more and are refused, two rows need one and
    // fit. The copy proves that the refusal came before anything was changed.
    const Table before = big;
    EXPECT_FALSE(big.split_cell_grid(0, 0, 2, 3));
    EXPECT_TRUE(big == before);
    EXPECT_TRUE(big.split_cell_grid(0, 0, 1, 2));
    EXPECT_EQ(big.rows.size(), table::MAX_ROWS);

    // A split across gives the new cells of a merge's top row its merge mark, and
    // the lower rows' cells widths counted from the cell's column.
    Table m = with_grid({{"a", "b"}, {"c", "d"}}, {100, 300});
    // Column 1 is 300 wide and is cut into three of 100. The check on row 1 matters because its
    // widths are summed from grid column 1 and not from column 0. Cell c is not part of the split
    // and keeps the 234 it was built with, although its grid column is 100.
    mark(m, {"-R", "-C"});
    ASSERT_TRUE(m.split_cell_grid(0, 1, 3, 1));
    EXPECT_EQ(shape(m), "a ; b@R ; _@R ; _@R / c ; d@C ; _@C ; _@C");
    EXPECT_EQ(widths(m.grid), "100,100,100,100");
    EXPECT_EQ(cell_widths(m.rows[1]), "234,100,100,100");
}
