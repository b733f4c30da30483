// Equation layout worked out by hand with the font of round metrics (every
// character 0.5 em wide, ink 0.7 em tall, no MATH table, so the fallback
// constants apply), the bounds of one layout, and a real math face for the
// MATH data: size variants, stretched brackets and math italic letters.
#include "layout_fonts.hpp"
#include "round_page.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/math.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/display.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/math.hpp"
#include "scribola_layout/para.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace m = scribola_layout::math;
using scribola_doc::math::MNode;
using scribola_doc::math::Nodes;

namespace {

const scribola_fonts::fontdb::FontFace &round_face() {
    static const scribola_fonts::fontdb::FontFace *f = [] {
        layout_fonts::use_round_font();
        auto face = scribola_fonts::fontdb::init_system_db().face("Fixture Round", "Regular");
        return scribola_fonts::fontdb::FaceRef::of(face).get();
    }();
    return *f;
}

const scribola_fonts::fontdb::FontFace *termes() {
    static scribola_fonts::fontdb::FacePtr f =
        layout_fonts::face_of("/usr/share/texmf/fonts/opentype/public/tex-gyre-math/texgyretermes-math.otf");
    return f.get();
}

scribola_doc::resolve::ResolvedChar chars(float size = 10) {
    scribola_doc::resolve::ResolvedChar rc;
    rc.font = "Fixture Round";
    rc.size = size;
    return rc;
}

scribola_doc::math::Math of(Nodes n) {
    scribola_doc::math::Math mm;
    mm.nodes = std::move(n);
    return mm;
}

// Lays out in the round face (no MATH table).
m::MathLayout round(const Nodes &n, bool display = false, float width = 1000, std::uint32_t *counter = nullptr,
                    m::BreakSettings st = {}) {
    std::uint32_t own = 0;
    return m::layout_equation_in(round_face(), nullptr, of(n), "", chars(), display, st, counter ? *counter : own,
                                 width);
}

m::Ctx round_ctx(float size = 10) {
    m::Ctx c;
    c.face = &round_face();
    c.units_per_em = 1000;
    c.size = size;
    return c;
}

Nodes run(const std::string &t) { return {MNode::run(t)}; }

std::vector<const m::MItem::Glyphs *> runs_of(const std::vector<m::MItem> &items) {
    std::vector<const m::MItem::Glyphs *> out;
    for (const auto &it : items)
        if (const auto *g = std::get_if<m::MItem::Glyphs>(&it.v)) out.push_back(g);
    return out;
}

std::string text_of(const std::vector<m::MItem> &items) {
    std::string t;
    for (const auto *g : runs_of(items)) t += g->text;
    return t;
}

// The x of the glyph run showing `text` (the first one).
float x_of(const m::MathLayout &l, const std::string &text) {
    for (const auto *g : runs_of(l.items))
        if (g->text == text) return g->glyphs.front().x;
    ADD_FAILURE() << "no run " << text;
    return -1;
}

} // namespace

TEST(MathRows, AtomSpacingFollowsTheClassesOfTheRow) {
    // At 10 pt each character is 5 wide; spaces are 10 × n / 18.
    struct Case {
        const char *text;
        float width;
    } cases[] = {
        {"a+b", 15 + 2 * 40.0f / 18},  // a binary plus: medium spaces
        {"a=b", 15 + 2 * 50.0f / 18},  // a relation: thick spaces
        {"+a", 10},                    // a leading plus acts as Ord
        {"a+=b", 20 + 2 * 50.0f / 18}, // a plus before a relation acts as Ord
        {"a + b", 15 + 8 + 2 * 40.0f / 18}, // spaces add their own 4 and take no part
        {"(a),b", 25 + 30.0f / 18},    // punctuation: a thin space after it
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_NEAR(round(run(c.text)).width, c.width, 1e-3) << c.text;
    }
    // No conditional space at the script level; the thin space after Op stays.
    std::vector<m::Bx> row(3);
    row[0].left_class = row[0].right_class = m::Ord;
    row[1].left_class = row[1].right_class = m::Bin;
    row[2].left_class = row[2].right_class = m::Ord;
    const auto script = m::atom_spacing(row, 1u << 24, 10);
    EXPECT_EQ(script, (std::vector<float>{0, 0, 0}));
    row[0].left_class = row[0].right_class = m::Op;
    row[1].left_class = row[1].right_class = m::Ord;
    EXPECT_NEAR(m::atom_spacing(row, 1u << 24, 10)[1], 30.0f / 18, 1e-4);
}

