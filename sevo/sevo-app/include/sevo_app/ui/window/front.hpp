#pragma once
// Bringing the app to the front, and the main window it remembers for that.
#include "gui/forward.hpp"

#include <optional>
#include <string>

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

// A call link that a later start handed over: the app comes to the front
// with the link's pre-join screen in the main window, as a start with it
// shows; without a main window (while signing in) it only comes forward.
void join_link(gui::App& app, const std::string& link);

} // namespace sevo_app::ui
