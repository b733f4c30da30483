// Property modifiers, paragraph ends, tables from paragraph marks and list
// levels, each on small hand-made operands.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "internal.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_docbin/docbin.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace {

using namespace scribola_docbin;
using namespace scribola_doc::props;
using docbin_test::le16;
using docbin_test::le32;

CharProps chars(std::string grpprl, const CharProps& base = {}, const Fonts& fonts = {}) {
    return char_props_from_grpprl(grpprl, fonts, base);
}

ParaProps paras(std::string grpprl, ParaProps start = {}) {
    fmt::for_each_sprm(grpprl, [&](const fmt::Sprm& s) {
        if (s.sgc() == 1)
            fmt::apply_para_sprm(start, s);
    });
    return start;
}

TEST(Sprm, WalkStopsAtACutOperand) {
    // Bold, then a size whose operand is cut.
    const CharProps p = chars(std::string("\x35\x08\x01\x43\x4A\x18", 6));
    EXPECT_EQ(p.bold, true);
    EXPECT_EQ(p.size, std::nullopt);
    // Variable operands: a spra-6 modifier skipped by its length byte, then italic.
    const CharProps q = chars(std::string("\x00\xC6\x02xy\x36\x08\x01", 8));
    EXPECT_EQ(q.italic, true);
}

TEST(Sprm, CharacterModifiers) {
    CharProps bold_base;
    bold_base.bold = true;
    const std::string bold81 = std::string("\x35\x08\x81", 3);
    EXPECT_EQ(chars(bold81).bold, true);
    EXPECT_EQ(chars(bold81, bold_base).bold, false);
    EXPECT_EQ(chars(std::string("\x35\x08\x80", 3), bold_base).bold, true);
    EXPECT_EQ(chars(std::string("\x35\x08\x00", 3), bold_base).bold, false);
    EXPECT_EQ(chars(std::string("\x43\x4A", 2) + le16(0)).size, 1.0f);
    EXPECT_EQ(chars(std::string("\x43\x4A", 2) + le16(4000)).size, 1638.0f);
    EXPECT_EQ(chars(std::string("\x43\x4A", 2) + le16(23)).size, 11.5f);
    CharProps red;
    red.color = TextColor::of({255, 0, 0});
    EXPECT_EQ(chars(std::string("\x42\x2A\x00", 3), red).color, TextColor::automatic());
    EXPECT_EQ(chars(std::string("\x42\x2A\x06", 3)).color, TextColor::of({255, 0, 0}));
    EXPECT_EQ(chars(std::string("\x70\x68\x12\x34\x56\x00", 6)).color, TextColor::of({0x12, 0x34, 0x56}));
    EXPECT_EQ(chars(std::string("\x0C\x2A\x07", 3)).highlight, Highlight::Yellow);
    EXPECT_EQ(chars(std::string("\x0C\x2A\x01", 3)).highlight, Highlight::Black);
    EXPECT_EQ(chars(std::string("\x0C\x2A\x10", 3)).highlight, Highlight::Gray25);
    EXPECT_EQ(chars(std::string("\x3E\x2A\x03", 3)).underline, Underline::Double);
    EXPECT_EQ(chars(std::string("\x3E\x2A\x1C", 3)).underline, Underline::Single);
    // The half-point raise moves the baseline and leaves the size; the
    // superscript and subscript word sets the smaller letters.
    const CharProps lowered = chars(std::string("\x45\x48", 2) + le16(0xFFFA));
    EXPECT_EQ(lowered.position, -3.0f);
    EXPECT_EQ(lowered.vert_align, std::nullopt);
    EXPECT_EQ(chars(std::string("\x45\x48", 2) + le16(0)).position, std::nullopt);
    EXPECT_EQ(chars(std::string("\x48\x2A\x01", 3)).vert_align, VertAlign::Superscript);
    EXPECT_EQ(chars(std::string("\x48\x2A\x02", 3)).vert_align, VertAlign::Subscript);
    EXPECT_EQ(chars(std::string("\x48\x2A\x00", 3)).vert_align, VertAlign::Baseline);
    EXPECT_EQ(chars(std::string("\x4F\x4A", 2) + le16(1), {}, {"Arial", "Symbol"}).font, "Symbol");
    EXPECT_EQ(chars(std::string("\x4F\x4A", 2) + le16(2), {}, {"Arial", "Symbol"}).font, std::nullopt);
}

