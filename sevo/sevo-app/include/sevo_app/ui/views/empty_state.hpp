#pragma once
// What an empty list or pane shows: a thread drawn as with a broad-nibbed
// pen, with one loop, an icon inside the loop and a caption below.
#include "sevo_app/ui/views/icon.hpp"

#include "core_kit/colour.hpp"
#include "core_pen/pen.hpp"

#include <gui/div.hpp>

#include <string>
#include <vector>

namespace sevo_app::views {

// Paints one stroke through `points` (design pixels from `origin`, each with
// a width factor) as a broad nib would: 2.3 × w wide along the nib, 0.8 × w
// across it, round joins and ends; at 0.6 opacity.
void paint_pen_stroke(const std::vector<core_pen::Ink>& points, core_kit::Rgba colour,
                      gui::Point origin, gui::Window& window);

} // namespace sevo_app::views

namespace sevo_app::nit {

// The thread in its 200 × 64 design box: a smooth curve through 20 points
// (153 points in all) whose width factors taper over 18 units at each end.
std::vector<core_pen::Ink> thread();
// The centre of the loop's bounding box, where the icon sits.
core_pen::Point loop_centre();

// The thread, `icon` in its loop and `caption` below; `offset` lowers the
// top padding from 106 (never under 16). Callers pass an icon, not a number
// that would pick a drawing: the thread is the same computed curve in every
// empty list, and the icon in its loop is what tells the lists apart.
gui::Div empty_state(std::string caption, views::Icon icon, float offset);

// What a list shows while its first answer has not come, where its empty
// state would stand (`offset` as there): a server that does not answer must
// not look like an empty account. `id` names the element.
gui::Div loading_state(const char* id, float offset);

} // namespace sevo_app::nit
