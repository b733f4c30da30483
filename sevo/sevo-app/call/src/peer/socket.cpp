// The call's signalling socket: one WebSocket, one thread that owns it.
// The platform's client is blocking, so the thread waits on the socket and
// on the outgoing channel's bell at once: a message to send wakes it, and
// nothing else does while the server is quiet.
#include "peer/engine.hpp"
#include "core_base/env.hpp"

#include "core_base/thread.hpp"
#include "core_telemetry/log.hpp"
#include "sevo_app/net/websocket.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>

namespace sevo_app::call::peer {

void Poster::post(std::function<void()> work) {
    std::lock_guard lock(mu_);
    if (io_)
        asio::post(*io_, std::move(work));
}

void Poster::stop() {
    std::lock_guard lock(mu_);
    io_ = nullptr;
}

Outgoing::Outgoing() { bell_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

Outgoing::~Outgoing() {
    if (bell_ >= 0)
        ::close(bell_);
}

bool Outgoing::send(signal::ClientMsg msg) {
    if (!items_.send(std::move(msg)))
        return false;
    ring();
    return true;
}

void Outgoing::close() {
    items_.close();
    ring();
}

void Outgoing::ring() {
    const std::uint64_t one = 1;
    if (bell_ >= 0)
        (void)!::write(bell_, &one, sizeof one);
}

void Outgoing::hush() {
    std::uint64_t rung;
    if (bell_ >= 0)
        (void)!::read(bell_, &rung, sizeof rung);
}

std::string failure_line(std::string_view text) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.empty())
        return "hovor se nepodařilo spojit";
    return std::string(line);
}

namespace {

// Looked up again for every message, so that it can be switched on in a
// running call.
bool call_log_on() { return core_base::env::has("SEVO_CALL_LOG"); }

void pump(const std::shared_ptr<net::WsConnection>& conn, const Incoming& in, const SignalSender& out) {
    using namespace std::chrono_literals;
    bool can_send = true;
    for (;;) {
        // Without a bell the queue is looked at every 100 ms instead.
        auto limit = out->bell() >= 0 ? -1ms : 100ms;
        auto message = conn->read(limit, out->bell());
        out->hush();
        while (auto msg = out->next()) {
            if (!can_send)
                continue;
            std::string text = signal::encode(*msg);
            if (call_log_on())
                SEVO_DEBUG("sevo_app::call::peer", "call → " + signal::redact(text));
            can_send = conn->send_text(text);
        }
        if (out->finished())
            break;
        if (message.kind == net::WsConnection::Kind::Error)
            break;
        if (message.kind != net::WsConnection::Kind::Text)
            continue;
        if (call_log_on())
            SEVO_DEBUG("sevo_app::call::peer", "call ← " + signal::redact(message.data));
        auto read = net::read_server_msg(message.data);
        if (!read)
            continue;
        if (!in->send(std::move(*read)))
            break;
    }
    // The media task sees the incoming channel closed; later sends fail.
    in->close();
    out->close();
}

} // namespace

namespace {

using Dialled = core_base::Result<std::unique_ptr<net::WsConnection>, std::string>;

// Run on the pool: the platform's dial blocks. (A coroutine of its own,
// not a lambda: GCC 12 frees the captures of a coroutine lambda twice.)
Task<std::optional<Dialled>> dial_socket(std::string url, std::chrono::milliseconds dial) {
    auto opening = net::opening_request(url);
    if (!opening)
        co_return Dialled(core_base::err(std::move(opening).error()));
    net::DialLimits limits;
    limits.connect = dial;
    limits.handshake = dial;
    // What peers send passes through here: a description or a candidate
    // fits in far less. A larger message, or a text that is not UTF-8, which
    // one member can make, is let go as an unreadable one is: it must not
    // end the connection, and with it the call's every peer connection.
    limits.max_message = 1024 * 1024;
    limits.skip_unfit = true;
    co_return net::dial(*opening, limits);
}

} // namespace

Task<core_base::Result<Socket, std::string>> connect_socket(std::string url, std::chrono::milliseconds dial,
                                                            asio::thread_pool& pool,
                                                            std::vector<std::thread>& threads) {
    auto dialled = co_await asio::co_spawn(pool, dial_socket(url, dial), asio::use_awaitable);
    Dialled& result = *dialled;
    if (!result)
        co_return core_base::err(failure_line(result.error()));
    Socket socket{std::make_shared<core_base::Channel<net::ServerMsg>>(), std::make_shared<Outgoing>()};
    std::shared_ptr<net::WsConnection> conn = std::move(result).value();
    auto started = core_base::thread::try_spawn(
        "sevo-call-ws", [conn, in = socket.incoming, out = socket.outgoing] { pump(conn, in, out); });
    if (!started)
        co_return core_base::err(failure_line(started.error().text()));
    threads.push_back(std::move(*started));
    co_return socket;
}

} // namespace sevo_app::call::peer
