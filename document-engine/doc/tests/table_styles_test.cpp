// Table styles: part formats, how a style stores them, folding, and which parts
// apply to a cell.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_doc/styles.hpp"

using namespace scribola_doc;
using styles::CellPlace;
using styles::PartFormat;
using styles::TablePart;
using styles::TableStyleParts;

namespace {

props::Rgb rgb(std::string_view hex) {
    return *props::Rgb::parse(hex);
}

// Borders are compared as whole values, so the width of 0.5 and the final 0 have to match the
// catalogue's borders too, not just the colour.
props::Border single(std::string_view hex) {
    return props::Border{props::BorderStyle::Single, 0.5f, rgb(hex), 0};
}

const styles::Style &builtin(std::string_view id) {
    // Static, so that the references handed out stay valid after the call and the catalogue is
    // built once for all tests.
    static const StyleSheet sheet = StyleSheet::builtin();
    return *sheet.get(id);
}

styles::Style table_style(std::string id, std::optional<std::string> based_on = std::nullopt) {
    styles::Style s;
    s.id = s.name = std::move(id);
    s.kind = styles::StyleKind::Table;
    s.based_on = std::move(based_on);
    return s;
}

} // namespace

TEST(TableStyles, PartNames) {
    EXPECT_EQ(styles::table_part_from_ooxml("firstRow"), TablePart::FirstRow);
    EXPECT_EQ(styles::table_part_from_ooxml("swCell"), TablePart::SwCell);
    // Lookup is case-sensitive, and an unknown name yields no part instead of a default.
    EXPECT_FALSE(styles::table_part_from_ooxml("FirstRow"));
    EXPECT_FALSE(styles::table_part_from_ooxml("header"));
}

TEST(TableStyles, CataloguePartsAndBandSizes) {
    const TableStyleParts &list = *builtin("ListTable3AccentBlue").table;
    PartFormat total = list.part(TablePart::LastRow);
    EXPECT_EQ(total.borders, (props::Borders{.top = single("156082")}));
    EXPECT_TRUE(total.chr.is_empty());
    EXPECT_FALSE(total.fill);
    PartFormat header = list.part(TablePart::FirstRow);
    EXPECT_EQ(header.fill, rgb("156082"));
    EXPECT_EQ(header.chr.bold, true);
    EXPECT_EQ(header.chr.color, props::TextColor::of(rgb("FFFFFF")));
    PartFormat whole = list.part(TablePart::WholeTable);
    EXPECT_EQ(whole.borders, (props::Borders{single("156082"), single("156082"),
                                             single("156082"), single("156082"), {}, {}}));
    EXPECT_TRUE(whole.chr.is_empty());

    const TableStyleParts &grid4 = *builtin("GridTable4AccentBlue").table;
    EXPECT_EQ(grid4.part(TablePart::Band1Horz).fill, rgb("C1E4F5"));
    EXPECT_TRUE(grid4.part(TablePart::Band2Horz).is_empty());
    EXPECT_EQ(grid4.band_size, 1u);
    // Table Grid sets borders alone: no bands.
    EXPECT_FALSE(builtin("TableGrid").table->band_size);
    // TableGrid has table formatting without a band size, whereas TableNormal has no table record
    // at all, so table must be tested before it is read.
    EXPECT_FALSE(builtin("TableNormal").table);
}