TEST(Sprm, ParagraphFramesAsTheDocxFrameHasThem) {
    auto sprm16 = [](std::uint16_t code, std::uint16_t v) { return le16(code) + le16(v); };
    // Width, a least height, a place off the column, the text round it.
    const ParaProps p = paras(std::string("\x1B\x26\x20", 3) + sprm16(0x841A, 4000) +
                              sprm16(0x442B, 0x8000 | 600) + sprm16(0x8418, 600) + sprm16(0x8419, 20) +
                              le16(0x2423) + std::string("\x02", 1) + sprm16(0x842F, 180));
    ASSERT_TRUE(p.frame);
    EXPECT_EQ(p.frame->w, 200.0f);
    EXPECT_EQ(p.frame->h, 30.0f);
    EXPECT_FALSE(p.frame->h_exact);
    EXPECT_EQ(p.frame->x, 30.0f);
    EXPECT_EQ(p.frame->y, 1.0f);
    EXPECT_EQ(p.frame->h_anchor, "text");
    EXPECT_EQ(p.frame->v_anchor, "text");
    EXPECT_EQ(p.frame->wrap, "around");
    EXPECT_EQ(p.frame->h_space, 9.0f);
    // Against the page, centred across and at the bottom, of an exact height.
    const ParaProps q = paras(std::string("\x1B\x26\x90", 3) + sprm16(0x8418, static_cast<std::uint16_t>(-4)) +
                              sprm16(0x8419, static_cast<std::uint16_t>(-12)) + sprm16(0x442B, 600));
    ASSERT_TRUE(q.frame);
    EXPECT_EQ(q.frame->h_anchor, "page");
    EXPECT_EQ(q.frame->v_anchor, "page");
    EXPECT_EQ(q.frame->x_align, "center");
    EXPECT_EQ(q.frame->y_align, "bottom");
    EXPECT_TRUE(q.frame->h_exact);
    // The usual anchors alone, or a wrapping alone, make no frame.
    EXPECT_FALSE(paras(std::string("\x1B\x26\x00", 3) + le16(0x2423) + std::string("\x02", 1)).frame);
    EXPECT_EQ(paras(sprm16(0x841A, 2000)).frame->v_anchor, "margin");
}

TEST(Sprm, DropLettersFrameIsItsDropCap) {
    auto sprm16 = [](std::uint16_t code, std::uint16_t v) { return le16(code) + le16(v); };
    const std::string frame = std::string("\x1B\x26\x20", 3) + le16(0x2423) + std::string("\x02", 1);
    // The kind in the low three bits, the lines in the next five; the
    // frame's distance from the text is the drop cap's.
    struct Case {
        std::uint16_t dcs;
        std::optional<std::uint8_t> lines;
        std::optional<bool> margin;
    };
    for (const Case& c : {Case{0x19, 3, std::nullopt}, Case{0x12, 2, true}, Case{0x01, std::nullopt, std::nullopt},
                          Case{0x18, std::nullopt, std::nullopt}, Case{0xFF, std::nullopt, std::nullopt}}) {
        ParaProps p = paras(frame + sprm16(0x442C, c.dcs) + sprm16(0x842F, 57));
        fmt::settle_drop_cap(p);
        SCOPED_TRACE(c.dcs);
        EXPECT_EQ(p.drop_cap, c.lines);
        EXPECT_EQ(p.drop_cap_margin, c.margin);
        EXPECT_EQ(p.frame.has_value(), !c.lines);
        EXPECT_EQ(p.drop_cap_distance, c.lines ? std::optional<float>(2.85f) : std::nullopt);
    }
    // The letter's paragraph opens the next one, which takes its drop cap
    // and its face; one that ends a section stays as it is.
    table::ParaOuts in;
    auto letter = [&](bool section) {
        table::ParaOut p;
        p.paragraph.text = "D";
        p.paragraph.runs = {scribola_doc::Run{1, CharProps{}}};
        p.paragraph.runs[0].props.font = "Caladea";
        p.paragraph.props.drop_cap = 3;
        p.paragraph.props.drop_cap_distance = 2.85f;
        if (section)
            p.paragraph.section = scribola_doc::section::SectionProps{};
        return p;
    };
    auto text = [](std::string t) {
        table::ParaOut p;
        p.paragraph.runs = {scribola_doc::Run{t.size(), CharProps{}}};
        p.paragraph.text = std::move(t);
        return p;
    };
    in.push_back(letter(false));
    in.push_back(text("rop in"));
    in.push_back(letter(true));
    in.push_back(text("after"));
    const auto blocks = table::blocks_from_paras(std::move(in));
    ASSERT_EQ(blocks.size(), 3u);
    const auto& joined = *blocks[0]->para();
    EXPECT_EQ(joined.text, "Drop in");
    EXPECT_EQ(joined.props.drop_cap, 3);
    EXPECT_EQ(joined.props.drop_cap_distance, 2.85f);
    EXPECT_EQ(joined.props.drop_cap_font, "Caladea");
    EXPECT_EQ(joined.runs.front().props.font, std::nullopt);
    EXPECT_EQ(blocks[1]->para()->text, "D");
    EXPECT_EQ(blocks[2]->para()->text, "after");
}

