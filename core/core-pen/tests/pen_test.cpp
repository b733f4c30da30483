#include "core_pen/pen.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using core_pen::Knot;
using core_pen::Stroke;

Stroke line_stroke(float x0, float x1, int profile, float pause = 0, float speed = 1) {
    Stroke s;
    s.knots = {{x0, 0, 0, 0}, {x1, 0, 0, 0}};
    s.profile = profile;
    s.width = 1.3f;
    s.pause = pause;
    s.speed = speed;
    return s;
}

TEST(PenCurves, StraightChordPutsControlsAtThirdsAndCornersTurn) {
    auto straight = core_pen::curves({{0, 0, 0, 0}, {3, 0, 0, 0}});
    ASSERT_EQ(straight.size(), 1u);
    EXPECT_NEAR(straight[0].p1.x, 1, 1e-5);
    EXPECT_NEAR(straight[0].p2.x, 2, 1e-5);
    EXPECT_NEAR(straight[0].p1.y, 0, 1e-5);

    // Arrives travelling right, leaves travelling up.
    auto corner = core_pen::curves({{0, 0, 0, 0}, {1, 0, 0, 90}, {1, 1, 90, 90}});
    ASSERT_EQ(corner.size(), 2u);
    EXPECT_NEAR(corner[0].p3.y - corner[0].p2.y, 0, 1e-5);
    EXPECT_GT(corner[0].p3.x - corner[0].p2.x, 0);
    EXPECT_NEAR(corner[1].p1.x - corner[1].p0.x, 0, 1e-5);
    EXPECT_GT(corner[1].p1.y - corner[1].p0.y, 0);

    EXPECT_TRUE(core_pen::curves({{0, 0, 0, 0}}).empty());
}

TEST(PenSample, ShortSegmentGivesItsEndsAndLongOnesAreEvenlySpaced) {
    auto tiny = core_pen::sample(core_pen::curves({{0, 0, 0, 0}, {0.3f, 0, 0, 0}}), 0.4f);
    ASSERT_EQ(tiny.size(), 2u);
    EXPECT_NEAR(tiny[1].x, 0.3f, 1e-5);

    // Two segments share their joint point once.
    auto two = core_pen::sample(core_pen::curves({{0, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}}), 0.4f);
    ASSERT_EQ(two.size(), 11u);
    for (std::size_t i = 1; i < two.size(); ++i)
        EXPECT_NEAR(two[i].x - two[i - 1].x, 0.4f, 1e-4) << i;
}

TEST(PenPace, StraightLineRunsAtFullSpeedBetweenTheEases) {
    EXPECT_EQ(core_pen::pace({{1, 1}}, 30, 26), std::vector<float>{0});
    std::vector<core_pen::Point> line;
    for (int i = 0; i <= 400; ++i)
        line.push_back({float(i) * 0.5f, 0});
    auto t = core_pen::pace(line, 30, 26);
    const float full = std::cbrt(60.0f);
    // Far from both ends the pen moves 0.5 units at full speed per step.
    EXPECT_NEAR(t[200] - t[199], 0.5f / full, 1e-4);
    // Near the ends it is slower, and times never run backwards.
    EXPECT_GT(t[1] - t[0], 2.0f * (t[200] - t[199]));
    EXPECT_GT(t[400] - t[399], 2.0f * (t[200] - t[199]));
    for (std::size_t i = 1; i < t.size(); ++i)
        ASSERT_GE(t[i], t[i - 1]);
}

TEST(PenWriting, ProfilesClockAndExtent) {
    core_pen::Sheet sheet{320, 104, 25, 0, 54};
    Stroke single;
    single.knots = {{1, 1, 0, 0}};
    single.pause = 0.5f;
    std::vector<Stroke> strokes = {line_stroke(0, 2, 2), line_stroke(2, 4, 3, 0.1f, 2),
                                   single, line_stroke(4, 6, 0, 0.2f)};
    core_pen::Writing w(sheet, strokes, 4, 3.0f, 0, 6);

    // Centred: design 0..6 at scale 25 is 150 wide around x = 160.
    EXPECT_NEAR(w.left, 85, 1e-3);
    EXPECT_NEAR(w.right, 235, 1e-3);
    EXPECT_NEAR(w.strokes[0].ink.front().y, 54, 1e-4);

    // Profile 2 runs from 1.35 to 0.45; profile 3 is the stroke's width.
    EXPECT_NEAR(w.strokes[0].ink.front().weight, 1.35f, 1e-5);
    EXPECT_NEAR(w.strokes[0].ink.back().weight, 0.45f, 1e-5);
    for (auto &p : w.strokes[1].ink)
        EXPECT_FLOAT_EQ(p.weight, 1.3f);

    // A one-knot stroke has no ink but still rests.
    EXPECT_TRUE(w.strokes[2].ink.empty());
    EXPECT_TRUE(w.strokes[2].times.empty());

    // All strokes lead: drawing takes the duration, plus every pause.
    EXPECT_NEAR(w.end, 3.0f + 0.1f + 0.5f + 0.2f, 1e-4);
    EXPECT_FLOAT_EQ(w.word_end, w.end);
    EXPECT_NEAR(w.strokes[3].times.front(), w.strokes[1].times.back() + 0.5f + 0.2f, 1e-5);
    // The faster stroke takes half the time of an equal one at speed 1.
    float first = w.strokes[0].times.back() - w.strokes[0].times.front();
    float second = w.strokes[1].times.back() - w.strokes[1].times.front();
    EXPECT_NEAR(second * 2, first, 1e-4);

    // With one lead stroke, it alone takes the duration and marks the word's end.
    core_pen::Writing one(sheet, strokes, 1, 1.0f, 0, 6);
    EXPECT_NEAR(one.word_end, 1.0f, 1e-5);
    EXPECT_NEAR(one.end, 1.0f + 0.1f + 0.5f + 0.5f + 0.2f + 1.0f, 1e-4);
}

TEST(PenUpto, CutsAtTheMomentWithOneInterpolatedPoint) {
    std::vector<core_pen::Ink> ink = {{0, 0, 1}, {10, 0, 2}, {20, 0, 3}};
    std::vector<float> times = {1, 2, 4};
    struct Case {
        float moment;
        std::size_t count;
        float last_x, last_weight;
    } cases[] = {
        {0.5f, 0, 0, 0},     // before the first point
        {1.0f, 1, 0, 1},     // exactly at a point: no extra point
        {1.5f, 2, 5, 1.5f},  // half way to the second point
        {3.0f, 3, 15, 2.5f}, // half way to the third
        {4.0f, 3, 20, 3},    // the whole stroke
        {9.0f, 3, 20, 3},
    };
    for (const Case &c : cases) {
        TEST_ROW(cases, c);
        auto cut = core_pen::upto(ink, times, c.moment);
        ASSERT_EQ(cut.size(), c.count) << c.moment;
        if (c.count) {
            EXPECT_FLOAT_EQ(cut.back().x, c.last_x) << c.moment;
            EXPECT_FLOAT_EQ(cut.back().weight, c.last_weight) << c.moment;
        }
    }
}

} // namespace
