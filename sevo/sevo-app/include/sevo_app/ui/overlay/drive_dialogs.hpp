#pragma once
// The drive's dialogs over the main window, each drawn from the open
// overlay and the drive state: where an item is moved or copied, how far
// back a library is restored, an item's label, the library's retention
// rule and holds, one item's hold, and an item's history.
#include "sevo_app/ui/state/sevo.hpp"

#include <optional>

namespace sevo_app::ui::overlay {

// Each gives the body with its frame request; the move-or-copy dialog
// gives none while no picker is set up.
std::optional<gui::AnyElement> render_move_copy(Sevo& s, gui::WeakEntity<Sevo> weak);
std::optional<gui::AnyElement> render_restore_library(Sevo& s, gui::App& app,
                                                      gui::WeakEntity<Sevo> weak);
std::optional<gui::AnyElement> render_label(Sevo& s, gui::App& app, gui::WeakEntity<Sevo> weak);
std::optional<gui::AnyElement> render_retention(Sevo& s, gui::App& app,
                                                gui::WeakEntity<Sevo> weak);
std::optional<gui::AnyElement> render_hold(Sevo& s, gui::WeakEntity<Sevo> weak);
std::optional<gui::AnyElement> render_file_history(Sevo& s);

} // namespace sevo_app::ui::overlay
