// Plans of table drags: row borders, the resize handle, the left edge, inner
// borders with and without selected cells, and the grid columns of cells.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "scribola_engine/table_drag.hpp"

namespace {

using namespace scribola_engine::cmd::table_resize;
using Kind = ResizeTarget::Kind;

// Fills in the parts of a drag target that these tests share; limits stay at their default, and
// the one test that needs them sets them afterwards. bounds holds the column edges and not the
// widths: {0, 100, 300} is a column of 100 and one of 200.
ResizeTarget target(Kind kind, std::size_t index, std::vector<float> bounds,
                    std::vector<DrawnRow> rows = {}) {
    ResizeTarget t;
    t.kind = kind;
    t.index = index;
    t.bounds = std::move(bounds);
    t.rows = std::move(rows);
    return t;
}

TEST(TableDrag, RowBordersAndTheCorner) {
    // Each drawn row is its index, top and bottom, so row 0 is 20 high and row 1 is 30 high.
    auto rows = std::vector<DrawnRow>{{0, 0, 20}, {1, 20, 50}};
    // The sideways distance is NaN to show that a row border does not use it. Row 1 grows from 30
    // to 30 + 10 = 40.
    auto p = drag_plan(target(Kind::RowBorder, 1, {0, 100}, rows), DragMode::Plain, NAN, 10);
    EXPECT_EQ(p.row_heights, (std::vector<std::pair<std::uint32_t, float>>{{1, 40}}));
    // 30 - 100 would be negative, so the height stops at the minimum of 4.
    p = drag_plan(target(Kind::RowBorder, 1, {0, 100}, rows), DragMode::Plain, 0, -100);
    EXPECT_EQ(p.row_heights[0].second, 4);
    EXPECT_TRUE(
        drag_plan(target(Kind::RowBorder, 7, {0, 100}, rows), DragMode::Plain, 0, 5).is_empty());

    // The total width falls from 300 to about 0.01, so both columns stop at the minimum of 6. No
    // vertical movement means no row heights in the plan.
    p = drag_plan(target(Kind::Corner, 0, {0, 100, 300}, rows), DragMode::Plain, -299.99f, 0);
    EXPECT_EQ(*p.widths, (std::vector<float>{6, 6}));
    EXPECT_TRUE(p.row_heights.empty());
    // A sideways movement of 0.2 is too small to give new widths. The only drawn row goes from 30
    // to 60 and is reported by its own index 1, not by its place in the list.
    p = drag_plan(target(Kind::Corner, 0, {0, 100, 300}, {rows[1]}), DragMode::Plain, 0.2f, 30);
    EXPECT_FALSE(p.widths);
    ASSERT_EQ(p.row_heights.size(), 1u);
    EXPECT_EQ(p.row_heights[0].first, 1u);
    EXPECT_FLOAT_EQ(p.row_heights[0].second, 60);
}

TEST(TableDrag, ShiftingATableSideways) {
    using scribola_doc::props::Align;
    // moved is what shift_table returns and want is the indent afterwards. 1580 + 10 stops at
    // 1584, while a centred or right-aligned table refuses and keeps its 7.
    struct Case {
        std::optional<Align> align;
        float indent, dx;
        bool moved;
        float want;
    };
    const Case cases[] = {
        {std::nullopt, 1580, 10, true, 1584}, {Align::Left, 5, -10, true, -5},
        {Align::Justify, 0, 3, true, 3},      {Align::Distribute, 0, 3, true, 3},
        {Align::Center, 7, 10, false, 7},     {Align::Right, 7, 10, false, 7},
    };
    for (const Case& c : cases) {
        auto t = scribola_doc::Table::new_(1, 2, 100);
        t.props.align = c.align;
        t.props.indent = c.indent;
        EXPECT_EQ(shift_table(t, c.dx), c.moved) << c.want;
        EXPECT_EQ(t.props.indent.value_or(0), c.want);
    }
    // A floating table moves by its x, 20 - 30 = -10, even though its alignment is Center, which
    // stops a table in the text. The horizontal alignment is dropped with the move, so the new x
    // can place the table.
    auto floating = scribola_doc::Table::new_(1, 2, 100);
    floating.props.align = Align::Center;
    floating.props.float_.emplace();
    floating.props.float_->x = 20;
    floating.props.float_->h_align = scribola_doc::table::PosAlign::Center;
    EXPECT_TRUE(shift_table(floating, -30));
    EXPECT_EQ(floating.props.float_->x, -10);
    EXPECT_FALSE(floating.props.float_->h_align);
}

TEST(TableDrag, LeftEdgeAndInnerBorders) {
    // The columns are 40 and 60 wide. Moving the left edge by 50 would use up the first one, so it
    // keeps 6 and the edge moves by 40 - 6 = 34; the second column is not touched.
    auto p = drag_plan(target(Kind::ColumnBorder, 0, {0, 40, 100}), DragMode::Plain, 50, 0);
    EXPECT_EQ(*p.widths, (std::vector<float>{6, 60}));
    EXPECT_EQ(*p.indent, 34);
    // 40 + 2000 stops at 1584. The indent is worked out from that limited width, which keeps the
    // column's right border at 40.
    p = drag_plan(target(Kind::ColumnBorder, 0, {0, 40, 100}), DragMode::Plain, -2000, 0);
    EXPECT_EQ((*p.widths)[0], 1584);
    EXPECT_EQ(*p.indent, 40 - 1584);

    struct Case {
        DragMode mode;
        float dx;
        std::vector<float> want;
    };
    // With three columns of 100, Plain trades width with the right neighbour, and 200 is cut to 94
    // so that the neighbour keeps 6. Shift leaves the others alone and widens the table. Ctrl
    // takes the 40 from the two columns on the right, leaving 80 each.
    const Case cases[] = {
        {DragMode::Plain, 30, {130, 70, 100}},
        {DragMode::Plain, 200, {194, 6, 100}},
        {DragMode::Shift, 30, {130, 100, 100}},
        {DragMode::Ctrl, 40, {140, 80, 80}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto plan = drag_plan(target(Kind::ColumnBorder, 1, {0, 100, 200, 300}), c.mode, c.dx, 0);
        ASSERT_TRUE(plan.widths);
        for (std::size_t i = 0; i < c.want.size(); ++i)
            EXPECT_NEAR((*plan.widths)[i], c.want[i], 1e-3);
    }
    // The right edge changes only the last column, in any mode.
    p = drag_plan(target(Kind::ColumnBorder, 3, {0, 100, 200, 300}), DragMode::Plain, -20, 0);
    // The last column gives up the 20 by itself, so the table becomes narrower.
    EXPECT_EQ(*p.widths, (std::vector<float>{100, 100, 80}));
}

TEST(TableDrag, SelectedRowsMoveTogetherByTheSmallestRoom) {
    ResizeTarget t = target(Kind::ColumnBorder, 1, {0, 100, 111, 200, 300});
    // Row 0 has boundaries 0,1,3 (room right of 1: 200 - 100 - 6 = 94); row 2
    // has 0,1,2 (room: 11 - 6 = 5); row 3 lacks boundary 1; row 4 has it first.
    t.limits = {{0, {0, 1, 3}}, {2, {0, 1, 2}}, {3, {0, 2, 4}}, {4, {1, 4}}};
    // The request is 20, but the smallest room is 5, so both rows move by 5: row 0 from 100 and
    // 100 to 105 and 95, row 2 from 100 and 11 to 105 and 6. Rows without boundary 1, or with
    // nothing to its left, are left out.
    auto p = drag_plan(t, DragMode::Plain, 20, 0);
    ASSERT_EQ(p.row_widths.size(), 2u);
    EXPECT_EQ(p.row_widths[0], (std::pair<std::uint32_t, std::vector<float>>{0, {105, 95}}));
    EXPECT_EQ(p.row_widths[1], (std::pair<std::uint32_t, std::vector<float>>{2, {105, 6}}));
    EXPECT_FALSE(p.widths);
}

TEST(TableDrag, ColumnRangeOfCells) {
    scribola_doc::Table t = scribola_doc::Table::new_(2, 3, 300);
    // The wide first cell pushes the second cell of row 1 to grid column 2. The ranges below are
    // grid columns with an exclusive end, so that cell gives 2 to 3.
    t.rows[1].cells[0].props.span = 2;
    EXPECT_FALSE(cells_column_range(t, {}));
    EXPECT_EQ(cells_column_range(t, {{1, 1}}), (std::pair<std::uint32_t, std::uint32_t>{2, 3}));
    EXPECT_EQ(cells_column_range(t, {{0, 0}, {1, 0}}),
              (std::pair<std::uint32_t, std::uint32_t>{0, 2}));
    // A row that does not exist falls back to the first column. A cell index past the end of an
    // existing row, as on the next line, gives the column just after that row's last one.
    EXPECT_EQ(cells_column_range(t, {{9, 9}}), (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
    EXPECT_EQ(cells_column_range(t, {{0, 7}}), (std::pair<std::uint32_t, std::uint32_t>{3, 4}));
}

} // namespace
