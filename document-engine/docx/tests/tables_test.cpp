// Whole tables and content controls as the reader builds them.
#include <gtest/gtest.h>

#include "read_support.hpp"

namespace {

using namespace read_support;
using scribola_doc::Table;

// Builds a cell with one paragraph holding one run. pr is raw markup for the inside of w:tcPr, and
// the wrapper is left out when pr is empty, so a plain cell has no properties element.
std::string cell(const std::string& text, const std::string& pr = "") {
    return "<w:tc>" + (pr.empty() ? "" : "<w:tcPr>" + pr + "</w:tcPr>") + "<w:p>" + run(text) + "</w:p></w:tc>";
}
// Works like cell, with pr going inside w:trPr. An empty cells string gives a row without cells.
std::string row(const std::string& cells, const std::string& pr = "") {
    return "<w:tr>" + (pr.empty() ? "" : "<w:trPr>" + pr + "</w:trPr>") + cells + "</w:tr>";
}
// grid has to be a complete w:tblGrid element, since it is put in as it stands between the
// properties and the rows. When it is left empty the reader has to work out the columns by itself.
std::string table(const std::string& rows, const std::string& grid = "") {
    return "<w:tbl><w:tblPr/>" + grid + rows + "</w:tbl>";
}

// A failed read is recorded with its error text, and an empty document is returned in place of the
// missing one.
Document body(const std::string& xml) {
    auto d = read_body(xml);
    EXPECT_TRUE(d) << d.error().text();
    return d ? std::move(*d) : Document{};
}

// Returns a reference, so the fallback for a block that is not a table has to outlive the call; a
// static empty table does. The index is not checked and must lie within the body.
const Table& table_at(const Document& d, std::size_t i) {
    const Table* t = d.body[i]->table();
    EXPECT_TRUE(t);
    static const Table none;
    return t ? *t : none;
}

// Looks at the first block of the cell and gives "" when there is none or when it is a nested
// table. A row or column that doesn't exist makes at() throw.
std::string cell_text(const Table& t, std::size_t r, std::size_t c) {
    const auto& blocks = t.rows.at(r).cells.at(c).blocks;
    return blocks.empty() || !blocks[0]->para() ? "" : blocks[0]->para()->plain_text();
}

TEST(Tables, RowsCellsMergesAndGrid) {
    // The one block left is the paragraph after the table.
    Document empty = body(table("", "<w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid>") + "<w:p/>");
    EXPECT_EQ(empty.body.size(), 1u); // a table without rows leaves no block

    // The first row has no cells and is dropped, so the rows below are counted from the second
    // one. An hMerge without a value means "continue": b and c are absorbed by a, which ends with
    // span 3 and keeps its own text. The next row merges two spans of 40, and the last starts with
    // a continuing cell that has nothing to its left to join.
    Document d = body(table(row("", "<w:tblHeader/>") +
                            row(cell("a") + cell("b", "<w:hMerge/>") + cell("c", "<w:hMerge/>")) +
                            row(cell("x", "<w:gridSpan w:val=\"40\"/>") +
                                cell("y", "<w:gridSpan w:val=\"40\"/><w:hMerge w:val=\"continue\"/>")) +
                            row(cell("lead", "<w:hMerge/>") + cell("d", "<w:gridSpan w:val=\"2\"/>") + cell("e"),
                                "<w:gridBefore w:val=\"1\"/>")));
    const Table& t = table_at(d, 0);
    ASSERT_EQ(t.rows.size(), 3u);
    ASSERT_EQ(t.rows[0].cells.size(), 1u);
    EXPECT_EQ(t.rows[0].cells[0].props.span, 3u);
    EXPECT_EQ(cell_text(t, 0, 0), "a");
    // 40 + 40 would be 80, and a span stops at 63.
    EXPECT_EQ(t.rows[1].cells[0].props.span, 63u);
    // A continuing cell that starts its row stays an ordinary cell.
    EXPECT_EQ(t.rows[2].cells.size(), 3u);
    EXPECT_EQ(cell_text(t, 2, 0), "lead");
    // No grid in the file: the widest row sets it (63, capped).
    EXPECT_EQ(t.grid, std::vector<float>(63, 72.0f));

    Document g = body(table(row(cell("1") + cell("2", "<w:gridSpan w:val=\"2\"/>") + cell("3"),
                                "<w:gridBefore w:val=\"1\"/>")));
    // One skipped column from gridBefore plus spans of 1, 2 and 1 gives five columns, each with
    // the default width of 72 points.
    EXPECT_EQ(table_at(g, 0).grid, std::vector<float>(5, 72.0f));

    // 64 grid columns and 70 cells both exceed the limit of 63, so the surplus is cut from each.
    // The first two widths test the range: -100 becomes 0, and 20000000, a million points, is
    // capped at 14400. The others are 720 / 20 = 36.
    std::string cols;
    for (int i = 0; i < 64; ++i)
        cols += i == 0 ? "<w:gridCol w:w=\"-100\"/>" : i == 1 ? "<w:gridCol w:w=\"20000000\"/>" : "<w:gridCol w:w=\"720\"/>";
    std::string many;
    for (int i = 0; i < 70; ++i)
        many += cell(std::to_string(i));
    Document wide = body(table(row(many), "<w:tblGrid>" + cols + "</w:tblGrid>"));
    const Table& w = table_at(wide, 0);
    ASSERT_EQ(w.grid.size(), 63u);
    EXPECT_EQ(w.grid[0], 0.0f);
    EXPECT_EQ(w.grid[1], 14400.0f);
    EXPECT_EQ(w.grid[2], 36.0f);
    EXPECT_EQ(w.rows[0].cells.size(), 63u);
}

TEST(Tables, NestingChangesAndTrailingMarkers) {
    // Each pass wraps what has been built so far, so the first table made ends up as the
    // innermost, at level 25.
    std::string nested = "<w:p>" + run("core") + "</w:p>";
    for (int i = 0; i < 25; ++i)
        nested = table(row("<w:tc>" + nested + "</w:tc>"));
    Document d = body(nested);
    const Table* t = d.body[0]->table();
    int levels = 0;
    // Follows the first block of the first cell downwards and counts tables until something else
    // turns up.
    const scribola_doc::Block* inner = d.body[0].get();
    while (inner && inner->table()) {
        ++levels;
        inner = inner->table()->rows[0].cells[0].blocks[0].get();
    }
    ASSERT_TRUE(t);
    EXPECT_EQ(levels, 24);
    ASSERT_TRUE(inner && inner->para());
    EXPECT_EQ(inner->para()->plain_text(), "core"); // the 25th level reads as its text

    // The table and cell changes are by A, the row change by B, and none has a date. The table's
    // change holds no earlier properties, so its old state is the defaults: no width, although the
    // table now has one. The cell's change does hold some, with a span of 2. The bookmark stands
    // after the cell's paragraph, directly in the cell.
    Document changed = body("<w:tbl><w:tblPr><w:tblW w:w=\"2000\"/><w:tblPrChange w:id=\"1\" w:author=\"A\"/></w:tblPr>" +
                            row("<w:tc><w:tcPr><w:tcPrChange w:id=\"2\" w:author=\"A\"><w:tcPr><w:gridSpan w:val=\"2\"/>"
                                "</w:tcPr></w:tcPrChange></w:tcPr><w:p>" + run("x") +
                                "</w:p><w:bookmarkStart w:id=\"0\" w:name=\"end\"/></w:tc>",
                                "<w:trPrChange w:id=\"3\" w:author=\"B\"/>") +
                            "</w:tbl>");
    const Table& c = table_at(changed, 0);
    ASSERT_TRUE(c.props.fmt_change);
    EXPECT_EQ(c.props.fmt_change->old.look, scribola_doc::table::TableLook({true, false, true, true, false, false}));
    EXPECT_FALSE(c.props.fmt_change->old.width);
    ASSERT_TRUE(c.rows[0].props.fmt_change);
    ASSERT_TRUE(c.rows[0].cells[0].props.fmt_change);
    EXPECT_EQ(c.rows[0].cells[0].props.fmt_change->old.span, 2u);
    // A's two changes count as one revision because author and date agree; B's row change is the
    // other.
    EXPECT_EQ(changed.revisions->size(), 2u); // two authors, one date: two format revisions
    const Paragraph& last = *c.rows[0].cells[0].blocks[0]->para();
    ASSERT_EQ(last.objects.size(), 1u);
    // A marker after the last paragraph of a cell is attached to that paragraph.
    EXPECT_TRUE(last.objects[0].is<InlineObject::BookmarkStart>());
}

TEST(Controls, BlockInlineAndTableLevel) {
    // Four controls: one around two paragraphs, one around a table, one inside a paragraph, and
    // one without content, which adds no block. The second lock value differs from the first in
    // its capital letter alone, and the third control's id is too large for an integer.
    Document d = body("<w:sdt><w:sdtPr><w:id w:val=\"-5\"/><w:lock w:val=\"contentLocked\"/><w:tag w:val=\"t&#9;g\"/>"
                      "<w:dataBinding w:xpath=\"/a\"/></w:sdtPr><w:sdtContent><w:p>" + run("one") + "</w:p><w:p>" +
                      run("two") + "</w:p></w:sdtContent></w:sdt>"
                      "<w:sdt><w:sdtPr><w:lock w:val=\"ContentLocked\"/></w:sdtPr><w:sdtContent>" +
                      table(row(cell("in table"))) + "</w:sdtContent></w:sdt>"
                      "<w:p><w:sdt><w:sdtPr><w:showingPlcHdr/><w:id w:val=\"99999999999999999999\"/></w:sdtPr>"
                      "<w:sdtContent>" + run(" Type\there ", "<w:rPr><w:i/></w:rPr>") + "</w:sdtContent></w:sdt></w:p>"
                      "<w:sdt><w:sdtPr/></w:sdt>");
    ASSERT_EQ(d.body.size(), 4u);
    // A control around several paragraphs is stored as two marks: its start in the first paragraph
    // and its end in the last.
    const Paragraph& first = para(d, 0);
    ASSERT_EQ(first.objects.size(), 1u);
    const auto* start = first.objects[0].as<InlineObject::ControlStart>();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->control->id, -5);
    EXPECT_EQ(start->control->lock, scribola_doc::control::ControlLock::ContentLocked);
    // The tab in the tag is dropped, not turned into a space.
    EXPECT_EQ(start->control->tag, "tg");
    EXPECT_TRUE(start->control->block);
    // Properties the model has no field for are kept as markup in extra.
    ASSERT_EQ(start->control->extra.size(), 1u);
    EXPECT_NE(start->control->extra[0].find("w:dataBinding"), std::string::npos);
    EXPECT_TRUE(para(d, 1).objects.at(0).is<InlineObject::ControlEnd>());
    EXPECT_EQ(para(d, 1).text, "two\xEF\xBF\xBC");

