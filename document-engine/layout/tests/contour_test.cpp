/*
 * Checks how wrap contours are built and queried, and how the free stretches of a text line are
 * found beside obstacles. Contour::make turns points into a wrap box and a contour whose points
 * are relative to that box, and occupied() then gives the x intervals the contour covers within a
 * y band. free_spans() takes obstacles out of a line's x range and reports the line as blocked,
 * with the next y to try, when no usable stretch is left. mirrored() flips one obstacle, its side
 * and its contour within a given width.
 */
#include "scribola_layout/contour.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace scribola_layout::contour;

namespace {

// Keeps only the contour and drops the box. The shapes here start at (0, 0), so without a distance
// their box coordinates equal the input.
ContourRef poly(std::vector<Point> pts, bool through, float dist = 0) {
    return Contour::make(pts, through, dist, 0, 0).contour;
}

// A U opening upward: prongs at x 0..10 and 30..40, joined below y 30.
const std::vector<Point> u_shape = {{0, 0},   {10, 0},  {10, 30}, {30, 30},
                                    {30, 0},  {40, 0},  {40, 40}, {0, 40}};

// As the cases below show, side 0 leaves both sides to text, 1 the left, 2 the right and 3 the
// wider one.
WrapObstacle rect(float l, float t, float r, float b, std::uint8_t side = 0) {
    WrapObstacle o;
    o.left = l, o.top = t, o.right = r, o.bottom = b, o.side = side;
    return o;
}

} // namespace

TEST(Contour, BuildsTheWrapBoxAndSanitisesItsInput) {
    auto box = Contour::make({{10, 20}, {50, 20}, {30, 60}}, false, 2000, -5, NAN);
    ASSERT_TRUE(box.contour);
    EXPECT_EQ(box.contour->dist, 1584.0f);
    EXPECT_EQ(box.contour->dist_top, 0.0f);
    EXPECT_EQ(box.contour->dist_bottom, 0.0f);
    EXPECT_FLOAT_EQ(box.x, 10 - 1584.0f);
    EXPECT_FLOAT_EQ(box.y, 20);
    EXPECT_FLOAT_EQ(box.w, 40 + 2 * 1584.0f);
    EXPECT_FLOAT_EQ(box.h, 40);
    EXPECT_EQ(box.contour->points[0], (Point{1584, 0}));

    // Non-finite points are skipped; only the first 1024 kept points count.
    std::vector<Point> many;
    many.push_back({NAN, 1});
    // The NAN point before these takes no place among the 1024, so the kept y values run from 0 to
    // 1023.
    for (int i = 0; i < 1500; ++i) many.push_back({float(i % 37), float(i)});
    auto big = Contour::make(many, true, 0, 0, 0);
    ASSERT_TRUE(big.contour);
    EXPECT_EQ(big.contour->points.size(), max_points);
    EXPECT_FLOAT_EQ(big.h, 1023);

    // Two finite points remain, too few for a contour.
    EXPECT_FALSE(Contour::make({{0, 0}, {1, 1}, {INFINITY, 2}}, false, 0, 0, 0).contour);
    // The key follows the content.
    EXPECT_EQ(poly(u_shape, true)->key, poly(u_shape, true)->key);
    EXPECT_NE(poly(u_shape, true)->key, poly(u_shape, false)->key);
}

TEST(Contour, OccupiedIntervalsOfABand) {
    // A triangle whose horizontal base lies inside the band: its whole extent.
    auto tri = poly({{20, 0}, {40, 40}, {0, 40}}, false);
    // The slanted sides alone would give 2.5 to 37.5 at y 35; the base at y 40 widens that to 0 to
    // 40.
    EXPECT_EQ(tri->occupied(35, 45), (std::vector<Interval>{{0, 40}}));
    // Between the prongs of a U: two intervals when text runs through, one when tight.
    EXPECT_EQ(poly(u_shape, true)->occupied(5, 15), (std::vector<Interval>{{0, 10}, {30, 40}}));
    EXPECT_EQ(poly(u_shape, false)->occupied(5, 15), (std::vector<Interval>{{0, 40}}));
    // The left/right distance moves the points into the box and widens each interval.
    EXPECT_EQ(poly(u_shape, true, 3)->occupied(5, 15), (std::vector<Interval>{{0, 16}, {30, 46}}));
    // Gaps under 0.01 pt close.
    auto close = poly({{0, 0}, {10, 0}, {10, 30}, {10.005f, 30}, {10.005f, 0}, {20, 0}, {20, 40}, {0, 40}},
                      true);
    EXPECT_EQ(close->occupied(5, 15).size(), 1u);
    auto apart = poly({{0, 0}, {10, 0}, {10, 30}, {10.02f, 30}, {10.02f, 0}, {20, 0}, {20, 40}, {0, 40}},
                      true);
    EXPECT_EQ(apart->occupied(5, 15).size(), 2u);
    // Bands outside, inverted or not finite occupy nothing.
    EXPECT_TRUE(tri->occupied(50, 60).empty());
    EXPECT_TRUE(tri->occupied(10, 5).empty());
    EXPECT_TRUE(tri->occupied(NAN, 5).empty());
}