TEST(Sprm, ParagraphModifiers) {
    ParaProps style;
    style.keep_next = true;
    EXPECT_EQ(paras(std::string("\x06\x24\x00", 3), style).keep_next, true);
    EXPECT_EQ(paras(std::string("\x61\x24\x03", 3)).align, Align::Justify);
    EXPECT_EQ(paras(std::string("\x61\x24\x09", 3)).align, Align::Left);
    EXPECT_EQ(paras(std::string("\x12\x64", 2) + le16(static_cast<std::uint16_t>(-300)) + le16(0)).line_spacing,
              LineSpacing::exactly(15));
    EXPECT_EQ(paras(std::string("\x12\x64", 2) + le16(6) + le16(1)).line_spacing, LineSpacing::multiple(0.06f));
    EXPECT_EQ(paras(std::string("\x12\x64", 2) + le16(480) + le16(1)).line_spacing, LineSpacing::multiple(2));
    EXPECT_EQ(paras(std::string("\x5E\x84", 2) + le16(static_cast<std::uint16_t>(-30000))).indent_left, -1000.0f);
    EXPECT_EQ(paras(std::string("\x13\xA4", 2) + le16(240)).space_before, 12.0f);
    EXPECT_EQ(paras(std::string("\x40\x26\x0C", 3)).outline_level, 8);

    // Old borders: FF FF FF FF clears the side, art borders count whole points.
    const ParaProps b = paras(std::string("\x24\x64\xFF\xFF\xFF\xFF", 6) + std::string("\x26\x64\x0C\x46\x06\x02", 6) +
                              std::string("\x25\x64\x01\x03\x00\x00", 6));
    ASSERT_TRUE(b.borders);
    EXPECT_EQ(b.borders->top, Border{});
    EXPECT_EQ(b.borders->bottom->style, BorderStyle::Single);
    EXPECT_EQ(b.borders->bottom->width, 12.0f);
    EXPECT_EQ(b.borders->bottom->color, (Rgb{255, 0, 0}));
    EXPECT_EQ(b.borders->bottom->space, 2.0f);
    EXPECT_EQ(b.borders->left->style, BorderStyle::Double);
    EXPECT_EQ(b.borders->left->width, 0.25f);
    // New borders carry their colour; a zero colour is none.
    const ParaProps n = paras(std::string("\x4E\xC6\x08\x00\x80\x00\x00\x10\x01\x03\x00", 11) +
                              std::string("\x50\xC6\x08\x00\x00\x00\x00\x08\x07\x00\x00", 11));
    EXPECT_EQ(n.borders->top->color, (Rgb{0, 0x80, 0}));
    EXPECT_EQ(n.borders->top->width, 2.0f);
    EXPECT_EQ(n.borders->top->space, 3.0f);
    EXPECT_EQ(n.borders->bottom->style, BorderStyle::Dashed);
    EXPECT_EQ(n.borders->bottom->color, std::nullopt);
    // An operand whose size byte is not 8 is another form: nothing changes.
    for (const char* size : {"\x06", "\x09", "\x07"}) {
        SCOPED_TRACE(int(size[0]));
        std::string op = std::string("\x4E\xC6", 2) + size + std::string("\x00\x80\x00\x00\x10\x01\x03\x00", 8);
        op.append(std::size_t(std::max(0, size[0] - 8)), '\0');
        EXPECT_FALSE(paras(op).borders);
    }
}

TEST(Sprm, TabChanges) {
    ParaProps start;
    start.tabs = std::vector<TabStop>{{37, TabAlign::Left, TabLeader::None}, {100, TabAlign::Right, TabLeader::None}};
    // Delete at 36 pt (720 twips), then add one at 36.04 pt... the add rounds to twips,
    // so it is given as 721 twips (36.05 pt), within 0.05 of the cleared stop.
    std::string op = "\x05\x01" + le16(720) + "\x01" + le16(721) + "\x0A";
    op[0] = static_cast<char>(op.size() - 1);
    const ParaProps p = paras(std::string("\x0D\xC6", 2) + op, start);
    ASSERT_TRUE(p.tabs);
    ASSERT_EQ(p.tabs->size(), 2u);
    EXPECT_FLOAT_EQ((*p.tabs)[0].pos, 36.05f);
    EXPECT_EQ((*p.tabs)[0].align, TabAlign::Right);
    EXPECT_EQ((*p.tabs)[0].leader, TabLeader::Dot);
    EXPECT_EQ((*p.tabs)[1].pos, 100.0f);
    // Without the byte that counts the additions nothing changes.
    std::string cut = std::string("\x04\x01", 2) + le16(720);
    cut[0] = static_cast<char>(cut.size() - 1);
    EXPECT_EQ(paras(std::string("\x0D\xC6", 2) + cut, start).tabs, start.tabs);
    // At most 64 deletions are read.
    std::string many = std::string("\x00\xC8", 2);
    for (int i = 0; i < 200; ++i)
        many += le16(static_cast<std::uint16_t>(20 * i));
    many += '\0';
    std::optional<std::vector<TabStop>> tabs;
    fmt::change_tabs(tabs, many, false);
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->size(), 64u);
}

