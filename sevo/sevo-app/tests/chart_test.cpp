// The chart plot painter and its label builders: positions, tick texts,
// what a paint puts in the scene for lines, markers, dashes and bars, and
// which labels the builders give.
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/chart.hpp"
#include "view_sheet.hpp"

#include <gui/canvas.hpp>
#include <gui/div.hpp>
#include <gui/scene.hpp>
#include <gui/window.hpp>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace sevo_app::views;
using sevo_app::ui::style::c;
constexpr std::optional<double> kNone = std::nullopt;

TEST(ChartPlot, PositionsAndTickTexts) {
    struct X {
        std::size_t i, n;
        bool edge;
        float at;
    } xs[] = {{0, 1, true, 0.5f},  {0, 1, false, 0.5f}, {0, 5, true, 0},      {4, 5, true, 1},
              {0, 4, false, 0.125f}, {3, 4, false, 0.875f}, {0, 0, false, 0.5f}};
    for (const auto& x : xs) {
        TEST_ROW(xs, x);
        EXPECT_FLOAT_EQ(chart_x(x.i, x.n, x.edge), x.at) << x.i << " of " << x.n << " edge " << x.edge;
    }
    EXPECT_FLOAT_EQ(chart_y(10, 0, 10), 0);
    EXPECT_FLOAT_EQ(chart_y(0, 0, 10), 1);
    EXPECT_FLOAT_EQ(chart_y(-5, -10, 10), 0.75f);
    // A range without height puts every value on the middle line.
    EXPECT_FLOAT_EQ(chart_y(3, 3, 3), 0.5f);
    EXPECT_FLOAT_EQ(chart_y(7, 3, 3), 0.5f);

    struct T {
        double v;
        const char* text;
    } ticks[] = {{0.30000000000000004, "0.3"}, {100, "100"}, {2.5, "2.5"}, {0.125, "0.125"},
                 {-40, "-40"}, {-0.0000001, "0"}, {1.0000004, "1"}, {1e20, "100000000000000000000"}};
    for (const auto& t : ticks) {
        TEST_ROW(ticks, t);
        EXPECT_EQ(chart_tick_text(t.v), t.text) << t.v;
    }
}

struct Painted {
    std::vector<const gui::PathPrim*> lines; // stroked paths beyond the grid
    std::vector<const gui::PathPrim*> grid;
    std::vector<gui::Quad> quads;
};

// Paints the plot into a 400 × 170 canvas at (10, 10) of the sheet.
struct PlotSheet : view_sheet::Fixture {
    std::optional<gui::TestWindow> w;
    Painted paint(ChartPlot plot) {
        w.emplace(open([plot](gui::Window&, gui::App&) {
            auto canvas = gui::canvas(
                [](gui::Bounds, gui::Window&, gui::App&) { return std::shared_ptr<void>(); },
                [plot](gui::Bounds b, std::shared_ptr<void>, gui::Window& win, gui::App&) {
                    paint_chart_plot(plot, b, win);
                });
            canvas.style().width = gui::px(400);
            canvas.style().height = gui::px(170);
            return gui::AnyElement(std::move(canvas));
        }));
        w->draw();
        Painted out;
        for (const auto& p : w->window().scene().primitives) {
            if (const auto* path = std::get_if<gui::PathPrim>(&p.kind))
                (path->color == c(0xE6E6E4) ? out.grid : out.lines).push_back(path);
            else if (const auto* q = std::get_if<gui::Quad>(&p.kind))
                if (q->bounds.size.width < 300) // the sheet's own background is no mark
                    out.quads.push_back(*q);
        }
        return out;
    }
};

ChartPlot line_plot(std::vector<ChartSeries> series, std::uint64_t n, double min, double max) {
    return ChartPlot{{min, max}, std::move(series), n, true, min, max, n, 0, true};
}

TEST(ChartPlot, LinesSkipAbsentPointsAndMarkEveryPresentOne) {
    PlotSheet sheet;
    // A full series, one without points, one with a single point.
    auto p = sheet.paint(line_plot({{1, 2}, {kNone, kNone}, {3, kNone}}, 2, 0, 4));
    EXPECT_EQ(p.grid.size(), 2u);
    ASSERT_EQ(p.lines.size(), 1u) << "only the full series draws a line";
    EXPECT_EQ(p.lines[0]->color, c(0xA87A1F));
    ASSERT_TRUE(p.lines[0]->stroke);
    EXPECT_FLOAT_EQ(p.lines[0]->stroke->width, 2);
    EXPECT_TRUE(p.lines[0]->stroke->dashes.empty());
    // Its ends: the first category at the left edge, the last at the right.
    const auto& seg = p.lines[0]->path.segments;
    ASSERT_EQ(seg.size(), 2u);
    EXPECT_FLOAT_EQ(seg[0].points[0].x, 10);
    EXPECT_FLOAT_EQ(seg[0].points[0].y, 10 + 170 * 0.75f);
    EXPECT_FLOAT_EQ(seg[1].points[0].x, 410);
    // Two discs a point (white under the series colour): 2 + 0 + 1 points.
    ASSERT_EQ(p.quads.size(), 6u);
    EXPECT_EQ(p.quads[0].background.color, c(0xFFFFFF));
    EXPECT_FLOAT_EQ(p.quads[0].bounds.size.width, 10);
    EXPECT_EQ(p.quads[1].background.color, c(0xA87A1F));
    EXPECT_FLOAT_EQ(p.quads[1].bounds.size.width, 7);
    EXPECT_EQ(p.quads[5].background.color, c(0x616061)) << "series 2's single marker";
    // A gap does not break the line: the points either side are joined.
    auto gapped = sheet.paint(line_plot({{1, kNone, 3}}, 3, 0, 4));
    ASSERT_EQ(gapped.lines.size(), 1u);
    EXPECT_EQ(gapped.lines[0]->path.segments.size(), 2u);
}

