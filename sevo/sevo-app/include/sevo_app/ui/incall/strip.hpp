#pragma once
// What the call strip of the main window says.
#include "sevo_app/ui/state/sevo.hpp"

#include <optional>
#include <string>

namespace sevo_app::ui::incall {

// A call runs and is not shown full size in the main window.
bool shows_call_strip(const Sevo& s);
// "Jste v hovoru", with the number of people (the user too) once anyone
// else is in the call.
std::string call_strip_title(const Sevo& s);
// The title of the call's conversation as the shown list or the open
// thread has it; none for a call without one.
std::optional<std::string> call_strip_subtitle(const Sevo& s);

} // namespace sevo_app::ui::incall
