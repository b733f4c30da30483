#pragma once
// The thin animated line a view shows while it waits for the server: a faint
// track and a segment a third of its length sweeping along it and back.
#include <gui/animation.hpp>
#include <gui/style.hpp>

#include <utility>

namespace sevo_app::views {

// The moving segment's start and end along a track `track` long, at
// progress `t` (0 ≤ t < 1) of the 1.6-second cycle.
std::pair<float, float> busy_segment(float t, float track);

// `width` design pixels wide (scaled), 8 high, under `id`; two lines with one
// id in a window share one phase.
gui::Animated busy_line(const char* id, gui::Hsla colour, float width);

} // namespace sevo_app::views
