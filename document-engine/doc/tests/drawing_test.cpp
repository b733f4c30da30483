// Drawing records: defaults and equality, the dash patterns, connector paths,
// placing freeforms and making fills safe to draw.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scribola_doc/drawing.hpp"
#include "scribola_doc/line_dash.hpp"

namespace {

using namespace scribola_doc;
using line_dash::DashStyle;
using line_dash::LineDash;
using props::Rgb;

// NaN never compares equal to anything, itself included, so an expected finite value below also
// proves that the NaN put in did not leak through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A preset's lengths are multiples of the width after it is clamped: dashDot is 4, 3, 1, 3, so
// width 2 gives 8, 6, 2, 6. In custom pairs 100000 stands for one width, so {100000, 50000} at
// width 2 gives 2 and 1.
TEST(LineDash, PatternsScaleWithTheClampedWidth) {
    struct Case {
        const char* what;
        LineDash dash;
        float width;
        std::vector<float> want;
    };
    const Case cases[] = {
        {"solid", LineDash{}, 2, {}},
        {"dashDot at 2", LineDash::of(DashStyle::DashDot), 2, {8, 6, 2, 6}},
        {"thin lines count as 0.25", LineDash::of(DashStyle::Dot), 0.1f, {0.25f, 0.75f}},
        {"no width counts as 0.75", LineDash::of(DashStyle::SystemDash), kNaN, {2.25f, 0.75f}},
        {"long dash dot dot", LineDash::of(DashStyle::LongDashDotDot), 1, {8, 3, 1, 3, 1, 3}},
        {"custom pairs", LineDash::custom_of({{100000, 50000}}), 2, {2, 1}},
        {"a zero length is the least", LineDash::custom_of({{0, 100000}}), 1, {0.01f, 1}},
        {"empty custom is solid", LineDash::custom_of({}), 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = c.dash.pattern(c.width);
        // Must stop the test on a mismatch, because the loop below indexes both lists by the size
        // of the first.
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], c.want[i]);
    }
    // The pattern is capped: 70 pairs would give 140 lengths, but only 64 pairs, or 128 lengths,
    // come out.
    std::vector<line_dash::DashPair> many(70, {100000, 100000});
    EXPECT_EQ(LineDash::custom_of(many).pattern(1).size(), 128u);
}

// Matching is case-sensitive, and a name that isn't recognised falls back to Solid instead of
// failing.
TEST(LineDash, FileNamesMatchExactly) {
    EXPECT_EQ(LineDash::from_ooxml("lgDashDot").style, DashStyle::LongDashDot);
    EXPECT_EQ(LineDash::from_ooxml("sysDot").style, DashStyle::SystemDot);
    EXPECT_EQ(LineDash::from_ooxml("lgdash").style, DashStyle::Solid);
    EXPECT_EQ(LineDash::from_ooxml("custom").style, DashStyle::Solid);
}

TEST(ShapeExtra, EmptyOnlyWhenEveryFieldIsAtItsDefault) {
    EXPECT_TRUE(connector::ShapeExtra{}.is_empty());
    connector::ShapeExtra round;
    round.cap = line_dash::LineCap::Round;
    EXPECT_FALSE(round.is_empty());
    connector::ShapeExtra glued;
    glued.end = connector::ConnEnd{3, 0};
    EXPECT_FALSE(glued.is_empty());
    connector::ShapeExtra dashed;
    // An empty custom dash draws as solid, yet it differs from the default dash, so the record
    // still counts as set.
    dashed.dash = LineDash::custom_of({});
    EXPECT_FALSE(dashed.is_empty());
    EXPECT_TRUE(effects::ShapeEffects{}.is_empty());
}

TEST(Connector, SegmentsOfTheThreeConnectorKinds) {
    using graphic::PathSeg;
    using graphic::ShapeKind;
    // A kind that is not a connector yields no value at all, which callers can tell from an empty
    // path.
    EXPECT_FALSE(connector::connector_segs(ShapeKind::Ellipse, 10, 10));
    auto elbow = connector::connector_segs(ShapeKind::ElbowConnector, 80, 20);
    ASSERT_TRUE(elbow);
    // The elbow turns at half the width, 80 / 2 = 40, and runs the full height there.
    EXPECT_EQ(*elbow, (std::vector<PathSeg>{{PathSeg::Move{0, 0}},
                                            {PathSeg::Line{40, 0}},
                                            {PathSeg::Line{40, 20}},
                                            {PathSeg::Line{80, 20}}}));
    auto curved = connector::connector_segs(ShapeKind::CurvedConnector, kNaN, 10);
    ASSERT_TRUE(curved);
    // The NaN width is taken as 0, so each x collapses to 0 while the height of 10 is kept.
    EXPECT_EQ(curved->back(), (PathSeg{PathSeg::Cubic{0, 0, 0, 10, 0, 10}}));
    auto straight = connector::connector_segs(ShapeKind::StraightConnector, 5, 6);
    EXPECT_EQ(straight->back(), (PathSeg{PathSeg::Line{5, 6}}));
}

