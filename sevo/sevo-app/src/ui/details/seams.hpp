#pragma once
// What the header calls of views that are not here yet: the user's running
// call. It answers that there is none until its view lands.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace sevo_app::ui::details::seams {

// The address of the call the user is in, when in one.
std::optional<std::string> active_call_url(const Sevo& s); // replaced at merge

} // namespace sevo_app::ui::details::seams
