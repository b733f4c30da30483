#pragma once
// A chart card's plot and the labels around it: the painter that draws the
// grid, the lines with their point markers or the grouped bars on a canvas,
// and the builders of the category labels under the plot, the tick labels
// at its left, the end-of-line labels at its right and the legend items.
// Every length is a design length at the UI scale.
#include "gui/forward.hpp"
#include "gui/geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sevo_app::views {

using ChartSeries = std::vector<std::optional<double>>; // point i: category i

// What the card hands to the painter; the painter keeps nothing of it.
struct ChartPlot {
    std::vector<double> ticks;
    std::vector<ChartSeries> series;
    std::uint64_t categories = 0;
    bool edge_to_edge = false; // line charts: the first and last category at the edges
    double min = 0, max = 1;   // the values at the bottom and top edges
    std::uint64_t bar_slots = 0, bars_per_slot = 0;
    bool lines = true;
};

// Where category `i` of `n` sits across the plot, as a fraction of its width.
float chart_x(std::size_t i, std::size_t n, bool edge_to_edge);
// Where `v` sits down the plot, as a fraction of its height from the top. A
// range without height (max equal to min) puts every value on the middle.
float chart_y(double v, double min, double max);
// A tick value rounded to six decimals, shortest and without exponent:
// 10, 2.5, 0.125, -40.
std::string chart_tick_text(double v);
// The series' colour (design colour) and a line's dash pattern (design
// lengths; empty for solid) by series number.
std::uint32_t chart_colour(std::size_t series);
std::vector<float> chart_dashes(std::size_t series);
// The width of one bar, in pixels, across a plot `width` pixels wide.
float chart_bar_width(const ChartPlot& plot, float width);

// Paints the grid, then every series in order, into `bounds`.
void paint_chart_plot(ChartPlot plot, gui::Bounds bounds, gui::Window& window);

// One label under every k-th category (index divisible by k).
std::vector<gui::AnyElement> chart_category_labels(const std::vector<std::string>& labels,
                                                   std::size_t k, std::size_t n,
                                                   bool edge_to_edge);
// One label per tick at the left of the plot, centred on its grid line.
std::vector<gui::AnyElement> chart_tick_labels(const std::vector<double>& ticks, double min,
                                               double max);
// Each line's label beside its last present point; nothing for a bar chart
// or one of more than four lines.
std::vector<gui::AnyElement> chart_end_labels(const std::vector<ChartSeries>& series, bool lines,
                                              std::size_t count,
                                              const std::vector<std::string>& labels,
                                              std::size_t n, bool edge_to_edge, double min,
                                              double max);
// A swatch in the series' colour and its label, one per series.
std::vector<gui::AnyElement> chart_legend_items(const std::vector<std::string>& labels);

} // namespace sevo_app::views
