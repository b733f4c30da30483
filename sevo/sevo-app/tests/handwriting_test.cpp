// The handwriting painter: triangles of the broad-nib pen, the fading ink,
// the busy orbit, and the picture through the headless window.
#include "sevo_app/vstup/handwriting.hpp"

#include "core_kit/kit_theme.hpp"
#include "gui/canvas.hpp"
#include "gui/div.hpp"
#include "gui/headless.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

namespace views = sevo_app::views;
namespace vstup = sevo_app::vstup;
using core_pen::Ink;
using views::InkTriangles;

constexpr float PI = std::numbers::pi_v<float>;
// The two inks differ clearly in their green value, 116 against 28 of 255, so tests tell a fresh
// stroke from a faded one by it.
const core_kit::Rgba GREEN{0x5F / 255.f, 0x74 / 255.f, 0x34 / 255.f, 1};
const core_kit::Rgba DARK{0x1D / 255.f, 0x1C / 255.f, 0x1D / 255.f, 1};

struct Fill {
    InkTriangles triangles;
    core_kit::Rgba colour;
};

// Runs draw_handwriting with a callback that copies each fill as it arrives. The list keeps the
// drawing order, so back() is the fill drawn last and the size is the number of fills.
std::vector<Fill> fills_of(const vstup::HandwritingFrame &frame, float scale_factor = 1) {
    std::vector<Fill> out;
    vstup::draw_handwriting(frame, scale_factor,
                            [&](const InkTriangles &t, const core_kit::Rgba &c) { out.push_back({t, c}); });
    return out;
}

TEST(InkArc, FanCountsAndEdgeDistances) {
    struct Case {
        float sweep, r0, r1;
        std::size_t triangles;
    } cases[] = {
        {2 * PI, 0, 0, 0},        // no radius: nothing
        {0.1f, 1, 1, 3},          // at least three
        {PI, 2, 2, 12},           // ceil(pi * 2.5 * 1.5) = 12
        {2 * PI, 10, 10, 32},     // at most 32
    };
    // The expected counts follow ceil(sweep * (radius + feather) * 1.5), held between 3 and 32.
    // For example 0.1 * 1.5 * 1.5 rounds up to 1 and is raised to 3, while 2 pi * 10.5 * 1.5 is
    // about 99 and is cut to 32. The row without a radius gives an empty list, so the vertex
    // checks below don't run for it.
    for (const Case &c : cases) {
        TEST_ROW(cases, c);
        InkTriangles t;
        views::push_arc(t, {5, 5}, {1, 0}, c.sweep, c.r0, c.r1, 0.5f);
        ASSERT_EQ(t.size(), c.triangles * 3) << c.sweep;
        for (std::size_t i = 0; i < t.size(); i += 3) {
            // d is the distance left to the edge of the ink. With radius 2 it falls from 2 at the
            // centre to -0.5 at 2.5 away, so it crosses zero exactly at the radius. Both radii of
            // a row are equal, which is why one expectation fits the whole rim.
            EXPECT_FLOAT_EQ(t[i].d, c.r0) << "centre carries the radius";
            EXPECT_FLOAT_EQ(t[i + 1].d, -0.5f);
            EXPECT_NEAR(std::hypot(t[i + 1].x - 5, t[i + 1].y - 5), c.r0 + 0.5f, 1e-4);
        }
    }
}

