// Table cell looks from table styles, look flags and direct formatting.
#include "model_fixtures.hpp"

#include "richtext_model/cells.hpp"

namespace {

using namespace rtm;
using richtext_model::cells::cell_look;
using scribola_doc::props::Border;
using scribola_doc::props::Borders;
using scribola_doc::props::BorderStyle;
using scribola_doc::props::Rgb;
using scribola_doc::styles::PartFormat;
using scribola_doc::styles::TablePart;

// The grey value serves as a label: it tells which border of a fixture ended up on a cell.
Border line(float w, std::uint8_t grey) {
    return Border{BorderStyle::Single, w, Rgb{grey, grey, grey}, 0};
}
Rgb fill(std::uint8_t v) {
    return Rgb{v, v, v};
}

// A table style with a fill of its own for every part it sets.
scribola_doc::Style fancy(std::optional<std::uint32_t> band) {
    scribola_doc::Style s;
    s.id = s.name = "Fancy";
    s.kind = scribola_doc::styles::StyleKind::Table;
    PartFormat whole;
    whole.chr.size = 9;
    whole.fill = fill(1);
    // The order is top, left, bottom, right, inner horizontal and inner vertical. The greys 10 to
    // 15 follow it, so an expected border can be traced to its side.
    whole.borders =
        Borders{line(1, 10), line(1, 11), line(1, 12), line(1, 13), line(0.5f, 14), line(0.5f, 15)};
    s.set_table_part(TablePart::WholeTable, whole);
    const std::pair<TablePart, std::uint8_t> fills[] = {
        {TablePart::FirstRow, 2},  {TablePart::FirstCol, 3},  {TablePart::NwCell, 4},
        {TablePart::Band1Horz, 5}, {TablePart::Band2Horz, 6}, {TablePart::LastRow, 7},
        {TablePart::LastCol, 8}};
    // Each part also sets at most one other property. A test can then see a part's effect on size,
    // bold, italic or borders even where a later part has replaced its fill.
    for (auto [part, v] : fills) {
        PartFormat f;
        f.fill = fill(v);
        if (part == TablePart::FirstRow)
            f.chr.bold = true;
        if (part == TablePart::FirstCol)
            f.chr.italic = true;
        if (part == TablePart::NwCell)
            f.chr.size = 20;
        if (part == TablePart::LastRow)
            f.borders = Borders{.bottom = line(2, 16)};
        s.set_table_part(part, f);
    }
    s.table->band_size = band;
    return s;
}

// t points into a block of doc, so it must not be used once that block has been moved away or
// replaced.
struct Fixture {
    scribola_doc::Document doc;
    scribola_doc::Table *t;
};

// Look flags, direct borders and direct shading are cleared, so that a cell shows only what the
// named style gives until a test sets more. The default band size is one row.
Fixture styled(std::size_t rows, std::size_t cols, std::optional<std::string> style,
               std::optional<std::uint32_t> band = 1) {
    std::vector<std::vector<std::string>> cells(rows, std::vector<std::string>(cols, "x"));
    Fixture f{rtfx::doc_of({table(cells)}), nullptr};
    f.doc.styles.mut().upsert(fancy(band));
    f.t = f.doc.body[0].make_mut().table();
    f.t->props.style = std::move(style);
    f.t->props.look = {};
    f.t->props.borders.reset();
    for (auto &r : f.t->rows)
        for (auto &c : r.cells) {
            c.props.borders.reset();
            c.props.shading.reset();
        }
    return f;
}

TEST(CellLook, OutOfRangeAndUnstyledTablesLookEmpty) {
    auto f = styled(2, 2, std::nullopt);
    // In a table of two by two, the first pair is past the last row and the second past the last
    // column. The other two cells exist but have no style to draw on.
    for (auto [r, c] : {std::pair{2u, 0u}, {0u, 2u}, {0u, 0u}, {1u, 1u}}) {
        auto l = cell_look(f.doc, *f.t, r, c);
        EXPECT_EQ(l.borders, Borders{}) << r << "," << c;
        EXPECT_FALSE(l.shading);
        EXPECT_EQ(l.char_props, scribola_doc::props::CharProps{});
    }
}

// The document has no style of this name, so each side falls back to a 0.5 pt line without a
// colour. A cell with borders of its own drops that grid as a whole: only its top line is left.
TEST(CellLook, AMissingStyleGivesAPlainGridThatCellBordersOverride) {
    auto f = styled(2, 2, "Nowhere");
    f.t->rows[1].cells[1].props.borders = Borders{.top = line(3, 1)};
    const Border grid{BorderStyle::Single, 0.5f, std::nullopt, 0};
    auto l = cell_look(f.doc, *f.t, 0, 0);
    EXPECT_EQ(l.borders, (Borders{grid, grid, grid, grid, std::nullopt, std::nullopt}));
    EXPECT_FALSE(l.shading);
    EXPECT_EQ(cell_look(f.doc, *f.t, 1, 1).borders, (Borders{.top = line(3, 1)}));
}

// Later parts replace only what they set. The corner takes its size and fill from its own part,
// but keeps bold from the first row and italic from the first column.
TEST(CellLook, PartsApplyInOrderWithCornersLast) {
    auto f = styled(3, 2, "Fancy");
    f.t->props.look.header_row = true;
    f.t->props.look.first_column = true;
    auto corner = cell_look(f.doc, *f.t, 0, 0);
    EXPECT_EQ(corner.char_props.size, 20.0f);  // the corner over the whole table
    EXPECT_EQ(corner.char_props.bold, true);   // first row
    EXPECT_EQ(corner.char_props.italic, true); // first column
    EXPECT_EQ(corner.shading, fill(4));
    auto header = cell_look(f.doc, *f.t, 0, 1);
    EXPECT_EQ(header.char_props.size, 9.0f);
    EXPECT_FALSE(header.char_props.italic);
    EXPECT_EQ(header.shading, fill(2));
    // An inner cell takes the inner lines; the outer edges keep their sides.
    auto inner = cell_look(f.doc, *f.t, 1, 1);
    // Row 1, column 1 is the right-hand column of three rows: its top, left and bottom are inner
    // lines, and its right side is the table's outer edge.
    EXPECT_EQ(inner.shading, fill(1));
    EXPECT_EQ(inner.borders, (Borders{line(0.5f, 14), line(0.5f, 15), line(0.5f, 14), line(1, 13),
                                      std::nullopt, std::nullopt}));
    // The bottom left cell has the first column's fill, because the total row flag is off.
    EXPECT_EQ(cell_look(f.doc, *f.t, 2, 0).shading, fill(3));
}

// Bands are counted from the first row below the header. With a size of 2, rows 1 and 2 take the
// first band, 3 and 4 the second, and row 5 the first again. A size of 0 or none turns banding
// off, which leaves the whole table's fill of 1.
TEST(CellLook, RowBandsSkipTheHeaderRow) {
    const struct {
        std::optional<std::uint32_t> band;
        std::vector<std::uint8_t> fills; // rows 0 to 5
    } cases[] = {
        {1, {2, 5, 6, 5, 6, 5}},
        {2, {2, 5, 5, 6, 6, 5}},
        {0, {2, 1, 1, 1, 1, 1}},
        {std::nullopt, {2, 1, 1, 1, 1, 1}},
    };
    for (const auto &c : cases) {
        auto f = styled(6, 1, "Fancy", c.band);
        f.t->props.look.header_row = true;
        f.t->props.look.banded_rows = true;
        for (std::size_t r = 0; r < 6; ++r)
            EXPECT_EQ(cell_look(f.doc, *f.t, r, 0).shading, fill(c.fills[r]))
                << "band " << c.band.value_or(99) << " row " << r;
    }
}

// A single row does not count as a last row, nor a single column as a last column, so both tables
// keep the whole table's fill although the flag is set.
TEST(CellLook, LastRowAndColumnNeedMoreThanOne) {
    auto one_row = styled(1, 2, "Fancy");
    one_row.t->props.look.total_row = true;
    EXPECT_EQ(cell_look(one_row.doc, *one_row.t, 0, 0).shading, fill(1));

    auto one_col = styled(2, 1, "Fancy");
    one_col.t->props.look.last_column = true;
    EXPECT_EQ(cell_look(one_col.doc, *one_col.t, 0, 0).shading, fill(1));

    // A cell spanning the whole width is both first and last column.
    auto wide = styled(2, 2, "Fancy");
    wide.t->props.look.first_column = wide.t->props.look.last_column = true;
    // Row 1 keeps one cell, and its span of 2 makes it reach the last column.
    wide.t->rows[1].cells.pop_back();
    wide.t->rows[1].cells[0].props.span = 2;
    auto l = cell_look(wide.doc, *wide.t, 1, 0);
    EXPECT_EQ(l.char_props.italic, true);
    // The last column is applied after the first and replaces its fill, 8 over 3. It sets no
    // italic, so the first column's stays.
    EXPECT_EQ(l.shading, fill(8));
}

// The last row sets only a bottom line. The top, left and right lines of the whole table are not
// kept beside it.
TEST(CellLook, APartWithOneBorderReplacesAllFourSides) {
    auto f = styled(2, 2, "Fancy");
    f.t->props.look.total_row = true;
    auto l = cell_look(f.doc, *f.t, 1, 0);
    EXPECT_EQ(l.shading, fill(7));
    EXPECT_EQ(l.borders, (Borders{.bottom = line(2, 16)}));
}

TEST(CellLook, DirectBordersWinAndInvisibleSidesGo) {
    auto f = styled(2, 2, "Fancy");
    // By position, the left side has no line style and the bottom has width 0. Cell 0,0 therefore
    // has no left line, and the style's own left line does not come back in its place. Its bottom
    // and right are the inner lines of the table.
    f.t->props.borders = Borders{line(4, 1), Border{BorderStyle::None, 2, std::nullopt, 0},
                                 line(0, 3), line(4, 4),
                                 line(4, 5), line(4, 6)};
    auto l = cell_look(f.doc, *f.t, 0, 0);
    EXPECT_EQ(l.borders, (Borders{.top = line(4, 1), .bottom = line(4, 5), .right = line(4, 6)}));
    EXPECT_FALSE(cell_look(f.doc, *f.t, 1, 0).borders.bottom); // width 0
    // Shading set on the cell itself wins over the fill from the style.
    f.t->rows[0].cells[0].props.shading = fill(9);
    EXPECT_EQ(cell_look(f.doc, *f.t, 0, 0).shading, fill(9));
}

TEST(CellLook, CopiedHtmlShowsTheLook) {
    auto f = styled(2, 2, "Fancy");
    f.t->props.look.header_row = true;
    // A paragraph on each side makes the table block 1, so a selection from block 0 to block 2
    // takes in the whole table.
    f.doc.body.insert(0, scribola_doc::para_block(scribola_doc::Paragraph::with_text("a", {})));
    f.doc.body.push_back(scribola_doc::para_block(scribola_doc::Paragraph::with_text("b", {})));
    Model m = model_of(std::move(f.doc));
    m.set_selection(at({0}, 0), at({2}, 1));
    auto clip = m.copy();
    ASSERT_TRUE(clip);
    const auto &html = rtfx::written({clip->second, {}}).html;
    // The header row's fill of 2 in each channel is written as "#020202", and its bold shows up as
    // a tag around the cell text.
    EXPECT_NE(html.find("#020202"), std::string::npos) << html;
    EXPECT_NE(html.find("<b>x</b>"), std::string::npos) << html;
}

} // namespace
