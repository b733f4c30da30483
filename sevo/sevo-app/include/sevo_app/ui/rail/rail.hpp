#pragma once
// The chat list column and its rows: the chosen domain in chats or teams
// mode with its filter chips and sections, the rows of channels and of
// direct chats, the rows' more button with its menu and the mention badge.
// Everything is drawn from the main state on each render; the handlers
// change the main state and notify it.
#include "gui/forward.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/when.hpp"

#include <gui/div.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sevo_app::ui::rail {

// The 240-pixel column of the chosen domain; empty before the user record.
gui::AnyElement render_chat_list(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx);
// The row's "…" button opening the space's menu; shown while the row's
// hover group is hovered or the menu is open. Nothing while the menu has no
// entries.
std::optional<gui::AnyElement> row_more_menu(std::int64_t space, bool open,
                                             const std::string& group, gui::Window& window,
                                             gui::Context<Sevo>& cx);
// The red pill with the number of mentions; nothing for 0.
std::optional<gui::Div> mention_badge(std::uint64_t count);

// The time of a chat's last message as its row shows it, seen at `now`:
// "9:05" today, the weekday ("po" … "ne") earlier this week, "5. 3." earlier
// this year, "5. 3. 2024" before.
std::string time_label(when::Zone zone, std::int64_t at, std::int64_t now);
// The second line of a chat row: "Vy: …" for the user's own message, the
// author's name before the text in a group, the text alone otherwise or for
// a call.
std::string preview_text(const net::Space& space, std::optional<std::int64_t> me);

// A filter chip of the chat list ("chat-unread" / "Nepřečtené", "chat-muted"
// / "Ztlumené"): chosen while the filter is its value; a click sets the
// filter to it, or back to none when it already was.
gui::AnyElement filter_chip(ChatFilter current, gui::WeakEntity<Sevo> main, const char* id,
                            const char* label, ChatFilter value, gui::App& app);
// The new-conversation button's tooltip: "Nový chat" when `chats`, else
// "Nový tým".
std::function<gui::AnyElement(gui::Window&, gui::App&)> new_button_hint(bool chats);
// The team's spaces in the list's order, its general channel first.
std::vector<const net::Space*> team_spaces(const std::vector<const net::Space*>& spaces,
                                           std::int64_t team);

} // namespace sevo_app::ui::rail
