// Table layout with the round-metrics font: at 10 pt every character is 5 pt
// wide and every line (exact spacing) 12 pt tall, so widths and heights are
// counted by hand.
#include "round_page.hpp"
#include "test_peer/rows.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/object_helpers.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/table.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/page.hpp"
#include "scribola_layout/table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace scribola_layout;
using scribola_doc::Block;
using scribola_doc::BlockRef;
using scribola_doc::Blocks;
using scribola_doc::Paragraph;
using scribola_doc::StoryRef;
using scribola_doc::Table;
using scribola_doc::props::Border;
using scribola_doc::props::BorderStyle;
using scribola_doc::props::VMerge;
using scribola_doc::table::HeightRule;
using scribola_doc::table::TableFloat;
using table::CellPart;
using table::RowLayout;

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

// A paragraph of `n` lines: each line is one 20 pt word.
Paragraph words(int n, bool widows = true) {
    std::string text;
    for (int i = 0; i < n; ++i) text += i ? " abcd" : "abcd";
    Paragraph p = round_page::para(0, text);
    p.props.widow_control = widows;
    return p;
}

// A table of `rows` x `cols` cells of `cols` grid columns of `w` pt, every
// cell holding a one-word paragraph, with no margins.
Table grid_table(std::size_t rows, std::size_t cols, float w = 30) {
    Table t = Table::new_(std::uint32_t(rows), std::uint32_t(cols), w * float(cols));
    t.grid.assign(cols, w);
    t.props.cell_margins = std::array<float, 4>{0, 0, 0, 0};
    t.props.fixed = true;
    t.props.borders.reset();
    t.props.style.reset();
    for (auto &r : t.rows)
        for (auto &c : r.cells) c.blocks = Blocks{BlockRef(Block(words(1)))}, c.props.borders.reset();
    return t;
}

struct Ctx {
    std::shared_ptr<scribola_doc::Document> doc;
    LayoutCache cache;
    fields::FieldCtx ctx;
    Ctx() {
        layout_fonts::use_round_font();
        doc = std::make_shared<scribola_doc::Document>(scribola_doc::Document::new_());
        ctx.document = doc;
        ctx.cache = &cache;
    }
    table::TableLayout lay(const Table &t, float width = 400) {
        return table::layout_table(ctx, StoryRef::body(), t, {0}, 1, width);
    }
};

std::vector<const Placed::TableBox *> boxes(const RowLayout &r) {
    std::vector<const Placed::TableBox *> v;
    for (const auto &p : r.placed)
        if (const auto *b = std::get_if<Placed::TableBox>(&p.v)) v.push_back(b);
    return v;
}

// A row of one cell holding a laid-out paragraph of `n` lines from y `top`.
RowLayout one_cell_row(const std::shared_ptr<const para::ParaLayout> &L, float top, float height) {
    RowLayout r;
    r.placed.push_back({Placed::Lines{{0, 0, 0, 0}, StoryRef::body(), L, 0, std::uint32_t(L->lines.size()), 0, top, 0}});
    r.placed.push_back({Placed::TableBox{{0}, StoryRef::body(), 0, 0, 100, height, 0, 0, false, false}});
    r.cells.push_back(CellPart{1, 0, 0, 2, top, 0, 0});
    r.height = height;
    r.top_inset = top;
    return r;
}

} // namespace