    const Table& t = table_at(d, 2);
    // A table has no text to put marks in, so the control is kept on the table itself: a list of
    // those opening there and a count of those closing.
    ASSERT_EQ(t.controls.open.size(), 1u);
    // Lock names are matched by exact case, so "ContentLocked" is unknown and reads as unlocked.
    EXPECT_EQ(t.controls.open[0].lock, scribola_doc::control::ControlLock::Unlocked);
    EXPECT_EQ(t.controls.close, 1u);

    const Paragraph& inl = para(d, 3);
    ASSERT_EQ(inl.objects.size(), 2u);
    const auto* ctl = inl.objects[0].as<InlineObject::ControlStart>();
    ASSERT_TRUE(ctl);
    EXPECT_FALSE(ctl->control->block);
    // An id that overflows is left unset, not clamped.
    EXPECT_FALSE(ctl->control->id);
    // The placeholder text is trimmed, and its tab becomes a space.
    EXPECT_EQ(ctl->control->placeholder_text, "Type here");
    EXPECT_EQ(inl.runs.front().props.italic, true); // the start mark takes the content's formatting
}

TEST(Controls, KindsOfControl) {
    // Returns the kind by value, because the document it is read from ends with the call. Each
    // std::get below throws if the control was read as a different kind.
    auto kind_of = [](const std::string& pr) {
        Document d = body("<w:sdt xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"><w:sdtPr>" + pr + "</w:sdtPr><w:sdtContent><w:p/></w:sdtContent></w:sdt>");
        return para(d, 0).objects.at(0).as<InlineObject::ControlStart>()->control->kind;
    };
    using K = scribola_doc::ControlKind;
    // The character codes are hexadecimal. "2612" is taken as it is, while "1F" is a control
    // character below the space, so the default box U+2610 is used.
    auto box = std::get<K::CheckBox>(kind_of("<w14:checkbox><w14:checked w14:val=\"1\"/>"
                                             "<w14:checkedState w14:val=\"2612\" w14:font=\"MS Gothic\"/>"
                                             "<w14:uncheckedState w14:val=\"1F\"/></w14:checkbox>").v);
    EXPECT_TRUE(box.checked);
    EXPECT_EQ(box.checked_char, U'\u2612');
    EXPECT_EQ(box.checked_font, "MS Gothic");
    EXPECT_EQ(box.unchecked_char, U'\u2610');
    // 1200 items are offered and the first 1000 kept, in their order.
    std::string items;
    for (int i = 0; i < 1200; ++i)
        items += "<w:listItem w:displayText=\"d" + std::to_string(i) + "\" w:value=\"v\"/>";
    auto list = std::get<K::DropDown>(kind_of("<w:dropDownList w:lastValue=\"v\">" + items + "</w:dropDownList>").v);
    EXPECT_EQ(list.items.size(), 1000u);
    EXPECT_EQ(list.items[1].display, "d1");
    auto date = std::get<K::Date>(kind_of("<w:date w:fullDate=\"2024-01-02T00:00:00Z\"><w:dateFormat w:val=\"d.M.yyyy\"/>"
                                          "<w:lid w:val=\"cs-CZ\"/></w:date>").v);
    EXPECT_EQ(date.format, "d.M.yyyy");
    EXPECT_EQ(date.lid, "cs-CZ");
    // docPartUnique has no value and counts as on; list stays false for a docPartObj.
    auto gallery = std::get<K::Gallery>(kind_of("<w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/>"
                                                "<w:docPartUnique/></w:docPartObj>").v);
    EXPECT_EQ(gallery.gallery, "Table of Contents");
    EXPECT_TRUE(gallery.unique);
    EXPECT_FALSE(gallery.list);
    EXPECT_TRUE(std::get<K::Text>(kind_of("<w:text w:multiLine=\"1\"/>").v).multi_line);
}

TEST(Controls, RowsAndCellsThroughWrappers) {
    // Covers two nested controls around three rows, a control without rows, a customXml wrapper
    // around a row, and a control around a single cell.
    Document d = body("<w:tbl><w:tblPr/><w:sdt><w:sdtPr><w:tag w:val=\"outer\"/></w:sdtPr><w:sdtContent>"
                      "<w:sdt><w:sdtPr><w:tag w:val=\"inner\"/></w:sdtPr><w:sdtContent>" +
                      row(cell("1")) + row(cell("2")) + row(cell("3")) +
                      "</w:sdtContent></w:sdt></w:sdtContent></w:sdt>"
                      "<w:sdt><w:sdtPr><w:tag w:val=\"empty\"/></w:sdtPr><w:sdtContent/></w:sdt>"
                      "<w:customXml w:element=\"x\">" + row(cell("4")) + "</w:customXml>"
                      "<w:tr><w:sdt><w:sdtPr><w:tag w:val=\"cell\"/></w:sdtPr><w:sdtContent>" + cell("5") +
                      "</w:sdtContent></w:sdt></w:tr></w:tbl>");
    const Table& t = table_at(d, 0);
    ASSERT_EQ(t.rows.size(), 5u);
    // The opening controls are listed from the outside in on the first row they wrap. Both close
    // on the third row, where a count of 2 is enough because nested controls can only close from
    // the inside out.
    ASSERT_EQ(t.rows[0].controls.open.size(), 2u);
    EXPECT_EQ(t.rows[0].controls.open[0].tag, "outer");
    EXPECT_EQ(t.rows[0].controls.open[1].tag, "inner");
    EXPECT_EQ(t.rows[2].controls.close, 2u);
    // The control without rows leaves nothing behind on the next row, and customXml is unwrapped
    // without counting as a control.
    EXPECT_TRUE(t.rows[3].controls.open.empty());
    EXPECT_EQ(cell_text(t, 3, 0), "4");
    // A control around a cell is kept on the cell and not on its row; with a single cell inside,
    // it opens and closes there.
    ASSERT_EQ(t.rows[4].cells[0].controls.open.size(), 1u);
    EXPECT_EQ(t.rows[4].cells[0].controls.open[0].tag, "cell");
    EXPECT_EQ(t.rows[4].cells[0].controls.close, 1u);
}

} // namespace
