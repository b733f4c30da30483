#pragma once
// The operations behind the controls of the home pane, the navigation
// views, the panels and dialogs over the main window, the conversation and
// search views. Each runs on the main entity inside an update: it changes
// the entity's state and queues requests; the caller asks for the render.
// The views keep a weak handle to the entity and call these on a click.
#include "sevo_app/net/lists.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace sevo_app::ui::home {

// ---- the side list and the chat list ----
// Marks the selected domain read, or every loaded domain when none is chosen.
void mark_all_read(Sevo& s);
// The domain's channels and teams asked for, and the browser opened over them.
void browse_domain(Sevo& s, std::int64_t domain);

// ---- opening places ----
// The space as the shown pane: its threads and conversation asked for, the
// list of another space dropped first.
void show_space(Sevo& s, std::int64_t space);
// A loaded team by its link: its general channel when one is loaded, else
// the team's page. False when no loaded team has the id.
bool open_team_link(Sevo& s, std::int64_t team);

// ---- opening conversations ----
// A thread by the one rule: at the message when there is one to scroll to,
// else the thread alone (the draft kept, the old mark forgotten).
void open_conversation(Sevo& s, std::int64_t thread, std::optional<std::int64_t> message);

// ---- the chat list ----
// A person of the chat list: picked or unpicked while the new chat's picker
// is open for the same domain, else the direct chat with them asked for.
void pick_or_direct(Sevo& s, std::int64_t domain, std::int64_t person, const std::string& name);

// ---- the channel information and edit panels ----
void close_channel_info(Sevo& s);
void open_channel_files(Sevo& s, std::int64_t space);

// ---- the browser and the team page ----
// The join dialog over an empty code field, which takes the focus.
void open_join_code(Sevo& s, gui::Window& window, gui::App& app);
void manage_team(Sevo& s, std::int64_t team, gui::Context<Sevo>& cx);
// The user joins the team; the domain's teams and channels are asked for again.
void join_team(Sevo& s, std::int64_t team, std::int64_t domain);
// A channel of the browser or the rail: joined first when the user is not a
// member, then shown.
void join_channel(Sevo& s, std::int64_t space, std::int64_t domain, bool member);
// A deleted channel restored; its row leaves the team's list at once.
void restore_channel(Sevo& s, std::int64_t team, std::int64_t space);

// ---- the new group chat ----
// A candidate joins the pick; the "Komu" field empties and keeps the focus.
void pick_for_group(Sevo& s, const std::string& name, std::int64_t person, gui::Window& window,
                    gui::App& app);
// Every entry of the person leaves the picked list; nothing while it is closed.
void unpick_for_group(Sevo& s, std::int64_t person);
// "Otevřít konverzaci": with two people picked or more, the group chat is
// asked for and the overlay closes; else nothing happens.
void start_group_chat(Sevo& s);

// ---- the status note and the problem report ----
void choose_note_expiry(Sevo& s, std::uint8_t choice);
// The note's end for the stored choice, from `now` in `zone` (weeks run
// Monday to Sunday); none for "never".
std::optional<std::int64_t> note_end(std::uint8_t choice, std::int64_t now, when::Zone zone);
// "Hotovo": the note from its field with its end; the overlay closes.
void save_status_note(Sevo& s, std::int64_t now, gui::App& app);
// "Vymazat": no note and no end, here and on the server; the typed text stays.
void clear_status_note(Sevo& s);

// ---- settings ----
// Palette 1 to 10 (anything else: none); the system's appearance is no
// longer followed, and the window preferences are written.
void choose_palette(Sevo& s, std::uint32_t palette, const gui::Window* window);

// ---- the calendar ----
// The next half-hour boundary after `now`.
std::int64_t next_half_hour(std::int64_t now);
// "Dnes": today shown, the time grid scrolled to the current time.
void calendar_today(Sevo& s, std::int64_t now);
// "Nová schůzka": the planner for the next half hour.
void new_meeting(Sevo& s, std::int64_t now);
void uninvite(Sevo& s, std::int64_t booking, const std::string& email, const std::string& name);
// "Pozvat": the invitee field, taken out and trimmed; nothing while it is blank.
void invite_from_field(Sevo& s, std::int64_t booking, gui::App& app);
// A calendar entry moved by `seconds`, or to the same local time a day on.
void move_entry_by(Sevo& s, std::int64_t entry, std::int64_t start, std::int64_t seconds);
void move_entry_to_tomorrow(Sevo& s, std::int64_t entry, std::int64_t start);

// ---- the activity area ----
void filter_calls(Sevo& s, std::optional<std::string> filter);
// An activity item: it becomes the selected one and is marked read; a
// meeting opens in the calendar, anything else its thread, beside the feed
// on a window at least 1060 px wide (at the UI scale), else in the main view.
void open_activity_item(Sevo& s, const net::Happened& item, float window_width,
                        gui::Context<Sevo>& cx);
// The unread activity entries about the thread are marked read, here and on
// the server, as opening one of them does: a thread opened from a notice
// leaves none of its entries waiting in the feed.
void read_thread_activity(Sevo& s, std::int64_t thread);

// ---- composers, messages and the space page ----
// "Zmínit": "@" at the caret of the conversation composer, which takes the focus.
void mention_in_thread(Sevo& s, gui::Window& window, gui::App& app);
void close_post_composer(Sevo& s);
void load_older_posts(Sevo& s, std::int64_t space, std::optional<std::int64_t> before);

// ---- search and find ----
// "hit-place": in the place's domain, a team's page, a space the user is in,
// or else the browser of the domain's teams and channels.
void open_hit_place(Sevo& s, const net::Place& place);
void close_find_bar(Sevo& s, gui::App& app);
// "hit-doc", "recent-open": the drive item downloaded, its current version.
void open_hit_doc(Sevo& s, const net::DrivePlace& place, const std::string& item,
                  const std::string& name);
// A message's attachment ("paper-get") downloaded; the system opens it.
void open_attachment(Sevo& s, std::int64_t file, const std::string& name);

} // namespace sevo_app::ui::home
