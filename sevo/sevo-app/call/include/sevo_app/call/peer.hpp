#pragma once
// What the call's media task shares with its peer code and media threads.
#include "sevo_app/call/media.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

namespace sevo_app::call::peer {

inline constexpr std::size_t MAX_REMOTE_PEERS = 6;

struct MediaFlags {
    media::Flag mic_off = std::make_shared<std::atomic<bool>>(false);
    media::Flag camera_off = std::make_shared<std::atomic<bool>>(false);
    media::Flag sharing = std::make_shared<std::atomic<bool>>(false);
    media::Flag hand_raised = std::make_shared<std::atomic<bool>>(false);
    media::Flag keyframe_wanted = std::make_shared<std::atomic<bool>>(false);
};

} // namespace sevo_app::call::peer