TEST(MathRows, EmptySlotSquareAndStackOnTheAxis) {
    auto ctx = round_ctx();
    const auto b = m::placeholder_box(ctx, 0);
    EXPECT_NEAR(b.width, 6.6, 1e-4);
    EXPECT_NEAR(b.ascent, 7, 1e-4);
    EXPECT_NEAR(b.descent, 0.6, 1e-4);
    ASSERT_EQ(b.slots.size(), 1u);
    EXPECT_NEAR(b.slots[0].x, 0.5, 1e-4);
    EXPECT_NEAR(b.slots[0].caret_ascent, 7.2, 1e-4);
    EXPECT_NEAR(b.slots[0].caret_descent, 2.2, 1e-4);
    ASSERT_EQ(b.items.size(), 4u);
    for (const auto &it : b.items) EXPECT_TRUE(it.placeholder);

    // Two rows of ascent 8 and descent 2, gap 2.5, minimum 12, axis 2.5
    // (the fallback a quarter of the size): 0 and -12.5, shifted by 5.75.
    std::vector<std::pair<m::Bx, float>> rows(2);
    for (auto &[r, x] : rows) r.ascent = 8, r.descent = 2, r.width = 4;
    const auto [box, ys] = m::stack_rows(ctx, std::move(rows), 0, 2.5, 12);
    ASSERT_EQ(ys.size(), 2u);
    EXPECT_NEAR(ys[0], 5.75, 1e-4);
    EXPECT_NEAR(ys[1], -6.75, 1e-4);
}

TEST(MathNodes, FractionScriptsAndRadicalByTheFallbackConstants) {
    // a over b in text style: parts at 7 pt (3.5 wide, 4.9 tall); numerator
    // shift max(3.9, 2.5 + 0.25 + 0.4) = 3.9, denominator max(3.4, 0.4 + 0.25
    // - 2.5 + 4.9) = 3.4, width 2 × 0.8 + 3.5, a rule 0.5 thick on the axis.
    MNode::Frac f;
    f.num = run("a"), f.den = run("b");
    const auto fr = round({MNode(f)});
    EXPECT_NEAR(fr.width, 5.1, 1e-4);
    EXPECT_NEAR(fr.ascent, 8.8, 1e-4);
    EXPECT_NEAR(fr.descent, 3.4, 1e-4);
    int rules = 0;
    for (const auto &it : fr.items)
        if (const auto *r = std::get_if<m::MItem::Rule>(&it.v)) {
            ++rules;
            EXPECT_NEAR(r->y, 2.25, 1e-4);
            EXPECT_NEAR(r->height, 0.5, 1e-4);
            EXPECT_NEAR(r->x, 0.4, 1e-4);
            EXPECT_NEAR(r->width, 4.3, 1e-4);
        }
    EXPECT_EQ(rules, 1);
    // An empty fraction shows two placeholder squares.
    const auto empty = round({MNode(MNode::Frac{})});
    int ph = 0;
    for (const auto &it : empty.items) ph += it.placeholder;
    EXPECT_EQ(ph, 8);

    // Scripts on a glyph x (5 wide, 7 tall) with a 7 pt "2" (3.5 wide, 4.9
    // tall): up 3.6, down 2; with both the gap 0.7 is widened to 2.
    struct Case {
        scribola_doc::math::ScriptKind kind;
        float width, ascent, descent;
    } cases[] = {
        {scribola_doc::math::ScriptKind::Sup, 9.0f, 8.5f, 0},
        {scribola_doc::math::ScriptKind::Sub, 9.0f, 7, 2},
        {scribola_doc::math::ScriptKind::SubSup, 9.0f, 8.5f, 3.3f},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        MNode::Script s;
        s.kind = c.kind, s.base = run("x"), s.sub = run("2"), s.sup = run("2");
        const auto l = round({MNode(s)});
        EXPECT_NEAR(l.width, c.width, 1e-4) << int(c.kind);
        EXPECT_NEAR(l.ascent, c.ascent, 1e-4) << int(c.kind);
        EXPECT_NEAR(l.descent, c.descent, 1e-4) << int(c.kind);
    }

    // A radical over x: rule 0.5, gap 0.5, top of the rule at 8; the empty
    // degree is a 5 pt placeholder (3.3 wide) that moves the sign to 0.6.
    MNode::Rad r;
    r.e = run("x");
    const auto with_degree = round({MNode(r)});
    EXPECT_NEAR(with_degree.width, 10.6, 1e-4);
    EXPECT_NEAR(with_degree.ascent, 8.7, 1e-4);
    r.deg_hide = true;
    const auto hidden = round({MNode(r)});
    EXPECT_NEAR(hidden.width, 10, 1e-4);
    EXPECT_NEAR(hidden.ascent, 8.5, 1e-4);
    for (const auto &it : hidden.items) EXPECT_FALSE(it.placeholder);
}

