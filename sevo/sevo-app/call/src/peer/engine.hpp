#pragma once
// The call engine's insides (private: Asio stays out of the public headers).
// Everything here runs on the call worker's one runtime thread, except
// where a comment names another thread: so the peer table needs no lock, as
// long as no code holds on to it across a suspension, and none does, since
// the WebRTC operations are synchronous.
// Asio reads the standard library's configuration (whether it has
// aligned_alloc) without including it: included first, it would pick another
// allocation for its coroutine frames in this file than in those that include
// a standard header before it, and a frame one of them cached would be freed
// by the other with a call that does not match the one that made it.
#include <cstddef>
#if defined(__clang__) && !defined(ASIO_HAS_CO_AWAIT) && __has_include(<coroutine>)
#define ASIO_HAS_CO_AWAIT 1
#endif
#include <asio.hpp>

#include "rtc/rtc.hpp"
#include "sevo_app/call/call.hpp"
#include "sevo_app/call/peer.hpp"
#include "sevo_app/call/signal.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sevo_app::call::peer {

template <class T> using Task = asio::awaitable<T>;

// Hands work to the runtime from the WebRTC stack's threads; once the
// runtime has gone, what comes later is dropped.
class Poster {
public:
    explicit Poster(asio::io_context& io) : io_(&io) {}
    void post(std::function<void()> work);
    void stop();

private:
    std::mutex mu_;
    asio::io_context* io_;
};

// The outgoing signalling channel: unbounded, first in first out, any number
// of senders on the runtime, one reader (the socket's thread), which a bell
// wakes at every message.
class Outgoing {
public:
    Outgoing();
    ~Outgoing();
    Outgoing(const Outgoing&) = delete;
    Outgoing& operator=(const Outgoing&) = delete;
    // False once the channel is closed: the message is dropped.
    bool send(signal::ClientMsg msg);
    // Later sends fail; what is queued is still sent.
    void close();

    // The reader's side.
    int bell() const { return bell_; }
    void hush();
    std::optional<signal::ClientMsg> next() { return items_.try_recv(); }
    bool finished() const { return items_.closed() && items_.size() == 0; }

private:
    void ring();
    core_base::Channel<signal::ClientMsg> items_;
    int bell_ = -1;
};
using SignalSender = std::shared_ptr<Outgoing>;
using Incoming = std::shared_ptr<core_base::Channel<net::ServerMsg>>;

struct PeerEntry {
    std::shared_ptr<rtc::PeerConnection> connection;
    std::shared_ptr<std::atomic<bool>> offer_pending;
};
// Peer id → connection, in id order.
using PeerTable = std::map<std::uint64_t, PeerEntry>;
using Peers = std::shared_ptr<PeerTable>;

// What the media task lends to the peer code.
struct PeerContext {
    std::vector<rtc::IceServer> ice;
    std::shared_ptr<rtc::LocalTrack> audio;
    std::shared_ptr<rtc::LocalTrack> video;
    SignalSender signals; // none while the call has no signalling connection
    EventSender events;
    MediaFlags flags;
    PeerFactory factory;
    std::shared_ptr<Poster> poster;
    media::Flag call_over;
};

// ---- the signalling socket

// Opens the WebSocket (within the dial limits, on the blocking pool) and
// starts its thread "sevo-call-ws", which writes what the outgoing channel
// carries and puts what the server says on the incoming one. The thread is
// added to `threads` so that the worker can wait for it at the end. An
// error is the user's text: the failure's first line, or "hovor se
// nepodařilo spojit".
struct Socket {
    Incoming incoming;
    SignalSender outgoing;
};
Task<core_base::Result<Socket, std::string>> connect_socket(std::string url, std::chrono::milliseconds dial,
                                                            asio::thread_pool& pool,
                                                            std::vector<std::thread>& threads);
// The first line of a failure's text, or the call's own text for none.
std::string failure_line(std::string_view text);

// The payload to every peer of the table, in its order.
void broadcast(const PeerTable& peers, const jsonkit::Value& payload, const SignalSender& signals);

// ---- peers

// Sets up the connection to one peer and enters it into the table; as the
// offerer, sends the offer. Refuses a seventh peer with a Notice.
void peer_task(std::uint64_t id, PeerTable& peers, const PeerContext& ctx, bool offerer);
// One payload from a peer.
void handle_signal(const jsonkit::Value& payload, std::uint64_t from, std::uint64_t own, PeerTable& peers,
                   const PeerContext& ctx);
void send_candidate(const std::optional<rtc::Candidate>& candidate, const SignalSender& signals,
                    std::uint64_t peer);
// "peer {} path: {} → {}" once the connection is up.
void log_path(const std::weak_ptr<rtc::PeerConnection>& connection, std::uint64_t peer, bool connected);
// "Host → Relay" and the like from a statistics report, "unknown" without a
// nominated pair.
std::string path_text(const rtc::Stats& stats);
// A remote track is decoded on a thread of its own ("sevo-decode").
void on_remote_track(std::shared_ptr<rtc::RemoteTrack> track, EventSender events, std::uint64_t peer);
// Watches the peer's key-frame requests on the video sender ("sevo-keyframe").
void read_keyframe_requests(std::shared_ptr<rtc::Sender> sender, media::Flag keyframe_wanted,
                            std::uint64_t peer, media::Flag call_over);

// False for Leave (and every command from it on): the call ends.
bool apply_command(const Command& command, const MediaFlags& flags, const PeerTable& peers,
                   const SignalSender& signals);

// ---- quality

struct Measure {
    std::optional<double> loss;
    std::optional<double> rtt;
};
Measure measure(const rtc::Stats& stats);
// 0 good, 1 fair, 2 poor; nothing when the peer measured nothing.
std::optional<std::uint8_t> quality_class(const Measure& m);
// The next target from the worst loss and round-trip time of a check.
std::uint32_t next_bitrate(std::uint32_t current, double loss, std::optional<double> rtt);
inline constexpr std::uint32_t kStartBitrate = 1'800'000;
inline constexpr std::uint32_t kLowestBitrate = 300'000;
inline constexpr std::uint32_t kHighestBitrate = 2'500'000;

// Grades every connected peer, sends Quality and steers the target.
void quality_check(const PeerTable& peers, const EventSender& events, std::atomic<std::uint32_t>& target);
// "peer {} carries {}" for every peer.
void stats_log(const PeerTable& peers);

// ---- the media task

struct Runtime {
    asio::io_context& io;
    asio::thread_pool& pool;
    std::shared_ptr<Poster> poster;
    std::vector<std::thread> threads; // socket threads, waited for at the end
};
Task<void> media_task(WorkerArgs args, Runtime& rt);

} // namespace sevo_app::call::peer
