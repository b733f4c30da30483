// Realtime events: the window's state is brought up to date where the event
// carries enough (edits, deletions, reactions, pins, presence, typing,
// status, topics, card views, last-message previews), and reloaded where it
// does not. The alerts are the notification road's: a message notice, a
// missed call, the incoming call's notice and its ring time-out.
#include "dispatch.hpp"
#include "people.hpp"

#include "core_base/files.hpp"
#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "gui/img.hpp"
#include "sevo_app/macos/notices.hpp"
#include "sevo_app/net/pictures.hpp"
#include "sevo_app/ui/chat/message.hpp"
#include "sevo_app/ui/files/files.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/toast/toast.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <span>

namespace sevo_app::ui {

using namespace std::chrono_literals;

namespace {

// Every loaded message record, top-level ones and their replies: the open
// thread, the peek beside the activity feed, the space's chat or feed and
// the threads opened inside a post list.
template <class F> void live_each_in(std::vector<net::Msg>& list, F& f) {
    for (auto& m : list) {
        f(m);
        for (auto& r : m.tail)
            f(r);
    }
}

template <class F> void live_each_message(Sevo& s, F f) {
    if (s.nav.thread)
        live_each_in(s.nav.thread->messages, f);
    if (s.nav.peek_conversation)
        live_each_in(s.nav.peek_conversation->messages, f);
    if (s.nav.space_conversation) {
        if (s.nav.space_conversation->chat)
            live_each_in(s.nav.space_conversation->chat->messages, f);
        if (s.nav.space_conversation->feed)
            for (auto& item : s.nav.space_conversation->feed->items) {
                f(item.head);
                for (auto& r : item.head.tail)
                    f(r);
                live_each_in(item.tail, f);
            }
    }
    for (auto& [thread, messages] : s.loaded.thread_cache)
        live_each_in(messages, f);
    for (auto& [space, chat] : s.loaded.chats)
        live_each_in(chat.messages, f);
}

// Every copy of one message.
template <class F> void live_each_copy(Sevo& s, std::int64_t id, F f) {
    live_each_message(s, [&](net::Msg& m) {
        if (m.id == id)
            f(m);
    });
}

// The feeds group: the activity feed, and the calls list when it is shown.
void live_feeds(Sevo& s) {
    s.reload_activity();
}

// The pane group: the shown space's thread list and conversation.
void live_pane(Sevo& s) {
    s.reload_pane_space();
}

bool live_has(std::span<const net::Who> people, std::int64_t id) {
    return std::any_of(people.begin(), people.end(), [&](const net::Who& w) { return w.id == id; });
}

// Whether an event may alert the user: not when the server asks for no
// alert, nor within the user's quiet hours, asked in the user's own zone.
bool live_alerts(const Sevo& s, net::NotifyMode notify) {
    if (notify == net::NotifyMode::Nothing)
        return false;
    return !s.loaded.me || !in_quiet_hours(when::current_zone(), *s.loaded.me, when::now());
}

// A message of the server's that only says a call began.
bool live_call_announcement(const net::live::Message& e) {
    return e.body == "Hovor" && e.links.empty();
}

// The attention notice, for an event that may alert the user and raises no
// notice of its own: one desktop notice per event, never two.
void live_attention(Sevo& s, gui::Context<Sevo>& cx) {
    s.notify_waiting_guest(cx.app);
}

// The caller's cached photo as a PNG of its own, for the call notice:
// written whole (never through a link planted at its name) as a 0600 file
// in the session's private folder. Nothing when any step fails.
std::string live_caller_picture(const Sevo& s, std::int64_t caller) {
    const net::Person* person = find_loaded_person(s, caller);
    if (!person || !person->photo)
        return {};
    auto cached = s.pictures.image_cache.find(net::person_photo_url(s.session.server, caller));
    if (cached == s.pictures.image_cache.end() || !cached->second)
        return {};
    const std::string png = gui::encode_png(*cached->second);
    auto folder = private_runtime_folder();
    if (png.empty() || !folder)
        return {};
    const std::filesystem::path file = *folder / ("sevo-caller-" + std::to_string(caller) + ".png");
    if (core_base::files::replace(file, png))
        return {};
    return file.string();
}

} // namespace

bool in_quiet_hours(when::Zone zone, const net::Me& me, std::int64_t now) {
    if (!me.quiet_from || !me.quiet_to)
        return false;
    const when::Local local = when::local(zone, now);
    const std::int64_t m = std::int64_t(local.hour) * 60 + local.minute;
    const std::int64_t from = *me.quiet_from, to = *me.quiet_to;
    return from <= to ? (from <= m && m < to) : (m >= from || m < to);
}

void Sevo::react(net::Msg& m, std::string_view emoji, bool on, const net::Who& who, bool mine) {
    auto it = std::find_if(m.reactions.begin(), m.reactions.end(),
                           [&](const net::Reaction& r) { return r.emoji == emoji; });
    if (it == m.reactions.end()) {
        if (on)
            m.reactions.push_back({std::string(emoji), 1, mine, {who}});
        return;
    }
    if (on) {
        it->count += 1;
        if (!live_has(it->who, who.id))
            it->who.push_back(who);
    } else {
        it->count = it->count > 0 ? it->count - 1 : 0;
        erase_if(it->who, [&](const net::Who& w) { return w.id == who.id; });
    }
    if (mine)
        it->mine = on;
    if (it->count == 0)
        m.reactions.erase(it);
}

void Sevo::apply_live(const net::Live& event, gui::Context<Sevo>& cx) {
    std::visit(LiveArms{*this, cx, loaded.me ? loaded.me->id : 0}, event);
}

void LiveArms::operator()(const net::live::Message& e) {
    std::erase_if(s.loaded.typing, [&](const TypingEntry& t) { return t.thread == e.thread; });
    if (e.author.id == my_id) {
        // The first waiting copy of this text has arrived.
        auto it = std::find_if(
            s.composing.unsent.begin(), s.composing.unsent.end(), [&](const Unsent& u) {
                if (u.error || u.text != e.body)
                    return false;
                if (u.thread == e.thread)
                    return true;
                auto chat = u.space ? s.composing.chat_threads.find(*u.space)
                                    : s.composing.chat_threads.end();
                return chat != s.composing.chat_threads.end() && chat->second == e.thread;
            });
        if (it != s.composing.unsent.end())
            s.composing.unsent.erase(it);
    }
    if (live_alerts(s, e.notify)) {
        if (e.author.id != my_id && !live_call_announcement(e) && !toast::is_in_view(s, e.thread))
            toast::notify_user(s, {0, e.thread, e.author.name, toast::conversation_title(s, e.thread),
                                   toast::preview_text(e.body), false, true});
        else
            live_attention(s, cx);
    }
    if (s.nav.thread && s.nav.thread->id == e.thread &&
        std::none_of(s.nav.thread->messages.begin(), s.nav.thread->messages.end(),
                     [&](const net::Msg& m) { return m.id == e.id; })) {
        net::Msg m;
        m.id = e.id;
        m.author = e.author;
        m.body = e.body;
        m.at = e.at;
        m.thread = e.thread;
        m.mentions_me = std::find(e.mentions.begin(), e.mentions.end(), my_id) != e.mentions.end();
        // What the event carries shows at once: its files and its card.
        m.files.assign(e.files.begin(), e.files.end());
        m.more().links = e.links;
        m.more().screen = e.screen;
        s.request_attachment_pictures({m});
        s.nav.thread->messages.push_back(std::move(m));
        if (s.nav.thread->waiting_on && s.nav.thread->waiting_on->id == e.author.id) {
            s.nav.thread->state = "open";
            s.nav.thread->waiting_on.reset();
        }
        s.nav.thread_list.scroll_to_bottom();
        s.queue(net::Request::MarkThreadSeen{e.thread});
    }
    if (s.loaded.thread_cache.contains(e.thread))
        s.queue(net::Request::ReloadThread{e.thread});
    // The chats held beside the pane, and the shown one, ask for their newest
    // page unless they are known to be another thread's.
    auto ask_chat = [&](std::int64_t space) {
        auto chat = s.composing.chat_threads.find(space);
        if (chat == s.composing.chat_threads.end() || chat->second == e.thread)
            s.queue(net::Request::LoadChat{space, std::nullopt});
    };
    for (const auto& [space, chat] : s.loaded.chats)
        ask_chat(space);
    if (s.nav.space_conversation && s.nav.space_conversation->chat &&
        !s.loaded.chats.contains(s.nav.space_conversation->space))
        ask_chat(s.nav.space_conversation->space);
    s.queue(net::Request::LoadInbox{});
    live_feeds(s);
    live_pane(s);
}

void LiveArms::operator()(const net::live::ThreadState& e) {
    if (s.nav.thread && s.nav.thread->id == e.thread) {
        s.nav.thread->state = e.state;
        s.nav.thread->waiting_on = e.who;
    }
    s.queue(net::Request::LoadInbox{});
    live_feeds(s);
    live_pane(s);
}

void LiveArms::operator()(const net::live::Presence& e) {
    if (e.online)
        s.loaded.presence.insert(e.who.id);
    else
        s.loaded.presence.erase(e.who.id);
}

void LiveArms::operator()(const net::live::Typing& e) {
    if (e.who.id == my_id || (!s.loaded.me && e.who.id == 0))
        return;
    const auto now = cx.app.now();
    auto it =
        std::find_if(s.loaded.typing.begin(), s.loaded.typing.end(), [&](const TypingEntry& t) {
            return t.thread == e.thread && t.user == e.who.id;
        });
    if (it != s.loaded.typing.end())
        it->at = now;
    else
        s.loaded.typing.push_back({e.thread, e.who.id, e.who.name, now});
    s.wake_typing_sweep(cx);
}

void LiveArms::operator()(const net::live::MessageEdited& e) {
    live_each_copy(s, e.id, [&](net::Msg& m) {
        m.body = e.body;
        m.edited_at = e.edited_at;
    });
    cx.notify();
    s.queue(net::Request::LoadInbox{});
    live_pane(s);
}

void LiveArms::operator()(const net::live::MessageDeleted& e) {
    live_each_copy(s, e.id, [&](net::Msg& m) {
        m.body = chat::kDeletedText;
        m.deleted = true;
        m.files.clear();
    });
    cx.notify();
    live_pane(s);
    if (s.nav.editing_slot != ComposerSlot::None && s.nav.editing_message == e.id)
        s.leave_editing(cx.app);
}

void LiveArms::operator()(const net::live::ViewChanged& e) {
    // A click that waited on the old view does not hold the new one.
    s.cards.pending.erase("m" + std::to_string(e.id));
    live_each_copy(s, e.id, [&](net::Msg& m) { m.more().screen = e.screen; });
    cx.notify();
}

void LiveArms::operator()(const net::live::Reacted& e) {
    if (live_alerts(s, e.notify))
        live_attention(s, cx);
    const bool mine = e.who.id == my_id && s.loaded.me;
    live_each_copy(s, e.message, [&](net::Msg& m) { s.react(m, e.emoji, e.on, e.who, mine); });
    if (!mine)
        live_feeds(s);
    cx.notify();
}

void LiveArms::operator()(const net::live::SpacesChanged&) {
    s.queue(net::Request::LoadMe{});
    if (s.nav.pane.kind == PaneKind::Team)
        s.load_team(s.nav.pane.id);
}

void LiveArms::operator()(const net::live::Pinned& e) {
    live_each_copy(s, e.message, [&](net::Msg& m) { m.more().pinned_by = e.who; });
    cx.notify();
}

void LiveArms::operator()(const net::live::StatusChanged& e) {
    if (s.loaded.me && e.who.id == s.loaded.me->id) {
        s.loaded.my_status = status_kind(e.status);
        net::Settings& own = s.loaded.me->settings;
        if (status_kind(e.status) != status::InCall && e.status != own.status)
            own.status = e.status;
        if (e.note != own.note)
            own.note = e.note;
        if (!e.ooo && own.status_until && *own.status_until <= when::now())
            own.status_until.reset();
    }
    for (auto& [domain, list] : s.loaded.people)
        for (auto& p : list)
            if (p.id == e.who.id) {
                p.status = e.status;
                p.label = std::string(status_name(status_kind(e.status)));
                p.note = e.note;
                p.ooo = e.ooo;
            }
    cx.notify();
}

void LiveArms::operator()(const net::live::TopicChanged& e) {
    if (s.nav.thread && s.nav.thread->space == e.space)
        s.nav.thread->topic = e.topic;
    auto& shown = s.nav.space_conversation;
    if (shown && shown->space == e.space && shown->feed)
        shown->feed->topic = e.topic;
}

void LiveArms::operator()(const net::live::CallChanged& e) {
    if (!e.tile) {
        if (s.nav.thread && s.nav.thread->id == e.thread)
            s.queue(net::Request::LoadThread{e.thread});
        s.queue(net::Request::LoadInbox{});
        s.reload_activity();
        s.reload_pane_space();
        return;
    }
    const net::CallTile& call = *e.tile;
    const net::CallState state = net::call_state(call.state);
    const bool finished = net::call_over(state);
    live_each_message(s, [&](net::Msg& m) {
        if (m.call() && (*m.call()).id == call.id)
            m.more().call = call;
    });
    const bool joined = s.loaded.me && (live_has(call.here, s.loaded.me->id) ||
                                        live_has(call.joined, s.loaded.me->id));
    if ((joined || finished) && s.pumps.ringing && s.pumps.ringing->call == call.id) {
        s.dismiss_ringing();
        if (state == net::CallState::Missed && !joined)
            toast::notify_user(
                s, {0, e.thread, call.started_by.name, "", "Zmeškaný hovor", false, false});
    }
    // The running call is the call engine's: a finished one is left.
    if (finished && incall::running_call_id(s) == call.id)
        incall::leave_call(s, cx);
    if (s.nav.thread && s.nav.thread->id == e.thread)
        s.queue(net::Request::LoadThread{e.thread});
    s.queue(net::Request::LoadInbox{});
    live_feeds(s);
    live_pane(s);
    cx.notify();
}

void LiveArms::operator()(const net::live::Seen& e) {
    if (e.who.id == my_id || !s.nav.space_conversation ||
        s.nav.space_conversation->space != e.space || !s.nav.space_conversation->chat)
        return;
    net::Chat& chat = *s.nav.space_conversation->chat;
    auto same = [&](const net::Who& w) { return w.id == e.who.id && w.name == e.who.name; };
    for (auto& m : chat.messages) {
        if (m.author.id != my_id || m.deleted)
            continue;
        if (std::none_of(m.seen().begin(), m.seen().end(), same)) {
            auto& seen = m.more().seen;
            seen.push_back(e.who);
            std::sort(seen.begin(), seen.end(), [](const net::Who& a, const net::Who& b) {
                return a.name != b.name ? a.name < b.name : a.id < b.id;
            });
        }
    }
    if (std::none_of(chat.seen_by.begin(), chat.seen_by.end(), same))
        chat.seen_by.push_back(e.who);
}

void LiveArms::operator()(const net::live::TabsChanged& e) {
    if (s.loaded.tabs.contains(e.space))
        s.queue(net::Request::LoadTabs{e.space});
}

void LiveArms::operator()(const net::live::CallRinging& e) {
    s.ring(e, cx);
}

void LiveArms::operator()(const net::live::Nudge& e) {
    if (!live_alerts(s, e.notify))
        return;
    if (toast::is_in_view(s, e.thread))
        live_attention(s, cx);
    else
        toast::notify_user(s, {0, e.thread, e.author.name, toast::conversation_title(s, e.thread),
                               toast::preview_text(e.body), true, true});
}

void LiveArms::operator()(const net::live::MeetingInvited& e) {
    s.queue(net::Request::LoadMeetings{});
    live_feeds(s);
    if (live_alerts(s, e.notify)) {
        const when::Zone zone{false, s.local.utc_offset};
        toast::notify_user(s, {1, e.meeting, e.from.name,
                               "Pozvánka na schůzku: " + when::format_date(zone, e.start) + " " +
                                   when::time_text(zone, e.start),
                               e.title, false, false});
    }
}

void LiveArms::operator()(const net::live::MeetingChanged& e) {
    s.queue(net::Request::LoadMeetings{});
    if (s.nav.space_conversation && s.nav.space_conversation->chat &&
        s.nav.pane.kind == PaneKind::Space) {
        const auto& msgs = s.nav.space_conversation->chat->messages;
        if (std::any_of(msgs.begin(), msgs.end(), [&](const net::Msg& m) {
                return m.meeting() && (*m.meeting()).id == e.meeting;
            }))
            s.load_conversation(s.nav.pane.id);
    }
}

void LiveArms::operator()(const net::live::GameChanged& e) {
    if (s.shows_space(e.space))
        s.load_conversation(e.space);
}

void LiveArms::operator()(const net::live::PollChanged& e) {
    if (s.shows_space(e.space))
        s.load_conversation(e.space);
    if (s.nav.thread && s.nav.thread->id == e.thread)
        s.queue(net::Request::LoadThread{e.thread});
    if (s.loaded.thread_cache.contains(e.thread))
        s.queue(net::Request::ReloadThread{e.thread});
    if (s.loaded.chats.contains(e.space))
        s.queue(net::Request::LoadChat{e.space, std::nullopt});
}

void LiveArms::operator()(const net::live::FilesChanged&) {
    files::reload_shown_drive(s);
}

void LiveArms::operator()(const net::live::ChatLast& e) {
    if (!s.loaded.me)
        return;
    for (auto& d : s.loaded.me->domains)
        for (auto& sp : d.spaces)
            if (sp.id == e.space)
                sp.last = e.last;
    ++s.loaded.me_version;
    cx.notify();
}

void Sevo::ring(const net::live::CallRinging& e, gui::Context<Sevo>& cx) {
    // The call the user is in already rings no more.
    if (incall::running_call_id(*this) == e.call)
        return;
    pumps.ringing = RingingCall{e.from.name, e.kind, e.call, e.thread, e.url};
    if (!window_sync.window_active) {
        if (auto* centre = macos::notification_center()) {
            macos::fill_call_response_slot(session.call_actions_tx);
            centre->post({macos::call_request(e.call), macos::call_thread(e.call), e.from.name,
                          net::call_kind(e.kind) == net::CallKind::Audio ? "Příchozí hovor"
                                                                         : "Příchozí videohovor",
                          "call", false, live_caller_picture(*this, e.from.id)});
        } else {
            SEVO_INFO("sevo_app::ui", "call toast: no notification service");
        }
    }
    const std::int64_t call = e.call;
    live_state.ring_timer = cx.timer(31s, [call](Sevo& s, gui::Context<Sevo>& c) {
        if (!s.pumps.ringing || s.pumps.ringing->call != call)
            return;
        // Not through dismiss_ringing: that drops this very timer.
        s.pumps.ringing.reset();
        macos::withdraw_notifications(call);
        c.notify();
    });
    cx.notify();
}

} // namespace sevo_app::ui
