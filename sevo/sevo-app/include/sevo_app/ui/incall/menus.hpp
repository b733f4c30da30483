#pragma once
// What the call's controls do, and the toolbar's three menus ("Více", the
// leave menu and the layout menu). The keys, the toolbar and the menus run
// the same steps.
#include "gui/forward.hpp"

#include <kit/menu.hpp>

#include <cstdint>
#include <string>

namespace sevo_app::ui {
class Sevo;
}

namespace sevo_app::ui::incall {

// The side pane `pane` (0 chat, 1 people, 2 devices, 3 effects) opened, or
// closed when it is the one open; the stage expands into the main window.
void toggle_side_pane(Sevo& s, std::uint8_t pane);
// The chat pane opened or closed, the stage left as it is.
void toggle_chat(Sevo& s);
// The own hand raised or lowered: it goes to the end of the queue of raised
// hands and the call hears of it. Nothing without a call.
void set_hand(Sevo& s, bool up);
void toggle_hand(Sevo& s);
// The gallery (0) or the speaker large (1); the pin goes.
void choose_layout(Sevo& s, std::uint8_t layout);
// The expanded stage with the devices pane (its lists loaded) or the
// background effects.
void open_device_settings(Sevo& s, gui::Context<Sevo>& cx);
void open_effects(Sevo& s);
void toggle_stage_expanded(Sevo& s);
// The window into full screen (the stage expanding with it) or back.
void toggle_full_screen(Sevo& s, gui::Window& window);
// The stage collapsed (and the window out of full screen when the stage
// had filled it), then the call left.
void leave_and_collapse(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx);
// The meeting ended for everybody (when the call has a place), then left.
void end_meeting(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx);

// What the toolbar knew when it drew the "Více" button.
struct MoreMenuState {
    bool compact = false;      // the full toolbar without its optional controls
    bool speaker_view = false;
    bool pinned = false;
    bool hand_up = false;
    bool popped_out = false;   // the stage has its own window
    bool full = false;         // drawn on the full stage, not the compact card
    bool full_screen = false;
};
void more_menu(const MoreMenuState& state, kit::PopupMenu& menu, gui::WeakEntity<Sevo> main);
void leave_menu(kit::PopupMenu& menu, gui::WeakEntity<Sevo> main);
void layout_menu(bool speaker_view, bool pinned, kit::PopupMenu& menu,
                 gui::WeakEntity<Sevo> main);

} // namespace sevo_app::ui::incall
