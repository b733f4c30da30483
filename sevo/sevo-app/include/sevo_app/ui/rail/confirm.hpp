#pragma once
// The yes/no question before a team or a channel is archived or deleted.
#include "gui/forward.hpp"

#include <cstdint>

namespace sevo_app::ui {
class Sevo;
}

namespace sevo_app::ui::rail {

// A question in `window` before the team or channel is archived (`remove`
// false) or deleted, named by its loaded record; the row whose menu led here
// is no longer marked. Nothing goes to the server before "confirm-go", which
// runs `Sevo::finish_team_action` or `Sevo::finish_channel_action`; a window
// gone by the next frame gets no question.
void confirm_team_action(Sevo& s, std::int64_t team, bool remove, gui::WindowId window,
                         gui::Context<Sevo>& cx);
void confirm_channel_action(Sevo& s, std::int64_t space, bool remove, gui::WindowId window,
                            gui::Context<Sevo>& cx);

} // namespace sevo_app::ui::rail
