// WordArt: glyph paths, warps, the effects of runs and their painting layers.
#include "scribola_layout/wordart.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "round_page.hpp"
#include "scribola_doc/wordart_styles.hpp"
#include "scribola_fonts/fontdb.hpp"

// A namespace of its own: the test files share compilation units.
namespace wordart_test {

using namespace scribola_layout::wordart;
using ArtPathSegs = scribola_layout::wordart::Path;
using scribola_doc::wordart::TextWarp;
using scribola_layout::display::Box;
namespace wa = scribola_doc::wordart;

namespace {

// Without `adj` the list stays empty, which is how the tests ask Warp::new_ for a preset's default
// adjustment.
TextWarp warp_of(const char* preset, std::optional<std::int64_t> adj = std::nullopt) {
    TextWarp w;
    w.preset = preset;
    if (adj) w.adj.emplace_back("adj", *adj);
    return w;
}

// A move and a line use only the first two coordinates; the other four are there for a cubic and
// stay 0.
ArtPathSegs straight(double x0, double y0, double x1, double y1) {
    return {{ArtSeg::Move, {x0, y0, 0, 0, 0, 0}}, {ArtSeg::Line, {x1, y1, 0, 0, 0, 0}}};
}

// A closed rectangle 100 wide and 20 high. The layer tests rely on these numbers: its left and
// right edges are x 0 and 100, and its centre lies at y 10.
ArtPathSegs square() {
    return {{ArtSeg::Move, {0, 0, 0, 0, 0, 0}},
            {ArtSeg::Line, {100, 0, 0, 0, 0, 0}},
            {ArtSeg::Line, {100, 20, 0, 0, 0, 0}},
            {ArtSeg::Line, {0, 20, 0, 0, 0, 0}},
            {ArtSeg::Close, {}}};
}

} // namespace

TEST(WordArtWarp, PresetsAdjustmentsAndRectangles) {
    const Box rect{0, 0, 200, 100};
    // A warp is refused for a box 0.5 wide or infinitely high. textPlain and textArchUpPour are
    // refused in a sound rectangle too, so there the preset alone decides.
    EXPECT_FALSE(Warp::new_(warp_of("textWave1"), {0, 0, 0.5f, 100}, 1));
    EXPECT_FALSE(Warp::new_(warp_of("textWave1"), {0, 0, 100, INFINITY}, 1));
    EXPECT_FALSE(Warp::new_(warp_of("textPlain"), rect, 1));
    EXPECT_FALSE(Warp::new_(warp_of("textArchUpPour"), rect, 1));
    // The amounts are bounded: textWave1 stops at 0.3 when the adjustment is 50000, and a negative
    // adjustment gives 0 instead of bending the other way.
    struct Envelope {
        const char* preset;
        std::optional<std::int64_t> adj;
        float amount;
    } envelopes[] = {
        {"textWave1", std::nullopt, 0.125f}, {"textWave1", 50000, 0.3f}, {"textWave1", -10000, 0},
        {"textInflate", 90000, 0.45f},       {"textTriangle", std::nullopt, 0.5f},
    };
    for (const auto& c : envelopes) {
        TEST_ROW(envelopes, c);
        auto w = Warp::new_(warp_of(c.preset, c.adj), rect, 1);
        ASSERT_TRUE(w) << c.preset;
        EXPECT_FLOAT_EQ(w->amount, c.amount) << c.preset;
        EXPECT_TRUE(std::holds_alternative<Warp::Envelope>(w->shape));
    }
    // An adjustment counts 60000 to the degree: 1800000 is 30 degrees. The sweep is kept within 10
    // and 350, so 300000 (5 degrees) gives 10 and 24000000 (400 degrees) gives 350. Thickness is
    // the ratio times the sweep in radians, but at least 0.08: 0.01 × 3.14 is raised to it. A
    // ratio that is not a number gives 0.6.
    struct Arch {
        std::optional<std::int64_t> adj;
        float ratio, degrees, thickness;
    } arches[] = {
        {std::nullopt, 0.1f, 180, 0.1f * 3.14159265f},
        {1800000, 1, 30, 30 * 0.017453292f},
        {300000, 1, 10, 0.17453292f},
        {24000000, 0.01f, 350, 0.08f},
        {std::nullopt, NAN, 180, 0.6f},
        {std::nullopt, 0.01f, 180, 0.08f},
    };
    for (const auto& c : arches) {
        TEST_ROW(arches, c);
        auto w = Warp::new_(warp_of("textArchUp", c.adj), rect, c.ratio);
        ASSERT_TRUE(w);
        const auto& a = std::get<Warp::Arch>(w->shape);
        // The sweep is negative and starts half its size past 90 degrees, which centres the arch
        // on the top: 180 degrees run from 180 down to 0, and 30 degrees from 105 down to 75.
        EXPECT_NEAR(-a.sweep, c.degrees * 0.017453292f, 1e-5);
        EXPECT_NEAR(a.start, 3.14159265f / 2 + c.degrees * 0.017453292f / 2, 1e-5);
        EXPECT_NEAR(w->thickness, c.thickness, 1e-5);
    }
    // The circle does not take its sweep from the adjustment: 1800000 would be 30 degrees for an
    // arch, but here the sweep is a full turn less about 0.04 radians.
    auto circle = Warp::new_(warp_of("textCircle", 1800000), rect, 0.1f);
    ASSERT_TRUE(circle);
    EXPECT_FLOAT_EQ(std::get<Warp::Arch>(circle->shape).sweep, -6.2431855f);
}

TEST(WordArtWarp, PathsBentAndCutIntoSteps) {
    auto wave = *Warp::new_(warp_of("textWave1"), {0, 0, 96, 50}, 1);
    // A 100 pt line over a 96 pt box: 1 pt steps; 1000 pt: at most 256.
    EXPECT_EQ(warp_path(straight(0, 0, 100, 0), {0, 0, 96, 10}, wave).size(), 101u);
    // The sizes count the leading move as well: 256 steps and 1 here, 100 steps and 1 above.
    EXPECT_EQ(warp_path(straight(0, 0, 1000, 0), {0, 0, 96, 10}, wave).size(), 257u);
    EXPECT_TRUE(warp_path({}, {0, 0, 96, 10}, wave).empty());
    // However many long lines, the bent path stops at 250,000 elements.
    ArtPathSegs many;
    // Unbounded, 5000 lines of 257 elements each would give 1,285,000, so the limit is met within
    // the first thousand lines.
    for (int i = 0; i < 5000; ++i) {
        many.push_back({ArtSeg::Move, {0, 0, 0, 0, 0, 0}});
        many.push_back({ArtSeg::Line, {1000, 0, 0, 0, 0, 0}});
    }
    EXPECT_EQ(warp_path(many, {0, 0, 96, 10}, wave).size(), 250000u);
    // Zero width counts as 0.001: no division by zero.
    for (const auto& s : warp_path(straight(5, 0, 5, 10), {5, 0, 5, 10}, wave))
        EXPECT_TRUE(std::isfinite(s.pts[0]) && std::isfinite(s.pts[1]));
    // An arch over the top: the text box's top left lands at the middle of
    // the left side, the top of its middle at the top centre.
    auto arch = *Warp::new_(warp_of("textArchUp"), {10, 20, 200, 100}, 0.2f);
    // The line follows the top edge of the text box from its left corner to its middle. In the
    // target box the left side is x 10 with its middle at y 20 + 50 = 70, and the top centre is x
    // 10 + 100 = 110 at y 20.
    auto out = warp_path(straight(0, 0, 50, 0), {0, 0, 100, 20}, arch);
    EXPECT_NEAR(out.front().pts[0], 10, 1e-3);
    EXPECT_NEAR(out.front().pts[1], 70, 1e-3);
    EXPECT_NEAR(out.back().pts[0], 110, 1e-3);
    EXPECT_NEAR(out.back().pts[1], 20, 1e-3);
    // Curves are flattened: only moves, lines and closes come out.
    ArtPathSegs curve{{ArtSeg::Move, {0, 10, 0, 0, 0, 0}}, {ArtSeg::Cubic, {20, -10, 80, 30, 100, 10}}, {ArtSeg::Close, {}}};
    auto flat = warp_path(curve, {0, 0, 100, 20}, wave);
    // Only three elements went in, so more than ten can come out only if the cubic was split into
    // steps.
    EXPECT_GT(flat.size(), 10u);
    for (const auto& s : flat) EXPECT_NE(s.kind, ArtSeg::Cubic);
    EXPECT_EQ(flat.back().kind, ArtSeg::Close);
}

TEST(WordArtPath, GlyphsScaledLeanedAndSkipped) {
    auto face = scribola_fonts::fontdb::default_face();
    const auto id = face->glyph_for(U'H');
    const float size = 12;
    auto upright = glyph_path(*face, {{id, 10, 50}}, false, size);
    // The second glyph's baseline is not a number, so the glyph must add nothing. The equal sizes
    // checked below prove that it was skipped, and they also let the loop compare the two paths
    // element by element.
    auto leaning = glyph_path(*face, {{id, 10, 50}, {id, 30, NAN}}, true, size);
    ASSERT_FALSE(upright.empty());
    ASSERT_EQ(upright.size(), leaning.size());
    for (std::size_t i = 0; i < upright.size(); ++i) {
        // A close has no point of its own, so there is nothing to compare.
        if (upright[i].kind == ArtSeg::Close) continue;
        // A point d points above the baseline moves right by 0.21 d.
        const double above = 50 - upright[i].pts[1];
        // With the baseline at 50, a point at y 40 is 10 above it and moves right by 2.1; a point
        // on the baseline stays where it is.
        EXPECT_NEAR(leaning[i].pts[0] - upright[i].pts[0], 0.21 * above, 1e-9);
        // Here y grows downwards. At 12 pt a point may lie at most 3.6 pt under the baseline, a
        // bound that a capital drawn upside down would overstep.
        EXPECT_LE(upright[i].pts[1], 50 + 1e-9 + 0.3 * size);
    }
}

TEST(WordArtEffects, LegacyFlagsAndExplicitEffects) {
    scribola_doc::resolve::ResolvedChar rc;
    rc.size = 24;
    const scribola_doc::props::Rgb red{255, 0, 0};
    // A run with neither a legacy flag nor explicit effects gets no effects at all, not an empty
    // set.
    EXPECT_FALSE(run_effects(rc, red));
    rc.outline = true;
    auto hollow = run_effects(rc, red);
    ASSERT_TRUE(hollow && hollow->fill && hollow->outline);
    // The outline flag makes hollow letters: the fill is explicitly None, which differs from an
    // unset fill, and the text colour passes to the outline.
    EXPECT_TRUE(std::holds_alternative<wa::TextFill::None>(hollow->fill->kind));
    EXPECT_EQ(hollow->outline->color, red);
    EXPECT_FLOAT_EQ(hollow->outline->width, 0.5f);
    EXPECT_FALSE(hollow->shadow);
    rc.outline = false;
    rc.engrave = true;
    struct Case {
        // The engraving shadow lies 0.05 of the font size away, kept within 0.5 and 6 pt: 24 gives
        // 1.2, 200 would give 10 and is cut to 6, and 4 would give 0.2 and is raised to 0.5.
        float size, distance;
    } cases[] = {{24, 1.2f}, {200, 6}, {4, 0.5f}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        rc.size = c.size;
        auto fx = run_effects(rc, red);
        ASSERT_TRUE(fx && fx->shadow);
        EXPECT_FLOAT_EQ(fx->shadow->distance, c.distance);
        // With y growing downwards, 225 degrees points up and to the left.
        EXPECT_FLOAT_EQ(fx->shadow->angle, 225);
        EXPECT_EQ(fx->shadow->color, (scribola_doc::props::Rgb{128, 128, 128}));
    }
    rc.engrave = false;
    // The legacy flag and an explicit shadow are now both set. The explicit one must come through
    // unchanged, not be replaced by or mixed with the flag's own.
    rc.shadow = true;
    wa::TextEffects blue;
    blue.shadow = wa::Shadow{{0, 0, 255}, 10, 2, 4, 90, false};
    rc.text_effects = blue;
    auto fx = run_effects(rc, red);
    ASSERT_TRUE(fx);
    EXPECT_EQ(*fx->shadow, *blue.shadow);
}

TEST(WordArtEffects, LayersInPaintingOrder) {
    const scribola_doc::props::Rgb black{0, 0, 0};
    // Writes one letter for each layer, in painting order: E or e for an effect, F or o for the
    // body, capitals for fills and small letters for strokes. A whole stack can then be compared
    // as a string.
    auto kinds = [](const std::vector<ArtLayer>& layers) {
        std::string s;
        for (const auto& l : layers)
            s += !l.body ? (std::holds_alternative<ArtLayer::Stroke>(l.paint) ? 'e' : 'E')
                         : (std::holds_alternative<ArtLayer::Stroke>(l.paint) ? 'o' : 'F');
        return s;
    };
    wa::TextEffects none_fill;
    none_fill.fill = wa::TextFill{wa::TextFill::None{}};
    wa::TextEffects sharp;
    sharp.shadow = wa::Shadow{};
    // Without blur the shadow is a single layer, so this case expects just one E before the body.
    sharp.shadow->blur = 0;
    sharp.shadow->distance = 500;
    // Minus 90 degrees is straight up. The distance of 500 is cut to 200, as the moved path shows
    // further down.
    sharp.shadow->angle = -90;
    wa::TextEffects tiny_glow;
    tiny_glow.glow = wa::Glow{};
    // A glow this small leaves no layer, so the result is the same as for a run without effects.
    tiny_glow.glow->size = 0.04f;
    wa::TextEffects all;
    all.reflection = wa::Reflection{};
    all.shadow = wa::Shadow{};
    all.glow = wa::Glow{};
    all.outline = wa::TextOutline{};
    all.outline->width = 0.1f;
    struct Case {
        wa::TextEffects fx;
        float opacity;
        std::string want;
    } cases[] = {
        {{}, 1, "F"},
        {none_fill, 1, ""},
        {sharp, 1, "EF"},
        {tiny_glow, 1, "F"},
        {all, -1, "EFo"}, // no opacity: shadow and glow have no bands
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(kinds(art_layers(square(), c.fx, black, c.opacity)), c.want);
    }
    // An empty path gives no layers, even with each of the effects set.
    EXPECT_TRUE(art_layers({}, all, black, 1).empty());
    // The sharp shadow moves 200 pt up.
    auto moved = art_layers(square(), sharp, black, 2);
    EXPECT_NEAR(moved[0].path[0].pts[1], -200, 1e-3);
    // The opacity passed in is 2, yet the body's alpha is 1: values above full opacity are cut.
    EXPECT_NEAR(std::get<ArtLayer::Solid>(moved[1].brush).alpha, 1, 1e-6);
    // The outline is at least 0.25 pt; the full set paints in order.
    auto full = art_layers(square(), all, black, 1);
    EXPECT_FLOAT_EQ(std::get<ArtLayer::Stroke>(full.back().paint).width, 0.25f);
    EXPECT_EQ(kinds(full).front(), 'E');
    // The body comes last, its fill before its outline, so no effect covers the letters.
    EXPECT_EQ(kinds(full).substr(kinds(full).size() - 2), "Fo");
    // A horizontal gradient runs through the box centre from edge to edge.
    wa::TextEffects grad;
    grad.fill = wa::TextFill{wa::TextFill::Gradient{{{0, {255, 0, 0}, 0}, {100, {0, 0, 255}, 50}}, 0}};
    auto g = art_layers(square(), grad, black, 1);
    ASSERT_EQ(g.size(), 1u);
    const auto& lin = std::get<ArtLayer::Linear>(g[0].brush);
    EXPECT_FLOAT_EQ(lin.x0, 0);
    EXPECT_FLOAT_EQ(lin.x1, 100);
    // At angle 0 the line is level, at half of the box's height: 20 / 2 = 10.
    EXPECT_FLOAT_EQ(lin.y0, 10);
    // The 50 in the second stop is a percentage and becomes an alpha of 0.5.
    EXPECT_FLOAT_EQ(lin.stops[1].alpha, 0.5f);
    // A gradient without stops must still paint the body; otherwise the text would vanish.
    grad.fill = wa::TextFill{wa::TextFill::Gradient{{}, 0}};
    EXPECT_EQ(kinds(art_layers(square(), grad, black, 1)), "F");
}

} // namespace wordart_test

