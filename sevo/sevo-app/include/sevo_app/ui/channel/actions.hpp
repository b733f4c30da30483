#pragma once
// What the buttons of a space's dialogs and panels do: the channel edit
// panel (save, moderators, archive, delete), the tab editor's save and the
// information panel's links (the space settings dialog's are in details.hpp).
// The views that carry them call these from their click handlers.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <optional>

namespace sevo_app::ui::channel {

// The trimmed name and description, each sent only when it was changed.
void save_channel(Sevo& s, std::int64_t space, bool name_changed, bool description_changed,
                  gui::App& app);
void toggle_moderator(Sevo& s, std::int64_t space, std::int64_t person, bool moderator_now);
// The channel edit panel's archive and delete buttons: nothing goes before
// the user confirms it in the dialog these open in `window`.
void archive_channel(Sevo& s, std::int64_t space, gui::Window& window, gui::Context<Sevo>& cx);
void delete_channel(Sevo& s, std::int64_t space, gui::Window& window, gui::Context<Sevo>& cx);
// The tab editor's "tab-done": a new tab of the space, or the edited `tab`;
// the address goes only with a web tab.
void save_tab(Sevo& s, std::int64_t space, std::optional<std::int64_t> tab, gui::App& app);
// The information panel: its members and its pinned list.
void show_members(Sevo& s, std::int64_t space);
void show_pinned(Sevo& s, std::int64_t space);

} // namespace sevo_app::ui::channel
