/*
 * Checks the geometry and the input limits of shape effects, wrap outlines, freeform drawings and
 * text effects. The sanitized methods return a cleaned copy: numbers are clamped, angles wrapped,
 * non-finite values replaced or dropped, and effects that would show nothing removed. Geometry
 * results are relative to the shape for outlines and absolute for distances, extents and shadow
 * offsets. Most tests are tables whose rows pair an input with the expected result.
 */
#include "scribola_doc/shape_effects.hpp"
#include "scribola_doc/freeform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

using namespace scribola_doc;

TEST(ShapeEffectBands, SoftLayersReachTheirOpacity) {
    // A span this thin gets a single layer in its middle, at 0.05, with the full opacity.
    auto one = effects::bands(0, 0.1f, 0.5f);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FLOAT_EQ(one[0].first, 0.05f);
    EXPECT_FLOAT_EQ(one[0].second, 0.5f);
    auto wide = effects::bands(0, 30, 1);
    ASSERT_EQ(wide.size(), 12u);
    // Layers run from the outside in, each placed at the middle of its band. Twelve bands of 2.5
    // put the first at 30 - 1.25 = 28.75.
    EXPECT_FLOAT_EQ(wide.front().first, 28.75f);
    // The cover must rise from 11/12 to 1 in the last step, which takes a fully opaque layer.
    EXPECT_FLOAT_EQ(wide.back().second, 1);
    // Narrower spans get fewer layers, 6 for a width of 9 and 3 for a width of 1.
    EXPECT_EQ(effects::bands(0, 9, 1).size(), 6u);
    EXPECT_EQ(effects::bands(0, 1, 1).size(), 3u);
    // Painted over each other the layers cover alpha·i/n after band i.
    auto soft = effects::bands(-2, 2, 0.6f);
    double cover = 0;
    // Each layer covers its share of what still shows through, so the opacities do not simply add
    // up.
    for (const auto& [offset, a] : soft) cover = cover + (1 - cover) * a;
    EXPECT_NEAR(cover, 0.6, 1e-5);
    EXPECT_TRUE(effects::bands(0, 5, 0).empty());
    EXPECT_TRUE(effects::bands(0, 5, NAN).empty());
}

// Angles wrap into one turn, so -90 becomes 270, while distance is clamped from 500 to 200. A blur
// that is not a number becomes 0 and the shadow stays; a glow of size 0 or an infinite soft edge
// is dropped altogether.
TEST(ShapeEffectBands, SanitizedClampsAndDrops) {
    effects::ShapeEffects e;
    e.shadow = effects::Shadow{};
    e.shadow->angle = -90;
    e.shadow->blur = NAN;
    e.shadow->distance = 500;
    e.glow = effects::Glow{};
    e.glow->size = 0;
    e.soft_edge = INFINITY;
    auto s = e.sanitized();
    ASSERT_TRUE(s.shadow);
    EXPECT_FLOAT_EQ(s.shadow->angle, 270);
    EXPECT_FLOAT_EQ(s.shadow->blur, 0);
    EXPECT_FLOAT_EQ(s.shadow->distance, 200);
    EXPECT_FALSE(s.glow);
    EXPECT_FALSE(s.soft_edge);
}

TEST(ShapeEffectBands, ArrowOutlines) {
    using K = graphic::ShapeKind;
    auto right = wrap::arrow_outline(K::Arrow, 100, 40);
    EXPECT_FLOAT_EQ(right[1].first, 0.8f); // the head takes 40·0.5/100 of the length
    EXPECT_EQ(right[3], (std::pair<float, float>{1, 0.5f}));
    // With a length of 0 the head's share cannot be computed by division; the head takes half
    // instead. The tip sits at the top centre.
    auto up = wrap::arrow_outline(K::ArrowUp, 40, 0);
    EXPECT_EQ(up[3], (std::pair<float, float>{0.5f, 0}));
    EXPECT_FLOAT_EQ(up[1].second, 0.5f);
}

