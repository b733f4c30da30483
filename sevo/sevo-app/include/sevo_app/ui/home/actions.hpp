#pragma once
// The operations behind the controls of the home pane, the navigation
// views, the panels and dialogs over the main window, the conversation and
// search views. Each runs on the main entity inside an update: it changes
// the entity's state and queues requests; the caller asks for the render.
// The views keep a weak handle to the entity and call these on a click.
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

} // namespace sevo_app::ui::home
