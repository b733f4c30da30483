// The lasso's point rule and its sampled count.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scribola_engine/lasso.hpp"

namespace draw = scribola_engine::cmd::draw;
using draw::LoopPoint;

namespace lasso_tests {

// The first corner is not repeated: the edge from (0, 10) back to (0, 0) is implied.
const std::vector<LoopPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// The square holds x and y from 0 up to, but not including, 10. By that rule a point on an edge
// shared with a neighbour is counted once.
TEST(Lasso, SquareEdgesAtTheSmallerSideAreInsideTheLargerOutside) {
    struct Case {
        LoopPoint p;
        bool in;
    };
    // The point at -0.001 shows that edges have no tolerance.
    const Case cases[] = {
        {{5, 5}, true},   {{0, 5}, true},    {{5, 0}, true},    {{0, 0}, true},
        {{10, 5}, false}, {{5, 10}, false},  {{10, 0}, false},  {{0, 10}, false},
        {{10, 10}, false}, {{15, 5}, false}, {{-1, 5}, false},  {{5, -0.001f}, false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(draw::inside_loop(c.p, square), c.in) << c.p.first << "," << c.p.second;
    }
}

TEST(Lasso, NotANumberAndEmptyLoopsHoldNothing) {
    const float nan = std::nanf("");
    // Each coordinate is tried on its own, since comparisons with NaN are false whichever side it
    // stands on.
    EXPECT_FALSE(draw::inside_loop({5, nan}, square));
    EXPECT_FALSE(draw::inside_loop({nan, 5}, square));
    EXPECT_FALSE(draw::inside_loop({5, 5}, {}));
    // A concave loop: the notch of a U is outside, its arms inside.
    const std::vector<LoopPoint> u{{0, 0}, {3, 0}, {3, 8}, {7, 8}, {7, 0}, {10, 0}, {10, 10}, {0, 10}};
    // To the right of (5, 4) lie the edges at x 7 and 10, an even number, so it is outside; (1, 4)
    // has three and (8, 4) one, both odd.
    EXPECT_FALSE(draw::inside_loop({5, 4}, u));
    EXPECT_TRUE(draw::inside_loop({1, 4}, u));
    EXPECT_TRUE(draw::inside_loop({8, 4}, u));
    EXPECT_TRUE(draw::inside_loop({5, 9}, u));
}

TEST(Lasso, CountVisitsEveryStepthPoint) {
    // 100 points, the even ones inside: a step of 2 visits 50, all inside.
    std::vector<LoopPoint> pts;
    // Even indexes get (5, 5), inside the square, and odd ones (20, 5), outside.
    for (int i = 0; i < 100; ++i)
        pts.push_back(i % 2 == 0 ? LoopPoint{5, 5} : LoopPoint{20, 5});
    auto c = draw::count_inside_loop(pts, 2, square);
    EXPECT_EQ(c.visited, 50u);
    EXPECT_EQ(c.inside, 50u);
    c = draw::count_inside_loop(pts, 1, square);
    EXPECT_EQ(c.visited, 100u);
    EXPECT_EQ(c.inside, 50u);
    // 65 points with a step of 2: 0, 2, ..., 64.
    pts.resize(65);
    // The last index, 64, is visited too: 64 / 2 + 1 = 33.
    c = draw::count_inside_loop(pts, 2, square);
    EXPECT_EQ(c.visited, 33u);
    EXPECT_EQ(c.inside, 33u);
    // No points give zero counts.
    c = draw::count_inside_loop({}, 3, square);
    EXPECT_EQ(c.visited, 0u);
    EXPECT_EQ(c.inside, 0u);
}

} // namespace lasso_tests