TEST(ShapeEffectBands, ExtentOfShadowAndGlow) {
    effects::ShapeEffects e;
    e.shadow = effects::Shadow{};
    e.shadow->blur = 4;
    e.shadow->distance = 3;
    e.shadow->angle = 0;
    auto x = e.extent();
    // The shadow moves 3 to the right and spreads by half its blur, 2. That gives 3 + 2 = 5 on the
    // right and 2 above and below, and on the left 2 - 3 is negative and counts as 0.
    EXPECT_EQ(x, (std::array<float, 4>{0, 2, 5, 2}));
    e.glow = effects::Glow{};
    e.glow->size = 6;
    // Shadow and glow are not added: each side takes the larger reach, and 6 exceeds the shadow's
    // 5.
    EXPECT_EQ(e.extent(), (std::array<float, 4>{6, 6, 6, 6}));
    e.shadow->angle = 45;
    e.glow.reset();
    x = e.extent();
    // At 45 degrees the shift is 3 · 0.7071 = 2.1213; with the spread of 2 this is 4.1213,
    // reported with two decimals.
    EXPECT_FLOAT_EQ(x[2], 4.12f);
    EXPECT_FLOAT_EQ(x[0], 0);
    EXPECT_EQ(scribola_doc::effects::ShapeEffects{}.extent(), (std::array<float, 4>{0, 0, 0, 0}));
}

TEST(ShapeEffectBands, WrapOutlinesOfShapes) {
    using K = graphic::ShapeKind;
    // These kinds have no outline of their own, which callers must tell apart from an empty list
    // of points.
    for (K k : {K::Rectangle, K::Line, K::TextBox, K::Freeform, K::StraightConnector})
        EXPECT_FALSE(wrap::shape_outline(k, std::nullopt, 10, 10));
    auto ellipse = wrap::shape_outline(K::Ellipse, std::nullopt, 10, 10);
    ASSERT_TRUE(ellipse);
    EXPECT_EQ(ellipse->size(), 48u);
    EXPECT_FLOAT_EQ(ellipse->front().first, 1);
    EXPECT_FLOAT_EQ(ellipse->front().second, 0.5f);
    auto star = wrap::shape_outline(K::Star, std::nullopt, 10, 10);
    ASSERT_EQ(star->size(), 10u);
    // Odd points are the inner corners. This one lies 0.2 from the centre, since 0.1176² + 0.1618²
    // = 0.04.
    EXPECT_NEAR((*star)[1].first, 0.617557, 1e-5);
    EXPECT_NEAR((*star)[1].second, 0.338197, 1e-5);
    EXPECT_EQ(wrap::shape_outline(K::Heart, std::nullopt, 10, 10)->size(), 40u);
    auto round = wrap::shape_outline(K::RoundedRectangle, std::nullopt, 100, 50);
    // Four corners of seven points each. The default radius is 0.16 of the height of 50, that is
    // 8, and the list runs from the lower end of one side round to its upper end.
    ASSERT_EQ(round->size(), 28u);
    EXPECT_NEAR(round->front().second, 1 - 0.16, 1e-6);
    EXPECT_NEAR(round->back().second, 0.16, 1e-6);
    EXPECT_NEAR(round->back().first, 1, 1e-6);
    // The requested rounding is larger than the shape allows, so the radius stops at half the
    // height and the straight part of the side vanishes.
    auto half = wrap::shape_outline(K::RoundedRectangle, 90000u, 100, 50);
    EXPECT_NEAR(half->front().second, 0.5, 1e-6);
    EXPECT_EQ(wrap::shape_outline(K::ArrowUp, std::nullopt, 40, 200)->size(), 7u);
}

