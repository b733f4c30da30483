/*
 * Draws the placeholders for a view without content: a pen-drawn thread with an icon inside its
 * loop and a caption below, or a plain loading text. The loop's points feed both the thread and
 * the icon's position, so the two move together. At each paint the canvas asks for the thread's
 * weighted points, and the pen stroke turns them into triangles. The points are in design units
 * within the 200 by 64 box that holds the canvas.
 */
#include "sevo_app/ui/views/empty_state.hpp"

#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/ink.hpp"
#include "sevo_app/vstup/handwriting.hpp"

#include "core_kit/kit_theme.hpp"
#include "core_kit/theme.hpp"

#include <gui/canvas.hpp>
#include <gui/window.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace sevo_app::views {

void paint_pen_stroke(const std::vector<core_pen::Ink>& points, core_kit::Rgba colour,
                      gui::Point origin, gui::Window& window) {
    // Half a device pixel in design pixels: the antialiased edge lies there.
    const float l = 0.5f / (window.scale_factor() * float(core_kit::SCALE) / 100.0f);
    InkTriangles triangles;
    // The nib points 62 degrees up from the x axis (28 from the y axis).
    vstup::push_pen_stroke(triangles, points, 0.8f, 2.3f, 28.0f, l);
    // Replaces whatever alpha the caller's colour had.
    colour.a = 0.6f;
    paint_ink(triangles, colour, origin, window);
}

} // namespace sevo_app::views

namespace sevo_app::nit {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// Walks from 70 down to -280 degrees in steps of 25, so the turn stops 10 degrees short of full.
// The radii grow on the way, from 18 by 16 to about 21 by 20, so the end passes below the start
// instead of meeting it.
std::array<core_pen::Point, 15> loop_points() {
    std::array<core_pen::Point, 15> out;
    // Cosine and sine of one angle, about 4.6 degrees: they tilt the loop without changing its
    // size.
    const double c = 0.9968017, s = 0.0799147;
    for (int i = 0; i < 15; ++i) {
        double a = 70.0 - 25.0 * i;
        double h = (70.0 - a) / 355.0;
        double rx = (3 * h + 18) * std::cos(a * kDegree), ry = (4 * h + 16) * std::sin(a * kDegree);
        out[std::size_t(i)] = {float(100 + c * rx + s * ry), float(27 - s * rx + c * ry)};
    }
    return out;
}

} // namespace

// The middle of the bounding box, not the (100, 27) the points are built around, because the
// growing radii and the tilt shift the loop.
core_pen::Point loop_centre() {
    auto loop = loop_points();
    auto [x0, x1] =
        std::minmax_element(loop.begin(), loop.end(), [](auto& a, auto& b) { return a.x < b.x; });
    auto [y0, y1] =
        std::minmax_element(loop.begin(), loop.end(), [](auto& a, auto& b) { return a.y < b.y; });
    return {(x0->x + x1->x) / 2, (y0->y + y1->y) / 2};
}

// Runs a curve through 20 knots: 3 leading in, 15 on the loop, 2 leading out. That makes 19
// segments of 8 points plus the first knot, 153 points in all.
std::vector<core_pen::Ink> thread() {
    std::vector<core_pen::Point> k = {{38, 48}, {66, 47.5f}, {90, 46}};
    for (auto p : loop_points())
        k.push_back(p);
    k.push_back({134, 47.5f});
    k.push_back({162, 48});
    const int n = int(k.size());
    std::vector<core_pen::Ink> out;
    out.push_back({k[0].x, k[0].y, 1});
    // A uniform Catmull-Rom spline, 8 points per segment.
    for (int i = 0; i + 1 < n; ++i) {
        // At both ends the missing neighbour is replaced by the end knot itself.
        const core_pen::Point p0 = k[std::size_t(std::max(i - 1, 0))], p1 = k[std::size_t(i)],
                              p2 = k[std::size_t(i + 1)],
                              p3 = k[std::size_t(std::min(i + 2, n - 1))];
        // Starts at 1 because t = 0 would repeat the point that ended the previous segment.
        for (int j = 1; j <= 8; ++j) {
            const float t = float(j) / 8, t2 = t * t, t3 = t2 * t;
            auto at = [&](float a0, float a1, float a2, float a3) {
                return 0.5f * (2 * a1 + (a2 - a0) * t + (2 * a0 - 5 * a1 + 4 * a2 - a3) * t2 +
                               (3 * a1 - a0 - 3 * a2 + a3) * t3);
            };
            out.push_back({at(p0.x, p1.x, p2.x, p3.x), at(p0.y, p1.y, p2.y, p3.y), 1});
        }
    }
    // Taper over the first and last 18 units of length (a smoothstep).
    std::vector<float> along(out.size(), 0);
    // Running length from the start, so the taper follows distance and not the uneven spacing of
    // the points.
    for (std::size_t i = 1; i < out.size(); ++i)
        along[i] = along[i - 1] + std::hypot(out[i].x - out[i - 1].x, out[i].y - out[i - 1].y);
    const float total = along.back();
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The distance to the nearer end over 18, held to 0..1. The weight is 0.35 at the tips,
        // 0.675 at 9 units in and 1 from 18 on.
        float u = std::clamp(std::min(along[i] / 18, (total - along[i]) / 18), 0.0f, 1.0f);
        out[i].weight = 0.35f + 0.65f * u * u * (3 - 2 * u);
    }
    return out;
}

// The offset takes space off the top padding, down to 16: an offset of 50 leaves 56, and one of
// 100 leaves 16.
gui::Div empty_state(std::string caption, views::Icon icon, float offset) {
    using sevo_app::ui::style::s;
    const core_pen::Point centre = loop_centre();
    auto pen = gui::canvas(
        [](gui::Bounds, gui::Window&, gui::App&) { return std::shared_ptr<void>(); },
        [](gui::Bounds b, std::shared_ptr<void>, gui::Window& w, gui::App&) {
            views::paint_pen_stroke(thread(), core_kit::to_rgba(core_kit::theme_colour(0x5F7434)),
                                    b.origin, w);
        });
    pen.style().width = gui::relative(1);
    pen.style().height = gui::relative(1);
    return gui::div()
        .flex_col()
        .items_center()
        .gap(s(20))
        .pt(s(std::max(106 - offset, 16.0f)))
        .px_(s(16))
        .child(gui::div()
                   .relative_position()
                   .w(s(200))
                   .h(s(64))
                   .child(std::move(pen))
                   .child(gui::div()
                              .absolute()
                              .left(s(centre.x - 12))
                              .top(s(centre.y - 12))
                              .w(s(24))
                              .h(s(24))
                              .flex()
                              .items_center()
                              .justify_center()
                              .child(gui::AnyElement(views::icon(icon, 0x5F7434, 14)))))
        .child(gui::div()
                   .text_size(s(14))
                   .text_color(gui::rgb(core_kit::theme_colour(0x616061)))
                   .child(gui::AnyElement(std::move(caption))));
}

// The extra 84 is the drawing's height of 64 plus the gap of 20 in empty_state, so for the same
// offset this text stands where the caption would.
gui::Div loading_state(const char* id, float offset) {
    using sevo_app::ui::style::s;
    return std::move(gui::div()
                         .id(id)
                         .flex_col()
                         .items_center()
                         .pt(s(std::max(106 - offset, 16.0f) + 84))
                         .px_(s(16))
                         .text_size(s(14))
                         .text_color(gui::rgb(core_kit::theme_colour(0x616061)))
                         .child(gui::AnyElement(std::string("Načítání…"))));
}

} // namespace sevo_app::nit