TEST(ChartPlot, NineSeriesCycleColoursAndDashes) {
    PlotSheet sheet;
    std::vector<ChartSeries> series(9, ChartSeries{1, 2});
    auto p = sheet.paint(line_plot(series, 2, 0, 2));
    ASSERT_EQ(p.lines.size(), 9u);
    const std::uint32_t palette[] = {0xA87A1F, 0x1D1C1D, 0x616061};
    const std::vector<float> dashes[] = {{}, {6, 3}, {2, 3}};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(p.lines[i]->color, c(palette[i % 3])) << "series " << i;
        EXPECT_EQ(p.lines[i]->stroke->dashes, dashes[i / 3]) << "series " << i;
    }
}

TEST(ChartPlot, FlatRangeDrawsOnTheMiddleLine) {
    PlotSheet sheet;
    auto p = sheet.paint(line_plot({{3, 3}}, 2, 3, 3));
    ASSERT_EQ(p.lines.size(), 1u);
    for (const auto& s : p.lines[0]->path.segments) {
        EXPECT_TRUE(std::isfinite(s.points[0].y));
        EXPECT_FLOAT_EQ(s.points[0].y, 10 + 85);
    }
}

TEST(ChartPlot, BarsStandOnTheZeroLineInGroupedSlots) {
    PlotSheet sheet;
    // Two series over two categories from -5 to 5: the zero line is at 95.
    ChartPlot plot{{-5, 0, 5}, {{-2, 4}, {1, kNone}}, 2, false, -5, 5, 2, 2, false};
    auto p = sheet.paint(plot);
    EXPECT_TRUE(p.lines.empty());
    ASSERT_EQ(p.quads.size(), 3u);
    // (400 / 2) × 0.7 / 2 − 2 = 68, capped at 36.
    const float bw = 36, zero = 10 + 85;
    EXPECT_FLOAT_EQ(chart_bar_width(plot, 400), bw);
    // Below 0 it reaches down from the zero line, above 0 up to it.
    EXPECT_FLOAT_EQ(p.quads[0].bounds.origin.y, zero);
    EXPECT_FLOAT_EQ(p.quads[0].bounds.size.height, 170 * 0.2f);
    EXPECT_FLOAT_EQ(p.quads[1].bounds.origin.y + p.quads[1].bounds.size.height, zero);
    EXPECT_FLOAT_EQ(p.quads[1].bounds.size.height, 170 * 0.4f);
    // Slot 0 centred at 110: the pair starts one bar and gap left of it.
    EXPECT_FLOAT_EQ(p.quads[0].bounds.origin.x, 10 + 100 - (bw + 2));
    EXPECT_FLOAT_EQ(p.quads[2].bounds.origin.x, 10 + 100);
    EXPECT_EQ(p.quads[2].background.color, c(0x1D1C1D));
    // One category: its only slot is the whole width.
    ChartPlot one{{0, 5}, {{4}}, 1, false, 0, 5, 1, 1, false};
    auto single = sheet.paint(one);
    ASSERT_EQ(single.quads.size(), 1u);
    const float w1 = chart_bar_width(one, 400);
    EXPECT_FLOAT_EQ(single.quads[0].bounds.origin.x, 10 + 200 - (w1 + 2) / 2);
}

// A category label is a box 80 wide: a longer name breaks into lines in it.
TEST(ChartLabels, ALongCategoryNameWrapsInItsBox) {
    view_sheet::Fixture f;
    const std::string name = "Velmi dlouhý název kategorie";
    auto w = f.open([&](gui::Window&, gui::App&) {
        gui::Div plot = gui::div().w(400).h(300);
        for (auto& label : chart_category_labels({name}, 1, 1, false))
            plot.child(std::move(label));
        return gui::AnyElement(std::move(plot));
    });
    (void)w.render();
    auto layout = view_sheet::painted_text(w, name);
    ASSERT_TRUE(layout);
    EXPECT_GT(layout->line_count, 1);
    EXPECT_LE(layout->size.width, 80);
}

TEST(ChartLabels, WhichLabelsTheBuildersGive) {
    const std::vector<std::string> names{"a", "b", "c", "d", "e"};
    EXPECT_EQ(chart_category_labels(names, 2, 5, true).size(), 3u);
    EXPECT_EQ(chart_category_labels(names, 1, 5, true).size(), 5u);
    EXPECT_EQ(chart_tick_labels({0, 5, 10}, 0, 10).size(), 3u);
    EXPECT_EQ(chart_legend_items({"x", "y"}).size(), 2u);
    const std::vector<ChartSeries> two{{1, 2}, {kNone, kNone}};
    struct Case {
        const char* what;
        std::vector<ChartSeries> series;
        bool lines;
        std::size_t labels;
    } cases[] = {
        {"a series without points gets none", two, true, 1},
        {"bars get none", two, false, 0},
        {"five lines get none", std::vector<ChartSeries>(5, ChartSeries{1}), true, 0},
        {"four lines get one each", std::vector<ChartSeries>(4, ChartSeries{1}), true, 4},
    };
    for (const auto& k : cases) {
        TEST_ROW(cases, k);
        EXPECT_EQ(chart_end_labels(k.series, k.lines, k.series.size(), names, 2, true, 0, 2).size(),
                  k.labels)
            << k.what;
    }
}

} // namespace