TEST(ShapeEffectBands, FreeformSanitized) {
    freeform::Freeform f;
    f.w = NAN;
    f.h = 2e6f;
    f.alpha = 3;
    // The number of paths is limited as well; 300 are cut to 256.
    f.paths.assign(300, freeform::FreePath{{{1, 2}}, false});
    auto s = f.sanitized();
    EXPECT_EQ(s.w, 0);
    EXPECT_EQ(s.h, 1e6f);
    EXPECT_EQ(s.alpha, 1);
    EXPECT_EQ(s.paths.size(), 256u);
    f.alpha = -0.5f;
    EXPECT_EQ(f.sanitized().alpha, 0);
    f.alpha = NAN;
    // An opacity that is not a number counts as opaque, while a negative one is clamped to 0.
    EXPECT_EQ(f.sanitized().alpha, 1);
}

TEST(ShapeEffectBands, FreeformSanitizedPoints) {
    using freeform::FreePath;
    using freeform::FreePoint;
    const std::vector<FreePoint> six_thousand(6000, FreePoint{3, 4});
    struct Row {
        const char* what;
        std::vector<FreePath> in, out;
    };
    // One bad coordinate removes its whole point, and a path goes once it has no points left. A
    // path with a single point stays, and large finite coordinates are clamped rather than
    // dropped.
    const Row rows[] = {
        {"6000 points keep the first 5000",
         {{six_thousand, true}},
         {{std::vector<FreePoint>(5000, FreePoint{3, 4}), true}}},
        {"points that are not finite go, the rest keep their order",
         {{{{1, 1}, {NAN, 2}, {2, INFINITY}, {3, 3}}, false}},
         {{{{1, 1}, {3, 3}}, false}}},
        {"a path of points that are not finite goes",
         {{{{0, 0}}, false}, {{{NAN, NAN}, {-INFINITY, 1}}, true}, {{{5, 5}}, true}},
         {{{{0, 0}}, false}, {{{5, 5}}, true}}},
        {"an empty path goes", {{{}, false}, {{{1, 2}}, false}}, {{{{1, 2}}, false}}},
        {"coordinates clamped", {{{{2e6f, -3e6f}}, false}}, {{{{1e6f, -1e6f}}, false}}},
    };
    for (const auto& r : rows) {
        freeform::Freeform f;
        f.paths = r.in;
        EXPECT_EQ(f.sanitized().paths, r.out) << r.what;
    }
}

TEST(ShapeEffectBands, InkToolsAndStrokes) {
    using freeform::InkTool;
    struct Row {
        const char* name;
        std::optional<InkTool> tool;
    };
    // Tool names match in either case but must be complete, so "pens" is rejected.
    const Row rows[] = {{"pen", InkTool::Pen},           {"Pencil", InkTool::Pencil},
                        {"HIGHLIGHTER", InkTool::Highlighter}, {"marker", std::nullopt},
                        {"", std::nullopt},              {"pens", std::nullopt}};
    for (const auto& r : rows)
        EXPECT_EQ(freeform::ink_tool_parse(r.name), r.tool) << r.name;
    const std::pair<InkTool, float> alphas[] = {{InkTool::Pen, 1}, {InkTool::Pencil, 0.85f}, {InkTool::Highlighter, 0.5f}};
    for (const auto& [tool, alpha] : alphas) {
        // The bad point is dropped, the height that is not a number becomes 0, and the rest forms
        // one open path. The tool determines the opacity.
        const auto f = freeform::ink(tool, {{1, 1}, {NAN, 0}, {4, 5}}, 10, NAN);
        EXPECT_FLOAT_EQ(f.alpha, alpha);
        EXPECT_EQ(f.ink, tool);
        EXPECT_FALSE(f.order);
        EXPECT_EQ(f.w, 10);
        EXPECT_EQ(f.h, 0);
        EXPECT_EQ(f.paths, (std::vector<freeform::FreePath>{{{{1, 1}, {4, 5}}, false}}));
    }
}