TEST(PenStroke, JoinsOnlyAtSharpTurnsOnTheOuterSide) {
    // One sample is a full disc.
    InkTriangles disc;
    vstup::push_pen_stroke(disc, {{10, 10, 1}}, 1, 3, 28, 0.5f);
    ASSERT_FALSE(disc.empty());
    EXPECT_FLOAT_EQ(disc[0].d, 1.5f);

    // Two segments and two half-disc caps, with and without a join.
    std::vector<Ink> gentle = {{0, 0, 1}, {10, 0, 1}, {20, 3, 1}};  // dot about 0.96
    // The dot product of the two directions is 0 here, against about 0.96 for the gentle bend, so
    // the pair lies on either side of the join's threshold.
    std::vector<Ink> sharp = {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}};  // a right angle
    // After the eight triangles of the two segments: a join fan around the
    // inner point, or straight away the start cap around the first point.
    auto after_segments = [](const std::vector<Ink> &samples) {
        InkTriangles t;
        vstup::push_pen_stroke(t, samples, 1, 3, 28, 0.5f);
        // Each segment takes four triangles, so vertex 24 is the first one after both. A fan
        // starts with its centre, so this point tells which fan comes next: (10, 0) is the join,
        // (0, 0) the start cap. The check relies on segments being pushed before joins, and joins
        // before caps.
        return std::pair{t[8 * 3].x, t[8 * 3].y};
    };
    EXPECT_EQ(after_segments(gentle), (std::pair{0.0f, 0.0f}));
    EXPECT_EQ(after_segments(sharp), (std::pair{10.0f, 0.0f}));

    // A full reversal: the join is a half disc ahead of the turning point.
    InkTriangles back;
    std::vector<Ink> reverse = {{0, 0, 1}, {10, 0, 1}, {0, 0.0f, 1}};
    vstup::push_pen_stroke(back, reverse, 1, 3, 28, 0.5f);
    const std::size_t join_start = 8 * 3;
    bool ahead = true;
    std::size_t fan = 0;
    // Walks the triangles centred on the turning point and stops at the first with another centre,
    // which is where the caps begin. The stroke arrives heading right, so the outer side is x of
    // 10 or more.
    for (std::size_t i = join_start; i < back.size() && back[i].x == 10 && back[i].y == 0; i += 3, ++fan)
        ahead = ahead && back[i + 1].x >= 10 - 1e-4f && back[i + 2].x >= 10 - 1e-4f;
    // Without a minimum count, a missing join would leave ahead true and the next check would pass
    // on nothing.
    EXPECT_GE(fan, 3u);
    EXPECT_TRUE(ahead);
}

TEST(Handwriting, StrokesAppearInTurnAndTheInkFades) {
    const auto &w = *vstup::WRITING;
    ASSERT_EQ(w.strokes.size(), 6u);
    // The sheet is 320 wide, so left and right margins that match make the two edges add up to
    // 320.
    EXPECT_NEAR(w.left + w.right, 320, 1e-3) << "the ink is centred";
    EXPECT_LT(w.word_end, w.end);

    vstup::HandwritingFrame frame{-0.01f, false, 0, GREEN, DARK};
    EXPECT_EQ(fills_of(frame).size(), 0u) << "nothing is due before the first point";
    frame.v = w.strokes[0].times[0];
    auto first = fills_of(frame);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FLOAT_EQ(first[0].triangles[0].d, 3.6f * w.strokes[0].ink[0].weight * 0.5f)
        << "one sample due: a disc of the widest pen";

    // Each stroke that has begun gives one fill: three by the end of the word, six once everything
    // is written. The ink is still green at word_end, fully dark by end + 0.5, and stays dark
    // however late the frame is.
    struct Case {
        float v;
        std::size_t fills;
        core_kit::Rgba colour;
    } cases[] = {
        {w.word_end, 3, GREEN},
        {w.end + 0.5f, 6, DARK},
        {w.end + 10, 6, DARK},
    };
    for (const Case &c : cases) {
        TEST_ROW(cases, c);
        frame.v = c.v;
        auto fills = fills_of(frame);
        ASSERT_EQ(fills.size(), c.fills) << c.v;
        EXPECT_NEAR(fills.back().colour.r, c.colour.r, 1e-5) << c.v;
        EXPECT_NEAR(fills.back().colour.g, c.colour.g, 1e-5) << c.v;
    }
    // The midpoint of the fade, which runs from word_end to end + 0.5. The green value should then
    // be (116 + 28) / 2 = 72 of 255.
    frame.v = (w.word_end + w.end + 0.5f) / 2;
    auto mid = fills_of(frame);
    EXPECT_NEAR(mid[0].colour.g, (GREEN.g + DARK.g) / 2, 1e-5) << "half way, half mixed";

    // A finer screen halves the feather; the ink itself keeps its width.
    frame.v = w.end + 1;
    // The lowest d is the depth of the feather and the highest is the largest ink radius. The
    // feather is 0.5 divided by the scale factor, so 0.25 at factor 2.
    auto extremes = [](const Fill &f) {
        float lo = 0, hi = 0;
        for (auto &v : f.triangles)
            lo = std::min(lo, v.d), hi = std::max(hi, v.d);
        return std::pair{lo, hi};
    };
    auto one = extremes(fills_of(frame, 1)[0]), two = extremes(fills_of(frame, 2)[0]);
    EXPECT_FLOAT_EQ(one.first, -0.5f);
    EXPECT_FLOAT_EQ(two.first, -0.25f);
    EXPECT_FLOAT_EQ(one.second, two.second);
}

