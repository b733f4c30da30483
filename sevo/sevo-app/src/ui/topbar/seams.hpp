#pragma once
// What the top bar and the popovers at the pointer show of views that are
// not here yet. Each draws nothing until its view lands.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <optional>

namespace sevo_app::ui::topbar::seams {

// The user menu's content for one opening of its popover: made when the
// popover first shows, kept in the main state while it stays open.
Sevo::MenuView user_menu(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx); // replaced at merge
// The list of a message's versions ("Historie úprav").
gui::AnyElement edit_history(Sevo& s, std::int64_t message, gui::Context<Sevo>& cx);

// How often the stand-ins were asked, until their views exist.
struct Calls {
    int user_menus = 0;
};
Calls& calls();

} // namespace sevo_app::ui::topbar::seams
