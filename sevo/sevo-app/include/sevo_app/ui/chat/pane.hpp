#pragma once
// The conversation pane beside the inbox, the saved messages, the search
// results and the activity feed: the open thread's header, its pinned
// messages, the find bar and the settings panel, the message log with its
// days and "nové" line, who has read it and who types, and the conversation
// composer with its tool row. Render functions over the main entity; what
// they change goes through its operations and request queue.
#include "sevo_app/net/pages.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sevo_app::ui::chat {

// The whole pane for the open thread; the blank strip (and "Nic nevybráno"
// beside a list that has rows) while none is open.
gui::AnyElement render_chat_pane(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx);

// The thread's messages as full-width rows: "Načíst starší" or "Zatím žádné
// zprávy", the day separators, the red "nové" line before the first unread
// message, one row per message, then the thread's unsent messages. Keeps to
// its end while the reader is there.
gui::AnyElement render_pane_log(const Sevo& s, const net::Conversation& conversation,
                                 gui::Window& window, gui::Context<Sevo>& cx);

// Who has read the thread, without the user: "přečetli všichni",
// "přečetl{i} {names}", "nepřečetl{i} {names}" or "zatím nepřečetl{i}
// {names}"; nothing when neither list names anyone else.
std::optional<std::string> read_line(const Sevo& s, const net::Conversation& conversation);

// The notice box: the notice's lines, one below the other. It goes when the
// notice text does (typing, sending).
gui::AnyElement notice_box(const std::string& notice);

// The thread's first line of a pinned message: "{author}: {first line}".
std::string pinned_text(const net::Msg& m);

// Files chosen for `thread` (the one open when the user asked): each is
// uploaded to it, the first with the composer's text, which only now leaves
// the composer, and only while that thread is still the open one. Nothing
// is taken or sent without files.
void attach_to_thread(Sevo& s, std::int64_t thread, std::vector<std::filesystem::path> files,
                      gui::App& app);

// Whether the message starts a new group in the pane log: after a day
// separator or the unread line, another author, more than 299 s after the
// previous one, or an announcement.
bool starts_group(const net::Msg* previous, const net::Msg& m, bool opens_section);

} // namespace sevo_app::ui::chat
