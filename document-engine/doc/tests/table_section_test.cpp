/*
 * Checks edge cases of table layout, section columns and number formats against hand-worked
 * results. The table and section tests build objects in memory, and several edit fields and query
 * again, so later expectations rest on the edits above them. The number tests go from an OOXML
 * name through num_format_from_ooxml to format and compare the resulting text.
 */
#include <cmath>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

using namespace scribola_doc;
using props::VMerge;
using section::NumFormat;

// Both counts are raised to at least 1 and columns stop at 63, so 630 split over 100 requested
// columns becomes 63 columns of 10. Four columns in a width of 10 would get 2.5 each and are held
// at 6.
TEST(Tables, NewClampsSizes) {
    struct Case {
        std::uint32_t rows, cols;
        float width;
        std::size_t want_rows, want_cols;
        float want_w;
    };
    const Case cases[] = {
        {0, 0, 468, 1, 1, 468},
        {2, 100, 630, 2, 63, 10},
        {1, 4, 10, 1, 4, 6},
    };
    for (auto &c : cases) {
        TEST_ROW(cases, c);
        Table t = Table::new_(c.rows, c.cols, c.width);
        EXPECT_EQ(t.rows.size(), c.want_rows);
        EXPECT_EQ(t.grid.size(), c.want_cols);
        EXPECT_EQ(t.grid[0], c.want_w);
        EXPECT_EQ(t.rows[0].cells[0].props.width, c.want_w);
        EXPECT_EQ(t.rows[0].cells[0].blocks.size(), 1u);
    }
    Table t = Table::new_(1, 1, 100);
    EXPECT_EQ(t.props.style, "TableGrid");
    EXPECT_TRUE(t.props.look.header_row && t.props.look.banded_rows && t.props.look.first_column);
    EXPECT_FALSE(t.props.look.total_row);
    EXPECT_EQ(Table::new_(1, 1, NAN).grid[0], 6);
}

TEST(Tables, GridArithmetic) {
    Table t = Table::new_(1, 3, 300);
    Row &r = t.rows[0];
    r.props.grid_before = 2;
    r.cells.resize(2);
    EXPECT_EQ(t.grid_col(0, 0), 2u);
    // A cell index past the end gives the end of the row, 2 + 1 + 1 = 4, while a missing row gives
    // 0.
    EXPECT_EQ(t.grid_col(0, 9), 4u);
    EXPECT_EQ(t.grid_col(5, 0), 0u);
    EXPECT_FALSE(t.cell_at_grid(0, 1));
    EXPECT_EQ(t.cell_at_grid(0, 3), 1u);
    EXPECT_FALSE(t.cell_at_grid(0, 4));
    // A span of 0 counts as 1 and one above 63 as 63, so the column count goes from 2 + 1 + 1 = 4
    // to 2 + 1 + 63 = 66.
    r.cells[1].props.span = 0;
    EXPECT_EQ(t.cols(), 4u);
    r.cells[1].props.span = 70;
    EXPECT_EQ(table::effective_span(r.cells[1].props), 63u);
    EXPECT_EQ(t.cols(), 66u);
}

// An extent is the first row and the number of rows. Each cell of an unbroken merge reports the
// whole of it, but a Continue cut off from its Restart stands alone, as row 2 does with {2, 1}.
TEST(Tables, VerticalExtent) {
    auto merged = [](VMerge a, VMerge b, VMerge c) {
        Table t = Table::new_(3, 2, 200);
        t.rows[0].cells[1].props.vmerge = a;
        t.rows[1].cells[1].props.vmerge = b;
        t.rows[2].cells[1].props.vmerge = c;
        return t;
    };
    Table full = merged(VMerge::Restart, VMerge::Continue, VMerge::Continue);
    for (std::size_t r = 0; r < 3; ++r)
        EXPECT_EQ(full.vertical_extent(r, 1), std::make_pair(std::size_t{0}, std::size_t{3}));
    Table broken = merged(VMerge::Restart, VMerge::None, VMerge::Continue);
    EXPECT_EQ(broken.vertical_extent(0, 1), std::make_pair(std::size_t{0}, std::size_t{1}));
    EXPECT_EQ(broken.vertical_extent(2, 1), std::make_pair(std::size_t{2}, std::size_t{1}));
    Table shifted = merged(VMerge::Restart, VMerge::Continue, VMerge::None);
    shifted.rows[0].props.grid_before = 1;
    // The dropped cell is the one that held the Restart, so the Continue in row 1 has nothing to
    // join.
    shifted.rows[0].cells.pop_back();
    // The neighbour above now starts at another grid column.
    EXPECT_EQ(shifted.vertical_extent(1, 1), std::make_pair(std::size_t{1}, std::size_t{1}));
    EXPECT_FALSE(full.vertical_extent(3, 0));
}

TEST(Sections, ColumnBoxes) {
    using Boxes = std::vector<std::pair<float, float>>;
    SectionProps s;
    EXPECT_EQ(s.column_boxes(), (Boxes{{0, 468}}));
    // With the default gap of 36, two columns share 468 - 36 = 432, so each is 216 wide and the
    // second starts at 252.
    s.columns.count = 2;
    EXPECT_EQ(s.column_boxes(), (Boxes{{0, 216}, {252, 216}}));
    s.rtl = true;
    EXPECT_EQ(s.column_boxes(), (Boxes{{252, 216}, {0, 216}}));
    s.rtl = false;
    // Each pair is a width and the gap after it: the second column starts at 100 + 20 = 120, and
    // its width of 10 is raised to 18.
    s.columns.widths = {{100, 20}, {10, 0}};
    EXPECT_EQ(s.column_boxes(), (Boxes{{0, 100}, {120, 18}}));
    // Three widths no longer match the count of two, so the equal split returns.
    s.columns.widths.push_back({1, 1});
    EXPECT_EQ(s.column_boxes().size(), 2u);
    EXPECT_EQ(s.column_boxes()[1].first, 252);
    SectionProps many;
    // The count is cut to 45, and as 44 gaps of 36 exceed the text width, each column gets the
    // minimum of 18.
    many.columns.count = 60;
    auto boxes = many.column_boxes();
    EXPECT_EQ(boxes.size(), 45u);
    EXPECT_EQ(boxes[0].second, 18);
    SectionProps zero;
    zero.columns.count = 0;
    zero.columns.space = -5;
    zero.page_w = 100;
    EXPECT_EQ(zero.column_boxes(), (Boxes{{0, 18}}));
}

