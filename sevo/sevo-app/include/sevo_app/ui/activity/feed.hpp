#pragma once
// The activity feed: the list column of the activity pane, with its filter,
// an unread mark per entry and "mark everything read".
#include "sevo_app/ui/state/sevo.hpp"

#include <optional>
#include <string>

namespace sevo_app::ui::activity {

// The whole column; the main area places it beside the peek.
gui::AnyElement render_activity(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx);
// The feed narrowed to a filter key (none: everything) and asked for again.
void filter_activity(Sevo& s, std::optional<std::string> filter);

} // namespace sevo_app::ui::activity
