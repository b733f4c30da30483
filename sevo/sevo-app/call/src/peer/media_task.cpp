// The call itself: connects to the call server, joins, starts the media
// threads, then one loop takes the user's commands, keeps the connection
// alive, grades the links and acts on every message of the server, and
// reconnects a lost connection.
#include "peer/engine.hpp"
#include "core_base/env.hpp"

#include "core_base/thread.hpp"
#include "sevo_app/call/ticket.hpp"

#include <cstdlib>

namespace sevo_app::call::peer {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

Task<void> sleep_for(Clock::duration d) {
    asio::steady_timer timer(co_await asio::this_coro::executor, d);
    co_await timer.async_wait(asio::use_awaitable);
}

// Whole seconds between two instants, as the call's timers compare them.
bool at_least(Clock::time_point since, Clock::time_point now, std::chrono::seconds wait) {
    return std::chrono::duration_cast<std::chrono::seconds>(now - since) >= wait;
}

// Run on the pool: the fetch blocks. (A coroutine of its own, not a
// lambda: GCC 12 frees the captures of a coroutine lambda twice.) A fetch
// that throws is no ticket, as any failed fetch: the call joins with the
// name alone rather than end before it has begun.
Task<std::optional<std::optional<Ticket>>> ticket_task(TicketFetch fetch, TicketSource source) {
    std::optional<Ticket> ticket;
    try {
        ticket = fetch(source);
    } catch (...) {
        ticket.reset();
    }
    co_return ticket;
}

class Call {
public:
    Call(WorkerArgs args, Runtime& rt) : args_(std::move(args)), rt_(rt) {
        flags_.mic_off->store(args_.mic_muted);
        flags_.camera_off->store(!args_.video);
        flags_.keyframe_wanted->store(true);
        stats_on_ = core_base::env::has("SEVO_CALL_LOG");
        tickets_ = args_.ticket && ticket_may_go(args_.url, *args_.ticket);
        if (!args_.peers)
            args_.peers = [](const std::vector<rtc::IceServer>& ice) {
                return rtc::PeerConnection::create(rtc::PeerConnection::Config{ice});
            };
        if (!args_.fetch_ticket)
            args_.fetch_ticket = fetch_ticket;
    }