TEST(ShapeEffectBands, FreeformDistance) {
    using freeform::FreePath;
    auto drawing = [](std::vector<FreePath> paths) {
        freeform::Freeform f;
        f.w = 10;
        f.h = 10;
        f.paths = std::move(paths);
        return f;
    };
    const FreePath triangle{{{0, 0}, {10, 0}, {0, 10}}, true};
    // Same points without the closing edge from 0, 10 back to 0, 0, which is the edge nearest to
    // the probe at 97, 110.
    FreePath open_triangle = triangle;
    open_triangle.closed = false;
    struct Row {
        const char* what;
        freeform::Freeform f;
        float px, py;
        std::optional<float> d;
    };
    // Drawn into the box 100, 100, 20 × 20: each unit of the drawing is two points.
    const Row rows[] = {
        {"on a stroke", drawing({triangle}), 110, 100, 0.0f},
        {"near the closing edge of a closed triangle", drawing({triangle}), 97, 110, 3.0f},
        {"the same point by an open triangle", drawing({open_triangle}), 97, 110, 9.192388f},
        {"a closed path of two points has one edge", drawing({{{{0, 0}, {10, 0}}, true}}), 110, 103, 3.0f},
        {"a single point", drawing({{{{5, 5}}, false}}), 113, 114, 5.0f},
        {"the nearest of two paths", drawing({{{{0, 0}}, false}, {{{10, 10}}, false}}), 119, 119, 1.414214f},
        {"no paths", drawing({}), 0, 0, std::nullopt},
        {"a path without points", drawing({{{}, false}}), 0, 0, std::nullopt},
    };
    for (const auto& r : rows) {
        const auto d = r.f.distance(100, 100, 20, 20, r.px, r.py);
        // Presence is compared first, so the values below are read only when both exist.
        ASSERT_EQ(d.has_value(), r.d.has_value()) << r.what;
        if (d) {
            EXPECT_NEAR(*d, *r.d, 1e-4) << r.what;
        }
    }
}

