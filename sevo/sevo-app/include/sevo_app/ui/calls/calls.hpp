#pragma once
// The calls pane: the user's call history with a filter for missed calls,
// one row per call (what it was, its length and time) and, on hover or by a
// right click, calling back and opening the call's conversation. Built from
// the main state on each render; it keeps no state of its own.
#include "gui/forward.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <kit/menu.hpp>

#include <string>

namespace sevo_app::ui::calls {

gui::AnyElement render_calls(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx);

// The row's second line: "Příchozí, zmeškaný, Petr" and the like. The caller
// is named unless the call is a one-to-one call the user placed, or one the
// chat's own peer placed.
std::string describe_call(const Sevo& s, const net::CallRecord& call);

// The row's right-click menu: "Zavolat" (only a one-to-one call calls back)
// and "Chat".
void call_menu(gui::WeakEntity<Sevo> main, const net::CallRecord& call, kit::PopupMenu& menu);

} // namespace sevo_app::ui::calls
