#pragma once
// The views' way to the running call. The views, the keys and the
// notification answers reach the call only through these hooks; by default
// they drive the call of the main entity (`start_call` and its kin). Tests
// may put stand-ins in their place.
#include "sevo_app/ui/state/sevo.hpp"

#include <functional>

namespace sevo_app::ui::incall {

struct CallHooks {
    // The running call's switches; nothing when no call runs.
    std::function<CallMedia*(Sevo&)> media;
    // A command to the call worker: 0 microphone, 1 camera, 2 screen share,
    // 3 raised hand, each with the switch's new value; 4 everyone asked to
    // mute (the value unused).
    std::function<void(Sevo&, std::uint8_t command, bool value)> command;
    std::function<void(Sevo&, gui::Context<Sevo>&)> leave_call;
    std::function<void(Sevo&, const RingingCall& call, bool camera, gui::Context<Sevo>&)> answer;
    // A call the server started for the user (its link, video or not, its
    // id and thread), joined at once as its host.
    std::function<void(Sevo&, const std::string& url, bool video, std::int64_t call,
                       std::optional<std::int64_t> thread, gui::Context<Sevo>&)>
        start;
    // The server's id of the running call; nothing when no call runs.
    std::function<std::optional<std::int64_t>(Sevo&)> call_id;
};
// Hooks with no function set put the main entity's own call back.
void set_call_hooks(CallHooks hooks);
const CallHooks& call_hooks();
// The hooks that drive the main entity's own call.
CallHooks engine_hooks();

} // namespace sevo_app::ui::incall
