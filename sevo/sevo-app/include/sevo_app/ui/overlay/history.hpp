#pragma once
// The content of the edit-history popover "Historie úprav": every version of
// one message's text, whole, oldest first, with the time it was written.
#include <optional>
#include <string>

#include "gui/forward.hpp"

namespace sevo_app::ui {

class Sevo;

// "3. 7. 9:05" of a version's Unix time in the user's zone; ", teď" after
// the current (last) version.
std::string version_header(const Sevo& s, std::int64_t at, bool current);

// Nothing while no history is open; a busy line until the versions come.
// Changes nothing.
std::optional<gui::AnyElement> edit_history(Sevo& s, gui::Context<Sevo>& cx);

} // namespace sevo_app::ui