TEST(ShapeEffectBands, TextEffectsSanitized) {
    using namespace wordart;
    auto shadow = [](float transparency, float blur, float distance, float angle) {
        return Shadow{{0, 0, 0}, transparency, blur, distance, angle, false};
    };
    auto glow = [](float size, float transparency) { return Glow{{1, 2, 3}, size, transparency}; };
    // The tag goes into the red channel so that each stop can be recognised after cutting and
    // sorting.
    auto stop = [](float pos, std::uint8_t tag) { return GradStop{pos, {tag, 0, 0}, 0}; };
    auto gradient = [](std::vector<GradStop> stops, float angle) {
        return TextFill{GradientTextFill{std::move(stops), angle}};
    };
    std::vector<GradStop> twelve, ten_sorted;
    // Multiplying by 7 modulo 12 visits each position from 0 to 110 once, out of order.
    for (std::uint8_t i = 0; i < 12; ++i)
        twelve.push_back(stop(float((i * 7) % 12) * 10, i));
    // The expected list is cut to ten before it is sorted: the stops tagged 10 and 11 are lost
    // because they come last in the input, not because of their positions. Clamping then turns the
    // 110 of tag 5 into 100.
    ten_sorted.assign(twelve.begin(), twelve.begin() + 10);
    for (auto& s : ten_sorted)
        s.pos = std::min(s.pos, 100.0f);
    std::stable_sort(ten_sorted.begin(), ten_sorted.end(),
                     [](const GradStop& a, const GradStop& b) { return a.pos < b.pos; });
    struct Row {
        const char* what;
        TextEffects in, out;
    };
    // One component set, the others absent.
    auto with = [](auto member, auto value) {
        TextEffects t;
        t.*member = std::move(value);
        return t;
    };
    const auto S = &TextEffects::shadow;
    const auto G = &TextEffects::glow;
    const auto O = &TextEffects::outline;
    const auto R = &TextEffects::reflection;
    const auto F = &TextEffects::fill;
    // A value that is not a number takes a default of its own field: 60 for shadow and glow
    // transparency, 45 for the shadow angle, 0.75 for the outline width, 50 for the first two
    // reflection values. A glow without positive size and a gradient without stops vanish, but an
    // explicit NoTextFill is kept because it differs from an absent fill.
    const Row rows[] = {
        {"shadow transparency NaN, angle -45", with(S, shadow(NAN, 4, 3, -45)), with(S, shadow(60, 4, 3, 315))},
        {"shadow angle NaN, blur and distance past range", with(S, shadow(20, 150, 300, NAN)),
         with(S, shadow(20, 100, 200, 45))},
        {"shadow angle 725", with(S, shadow(0, 1, 1, 725)), with(S, shadow(0, 1, 1, 5))},
        {"glow of size 0 goes", with(G, glow(0, 10)), {}},
        {"glow of size -3 goes", with(G, glow(-3, 10)), {}},
        {"glow of size 200, transparency NaN", with(G, glow(200, NAN)), with(G, glow(150, 60))},
        {"outline width NaN", with(O, TextOutline{{}, NAN, NAN}), with(O, TextOutline{{}, 0.75f, 0})},
        {"outline width 30", with(O, TextOutline{{}, 30, 120}), with(O, TextOutline{{}, 20, 100})},
        {"reflection NaN everywhere", with(R, Reflection{NAN, NAN, NAN, NAN}), with(R, Reflection{50, 50, 0, 0})},
        {"reflection past range", with(R, Reflection{150, -1, 300, 200}), with(R, Reflection{100, 0, 100, 100})},
        {"gradient of twelve unsorted stops", with(F, gradient(twelve, -90)), with(F, gradient(ten_sorted, 270))},
        {"gradient without stops", with(F, gradient({}, 0)), {}},
        {"gradient of one stop stays", with(F, gradient({stop(150, 1)}, NAN)), with(F, gradient({stop(100, 1)}, 0))},
        {"solid transparency NaN", with(F, TextFill{SolidTextFill{{1, 1, 1}, NAN}}),
         with(F, TextFill{SolidTextFill{{1, 1, 1}, 0}})},
        {"no fill stays", with(F, TextFill{NoTextFill{}}), with(F, TextFill{NoTextFill{}})},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.in.sanitized(), r.out) << r.what;
}

TEST(ShapeEffectBands, ShadowPresetsAndOffset) {
    using effects::Shadow;
    auto centre = Shadow::preset("offsetCenter");
    ASSERT_TRUE(centre);
    // The centred preset has distance 0, so its angle of 45 has no effect on the offset.
    EXPECT_EQ(*centre, (Shadow{{0, 0, 0}, 60, 5, 0, 45, false}));
    EXPECT_EQ(Shadow::preset("offsetTopLeft"), (Shadow{{0, 0, 0}, 60, 4, 3, 225, false}));
    EXPECT_FALSE(Shadow::preset("offsetcenter"));
    EXPECT_FALSE(Shadow::preset(""));
    struct Row {
        float distance, angle, dx, dy;
    };
    // Distance is limited to 200, and an angle of 90 points down because y grows downwards. An
    // angle that is not a number counts as 45, so a distance of 4 gives 4 · 0.7071 = 2.828 both
    // ways; a distance that is not a number counts as 0.
    const Row rows[] = {{300, 0, 200, 0}, {3, 90, 0, 3}, {2, -90, 0, -2}, {4, NAN, 2.828427f, 2.828427f}, {NAN, 0, 0, 0}};
    for (const auto& r : rows) {
        const auto [dx, dy] = Shadow{{0, 0, 0}, 60, 4, r.distance, r.angle, false}.offset();
        EXPECT_NEAR(dx, r.dx, 1e-5) << r.distance << " at " << r.angle;
        EXPECT_NEAR(dy, r.dy, 1e-5) << r.distance << " at " << r.angle;
    }
}