// A PAPX page at pn 1 of a 1024-byte stream with one run per entry.
struct PapxPage {
    std::string wd = std::string(1024, '\0');
    void set(std::uint8_t crun, std::uint32_t first_fc, std::string papx_with_istd) {
        std::string page(512, '\0');
        const std::uint32_t n = crun >= 127 ? 0 : std::min<std::uint32_t>(crun, (507 - 4 * crun) / 13);
        for (std::uint32_t i = 0; i <= n; ++i)
            docbin_test::put32(page, 4 * i, first_fc + 10 * i);
        page[511] = static_cast<char>(crun);
        for (std::uint32_t i = 0; i < n; ++i)
            page[4 * (n + 1) + 13 * i] = static_cast<char>(200);
        page[400] = 0; // cb 0: the length byte follows
        page[401] = static_cast<char>(papx_with_istd.size() / 2);
        page.replace(402, papx_with_istd.size(), papx_with_istd);
        wd.replace(512, 512, page);
    }
};

TEST(ParagraphEnds, PapxLookupAndRowModifiers) {
    PapxPage page;
    const std::string grpprl = std::string("\x07\x94", 2) + le16(static_cast<std::uint16_t>(-300)) +
                               std::string("\x01\x96", 2) + le16(1440) + std::string("\x02\x96", 2) + le16(108);
    page.set(40, 100, le16(3) + grpprl);
    const BinTable bins{{100, 1000}, {1}};
    // crun 40 holds (507 - 160) / 13 = 26 runs; the last run starts at 100 + 250.
    auto p = table::papx_at(bins, bin::Stream(std::string_view(page.wd)), 355);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->first, 3);
    EXPECT_EQ(p->second, grpprl);
    table::ParaOut out;
    table::read_row_sprms(p->second, out);
    EXPECT_EQ(out.row().height, std::pair(15.0f, scribola_doc::table::HeightRule::Exact));
    ASSERT_TRUE(out.row().indent);
    EXPECT_NEAR(*out.row().indent, 66.6f, 1e-4);
    EXPECT_FALSE(table::papx_at(bins, bin::Stream(std::string_view(page.wd)), 50));

    table::ParaOut gap;
    table::read_row_sprms(std::string("\x02\x96", 2) + le16(108), gap);
    EXPECT_EQ(gap.row().indent, std::nullopt);
    table::ParaOut tall;
    table::read_row_sprms(std::string("\x07\x94", 2) + le16(static_cast<std::uint16_t>(-32000)) +
                              std::string("\x35\xD6\x05\x02\x47\x03", 6) + le16(1440),
                          tall);
    EXPECT_EQ(tall.row().height, std::pair(1584.0f, scribola_doc::table::HeightRule::Exact));
    ASSERT_EQ(tall.row().widths.size(), 61u);
    EXPECT_EQ(tall.row().widths.front(), std::pair(std::uint8_t(2), 72.0f));
    EXPECT_EQ(tall.row().widths.back().first, 62);
}

TEST(ParagraphEnds, TableBorders) {
    std::string op = "\x18";
    op += std::string("\x08\x0A\x06\x00", 4); // top: triple, red
    op += std::string("\x08\xFF\x00\x00", 4); // left: unknown kind is single
    op += std::string("\xFF\xFF\xFF\xFF", 4);
    op += std::string(12, '\0');
    table::ParaOut out;
    table::read_row_sprms(std::string("\x05\xD6", 2) + op, out);
    ASSERT_TRUE(out.row().borders);
    EXPECT_EQ(out.row().borders->top->style, BorderStyle::Triple);
    EXPECT_EQ(out.row().borders->top->color, (Rgb{255, 0, 0}));
    EXPECT_EQ(out.row().borders->left->style, BorderStyle::Single);
    EXPECT_EQ(out.row().borders->bottom, std::nullopt);
}

table::ParaOut item(std::string text, bool in_table, bool cell_end, bool row_end, std::vector<float> edges = {},
                    std::uint32_t depth = 1) {
    table::ParaOut p;
    p.paragraph.text = std::move(text);
    p.in_table = in_table;
    p.cell_end = cell_end;
    p.row_end = row_end;
    p.depth = in_table ? depth : 0;
    p.row_mut().edges = std::move(edges);
    return p;
}

std::string first_text(const scribola_doc::Cell& c) { return c.blocks[0]->para()->text; }