TEST(MathNodes, BoundsOfOneEquation) {
    // 200,001 nodes: the budget lays out 200,000.
    {
        auto ctx = round_ctx();
        Nodes many(200001, MNode(MNode::Phant{}));
        EXPECT_EQ(m::layout_nodes(ctx, many, 0, 0, 0).size(), 200000u);
    }
    // Fractions nested 40 deep: each level adds 2 to the depth, so the one
    // at depth 64 is an empty box with its two caret slots, and only 32 bars
    // are drawn.
    {
        MNode inner = MNode(MNode::Frac{});
        for (int i = 0; i < 39; ++i) {
            MNode::Frac f;
            f.num = {inner};
            f.den = run("b");
            inner = MNode(f);
        }
        const auto l = round({inner});
        int rules = 0;
        for (const auto &it : l.items) rules += std::holds_alternative<m::MItem::Rule>(it.v);
        EXPECT_EQ(rules, 32);
        std::size_t deepest = 0;
        for (const auto &s : l.slots) deepest = std::max(deepest, s.path.size());
        EXPECT_EQ(deepest, 32u); // the empty box's slots sit in the list at depth 64
    }
    // A matrix of 1,001 rows of 70 cells: 1,000 rows of 64 cells are laid
    // out, and the first cell of row 1 has child number 70.
    {
        MNode::Matrix mx;
        mx.rows.assign(1001, std::vector<Nodes>(70, run("a")));
        const auto l = round({MNode(mx)});
        EXPECT_EQ(runs_of(l.items).size(), 1000u * 64u);
        bool found = false;
        for (const auto &s : l.slots)
            if (s.path.size() == 1 && s.path[0] == std::pair<std::uint64_t, std::uint64_t>{0, 70}) found = true;
        EXPECT_TRUE(found);
        for (const auto &s : l.slots) {
            if (s.path.size() == 1) {
                EXPECT_LT(s.path[0].second % 70, 64u) << s.path[0].second;
            }
        }
    }
}

TEST(MathArrays, RowsLineUpAtTheirMarksAndNumbersCount) {
    MNode::EqArr arr;
    arr.rows = {run("a&=b"), run("cc&=d")};
    const auto l = round({MNode(arr)});
    float eq[2];
    int k = 0;
    for (const auto *g : runs_of(l.items))
        if (g->text == "=" && k < 2) eq[k++] = g->glyphs.front().x;
    ASSERT_EQ(k, 2);
    EXPECT_NEAR(eq[0], eq[1], 1e-4);
    EXPECT_NEAR(x_of(l, "a"), 5, 1e-4); // right-aligned in the 10 wide column

    // Three rows: an automatic number, none, a written 7; counter 4 → 5, then 6.
    MNode::EqArr num;
    num.rows = {run("x#"), run("y"), run("z#7")};
    std::uint32_t counter = 4;
    const auto d = round({MNode(num)}, true, 200, &counter);
    EXPECT_EQ(counter, 6u);
    EXPECT_EQ(m::auto_numbers({MNode(num)}, true), 2u);
    const std::string t = text_of(d.items);
    EXPECT_NE(t.find("(5)"), std::string::npos) << t;
    EXPECT_NE(t.find("7"), std::string::npos) << t;
    EXPECT_NEAR(d.width, 200, 1e-3); // the numbered array fills the width
    EXPECT_NEAR(x_of(d, ")") + 5, 200, 1e-3); // flush right
    counter = 4;
    const auto in = round({MNode(num)}, false, 200, &counter);
    EXPECT_EQ(counter, 4u);
    EXPECT_EQ(text_of(in.items).find("(5)"), std::string::npos);
    // A "#" in a literal run marks nothing.
    scribola_doc::math::MRun lit;
    lit.text = "x#", lit.lit = true;
    EXPECT_FALSE(m::split_number_mark({MNode::run(lit)}));
}

