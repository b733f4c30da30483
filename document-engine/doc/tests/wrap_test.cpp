#include "scribola_doc/box_budget.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/wrap.hpp"

#include <cmath>

#include <gtest/gtest.h>

using scribola_doc::BoxBudget;
using scribola_doc::wrap::IPoint;
using scribola_doc::wrap::convex_hull;
using scribola_doc::wrap::simplify_convex;

TEST(ConvexHull, CornersFromTheSmallestPointWithoutInnerCollinearOrRepeatedPoints) {
    const std::vector<IPoint> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    std::vector<IPoint> scrambled = {{2, 2}, {1, 1}, {0, 2}, {1, 0}, {2, 0}, {0, 0}, {2, 2}, {0, 1}};
    EXPECT_EQ(convex_hull(scrambled), square);
    EXPECT_EQ(convex_hull({{5, 5}}), (std::vector<IPoint>{{5, 5}}));
    EXPECT_EQ(convex_hull({{3, 1}, {1, 1}, {3, 1}}), (std::vector<IPoint>{{1, 1}, {3, 1}}));
    // Far-apart points overflow 32-bit products.
    const std::vector<IPoint> big = {{-86400, -86400}, {86400, -86400}, {86400, 86400}, {-86400, 86400}};
    EXPECT_EQ(convex_hull({big[2], big[0], {0, 0}, big[3], big[1]}), big);
}

TEST(SimplifyConvex, DropsTheFlattestCornerFirstAndKeepsAtLeastThree) {
    // (5,-1) lies nearly on the edge from (0,0) to (10,0): it goes first.
    std::vector<IPoint> poly = {{0, 0}, {5, -1}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(simplify_convex(poly, 4), (std::vector<IPoint>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    // A square's corners tie: the earliest goes; the target never falls below 3.
    EXPECT_EQ(simplify_convex({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 1),
              (std::vector<IPoint>{{2, 0}, {2, 2}, {0, 2}}));
    EXPECT_EQ(simplify_convex(poly, 64), poly);
}

TEST(BoxBudget, RefusesRepeatsDepthBeyondFourAndMoreThan64NestedEntries) {
    BoxBudget b;
    EXPECT_TRUE(b.enter(1));
    EXPECT_FALSE(b.enter(1)); // a box inside itself
    EXPECT_TRUE(b.enter(2));
    EXPECT_TRUE(b.enter(3));
    EXPECT_TRUE(b.enter(4));
    EXPECT_FALSE(b.enter(5)); // fifth level
    EXPECT_EQ(b.stack.size(), 4u);
    b.leave(), b.leave(), b.leave();
    // 3 nested entries so far; 61 more are admitted, the next is refused.
    for (std::uint32_t i = 0; i < 61; ++i) {
        ASSERT_TRUE(b.enter(100 + i)) << i;
        b.leave();
    }
    EXPECT_FALSE(b.enter(500));
    b.leave();
    EXPECT_TRUE(b.stack.empty());
    // A new outermost box starts a new count.
    EXPECT_TRUE(b.enter(500));
    EXPECT_TRUE(b.enter(501));
    EXPECT_EQ(b.entered, 4u + 61u + 2u);
}

TEST(WrapText, FileNamesIgnoreSpaceAndCase) {
    using scribola_doc::wrap::WrapText;
    using scribola_doc::wrap::wrap_text_from_ooxml;
    EXPECT_EQ(wrap_text_from_ooxml(" BOTH "), WrapText::BothSides);
    EXPECT_EQ(wrap_text_from_ooxml("bothSides"), WrapText::BothSides);
    EXPECT_EQ(wrap_text_from_ooxml("Largest"), WrapText::Largest);
    EXPECT_EQ(wrap_text_from_ooxml("\tright\n"), WrapText::Right);
    // Any Unicode white space around the name, not only ASCII.
    EXPECT_EQ(wrap_text_from_ooxml("\u00A0both\u3000"), WrapText::BothSides);
    EXPECT_EQ(wrap_text_from_ooxml("none"), std::nullopt);
    EXPECT_EQ(wrap_text_from_ooxml("  "), std::nullopt);
}

TEST(WrapPolygon, FromUnitScalesRoundsClampsAndCaps) {
    using scribola_doc::wrap::WrapPolygon;
    auto p = WrapPolygon::from_unit(true, {{0, 0}, {1, 0}, {1, 1}});
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->edited);
    EXPECT_EQ(p->points, (std::vector<IPoint>{{0, 0}, {21600, 0}, {21600, 21600}}));
    // Four box sizes either way at most.
    auto q = WrapPolygon::from_unit(false, {{5, -5}, {-0.75f, 0.25f}, {0, 1}});
    ASSERT_TRUE(q);
    EXPECT_EQ(q->points, (std::vector<IPoint>{{86400, -86400}, {-16200, 5400}, {0, 21600}}));
    // Points that are not finite are skipped: two left are no outline.
    EXPECT_FALSE(WrapPolygon::from_unit(false, {{0, 0}, {1, 1}, {NAN, 0}, {0, INFINITY}}));
    std::vector<std::pair<float, float>> many(2000, {0.25f, 0.25f});
    EXPECT_EQ(WrapPolygon::from_unit(false, many)->points.size(), 1024u);
}

TEST(FloatSpin, TurnReducedIntoOneCircle) {
    using scribola_doc::para::Float;
    const struct {
        float rot, want;
    } cases[] = {{0, 0}, {-0.0f, 0}, {90, 90}, {360, 0}, {725, 5}, {-90, 270},
                 {-1e-9f, 0}, {NAN, 0}, {INFINITY, 0}};
    for (const auto& c : cases) {
        Float f;
        f.rot = c.rot;
        f.flip_v = true;
        const auto s = f.spin();
        EXPECT_EQ(s.angle, c.want) << c.rot;
        EXPECT_FALSE(std::signbit(s.angle)) << c.rot;
        EXPECT_FALSE(s.flip_h);
        EXPECT_TRUE(s.flip_v);
    }
}