TEST(Tables, RowsCellsMergesAndNesting) {
    table::ParaOuts in;
    in.push_back(item("A", true, true, false));
    in.push_back(item("B", true, true, false));
    in.push_back(item("", true, true, true, {0, 100, 250, 250}));
    in.push_back(item("after", false, false, false));
    auto blocks = table::blocks_from_paras(std::move(in));
    ASSERT_EQ(blocks.size(), 2u);
    const auto* t = blocks[0]->table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->grid, (std::vector<float>{100, 150, 0}));
    ASSERT_EQ(t->rows.size(), 1u);
    // The edges name three cells: the empty row mark closes the third one.
    ASSERT_EQ(t->rows[0].cells.size(), 3u);
    EXPECT_EQ(first_text(t->rows[0].cells[1]), "B");
    EXPECT_EQ(first_text(t->rows[0].cells[2]), "");
    EXPECT_EQ(blocks[1]->para()->text, "after");
    // A cell's paragraph placed on its own keeps no frame of its own in the cell.
    table::ParaOuts framed;
    framed.push_back(item("A", true, true, false));
    framed.back().paragraph.props.frame = TextFrame{};
    framed.push_back(item("", true, true, true, {0, 100}));
    auto framed_blocks = table::blocks_from_paras(std::move(framed));
    ASSERT_TRUE(framed_blocks[0]->table());
    EXPECT_FALSE(framed_blocks[0]->table()->rows[0].cells[0].blocks[0]->para()->props.frame);

    // A merge pair over three cells keeps the first cell's blocks and the others' text.
    table::ParaOuts merged;
    merged.push_back(item("", true, true, false));
    merged.push_back(item("x", true, true, false));
    merged.push_back(item("y", true, true, false));
    auto end = item("", true, true, true, {0, 10, 20, 30});
    end.row_mut().hmerges.emplace_back(0, 3);
    merged.push_back(std::move(end));
    blocks = table::blocks_from_paras(std::move(merged));
    const auto& row = blocks[0]->table()->rows[0];
    ASSERT_EQ(row.cells.size(), 1u);
    EXPECT_EQ(row.cells[0].props.span, 3u);
    ASSERT_EQ(row.cells[0].blocks.size(), 2u);
    EXPECT_EQ(first_text(row.cells[0]), "x");

    // A table in a cell: its cells and its row end at paragraph marks that
    // say so; the outer table keeps its cells and its own grid, the inner
    // one stands in its cell with its own.
    auto inner = [](std::string text, bool row_end, std::vector<float> edges = {}, std::uint32_t depth = 2) {
        auto p = item(std::move(text), true, false, false, std::move(edges), depth);
        p.inner_cell_end = true;
        p.inner_row_end = row_end;
        return p;
    };
    table::ParaOuts nested;
    nested.push_back(item("outer", true, true, false));
    nested.push_back(item("before", true, false, false));
    nested.push_back(inner("a", false));
    nested.push_back(inner("b", false));
    nested.push_back(inner("", true, {0, 50, 100}));
    nested.push_back(item("", true, true, false));
    nested.push_back(item("", true, true, true, {0, 100, 200}));
    nested.push_back(item("after", false, false, false));
    blocks = table::blocks_from_paras(std::move(nested));
    ASSERT_EQ(blocks.size(), 2u);
    const auto* outer = blocks[0]->table();
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->grid, (std::vector<float>{100, 100}));
    ASSERT_EQ(outer->rows.size(), 1u);
    ASSERT_EQ(outer->rows[0].cells.size(), 2u);
    EXPECT_EQ(first_text(outer->rows[0].cells[0]), "outer");
    const auto& holder = outer->rows[0].cells[1].blocks;
    ASSERT_EQ(holder.size(), 2u);
    EXPECT_EQ(holder[0]->para()->text, "before");
    const auto* within = holder[1]->table();
    ASSERT_NE(within, nullptr);
    EXPECT_EQ(within->grid, (std::vector<float>{50, 50}));
    ASSERT_EQ(within->rows.size(), 1u);
    ASSERT_EQ(within->rows[0].cells.size(), 2u);
    EXPECT_EQ(first_text(within->rows[0].cells[1]), "b");
    EXPECT_EQ(blocks[1]->para()->text, "after");
    // Deeper than the model nests tables, a paragraph is text of the
    // deepest table's cell, and the row end of the table too deep holds
    // nothing.
    table::ParaOuts deep;
    deep.push_back(inner("x", false, {}, 30));
    deep.push_back(inner("", true, {0, 10}, 30));
    deep.push_back(item("", true, true, true, {0, 10}));
    blocks = table::blocks_from_paras(std::move(deep));
    ASSERT_EQ(blocks.size(), 1u);
    const scribola_doc::Table* level = blocks[0]->table();
    std::size_t depth = 1;
    while (level && level->rows[0].cells[0].blocks[0]->table())
        level = level->rows[0].cells[0].blocks[0]->table(), ++depth;
    EXPECT_EQ(depth, scribola_doc::MAX_TABLE_NESTING);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->rows[0].cells[0].blocks.size(), 1u);
    EXPECT_EQ(first_text(level->rows[0].cells[0]), "x");
    // A story makes no more nested tables than its budget: past it, the
    // inner tables' text stays in the outer cells.
    table::ParaOuts many;
    for (std::size_t i = 0; i <= table::NESTED_TABLES; ++i) {
        many.push_back(inner("n", false));
        many.push_back(inner("", true, {0, 10}));
        many.push_back(item("", true, true, true, {0, 10}));
    }
    blocks = table::blocks_from_paras(std::move(many));
    ASSERT_EQ(blocks.size(), 1u);
    const auto& rows = blocks[0]->table()->rows;
    ASSERT_EQ(rows.size(), table::NESTED_TABLES + 1);
    EXPECT_TRUE(rows[table::NESTED_TABLES - 1].cells[0].blocks[0]->table());
    EXPECT_EQ(first_text(rows.back().cells[0]), "n");

    // A story that ends inside a table still gives its last row; an empty
    // cell keeps one empty paragraph.
    table::ParaOuts open;
    open.push_back(item("", true, true, false));
    open.push_back(item("tail", true, false, false));
    blocks = table::blocks_from_paras(std::move(open));
    ASSERT_EQ(blocks.size(), 1u);
    const auto& last = blocks[0]->table()->rows[0];
    ASSERT_EQ(last.cells.size(), 2u);
    EXPECT_EQ(first_text(last.cells[0]), "");
    EXPECT_EQ(first_text(last.cells[1]), "tail");
}

