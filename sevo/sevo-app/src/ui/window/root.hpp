#pragma once
// The main window's root element: its action listeners, the Escape
// cascade, the zoom steps and the regions other views draw.
#include "sevo_app/ui/state/sevo.hpp"

namespace gui {
class Div;
}

namespace sevo_app::ui {

// The main window's frame: the state derived from the entity brought up to
// date, then the root element with its regions.
gui::AnyElement render_main_window(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx);

// Peels one thing off the window per press, innermost first.
void on_escape(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx);

// The UI scale's steps: 80, 90, 100, 110, 125, 150.
std::uint32_t zoom_in(std::uint32_t scale);
std::uint32_t zoom_out(std::uint32_t scale);

// Registers the window's "sevo::" action listeners on the root element.
gui::Div& with_root_actions(gui::Div& root, const gui::WeakEntity<Sevo>& weak);

// Opens or closes the window's dialog layer for the modal overlays, after
// the frame that changed the modal state.
void modal_focus_update(gui::WindowId window, std::uint8_t state, gui::App& app);

} // namespace sevo_app::ui
