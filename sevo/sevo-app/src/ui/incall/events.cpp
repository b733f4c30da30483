// The call worker's reports applied to the running call: who is in the
// room and what they send, the tones when people come and go, the leave
// when the only other person has gone, the active speaker, the notices of
// the status line, and the host's request to mute.
#include "sevo_app/ui/incall/call.hpp"

#include "sevo_app/call/reaction.hpp"
#include "sevo_app/ui/chat/row_builders.hpp"

#include <gui/img.hpp>

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

namespace sevo_app::ui::incall {

namespace {

using namespace std::chrono_literals;

// Louder than this on the own microphone while it is muted: the user talks.
constexpr float kTalkingMuted = 0.04f;
// A smoothed level from here up counts as voice.
constexpr float kVoice = 0.02f;
// The active speaker keeps the spotlight this long after falling silent.
constexpr auto kSpeakerHold = 1500ms;
constexpr auto kMutedWarningEvery = 30s;
// How long a notice of the call stays on its status line.
constexpr auto kNoticeFor = 6s;

std::vector<CallPeer> participants(const std::vector<call::PeerInfo>& peers) {
    std::vector<CallPeer> out;
    out.reserve(peers.size());
    for (const auto& p : peers)
        out.push_back({p.name, p.tag, ui_peer(p.id)});
    return out;
}

// The people in the list other than the user (everyone while the user's
// own id is not known yet).
std::uint32_t others(const std::vector<CallPeer>& peers, std::optional<std::int64_t> me) {
    return std::uint32_t(std::count_if(peers.begin(), peers.end(),
                                       [&](const CallPeer& p) { return !me || p.id != *me; }));
}

// A request to mute everyone counts from the owner of the call's place
// only: its record's starter, else whoever the call's start, ring or
// changes named. A call whose owner is known of by none of them (a room of
// no known call) is asked in vain, rather than by anyone: any member of
// the room, a guest without a ticket of their own among them, could send it.
bool mute_request_counts(const Sevo& s, std::int64_t asker) {
    if (!s.calling.call_presence || !s.calling.call)
        return false;
    const net::CallTile* place = find_place(s, *s.calling.call_presence);
    const std::optional<std::int64_t> owner = place ? std::optional(place->started_by.id) : s.calling.call_host_id;
    if (!owner)
        return false;
    for (const auto& p : s.calling.call->peers)
        if (p.id == asker)
            return whole_number(p.tag) == *owner;
    return false;
}

bool meter_on_screen(const Sevo& s) {
    return s.calling.side_pane == 2 ||
           (s.nav.overlay && s.nav.overlay->settings_section() == 4);
}

// Each arm says whether the screen must be drawn again.
struct Apply {
    Sevo& s;
    gui::Context<Sevo>& cx;
    ActiveCall* call; // none: the call has been left
    Instant now;

    bool operator()(call::event::Joined& e) {
        if (!call)
            return false;
        // Back in the room under a new id, the entry of the old one goes
        // with it, unheard: it was the user's own, not someone who has left.
        const std::int64_t me = ui_peer(e.you);
        if (call->me && *call->me != me)
            std::erase_if(call->peers, [old = *call->me](const CallPeer& p) { return p.id == old; });
        call->me = me;
        return true;
    }

    bool operator()(call::event::Peers& e) {
        auto& c = s.calling;
        // While the connection is restored the room is not known: the empty
        // list of the lost connection leaves the tiles as they were, and
        // nobody is heard leaving.
        if (call && call->reconnecting)
            return false;
        std::vector<CallPeer> list = participants(e.peers);
        std::set<std::int64_t> present;
        for (const auto& p : list)
            present.insert(p.id);
        const auto gone = [&](std::int64_t peer) { return peer != kLocalPeer && !present.contains(peer); };
        std::erase_if(c.frames, [&](const auto& f) { return gone(f.first); });
        std::erase_if(c.frame_times, [&](const auto& f) { return gone(f.first); });
        if (c.pinned && gone(*c.pinned))
            c.pinned.reset();
        std::uint32_t before = 0, after = 0;
        if (call) {
            before = others(call->peers, call->me);
            std::erase_if(call->flags, [&](const auto& f) { return !present.contains(f.first); });
            std::erase_if(call->links, [&](const auto& l) { return !present.contains(l.first); });
            std::erase_if(call->hands, gone);
            std::erase_if(call->reactions, [&](const FlyingReaction& r) { return gone(r.peer); });
            std::erase_if(call->voices, [&](const auto& v) { return gone(v.first); });
            if (call->speaker && gone(*call->speaker))
                call->speaker.reset();
            call->peers = std::move(list);
            after = others(call->peers, call->me);
        }
        if (after > 0) {
            c.waiting_sound.reset();
            if (after > before)
                play_tone(2, false);
            else if (after < before)
                play_tone(3, false);
        } else if (before > 0 && c.call_is_meeting) {
            play_tone(3, false);
        }
        // A call with one other person ends with them; a meeting, or a call
        // that ever had two others, goes on with the user alone.
        if (call && !c.call_is_meeting && after == 0 && c.call_peak == 1) {
            leave_call(s, cx);
            return false; // the leave has redrawn
        }
        c.call_peak = std::max(c.call_peak, after);
        return true;
    }

