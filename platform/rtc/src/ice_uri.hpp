#pragma once
// ICE server addresses in the forms the ICE agent takes: "stun://host:port"
// for the one STUN server and "turn(s)://user:credential@host:port?transport="
// for each TURN server, the user and credential percent-encoded so that no
// character of theirs can change where the URI points.
#include "rtc/rtc.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rtc::ice {

struct Uris {
    std::optional<std::string> stun; // the agent takes one STUN server: the first given
    std::vector<std::string> turn;
};

// Every "stun:" and "turn:"/"turns:" URL of the servers; URLs of another
// scheme, or whose host, port or transport does not read, are left out.
Uris uris(const std::vector<IceServer>& servers);

// Percent-encoding of everything but the unreserved characters.
std::string percent_encode(std::string_view text);

} // namespace rtc::ice
