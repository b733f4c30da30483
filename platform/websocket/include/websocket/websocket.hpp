#pragma once
// A WebSocket client (RFC 6455) over a TCP socket, plain or with the TLS
// set-up the caller gives. A read waits for a message up to a time limit, and
// can also be woken through a descriptor of the caller's, so that a caller
// with texts to send need not wake up on a timer to look for them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "http/tls.hpp"

namespace websocket {

enum class Error {
    BadAddress,  // not an absolute ws or wss address with a host, or not printable
    BadHeader,   // a header name or value holds CR, LF or NUL
    Unreachable, // no name resolution or no connection
    Tls,         // no TLS set-up, or the handshake failed (the certificate among others)
    Refused,     // the server answered the upgrade with another status
    TimedOut,    // no upgrade answer in time
    Broken,      // the connection ended or the answer does not confirm the handshake
};
std::string_view name(Error e);

// The kind and what went wrong, in English for the journal.
struct Failure {
    Error kind = Error::BadAddress;
    std::string detail;
    int status = 0; // for Refused: the status the upgrade was answered with
    std::string text() const { return detail.empty() ? std::string(name(kind)) : detail; }
};

// The opening request: the parsed address and the headers added to the
// protocol's own upgrade headers, in order.
struct Opening {
    std::string scheme; // "ws" or "wss"
    std::string host;   // without IPv6 brackets
    std::uint16_t port = 0;
    std::string target; // path and query
    std::vector<std::pair<std::string, std::string>> headers;
};

core_base::Result<Opening, Failure> opening_request(const std::string& address);

// A dial ends by its limits: a server that accepts the connection and never
// answers the handshake would otherwise hold the caller for good, with no
// failure to report and no next attempt. The connect limit holds for each
// address the name resolves to. Fifteen seconds each, as for the server's
// HTTP requests: a slow network's connect and handshake fit well within it,
// and a server that hangs is dialled again soon after.
struct DialLimits {
    std::chrono::milliseconds connect{15'000};
    std::chrono::milliseconds handshake{15'000}; // TLS and the upgrade answer
    std::chrono::milliseconds read{120};         // each read once connected
    // A larger message ends the connection (close code 1009): fragments are
    // joined in memory, and a peer could otherwise make it grow without bound.
    std::size_t max_message = 16 * 1024 * 1024;
    // Instead, a message unfit to be read is passed over and the connection
    // goes on: one over the limit (its bytes are let go as they come, nothing
    // of it is kept) and a text that is not UTF-8. The read gives Skipped
    // once it has gone by. For a connection that carries the messages of
    // many senders, where one sender's faulty message must not end what the
    // others send.
    bool skip_unfit = false;
};

class Connection {
public:
    // Woken: the caller's descriptor became readable before a message came.
    // Skipped: a message unfit to be read was passed over (skip_unfit).
    enum class Kind { Text, Binary, Ping, Pong, Close, TimedOut, Woken, Skipped, Error };
    struct Message {
        Kind kind = Kind::Error;
        std::string data; // the payload; for Error the reason
    };

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The next whole message (fragments joined). Pings are answered and a
    // close is answered before they are returned. TimedOut after the read
    // limit without a whole message; nothing read so far is lost. The end of
    // the stream (the peer closed its socket, with or without TLS's close)
    // is an Error at once.
    Message read();
    // The same, waiting at most `limit` (a negative limit: as long as it
    // takes), and returning Woken as soon as `wake` (a descriptor, -1 for
    // none) is readable while no whole message is in; reading `wake` empty
    // is the caller's business.
    Message read(std::chrono::milliseconds limit, int wake = -1);
    bool send_text(std::string_view text);
    // Sends a close frame (once) and closes the socket.
    void close(std::uint16_t code = 1000);

    struct Impl;
    explicit Connection(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

// Checks the opening (nothing is sent when the target, the host or a header
// could break the request's lines), connects, runs TLS for "wss" with the
// given set-up, performs the upgrade handshake and checks the answer.
core_base::Result<std::unique_ptr<Connection>, Failure>
dial(const Opening& opening, DialLimits limits, std::shared_ptr<const http::Tls> tls);

} // namespace websocket