    // Also when the runtime ends the task early (an exception): the socket
    // threads and the media threads must not outlive the call.
    ~Call() {
        drop_connection();
        close_all();
        call_over_->store(true);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    Task<void> run() {
        for (;;) {
            auto socket = co_await connect_socket(args_.url, args_.timing.dial, rt_.pool, rt_.threads);
            if (!socket) {
                if (!joined_once_) {
                    log("the room cannot be reached: " + socket.error());
                    args_.events->send(event::Notice{socket.error()});
                    break;
                }
                if (!co_await reconnect_wait())
                    break;
                continue;
            }
            socket_ = std::move(socket).value();
            co_await join();
            start_media_threads();
            fresh_connection();
            if (!co_await loop())
                break;
            // The connection is lost.
            close_all();
            if (!joined_once_)
                break;
            // Reconnecting first: the user interface keeps the call and
            // its tiles through the empty room that follows, so a short
            // loss of the network neither drops every tile nor plays the
            // tone of people leaving.
            args_.events->send(event::Reconnecting{true});
            args_.events->send(event::Peers{});
            if (!co_await reconnect_wait())
                break;
            drop_connection();
        }
    }

private:
    PeerContext context() const {
        return PeerContext{ice_,  audio_, video_, socket_.outgoing, args_.events, flags_, args_.peers,
                           rt_.poster, call_over_};
    }

    Task<void> join() {
        std::optional<Ticket> ticket;
        if (tickets_) {
            TicketSource source = *args_.ticket;
            // The fetch blocks: it runs on the pool, and the call waits.
            ticket = *co_await asio::co_spawn(rt_.pool, ticket_task(args_.fetch_ticket, source),
                                              asio::use_awaitable);
        }
        signal::client_msg::Join join;
        if (ticket) {
            join.name = ticket->name;
            join.tag = ticket->tag;
            join.ticket = ticket->ticket;
        } else {
            join.name = args_.name;
        }
        socket_.outgoing->send(std::move(join));
    }

    void start_media_threads() {
        if (threads_started_)
            return;
        threads_started_ = true;
        auto sink = [](std::shared_ptr<rtc::LocalTrack> track) -> media::SampleSink {
            return [track](std::span<const std::uint8_t> data, std::chrono::microseconds duration) {
                return track->write_sample(data, duration);
            };
        };
        // A medium whose thread cannot start stays silent; the call goes on.
        if (auto voice = core_base::thread::try_spawn(
                "sevo-voice", [events = args_.events, over = call_over_, mic = flags_.mic_off,
                               audio = sink(audio_)] { media::opus_thread(events, over, mic, audio); }))
            voice->detach();
        media::VideoArgs video{call_over_,    flags_.sharing, flags_.camera_off,     args_.events,
                               target_,       flags_.keyframe_wanted, sink(video_)};
        if (auto picture = core_base::thread::try_spawn("sevo-picture",
                                                        [video] { media::video_thread(video); }))
            picture->detach();
    }

    void fresh_connection() {
        own_.reset();
        info_.clear();
        ice_.clear();
        counter_ = 0;
        last_message_ = last_keepalive_ = last_quality_ = Clock::now();
    }

    void drop_connection() {
        if (socket_.outgoing)
            socket_.outgoing->close();
        if (socket_.incoming)
            socket_.incoming->close();
        socket_ = {};
        ice_.clear();
        info_.clear();
    }

    void close_all() {
        PeerTable closing;
        closing.swap(peers_);
        for (auto& [id, entry] : closing)
            entry.connection->close();
    }

    // False: the call ends. True: the connection is lost.
    Task<bool> loop() {
        for (;;) {
            while (auto command = args_.commands->try_recv()) {
                note_share(*command);
                if (!apply_command(*command, flags_, peers_, socket_.outgoing))
                    co_return false;
            }
            share_refused();
            // The user interface has let the call go without a word.
            if (args_.commands->closed())
                co_return false;
            if (stats_on_ && counter_ % 66 == 0)
                stats_log(peers_);
            ++counter_;
            const auto now = Clock::now();
            if (at_least(last_quality_, now, args_.timing.quality)) {
                last_quality_ = now;
                quality_check(peers_, args_.events, *target_);
            }
            if (at_least(last_keepalive_, now, args_.timing.keepalive)) {
                last_keepalive_ = now;
                socket_.outgoing->send(signal::client_msg::Ping{});
            }
            if (at_least(last_message_, now, args_.timing.silence)) {
                log("the server has gone quiet");
                co_return true;
            }
            if (auto msg = socket_.incoming->try_recv()) {
                last_message_ = Clock::now();
                if (!handle(*msg))
                    co_return false;
                continue;
            }
            co_await sleep_for(15ms);
            if (socket_.incoming->closed() && socket_.incoming->size() == 0)
                co_return true;
        }
    }

    // The picture thread clears a share it has no source for: the peers,
    // told of the share when it was asked for, and the user interface
    // hear that it is over.
    void note_share(const Command& command) {
        if (const auto* share = std::get_if<command::Share>(&command))
            share_told_ = share->on;
    }
    void share_refused() {
        if (!share_told_ || flags_.sharing->load())
            return;
        share_told_ = false;
        if (socket_.outgoing)
            broadcast(peers_, signal::payload_value({.sharing = false}), socket_.outgoing);
        args_.events->send(event::PeerState{.peer = kLocalPeer, .sharing = false});
    }

    std::vector<PeerInfo> participants() const {
        std::vector<PeerInfo> out;
        for (const auto& [id, entry] : peers_) {
            auto it = info_.find(id);
            if (it == info_.end())
                out.push_back(PeerInfo{id, {}, {}});
            else
                out.push_back(PeerInfo{id, it->second.first, it->second.second});
        }
        return out;
    }

    // False: the call ends.
    bool handle(net::ServerMsg& msg) {
        using namespace net::server_msg;
        auto& events = *args_.events;
        if (auto* w = std::get_if<Welcome>(&msg)) {
            own_ = w->you;
            ice_.clear();
            for (const auto& s : w->ice)
                ice_.push_back(rtc::IceServer{{s.urls}, s.username.value_or(""), s.credential.value_or("")});
            if (joined_once_)
                events.send(event::Reconnecting{false});
            joined_once_ = true;
            attempts_ = 0;
            events.send(event::Joined{w->you});
            for (const auto& p : w->peers)
                info_[p.id] = {p.name, p.tag};
            events.send(event::Peers{w->peers});
            const auto ctx = context();
            for (std::size_t i = 0; i < w->peers.size() && i < MAX_REMOTE_PEERS; ++i)
                peer_task(w->peers[i].id, peers_, ctx, false);
        } else if (auto* d = std::get_if<AtTheDoor>(&msg)) {
            events.send(event::Waiting{d->peer});
        } else if (std::holds_alternative<Declined>(msg)) {
            events.send(event::Notice{"Do hovoru vás nepustili."});
            return false;
        } else if (auto* h = std::get_if<YouAreHost>(&msg)) {
            for (const auto& p : h->waiting)
                events.send(event::Waiting{p});
        } else if (auto* j = std::get_if<PeerJoined>(&msg)) {
            auto list = participants();
            info_[j->peer.id] = {j->peer.name, j->peer.tag};
            list.push_back(j->peer);
            events.send(event::Peers{std::move(list)});
            peer_task(j->peer.id, peers_, context(), true);
        } else if (auto* l = std::get_if<PeerLeft>(&msg)) {
            info_.erase(l->id);
            if (auto it = peers_.find(l->id); it != peers_.end()) {
                auto conn = it->second.connection;
                peers_.erase(it);
                conn->close();
            }
            events.send(event::Peers{participants()});
        } else if (auto* s = std::get_if<Signal>(&msg)) {
            // Before the welcome the client has no id to judge offers by.
            if (own_)
                handle_signal(s->data, s->from, *own_, peers_, context());
        } else if (auto* e = std::get_if<Error>(&msg)) {
            events.send(event::Notice{e->message});
            return false;
        }
        return true;
    }

    Task<bool> reconnect_wait() {
        if (attempts_ >= args_.timing.retry.size()) {
            args_.events->send(event::Notice{"Spojení s hovorem se nepodařilo obnovit."});
            co_return false;
        }
        const auto delay = args_.timing.retry[attempts_++];
        log("back into the room in " + std::to_string(delay.count()) + " s");
        const auto deadline = Clock::now() + delay;
        while (Clock::now() < deadline) {
            // Without a connection the commands change the flags alone.
            while (auto command = args_.commands->try_recv()) {
                note_share(*command);
                if (!apply_command(*command, flags_, peers_, nullptr))
                    co_return false;
            }
            if (args_.commands->closed())
                co_return false;
            co_await sleep_for(100ms);
        }
        co_return true;
    }

    WorkerArgs args_;
    Runtime& rt_;
    std::shared_ptr<rtc::LocalTrack> audio_ = rtc::LocalTrack::create(rtc::Codec::Opus);
    std::shared_ptr<rtc::LocalTrack> video_ = rtc::LocalTrack::create(rtc::Codec::H264);
    MediaFlags flags_;
    std::shared_ptr<std::atomic<std::uint32_t>> target_ =
        std::make_shared<std::atomic<std::uint32_t>>(kStartBitrate);
    media::Flag call_over_ = std::make_shared<std::atomic<bool>>(false);
    PeerTable peers_;
    bool stats_on_ = false;
    bool tickets_ = false;
    std::size_t attempts_ = 0;
    bool joined_once_ = false;
    bool threads_started_ = false;
    bool share_told_ = false;

    Socket socket_;
    std::optional<std::uint64_t> own_;
    std::map<std::uint64_t, std::pair<std::string, std::optional<std::string>>> info_;
    std::vector<rtc::IceServer> ice_;
    std::uint64_t counter_ = 0;
    Clock::time_point last_message_, last_keepalive_, last_quality_;
};

} // namespace

Task<void> media_task(WorkerArgs args, Runtime& rt) {
    auto call = std::make_unique<Call>(std::move(args), rt);
    co_await call->run();
}

} // namespace sevo_app::call::peer
