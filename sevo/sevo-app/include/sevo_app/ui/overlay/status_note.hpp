#pragma once
// The dialog "Nastavit stavovou zprávu": the note, when it is cleared by
// itself, and the buttons that set or clear it.
#include "sevo_app/ui/state/sevo.hpp"

#include <optional>

namespace sevo_app::ui::overlay {

std::optional<gui::AnyElement> render_status_note(Sevo& s, gui::Window& window,
                                                  gui::WeakEntity<Sevo> weak);

} // namespace sevo_app::ui::overlay
