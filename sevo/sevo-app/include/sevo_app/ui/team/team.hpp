#pragma once
// Teams in the chat list: a team's header with its channels below it, and
// the square emblem teams are shown with everywhere.
#include "gui/forward.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace sevo_app::ui::team {

// The team's picture when it is cached, else its initials; a rounded
// square `size` (unscaled) across.
gui::AnyElement team_avatar(const Sevo& s, const net::Team& team, float size);
// "1 skrytý kanál", "3 skryté kanály", "5 skrytých kanálů".
std::string hidden_channels_text(std::uint64_t hidden);

} // namespace sevo_app::ui::team
