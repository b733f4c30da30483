#pragma once
// The realtime connection's WebSocket client: the platform's client with the
// process's TLS configuration, its failures as the texts the worker reports.
#include <memory>
#include <string>

#include "core_base/result.hpp"
#include "websocket/websocket.hpp"

namespace sevo_app::net {

using Opening = websocket::Opening;
using DialLimits = websocket::DialLimits;
using WsConnection = websocket::Connection;

// Nothing but the reason when the address is not an absolute ws or wss
// address with a host, or holds a space or a control character.
core_base::Result<Opening, std::string> opening_request(const std::string& address);

// Connects, runs TLS for "wss", performs the upgrade handshake and checks the
// server's answer; the connection, or a description of what failed. A server
// that answered the upgrade with another status than 101 leaves that status
// in `refused_with` when one is given (0 for every other failure).
core_base::Result<std::unique_ptr<WsConnection>, std::string>
dial(const Opening& opening, DialLimits limits = {}, int* refused_with = nullptr);

} // namespace sevo_app::net
