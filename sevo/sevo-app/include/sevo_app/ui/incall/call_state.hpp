#pragma once
// The running call as the main window keeps it: the command channel to the
// call worker, the local switches, and what the worker's reports said of
// the people in the call. Peer ids are signed here, the local user's own
// tile, hand, level and picture under -1.
#include "sevo_app/call/call.hpp"
#include "sevo_app/call/device_choice.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace gui {
struct ImageData;
}

namespace sevo_app::ui::incall {

inline constexpr std::int64_t kLocalPeer = -1;

// The UI clock's instant (gui::Instant).
using Instant = std::chrono::steady_clock::time_point;

// The engine's unsigned peer id as the views keep it: 2^64-1 becomes -1.
inline std::int64_t ui_peer(std::uint64_t peer) { return std::int64_t(peer); }
inline std::uint64_t engine_peer(std::int64_t peer) { return std::uint64_t(peer); }

// A participant or a guest knocking at the door; a whole number in `tag`
// is the person's user id.
struct CallPeer {
    std::string name;
    std::optional<std::string> tag;
    std::int64_t id = 0;
    friend bool operator==(const CallPeer&, const CallPeer&) = default;
};

// What a peer last said of itself; a peer without an entry counts as all
// false.
struct PeerFlags {
    bool muted = false;
    bool camera_off = false;
    bool sharing = false;
    bool hand = false;
    friend bool operator==(const PeerFlags&, const PeerFlags&) = default;
};

struct Voice {
    float level = 0; // smoothed
    std::optional<Instant> heard_at; // the last detected voice
};

struct FlyingReaction {
    std::string emoji;
    Instant at{};
    std::int64_t peer = 0;
    std::uint64_t id = 0; // unique within the call
};

// A peer's newest picture: 4 bytes a pixel (BGRA), rows without gaps. The
// tile makes it into the window's image once per new picture (frame_image).
struct VideoFrame {
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;
    std::int64_t peer = 0;
    std::uint32_t width = 0, height = 0;
};

// Present exactly while a call runs.
struct ActiveCall {
    std::optional<std::int64_t> me;      // the own peer id once welcomed
    // The microphone the call hears, when it is not the one chosen (another
    // took the place of one unplugged) or the call said so since the pick.
    std::optional<std::string> mic_in_use;
    std::optional<std::int64_t> speaker; // the active speaker
    std::shared_ptr<call::CommandChannel> commands;
    std::vector<CallPeer> peers;         // the last room list, in its order
    std::vector<std::int64_t> hands;     // raised hands in the order raised
    std::vector<CallPeer> door;          // guests knocking, oldest first
    std::map<std::int64_t, PeerFlags> flags;
    std::map<std::int64_t, Voice> voices;
    std::map<std::int64_t, std::uint8_t> links; // 0 good, 1 fair, 2 poor
    std::vector<FlyingReaction> reactions;      // oldest first
    std::uint64_t reaction_count = 0;
    bool muted = false;
    bool camera_off = false;
    bool sharing = false;
    bool hand_up = false;
    bool reconnecting = false;
    // The running call's event task; dropping it stops the reports.
    std::shared_ptr<void> event_task;
};

// The pending pre-join screen's record (at most one).
struct PreJoin {
    std::optional<std::int64_t> call; // the server call presence is reported on
    bool has_place = false;
    std::int64_t place = 0; // the conversation, when `has_place`
    std::string link;
    std::string title;
    // When present, replaces `call_host` and `call_is_meeting` after the join.
    std::optional<std::pair<bool, bool>> host_meeting;
    // Who started the call, when the server's answer let it be known.
    std::optional<std::int64_t> host;
    bool video = false;
    bool muted = false;
    bool effects_open = false;
    // The background effect picked on the screen, stored for later calls
    // only when the user joins; none until one is picked.
    std::optional<devices::Effect> effect;
};

// True when the peer's voice was heard less than 700 ms before `now` (an
// instant after `now` counts too). Muted flags are not looked at.
bool is_speaking(const std::map<std::int64_t, Voice>& voices, std::int64_t peer, Instant now);

// A whole number that fits a signed 64-bit integer: an optional sign, then
// digits and nothing else.
bool is_whole_number(const std::optional<std::string>& text);
// Its value, when it is one.
std::optional<std::int64_t> whole_number(const std::optional<std::string>& text);

// A peer id as element ids print it: unsigned, so -1 is 18446744073709551615.
inline std::uint64_t id_number(std::int64_t peer) { return std::uint64_t(peer); }

} // namespace sevo_app::ui::incall
