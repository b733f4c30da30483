#pragma once
// The desktop platform: GTK 4 windows driven by the GLib main loop.
#include "gui/window.hpp"

#include <memory>
#include <string>

namespace gui {

// Opens the display and chooses the renderer (the cairo one, unless the user
// names another in GSK_RENDERER). Call it on the main thread before any other
// thread starts: it changes the environment for a moment.
std::unique_ptr<Platform> gtk_platform(std::string app_id);

// Saves what the window shows now as a PNG (used by the real-window test).
bool save_window_screenshot(Window &window, const std::string &path);

// The type of GTK renderer that draws the window, "GskCairoRenderer" for one
// (for the real-window test); empty for a window of another platform.
std::string window_renderer(Window &window);

} // namespace gui
