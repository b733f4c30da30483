#pragma once
// The dialog "Uvést důvod" over the main window: the server's refusal of a
// stopped message and the reason the message is sent again with.
#include "sevo_app/ui/state/sevo.hpp"

#include <optional>

namespace sevo_app::ui::overlay {

// The body for the unsent message the open overlay names, with its frame
// request.
std::optional<gui::AnyElement> render_reason(Sevo& s, gui::Window& window,
                                             gui::WeakEntity<Sevo> weak);

} // namespace sevo_app::ui::overlay