TEST(Sections, AbsorbFillsOnlyMissingReferences) {
    SectionProps a, b;
    a.headers.default_ = 1;
    b.headers.default_ = 2;
    b.headers.first = 3;
    b.footers.even = 4;
    // absorb must leave page geometry alone, so a keeps its default width of 612.
    b.page_w = 1;
    a.absorb(b);
    EXPECT_EQ(a.headers.default_, 1u);
    EXPECT_EQ(a.headers.first, 3u);
    EXPECT_EQ(a.footers.even, 4u);
    EXPECT_EQ(a.page_w, 612);
    EXPECT_EQ(section::doc_grid_type_from_ooxml("linesAndChars"),
              section::DocGridType::LinesAndChars);
    EXPECT_FALSE(section::doc_grid_type_from_ooxml("Lines"));
}

TEST(NumberFormats, Format) {
    auto f = [](const char *name, std::uint32_t n) {
        return section::format(section::num_format_from_ooxml(name), n);
    };
    struct Case {
        const char *fmt;
        std::uint32_t n;
        std::string want;
    };
    // Letters repeat on each pass through the alphabet, so 28 is BB, but the run stops at 30
    // letters, which is why 1000 gives thirty z. Cardinal text stops at 999999. Systems with a
    // limited set of signs fall back to plain digits past their end, as with 21 in a circle or 13
    // in the zodiac, while Roman zero is empty.
    const Case cases[] = {
        {"decimal", 0, "0"},
        {"lowerRoman", 1994, "mcmxciv"},
        {"upperRoman", 4, "IV"},
        {"upperRoman", 0, ""},
        {"upperLetter", 28, "BB"},
        {"lowerLetter", 1000, std::string(30, 'z')},
        {"ordinal", 11, "11th"},
        {"ordinal", 12, "12th"},
        {"ordinal", 13, "13th"},
        {"ordinal", 101, "101st"},
        {"ordinal", 102, "102nd"},
        {"ordinal", 103, "103rd"},
        {"ordinal", 0, "0th"},
        {"ordinalText", 40, "Fortieth"},
        {"ordinalText", 99, "Ninety-Ninth"},
        {"ordinalText", 12, "Twelfth"},
        {"ordinalText", 0, "Zeroth"},
        {"ordinalText", 21, "Twenty-First"},
        {"ordinalText", 1000, "One Thousandth"},
        {"cardinalText", 1000, "One Thousand"},
        {"cardinalText", 1001, "One Thousand One"},
        {"cardinalText", 121, "One Hundred Twenty-One"},
        {"cardinalText", 5000000, "Nine Hundred Ninety-Nine Thousand Nine Hundred Ninety-Nine"},
        {"chicago", 6, "\xE2\x80\xA0\xE2\x80\xA0"},
        {"chicago", 37, "**********"},
        {"decimalZero", 5, "05"},
        {"numberInDash", 7, "- 7 -"},
        {"decimalEnclosedCircle", 20, "\xE2\x91\xB3"},
        {"decimalEnclosedCircle", 21, "21"},
        {"ideographEnclosedCircle", 11, "11"},
        {"ideographZodiac", 12, "亥"},
        {"ideographZodiac", 13, "13"},
        {"ideographZodiacTraditional", 60, "癸亥"},
        {"hex", 255, "255"},
        {"bullet", 3, ""},
        {"decimalFullWidth", 12, "１２"},
        {"ideographDigital", 105, "一〇五"},
        {"japaneseCounting", 12345, "一万二千三百四十五"},
        {"japaneseCounting", 110, "百十"},
        {"chineseCountingThousand", 110, "一百一十"},
        {"chineseCountingThousand", 105, "一百零五"},
        {"chineseCountingThousand", 10001, "一万零一"},
        {"chineseCountingThousand", 10, "十"},
        {"chineseLegalSimplified", 10, "壹拾"},
        {"japaneseLegal", 1000, "壱阡"},
        {"koreanCounting", 0, "〇"},
        {"japaneseDigitalTenThousand", 12345, "一万二三四五"},
        {"japaneseDigitalTenThousand", 100000000, "一億〇〇〇〇万〇〇〇〇"},
        {"japaneseDigitalTenThousand", 7, "七"},
        {"koreanLegal", 11, "열하나"},
        {"koreanLegal", 99, "아흔아홉"},
        {"aiueo", 47, "47"},
        {"russianUpper", 30, "АА"},
        {"chineseCounting", 100, "一〇〇"},
    };
    for (auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(f(c.fmt, c.n), c.want) << c.fmt << " " << c.n;
    }
    EXPECT_EQ(section::num_format_from_ooxml("Decimal"), NumFormat::Decimal);
    // The numeric values of the enum are pinned here and in the next check, so reordering its
    // members fails.
    EXPECT_EQ(static_cast<int>(section::num_format_from_ooxml("ganada")), 25);
    EXPECT_EQ(section::ooxml(static_cast<NumFormat>(61)), "dollarText");
}