namespace wordart_test {

TEST(SegPath, OneElementASegmentInOrder) {
    using scribola_doc::graphic::PathSeg;
    namespace g = scribola_doc::graphic;
    const std::vector<PathSeg> square{{g::MoveSeg{0, 0}}, {g::LineSeg{10, 0}}, {g::LineSeg{10, 10}},
                                      {g::CubicSeg{8, 12, 2, 12, 0.1f, 10}}, {g::CloseSeg{}}};
    const auto p = scribola_layout::display::seg_path(square);
    ASSERT_EQ(p.size(), 5u);
    const ArtSeg::Kind kinds[] = {ArtSeg::Move, ArtSeg::Line, ArtSeg::Line, ArtSeg::Cubic, ArtSeg::Close};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(p[i].kind, kinds[i]);
    // 0.1f widened to double is not the double 0.1, so comparing with the literal 0.1 would fail
    // although the value was carried over exactly.
    EXPECT_EQ(p[3].pts[4], double(0.1f)); // widened, not rounded
    // A path that starts with a line is kept as it is.
    const auto open = scribola_layout::display::seg_path({{g::LineSeg{3, 4}}});
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].kind, ArtSeg::Line);
    EXPECT_TRUE(scribola_layout::display::seg_path({}).empty());
}

// A text box shape on a page whose warp bends its text (floating or in its
// line): its glyph runs become bent outline paths inside the text rectangle,
// and stay, unseen, as text; a preset that bends nothing, or a vertical box's
// turned text, leaves the runs as they are.
TEST(WordArtWarp, ShapeTextOnAPageIsBentAndStaysText) {
    using scribola_layout::Placed;
    using scribola_layout::display::Draw;
    using scribola_doc::para::WrapMode;
    // The defaults describe a floating box with horizontal text, so a row names a wrap or a text
    // direction only where it differs.
    struct Case {
        const char* preset;
        bool bent;
        WrapMode wrap = WrapMode::InFrontOfText;
        const char* vert = "";
    };
    // An empty preset stands for a shape without a warp.
    for (const Case c : {Case{"textArchUp", true}, Case{"textWave1", true}, Case{"textPlain", false},
                         Case{"textNoShape", false}, Case{"", false},
                         Case{"textArchUp", true, WrapMode::Inline}, Case{"textPlain", false, WrapMode::Inline},
                         Case{"textArchUp", false, WrapMode::InFrontOfText, "vert"},
                         Case{"textWave1", false, WrapMode::InFrontOfText, "vert270"}}) {
        SCOPED_TRACE(std::string(c.preset) + (c.wrap == WrapMode::Inline ? " inline " : " floating ") + c.vert);
        round_page::Env e;
        scribola_doc::Blocks story;
        story.push_back(scribola_doc::para_block(round_page::para(0, "efgh efgh")));
        const auto box = e.doc.add_part(scribola_doc::PartKind::TextBox, story);
        e.doc.parts[box].inset = std::array<std::uint32_t, 4>{0, 0, 0, 0};
        e.doc.parts[box].vert = c.vert;
        auto p = round_page::para(1);
        scribola_doc::InlineObject::Shape shape;
        shape.kind = scribola_doc::drawing::ShapeKind::TextBox;
        shape.w = 80, shape.h = 40, shape.story = box;
        // For the empty preset the warp is left unset, which is a different input from a warp
        // whose preset bends nothing.
        if (*c.preset) shape.extra.warp = warp_of(c.preset);
        shape.float_.wrap = c.wrap;
        ASSERT_TRUE(p.insert_object(0, scribola_doc::InlineObject(shape), round_page::chars()));
        e.add(std::move(p));
        const auto d = e.run();
        const auto& page = d.pages.at(0);
        std::optional<Box> rect;
        for (std::size_t i = 0; i < page.items.size(); ++i)
            if (const auto* o = std::get_if<Placed::Object>(&page.items[i].v); o && o->text_box) {
                rect = Box{o->x, o->y, o->w, o->h};
                // A vertical box's text still belongs to its warped box; it is drawn flat.
                EXPECT_EQ(scribola_layout::display::warped_text_records(e.doc, page.items, i),
                          c.bent || *c.vert ? 1u : 0u);
            }
        // The closure below reads `rect` without checking it, so the test must stop here if the
        // page has no text box.
        ASSERT_TRUE(rect);
        const auto items = scribola_layout::display::page_display(e.doc, page, {});
        std::size_t paths = 0;
        // Starting from opposite infinities lets the first point set both ends. With no path at
        // all, bottom - top is minus infinity and the height check fails.
        double top = INFINITY, bottom = -INFINITY, left = INFINITY, right = -INFINITY;
        std::string shown, hidden;
        // The items on the page, turned groups' children through their turn.
        std::function<void(const std::vector<Draw>&, std::array<double, 6>)> visit = [&](const auto& list, auto m) {
            for (const auto& item : list) {
                if (const auto* t = item.template as<Draw::Turned>()) {
                    // A and B are the cosine and sine of the turn. Turn 1 takes (x, y) to (dx - y,
                    // dy + x), turn 2 takes it to (dx + y, dy - x), and turn 0 only shifts it.
                    const double A = t->turn == 0 ? 1 : 0, B = t->turn == 1 ? 1 : t->turn == 2 ? -1 : 0;
                    visit(t->children, std::array<double, 6>{A, B, -B, A, t->dx, t->dy});
                    continue;
                }
                // Only glyphs of the story's own text are gathered, so other text on the page
                // cannot disturb the comparison. Alpha 0 marks a run that is kept as text but not
                // seen.
                if (const auto* g = item.template as<Draw::Glyphs>(); g && g->text.find("efgh") != std::string::npos)
                    (g->alpha == 0 ? hidden : shown) += g->text;
                const auto* a = item.template as<Draw::ArtPath>();
                if (!a) continue;
                ++paths;
                for (const auto& seg : a->path) {
                    // The coordinates of a close are unused zeros. Taken as a point they would lie
                    // at the origin of the group, outside the box, and spoil the bounds.
                    if (seg.kind == ArtSeg::Close) continue;
                    const double x = m[0] * seg.pts[0] + m[2] * seg.pts[1] + m[4];
                    const double y = m[1] * seg.pts[0] + m[3] * seg.pts[1] + m[5];
                    EXPECT_GE(x, rect->x - 0.01);
                    EXPECT_LE(x, rect->x + rect->width + 0.01);
                    EXPECT_GE(y, rect->y - 0.01);
                    EXPECT_LE(y, rect->y + rect->height + 0.01);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    left = std::min(left, x), right = std::max(right, x);
                }
            }
        };
        visit(items, {1, 0, 0, 1, 0, 0});
        // Both halves matter: outlines without hidden runs would lose the text, and outlines with
        // visible runs would draw it twice.
        if (c.bent) {
            EXPECT_GT(paths, 0u);
            EXPECT_EQ(hidden, "efgh efgh");
            EXPECT_EQ(shown, "");
            // Bent over the rectangle, well beyond the glyphs' own 7 pt.
            EXPECT_GT(bottom - top, 15);
        } else {
            EXPECT_EQ(paths, 0u);
            EXPECT_EQ(shown, "efgh efgh");
        }
    }
}

