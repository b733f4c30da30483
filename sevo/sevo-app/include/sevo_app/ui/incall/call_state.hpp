#pragma once
// The running call as the main window keeps it: the command channel to the
// call worker, the local switches, and what the worker's reports said of
// the people in the call. Peer ids are signed here, the local user's own
// picture and level under -1.
#include "sevo_app/call/call.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gui {
struct ImageData;
}

namespace sevo_app::ui::incall {

inline constexpr std::int64_t kLocalPeer = -1;

// The engine's unsigned peer id as the views keep it: 2^64-1 becomes -1.
inline std::int64_t ui_peer(std::uint64_t peer) { return std::int64_t(peer); }
inline std::uint64_t engine_peer(std::int64_t peer) { return std::uint64_t(peer); }

// The local media switches of the running call.
struct CallMedia {
    bool microphone_muted = false;
    bool camera_off = false;
    bool sharing = false;
    bool hand = false;
};

struct Participant {
    std::int64_t peer = 0;
    std::string name;
    std::optional<std::string> tag;
    friend bool operator==(const Participant&, const Participant&) = default;
};

// What a peer last said of itself; a field it never reported stays unset.
struct PeerFlags {
    bool muted = false;
    bool camera_off = false;
    bool sharing = false;
    bool hand = false;
    friend bool operator==(const PeerFlags&, const PeerFlags&) = default;
};

struct CallState {
    std::optional<std::int64_t> joined; // the own peer id once in the room
    std::shared_ptr<call::CommandChannel> commands;
    CallMedia media;
    bool reconnecting = false;
    std::vector<Participant> peers;
    std::vector<Participant> door; // guests waiting to be let in, in order of arrival
    std::map<std::int64_t, float> levels;
    std::map<std::int64_t, PeerFlags> states;
    std::map<std::int64_t, std::uint8_t> quality; // 0 good, 1 fair, 2 poor
    // The newest picture of each peer (BGRA), the local camera's under -1.
    std::map<std::int64_t, std::shared_ptr<const gui::ImageData>> frames;
    std::vector<std::int64_t> hands; // raised hands in the order raised
};

// Where the call belongs: kind 1 is a call the server knows (the id is its
// call id), any other kind a room reached by its link alone.
struct CallPlace {
    std::uint64_t kind = 0;
    std::int64_t id = 0;
    friend bool operator==(const CallPlace&, const CallPlace&) = default;
};

} // namespace sevo_app::ui::incall
