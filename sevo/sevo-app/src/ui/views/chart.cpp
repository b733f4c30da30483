// The chart plot and its labels. The painter builds its paths afresh at
// every paint; bars and point markers are quads, not paths.
#include "sevo_app/ui/views/chart.hpp"

#include "sevo_app/ui/shared/style.hpp"

#include "core_base/number.hpp"

#include <gui/div.hpp>
#include <gui/scene.hpp>
#include <gui/window.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sevo_app::views {

namespace {

using ui::style::c;
using ui::style::s;

// Series take these colours in turn. chart_colour and chart_dashes both hard-code the length 3, so
// adding or removing a colour means changing them as well.
constexpr std::uint32_t kPalette[] = {0xA87A1F, 0x1D1C1D, 0x616061};
constexpr std::uint32_t kGrid = 0xE6E6E4, kLabel = 0x616061;
// In design units, before s() scales it. The labels are placed by this height while the painter
// uses the height of the box it is given, so the two line up only when the plot box is laid out
// s(kPlotHeight) tall.
constexpr float kPlotHeight = 170;

// A value that is not finite has no place on the plot: it counts as absent.
// The JSON reader brings none; a direct caller may.
bool present(const std::optional<double>& p) {
    // The first test keeps an empty optional from being dereferenced.
    return p && std::isfinite(*p);
}

// A label box placed absolutely in the plot box, its top `y_fraction` of
// the plot's height down (centred on that line).
gui::Div value_label(double v, double min, double max) {
    // With a range of 0 to 100 at scale 1, the value 25 lies at 0.75 of the height, so the top is
    // 0.75 * 170 - 8 = 119.5.
    return gui::div().absolute().top(chart_y(v, min, max) * s(kPlotHeight) - s(8));
}

// A square quad whose corner radii are half its side comes out as a circle.
void disc(gui::Window& w, gui::Point centre, float diameter, gui::Hsla colour) {
    const float r = diameter / 2;
    gui::Quad q = gui::fill({{centre.x - r, centre.y - r}, {diameter, diameter}}, colour);
    q.radii = gui::Corners<float>::all(r);
    w.paint_quad(q);
}

} // namespace

// Gives a fraction of the plot width. Edge to edge, 5 points lie at 0, 0.25, 0.5, 0.75 and 1;
// otherwise each takes the middle of its slot, so 4 points lie at 0.125, 0.375, 0.625 and 0.875.
// The guards keep n of 0 or 1 from dividing by zero.
float chart_x(std::size_t i, std::size_t n, bool edge_to_edge) {
    if (edge_to_edge)
        return n < 2 ? 0.5f : float(i) / float(n - 1);
    return (float(i) + 0.5f) / float(std::max<std::size_t>(n, 1));
}

// Gives a fraction of the height measured from the top, so max maps to 0 and min to 1. Nothing is
// clamped: 120 in a range of 0 to 100 gives -0.2, above the plot.
float chart_y(double v, double min, double max) {
    const double span = max - min;
    // Written as a negation so that a NaN span is caught too. A flat, reversed or overflowing
    // range puts every value at mid-height.
    if (!(span > 0) || !std::isfinite(span))
        return 0.5f;
    return float(1 - (v - min) / span);
}

std::string chart_tick_text(double v) {
    const std::string text = core_base::number::text(v, {core_base::number::Format::Form::Fixed, 6, true});
    // A tick a hair below zero rounds to "-0", which reads as a fault.
    return text == "-0" ? "0" : text;
}

// Series 3 has the colour of series 0 again; chart_dashes tells their lines apart.
std::uint32_t chart_colour(std::size_t series) {
    return kPalette[series % 3];
}

// The pattern changes once per full round of colours: series 0 to 2 are solid, 3 to 5 dashed, 6 to
// 8 finely dashed. Colour and dash together give nine looks, and series 9 repeats series 0.
std::vector<float> chart_dashes(std::size_t series) {
    switch ((series / 3) % 3) {
    case 1:
        return {s(6), s(3)};
    case 2:
        return {s(2), s(3)};
    default:
        return {};
    }
}

// The bars of a slot share 70% of it, each giving up s(2) for the gap the painter adds back. At
// scale 1, a width of 600 with 6 slots of 2 bars gives 100 * 0.7 / 2 - 2 = 33. The result is held
// between s(2) and s(36), and zero counts are taken as 1.
float chart_bar_width(const ChartPlot& plot, float width) {
    const float slots = float(std::max<std::uint64_t>(plot.bar_slots, 1));
    const float per_slot = float(std::max<std::uint64_t>(plot.bars_per_slot, 1));
    return std::min(s(36), std::max(s(2), (width / slots) * 0.7f / per_slot - s(2)));
}

