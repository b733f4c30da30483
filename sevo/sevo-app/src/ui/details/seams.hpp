#pragma once
// What the person card and the header call of views that are not here yet:
// the user menu and the user's running call. Each records what it was
// asked, or answers that there is nothing, until its view lands.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace sevo_app::ui::details::seams {

// The user menu, where the user sets their status.
void open_user_menu(Sevo& s); // replaced at merge
// The address of the call the user is in, when in one.
std::optional<std::string> active_call_url(const Sevo& s); // replaced at merge

// What the stand-ins were last asked to do.
struct Calls {
    bool user_menu = false;
};
Calls& calls();

} // namespace sevo_app::ui::details::seams