    bool operator()(call::event::Frame& e) {
        // Every frame is kept; the tile draws none whose bytes do not cover
        // its size (frame_image), which copies each new picture once.
        const std::int64_t peer = ui_peer(e.peer);
        s.calling.frames[peer] = VideoFrame{
            std::make_shared<const std::vector<std::uint8_t>>(std::move(e.bgra)), peer, e.width, e.height};
        s.calling.frame_times[peer] = now;
        // The first picture makes what the tiles read from then on, and
        // draws the windows once through the main state; every later one
        // draws only the windows that show pictures.
        auto& pictures = s.calling.pictures;
        if (!pictures) {
            pictures = cx.app.new_entity<Sevo::Calling::Pictures>(
                [](gui::Context<Sevo::Calling::Pictures>&) { return Sevo::Calling::Pictures{}; });
            return true;
        }
        cx.app.notify(pictures.id());
        return false;
    }

    bool operator()(call::event::PeerState& e) {
        if (!call)
            return false;
        const std::int64_t peer = ui_peer(e.peer);
        // The call's word on the own share: it ended for want of a screen.
        if (peer == kLocalPeer && e.sharing)
            call->sharing = *e.sharing;
        PeerFlags& flags = call->flags[peer];
        if (e.mic)
            flags.muted = !*e.mic;
        if (e.cam)
            flags.camera_off = !*e.cam;
        if (e.sharing)
            flags.sharing = *e.sharing;
        if (e.hand) {
            flags.hand = *e.hand;
            // A repeated raise goes to the end of the queue.
            std::erase(call->hands, peer);
            if (*e.hand)
                call->hands.push_back(peer);
        }
        if (e.react && ui::is_quick_reaction(*e.react))
            call->reactions.push_back({*e.react, now, peer, ++call->reaction_count});
        return true;
    }

    bool operator()(call::event::AskedToMute& e) {
        if (!call || !mute_request_counts(s, ui_peer(e.peer)))
            return false;
        if (call->muted)
            return true;
        call->muted = true;
        if (call->commands)
            (void)call::send_command(*call->commands, call::command::Mic{true});
        (void)s.calling.call_notice.show(std::pair{std::string("Všichni byli ztlumeni"), now + 6s});
        return true;
    }

    bool operator()(call::event::Level& e) {
        auto& c = s.calling;
        const std::int64_t peer = ui_peer(e.peer);
        bool redraw = false;
        if (peer == kLocalPeer) {
            c.own_level = e.level;
            if (!call)
                return false;
            if (e.level >= kTalkingMuted && call->muted && !c.call_notice &&
                (!c.muted_warned_at || now - *c.muted_warned_at > kMutedWarningEvery)) {
                c.muted_warned_at = now;
                (void)c.call_notice.show(std::pair{std::string("Máte vypnutý mikrofon"), now + 5s});
                redraw = true;
            }
            redraw = redraw || meter_on_screen(s);
        } else if (!call) {
            return false;
        }
        const bool was_speaking = is_speaking(call->voices, peer, now);
        const auto speaker_before = call->speaker;
        Voice& voice = call->voices[peer];
        voice.level = 0.5f * voice.level + 0.5f * e.level;
        if (voice.level >= kVoice)
            voice.heard_at = now;
        choose_speaker();
        return redraw || was_speaking != is_speaking(call->voices, peer, now) ||
               speaker_before != call->speaker;
    }