TEST(Tables, RowsOfDifferentEdgesShareOneGrid) {
    table::ParaOuts in;
    in.push_back(item("wide", true, true, false));
    in.push_back(item("c", true, true, false));
    in.push_back(item("", true, true, true, {0, 200, 300}));
    for (const char* t : {"a", "b", "c"})
        in.push_back(item(t, true, true, false));
    in.push_back(item("", true, true, true, {0, 100, 200, 300}));
    auto blocks = table::blocks_from_paras(std::move(in));
    const auto* t = blocks[0]->table();
    EXPECT_EQ(t->grid, (std::vector<float>{100, 100, 100}));
    EXPECT_EQ(t->rows[0].cells[0].props.span, 2u);
    EXPECT_EQ(t->rows[1].cells[0].props.span, 1u);

    // The first row already has every edge: a later row's wide cell still spans.
    table::ParaOuts fine_first;
    for (const char* t : {"a", "b", "c"})
        fine_first.push_back(item(t, true, true, false));
    fine_first.push_back(item("", true, true, true, {0, 100, 200, 300}));
    fine_first.push_back(item("all", true, true, false));
    fine_first.push_back(item("", true, true, true, {0, 300}));
    blocks = table::blocks_from_paras(std::move(fine_first));
    t = blocks[0]->table();
    EXPECT_EQ(t->grid, (std::vector<float>{100, 100, 100}));
    ASSERT_EQ(t->rows[1].cells.size(), 1u);
    EXPECT_EQ(t->rows[1].cells[0].props.span, 3u);
}

