#pragma once
// The path of the folder picker that chooses where a drive item goes: the
// library, then each folder down to the one shown, which is where the item
// would go. Every crumb but the last one asks for its folder's places.
#include "sevo_app/net/lists.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <string>

namespace sevo_app::ui::overlay {

// One crumb: the current one semibold and inert; any other grey, dark under
// the pointer, and a click lists the places of `folder` in `drive`.
Item place_crumb(gui::WeakEntity<Sevo> weak, const net::DrivePlace& drive, gui::ElementId id,
                 std::string label, std::string folder, bool current);

// The crumbs of a listing, wrapping: "place-top" for the library (named
// "Knihovna" when the listing names none), then a chevron and
// "place-crumb-{i}" for each folder of its path.
gui::AnyElement place_crumbs(const net::Places& places, const net::DrivePlace& drive,
                             gui::WeakEntity<Sevo> weak);

} // namespace sevo_app::ui::overlay