TEST(Freeform, PlacedScalesIntoTheBox) {
    freeform::Freeform f;
    f.w = 0; // no own width: scale 1 across
    f.h = 10;
    f.paths = {{{{1, 2}, {3, 10}}, true}, {{}, false}};
    // Across, the scale is 1, so x is 100 + 1 and 100 + 3, and the box width 50 has no effect.
    // Down, it is 40 / 10 = 4, so y is 200 + 2 * 4 = 208 and 200 + 10 * 4 = 240. The path without
    // points keeps its place in the result.
    const auto placed = f.placed(100, 200, 50, 40);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].pts, (std::vector<freeform::FreePoint>{{101, 208}, {103, 240}}));
    EXPECT_TRUE(placed[0].closed);
    EXPECT_TRUE(placed[1].pts.empty());
    EXPECT_EQ(freeform::Freeform{}.alpha, 1.0f);
}

// Wraps the gradient in a shared pointer to const, the alternative at index 1 of the fill's kind,
// which the tests read back with std::get<1>.
fill::Fill gradient_fill(fill::Gradient g) {
    fill::Fill f;
    f.kind = std::make_shared<const fill::Gradient>(std::move(g));
    return f;
}

TEST(Fill, SanitizedBringsEveryNumberIntoRange) {
    fill::Fill solid;
    solid.kind = fill::SolidFill{Rgb{1, 2, 3}, kNaN};
    EXPECT_EQ(solid.sanitized(), (fill::Fill{fill::SolidFill{Rgb{1, 2, 3}, 0}}));

    // A gradient without stops has nothing to draw, so the result is no fill.
    EXPECT_FALSE(gradient_fill({}).sanitized());

    fill::Gradient one;
    one.stops = {{50, Rgb{9, 9, 9}, 150}};
    // A single stop can't form a gradient and becomes a solid fill of its colour, with 150 clamped
    // to 100.
    EXPECT_EQ(gradient_fill(one).sanitized(), (fill::Fill{fill::SolidFill{Rgb{9, 9, 9}, 100}}));

    fill::Gradient many;
    // Positions run downwards from 100 and red holds the insertion index, so the checks can tell
    // where each stop landed after sorting.
    for (int i = 0; i < 12; ++i)
        many.stops.push_back({float(100 - i), Rgb{std::uint8_t(i), 0, 0}, 0});
    many.stops[0].pos = 150;
    many.stops[1].pos = -5;
    many.stops[2].pos = kNaN;
    many.kind.kind = fill::LinearGradient{-90, true};
    many.tile = fill::Insets{-2000, kNaN, 0, 2000};
    auto g = gradient_fill(many).sanitized();
    ASSERT_TRUE(g);
    const auto& out = *std::get<1>(g->kind);
    // Twelve stops are cut to ten, but not by keeping the first ten in sorted order: that would
    // end at position 96 and lose the final stop at 100, which the checks on back() require.
    ASSERT_EQ(out.stops.size(), 10u);
    // -5 and NaN both become 0 and keep their order; 150 becomes 100.
    EXPECT_EQ(out.stops[0].color.r, 1);
    EXPECT_EQ(out.stops[1].color.r, 2);
    EXPECT_EQ(out.stops.back().pos, 100);
    EXPECT_EQ(out.stops.back().color.r, 0);
    EXPECT_EQ(std::get<fill::LinearGradient>(out.kind.kind).angle, 270);
    EXPECT_EQ(*out.tile, (fill::Insets{-1000, 0, 0, 1000}));

    // Angles wrap into 0 up to but not including 360. Adding 360 to -1e-6f rounds to exactly 360
    // in float, so that case must still come out as 0.
    for (auto [in, want] : {std::pair{360.0f, 0.0f}, {725.0f, 5.0f}, {-1e-6f, 0.0f}}) {
        fill::Gradient two;
        // Two stops are the least that keep this a gradient; with one, the result would be solid
        // and std::get<1> would throw.
        two.stops = {{0, Rgb{}, 0}, {100, Rgb{}, 0}};
        two.kind.kind = fill::LinearGradient{in, false};
        auto s = gradient_fill(two).sanitized();
        EXPECT_EQ(std::get<fill::LinearGradient>(std::get<1>(s->kind)->kind.kind).angle, want)
            << in;
    }
}

TEST(Graphic, SharedPartsCompareByContent) {
    graphic::Graphic a;
    a.kind = graphic::GraphicKind::Diagram;
    a.smart_art = smart_art::SmartArtSpec{smart_art::SmartArtLayout::Venn, {{"A", 0}}, {}};
    graphic::Graphic b = a;
    // A newly built spec with the same content replaces the copied one, so equality can't rest on
    // both sides sharing one object.
    b.smart_art = smart_art::SmartArtSpec{smart_art::SmartArtLayout::Venn, {{"A", 0}}, {}};
    EXPECT_EQ(a, b);
    // Only this part changes, so the inequality must come from it.
    b.smart_art = {};
    EXPECT_NE(a, b);
    EXPECT_EQ(graphic::GraphicItem{}.item.index(), 0u);
    EXPECT_EQ(std::get<0>(graphic::GraphicItem{}.item).kind, graphic::ShapeKind::Rectangle);
    EXPECT_EQ(graphic::GraphicItem::Text{}.align, graphic::TextAlign::Center);
}

} // namespace