TEST(Tables, MergesOfTheCellDescriptors) {
    // A row's cell edges 5 pt apart, then one 20-byte descriptor per cell:
    // a word of merge flags, a width, the four borders (none here).
    auto row_def = [](std::vector<std::uint16_t> flags, std::string borders = std::string(16, '\0')) {
        std::string d(1, char(flags.size()));
        for (std::size_t k = 0; k <= flags.size(); ++k)
            d += le16(static_cast<std::uint16_t>(100 * k));
        for (auto f : flags)
            d += le16(f) + le16(0) + borders;
        // The length word counts the bytes after it, plus one.
        return std::string("\x08\xD6", 2) + le16(static_cast<std::uint16_t>(d.size() + 1)) + d;
    };
    struct Case {
        std::vector<std::uint16_t> flags;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> hmerges;
        std::vector<std::pair<std::uint8_t, VMerge>> vmerges;
    };
    const Case cases[] = {
        {{0x0060, 0x0000, 0x0000}, {}, {{0, VMerge::Restart}}},
        {{0x0020, 0x0000, 0x0020}, {}, {{0, VMerge::Continue}, {2, VMerge::Continue}}},
        {{0x0001, 0x0002, 0x0002, 0x0000}, {{0, 3}}, {}},
        {{0x0000, 0x0001, 0x0003}, {{1, 3}}, {}},
        // A lone first cell, and a merged cell with no first one, merge nothing.
        {{0x0001, 0x0000, 0x0002}, {}, {}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        table::ParaOut out;
        table::read_row_sprms(row_def(c.flags), out);
        EXPECT_EQ(out.row().edges.size(), c.flags.size() + 1);
        EXPECT_EQ(out.row().hmerges, c.hmerges) << c.flags.size();
        EXPECT_EQ(out.row().cell_vmerges, c.vmerges) << c.flags.size();
    }
    // A second definition in the same properties replaces the first whole,
    // its horizontal merges too; an empty one leaves no cells.
    const std::string borders = std::string("\x08\x01\x06\x00", 4) + std::string(12, '\0');
    const std::string first = row_def({0x0001, 0x0002, 0x0060}, borders);
    table::ParaOut twice;
    table::read_row_sprms(first + row_def({0x0000, 0x0000}), twice);
    EXPECT_EQ(twice.row().edges.size(), 3u);
    EXPECT_TRUE(twice.row().hmerges.empty());
    EXPECT_TRUE(twice.row().cell_vmerges.empty());
    EXPECT_TRUE(twice.row().cell_borders.empty());
    table::ParaOut emptied;
    table::read_row_sprms(first + std::string("\x08\xD6\x02\x00\x00", 5), emptied);
    EXPECT_TRUE(emptied.row().edges.empty());
    EXPECT_TRUE(emptied.row().hmerges.empty());
    EXPECT_TRUE(emptied.row().cell_vmerges.empty());
    EXPECT_TRUE(emptied.row().cell_borders.empty());
    // A vertical merge modifier overrides the descriptors; each cell takes
    // its borders from its descriptor and its width from its edges.
    table::ParaOut later;
    const std::string single_red("\x08\x01\x06\x00", 4), unset(4, '\xFF');
    table::read_row_sprms(row_def({0x0060, 0}, single_red + unset + single_red + std::string(4, '\0')) +
                              std::string("\x2B\xD6\x02\x00\x01", 5),
                          later);
    table::ParaOuts rows;
    rows.push_back(item("a", true, true, false));
    rows.push_back(item("b", true, true, false));
    rows.push_back(std::move(later));
    rows.back().in_table = rows.back().row_end = rows.back().cell_end = true;
    rows.back().depth = 1;
    const auto blocks = table::blocks_from_paras(std::move(rows));
    const auto& cell = blocks[0]->table()->rows[0].cells[0].props;
    EXPECT_EQ(cell.vmerge, VMerge::Continue);
    EXPECT_EQ(cell.width, 5.0f);
    ASSERT_TRUE(cell.borders);
    ASSERT_TRUE(cell.borders->top);
    EXPECT_EQ(cell.borders->top->style, BorderStyle::Single);
    EXPECT_EQ(cell.borders->top->color, (Rgb{255, 0, 0}));
    EXPECT_TRUE(cell.borders->bottom);
    EXPECT_FALSE(cell.borders->left);
    EXPECT_FALSE(cell.borders->right);
}

TEST(Lists, LevelTextsAndIndents) {
    list::RawLvl raw;
    raw.text = {0x0000, u'.'};
    raw.placeholders = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(list::level_from_raw(raw, 0, {}).text, "%1.");
    raw.placeholders = {};
    EXPECT_EQ(list::level_from_raw(raw, 0, {}).text, std::string("\0.", 2));
    const std::pair<std::u16string, std::string_view> bullets[] = {
        {u"\xF0B7", "\xE2\x80\xA2"}, {u"\xF06F", "\xE2\x97\x8B"}};
    for (const auto& [units, want] : bullets) {
        raw.text = units;
        EXPECT_EQ(list::level_from_raw(raw, 0, {}).text, want);
    }
    // Without text a numbered level shows no label, a bullet level a bullet.
    raw.text.clear();
    EXPECT_EQ(list::level_from_raw(raw, 0, {}).text, "");
    raw.nfc = 23;
    EXPECT_EQ(list::level_from_raw(raw, 0, {}).text, "\xE2\x80\xA2");
    raw.nfc = 0;
    raw.text = {0x7B2C, 0x0000, 0x7AE0};
    raw.placeholders = {2, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(list::level_from_raw(raw, 0, {}).text, "\xE7\xAC\xAC%1\xE7\xAB\xA0");

    raw.start = 0;
    EXPECT_EQ(list::level_from_raw(raw, 2, {}).start, 1u);
    EXPECT_EQ(list::level_from_raw(raw, 2, {}).indent, 54.0f);
    EXPECT_EQ(list::level_from_raw(raw, 2, {}).hanging, 18.0f);
    raw.papx = std::string("\x5E\x84", 2) + le16(720) + std::string("\x60\x84", 2) + le16(static_cast<std::uint16_t>(-360));
    EXPECT_EQ(list::level_from_raw(raw, 2, {}).indent, 36.0f);
    EXPECT_EQ(list::level_from_raw(raw, 2, {}).hanging, 18.0f);
    raw.nfc = 23;
    EXPECT_EQ(list::level_from_raw(raw, 0, {}).format, scribola_doc::NumFormat::Bullet);
    raw.nfc = 255;
    EXPECT_EQ(list::level_from_raw(raw, 0, {}).format, scribola_doc::NumFormat::None);
}

// An LVL: LVLF, its grpprls and its text.
std::string lvl(std::int32_t start, std::u16string text, char placeholder = 1) {
    std::string l(28, '\0');
    docbin_test::put32(l, 0, static_cast<std::uint32_t>(start));
    l[6] = placeholder;
    l += le16(static_cast<std::uint16_t>(text.size()));
    for (char16_t c : text)
        l += le16(c);
    return l;
}

TEST(Lists, DefinitionsOverridesAndInstances) {
    // Two lists: a simple one (lsid 7) and one of nine levels (lsid 9).
    std::string t = le16(2);
    std::string lstf(28, '\0');
    docbin_test::put32(lstf, 0, 7);
    lstf[26] = 1;
    t += lstf;
    docbin_test::put32(lstf, 0, 9);
    lstf[26] = 0;
    t += lstf;
    t += lvl(0, std::u16string(u"\0.", 2));
    for (int k = 0; k < 9; ++k)
        t += lvl(-1, std::u16string(u"\0)", 2));
    const std::uint32_t lfo_at = static_cast<std::uint32_t>(t.size());
    // Three LFOs: list 9 with a formatting override of level 2, list 7 twice.
    t += le32(3);
    for (std::int32_t lsid : {9, 7, 7}) {
        std::string lfo(16, '\0');
        docbin_test::put32(lfo, 0, static_cast<std::uint32_t>(lsid));
        lfo[12] = lsid == 9 ? 1 : 0;
        t += lfo;
    }
    t += le32(0);
    t += le32(5) + std::string("\x32\x00\x00\x00", 4); // iStartAt 5, level 2, fStartAt | fFormatting
    t += lvl(5, u"[\x0002]", 2);
    t += le32(0);
    t += le32(0);
    Fib fib;
    fib.fc_lcb.assign(150, 0);
    fib.fc_lcb[146] = 0;
    fib.fc_lcb[147] = lfo_at;
    fib.fc_lcb[148] = lfo_at;
    fib.fc_lcb[149] = static_cast<std::uint32_t>(t.size() - lfo_at);
    auto [abstracts, nums] = list::read_lists(t, fib, {});
    ASSERT_EQ(abstracts.size(), 3u);
    EXPECT_EQ(abstracts[0].levels.size(), 1u);
    EXPECT_EQ(abstracts[1].levels.size(), 9u);
    EXPECT_EQ(abstracts[1].levels[0].start, 32767u);
    ASSERT_EQ(nums.size(), 3u);
    EXPECT_EQ(nums[0].id, 1u);
    EXPECT_EQ(nums[0].abstract_id, 2u);
    EXPECT_EQ(nums[0].start_overrides, (std::vector<std::pair<std::uint8_t, std::uint32_t>>{{2, 5}}));
    EXPECT_EQ(abstracts[2].levels[2].text, "[%3]");
    EXPECT_EQ(abstracts[2].levels[1], abstracts[1].levels[1]);
    EXPECT_EQ(nums[1].abstract_id, 0u);
    EXPECT_EQ(nums[2].abstract_id, 0u);

    std::string too_many = le16(2001) + t.substr(2);
    EXPECT_TRUE(list::read_lists(too_many, fib, {}).first.empty());
}

// The office suite's .doc of one nested list (1, 2, a, b, 3, 4), its list
// formats rewritten as other writers give them: a second LFO of the same
// list carrying the deeper items or the items after them, with overrides
// that change a level or only repeat it, items that begin on the second
// level. Each is numbered as the office suite numbers it.
TEST(Lists, OverridesAndLevelsNumberAsTheOfficeSuiteDoes) {
    struct Row {
        const char* file;
        std::vector<std::string> labels;
    };
    const Row rows[] = {
        // LFO 2 changes level 1's format and carries the deeper items.
        {"changed-level", {"1.", "2.", "A.", "B.", "3.", "4."}},
        // ... and the items after them: a list of its own, whose top level
        // counts as numbered once its second level was.
        {"changed-level-on", {"1.", "2.", "A.", "B.", "2.", "3."}},
        // LFO 2 without overrides continues LFO 1.
        {"second-instance", {"1.", "2.", "a.", "b.", "3.", "4."}},
        // LFO 2 restarts every level at 1 (the list's own starts) and is first
        // used on level 1: the top level numbers on.
        {"same-starts-deeper", {"1.", "2.", "a.", "b.", "3.", "4."}},
        // The same LFO first used on the top level restarts it.
        {"same-starts-top", {"1.", "2.", "a.", "b.", "1.", "2."}},
        // LFO 2 repeats every level of the list as a formatting override.
        {"same-levels-on", {"1.", "2.", "a.", "b.", "3.", "4."}},
        // LFO 2 starts every level at 5, or only the top one.
        {"new-starts", {"1.", "2.", "e.", "f.", "6.", "7."}},
        {"new-top-start", {"1.", "2.", "a.", "b.", "6.", "7."}},
        // The first items stand on level 1.
        {"begins-deeper", {"a.", "b.", "c.", "d.", "2.", "3."}},
        {"begins-deeper-changed-level", {"a.", "b.", "A.", "B.", "2.", "3."}},
    };
    const std::filesystem::path dir = std::filesystem::path(SCRIBOLA_DOCBIN_TEST_DATA) / "lists";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        auto read = read_with_password(test_peer::read_file(dir / (std::string(row.file) + ".doc")), std::nullopt);
        ASSERT_TRUE(read.ok()) << read.error().text();
        const scribola_doc::Document d = std::move(read).value();
        scribola_doc::numbering::Counters counters;
        std::vector<std::string> labels;
        for (const auto& b : d.body)
            if (const auto* p = b->para(); p && p->props.numbering) {
                auto label = counters.next_label(*d.numbering, p->props.numbering->num, p->props.numbering->level);
                labels.push_back(label ? label->first : "-");
            }
        EXPECT_EQ(labels, row.labels);
    }
}

} // namespace
