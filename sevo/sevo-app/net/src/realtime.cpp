#include "sevo_app/net/realtime.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core_base/build.hpp"
#include "core_base/thread.hpp"
#include "sevo_app/net/detached.hpp"
#include "http/url.hpp"
#include "sevo_app/net/read.hpp"
#include "sevo_app/net/transport.hpp"
#include "jsonkit/pull.hpp"
#include "core_base/timeline.hpp"

namespace sevo_app::net {

namespace {

using namespace std::chrono_literals;
constexpr std::chrono::nanoseconds kFirstWait = 400ms;
constexpr std::chrono::nanoseconds kLongestWait = 5s;
constexpr std::chrono::seconds kSteady = 30s;

bool has_control(const std::string& v) {
    for (unsigned char c : v)
        if ((c < 32 && c != 9) || c == 127)
            return true;
    return false;
}

std::string replace_first(std::string s, const std::string& from, const std::string& to) {
    if (auto at = s.find(from); at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

// The texts for the server, moved off the outgoing queue by a thread of their
// own that sleeps on it and rings a descriptor the reader waits on beside its
// socket: the reader wakes for a text at once, and not at all while nothing
// happens. Without that thread the reader looks at the queue every 120 ms.
class Outbox {
public:
    explicit Outbox(OutgoingQueue& queue) : queue_(queue) {
        bell_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (bell_ < 0)
            return;
        auto started = core_base::thread::try_spawn("sevo-ws-out", [this] { relay(); });
        if (started) {
            relay_ = std::move(*started);
        } else {
            ::close(bell_);
            bell_ = -1;
        }
    }
    // The worker is ending: so does its queue (the UI's sends are dropped).
    ~Outbox() {
        queue_.close();
        if (relay_.joinable())
            relay_.join();
        if (bell_ >= 0)
            ::close(bell_);
    }
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    int bell() const { return bell_; }
    // How long a read may wait for the server: without the relay, until the
    // next look at the queue; never while texts wait.
    std::chrono::milliseconds read_limit() {
        using namespace std::chrono_literals;
        if (bell_ < 0)
            return queue_.size() > 0 ? 0ms : 120ms;
        std::lock_guard lock(mu_);
        return texts_.empty() ? -1ms : 0ms;
    }
    // Quiets the bell; the texts that made it ring are taken after this.
    void hush() {
        std::uint64_t rung;
        if (bell_ >= 0)
            (void)!::read(bell_, &rung, sizeof rung);
    }
    std::optional<std::string> next() {
        if (bell_ < 0)
            return queue_.try_recv();
        std::lock_guard lock(mu_);
        if (texts_.empty())
            return std::nullopt;
        std::string text = std::move(texts_.front());
        texts_.pop_front();
        return text;
    }
    // Waits that long, or less once the sending side has closed the queue.
    void rest(std::chrono::nanoseconds d) {
        if (bell_ < 0) {
            std::this_thread::sleep_for(d);
            return;
        }
        std::unique_lock lock(mu_);
        (void)gone_.wait_for(lock, d, [&] { return closed_; });
    }
    // The sending side has closed the queue: the window has gone.
    bool closed() {
        if (bell_ < 0)
            return queue_.closed();
        std::lock_guard lock(mu_);
        return closed_;
    }

private:
    void relay() {
        while (auto text = queue_.recv()) {
            {
                std::lock_guard lock(mu_);
                texts_.push_back(std::move(*text));
            }
            ring();
        }
        {
            std::lock_guard lock(mu_);
            closed_ = true;
        }
        gone_.notify_all();
        ring();
    }
    void ring() {
        const std::uint64_t one = 1;
        (void)!::write(bell_, &one, sizeof one);
    }

    OutgoingQueue& queue_;
    int bell_ = -1;
    std::thread relay_;
    std::mutex mu_;
    std::condition_variable gone_; // the queue has closed
    std::deque<std::string> texts_;
    bool closed_ = false;
};

} // namespace

std::string live_address(const std::string& server, const std::string& who) {
    std::string base =
        replace_first(replace_first(server, "http://", "ws://"), "https://", "wss://");
    return base + "/ws?who=" + encode(who);
}

std::vector<std::pair<std::string, std::string>>
live_headers(const std::string& address, const std::optional<std::string>& token) {
    std::vector<std::pair<std::string, std::string>> out;
    auto parts = http::url::parse(address);
    // The bearer token never crosses the network in the clear.
    bool clear_text_away =
        !parts || (parts->scheme != "wss" && !http::url::is_loopback(parts->host));
    if (token && !clear_text_away) {
        std::string value = bearer(*token);
        if (!has_control(value))
            out.emplace_back("authorization", value);
    }
    const std::string& client = core_base::build::client_header_value();
    if (!has_control(client))
        out.emplace_back("x-core-client", client);
    return out;
}

std::optional<Reply> decode_live(std::string_view text) {
    jsonkit::Reader r(text, server_options());
    auto event = read_live(r);
    // One event, and only white space after it.
    if (!event || !jsonkit::end_of_text(r))
        return std::nullopt;
    return Reply(Reply::Live{std::move(event).value()});
}

void run_live(const std::string& server, const std::string& who,
              const std::optional<std::string>& token, OutgoingQueue& outgoing,
              ReplyChannel& replies, LiveOptions options) {
    auto now = options.now ? options.now : [] { return std::chrono::steady_clock::now(); };
    auto longer = [](std::chrono::nanoseconds w) { return std::min(w * 2, kLongestWait); };

    const std::string address = live_address(server, who);
    // A window that went before this worker first ran leaves nobody to
    // connect for: no relay and no connection are made for it.
    if (outgoing.closed() || replies.closed())
        return;
    Outbox outbox(outgoing);
    // The wait before the next dial ends early when the window goes (it
    // closes the queue of texts): nobody is left to connect for, and the
    // worker ends at once instead of dialling again.
    auto sleep = [&](std::chrono::nanoseconds d) {
        if (options.sleep)
            options.sleep(d);
        else
            outbox.rest(d);
        return !outbox.closed();
    };
    std::chrono::nanoseconds wait = kFirstWait;
    for (;;) {
        auto opening = opening_request(address);
        if (!opening) {
            (void)replies.send(Reply::Failed{opening.error()});
            return;
        }
        opening->headers = live_headers(address, token);

        int refused_with = 0;
        SEVO_STAMP("ws: dial");
        auto dialled = dial(*opening, options.limits, &refused_with);
        SEVO_STAMP("ws: dialled");
        // The server no longer knows the token: dialling again cannot help.
        // Dialled on, the window would say "Připojování…" for as long as it
        // runs over a session the server has dropped (a restart, a revoked
        // ticket) and offer no sign-in; so the session is over here and the
        // window asks for a new sign-in.
        if (!dialled && refused_with == 401 && token) {
            (void)replies.send(Reply::SignedOut{});
            return;
        }
        if (!dialled) {
            if (!replies.send(Reply::Connection{false}) || !sleep(wait))
                return;
            wait = longer(wait);
            continue;
        }
        WsConnection& conn = **dialled;
        const auto started = now();
        (void)replies.send(Reply::Connection{true});

        bool delivering = true;
        for (bool open = true; open;) {
            // Blocks until the server sends something (its keep-alive pings
            // included), the socket ends or a text is queued.
            auto m = conn.read(outbox.read_limit(), outbox.bell());
            switch (m.kind) {
            case WsConnection::Kind::Text:
                if (auto event = decode_live(m.data)) {
                    if (!replies.send(std::move(*event)))
                        delivering = false, open = false;
                }
                break;
            case WsConnection::Kind::Close:
            case WsConnection::Kind::Error:
                open = false;
                break;
            default:
                break; // binary, ping, pong, a text queued, nothing in time
            }
            outbox.hush();
            while (open) {
                auto text = outbox.next();
                if (!text)
                    break;
                if (!conn.send_text(*text))
                    open = false;
            }
            // The window that owned the queues has gone: let the connection go.
            if (outbox.closed() || replies.closed())
                delivering = false, open = false;
        }
        // The connection is over: its socket goes now, not after the wait,
        // so that it is not left half-closed until the next dial.
        conn.close();
        SEVO_STAMP("ws: closed");
        if (!delivering || !replies.send(Reply::Connection{false}))
            return;
        if (now() - started >= kSteady) {
            if (!sleep(kFirstWait))
                return;
            wait = 2 * kFirstWait;
        } else {
            if (!sleep(wait))
                return;
            wait = longer(wait);
        }
    }
}

void ws_thread(std::string server, std::string who, std::optional<std::string> token,
               std::shared_ptr<OutgoingQueue> outgoing, std::shared_ptr<ReplyChannel> replies) {
    run_live(server, who, token, *outgoing, *replies);
}

bool start_ws_worker(std::string server, std::string who, std::optional<std::string> token,
                     std::shared_ptr<OutgoingQueue> outgoing,
                     std::shared_ptr<ReplyChannel> replies) {
    return start_detached(
        "sevo-ws", [server = std::move(server), who = std::move(who), token = std::move(token),
                    outgoing = std::move(outgoing), replies = std::move(replies)]() mutable {
            ws_thread(std::move(server), std::move(who), std::move(token), std::move(outgoing),
                      std::move(replies));
        });
}

} // namespace sevo_app::net
