#include "sevo_app/ui/views/busy_line.hpp"

#include "sevo_app/ui/shared/style.hpp"

#include <gui/canvas.hpp>
#include <gui/scene.hpp>
#include <gui/window.hpp>

#include <cmath>
#include <numbers>

namespace sevo_app::views {

std::pair<float, float> busy_segment(float t, float track) {
    const float d =
        track * (0.3f + 0.7f * (0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * t)));
    return {d - 0.3f * track, d};
}

namespace {

void stroke(gui::Window& w, gui::Point origin, float from, float to, float y, float width,
            gui::Hsla colour, float opacity) {
    gui::Path path;
    path.move_to({origin.x + from, origin.y + y}).line_to({origin.x + to, origin.y + y});
    colour.a *= opacity;
    w.paint_path(std::move(path), colour, gui::StrokeStyle{width});
}

} // namespace

// Every loading indicator of the program is this bar: no view draws a
// spinner, so none is built.
gui::Animated busy_line(const char* id, gui::Hsla colour, float width) {
    // One sweep every 1.6 s, the same for every loading bar.
    gui::Animation cycle{std::chrono::milliseconds(1600), true, {}};
    return gui::with_animation(id, cycle, [id, colour, width](float t) {
        auto pen = gui::canvas(
            [](gui::Bounds, gui::Window&, gui::App&) { return std::shared_ptr<void>(); },
            [colour, width, t](gui::Bounds b, std::shared_ptr<void>, gui::Window& w, gui::App&) {
                // The box grows with the UI scale; the sweep is painted in
                // the design lengths as given, as every loading bar's is.
                const float track = width - 2;
                const float y = b.size.height / 2;
                stroke(w, b.origin, 0, track, y, 1.5f, colour, 0.18f);
                const auto [from, to] = busy_segment(t, track);
                stroke(w, b.origin, from, to, y, 2.0f, colour, 0.9f);
            });
        pen.style().width = gui::relative(1);
        pen.style().height = gui::relative(1);
        return gui::AnyElement(gui::div()
                                   .id(id)
                                   .w(ui::style::s(width))
                                   .h(ui::style::s(8))
                                   .child(std::move(pen)));
    });
}

} // namespace sevo_app::views