TEST(MathEquation, PromptSizesAndLineBreaking) {
    const auto p = round(Nodes{});
    EXPECT_EQ(text_of(p.items), "Type an equation");
    for (const auto &it : p.items) EXPECT_TRUE(it.placeholder);
    ASSERT_EQ(p.slots.size(), 1u);
    EXPECT_EQ(p.slots[0].x, 0);
    EXPECT_GE(p.slots[0].caret_ascent, 7.2f);
    EXPECT_GE(p.slots[0].caret_descent, 2.2f);

    // Superscript text sets the equation at 0.65 of its size; sizes are clamped.
    struct Case {
        float size;
        bool sup;
        float width;
    } cases[] = {{10, true, 3.25f}, {2000, false, 819}, {0.5f, false, 0.5f}};
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto rc = chars(c.size);
        if (c.sup) rc.vert_align = scribola_doc::props::VertAlign::Superscript;
        std::uint32_t n = 0;
        const auto l = m::layout_equation_in(round_face(), nullptr, of(run("a")), "", rc, false, {}, n, 1000);
        EXPECT_NEAR(l.width, c.width, 1e-3) << c.size;
    }

    // a+b=c in 20 pt of width: a + b fits (19.44), = c goes to a second line
    // indented by min(72, 20 / 2) and 12.5 (1.25 × size) lower.
    const auto br = round(run("a+b=c"), true, 20);
    float eq_x = -1, eq_y = 1;
    for (const auto *g : runs_of(br.items))
        if (g->text == "=") eq_x = g->glyphs.front().x, eq_y = g->glyphs.front().y;
    EXPECT_NEAR(eq_x, 10, 1e-3);
    EXPECT_NEAR(eq_y, -12.5, 1e-3);
    EXPECT_NEAR(br.width, 10 + 5 + 50.0f / 18 + 5, 1e-3);
    // The same inline never breaks.
    EXPECT_NEAR(round(run("a+b=c"), false, 20).width, 25 + 80.0f / 18 + 100.0f / 18, 1e-3);
    // Fits within 0.01: one row.
    const float full = 25 + 80.0f / 18 + 100.0f / 18;
    EXPECT_NEAR(round(run("a+b=c"), true, full - 0.005f).width, full, 1e-3);
    // Only a manual break: as wide as the widest line.
    scribola_doc::math::MRun second;
    second.text = "=c", second.brk = 1;
    const auto manual = round({MNode::run("a+b"), MNode::run(second)}, true, 500);
    EXPECT_NEAR(manual.width, 15 + 90.0f / 18, 1e-3); // the aligned second line reaches 20
    // Aligned at the first operator of the first line ("+", at 5 + 2.22).
    EXPECT_NEAR(x_of(manual, "="), 5 + 40.0f / 18, 1e-3);
}

TEST(MathEquation, RepeatedOperatorsAtLineBreaks) {
    // a−b=c broken after each operator, the operator repeated on the next
    // line; the minus sign's pair follows the setting.
    struct Case {
        std::uint8_t sub;
        const char *ends_first, *starts_second;
    } cases[] = {{0, "\u2212", "\u2212"}, {1, "\u2212", "+"}, {2, "+", "\u2212"}};
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        m::BreakSettings st;
        st.brk_bin = 2, st.brk_bin_sub = c.sub;
        const auto l = round(run("a-b=c"), true, 12, nullptr, st);
        // Runs by line: the baselines go down by at least 12.5 a line.
        std::vector<std::vector<std::string>> lines;
        float y = 1;
        for (const auto *g : runs_of(l.items)) {
            const float gy = g->glyphs.front().y;
            if (lines.empty() || gy < y - 1) lines.emplace_back(), y = gy;
            lines.back().push_back(g->text);
        }
        ASSERT_EQ(lines.size(), 3u) << int(c.sub);
        EXPECT_EQ(lines[0].back(), c.ends_first) << int(c.sub);
        EXPECT_EQ(lines[1].front(), c.starts_second) << int(c.sub);
        EXPECT_EQ(lines[1].back(), "=");
        EXPECT_EQ(lines[2].front(), "="); // the equals sign again
    }
}

