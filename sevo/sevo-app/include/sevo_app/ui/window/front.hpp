#pragma once
// Bringing the app to the front, and the main window it remembers for that.
#include "gui/forward.hpp"

#include <optional>

namespace gui {
class App;
class Window;
} // namespace gui

namespace sevo_app::ui {

// The main window, stored by the code that opens it; read under a lock.
void remember_main_window(std::optional<gui::WindowId> window);
std::optional<gui::WindowId> remembered_main_window();

// The main window as the app's own: remembered, and a close by the user
// hides it (state and all) rather than closing it; a second start or a
// notification's click brings it back.
void register_main_window(gui::Window& window);

// Activates the application and brings the remembered main window, or else
// the first open window, to the front; nothing without a window.
void bring_to_front(gui::App& app);

} // namespace sevo_app::ui
