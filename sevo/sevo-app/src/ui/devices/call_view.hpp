#pragma once
// What the device views read of the running call, in one place.
#include "sevo_app/ui/incall/call.hpp"

#include <memory>
#include <optional>

namespace sevo_app::ui::devices::call_view {

// The running call's record; nothing without a call.
inline const incall::ActiveCall* media(const Sevo& s) {
    return s.calling.call ? &*s.calling.call : nullptr;
}

// The newest picture of the own camera in the call (the window's picture
// cache is kept up to date on the way: a const view still fills it).
inline std::shared_ptr<const gui::ImageData> own_picture(const Sevo& s) {
    return incall::frame_image(const_cast<Sevo&>(s), incall::kLocalPeer);
}

// The own microphone's last level in the call, 0 before the first.
inline float own_level(const Sevo& s) {
    return s.calling.own_level;
}

// The call screen's side pane (2 devices, 3 and up effects, 255 none).
inline std::uint8_t side_pane(const Sevo& s) {
    return s.calling.side_pane;
}
inline void close_side_pane(Sevo& s) {
    s.calling.side_pane = 255;
}

} // namespace sevo_app::ui::devices::call_view