TEST(FreeSpans, SubtractsObstaclesAndDropsNarrowSpans) {
    struct Case {
        const char *name;
        std::vector<WrapObstacle> obstacles;
        float xs, xr;
        std::vector<Interval> spans;
        bool blocked;
        float next_y;
    };
    WrapObstacle top_bottom = rect(0, 0, 10, 50);
    top_bottom.no_beside = 1;
    const std::vector<Case> cases = {
        {"no obstacle, narrow line", {}, 0, 15, {{0, 15}}, false, 0},
        {"centred object", {rect(100, 0, 200, 40)}, 0, 300, {{0, 100}, {200, 300}}, false, 0},
        {"20 pt left over", {rect(20, 0, 300, 40)}, 0, 300, {{0, 20}}, false, 0},
        {"19.99 pt left over", {rect(19.99f, 0, 300, 40)}, 0, 300, {}, true, 40},
        {"covering the width", {rect(-5, 0, 305, 40), rect(-5, 0, 305, 70)}, 0, 300, {}, true, 40},
        {"text only on the right", {rect(100, 0, 200, 40, 2)}, 0, 300, {{200, 300}}, false, 0},
        {"text only on the left", {rect(100, 0, 200, 40, 1)}, 0, 300, {{0, 100}}, false, 0},
        {"largest, a tie goes left", {rect(100, 0, 200, 40, 3)}, 0, 300, {{0, 100}}, false, 0},
        {"largest, more room right", {rect(50, 0, 150, 40, 3)}, 0, 300, {{150, 300}}, false, 0},
        {"top and bottom", {top_bottom, rect(0, 0, 10, 80)}, 0, 300, {}, true, 50},
        {"object below the band", {rect(100, 12, 200, 40)}, 0, 300, {{0, 300}}, false, 0},
        {"object beside the line", {rect(300, 0, 400, 40)}, 0, 300, {{0, 300}}, false, 0},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        // The band is y 0 to 12. When blocked, next_y is the nearest bottom: 40 out of 40 and 70.
        // A no_beside obstacle blocks the line even with 290 pt free next to it.
        auto r = free_spans(c.obstacles, 0, 12, 12, c.xs, c.xr);
        EXPECT_EQ(r.spans, c.spans) << c.name;
        EXPECT_EQ(r.blocked, c.blocked) << c.name;
        if (c.blocked) {
            EXPECT_EQ(r.next_y, c.next_y) << c.name;
        }
    }
    // An exactly probed obstacle counts from a band that just touches its top.
    WrapObstacle exact = rect(0, 12, 300, 40);
    exact.exact_probe = 1;
    EXPECT_TRUE(free_spans({exact}, 0, 12, 12, 0, 300).blocked);
    EXPECT_FALSE(free_spans({rect(0, 12, 300, 40)}, 0, 12, 12, 0, 300).blocked);
}

TEST(FreeSpans, MirroringSwapsSidesAndFlipsTheContour) {
    WrapObstacle o = rect(10, 0, 50, 40, 1);
    o.contour = poly({{0, 0}, {40, 0}, {0, 40}}, false);
    // In a width of 300 the edges 10 and 50 become 290 and 250, so left and right trade places.
    // The contour flips within its own 40 pt width: (40, 0) lands on (0, 0).
    auto m = mirrored(o, 300);
    EXPECT_EQ(m.left, 250);
    EXPECT_EQ(m.right, 290);
    EXPECT_EQ(m.side, 2);
    EXPECT_EQ(m.contour->points[1], (Point{0, 0}));
    EXPECT_EQ(m.contour->occupied(0, 1), (std::vector<Interval>{{0, 40}}));
    EXPECT_NE(m.contour->key, o.contour->key);
    EXPECT_EQ(mirrored(rect(0, 0, 1, 1, 3), 10).side, 3);
}
