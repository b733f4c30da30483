#pragma once
// The call screen's people pane (who is in the call, who could be rung,
// muting everyone) and the lobby door (guests waiting to be let in). Both
// keep no state of their own: they read the call and the main entity, and
// their buttons change the main entity's fields.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace sevo_app::ui::incall {

// Fills `slot` with the people pane: its title bar, the invite and
// mute-everyone actions, the invite panel while open, and the people in
// the call, raised hands first in the order raised.
void render_people(gui::Div& slot, Sevo& s, const ActiveCall& call, gui::Context<Sevo>& cx);

// A row for each guest at the door, oldest first, with "Vpustit" and
// "Odmítnout"; nothing while nobody waits.
std::optional<gui::AnyElement> render_lobby(const std::vector<CallPeer>& door, gui::Context<Sevo>& cx);

// The guest's rows go and the worker is told to let them in (`admit`) or
// turn them away; the command goes also when no row matched.
void answer_door(ActiveCall& call, std::int64_t peer, bool admit);

} // namespace sevo_app::ui::incall