// A bent story is drawn as its outlines, all of them, then its runs unseen:
// its paragraphs' shading is not bent but drawn flat under them, and the
// outlines keep inside the box less the standard insets, whatever insets the
// story has.
TEST(WordArtWarp, BentStoryIsItsOutlinesThenItsRuns) {
    using scribola_layout::Placed;
    using scribola_layout::display::Draw;
    round_page::Env e;
    scribola_doc::Blocks story;
    // Two paragraphs are needed to tell all outlines first, "aagg", from outlines and runs
    // alternating by paragraph, "agag".
    for (const char* text : {"efgh", "ijkl"}) {
        auto q = round_page::para(0, text);
        q.props.shading = scribola_doc::props::Rgb{200, 10, 10};
        story.push_back(scribola_doc::para_block(std::move(q)));
    }
    const auto box = e.doc.add_part(scribola_doc::PartKind::TextBox, story);
    e.doc.parts[box].inset = std::array<std::uint32_t, 4>{0, 0, 0, 0};
    auto p = round_page::para(1);
    scribola_doc::InlineObject::Shape shape;
    shape.kind = scribola_doc::drawing::ShapeKind::TextBox;
    shape.w = 80, shape.h = 40, shape.story = box;
    shape.extra.warp = warp_of("textArchUp");
    shape.float_.wrap = scribola_doc::para::WrapMode::InFrontOfText;
    ASSERT_TRUE(p.insert_object(0, scribola_doc::InlineObject(shape), round_page::chars()));
    e.add(std::move(p));
    const auto d = e.run();
    const auto& page = d.pages.at(0);
    // The bounds come from the placed box and not from the story's insets, which are 0. For a box
    // of 80 by 40 they leave 80 - 14.4 = 65.6 by 40 - 7.2 = 32.8 pt.
    std::optional<Box> rect;
    for (const auto& item : page.items)
        if (const auto* o = std::get_if<Placed::Object>(&item.v); o && o->text_box)
            rect = Box{o->x + 7.2f, o->y + 3.6f, o->w - 14.4f, o->h - 7.2f};
    ASSERT_TRUE(rect);
    const auto items = scribola_layout::display::page_display(e.doc, page, {});
    // The kinds in order from the first outline: 'a' outline, 'g' unseen run.
    std::string order;
    std::size_t shaded = 0;
    for (const auto& item : items) {
        if (const auto* f = item.as<Draw::FillRect>(); f && f->color == scribola_doc::props::Rgb{200, 10, 10}) {
            // `order` is empty until the first outline is met, so this fails for shading painted
            // after it.
            EXPECT_EQ(order, "") << "the shading lies under the bent text";
            ++shaded;
        }
        if (const auto* a = item.as<Draw::ArtPath>()) {
            order += 'a';
            for (const auto& seg : a->path) {
                if (seg.kind == ArtSeg::Close) continue;
                EXPECT_GE(seg.pts[0], rect->x - 0.01);
                EXPECT_LE(seg.pts[0], rect->x + rect->width + 0.01);
                EXPECT_GE(seg.pts[1], rect->y - 0.01);
                EXPECT_LE(seg.pts[1], rect->y + rect->height + 0.01);
            }
        } else if (const auto* g = item.as<Draw::Glyphs>(); g && !order.empty()) {
            // Glyphs before the first outline are passed over; from then on each run must be
            // unseen.
            EXPECT_EQ(g->alpha, 0);
            order += 'g';
        } else if (!order.empty() && !item.as<Draw::Glyphs>()) {
            // Any other kind of item after the first outline leaves a mark that makes the final
            // comparison fail.
            order += '?';
        }
    }
    EXPECT_EQ(shaded, 2u);
    EXPECT_EQ(order, "aagg");
}

} // namespace wordart_test
