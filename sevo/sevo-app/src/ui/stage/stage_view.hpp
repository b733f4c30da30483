#pragma once
// The running call's stage as its window draws it.
#include "sevo_app/ui/state/sevo.hpp"

#include <optional>

namespace sevo_app::ui::stage {

// The call's title, its error line, a tile for each person in it (the user
// first) with their newest picture, and the microphone, camera and leave
// buttons; nothing without a call.
std::optional<gui::AnyElement> render_stage(Sevo& s, gui::Context<Sevo>& cx);

} // namespace sevo_app::ui::stage
