#pragma once
// What an open conversation shows about itself and its people: the header
// band (title, way back, call, pins, files, settings, organisation, space
// and participants), the space's settings panel under it (group name and
// picture, members, webhooks, leave and archive) and the person card.
// Render functions over the main entity; their clicks change it through a
// weak handle and queue the server's requests.
#include "sevo_app/net/pages.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/views/icon.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace sevo_app::ui::details {

// ---- the header ----

// `internal`: the conversation's team is the user's own (true when it is not
// among the loaded ones); `show_back`: the "Zpět na seznam" button, on a
// narrow window or beside a space page.
gui::AnyElement render_space_header(const Sevo& s, const net::Conversation& conversation,
                                     bool internal, bool show_back, gui::Context<Sevo>& cx);
// The space's name as the header's second row shows it: a chat's name
// alone, a channel's (or an unknown space's, from the conversation) after "# ".
std::string space_label(const Sevo& s, const net::Conversation& conversation);
// Whether the user is in the conversation's call already.
bool in_conversation_call(const Sevo& s, const net::Conversation& conversation);

// The header's buttons as operations.
void show_space_pins(Sevo& s, std::int64_t space);
void show_space_files(Sevo& s, std::int64_t space);
// Closes the settings panel of `space` when it is open, else loads the
// people of `domain` and the space's hooks, fills the group name and opens it.
void toggle_space_panel(Sevo& s, std::int64_t space, std::int64_t domain, gui::App& app);

// ---- the settings panel ----

// The panel while the overlay is the settings panel of the conversation's
// space; nothing otherwise.
std::optional<gui::AnyElement> render_space_panel(Sevo& s,
                                                   const net::Conversation& conversation,
                                                   gui::Context<Sevo>& cx);
// What belongs to the open conversation under its header: for now its
// settings panel.
std::optional<gui::AnyElement> render_space_dialogs(Sevo& s,
                                                     const net::Conversation& conversation,
                                                     gui::Context<Sevo>& cx);
// A small grey heading with its icon.
gui::AnyElement icon_heading(views::Icon icon, std::string text);
// "{server}/hook/{token}".
std::string hook_address(const Sevo& s, const std::string& token);

// The panel's buttons as operations.
// "Přidat adresu": the trimmed name of the hook field goes out and the field
// empties; a blank name sends nothing.
void add_hook(Sevo& s, std::int64_t space, gui::App& app);
// "Pojmenovat" / "Přejmenovat": the trimmed group name (the field keeps it).
void save_space_name(Sevo& s, std::int64_t space, gui::App& app);
// "Zpět na jména": the field empties and the name goes back to the people's.
void clear_space_name(Sevo& s, std::int64_t space, gui::App& app);
// A chip: the person leaves the space when a member, else joins it.
void toggle_member(Sevo& s, std::int64_t space, std::int64_t person, bool member);
// "Opustit" and "Archivovat": the request, then the panel and the pane close.
void leave_space(Sevo& s, std::int64_t space);
void archive_space(Sevo& s, std::int64_t space);

// ---- the person card ----

// The card while the overlay is a person's; nothing otherwise.
std::optional<gui::AnyElement> render_person_card(const Sevo& s, gui::Window& window,
                                                   gui::Context<Sevo>& cx);
// The person's local time for an offset of `tz_offset` minutes at `now`
// (Unix seconds): "0:30"; and the difference to `own_offset` minutes:
// "Místní čas", "Místní čas, +2 h" or "Místní čas, -90 min".
std::string person_local_time(std::int64_t now, std::int64_t tz_offset);
std::string local_time_note(std::int64_t tz_offset, std::int64_t own_offset);
// The domain the card's requests name for the person.
std::int64_t card_domain(const Sevo& s, std::int64_t person);
// The card's tiles as operations: each closes the card first.
void card_chat(Sevo& s, std::int64_t person);
void card_call(Sevo& s, std::int64_t person, bool video);
void card_mail(Sevo& s, const std::string& address, gui::App& app);
void card_my_status(Sevo& s);

// A detail line: icon, text and an optional grey text at its end.
gui::AnyElement person_card_detail(views::Icon icon, std::string text,
                                    std::optional<std::string> right = std::nullopt);

} // namespace sevo_app::ui::details