TEST(Handwriting, OrbitTailGrowsThenRunsAtFullLength) {
    const auto &orbit = *vstup::ORBIT;
    ASSERT_EQ(orbit.points.size(), 901u);
    EXPECT_FLOAT_EQ(orbit.times.front(), 0);
    EXPECT_FLOAT_EQ(orbit.times.back(), 1);
    EXPECT_NEAR(orbit.points.front().x, orbit.points.back().x, 1e-4);

    const float v = vstup::WRITING->end + 5;
    // Once all six strokes are written, a seventh fill can only be the orbit. Its vertex count
    // stands in for the tail's length, and 0 means that it was not drawn.
    auto orbit_fill = [&](float o) {
        auto fills = fills_of({v, true, o, GREEN, DARK});
        return fills.size() == 7 ? fills.back().triangles.size() : 0;
    };
    EXPECT_EQ(fills_of({v, true, 0, GREEN, DARK}).size(), 6u) << "no orbit at o = 0";
    EXPECT_EQ(fills_of({v, false, 1, GREEN, DARK}).size(), 6u) << "no orbit unless busy";
    // The tail is still growing at 0.2. By 0.5 it has its full length, and it keeps that to within
    // a tenth at 1.3, after the head has passed the start again.
    std::size_t early = orbit_fill(0.2f), full = orbit_fill(0.5f), later = orbit_fill(1.3f);
    EXPECT_GT(early, 0u);
    EXPECT_LT(early, full);
    EXPECT_NEAR(double(later), double(full), double(full) * 0.1);
    auto fills = fills_of({v, true, 0.5f, GREEN, DARK});
    EXPECT_FLOAT_EQ(fills.back().colour.g, GREEN.g) << "the orbit keeps the start colour";

    // The tail thins towards its end and is full from 1/1.4 of the way on.
    EXPECT_NEAR(vstup::orbit_point(0, 10, 50, 20).weight, 0.12f, 1e-5);
    // Step 8 of 10 is 0.8 of the way, past 1/1.4 (about 0.71), so the weight is held at 1.
    EXPECT_NEAR(vstup::orbit_point(8, 10, 50, 20).weight, 1.0f, 1e-5);
    // A head nearer the start than the tail is long wraps round to the orbit's end.
    const float round = vstup::ORBIT->total();
    // With the head at 2 and a tail of 5, the tail's end lies at -3, which must be the same place
    // as round - 3, reached from a head one full round further on.
    const core_pen::Ink wrapped = vstup::orbit_point(0, 10, 2, 5);
    const core_pen::Ink once_round = vstup::orbit_point(0, 10, round + 2, 5);
    EXPECT_NEAR(wrapped.x, once_round.x, 1e-2);
    EXPECT_NEAR(wrapped.y, once_round.y, 1e-2);
}

struct Sheet {
    float v = 0;
    core_kit::Rgba end = DARK;
    bool busy = false;
    float o = 0;
    gui::AnyElement render(gui::Window &, gui::Context<Sheet> &) {
        // The values are copied into the paint callback, so what it draws depends on the sheet as
        // it was at render and not on the sheet's lifetime.
        float v_now = v;
        core_kit::Rgba end_now = end;
        bool busy_now = busy;
        float o_now = o;
        // SCALE is a percentage. At 150 the canvas is 480 by 156, which still fits the 480 by 160
        // window the tests open.
        float k = float(core_kit::SCALE) / 100;
        return gui::AnyElement(gui::div().size_full().bg(gui::rgb(0xFFFFFF)).child(
            gui::canvas([](gui::Bounds, gui::Window &, gui::App &) { return std::shared_ptr<void>(); },
                       [v_now, end_now, busy_now, o_now](gui::Bounds b, std::shared_ptr<void>,
                                                         gui::Window &w, gui::App &) {
                           const vstup::HandwritingFrame frame{v_now, busy_now, o_now, GREEN,
                                                               end_now};
                           vstup::paint_handwriting(frame, b.origin, w);
                       })
                .w(320 * k)
                .h(104 * k)));
    }
};

