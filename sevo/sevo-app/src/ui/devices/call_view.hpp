#pragma once
// What the device views read of the running call, in one place: the call's
// record is being reworked, and only these lines know its shape.
#include "sevo_app/ui/incall/ringing.hpp"

#include <memory>
#include <optional>

namespace sevo_app::ui::devices::call_view {

// The running call's switches (through the call hooks, which tests may
// replace); nothing without a call.
inline const incall::CallMedia* media(const Sevo& s) {
    const auto& hooks = incall::call_hooks();
    return hooks.media ? hooks.media(const_cast<Sevo&>(s)) : nullptr;
}

// The newest picture of the own camera in the call. replaced at merge
inline std::shared_ptr<const gui::ImageData> own_picture(const Sevo& s) {
    if (!s.calling.call)
        return nullptr;
    const auto& frames = s.calling.call->frames;
    const auto it = frames.find(incall::kLocalPeer);
    return it == frames.end() ? nullptr : it->second;
}

// The own microphone's last level in the call, 0 before the first. replaced at merge
inline float own_level(const Sevo& s) {
    if (!s.calling.call)
        return 0;
    const auto& levels = s.calling.call->levels;
    const auto it = levels.find(incall::kLocalPeer);
    return it == levels.end() ? 0.0f : it->second;
}

} // namespace sevo_app::ui::devices::call_view

namespace sevo_app::ui::devices::call_view {

// The call screen's side pane (2 devices, 3 and up effects, 255 none).
inline std::uint8_t side_pane(const Sevo& s) {
    return s.device_views.call_side_pane;
} // replaced at merge
inline void close_side_pane(Sevo& s) {
    s.device_views.call_side_pane = 255;
} // replaced at merge

} // namespace sevo_app::ui::devices::call_view
