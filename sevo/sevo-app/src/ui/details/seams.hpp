#pragma once
// What the header, the settings panel and the person card call of views
// that are not here yet: the picture road of a space, the user menu and the
// user's running call. Each records what it was asked, or answers that
// there is nothing, until its view lands.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace sevo_app::ui::details::seams {

// The space's picture chosen, framed in the photo editor and uploaded.
void open_space_picture(Sevo& s, std::int64_t space); // replaced at merge
// The user menu, where the user sets their status.
void open_user_menu(Sevo& s); // replaced at merge
// The address of the call the user is in, when in one.
std::optional<std::string> active_call_url(const Sevo& s); // replaced at merge

// What the stand-ins were last asked to do.
struct Calls {
    std::optional<std::int64_t> space_picture;
    bool user_menu = false;
};
Calls& calls();

} // namespace sevo_app::ui::details::seams
