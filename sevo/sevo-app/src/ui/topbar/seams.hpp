#pragma once
// What the top bar and the popovers at the pointer show of views that are
// not here yet. Each draws nothing until its view lands.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <optional>

namespace sevo_app::ui::topbar::seams {

// Hands the downloaded update to the installer, to start again once it is
// in; nothing while no update is kept.
void restart_into_update(Sevo& s, gui::App& app); // replaced at merge
// The list of a message's versions ("Historie úprav").
gui::AnyElement edit_history(Sevo& s, std::int64_t message, gui::Context<Sevo>& cx);

// How often the stand-ins were asked, until their views exist.
struct Calls {
    int restarts = 0;
};
Calls& calls();

} // namespace sevo_app::ui::topbar::seams
