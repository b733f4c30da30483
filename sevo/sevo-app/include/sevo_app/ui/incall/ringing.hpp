#pragma once
// The call engine's side of the main window. Running a call is the call
// engine's; the main window reaches it through these hooks, set by whoever
// runs calls. Without them there is never a running call, and answering the
// ringing call only ends the ring and opens the call's thread.
#include "sevo_app/ui/state/sevo.hpp"

#include <functional>

namespace sevo_app::ui::incall {

// The local media switches of the running call.
struct CallMedia {
    bool microphone_muted = false;
    bool camera_off = false;
    bool sharing = false;
    bool hand = false;
};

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
void set_call_hooks(CallHooks hooks); // replaced at merge
const CallHooks& call_hooks();        // replaced at merge

} // namespace sevo_app::ui::incall
