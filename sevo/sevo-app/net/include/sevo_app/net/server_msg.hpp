#pragma once
// The messages of a call's own socket, from the call server to the client:
// one JSON object per text frame, whose key "t" names its kind. Kinds this
// client does not know read as server_msg::Unknown.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core_base/result.hpp"
#include "sevo_app/net/parts.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/value.hpp"

namespace jsonkit {
class Reader;
}

namespace sevo_app::net {

// One peer of a call; its id is the call server's, unsigned.
struct PeerInfo {
    std::uint64_t id = 0;
    std::string name;
    std::optional<std::string> tag;
    friend bool operator==(const PeerInfo&, const PeerInfo&) = default;
};

namespace server_msg {
// The client is in the call, with its own peer id.
struct Welcome {
    std::uint64_t you = 0;
    std::vector<PeerInfo> peers;
    std::vector<IceServer> ice;
    friend bool operator==(const Welcome&, const Welcome&) = default;
};
struct Knocking {
    friend bool operator==(const Knocking&, const Knocking&) = default;
};
struct AtTheDoor {
    PeerInfo peer;
    friend bool operator==(const AtTheDoor&, const AtTheDoor&) = default;
};
struct LeftTheDoor {
    std::uint64_t id = 0;
    friend bool operator==(const LeftTheDoor&, const LeftTheDoor&) = default;
};
struct Declined {
    friend bool operator==(const Declined&, const Declined&) = default;
};
struct YouAreHost {
    std::vector<PeerInfo> waiting;
    friend bool operator==(const YouAreHost&, const YouAreHost&) = default;
};
struct PeerJoined {
    PeerInfo peer;
    friend bool operator==(const PeerJoined&, const PeerJoined&) = default;
};
struct PeerLeft {
    std::uint64_t id = 0;
    friend bool operator==(const PeerLeft&, const PeerLeft&) = default;
};
// A payload relayed from another peer; any JSON value, null included.
struct Signal {
    std::uint64_t from = 0;
    jsonkit::Value data;
    friend bool operator==(const Signal&, const Signal&) = default;
};
struct Error {
    std::string message;
    friend bool operator==(const Error&, const Error&) = default;
};
struct Pong {
    friend bool operator==(const Pong&, const Pong&) = default;
};
// Any kind not above: read without error, its members skipped.
struct Unknown {
    friend bool operator==(const Unknown&, const Unknown&) = default;
};
} // namespace server_msg

using ServerMsg =
    std::variant<server_msg::Welcome, server_msg::Knocking, server_msg::AtTheDoor,
                 server_msg::LeftTheDoor, server_msg::Declined, server_msg::YouAreHost,
                 server_msg::PeerJoined, server_msg::PeerLeft, server_msg::Signal,
                 server_msg::Error, server_msg::Pong, server_msg::Unknown>;

// One message from the whole text of a frame; only white space may follow
// it. The error only tells that the frame is dropped.
core_base::Result<ServerMsg, jsonkit::Error> read_server_msg(std::string_view text);

// One peer from buffered content (object or array form), and a list of them.
core_base::Result<PeerInfo, jsonkit::Error> read_peer_info(const jsonkit::Value& v);
core_base::Result<std::vector<PeerInfo>, jsonkit::Error> read_peer_info_list(const jsonkit::Value& v);

} // namespace sevo_app::net
