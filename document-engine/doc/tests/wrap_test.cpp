#include "scribola_doc/box_budget.hpp"
#include "scribola_doc/wrap.hpp"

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
