#pragma once
// The popup menus of the chat list's rows: a space's (a team's channel, a
// channel outside a team, a direct chat) and a team header's. The kit makes
// an empty menu at every opening; these fill it from the main state as it
// stands then. Entries act once the menu has closed, in the window it was
// chosen in; a released main state or a closed window drops the choice.
#include "gui/forward.hpp"

#include <kit/menu.hpp>

#include <cstdint>
#include <string>

namespace sevo_app::ui {
class Sevo;
}

namespace sevo_app::ui::channel {

// A direct chat: pin, mute, hide. Any other space: its notification
// level, pin, hide (not the general channel), manage, link, and what the
// user's rights in its team allow: edit, archive and delete. No entries
// without the user record or for a space that is not loaded.
kit::PopupMenu& channel_menu(gui::WeakEntity<Sevo> weak, std::int64_t space, kit::PopupMenu& menu,
                             gui::App& app);
// One notification level of the channel menu: checked when `key` is the
// space's `current` level byte for byte; choosing it sets that level.
kit::MenuItem choice_entry(gui::WeakEntity<Sevo> weak, const std::string& current, std::int64_t space,
                           std::string label, std::string key);

} // namespace sevo_app::ui::channel

namespace sevo_app::ui::team {

// The team's page, new channels and members where the user may add them,
// the link, hiding or showing it, leaving it, and for an owner editing,
// archiving and deleting it. No entries for a team that is not loaded.
kit::PopupMenu& team_menu(gui::WeakEntity<Sevo> weak, std::int64_t team, kit::PopupMenu& menu,
                          gui::App& app);

} // namespace sevo_app::ui::team