TEST(MathStretch, VariantsAssembliesAndTheirLimits) {
    auto ctx = round_ctx();
    scribola_fonts::math::MathTable table;
    ctx.table = std::make_shared<const scribola_fonts::math::MathTable>(table);
    scribola_fonts::math::Construction c;
    c.variants = {{33, 1000}, {34, 2000}};
    // A target one unit longer than a variant still takes it (10 pt: 0.01 pt a unit).
    auto v = m::stretch_glyph(ctx, c, true, 0, 10.0095f, 10);
    ASSERT_TRUE(v);
    EXPECT_EQ(std::get<m::MItem::Glyphs>(v->items[0].v).glyphs[0].id, 33u);
    // Assembly: 100 repeats at most, then shorter than asked.
    c.variants.clear();
    c.parts = {{35, 0, 50, 300, false}, {36, 50, 50, 100, true}, {37, 50, 0, 300, false}};
    auto a = m::stretch_glyph(ctx, c, true, 10, 1000, 10);
    ASSERT_TRUE(a);
    EXPECT_EQ(std::get<m::MItem::Glyphs>(a->items[0].v).glyphs.size(), 102u);
    EXPECT_LT(a->ascent, 1000);
    // Non-extenders that reach the target alone take no extender.
    auto s = m::stretch_glyph(ctx, c, true, 10, 5, 10);
    ASSERT_TRUE(s);
    EXPECT_EQ(std::get<m::MItem::Glyphs>(s->items[0].v).glyphs.size(), 2u);
}

TEST(MathRealFace, MathDataOfTermesMath) {
    const auto *face = termes();
    if (!face) GTEST_SKIP() << "TeX Gyre Termes Math is not installed";
    auto table = scribola_fonts::math::table(*face);
    ASSERT_TRUE(table);
    auto lay = [&](const Nodes &n, bool display) {
        std::uint32_t k = 0;
        return m::layout_equation_in(*face, table, of(n), "", chars(), display, {}, k, 1000);
    };
    // Letters turn math italic; a Greek capital stays upright.
    EXPECT_EQ(text_of(lay(run("x\u0393"), false).items), "\U0001D465\u0393");
    // A display sum takes a larger variant and its limits go under and over.
    MNode::Nary sum;
    sum.chr = U'\u2211';
    sum.sub = run("k"), sum.sup = run("n"), sum.e = run("k");
    const auto text = lay({MNode(sum)}, false), disp = lay({MNode(sum)}, true);
    EXPECT_GT(disp.ascent + disp.descent, text.ascent + text.descent + 5);
    EXPECT_EQ(text_of(disp.items), "\u2211\U0001D45B\U0001D458\U0001D458"); // sum, n, k, k
    // A growing bracket around a display fraction is taller than the plain one.
    MNode::Frac f;
    f.num = run("1"), f.den = run("x");
    MNode::Delim d;
    d.beg = U'(', d.end = U')', d.grow = true;
    d.elems = {{MNode(f)}};
    const auto grown = lay({MNode(d)}, true);
    float paren = 0;
    auto ctx = m::Ctx{};
    ctx.face = face, ctx.table = table, ctx.units_per_em = float(face->units_per_em), ctx.size = 10;
    const auto plain = m::char_box(ctx, U'(', 10);
    paren = plain.ascent + plain.descent;
    EXPECT_GT(grown.ascent + grown.descent, paren + 2);
    EXPECT_EQ(text_of(grown.items).substr(0, 1), "(");
}

