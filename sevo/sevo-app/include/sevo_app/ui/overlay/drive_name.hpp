#pragma once
// The dialog that names a new drive folder or gives a drive item a new
// name (the overlay's drive and, for a rename, its item).
#include "sevo_app/ui/state/sevo.hpp"

#include <optional>
#include <string_view>

namespace sevo_app::ui::overlay {

// A name the drive takes: not empty once trimmed, without "/" or "\".
bool drive_name_ok(std::string_view name);

// What the dialog's button and Enter in its field do: with a name the drive
// takes, the folder made or the item renamed and the dialog closed; else
// nothing.
void submit_drive_name(Sevo& s, gui::App& app);
} // namespace sevo_app::ui::overlay

namespace sevo_app::ui::files {

// The dialog of the overlay's drive (and item, for a rename), with its
// frame request.
std::optional<gui::AnyElement> render_name_dialog(Sevo& s, gui::WeakEntity<Sevo> weak);

} // namespace sevo_app::ui::files