TEST(TableStyles, SetPartIsTheInverseOfPart) {
    // The total row's top border lives apart from its other borders.
    TableStyleParts t;
    PartFormat top_only;
    top_only.borders = props::Borders{.top = single("FF0000")};
    // A lone top border goes to total_border_top and leaves total_borders unset; part joins the
    // two again.
    t.set_part(TablePart::LastRow, top_only);
    EXPECT_EQ(t.total_border_top, single("FF0000"));
    EXPECT_FALSE(t.total_borders);
    EXPECT_EQ(t.part(TablePart::LastRow), top_only);
    PartFormat framed;
    framed.borders = props::Borders{.top = single("00FF00"), .bottom = single("0000FF")};
    framed.v_align = props::VAlign::Center;
    // The second call replaces the first: the red top is gone, the green top and blue bottom go to
    // separate fields, and part puts both back into one value.
    t.set_part(TablePart::LastRow, framed);
    EXPECT_EQ(t.total_borders, (props::Borders{.bottom = single("0000FF")}));
    EXPECT_EQ(t.part(TablePart::LastRow), framed);
    // LastRow is the only part set so far, so this one entry is its own, even though its borders
    // sit in fields outside regions.
    EXPECT_EQ(t.regions.size(), 1u);

    // Parts without fields keep their whole format; an empty one removes the entry.
    PartFormat band;
    band.fill = rgb("EEEEEE");
    band.chr.italic = true;
    t.set_part(TablePart::Band2Horz, band);
    EXPECT_EQ(t.part(TablePart::Band2Horz), band);
    t.set_part(TablePart::Band2Horz, {});
    EXPECT_FALSE(t.regions.contains(TablePart::Band2Horz));

    // Every part with fields round-trips its format, alignments included.
    for (TablePart p : {TablePart::FirstRow, TablePart::FirstCol, TablePart::LastCol,
                        TablePart::Band1Vert, TablePart::Band1Horz, TablePart::NeCell}) {
        PartFormat f;
        f.chr.bold = true;
        f.fill = rgb("123456");
        f.borders = props::Borders{.left = single("654321")};
        f.align = props::Align::Right;
        f.v_align = props::VAlign::Bottom;
        // A new object for each part lets the last check compare with an untouched
        // TableStyleParts: after clearing, no empty format, leftover alignment or region entry may
        // remain.
        TableStyleParts u;
        u.set_part(p, f);
        EXPECT_EQ(u.part(p), f) << static_cast<int>(p);
        u.set_part(p, {});
        EXPECT_EQ(u, TableStyleParts{}) << static_cast<int>(p);
    }
}

// TableStyleParts does not keep the whole table's text formatting and horizontal alignment, so
// set_part drops them and stores fill and vertical alignment. Style::set_table_part puts the
// dropped pieces in the style's own chr and para, and table_part gathers them again, so the full
// round trip works only through Style.
TEST(TableStyles, WholeTableFormatLivesPartlyInTheStyle) {
    PartFormat f;
    f.chr.bold = true;
    f.align = props::Align::Center;
    f.fill = rgb("ABCDEF");
    f.v_align = props::VAlign::Center;
    TableStyleParts t;
    t.set_part(TablePart::WholeTable, f);
    PartFormat back = t.part(TablePart::WholeTable);
    EXPECT_TRUE(back.chr.is_empty());
    EXPECT_FALSE(back.align);
    EXPECT_EQ(back.fill, f.fill);
    EXPECT_EQ(back.v_align, f.v_align);

    styles::Style s = table_style("T");
    s.set_table_part(TablePart::WholeTable, f);
    EXPECT_EQ(s.table_part(TablePart::WholeTable), f);
    EXPECT_EQ(s.chr.bold, true);
    EXPECT_EQ(s.para.align, props::Align::Center);
    // A copy's parts stay as they were when the style's change, in place or whole.
    const styles::Style copy = s;
    // The first edit writes through table in place, the second goes through the setter; a copy
    // sharing the table record would see them. The band size must also survive the setter.
    s.table->band_size = 3;
    s.set_table_part(TablePart::FirstRow, f);
    EXPECT_FALSE(copy.table->band_size);
    EXPECT_TRUE(copy.table_part(TablePart::FirstRow).is_empty());
    EXPECT_EQ(s.table->band_size, 3u);

    // A style without table formatting gives its own text formatting and alignment.
    styles::Style plain = table_style("P");
    plain.chr.italic = true;
    plain.para.align = props::Align::Right;
    PartFormat own;
    own.chr.italic = true;
    own.align = props::Align::Right;
    // Whole-table formatting is read from chr and para even with no table record, while a part
    // such as FirstRow has nothing to draw on and comes back empty.
    EXPECT_EQ(plain.table_part(TablePart::WholeTable), own);
    EXPECT_TRUE(plain.table_part(TablePart::FirstRow).is_empty());

    // Clearing the only part leaves the style without table formatting.
    styles::Style one = table_style("O");
    one.set_table_part(TablePart::SeCell, f);
    ASSERT_TRUE(one.table);
    one.set_table_part(TablePart::SeCell, {});
    EXPECT_FALSE(one.table);
}

