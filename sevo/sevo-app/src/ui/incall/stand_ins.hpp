#pragma once
// Panes of the call body that other views draw: the people pane, the
// lobby door. Each draws nothing of its own until its view lands.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <optional>

namespace sevo_app::ui::incall {

// The people of the call and the invitations (side pane 1).
gui::AnyElement render_people_pane(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx); // replaced at merge
// The guests knocking at the door with their answers; nothing while nobody knocks.
std::optional<gui::AnyElement> render_door(Sevo& s, const ActiveCall& call, gui::Context<Sevo>& cx); // replaced at merge

} // namespace sevo_app::ui::incall
