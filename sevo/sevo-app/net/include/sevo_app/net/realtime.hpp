#pragma once
// The realtime connection on "sevo-ws": one WebSocket to the server that is
// kept open for as long as the worker lives, its events posted on the reply
// channel, texts from the UI sent out, and reconnects after 0.4 s doubling
// up to 5 s. The reader sleeps until the server sends something, the socket
// ends (noticed at once) or the UI queues a text.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/channel.hpp"
#include "sevo_app/net/request.hpp"
#include "sevo_app/net/websocket.hpp"

namespace sevo_app::net {

using OutgoingQueue = core_base::Channel<std::string>;

// "{server with ws/wss}/ws?who={encoded who}"; nothing else is normalised.
std::string live_address(const std::string& server, const std::string& who);

// "authorization" (when there is a token) and "x-core-client", in this
// order. A value with a control character is left out, and so is the token
// for a plain ws address that is not on loopback.
std::vector<std::pair<std::string, std::string>>
live_headers(const std::string& address, const std::optional<std::string>& token);

// One realtime event from the text of a frame, or nothing when the text is
// not an event.
std::optional<Reply> decode_live(std::string_view text);

// What the loop waits with and reads time from; tests drive it by hand.
struct LiveOptions {
    DialLimits limits;
    std::function<void(std::chrono::nanoseconds)> sleep;
    std::function<std::chrono::steady_clock::time_point()> now;
};

// The connection loop; returns when the address is unusable (after posting
// Reply::Failed), when the server refuses the token with 401 (after posting
// Reply::SignedOut) or when the UI side no longer takes replies or texts, and
// closes the outgoing queue as it returns.
void run_live(const std::string& server, const std::string& who,
              const std::optional<std::string>& token, OutgoingQueue& outgoing,
              ReplyChannel& replies, LiveOptions options = {});

void ws_thread(std::string server, std::string who, std::optional<std::string> token,
               std::shared_ptr<OutgoingQueue> outgoing, std::shared_ptr<ReplyChannel> replies);

// Starts "sevo-ws" detached; false when the system refuses the thread.
bool start_ws_worker(std::string server, std::string who, std::optional<std::string> token,
                     std::shared_ptr<OutgoingQueue> outgoing,
                     std::shared_ptr<ReplyChannel> replies);

} // namespace sevo_app::net
