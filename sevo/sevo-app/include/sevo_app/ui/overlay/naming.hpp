#pragma once
// The dialog that names a new channel of a team, a new team of a domain or
// gives a team a new name; shown while one of those modes is set and no
// other dialog is open.
#include "sevo_app/ui/state/sevo.hpp"

#include <optional>

namespace sevo_app::ui::overlay {

// The body with its frame request; none without a naming mode, or for a
// team in no loaded domain.
std::optional<gui::AnyElement> render_naming(Sevo& s, gui::Window& window,
                                             gui::WeakEntity<Sevo> weak);

// "Zrušit": every naming mode ends, the name is emptied and the main view
// has the keyboard again.
void cancel_naming(Sevo& s, gui::Window& window, gui::App& app);

} // namespace sevo_app::ui::overlay