void paint_chart_plot(ChartPlot plot, gui::Bounds b, gui::Window& w) {
    const float left = b.origin.x, top = b.origin.y, width = b.size.width, height = b.size.height;
    const std::size_t n = std::size_t(plot.categories);
    auto y_of = [&](double v) { return top + height * chart_y(v, plot.min, plot.max); };

    // The grid goes first so that the series are painted over it.
    for (double t : plot.ticks) {
        gui::Path grid;
        grid.move_to({left, y_of(t)}).line_to({left + width, y_of(t)});
        w.paint_path(std::move(grid), c(kGrid), gui::StrokeStyle{s(1), 4, {}});
    }

    const float bar = chart_bar_width(plot, width);
    // The same s(2) that chart_bar_width took off, so an unclamped group fills exactly 70% of its
    // slot.
    const float gap = s(2);
    for (std::size_t si = 0; si < plot.series.size(); ++si) {
        const gui::Hsla colour = c(chart_colour(si));
        const ChartSeries& points = plot.series[si];
        // Points beyond the number of categories are left out.
        const std::size_t count = std::min(n, points.size());
        if (plot.lines) {
            std::vector<gui::Point> at;
            // An absent value is skipped without breaking the line, which joins its neighbours
            // directly. The x still comes from the original index, so later points keep their
            // places.
            for (std::size_t i = 0; i < count; ++i)
                if (present(points[i]))
                    at.push_back({left + width * chart_x(i, n, plot.edge_to_edge),
                                  y_of(*points[i])});
            // A single point makes no line but still gets its marker below.
            if (at.size() >= 2) {
                gui::Path line;
                line.move_to(at.front());
                for (std::size_t i = 1; i < at.size(); ++i)
                    line.line_to(at[i]);
                w.paint_path(std::move(line), colour,
                             gui::StrokeStyle{s(2), 4, chart_dashes(si)});
            }
            // Painted after the line to lie on top of it. The larger disc leaves a ring of s(1.5)
            // around the coloured one, setting the marker off from the line.
            for (const gui::Point& p : at) {
                disc(w, p, s(10), c(0xFFFFFF));
                disc(w, p, s(7), colour);
            }
            continue;
        }
        // Bars grow from the value 0, not from the bottom edge, so they stay inside the plot only
        // when the range takes in 0.
        const float zero = y_of(0);
        for (std::size_t i = 0; i < count; ++i) {
            if (!present(points[i]))
                continue;
            // The group starts half its width left of the slot centre and each series moves one
            // bar and gap to the right. With 2 bars of 33 and a gap of 2, they start at -35 and 0
            // from the centre.
            const float x = left + width * chart_x(i, n, plot.edge_to_edge) -
                            (float(plot.bars_per_slot) / 2) * (bar + gap) + float(si) * (bar + gap);
            const float y = y_of(*points[i]);
            // Taking the smaller y as the top lets a negative value hang down from the zero line.
            w.paint_quad(gui::fill({{x, std::min(y, zero)}, {bar, std::abs(zero - y)}}, colour));
        }
    }
}

// Labels every k-th category: k = 3 with 8 labels shows 0, 3 and 6. A k of 0 counts as 1, which
// also keeps the remainder below from dividing by zero.
std::vector<gui::AnyElement> chart_category_labels(const std::vector<std::string>& labels,
                                                   std::size_t k, std::size_t n,
                                                   bool edge_to_edge) {
    std::vector<gui::AnyElement> out;
    const std::size_t step = std::max<std::size_t>(k, 1);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i % step != 0)
            continue;
        // The negative margin is half the box width, so the centred text stands under its point.
        auto label = gui::div()
                         .absolute()
                         .top(s(kPlotHeight + 4))
                         .w(s(80))
                         .ml(-s(40))
                         .flex()
                         .justify_center()
                         .font_family("JetBrains Mono")
                         .text_size(s(12))
                         .text_color(c(kLabel))
                         .child(labels[i]);
        // The same fraction the painter multiplies by the plot width, so n and edge_to_edge must
        // match those of the plot.
        label.style().inset.left = gui::relative(chart_x(i, n, edge_to_edge));
        out.emplace_back(std::move(label));
    }
    return out;
}

// min and max must be those given to the painter, or the labels leave their grid lines.
std::vector<gui::AnyElement> chart_tick_labels(const std::vector<double>& ticks, double min,
                                               double max) {
    std::vector<gui::AnyElement> out;
    for (double t : ticks)
        out.emplace_back(value_label(t, min, max)
                             .left(0)
                             .w(s(34))
                             .flex()
                             .justify_end()
                             .font_family("JetBrains Mono")
                             .text_size(s(12))
                             .text_color(c(kLabel))
                             .child(chart_tick_text(t)));
    return out;
}

std::vector<gui::AnyElement> chart_end_labels(const std::vector<ChartSeries>& series, bool lines,
                                              std::size_t count,
                                              const std::vector<std::string>& labels,
                                              std::size_t n, bool edge_to_edge, double min,
                                              double max) {
    std::vector<gui::AnyElement> out;
    // Bars and crowded charts get no end labels. The limit tests the count passed in, not
    // series.size().
    if (!lines || count > 4)
        return out;
    for (std::size_t si = 0; si < series.size(); ++si) {
        const ChartSeries& points = series[si];
        std::optional<std::size_t> last;
        // Testing before the decrement lets the unsigned index reach 0 and skips an empty series.
        // The start is cut to n as in the painter, so the label stands at the last marker painted.
        for (std::size_t i = std::min(points.size(), n); i-- > 0;)
            if (present(points[i])) {
                last = i;
                break;
            }
        // A series with no present value gets no label.
        if (!last)
            continue;
        auto label = value_label(*points[*last], min, max)
                         .ml(s(8))
                         .whitespace_nowrap()
                         .text_size(s(12))
                         .text_color(c(kLabel))
                         .child(si < labels.size() ? labels[si] : std::string());
        label.style().inset.left = gui::relative(chart_x(*last, n, edge_to_edge));
        out.emplace_back(std::move(label));
    }
    return out;
}

// Labels are matched to series by position, since the swatch colour comes from the index alone.
std::vector<gui::AnyElement> chart_legend_items(const std::vector<std::string>& labels) {
    std::vector<gui::AnyElement> out;
    for (std::size_t i = 0; i < labels.size(); ++i)
        out.emplace_back(gui::div()
                             .flex_row()
                             .items_center()
                             .gap(s(6))
                             .child(gui::div().w(s(18)).h(s(2)).bg(c(chart_colour(i))))
                             .child(labels[i]));
    return out;
}

} // namespace sevo_app::views
