// One peer connection per member of the call: its set-up, what its peer
// sends through the call server, and the user's commands to every peer.
#include "peer/engine.hpp"

#include "core_base/thread.hpp"

namespace sevo_app::call::peer {

namespace {

// With no sender the payload is dropped. What the channel's send returns is ignored too, so a
// message to a closed connection is lost without a word to the caller.
void send_to(const SignalSender& signals, std::uint64_t peer, jsonkit::Value payload) {
    if (signals)
        signals->send(signal::client_msg::Signal{peer, std::move(payload)});
}

} // namespace

// Goes by the peer table, so a member who is in the call but has no connection here hears nothing.
// Each peer gets its own message with its own copy of the payload, because the server forwards
// signals to one id at a time.
void broadcast(const PeerTable& peers, const jsonkit::Value& payload, const SignalSender& signals) {
    for (const auto& [id, entry] : peers)
        send_to(signals, id, payload);
}

void send_candidate(const std::optional<rtc::Candidate>& candidate, const SignalSender& signals,
                    std::uint64_t peer) {
    // The end of gathering is not told: the peer's stack does without it.
    if (!candidate)
        return;
    send_to(signals, peer, signal::candidate_json(*candidate));
}

// Takes the first nominated candidate pair and looks up both of its candidates by id, giving for
// example "host → relay". A side is empty when its id is missing or matches no entry, and "?" when
// the entry is of another type or names no candidate type.
std::string path_text(const rtc::Stats& stats) {
    auto type_of = [&](const std::string* id) -> std::string {
        if (!id)
            return {};
        for (const auto& e : stats) {
            if (e.id != *id)
                continue;
            if (e.type != "local-candidate" && e.type != "remote-candidate")
                return "?";
            const std::string* t = e.text("candidateType");
            return t ? *t : std::string("?");
        }
        return {};
    };
    for (const auto& e : stats) {
        const bool* nominated = e.flag("nominated");
        if (e.type != "candidate-pair" || !nominated || !*nominated)
            continue;
        return type_of(e.text("localCandidateId")) + " → " + type_of(e.text("remoteCandidateId"));
    }
    return "unknown";
}

// Runs later than the state change that caused it, so it holds the connection weakly: a peer that
// has left meanwhile is simply not logged, and the log does not keep its connection alive.
void log_path(const std::weak_ptr<rtc::PeerConnection>& connection, std::uint64_t peer, bool connected) {
    if (!connected)
        return;
    auto conn = connection.lock();
    if (!conn)
        return;
    auto stats = conn->stats();
    std::string path = stats ? path_text(*stats) : std::string("unknown");
    log("peer " + std::to_string(peer) + " path: " + path);
}

// The thread owns a share of the track, so the track outlives this call for as long as it is
// decoded. If no thread can be started, this one track goes undecoded and the call continues.
void on_remote_track(std::shared_ptr<rtc::RemoteTrack> track, EventSender events, std::uint64_t peer) {
    const bool video = track->codec() == rtc::Codec::H264;
    log("track from " + std::to_string(peer) + ": " + track->mime_type());
    // The decoders block on the track until it ends, so each has a thread.
    auto started = core_base::thread::try_spawn("sevo-decode", [track, events, peer, video] {
        if (video)
            media::decode_video(track, events, peer);
        else
            media::decode_voice(track, events, peer);
    });
    if (started)
        started->detach();
}

// One detached thread per peer, all setting the same flag that the picture thread was given, since
// every peer is sent the same video track. Requests that come close together therefore merge into
// one.
void read_keyframe_requests(std::shared_ptr<rtc::Sender> sender, media::Flag keyframe_wanted,
                            std::uint64_t peer, media::Flag call_over) {
    auto started = core_base::thread::try_spawn("sevo-keyframe", [sender, keyframe_wanted, peer, call_over] {
        using namespace std::chrono_literals;
        // The flag is looked at between waits, so the thread notices the end of the call within
        // about 500 ms even if the peer never asks for anything. An ended sender stops it sooner.
        while (!call_over->load()) {
            switch (sender->wait_keyframe_request(500ms)) {
            case rtc::Read::Got:
                log("peer " + std::to_string(peer) + " asks for a keyframe");
                keyframe_wanted->store(true);
                break;
            case rtc::Read::Timeout:
                break;
            case rtc::Read::Ended:
                return;
            }
        }
    });
    if (started)
        started->detach();
}

// Builds the connection in a fixed order: handlers, tracks, table entry, flags, offer. The offerer
// is the member already in the call when someone joins; the newcomer, working through the
// welcome's list, passes false and waits for the offers. An id already in the table is left as it
// is, so a repeated call does no harm to a running connection.
void peer_task(std::uint64_t id, PeerTable& peers, const PeerContext& ctx, bool offerer) {
    if (peers.contains(id))
        return;
    // The table holds remote peers alone, so the user is not counted. The welcome stops at the
    // same limit by itself, which leaves this notice to later arrivals.
    if (peers.size() >= MAX_REMOTE_PEERS) {
        ctx.events->send(event::Notice{"v hovoru už je maximum lidí"});
        return;
    }
    std::string urls;
    for (const auto& server : ctx.ice)
        for (const auto& url : server.urls)
            urls += (urls.empty() ? "" : ", ") + url;
    log("peer " + std::to_string(id) + " ice: " + urls);

    auto made = ctx.factory(ctx.ice);
    if (!made)
        return;
    std::shared_ptr<rtc::PeerConnection> conn = std::move(made).value();
    // The state handler is stored inside the connection. A shared pointer captured there would
    // make the connection own itself and never be freed.
    std::weak_ptr<rtc::PeerConnection> weak = conn;

    // The handlers come on the stack's threads: each hands its work to the
    // runtime, where everything else of the call runs.
    rtc::PeerConnection::Handlers handlers;
    // The sender captured here is the one of the current server connection. A candidate that turns
    // up after a reconnect goes to the old, closed channel and is dropped instead of reaching the
    // new session.
    handlers.on_candidate = [poster = ctx.poster, signals = ctx.signals, id](std::optional<rtc::Candidate> c) {
        poster->post([c = std::move(c), signals, id] { send_candidate(c, signals, id); });
    };
    handlers.on_state = [poster = ctx.poster, wanted = ctx.flags.keyframe_wanted, weak, id](rtc::State state) {
        poster->post([state, wanted, weak, id] {
            log("peer " + std::to_string(id) + " → " + std::string(rtc::state_name(state)));
            const bool connected = state == rtc::State::Connected;
            // A video decoder can only start at a keyframe, so a link that has just come up asks
            // for one; otherwise the peer would wait for a picture until the next.
            if (connected)
                wanted->store(true);
            log_path(weak, id, connected);
        });
    };
    handlers.on_track = [poster = ctx.poster, events = ctx.events, id](std::shared_ptr<rtc::RemoteTrack> track) {
        poster->post([track = std::move(track), events, id] { on_remote_track(track, events, id); });
    };
    // Must come before any description is set: from then on candidates and state changes can
    // arrive, and those without a handler would be missed.
    conn->set_handlers(std::move(handlers));

    // A connection that cannot carry both tracks is given up, its handlers
    // silenced first.
    if (!conn->add_track(ctx.audio)) {
        // The connection is not in the table yet, so close_all would not find it; it has to be
        // closed here.
        conn->close();
        return;
    }
    auto video = conn->add_track(ctx.video);
    if (!video) {
        conn->close();
        return;
    }
    read_keyframe_requests(std::move(video).value(), ctx.flags.keyframe_wanted, id, ctx.call_over);

    auto pending = std::make_shared<std::atomic<bool>>(false);
    // From here on handle_signal, broadcast and close_all can find the peer. The pending flag
    // marks an offer of ours that still has no answer.
    peers[id] = PeerEntry{conn, pending};

    // The newcomer learns what is off or on here, one payload per flag.
    if (ctx.flags.mic_off->load())
        send_to(ctx.signals, id, signal::payload_value({.mic = false}));
    // Microphone and camera are told only when off, share and hand only when on. With the
    // microphone on, the camera off, no share and a raised hand, exactly two payloads go out.
    if (ctx.flags.camera_off->load())
        send_to(ctx.signals, id, signal::payload_value({.cam = false}));
    if (ctx.flags.sharing->load())
        send_to(ctx.signals, id, signal::payload_value({.sharing = true}));
    if (ctx.flags.hand_raised->load())
        send_to(ctx.signals, id, signal::payload_value({.hand = true}));

    if (!offerer)
        return;
    pending->store(true);
    auto offer = conn->create_offer();
    if (!offer) {
        // With the flag cleared, a later offer from this peer is not mistaken for one that crosses
        // ours.
        pending->store(false);
        return;
    }
    // The offer leaves before it is applied: gathering starts with the
    // local description, so no candidate can overtake it.
    send_to(ctx.signals, id, signal::description_json(*offer));
    if (!conn->set_local_description(*offer))
        pending->store(false);
}

// Sorts a peer's payload by its key: state, ask, description, then candidate, and acts on the
// first that fits. State and a request to mute only become events, so they return before a
// connection is looked for or made.
void handle_signal(const jsonkit::Value& payload, std::uint64_t from, std::uint64_t own, PeerTable& peers,
                   const PeerContext& ctx) {
    const jsonkit::Object* o = payload.as_object();
    if (o) {
        if (const jsonkit::Value* state = o->find("state")) {
            ctx.events->send(signal::read_state(*state, from));
            return;
        }
        if (const jsonkit::Value* ask = o->find("ask"); ask && ask->is_string() && ask->get_string() == "mute") {
            ctx.events->send(event::AskedToMute{from});
            return;
        }
    }
    // A peer that starts negotiating towards us gets its connection here.
    if (!peers.contains(from))
        peer_task(from, peers, ctx, false);
    // Looked up again because peer_task may have made no entry, for instance when the table is
    // full. The signal is then dropped.
    auto it = peers.find(from);
    if (it == peers.end())
        return;
    std::shared_ptr<rtc::PeerConnection> conn = it->second.connection;
    std::shared_ptr<std::atomic<bool>> pending = it->second.offer_pending;
    if (!o)
        return;
    if (const jsonkit::Value* d = o->find("description")) {
        auto description = signal::read_description(*d);
        if (!description)
            return;
        // When both have an offer pending, member 3 ignores the offer of member 7, since 3 <= 7,
        // while member 7 goes on to apply the offer of member 3. Both sides compare the same two
        // ids, so exactly one offer is let go.
        const bool offer = description->type == rtc::SdpType::Offer;
        // Offers that cross: the side with the greater id wins.
        if (offer && pending->load() && own <= from)
            return;
        if (!conn->set_remote_description(*description))
            return;
        // An answer completes our own offer. The flag falls only once the answer has been
        // accepted; a refused one leaves the offer pending.
        if (!offer) {
            pending->store(false);
            return;
        }
        auto answer = conn->create_answer();
        if (!answer)
            return;
        // Sent before it is applied for the same reason as the offer: the candidates must come
        // after it.
        send_to(ctx.signals, from, signal::description_json(*answer));
        (void)conn->set_local_description(*answer);
        return;
    }
    if (const jsonkit::Value* c = o->find("candidate")) {
        auto candidate = signal::read_candidate(*c);
        if (!candidate)
            return;
        // Refused without a remote description: candidates are not kept.
        (void)conn->add_ice_candidate(*candidate);
    }
}

// False only for leaving. During a reconnect the sender is null: the flags still change, and
// peer_task tells them to each peer once it is connected anew, but reactions, requests to mute and
// answers at the door are lost.
bool apply_command(const Command& command, const MediaFlags& flags, const PeerTable& peers,
                   const SignalSender& signals) {
    if (std::holds_alternative<command::Leave>(command))
        return false;
    auto state = [&](signal::MediaState p) {
        if (signals)
            broadcast(peers, signal::payload_value(p), signals);
    };
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, command::Mic>) {
                // The flag says off and the payload says on, so the value is turned round: muted
                // stores true and sends false. The camera does the same.
                flags.mic_off->store(c.muted);
                state({.mic = !c.muted});
            } else if constexpr (std::is_same_v<C, command::Camera>) {
                flags.camera_off->store(c.off);
                state({.cam = !c.off});
            } else if constexpr (std::is_same_v<C, command::Share>) {
                flags.sharing->store(c.on);
                // Starting and stopping a share both change what the picture shows, so either way
                // a keyframe is asked for.
                flags.keyframe_wanted->store(true);
                state({.sharing = c.on});
            } else if constexpr (std::is_same_v<C, command::Hand>) {
                flags.hand_raised->store(c.raised);
                state({.hand = c.raised});
            } else if constexpr (std::is_same_v<C, command::React>) {
                state({.react = c.text});
            } else if constexpr (std::is_same_v<C, command::AskMute>) {
                if (signals)
                    broadcast(peers, signal::ask_mute_value(), signals);
            } else if constexpr (std::is_same_v<C, command::Door>) {
                if (!signals)
                    return;
                if (c.admit)
                    signals->send(signal::client_msg::Admit{c.peer});
                else
                    signals->send(signal::client_msg::Decline{c.peer});
            }
        },
        command);
    return true;
}

} // namespace sevo_app::call::peer