    void choose_speaker() {
        if (call->speaker) {
            const auto held = call->voices.find(*call->speaker);
            if (held != call->voices.end() && held->second.heard_at && now - *held->second.heard_at < kSpeakerHold)
                return;
        }
        std::optional<std::int64_t> loudest;
        float level = 0;
        for (const auto& [peer, voice] : call->voices)
            if (peer != kLocalPeer && is_speaking(call->voices, peer, now) && (!loudest || voice.level > level)) {
                loudest = peer;
                level = voice.level;
            }
        if (loudest)
            call->speaker = loudest;
    }

    bool operator()(call::event::Quality& e) {
        if (!call)
            return false;
        std::map<std::int64_t, std::uint8_t> links;
        for (const auto& [peer, grade] : e.peers)
            links[ui_peer(peer)] = grade;
        if (links == call->links)
            return false;
        call->links = std::move(links);
        return true;
    }

    bool operator()(call::event::Reconnecting& e) {
        if (!call)
            return false;
        call->reconnecting = e.on;
        // The room is counted anew once the call is back: whoever has not
        // returned yet has not left the call.
        if (e.on)
            s.calling.call_peak = 0;
        return true;
    }

    bool operator()(call::event::Waiting& e) {
        if (!call)
            return false;
        const std::int64_t peer = ui_peer(e.peer.id);
        if (std::none_of(call->door.begin(), call->door.end(), [&](const CallPeer& p) { return p.id == peer; }))
            call->door.push_back({e.peer.name, e.peer.tag, peer});
        return true;
    }

    bool operator()(call::event::CameraFailed&) {
        if (!call)
            return false;
        call->camera_off = true;
        if (call->commands)
            (void)call::send_command(*call->commands, call::command::Camera{true});
        return true;
    }

    bool operator()(call::event::MicFailed&) {
        // No microphone is left: the call shows itself muted, as it is.
        if (!call)
            return false;
        call->muted = true;
        if (call->commands)
            (void)call::send_command(*call->commands, call::command::Mic{true});
        return true;
    }

    bool operator()(call::event::MicInUse& e) {
        if (!call)
            return false;
        call->mic_in_use = std::move(e.name);
        return true;
    }

    bool operator()(call::event::Notice& e) {
        // The main window's banner says it; a running call's status line
        // too: the stage in a window of its own has no banner, and a share
        // the call cannot start would otherwise fail without a word there.
        // The answer to a switch turned on goes where nothing newer than
        // the turn is shown; the call's own news shows as it comes.
        const Asking turned = e.answers && *e.answers < s.calling.switched.size()
                                  ? s.calling.switched[*e.answers]
                                  : 0;
        bool shown = false;
        if (call)
            shown = s.calling.call_notice.answer(turned, std::pair{e.text, now + kNoticeFor}).has_value();
        shown = s.calling.call_error.answer(turned, std::move(e.text)).has_value() || shown;
        return shown;
    }

    bool operator()(call::event::Ended&) {
        if (call)
            leave_call(s, cx);
        return false;
    }
};

} // namespace

bool apply_call_event(Sevo& s, std::uint64_t generation, call::Event event, gui::Context<Sevo>& cx) {
    if (generation != s.calling.call_generation)
        return false;
    ActiveCall* call = s.calling.call ? &*s.calling.call : nullptr;
    if (std::visit(Apply{s, cx, call, cx.app.now()}, event))
        cx.notify();
    return true;
}

const net::CallTile* find_place(const Sevo& s, std::int64_t call) {
    const auto in = [call](const std::vector<net::Msg>& messages) -> const net::CallTile* {
        for (const auto& m : messages)
            if (m.call() && m.call()->id == call)
                return &*m.call();
        return nullptr;
    };
    if (s.nav.thread)
        if (const auto* found = in(s.nav.thread->messages))
            return found;
    if (s.nav.space_conversation && s.nav.space_conversation->chat)
        if (const auto* found = in(s.nav.space_conversation->chat->messages))
            return found;
    for (const auto& [thread, messages] : s.loaded.thread_cache)
        if (const auto* found = in(messages))
            return found;
    return nullptr;
}

void send_quick_reaction(Sevo& s, const std::string& text, gui::Context<Sevo>& cx) {
    if (s.calling.call && ui::is_quick_reaction(text)) {
        ActiveCall& call = *s.calling.call;
        call.reactions.push_back({text, cx.app.now(), kLocalPeer, ++call.reaction_count});
        send_to_call(s, call::command::React{text});
    }
    cx.notify();
}

} // namespace sevo_app::ui::incall