TEST(TableStyles, FoldingAlongTheChain) {
    StyleSheet sheet = StyleSheet::empty();
    styles::Style para;
    para.id = "Body";
    para.chr.size = 20;
    sheet.upsert(para);
    styles::Style base = table_style("Base", "Body");
    base.chr.font = "Serif";
    base.para.style = "Body";
    PartFormat header;
    header.fill = rgb("111111");
    header.chr.bold = true;
    header.borders = props::Borders{.top = single("000000"), .bottom = single("000000")};
    base.set_table_part(TablePart::FirstRow, header);
    base.set_table_part(TablePart::NwCell, header);
    // Setting a part first creates the table record that this line writes into; a new style has
    // none.
    base.table->band_size = 2;
    sheet.upsert(base);
    styles::Style child = table_style("Child", "Base");
    // The child overlaps the base in fill and top border only. Folding works field by field and
    // edge by edge, so Child gives the fill, italic and the white top, while bold and the black
    // bottom come through from Base.
    PartFormat over;
    over.fill = rgb("222222");
    over.chr.italic = true;
    over.borders = props::Borders{.top = single("FFFFFF")};
    child.set_table_part(TablePart::FirstRow, over);
    child.set_table_part(TablePart::NwCell, over);
    sheet.upsert(child);

    auto folded = sheet.table_style("Child");
    ASSERT_TRUE(folded);
    for (TablePart p : {TablePart::FirstRow, TablePart::NwCell}) {
        PartFormat f = folded->parts.part(p);
        EXPECT_EQ(f.fill, rgb("222222"));
        EXPECT_EQ(f.chr.bold, true);
        EXPECT_EQ(f.chr.italic, true);
        EXPECT_EQ(f.borders, (props::Borders{.top = single("FFFFFF"), .bottom = single("000000")}));
    }
    EXPECT_EQ(folded->parts.band_size, 2u);
    // The paragraph style of the chain is skipped, and the folded records name no style.
    EXPECT_FALSE(folded->chr.size);
    EXPECT_EQ(folded->chr.font, "Serif");
    EXPECT_FALSE(folded->para.style);

    // Both a style of another kind and an unknown id give no result, so callers have to check
    // before use.
    EXPECT_FALSE(sheet.table_style("Body"));
    EXPECT_FALSE(sheet.table_style("Missing"));
    // A table style based on a paragraph style folds to its own formatting.
    auto own = sheet.table_style("Base");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->parts, *base.table);
}

