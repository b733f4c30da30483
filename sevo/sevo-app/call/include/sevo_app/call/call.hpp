#pragma once
// A running call as the user interface sees it: commands go to the call
// worker "sevo-call" over one channel, reports come back over another.
// Nothing else is shared between the two sides.
#include "core_base/channel.hpp"
#include "core_base/result.hpp"
#include "sevo_app/net/server_msg.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rtc {
class PeerConnection;
struct IceServer;
} // namespace rtc

namespace sevo_app::call {

using net::PeerInfo;

// The peer id of the local user's own picture and level.
inline constexpr std::uint64_t kLocalPeer = ~std::uint64_t(0);

namespace command {
struct Mic { bool muted = false; };
struct Camera { bool off = false; };
struct Share { bool on = false; };
struct Hand { bool raised = false; };
struct React { std::string text; };
struct AskMute {};
struct Door { std::uint64_t peer = 0; bool admit = false; };
struct Leave {};
} // namespace command

// In this order: the receiver treats every position from Leave on as leave.
using Command = std::variant<command::Mic, command::Camera, command::Share, command::Hand, command::React,
                             command::AskMute, command::Door, command::Leave>;

namespace event {
struct Joined { std::uint64_t you = 0; };
struct Peers { std::vector<PeerInfo> peers; };
// A picture in BGRA, rows top to bottom, width × height × 4 bytes.
struct Frame {
    std::vector<std::uint8_t> bgra;
    std::uint64_t peer = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
struct PeerState {
    std::uint64_t peer = 0;
    std::optional<std::string> react{};
    std::optional<bool> mic{};
    std::optional<bool> cam{};
    std::optional<bool> sharing{};
    std::optional<bool> hand{};
};
struct AskedToMute { std::uint64_t peer = 0; };
struct Level { std::uint64_t peer = 0; float level = 0; };
// Quality classes: 0 good, 1 fair, 2 poor.
struct Quality { std::vector<std::pair<std::uint64_t, std::uint8_t>> peers; };
struct Reconnecting { bool on = false; };
struct Waiting { PeerInfo peer; };
struct CameraFailed {};
// The voice thread replaces a microphone that goes away during a call, so
// that the call does not carry silence with no word to the user; these two
// tell the user interface what it found.
// The microphone went away and no other one could take its place.
struct MicFailed {};
// The microphone the call hears now, by its name: one that took the place
// of a microphone gone, or the user's pick.
struct MicInUse { std::string name; };
// A text for the user. `answers` names the switch (0 microphone, 1 camera,
// 2 screen) whose turning on it answers; none for news of the call itself.
struct Notice {
    std::string text;
    std::optional<std::uint8_t> answers{};
};
struct Ended {};
} // namespace event

using Event = std::variant<event::Joined, event::Peers, event::Frame, event::PeerState, event::AskedToMute,
                           event::Level, event::Quality, event::Reconnecting, event::Waiting, event::CameraFailed,
                           event::MicFailed, event::MicInUse, event::Notice, event::Ended>;

using CommandChannel = core_base::Channel<Command>;

// The call's reports, unbounded. A waker, when set, is told after every
// send (from whichever thread sent), so that the user interface can look.
// Pictures are the exception to "every report is kept": a Frame replaces
// the undelivered Frame of the same peer, so a user interface that falls
// behind finds the newest picture of each peer instead of a backlog.
class EventChannel {
public:
    // False when the receiving side is gone; the event is dropped.
    bool send(Event event);
    std::optional<Event> try_recv();
    void close();
    bool closed() const;
    void set_waker(std::function<void()> waker);

private:
    mutable std::mutex mu_;
    std::deque<Event> items_;
    bool closed_ = false;
    mutable std::mutex waker_mu_;
    std::function<void()> waker_;
};
using EventSender = std::shared_ptr<EventChannel>;

// Puts the command on the call's channel; false (the command dropped) when
// the call is over.
bool send_command(CommandChannel& channel, Command command);

// Writes "call · {text}" to the log (information, target sevo_app::call::peer).
void log(std::string_view text);

// The signalling address of a call link: "http(s)://host/room[?query]" →
// "ws(s)://host/ws/room[?query]"; nothing for any other link.
std::optional<std::string> signalling_url(std::string_view link);

// Where the call's ticket comes from: the server, its token, the conversation.
struct TicketSource {
    std::string server;
    std::optional<std::string> token;
    std::int64_t thread = 0;
    // The account's calls address ("hovory" of the user record): besides the
    // server's own host, the one host a ticket may be handed to.
    std::optional<std::string> calls{};
};

struct Ticket;
// Fetches the call's ticket (blocking); empty in WorkerArgs means the app
// server's own (fetch_ticket).
using TicketFetch = std::function<std::optional<Ticket>(const TicketSource&)>;

// Makes one peer connection with the given ICE servers; empty in WorkerArgs
// means the WebRTC stack's own (rtc::PeerConnection::create).
using PeerFactory = std::function<core_base::Result<std::shared_ptr<rtc::PeerConnection>, std::string>(
    const std::vector<rtc::IceServer>&)>;

// The call's clocks. The defaults are the call's; tests shorten them.
struct Timing {
    std::chrono::seconds keepalive{20};
    std::chrono::seconds silence{50};  // no message from the server: reconnect
    std::chrono::seconds quality{2};
    std::chrono::milliseconds dial{15'000}; // TCP connect, and TLS with the upgrade
    std::array<std::chrono::seconds, 4> retry{std::chrono::seconds(1), std::chrono::seconds(2),
                                              std::chrono::seconds(4), std::chrono::seconds(8)};
};

struct WorkerArgs {
    std::string url;
    std::string name;
    std::optional<TicketSource> ticket;
    std::shared_ptr<CommandChannel> commands;
    EventSender events;
    bool video = false;
    bool mic_muted = false;
    PeerFactory peers;
    TicketFetch fetch_ticket;
    Timing timing;
};

// The body of "sevo-call": runs the call until it ends, then sends Ended.
void worker_thread(WorkerArgs args);

} // namespace sevo_app::call
