#pragma once
// What the top bar and the popovers at the pointer show of views that are
// not here yet. Each draws nothing until its view lands.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <optional>

namespace sevo_app::ui::topbar::seams {

// The list of a message's versions ("Historie úprav").
gui::AnyElement edit_history(Sevo& s, std::int64_t message, gui::Context<Sevo>& cx);

} // namespace sevo_app::ui::topbar::seams