TEST(TableStyles, PartsThatApplyToACell) {
    using P = TablePart;
    styles::FoldedTableStyle style;
    style.parts.band_size = 1;
    style.parts.col_band_size = 1;
    // Compares whole sets, so a part that applies without being listed fails just as a missing one
    // does.
    auto has = [](styles::PartSet set, std::initializer_list<P> parts) {
        styles::PartSet want = 0;
        for (P p : parts)
            want |= styles::part_bit(p);
        return set == want;
    };
    CellPlace rows3{.rows = 3, .cols = 2, .header_row = true, .total_row = true,
                    .banded_rows = true};
    struct Case {
        const char *name;
        CellPlace place;
        std::optional<std::uint32_t> band;
        std::initializer_list<P> want;
    };
    // Takes the place by value, so the shared table shapes stay unchanged; rows and columns count
    // from 0 and last_col is inclusive.
    auto at = [](CellPlace c, std::size_t row, std::uint32_t first, std::uint32_t last) {
        c.row = row, c.first_col = first, c.last_col = last;
        return c;
    };
    CellPlace cols = {.rows = 2, .cols = 4, .first_column = true, .last_column = true,
                      .banded_columns = true};
    CellPlace corners = {.rows = 2, .cols = 2, .header_row = true, .total_row = true,
                         .first_column = true, .last_column = true};
    // Bands count from the first row after the header: with bands of two, row 3 gives (3 - 1) / 2
    // = 1, an odd index, hence Band2Horz. Columns work alike after the first column, and a wide
    // cell takes its band from its first column, so columns 1 to 3 of 4 give Band1Vert and still
    // reach LastCol. A corner is added to its row and column parts and does not replace them.
    const Case cases[] = {
        {"header row, no band", at(rows3, 0, 0, 0), 1, {P::WholeTable, P::FirstRow}},
        {"first band after the header", at(rows3, 1, 0, 0), 1, {P::WholeTable, P::Band1Horz}},
        {"second band and the total row", at(rows3, 2, 0, 0), 1,
         {P::WholeTable, P::Band2Horz, P::LastRow}},
        {"band size 0 switches banding off", at(rows3, 1, 0, 0), 0, {P::WholeTable}},
        {"absent band size switches banding off", at(rows3, 1, 0, 0), std::nullopt, {P::WholeTable}},
        {"bands of two", at(CellPlace{.rows = 5, .cols = 1, .header_row = true, .banded_rows = true}, 3, 0, 0),
         2, {P::WholeTable, P::Band2Horz}},
        {"one row has no total row", at(CellPlace{.rows = 1, .cols = 2, .total_row = true}, 0, 0, 0), 1,
         {P::WholeTable}},
        {"one column has no last column", at(CellPlace{.rows = 2, .cols = 1, .last_column = true}, 0, 0, 0), 1,
         {P::WholeTable}},
        {"first column, no column band", at(cols, 0, 0, 0), 1, {P::WholeTable, P::FirstCol}},
        {"column bands count after the first column", at(cols, 0, 2, 2), 1,
         {P::WholeTable, P::Band2Vert}},
        {"a wide cell reaching the last column", at(cols, 1, 1, 3), 1,
         {P::WholeTable, P::Band1Vert, P::LastCol}},
        {"top right corner", at(corners, 0, 1, 1), 1,
         {P::WholeTable, P::FirstRow, P::LastCol, P::NeCell}},
        {"bottom left corner", at(corners, 1, 0, 0), 1,
         {P::WholeTable, P::FirstCol, P::LastRow, P::SwCell}},
    };
    for (const Case &c : cases) {
        TEST_ROW(cases, c);
        style.parts.band_size = c.band;
        style.parts.col_band_size = c.band;
        EXPECT_TRUE(has(style.parts_for(c.place), c.want)) << c.name;
    }
}

TEST(TableStyles, TheTotalRowWinsOverTheBand) {
    styles::FoldedTableStyle style;
    // The style's own font and alignment form the bottom layer: the band's Center must replace
    // this Left, while the font is set nowhere else and has to show through.
    style.chr.font = "Body";
    style.para.align = props::Align::Left;
    PartFormat band, total;
    band.fill = rgb("AAAAAA");
    band.chr.italic = true;
    band.align = props::Align::Center;
    total.fill = rgb("BBBBBB");
    total.chr.bold = true;
    style.parts.set_part(TablePart::Band2Horz, band);
    style.parts.set_part(TablePart::LastRow, total);
    using styles::part_bit;
    // The set is a bit mask without order, so cell_format alone decides that LastRow goes over
    // Band2Horz. The total row replaces the fill but sets no italic or alignment, so those stay
    // from the band.
    PartFormat f = style.cell_format(part_bit(TablePart::WholeTable) |
                                     part_bit(TablePart::Band2Horz) | part_bit(TablePart::LastRow));
    EXPECT_EQ(f.fill, rgb("BBBBBB"));
    EXPECT_EQ(f.chr.italic, true);
    EXPECT_EQ(f.chr.bold, true);
    EXPECT_EQ(f.chr.font, "Body");
    EXPECT_EQ(f.align, props::Align::Center);
}
