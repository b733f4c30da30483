#pragma once
// What the team page calls of views that are not here yet; each does
// nothing until its view lands.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>

namespace sevo_app::ui::team::seams {

// The question before the team is archived (action 0) or deleted (1); the
// request goes out only once the user confirms.
void confirm_team_action(Sevo& s, std::int64_t team, std::uint8_t action); // replaced at merge

} // namespace sevo_app::ui::team::seams
