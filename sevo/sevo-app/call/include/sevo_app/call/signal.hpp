#pragma once
// What the client says to the call server, and the payloads that peers hand
// each other through it: media state, a request to mute, session
// descriptions and ICE candidates. One JSON object per text frame.
#include "jsonkit/value.hpp"
#include "rtc/rtc.hpp"
#include "sevo_app/call/call.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace sevo_app::call::signal {

namespace client_msg {
// Asks to enter the call: the ticket's name, tag and ticket, or the display
// name alone.
struct Join {
    std::string name;
    std::optional<std::string> tag;
    std::optional<std::string> ticket;
};
// A payload for one peer.
struct Signal {
    std::uint64_t to = 0;
    jsonkit::Value data;
};
struct Admit { std::uint64_t id = 0; };
struct Decline { std::uint64_t id = 0; };
struct Ping {};
} // namespace client_msg

using ClientMsg = std::variant<client_msg::Join, client_msg::Signal, client_msg::Admit, client_msg::Decline,
                               client_msg::Ping>;

// Compact JSON, "t" first, absent fields left out.
std::string encode(const ClientMsg& msg);

// A media state report: only the fields given go out, in the order mic, cam,
// sharing, hand, react.
struct MediaState {
    std::optional<std::string> react{};
    std::optional<bool> mic{};
    std::optional<bool> cam{};
    std::optional<bool> sharing{};
    std::optional<bool> hand{};
};
// {"state":{...}}
jsonkit::Value payload_value(const MediaState& state);
// {"ask":"mute"}
jsonkit::Value ask_mute_value();
// {"description":{"type":…,"sdp":…}}
jsonkit::Value description_json(const rtc::Description& description);
// {"candidate":{"candidate":…,"sdpMid":…,"sdpMLineIndex":…,"usernameFragment":…}}
jsonkit::Value candidate_json(const rtc::Candidate& candidate);

// The readers of what a peer sent. A state value that is no object, or a
// field of the wrong kind, leaves the fields absent.
event::PeerState read_state(const jsonkit::Value& state, std::uint64_t peer);
// A description with a known type and its SDP text of at most kLargestSdp
// bytes; nothing otherwise.
inline constexpr std::size_t kLargestSdp = 64 * 1024;
std::optional<rtc::Description> read_description(const jsonkit::Value& description);
// A candidate with its text; nothing when a field has the wrong kind.
std::optional<rtc::Candidate> read_candidate(const jsonkit::Value& candidate);

// The frame's text with the values of every "ticket" and "credential" key
// replaced by "[redacted]", for the call log. Text that is not JSON passes
// through the same scan: a key it finds is still masked.
std::string redact(std::string_view text);

} // namespace sevo_app::call::signal