// The horizontal extent of the dark pixels: ink drawn in the end colour.
std::pair<int, int> inked(const gui::RenderedImage &img) {
    // An image without dark pixels returns {width, -1}, a reversed range. A pixel counts when its
    // green byte is below 0x40: the end colour has 0x1C, while the start colour's 0x74 and the
    // white ground stay out.
    int lo = img.width, hi = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (((img.at(x, y) >> 8) & 0xFF) < 0x40)
                lo = std::min(lo, x), hi = std::max(hi, x);
    return {lo, hi};
}

TEST(Handwriting, PaintsTheWordAndScalesWithTheUi) {
    gui::TestApp t;
    // One past the end the fade is complete. Earlier the ink would still be partly green and
    // inked() could miss it.
    Sheet sheet{vstup::WRITING->end + 1};
    auto w = t.open_window<Sheet>({480, 160}, [&](gui::Window &, gui::Context<Sheet> &) { return sheet; });
    auto normal = inked(w.render());
    // The ink spans its extent around the canvas's centre, less the slant.
    EXPECT_NEAR(normal.first, vstup::WRITING->left, 6);
    EXPECT_NEAR((normal.first + normal.second) / 2.0, 160, 12);

    // The scale is global and Sheet::render reads it, so the normal picture is rendered before
    // this line and the big one before the reset. Leaving it at 150 would change the sizes in
    // later tests of the same process.
    core_kit::SCALE = 150;
    auto big = t.open_window<Sheet>({480, 160}, [&](gui::Window &, gui::Context<Sheet> &) { return sheet; });
    auto scaled = inked(big.render());
    core_kit::SCALE = 100;
    EXPECT_NEAR(double(scaled.second - scaled.first) / double(normal.second - normal.first), 1.5,
                0.03);
    // The canvas starts at the window's left edge, so the ink's left margin grows by the same 1.5
    // as its width.
    EXPECT_NEAR(scaled.first, normal.first * 1.5, 6);
}

// Each frame is painted from its own values: the same values paint the same
// pixels, and the busy sign shows only while busy.
TEST(Handwriting, EachFramePaintsWhatItsValuesGive) {
    gui::TestApp t;
    // Every call opens a new window with a new sheet, so equal pixels can come only from equal
    // values, not from a picture kept from before.
    auto picture = [&](float v, bool busy, float o) {
        Sheet sheet{v, DARK, busy, o};
        return t.open_window<Sheet>({480, 160}, [&](gui::Window &, gui::Context<Sheet> &) { return sheet; })
            .render()
            .pixels;
    };
    const float half = vstup::WRITING->word_end / 2, written = vstup::WRITING->end + 1;
    EXPECT_EQ(picture(half, false, 0), picture(half, false, 0));
    EXPECT_NE(picture(half, false, 0), picture(written, false, 0));
    EXPECT_NE(picture(written, true, 0.7f), picture(written, false, 0)) << "the busy sign is drawn";
    EXPECT_NE(picture(written, true, 0.7f), picture(written, true, 1.1f)) << "the busy sign moves";
}

TEST(Handwriting, InkWithoutAlphaPaintsNothing) {
    gui::TestApp t;
    struct Clear {
        gui::AnyElement render(gui::Window &, gui::Context<Clear> &) {
            return gui::AnyElement(gui::div().size_full().bg(gui::rgb(0xFFFFFF)).child(
                gui::canvas([](gui::Bounds, gui::Window &, gui::App &) { return std::shared_ptr<void>(); },
                           [](gui::Bounds b, std::shared_ptr<void>, gui::Window &w, gui::App &) {
                               // The disc has real triangles, so only the zero alpha can keep it
                               // from showing. The second call is the reverse case: an opaque
                               // colour with no triangles.
                               InkTriangles disc;
                               views::push_arc(disc, {20, 20}, {1, 0}, 2 * PI, 10, 10, 0.5f);
                               views::paint_ink(disc, {0, 0, 0, 0}, b.origin, w);
                               views::paint_ink({}, DARK, b.origin, w);
                           })
                    .size_full()));
        }
    };
    auto w = t.open_window<Clear>({40, 40}, [](gui::Window &, gui::Context<Clear> &) { return Clear{}; });
    // The disc's centre, where its ink would be thickest, must still be the opaque white of the
    // background.
    EXPECT_EQ(w.render().at(20, 20), 0xFFFFFFFFu);
}

} // namespace