TEST(TableRegions, MarginsPartsAndAlignKeywords) {
    auto doc = scribola_doc::Document::new_();
    Table t = Table::new_(2, 2, 100);
    EXPECT_EQ(table::cell_margins(doc, t, 0, 0), (std::array<float, 4>{0, 5.4f, 0, 5.4f}));
    t.props.cell_margins = std::array<float, 4>{1, 2, 3, 4};
    t.rows[0].cells[0].props.margins = std::array<float, 4>{9, 9, 9, 9};
    t.rows[0].cells[1].props.partial_margins = std::array<std::optional<float>, 4>{std::nullopt, 7.0f, std::nullopt, std::nullopt};
    EXPECT_EQ(table::cell_margins(doc, t, 0, 0), (std::array<float, 4>{9, 9, 9, 9}));
    EXPECT_EQ(table::cell_margins(doc, t, 0, 1), (std::array<float, 4>{1, 7, 3, 4}));
    EXPECT_EQ(table::cell_margins(doc, t, 5, 0), (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(table::first_cell_left_margin(doc, t), 9);

    using P = scribola_doc::styles::TablePart;
    auto bit = [](P p) { return scribola_doc::styles::part_bit(p); };
    scribola_doc::styles::FoldedTableStyle banded;
    banded.parts.band_size = 1;
    scribola_doc::styles::FoldedTableStyle wide_bands;
    wide_bands.parts.band_size = 5000;
    struct Case {
        const char *name;
        const scribola_doc::styles::FoldedTableStyle *style;
        scribola_doc::table::TableLook look;
        std::size_t row, rows;
        std::uint32_t col, span, cols;
        P part;
        bool set;
    };
    scribola_doc::table::TableLook hdr_total{true, true, false, false, false, false};
    scribola_doc::table::TableLook cols_look{false, false, false, true, true, false};
    scribola_doc::table::TableLook bands{true, false, true, false, false, false};
    scribola_doc::table::TableLook bands_only{false, false, true, false, false, false};
    const Case cases[] = {
        {"one row with header and total: a first row", nullptr, hdr_total, 0, 1, 0, 1, 2, P::FirstRow, true},
        {"one row with header and total: not a last row", nullptr, hdr_total, 0, 1, 0, 1, 2, P::LastRow, false},
        {"one column: no last column", nullptr, cols_look, 0, 3, 0, 1, 1, P::LastCol, false},
        {"one column: still a first column", nullptr, cols_look, 0, 3, 0, 1, 1, P::FirstCol, true},
        {"after grid_before: not a first column", nullptr, cols_look, 0, 3, 1, 1, 3, P::FirstCol, false},
        {"spanning the last two columns", nullptr, cols_look, 0, 3, 1, 2, 3, P::LastCol, true},
        {"no band size: no bands", nullptr, bands, 1, 3, 0, 1, 1, P::Band1Horz, false},
        {"header row carries no band", &banded, bands, 0, 3, 0, 1, 1, P::Band1Horz, false},
        {"row after the header is band 1", &banded, bands, 1, 3, 0, 1, 1, P::Band1Horz, true},
        {"bands of 1000 rows at most", &wide_bands, bands_only, 1000, 2000, 0, 1, 1, P::Band2Horz, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Table tt;
        tt.props.look = c.look;
        const auto set = table::cell_part_set(tt, c.style, c.row, c.col, c.span, c.cols, c.rows);
        EXPECT_EQ((set & bit(c.part)) != 0, c.set);
        EXPECT_TRUE(set & bit(P::WholeTable));
    }
}

TEST(TableMeasure, AutofitAndParagraphRanges) {
    struct Case {
        const char *name;
        std::vector<table::WidthRange> in;
        float available;
        std::vector<float> out;
    };
    const Case cases[] = {
        {"nothing available: the narrowest", {{10, 50}, {20, 40}}, 0, {10, 20}},
        {"room for all: the widest", {{10, 50}, {20, 40}}, 5000, {50, 40}},
        {"between: a common fraction", {{50, 200}, {50, 100}}, 200, {125, 75}},
        {"past 1584 counts 1584", {{0, 3000}}, 2000, {1584}},
        {"an infinite narrowest counts 0", {{inf, 10}}, 5, {5}},
        {"empty in, empty out", {}, 100, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table::autofit_widths(c.in, c.available), c.out);
    }

    Ctx e;
    struct PCase {
        const char *name;
        std::string text;
        table::WidthRange range;
    };
    const PCase pcases[] = {
        {"a word, a line break, a shorter word", "abcdefghijklmnop\rabcdef", {80, 80}},
        {"two words and a space", "abcdefgh abcdef", {40, 75}},
        {"trailing spaces add nothing", "abcd   ", {20, 20}},
    };
    for (const auto &c : pcases) {
        SCOPED_TRACE(c.name);
        const auto p = round_page::para(0, c.text);
        EXPECT_EQ(table::para_width_range(e.ctx, p, nullptr, std::nullopt), c.range);
    }
    // A second measurement of the same paragraph is answered from the cache.
    const auto hits = e.cache.hits;
    const auto again = round_page::para(0, "abcd");
    table::para_width_range(e.ctx, again, nullptr, std::nullopt);
    table::para_width_range(e.ctx, again, nullptr, std::nullopt);
    EXPECT_EQ(e.cache.hits, hits + 1);

    // The commands' measurement: empty cells are 12 pt plus default margins.
    Table empty = Table::new_(1, 2, 100);
    for (auto [n, w] : table::measure_table_columns(*e.doc, empty)) {
        EXPECT_NEAR(n, 22.8f, 1e-4f);
        EXPECT_NEAR(w, 22.8f, 1e-4f);
    }
    // At most 4,000 paragraph layouts per measurement: a wide paragraph in the
    // 4,001st cell is not measured, its column keeps the floor.
    {
        Table many = Table::new_(70, 60, 600);
        many.props.style.reset();
        for (auto &r : many.rows)
            for (auto &c : r.cells) c.blocks = Blocks{BlockRef(Block(round_page::para(0, "a")))};
        many.rows[66].cells[41].blocks = Blocks{BlockRef(Block(round_page::para(0, "abcdefghijklmnopqrst")))}; // the 4,002nd
        many.rows[0].cells[41].blocks = Blocks{BlockRef(Block(round_page::para(0, "abcdefghij")))};
        const auto m = table::measure_table_columns(*e.doc, many);
        ASSERT_EQ(m.size(), 60u);
        EXPECT_NEAR(m[41].second, 50 + 10.8f, 1e-3f);
    }
    // The layout's measurement knows no content in an empty table.
    EXPECT_FALSE(table::measure_columns(e.ctx, empty, nullptr, 0));
    // A cell spanning two columns adds its shortfall evenly.
    Table span = Table::new_(2, 2, 60);
    span.props.cell_margins = std::array<float, 4>{0, 0, 0, 0};
    span.rows[0].cells[0].blocks = Blocks{BlockRef(Block(round_page::para(0, "abcd")))}; // 20
    span.rows[0].cells[1].blocks = Blocks{BlockRef(Block(round_page::para(0, "abcdefgh")))}; // 40
    span.rows[1].cells.resize(1);
    span.rows[1].cells[0].props.span = 2;
    span.rows[1].cells[0].blocks = Blocks{BlockRef(Block(round_page::para(0, "abcdefghijklmnopqrst")))}; // 100
    const auto m = table::measure_columns(e.ctx, span, nullptr, 0);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->size(), 2u);
    EXPECT_FLOAT_EQ((*m)[0].second, 40);
    EXPECT_FLOAT_EQ((*m)[1].second, 60);
    // A fixed nested table with a stated width measures that width.
    Table nested = Table::new_(1, 1, 10);
    nested.props.fixed = true;
    nested.props.width = 200;
    Table outer = Table::new_(1, 1, 10);
    outer.props.cell_margins = std::array<float, 4>{0, 0, 0, 0};
    outer.rows[0].cells[0].blocks = Blocks{BlockRef(Block(nested)), BlockRef(Block(round_page::para(0, "a")))};
    const auto mo = table::measure_columns(e.ctx, outer, nullptr, 0);
    ASSERT_TRUE(mo);
    EXPECT_FLOAT_EQ((*mo)[0].first, 200);
    EXPECT_FLOAT_EQ((*mo)[0].second, 200);
}

// A list item in a cell is measured with a label of its level as stored, not
// with the number the level would show: a level that shows no number still
// indents its paragraphs by its own indents.
TEST(TableMeasure, ListItemsTakeTheirLevelsLabel) {
    Ctx e;
    using Level = scribola_doc::Numbering::Level;
    std::vector<Level> levels(2);
    levels[0].indent = 36, levels[0].hanging = 18;
    levels[1].format = scribola_doc::NumFormat::None, levels[1].indent = 72, levels[1].hanging = 0;
    const auto id = e.doc->numbering.mut().try_add_levels(std::nullopt, levels);
    ASSERT_TRUE(id.ok());
    struct Case {
        const char *name;
        std::uint32_t list;
        std::uint8_t level;
        float width; // "abcd" is 20 pt
    };
    const std::vector<Case> cases = {
        {"a numbered level", *id, 0, 20 + 36},
        {"a level that shows no number", *id, 1, 20 + 72},
        {"a list that does not exist", *id + 1, 0, 20},
        {"no list", 0, 0, 20},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        Table t = Table::new_(1, 1, 10);
        t.props.cell_margins = std::array<float, 4>{0, 0, 0, 0};
        Paragraph p = round_page::para(0, "abcd");
        p.props.numbering = scribola_doc::props::NumRef{c.list, c.level};
        t.rows[0].cells[0].blocks = Blocks{BlockRef(Block(std::move(p)))};
        const auto m = table::measure_columns(e.ctx, t, nullptr, 0);
        ASSERT_TRUE(m);
        EXPECT_EQ((*m)[0], (table::WidthRange{c.width, c.width}));
    }
}

TEST(TableGrid, WidthsAndPlace) {
    Ctx e;
    struct Case {
        const char *name;
        std::vector<float> grid;
        std::optional<float> pct, width;
        bool fixed;
        float available;
        std::vector<float> edges; // expected left edges then the total
    };
    const Case cases[] = {
        {"zero and infinite columns", {0, inf}, {}, {}, true, 400, {0, 4, 76}},
        {"half the space", {100, 100}, 50.0f, {}, true, 400, {0, 100, 200}},
        {"at most 1000 %", {100, 100}, 2000.0f, {}, true, 400, {0, 2000, 4000}},
        {"too wide for the space: scaled", {350, 350}, {}, {}, false, 400, {0, 200, 400}},
        {"fixed: not scaled", {350, 350}, {}, {}, true, 400, {0, 350, 700}},
        {"within 1.5 times: left alone", {295, 295}, {}, {}, false, 400, {0, 295, 590}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Table t = Table::new_(1, std::uint32_t(c.grid.size()), 100);
        t.grid = c.grid;
        t.props.width_pct = c.pct, t.props.width = c.width, t.props.fixed = c.fixed;
        t.props.cell_margins = std::array<float, 4>{0, 0, 0, 0};
        // Content that needs little, so the content fit keeps the widths.
        for (auto &cell : t.rows[0].cells) cell.props.width = 1, cell.blocks = Blocks{BlockRef(Block(round_page::para(0, "a")))};
        const auto tl = e.lay(t, c.available);
        EXPECT_FLOAT_EQ(tl.width, c.edges.back());
        const auto b = boxes(tl.rows.at(0));
        ASSERT_EQ(b.size(), c.grid.size());
        for (std::size_t i = 0; i < b.size(); ++i) EXPECT_FLOAT_EQ(b[i]->x, c.edges[i]);
    }
    // With no widths anywhere the content decides: (20, 120) and (20, 70) in
    // 100 pt give a fraction of (100 - 40) / (190 - 40) = 0.4.
    Table t = Table::new_(1, 2, 100);
    t.grid = {1, 1};
    t.props.cell_margins = std::array<float, 4>{0, 0, 0, 0};
    t.rows[0].cells[0].blocks = Blocks{BlockRef(Block(round_page::para(0, "abcd abcd abcd abcd abcd")))};
    t.rows[0].cells[1].blocks = Blocks{BlockRef(Block(round_page::para(0, "abcd abcd abcd")))};
    for (auto &c : t.rows[0].cells) c.props.width.reset();
    const auto tl = e.lay(t, 100);
    const auto b = boxes(tl.rows.at(0));
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NEAR(b[0]->w, 20 + 0.4f * 100, 1e-3f);
    EXPECT_NEAR(b[1]->w, 20 + 0.4f * 50, 1e-3f);
    // Placement: centred ignores the indent; an end-aligned right-to-left
    // table sits at 0; below compatibility mode 15 the first cell's margin
    // hangs out to the left.
    Table p = grid_table(1, 2, 50);
    p.props.indent = 30;
    p.props.align = scribola_doc::props::Align::Center;
    EXPECT_FLOAT_EQ(e.lay(p, 300).x, 100);
    p.props.align = scribola_doc::props::Align::Right;
    p.props.bidi_visual = true;
    EXPECT_FLOAT_EQ(e.lay(p, 300).x, 0);
    Table q = grid_table(1, 2, 50);
    q.props.indent = 0;
    q.props.cell_margins = std::array<float, 4>{0, 5.4f, 0, 5.4f};
    e.doc->settings.mut().compat_mode = 14;
    EXPECT_FLOAT_EQ(e.lay(q, 300).x, -5.4f);
    e.doc->settings.mut().compat_mode = 15;
    // From mode 15 half the left border hangs into the indent: the style's
    // border when neither the table nor its first cell sets one.
    Table styled = grid_table(1, 2, 50);
    styled.props.indent = 10;
    styled.props.style = "TableGrid";
    EXPECT_FLOAT_EQ(e.lay(styled, 300).x, 10.25f);
    styled.props.borders = scribola_doc::props::Borders{};
    styled.props.borders->left = Border{BorderStyle::Single, 4, std::nullopt, 0};
    EXPECT_FLOAT_EQ(e.lay(styled, 300).x, 12);
    // In a right-to-left table the first cell lies at the right.
    Table r = grid_table(1, 2, 50);
    r.props.bidi_visual = true;
    const auto rl = e.lay(r, 300);
    const auto rb = boxes(rl.rows.at(0));
    EXPECT_FLOAT_EQ(rb[0]->x, 50);
    EXPECT_FLOAT_EQ(rb[1]->x, 0);
}

TEST(TableGrid, StyledCellsHitTheCacheOnTheNextLayout) {
    // A table style gives every cell a formatting of its own; laid out again
    // unchanged, the cells' paragraphs come from the cache.
    round_page::Env e;
    Table t = grid_table(3, 2, 50);
    t.props.style = "TableGrid";
    e.doc.body.push_back(BlockRef(Block(std::move(t))));
    e.add(round_page::para(1));
    (void)e.run();
    const auto misses = e.cache.misses;
    EXPECT_GT(misses, 0u);
    (void)e.run();
    EXPECT_EQ(e.cache.misses, misses);
}

TEST(TableRows, HeightsMergesAndBorders) {
    Ctx e;
    // Exact 20 pt: the three-line cell (36 pt) is clipped.
    Table t = grid_table(1, 2);
    t.rows[0].props.height = 20;
    t.rows[0].props.height_rule = HeightRule::Exact;
    t.rows[0].cells[0].blocks = Blocks{BlockRef(Block(words(3)))};
    auto tl = e.lay(t);
    EXPECT_FLOAT_EQ(tl.rows[0].height, 20);
    EXPECT_TRUE(boxes(tl.rows[0])[0]->clipped);
    EXPECT_FALSE(boxes(tl.rows[0])[1]->clipped);
    // At least 20 pt with 2 pt of insets: 22 pt; a height given with the
    // auto rule counts the same.
    for (const auto rule : {HeightRule::AtLeast, HeightRule::Auto}) {
        SCOPED_TRACE(int(rule));
        Table a = grid_table(1, 1);
        a.props.cell_margins = std::array<float, 4>{1, 0, 1, 0};
        a.rows[0].props.height = 20;
        a.rows[0].props.height_rule = rule;
        EXPECT_FLOAT_EQ(e.lay(a).rows[0].height, 22);
    }
    // Empty cells with hidden end marks collapse; one without the mark keeps
    // the 4 pt floor... and its content.
    Table h = grid_table(1, 2);
    for (auto &c : h.rows[0].cells) c.props.hide_mark = true, c.blocks = Blocks{BlockRef(Block(round_page::para(0, "")))};
    EXPECT_FLOAT_EQ(e.lay(h).rows[0].height, 0);
    h.rows[0].cells[1].props.hide_mark = false;
    EXPECT_FLOAT_EQ(e.lay(h).rows[0].height, 12);
    // A cell merged over three rows of 12 pt that needs 60 pt makes the
    // third row 36 pt; no rule is drawn between its rows.
    Table m = grid_table(3, 2);
    m.props.borders = scribola_doc::props::Borders{};
    m.props.borders->between = Border{BorderStyle::Single, 1, std::nullopt, 0};
    m.rows[0].cells[0].props.vmerge = VMerge::Restart;
    m.rows[0].cells[0].blocks = Blocks{BlockRef(Block(words(5)))};
    m.rows[1].cells[0].props.vmerge = VMerge::Continue;
    m.rows[2].cells[0].props.vmerge = VMerge::Continue;
    auto ml = e.lay(m);
    ASSERT_EQ(ml.rows.size(), 3u);
    // Row 0's second cell sits on a between rule of 1 pt below row 0.
    EXPECT_FLOAT_EQ(ml.rows[0].height, 12);
    EXPECT_FLOAT_EQ(ml.rows[1].height, 13);
    EXPECT_FLOAT_EQ(ml.rows[0].height + ml.rows[1].height + ml.rows[2].height, 60);
    auto bottom_rules = [](const RowLayout &r, float x) {
        int n = 0;
        for (const auto &p : r.placed)
            if (const auto *ru = std::get_if<Placed::Rule>(&p.v))
                if (ru->from.second == ru->to.second && ru->from.second > 0 && ru->from.first <= x && ru->to.first > x) ++n;
        return n;
    };
    EXPECT_EQ(bottom_rules(ml.rows[0], 10), 0); // the merged cell
    EXPECT_EQ(bottom_rules(ml.rows[0], 40), 1); // its neighbour
    EXPECT_TRUE(boxes(ml.rows[1])[0]->continued);
    EXPECT_FLOAT_EQ(boxes(ml.rows[0])[0]->h, 60);
    // Two cells sharing an edge both draw it.
    Table s = grid_table(1, 2);
    s.props.borders = scribola_doc::props::Borders{};
    s.props.borders->inside_v = Border{BorderStyle::Single, 1, std::nullopt, 0};
    int at_edge = 0;
    const auto shared = e.lay(s);
    for (const auto &p : shared.rows[0].placed)
        if (const auto *ru = std::get_if<Placed::Rule>(&p.v); ru && ru->from.first == 30 && ru->to.first == 30) ++at_edge;
    EXPECT_EQ(at_edge, 2);
    // The built-in grid style's 0.5 pt borders: above the first row and
    // below the last.
    Table styled = grid_table(2, 1);
    styled.props.style = "TableGrid";
    const auto sl = e.lay(styled);
    EXPECT_FLOAT_EQ(sl.rows[0].height, 12.5f);
    EXPECT_FLOAT_EQ(sl.rows[1].height, 13);
    // Vertical alignment: a one-line cell centred in a three-line row.
    Table v = grid_table(1, 2);
    v.rows[0].cells[0].blocks = Blocks{BlockRef(Block(words(3)))};
    v.rows[0].cells[1].props.valign = scribola_doc::props::VAlign::Center;
    const auto vl = e.lay(v);
    for (const auto &p : vl.rows[0].placed)
        if (const auto *l = std::get_if<Placed::Lines>(&p.v); l && l->path.size() == 4 && l->path[2] == 1) {
            EXPECT_FLOAT_EQ(l->y, 12);
        }
}

// Bottom-aligned text stands above the objects it wraps round; objects
// behind or in front of the text take no room from it.
TEST(TableRows, BottomAlignedTextStandsAboveTheObjectsItWrapsRound) {
    using scribola_doc::para::WrapMode;
    struct Case {
        WrapMode wrap;
        float y; // of the cell's line
    } cases[] = {{WrapMode::Square, 100 - 50}, {WrapMode::BehindText, 100 - 12}, {WrapMode::InFrontOfText, 100 - 12}};
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        Ctx e;
        Table t = grid_table(1, 1, 100);
        t.rows[0].props.height = 100;
        t.rows[0].props.height_rule = HeightRule::AtLeast;
        t.rows[0].cells[0].props.valign = scribola_doc::props::VAlign::Bottom;
        scribola_doc::InlineObject::Image im;
        im.media = "media/none.png";
        im.w = 20, im.h = 20;
        im.float_.wrap = c.wrap;
        im.float_.h_rel = scribola_doc::wrap::RelativeFrom::Column;
        im.float_.v_rel = scribola_doc::wrap::RelativeFrom::Paragraph;
        im.float_.y = 30;
        Paragraph p = words(1);
        ASSERT_TRUE(p.insert_object(0, scribola_doc::InlineObject(im), round_page::chars()));
        t.rows[0].cells[0].blocks = Blocks{BlockRef(Block(std::move(p)))};
        const auto tl = e.lay(t);
        std::optional<float> y;
        for (const auto &it : tl.rows[0].placed)
            if (const auto *l = std::get_if<Placed::Lines>(&it.v)) y = l->y;
        ASSERT_TRUE(y);
        EXPECT_FLOAT_EQ(*y, c.y);
    }
}

TEST(TableRows, NestedTablesAndVerticalText) {
    Ctx e;
    Table inner = grid_table(2, 1, 40);
    Table outer = grid_table(1, 1, 100);
    outer.rows[0].cells[0].blocks = Blocks{BlockRef(Block(inner)), BlockRef(Block(words(1)))};
    const auto tl = e.lay(outer);
    EXPECT_FLOAT_EQ(tl.rows[0].height, 36);
    int inner_boxes = 0;
    for (const auto &p : tl.rows[0].placed)
        if (const auto *b = std::get_if<Placed::TableBox>(&p.v); b && b->path.size() == 4) ++inner_boxes;
    EXPECT_EQ(inner_boxes, 2);
    // Text running up in a row without a set height: laid out at the length
    // of its longest line (20 pt + 0.5), turned.
    Table vt = grid_table(1, 1, 100);
    vt.rows[0].cells[0].props.text_direction = scribola_doc::props::TextDirection::Up;
    const auto vl = e.lay(vt);
    EXPECT_NEAR(vl.rows[0].height, 20.5f, 1e-3f);
    bool turned = false;
    for (const auto &p : vl.rows[0].placed)
        if (const auto *l = std::get_if<Placed::Lines>(&p.v)) turned = l->turn == 2;
    EXPECT_TRUE(turned);
    EXPECT_EQ(vl.rows[0].cells[0].splittable, 0u);
}

TEST(TableSplit, RowsCutBetweenLines) {
    Ctx e;
    const auto five = e.cache.para(e.ctx, words(5), nullptr, {}, std::nullopt, 20);
    const auto five_free = e.cache.para(e.ctx, words(5, false), nullptr, {}, std::nullopt, 20);
    const auto two = e.cache.para(e.ctx, words(2), nullptr, {}, std::nullopt, 20);
    ASSERT_EQ(five->lines.size(), 5u);
    struct Case {
        const char *name;
        std::shared_ptr<const para::ParaLayout> L;
        float height;
        std::optional<std::uint64_t> cut; // none: declined
    };
    // 50 pt available with no inset: four lines fit.
    const Case cases[] = {
        {"widow control leaves two lines", five, 50, 3},
        {"without widow control one line goes on", five_free, 50, 4},
        {"a two-line paragraph is not cut", two, 15, std::nullopt},
        {"nothing available", five, 0, std::nullopt},
        {"room for the whole row", five, 60, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RowLayout row = one_cell_row(c.L, 0, float(c.L->lines.size()) * 12);
        const auto s = table::split_row(row, c.height);
        ASSERT_EQ(s.has_value(), c.cut.has_value());
        if (!s) continue;
        const auto &[head, tail] = *s;
        EXPECT_FLOAT_EQ(head.height, c.height);
        const auto &hl = std::get<Placed::Lines>(head.placed.at(0).v);
        EXPECT_EQ(hl.end, *c.cut);
        const Placed::Lines *tl = nullptr;
        for (const auto &p : tail.placed)
            if (const auto *l = std::get_if<Placed::Lines>(&p.v)) tl = l;
        ASSERT_TRUE(tl);
        EXPECT_EQ(tl->first, *c.cut);
        EXPECT_FLOAT_EQ(tl->y, 0);
        EXPECT_FLOAT_EQ(tail.height, 60 - 12 * float(*c.cut));
        ASSERT_EQ(tail.cells.size(), 1u);
        EXPECT_EQ(tail.cells[0].end, tail.placed.size());
        // The cell's box goes on both pages.
        EXPECT_EQ(boxes(head).size(), 1u);
        EXPECT_EQ(boxes(tail).size(), 1u);
    }
    // A picture taller than the room forces the cut to its top; with nothing
    // above it the row is kept whole.
    RowLayout pic;
    pic.placed.push_back({Placed::Object{.path = {0, 0, 0, 0}, .story = StoryRef::body(), .x = 0, .y = 0, .w = 50, .h = 80}});
    pic.cells.push_back(CellPart{1, 0, 0, 1, 0, 0, 0});
    pic.height = 80;
    EXPECT_FALSE(table::split_row(pic, 40));
    // The continuing part is never below 4 pt.
    RowLayout low = one_cell_row(five_free, 0, 61);
    const auto s = table::split_row(low, 59);
    ASSERT_TRUE(s);
    EXPECT_GE(s->second.height, 4);
}

namespace {

// The round page (body 100 x 100 pt from (50, 50)) with a table as block 0.
struct TablePage : round_page::Env {
    TablePage &add_table(Table t) {
        doc.body.push_back(BlockRef(Block(std::move(t))));
        return *this;
    }
};

// Adds the table with the object in the one-word paragraph of its first
// cell, placed at (5, 7) from its references, the vertical one the page.
void add_with_cell_object(TablePage &e, Table t, scribola_doc::InlineObject obj, scribola_doc::para::WrapMode wrap,
                          bool outside_cell, scribola_doc::wrap::RelativeFrom h_rel) {
    auto *f = scribola_doc::para::placement_of(obj);
    f->wrap = wrap;
    f->outside_cell = outside_cell;
    f->h_rel = h_rel, f->v_rel = scribola_doc::wrap::RelativeFrom::Page;
    f->x = 5, f->y = 7;
    Paragraph p = words(1);
    (void)p.insert_object(0, std::move(obj), round_page::chars());
    t.rows[0].cells[0].blocks = Blocks{BlockRef(Block(std::move(p)))};
    e.add_table(std::move(t));
}

// Per page, the table rows (row indexes of their first cell's box) in order.
std::vector<std::vector<std::uint64_t>> rows_per_page(const DocLayout &d) {
    std::vector<std::vector<std::uint64_t>> out;
    for (const auto &p : d.pages) {
        out.emplace_back();
        for (const auto &it : p.items)
            if (const auto *b = std::get_if<Placed::TableBox>(&it.v); b && b->path.size() == 1 && b->cell == 0)
                out.back().push_back(b->row);
    }
    return out;
}

} // namespace

TEST(TableFlow, RowsOverPagesWithHeaders) {
    // Twenty rows of 12 pt, two of them header rows: eight rows to a page,
    // two of them the headers.
    {
        TablePage e;
        Table t = grid_table(20, 2);
        t.rows[0].props.header = t.rows[1].props.header = true;
        e.add_table(t);
        const auto d = e.run();
        const auto rows = rows_per_page(d);
        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(rows[0], (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(rows[1], (std::vector<std::uint64_t>{0, 1, 8, 9, 10, 11, 12, 13}));
        EXPECT_EQ(rows[2], (std::vector<std::uint64_t>{0, 1, 14, 15, 16, 17, 18, 19}));
        // The rows sit at the page's body left edge, one under the other.
        for (const auto &it : d.pages[0].items)
            if (const auto *b = std::get_if<Placed::TableBox>(&it.v); b && b->row == 3 && b->cell == 0) {
                EXPECT_FLOAT_EQ(b->y, 50 + 36);
                EXPECT_FLOAT_EQ(b->x, 50);
            }
        // The cells' lines are in the line index under their cell paths.
        EXPECT_TRUE(d.lines.count(LineKey{StoryRef::body(), {0, 19, 1, 0}}));
        // Laid out without the index, the pages come without one, and
        // `index_lines` builds the one the pass builds.
        e.options.line_index = false;
        auto bare = e.run();
        EXPECT_TRUE(bare.lines.empty());
        index_lines(bare);
        EXPECT_EQ(bare.lines, d.lines);
    }
    // A table of header rows only repeats nothing.
    {
        TablePage e;
        Table t = grid_table(12, 1);
        for (auto &r : t.rows) r.props.header = true;
        e.add_table(t);
        const auto rows = rows_per_page(e.run());
        std::size_t n = 0;
        for (const auto &p : rows) n += p.size();
        EXPECT_EQ(n, 12u);
    }
    // A table that would leave its header rows alone at the foot of a page
    // starts on the next one: 30 pt left, headers of 24 pt, a first body row
    // of 36 pt that cannot split.
    {
        TablePage e;
        e.add(round_page::para(5)).add(round_page::para(0, "abcd")); // 72 pt
        Table t = grid_table(4, 1);
        t.rows[0].props.header = t.rows[1].props.header = true;
        t.rows[2].props.cant_split = true;
        t.rows[2].cells[0].blocks = Blocks{BlockRef(Block(words(3)))};
        e.add_table(t);
        const auto rows = rows_per_page(e.run());
        ASSERT_GE(rows.size(), 2u);
        EXPECT_TRUE(rows[0].empty());
        EXPECT_EQ(rows[1], (std::vector<std::uint64_t>{0, 1, 2, 3}));
    }
}

TEST(TableFlow, SplitsKeepsAndPushDowns) {
    // A row of fifteen lines splits over two pages: eight lines here, seven
    // on the next page.
    {
        TablePage e;
        Table t = grid_table(1, 1, 30);
        t.rows[0].cells[0].blocks = Blocks{BlockRef(Block(words(15)))};
        e.add_table(t);
        const auto d = e.run();
        ASSERT_EQ(d.pages.size(), 2u);
        const auto it = d.lines.find(LineKey{StoryRef::body(), {0, 0, 0, 0}});
        ASSERT_NE(it, d.lines.end());
        ASSERT_EQ(it->second.size(), 2u);
        const auto &a = std::get<Placed::Lines>(d.pages[0].items[it->second[0].second].v);
        const auto &b = std::get<Placed::Lines>(d.pages[1].items[it->second[1].second].v);
        EXPECT_EQ(a.end, 8u);
        EXPECT_EQ(b.first, 8u);
        EXPECT_FLOAT_EQ(b.y, 50);
    }
    // A row that cannot split and is taller than the page is placed at the
    // top of the next page and overflows; the next row starts after it.
    {
        TablePage e;
        e.add(round_page::para(1));
        Table t = grid_table(2, 1, 30);
        t.rows[0].props.cant_split = true;
        t.rows[0].cells[0].blocks = Blocks{BlockRef(Block(words(10)))};
        e.add_table(t);
        const auto rows = rows_per_page(e.run());
        ASSERT_GE(rows.size(), 3u);
        EXPECT_TRUE(rows[0].empty());
        EXPECT_EQ(rows[1], (std::vector<std::uint64_t>{0}));
        EXPECT_EQ(rows[2], (std::vector<std::uint64_t>{1}));
    }
    // Exact rows of a set height do not split; an at-least row taller than
    // what is left moves on rather than splitting.
    for (auto rule : {HeightRule::Exact, HeightRule::AtLeast}) {
        SCOPED_TRACE(int(rule));
        TablePage e;
        e.add(round_page::para(6));
        Table t = grid_table(1, 1, 30);
        t.rows[0].props.height = 40;
        t.rows[0].props.height_rule = rule;
        t.rows[0].cells[0].blocks = Blocks{BlockRef(Block(words(3)))};
        e.add_table(t);
        const auto rows = rows_per_page(e.run());
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_TRUE(rows[0].empty());
        EXPECT_EQ(rows[1].size(), 1u);
    }
    // Rows chained by keep-with-next paragraphs move together when the row
    // after them does not fit: five lines of text, then two chained rows and
    // a row that cannot split.
    {
        TablePage e;
        e.add(round_page::para(5));
        Table t = grid_table(3, 1, 30);
        for (int r = 0; r < 2; ++r) {
            Paragraph p = words(1);
            p.props.keep_next = true;
            t.rows[r].cells[0].blocks = Blocks{BlockRef(Block(p))};
        }
        t.rows[2].props.cant_split = true;
        t.rows[2].cells[0].blocks = Blocks{BlockRef(Block(words(2)))};
        e.add_table(t);
        const auto rows = rows_per_page(e.run());
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_TRUE(rows[0].empty());
        EXPECT_EQ(rows[1], (std::vector<std::uint64_t>{0, 1, 2}));
    }
}

TEST(TableFlow, PositionedTablesAndOverlap) {
    // A positioned table leaves the cursor where it was and the text after
    // it flows below its wrap; a footnote cited in it is printed.
    TablePage e;
    const std::uint32_t note = e.doc.add_part(scribola_doc::PartKind::Footnote,
                                               Blocks{BlockRef(Block(round_page::para(0, "note")))});
    Table t = grid_table(2, 1, 100);
    Paragraph cited = words(1);
    ASSERT_TRUE(cited.insert_object(0, scribola_doc::InlineObject(scribola_doc::InlineObject::NoteRef{scribola_doc::para::NoteKind::Footnote, note, {}}),
                        round_page::chars()));
    t.rows[0].cells[0].blocks = Blocks{BlockRef(Block(cited))};
    TableFloat f;
    f.h_rel = scribola_doc::table::AnchorKind::Margin;
    f.v_rel = scribola_doc::table::AnchorKind::Paragraph;
    f.overlap = false;
    f.dist = {0, 0, 0, 6};
    t.props.float_ = f;
    // A second one that may not overlap goes below the first's wrap.
    Table second = grid_table(1, 1, 100);
    second.props.float_ = f;
    e.add_table(t).add_table(second).add(round_page::para(1));
    const auto d = e.run();
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_EQ(d.pages[0].floating_tables, (std::vector<Path>{{0}, {1}}));
    bool note_shown = false;
    float second_top = -1;
    for (const auto &it : d.pages[0].items) {
        if (const auto *l = std::get_if<Placed::Lines>(&it.v); l && l->story == StoryRef::part(note)) note_shown = true;
        if (const auto *b = std::get_if<Placed::TableBox>(&it.v); b && b->path == Path{1}) second_top = b->y;
    }
    EXPECT_TRUE(note_shown);
    EXPECT_FLOAT_EQ(second_top, 50 + 24 + 6);
    // The cursor stayed at the body top; the paragraph after them, as wide as
    // they are, runs below their wraps (the second ends at 92 + 6).
    EXPECT_FLOAT_EQ(round_page::stretch(d, 2).y, 98);
    // In the web view no table is positioned and no footnote gathered.
    e.options.view_mode = ViewWeb;
    const auto web = e.run();
    EXPECT_TRUE(web.pages[0].floating_tables.empty());
    for (const auto &it : web.pages[0].items)
        if (const auto *l = std::get_if<Placed::Lines>(&it.v)) {
            EXPECT_NE(l->story, StoryRef::part(note));
        }

    // `avoid_table_overlap`: allowed overlap never moves; else the top goes
    // below everything touched (plus the top distance) in at most 64 rounds.
    TableFloat g;
    g.overlap = true;
    const std::vector<Rect> obstacles{{0, 0, 100, 30}, {0, 20, 50, 40}};
    EXPECT_EQ(avoid_table_overlap({0, 10, 80, 10}, g, obstacles, true, 0), (std::array<float, 4>{0, 10, 80, 10}));
    g.overlap = false;
    g.dist = {0, 5, 0, 0};
    EXPECT_EQ(avoid_table_overlap({0, 10, 80, 10}, g, obstacles, true, 0), (std::array<float, 4>{0, 65, 80, 10}));
    std::vector<Rect> ladder;
    for (int i = 0; i < 200; ++i) ladder.push_back({0, float(i) * 10, 100, 10});
    const auto r = avoid_table_overlap({0, 0, 10, 10}, g, ladder, false, 0);
    EXPECT_LE(r[1], 64 * 20.0f);
    // Inside and outside alignment on odd and even pages.
    PageFlow flow;
    scribola_doc::SectionProps s = round_page::small_page();
    flow.section_props = &s;
    TableFloat in;
    in.h_rel = scribola_doc::table::AnchorKind::Margin;
    in.h_align = scribola_doc::table::PosAlign::Inside;
    flow.page_number = 1;
    EXPECT_FLOAT_EQ(table_float_x(flow, in, false, 40, 0), 50);
    flow.page_number = 2;
    EXPECT_FLOAT_EQ(table_float_x(flow, in, false, 40, 0), 110);
    in.h_align = scribola_doc::table::PosAlign::Outside;
    EXPECT_FLOAT_EQ(table_float_x(flow, in, false, 40, 0), 50);
    // Mirrored margins (72 left, 36 right): page 2's margin-relative table is
    // computed at 72 and lands at 36 after the page's mirror move.
    s.margin_left = 72, s.margin_right = 36;
    TableFloat mirror;
    mirror.h_rel = scribola_doc::table::AnchorKind::Margin;
    EXPECT_FLOAT_EQ(table_float_x(flow, mirror, true, 40, 0), 72);
}

TEST(TableFlow, PositionedTablesKeepClearOfTheHeadersObjects) {
    // The header (at 20 from the top) holds a picture set against the page,
    // square wrapped, from y 40 to y 80: 30 pt into the body. A table set at
    // y 60 on the page goes below it by its own top distance, unless it may
    // overlap; in the web view there is no header and no positioned table.
    struct Case {
        const char *name;
        bool overlap;
        std::uint8_t view;
        float top; // of the table's first cell box; < 0: not positioned
    };
    const Case cases[] = {
        {"clear of the picture", false, ViewPrint, 80 + 4},
        {"may overlap", true, ViewPrint, 60},
        {"read view", false, ViewRead, 60},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TablePage e;
        scribola_doc::SectionProps s = round_page::small_page();
        s.header = 20;
        scribola_doc::InlineObject::Image im;
        im.media = "media/none.png";
        im.w = 100, im.h = 40;
        im.float_.wrap = scribola_doc::para::WrapMode::Square;
        im.float_.h_rel = scribola_doc::wrap::RelativeFrom::Page, im.float_.v_rel = scribola_doc::wrap::RelativeFrom::Page;
        im.float_.x = 50, im.float_.y = 40;
        Paragraph head = round_page::para(0, "head");
        ASSERT_TRUE(head.insert_object(0, scribola_doc::InlineObject(im), round_page::chars()));
        s.headers.default_ = e.doc.add_part(scribola_doc::PartKind::Header, Blocks{BlockRef(Block(std::move(head)))});
        e.doc.last_section = s;
        Table t = grid_table(1, 1, 60);
        TableFloat f;
        f.h_rel = scribola_doc::table::AnchorKind::Margin;
        f.v_rel = scribola_doc::table::AnchorKind::Page;
        f.y = 60;
        f.overlap = c.overlap;
        f.dist = {0, 4, 0, 0};
        t.props.float_ = f;
        e.add_table(t).add(round_page::para(1));
        e.options.view_mode = c.view;
        const auto d = e.run();
        ASSERT_FALSE(d.pages.empty());
        float top = -1;
        for (const auto &it : d.pages[0].items)
            if (const auto *b = std::get_if<Placed::TableBox>(&it.v); b && b->path == Path{0}) top = b->y;
        if (c.top < 0) {
            EXPECT_TRUE(d.pages[0].floating_tables.empty());
        } else {
            EXPECT_FLOAT_EQ(top, c.top);
        }
    }
}

TEST(TableFlow, HostileTablesStillLayOut) {
    Ctx e;
    Table t = grid_table(3, 3);
    t.grid = {NAN, -inf, inf};
    t.props.width = NAN;
    t.props.width_pct = inf;
    t.props.indent = NAN;
    t.rows[0].cells[0].props.span = 100000;
    t.rows[1].props.grid_before = 4000000000u;
    t.rows[1].props.w_before = inf;
    t.rows[2].props.height = NAN;
    t.rows[2].props.height_rule = HeightRule::Exact;
    t.rows[2].cells[1].props.vmerge = VMerge::Continue;
    t.rows[0].cells[2].props.margins = std::array<float, 4>{NAN, inf, -inf, 1e30f};
    t.props.fixed = false;
    const auto tl = e.lay(t, NAN);
    EXPECT_EQ(tl.rows.size(), 3u);
    for (const auto &r : tl.rows) EXPECT_TRUE(std::isfinite(r.height) || r.height == inf);

    // Deep nesting is cut off, and a very tall unsplittable table still ends.
    Table deep = grid_table(1, 1, 50);
    for (int i = 0; i < 20; ++i) {
        Table outer = grid_table(1, 1, 50);
        outer.rows[0].cells[0].blocks = Blocks{BlockRef(Block(deep))};
        deep = std::move(outer);
    }
    EXPECT_EQ(e.lay(deep).rows.size(), 1u);
    TablePage p;
    Table big = grid_table(300, 1, 100);
    for (auto &r : big.rows) r.props.cant_split = true, r.props.header = false;
    big.rows[0].props.header = true;
    big.rows[0].cells[0].blocks = Blocks{BlockRef(Block(words(10)))}; // a header taller than the page
    p.add_table(big);
    const auto d = p.run();
    EXPECT_GE(d.pages.size(), 2u);
}

TEST(TableFlow, CellObjectsStandingAgainstThePageGoOnThePage) {
    // A table of ten 12 pt rows below one line of text, its first row
    // repeated as the header on the next page; the first cell holds a
    // square-wrapped picture 20 x 10 at (5, 7) from its references.
    using RF = scribola_doc::wrap::RelativeFrom;
    struct Case {
        const char *name;
        bool outside_cell;
        RF h_rel;
        std::array<float, 4> rect; // where the picture is drawn on the first page
        float first_row;           // the first row's height
    };
    const Case cases[] = {
        {"against the page", true, RF::Page, {5, 7, 20, 10}, 12},
        // In the cell the word goes below the picture: 7 + 10, then 12.
        {"kept in its cell", false, RF::Page, {55, 62 + 7, 20, 10}, 29},
        {"column reference", true, RF::Column, {55, 62 + 7, 20, 10}, 29},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TablePage e;
        e.add(round_page::para(0, "abcd"));
        Table t = grid_table(10, 1);
        t.rows[0].props.header = true;
        scribola_doc::InlineObject::Image im;
        im.media = "media/none.png";
        im.w = 20, im.h = 10;
        add_with_cell_object(e, t, scribola_doc::InlineObject(im), scribola_doc::para::WrapMode::Square, c.outside_cell,
                             c.h_rel);
        const auto d = e.run();
        ASSERT_GE(d.pages.size(), 2u);
        std::vector<std::array<float, 4>> drawn;
        for (const auto &it : d.pages[0].items)
            if (const auto *o = std::get_if<Placed::Object>(&it.v)) drawn.push_back({o->x, o->y, o->w, o->h});
        ASSERT_EQ(drawn.size(), 1u);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(drawn[0][k], c.rect[k]) << k;
        for (const auto &it : d.pages[0].items) {
            if (const auto *b = std::get_if<Placed::TableBox>(&it.v); b && b->row == 0) {
                EXPECT_FLOAT_EQ(b->h, c.first_row);
            }
        }
        // In front of the text, it is drawn after the table's cells; the
        // repeated header row brings no second picture against the page.
        if (c.outside_cell && c.h_rel == RF::Page) {
            const auto &items = d.pages[0].items;
            EXPECT_TRUE(std::holds_alternative<Placed::Object>(items.back().v));
            for (const auto &it : d.pages[1].items) EXPECT_FALSE(std::holds_alternative<Placed::Object>(it.v));
        }
    }
}

// Tables nest nine deep on a page (flow depths 0 to 8): the text of the
// ninth table's cell is laid out.
TEST(TableFlow, TablesNestDownToDepthEight) {
    Table t = grid_table(1, 1, 200);
    for (int i = 1; i < 9; ++i) {
        Table outer = grid_table(1, 1, 200);
        outer.rows[0].cells[0].blocks = Blocks{BlockRef(Block(std::move(t)))};
        t = std::move(outer);
    }
    TablePage p;
    p.add_table(std::move(t));
    const auto d = p.run();
    std::size_t deepest = 0;
    for (const auto &[key, at] : d.lines) deepest = std::max(deepest, key.path.size());
    // The body table's block, then row, cell and block for each of the nine.
    EXPECT_EQ(deepest, 1u + 3 * 9);
}

TEST(TableFlow, ATextBoxInACellStandingAgainstThePageKeepsItsText) {
    // A two-row table whose first cell holds a 60 x 40 text box placed
    // against the page, behind or in front of the text; the first row is
    // repeated as a header, so its cell is laid out again.
    using RF = scribola_doc::wrap::RelativeFrom;
    using scribola_doc::para::WrapMode;
    for (const auto wrap : {WrapMode::InFrontOfText, WrapMode::BehindText}) {
        SCOPED_TRACE(int(wrap));
        TablePage e;
        const auto box = e.doc.add_part(scribola_doc::PartKind::TextBox, Blocks{BlockRef(Block(words(1)))});
        Table t = grid_table(2, 1);
        t.rows[0].props.header = true;
        scribola_doc::InlineObject::Shape s;
        s.w = 60, s.h = 40;
        s.story = box;
        add_with_cell_object(e, t, scribola_doc::InlineObject(s), wrap, true, RF::Page);
        const auto d = e.run();
        ASSERT_FALSE(d.pages.empty());
        const auto &items = d.pages[0].items;
        std::optional<std::size_t> record, text, body_text;
        std::size_t texts = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (const auto *o = std::get_if<Placed::Object>(&items[i].v); o && o->text_box) {
                EXPECT_EQ(o->story_id, box);
                EXPECT_GE(o->span, 1u);
                record = i;
            }
            if (const auto *l = std::get_if<Placed::Lines>(&items[i].v)) {
                if (l->story == StoryRef::part(box)) ++texts, text = i;
                else if (!body_text) body_text = i;
            }
        }
        ASSERT_TRUE(record && text && body_text);
        EXPECT_EQ(texts, 1u);
        EXPECT_EQ(*text, *record + 1); // right after its record
        EXPECT_EQ(*record < *body_text, wrap == WrapMode::BehindText);
        // The box's text stands inside the box, its insets from the corner.
        const auto &l = std::get<Placed::Lines>(items[*text].v);
        EXPECT_FLOAT_EQ(l.x, 5 + 7.2f);
        EXPECT_FLOAT_EQ(l.y, 7 + 3.6f);
    }
}

// Column balancing flows the tail of a section again from a checkpoint, once
// per trial height: what is placed from there on (rows and paragraphs) is
// taken off the pass's count of placements, and what follows counts.
TEST(TableFlow, BalancedColumnsLeaveTheirRetrialsOutOfThePlacementCount) {
    struct Case {
        const char *name;
        scribola_doc::section::SectionStart next;
        std::size_t placements;
    };
    const std::vector<Case> cases = {
        // The second section's two rows and paragraph.
        {"balanced before a continuous section", scribola_doc::section::SectionStart::Continuous, 2 + 1},
        // Every row and paragraph once.
        {"a new page: nothing balanced", scribola_doc::section::SectionStart::NextPage, 6 + 1 + 2 + 1},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        TablePage e;
        auto two = round_page::small_page();
        two.page_w = 300, two.columns.count = 2, two.columns.space = 20;
        e.add_table(grid_table(6, 1));
        e.add(words(1));
        e.end_section(two);
        e.add_table(grid_table(2, 1));
        e.add(words(1));
        e.doc.last_section = round_page::small_page();
        e.doc.last_section.mut().start = c.next;
        const auto d = e.run();
        const auto rows = rows_per_page(d);
        if (c.next == scribola_doc::section::SectionStart::Continuous) {
            ASSERT_EQ(rows.size(), 1u);
            // The six rows stand in two columns of the one page: balanced.
            std::size_t second_column = 0;
            for (const auto &it : d.pages[0].items) {
                const auto *b = std::get_if<Placed::TableBox>(&it.v);
                if (b && b->path.size() == 1 && b->cell == 0 && b->x > 150) ++second_column;
            }
            EXPECT_GT(second_column, 0u);
        }
        EXPECT_EQ(d.placements, c.placements);
    }
}
