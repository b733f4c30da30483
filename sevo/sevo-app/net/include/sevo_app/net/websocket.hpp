#pragma once
// Our WebSocket client (RFC 6455) over a TCP socket, plain or with the
// process's TLS configuration. Reads return after a short time limit so the
// caller can send between them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"

namespace sevo_app::net {

// The opening request: the parsed address and the headers added to the
// protocol's own upgrade headers, in order.
struct Opening {
    std::string scheme; // "ws" or "wss"
    std::string host;   // without IPv6 brackets
    std::uint16_t port = 0;
    std::string target; // path and query
    std::vector<std::pair<std::string, std::string>> headers;
};

// Nothing but the reason when the address is not an absolute ws or wss
// address with a host.
core_base::Result<Opening, std::string> opening_request(const std::string& address);

struct DialLimits {
    std::chrono::milliseconds connect{15'000};
    std::chrono::milliseconds handshake{15'000}; // TLS and the upgrade answer
    std::chrono::milliseconds read{120};         // each read once connected
    std::size_t max_message = 16 * 1024 * 1024;  // a larger message ends the connection
};

class WsConnection {
public:
    enum class Kind { Text, Binary, Ping, Pong, Close, TimedOut, Error };
    struct Message {
        Kind kind = Kind::Error;
        std::string data; // the payload; for Error the reason
    };

    ~WsConnection();
    WsConnection(const WsConnection&) = delete;
    WsConnection& operator=(const WsConnection&) = delete;

    // The next whole message (fragments joined). Pings are answered and a
    // close is answered before they are returned. TimedOut after the read
    // limit without a whole message; nothing read so far is lost.
    Message read();
    bool send_text(std::string_view text);
    // Sends a close frame (once) and closes the socket.
    void close(std::uint16_t code = 1000);

    struct Impl;
    explicit WsConnection(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

// Connects, runs TLS for "wss", performs the upgrade handshake and checks the
// server's answer; the connection, or a description of what failed.
core_base::Result<std::unique_ptr<WsConnection>, std::string> dial(const Opening& opening,
                                                                   DialLimits limits = {});

} // namespace sevo_app::net
