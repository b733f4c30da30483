#pragma once
// A listening TCP socket on 127.0.0.1, for the peers of this library.
#include <cstdint>
#include <utility>

namespace test_peer::detail {

// The socket and the port it got (0 takes a free one); throws with `what`
// when it cannot listen.
std::pair<int, std::uint16_t> listen_loopback(std::uint16_t port, const char* what);

} // namespace test_peer::detail