TEST(MathLine, EquationsStandInTheLineAndAreDrawn) {
    round_face();
    auto doc = std::make_shared<scribola_doc::Document>(scribola_doc::Document::new_());
    scribola_layout::LayoutCache cache;
    scribola_layout::fields::FieldCtx ctx;
    ctx.document = doc, ctx.cache = &cache;
    MNode::Frac f;
    f.num = run("1"), f.den = run("2");
    scribola_doc::InlineObject::Equation eq;
    eq.math = of({MNode(f)});
    scribola_doc::Paragraph p = round_page::para(0, "a");
    ASSERT_TRUE(p.insert_object(p.text.size(), scribola_doc::InlineObject(eq), round_page::chars()));
    doc->body = {scribola_doc::para_block(p)};
    const auto L = cache.para(ctx, p, nullptr, {}, std::nullopt, 400);
    ASSERT_EQ(L->equations.size(), 1u);
    std::optional<scribola_layout::para::Cluster> eqc;
    std::uint64_t eqi = 0;
    for (std::uint64_t i = 0; i < L->clusters.size(); ++i)
        if (L->clusters[i].kind == scribola_layout::para::ClusterKind::Object) eqc = L->clusters[i], eqi = i;
    ASSERT_TRUE(eqc);
    // The cluster takes the equation's metrics (the math face here is the
    // database's stand-in, the test fonts holding no math face).
    const auto &laid = *L->equations[0].second;
    EXPECT_EQ(L->equations[0].first, L->cluster_object(eqi));
    EXPECT_EQ(eqc->width, laid.width);
    EXPECT_GE(L->cluster_ascent(eqi), laid.ascent);
    EXPECT_GE(L->cluster_descent(eqi), laid.descent);
    EXPECT_GT(laid.descent, 2); // the denominator hangs below the line
    // The line's display list carries the fraction's digits and its bar.
    std::vector<scribola_layout::display::Draw> out;
    scribola_layout::display::DisplayOptions opt;
    scribola_layout::display::para_lines(*doc, scribola_doc::StoryRef::body(), {0}, *L, 0, 1, opt, 0, 0, 1, false,
                                         out);
    std::string texts;
    int fills = 0;
    for (const auto &d : out) {
        if (const auto *g = d.as<scribola_layout::display::Draw::Glyphs>()) texts += g->text + "|";
        fills += d.as<scribola_layout::display::Draw::FillRect>() != nullptr;
    }
    EXPECT_NE(texts.find("1|2|"), std::string::npos) << texts;
    EXPECT_EQ(fills, 1);
    // An empty equation's prompt is drawn only with equation boxes on.
    scribola_doc::Paragraph q = round_page::para(0, "a");
    ASSERT_TRUE(q.insert_object(q.text.size(), scribola_doc::InlineObject(scribola_doc::InlineObject::Equation{}),
                                round_page::chars()));
    doc->body = {scribola_doc::para_block(q)};
    const auto Q = cache.para(ctx, q, nullptr, {}, std::nullopt, 400);
    for (bool boxes : {false, true}) {
        std::vector<scribola_layout::display::Draw> drawn;
        opt.equation_boxes = boxes;
        scribola_layout::display::para_lines(*doc, scribola_doc::StoryRef::body(), {0}, *Q, 0, 1, opt, 0, 0, 1, false,
                                             drawn);
        std::string t;
        for (const auto &d : drawn)
            if (const auto *g = d.as<scribola_layout::display::Draw::Glyphs>()) t += g->text;
        EXPECT_EQ(t.find("Type an equation") != std::string::npos, boxes) << t;
    }
    // Numbered display equations count on from paragraph to paragraph: the
    // second paragraph's equation takes number 2, and its layout is keyed on
    // the count before it.
    MNode::EqArr arr;
    arr.rows = {run("x#")};
    scribola_doc::InlineObject::Equation numbered;
    numbered.display = true;
    numbered.math = of({MNode(arr)});
    scribola_doc::Paragraph n = round_page::para(0, "");
    ASSERT_TRUE(n.insert_object(0, scribola_doc::InlineObject(numbered), round_page::chars()));
    ctx.equation_number = 0;
    const auto first = cache.para(ctx, n, nullptr, {}, std::nullopt, 400);
    EXPECT_EQ(ctx.equation_number, 1u);
    const auto second = cache.para(ctx, n, nullptr, {}, std::nullopt, 400);
    EXPECT_EQ(ctx.equation_number, 2u);
    ASSERT_EQ(first->equations.size(), 1u);
    ASSERT_EQ(second->equations.size(), 1u);
    EXPECT_NE(text_of(first->equations[0].second->items).find("(1)"), std::string::npos);
    EXPECT_NE(text_of(second->equations[0].second->items).find("(2)"), std::string::npos);
}
