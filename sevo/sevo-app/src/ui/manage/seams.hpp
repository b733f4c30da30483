#pragma once
// What the channel panels call of views that are not here yet.
#include "gui/forward.hpp"

#include <cstdint>
#include <string>

namespace sevo_app::ui::manage::seams {

// The person menu on the secondary button around a member's face.
gui::AnyElement with_person_card(gui::AnyElement face, std::string name,
                                 std::int64_t person); // replaced at merge

} // namespace sevo_app::ui::manage::seams
