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
#include "sevo_app/ui/shared/status_dot.hpp"
#include "sevo_app/ui/toast/toast.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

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

// ---- bursts of events ----
// Everyday traffic asks the server and alerts the user as it comes: the
// first few events after a quiet while ask at once. Only a flood waits:
// what the events past those ask is asked once when the while ends, and the
// while starts again for as long as events keep asking; the first few come
// at once again only after a while in which nothing was held. Alerts go
// the same way over a longer while, the newest held one raised at its end.
constexpr auto kLiveReloadWhile = 1s;
constexpr auto kLiveAlertWhile = 3s;
constexpr int kLiveReloadsAtOnce = 4;
constexpr int kLiveAlertsAtOnce = 2;

enum class LiveAsk { Inbox, Feeds, Pane, Me, Meetings };
enum class LiveAskFor { Thread, OpenThread, Seen, Chat, Tabs, Conversation };

void live_ask_now(Sevo& s, LiveAsk what) {
    switch (what) {
    case LiveAsk::Inbox: s.queue(net::Request::LoadInbox{}); break;
    // The activity feed, and the calls list when it is shown.
    case LiveAsk::Feeds: s.reload_activity(); break;
    // The shown space's thread list and conversation.
    case LiveAsk::Pane: s.reload_pane_space(); break;
    case LiveAsk::Me: s.queue(net::Request::LoadMe{}); break;
    case LiveAsk::Meetings: s.queue(net::Request::LoadMeetings{}); break;
    }
}

void live_ask_now(Sevo& s, LiveAskFor what, std::int64_t id) {
    switch (what) {
    case LiveAskFor::Thread: s.queue(net::Request::ReloadThread{id}); break;
    case LiveAskFor::OpenThread: s.queue(net::Request::LoadThread{id}); break;
    case LiveAskFor::Seen: s.queue(net::Request::MarkThreadSeen{id}); break;
    case LiveAskFor::Chat: s.queue(net::Request::LoadChat{id, std::nullopt}); break;
    case LiveAskFor::Tabs: s.queue(net::Request::LoadTabs{id}); break;
    case LiveAskFor::Conversation: s.load_conversation(id); break;
    }
}

bool& live_held(Sevo::LiveGate& g, LiveAsk what) {
    switch (what) {
    case LiveAsk::Inbox: return g.inbox;
    case LiveAsk::Feeds: return g.feeds;
    case LiveAsk::Pane: return g.pane;
    case LiveAsk::Me: return g.me;
    case LiveAsk::Meetings: break;
    }
    return g.meetings;
}

std::vector<std::int64_t>& live_held(Sevo::LiveGate& g, LiveAskFor what) {
    switch (what) {
    case LiveAskFor::Thread: return g.threads;
    case LiveAskFor::OpenThread: return g.open_threads;
    case LiveAskFor::Seen: return g.seen;
    case LiveAskFor::Chat: return g.chats;
    case LiveAskFor::Tabs: return g.tabs;
    case LiveAskFor::Conversation: break;
    }
    return g.conversations;
}

bool live_asks_at_once(const Sevo::LiveGate& g) {
    return !g.reloads_held || g.reloads_at_once < kLiveReloadsAtOnce;
}

void live_ask(Sevo& s, LiveAsk what) {
    auto& g = s.live_gate;
    if (live_asks_at_once(g)) {
        g.reloads_asked = true;
        live_ask_now(s, what);
        return;
    }
    live_held(g, what) = true;
}

void live_ask(Sevo& s, LiveAskFor what, std::int64_t id) {
    auto& g = s.live_gate;
    if (live_asks_at_once(g)) {
        g.reloads_asked = true;
        live_ask_now(s, what, id);
        return;
    }
    auto& list = live_held(g, what);
    if (std::find(list.begin(), list.end(), id) == list.end())
        list.push_back(id);
}

// Asks what the held events asked; whether there was anything.
bool live_ask_held(Sevo& s) {
    bool asked = false;
    for (const LiveAsk what : {LiveAsk::Me, LiveAsk::Inbox, LiveAsk::Feeds, LiveAsk::Pane, LiveAsk::Meetings})
        if (std::exchange(live_held(s.live_gate, what), false)) {
            live_ask_now(s, what);
            asked = true;
        }
    for (const LiveAskFor what : {LiveAskFor::OpenThread, LiveAskFor::Thread, LiveAskFor::Seen, LiveAskFor::Chat,
                                  LiveAskFor::Tabs, LiveAskFor::Conversation})
        for (const std::int64_t id : std::exchange(live_held(s.live_gate, what), {})) {
            live_ask_now(s, what, id);
            asked = true;
        }
    return asked;
}

void live_hold_reloads(Sevo& s, gui::Context<Sevo>& cx) {
    s.live_gate.reloads_held = true;
    s.live_gate.reload_timer = cx.timer(kLiveReloadWhile, [](Sevo& sv, gui::Context<Sevo>& c) {
        if (live_ask_held(sv)) {
            live_hold_reloads(sv, c);
        } else {
            sv.live_gate.reloads_held = false;
            sv.live_gate.reloads_at_once = 0;
        }
    });
}

void live_hold_alerts(Sevo& s, gui::Context<Sevo>& cx) {
    s.live_gate.alerts_held = true;
    s.live_gate.alert_timer = cx.timer(kLiveAlertWhile, [](Sevo& sv, gui::Context<Sevo>& c) {
        auto raise = std::exchange(sv.live_gate.alert, nullptr);
        if (!raise) {
            sv.live_gate.alerts_held = false;
            sv.live_gate.alerts_at_once = 0;
            return;
        }
        (void)raise(sv, c.app);
        live_hold_alerts(sv, c);
    });
}

// Raises the alert now, or, while alerts are held, keeps it in place of
// the one held before. Only an alert that raised something counts.
void live_alert(Sevo& s, gui::Context<Sevo>& cx, std::function<bool(Sevo&, gui::App&)> raise) {
    auto& g = s.live_gate;
    if (g.alerts_held && g.alerts_at_once >= kLiveAlertsAtOnce) {
        g.alert = std::move(raise);
        return;
    }
    if (!raise(s, cx.app))
        return;
    ++g.alerts_at_once;
    if (!g.alerts_held)
        live_hold_alerts(s, cx);
}

// The alerts of one event: the attention notice, then its notice of a
// conversation or meeting when it has one, unless the conversation has come
// in front of the user by the time they are raised. Both go through the
// burst gate as one: a server flooding the socket would otherwise raise a
// notice, or two, per event and bury the desktop under them.
void live_notice(Sevo& s, gui::Context<Sevo>& cx, std::optional<toast::ToastNote> note) {
    live_alert(s, cx, [note = std::move(note)](Sevo& sv, gui::App& app) {
        bool raised = sv.notify_waiting_guest(app);
        if (note && !(note->kind == 0 && toast::is_in_view(sv, note->id))) {
            toast::notify_user(sv, *note);
            raised = true;
        }
        return raised;
    });
}

void live_feeds(Sevo& s) {
    live_ask(s, LiveAsk::Feeds);
}

void live_pane(Sevo& s) {
    live_ask(s, LiveAsk::Pane);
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

// The attention notice alone, for an event that may alert the user and has
// no notice of its own.
void live_attention(Sevo& s, gui::Context<Sevo>& cx) {
    live_notice(s, cx, std::nullopt);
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
    live_gate.reloads_asked = false;
    std::visit(LiveArms{*this, cx, loaded.me ? loaded.me->id : 0}, event);
    // What the next events ask waits for the end of the while this one
    // starts.
    if (live_gate.reloads_asked) {
        ++live_gate.reloads_at_once;
        if (!live_gate.reloads_held)
            live_hold_reloads(*this, cx);
    }
}

namespace {

// Whether the message is new to the notices; the last few are remembered,
// as a realtime connection that comes back replays what it had sent: a
// message delivered twice is noticed once.
bool live_first_notice(Sevo& s, std::int64_t thread, std::int64_t message) {
    constexpr std::size_t kRemembered = 64;
    auto& seen = s.live_gate.noticed;
    const std::pair key{thread, message};
    if (std::find(seen.begin(), seen.end(), key) != seen.end())
        return false;
    if (seen.size() >= kRemembered)
        seen.erase(seen.begin());
    seen.push_back(key);
    return true;
}

} // namespace

void LiveArms::operator()(const net::live::Message& e) {
    std::erase_if(s.loaded.typing, [&](const TypingEntry& t) { return t.thread == e.thread; });
    if (e.author.id == my_id)
        s.drop_arrived_unsent(e.thread, e.body);
    if (live_alerts(s, e.notify) && live_first_notice(s, e.thread, e.id)) {
        std::optional<toast::ToastNote> note;
        if (e.author.id != my_id && !live_call_announcement(e) && !toast::is_in_view(s, e.thread))
            note = toast::ToastNote{0, e.thread, e.author.name,
                                    toast::conversation_title(s, e.thread),
                                    toast::preview_text(e.body), false, true};
        live_notice(s, cx, std::move(note));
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
        // The record carries the text and the links; its files and its card
        // show once the thread is loaded again.
        m.more().links = e.links;
        s.nav.thread->messages.push_back(std::move(m));
        if (s.nav.thread->waiting_on && s.nav.thread->waiting_on->id == e.author.id) {
            s.nav.thread->state = "open";
            s.nav.thread->waiting_on.reset();
        }
        s.nav.thread_list.scroll_to_bottom();
        live_ask(s, LiveAskFor::Seen, e.thread);
    }
    if (s.loaded.thread_cache.contains(e.thread))
        live_ask(s, LiveAskFor::Thread, e.thread);
    // The chats held beside the pane ask for their newest page unless they
    // are known to be another thread's; the shown one comes with the pane.
    auto ask_chat = [&](std::int64_t space) {
        auto chat = s.composing.chat_threads.find(space);
        if (chat == s.composing.chat_threads.end() || chat->second == e.thread)
            live_ask(s, LiveAskFor::Chat, space);
    };
    for (const auto& [space, chat] : s.loaded.chats)
        ask_chat(space);
    live_ask(s, LiveAsk::Inbox);
    live_feeds(s);
    live_pane(s);
}

void LiveArms::operator()(const net::live::ThreadState& e) {
    if (s.nav.thread && s.nav.thread->id == e.thread) {
        s.nav.thread->state = e.state;
        s.nav.thread->waiting_on = e.who;
    }
    live_ask(s, LiveAsk::Inbox);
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
    // One line per thread: it names whoever typed last.
    auto it = std::find_if(s.loaded.typing.begin(), s.loaded.typing.end(),
                           [&](const TypingEntry& t) { return t.thread == e.thread; });
    if (it != s.loaded.typing.end())
        *it = {e.thread, e.who.id, e.who.name, now};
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
    live_ask(s, LiveAsk::Inbox);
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
    live_ask(s, LiveAsk::Me);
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
    // The space page's header reads the topic from the shown feed, which
    // would otherwise say the old one until the feed is loaded again.
    auto& shown = s.nav.space_conversation;
    if (shown && shown->space == e.space && shown->feed)
        shown->feed->topic = e.topic;
}

void LiveArms::operator()(const net::live::CallChanged& e) {
    if (!e.tile) {
        if (s.nav.thread && s.nav.thread->id == e.thread)
            live_ask(s, LiveAskFor::OpenThread, e.thread);
        live_ask(s, LiveAsk::Inbox);
        live_feeds(s);
        live_pane(s);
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
    // The running call is the call engine's: its views follow what the
    // server says of it, and a finished one is left. A caller whose call
    // ends before anybody came is told why it ended: its window would
    // otherwise close with no word, as if the call had failed.
    if (incall::running_call_id(s) == call.id) {
        s.calling.call_is_meeting = net::call_kind(call.kind) == net::CallKind::Meeting;
        incall::set_call_host(s, call.started_by.id);
    }
    if (finished && incall::running_call_id(s) == call.id) {
        const std::int64_t caller = call.started_by.id;
        const bool mine = s.loaded.me && s.loaded.me->id == caller && call.kind != "meeting";
        const bool alone = std::all_of(call.joined.begin(), call.joined.end(),
                                       [&](const net::Who& w) { return w.id == caller; });
        if (mine && state == net::CallState::Declined)
            (void)s.calling.call_error.show("Hovor odmítnut");
        else if (mine && alone)
            (void)s.calling.call_error.show("Hovor nikdo nepřijal");
        incall::leave_call(s, cx);
    }
    if (s.nav.thread && s.nav.thread->id == e.thread)
        live_ask(s, LiveAskFor::OpenThread, e.thread);
    live_ask(s, LiveAsk::Inbox);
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
        live_ask(s, LiveAskFor::Tabs, e.space);
}

void LiveArms::operator()(const net::live::CallRinging& e) {
    s.ring(e, cx);
}

void LiveArms::operator()(const net::live::Nudge& e) {
    if (!live_alerts(s, e.notify))
        return;
    live_notice(s, cx, toast::ToastNote{0, e.thread, e.author.name, toast::conversation_title(s, e.thread),
                                        toast::preview_text(e.body), true, true});
}

void LiveArms::operator()(const net::live::MeetingInvited& e) {
    live_ask(s, LiveAsk::Meetings);
    live_feeds(s);
    if (live_alerts(s, e.notify)) {
        const when::Zone zone = s.local.zone();
        live_notice(s, cx, toast::ToastNote{1, e.meeting, e.from.name,
                            "Pozvánka na schůzku: " + when::format_date(zone, e.start) + " " +
                                when::time_text(zone, e.start),
                            e.title, false, false});
    }
}

void LiveArms::operator()(const net::live::MeetingChanged& e) {
    live_ask(s, LiveAsk::Meetings);
    if (s.nav.space_conversation && s.nav.space_conversation->chat &&
        s.nav.pane.kind == PaneKind::Space) {
        const auto& msgs = s.nav.space_conversation->chat->messages;
        if (std::any_of(msgs.begin(), msgs.end(), [&](const net::Msg& m) {
                return m.meeting() && (*m.meeting()).id == e.meeting;
            }))
            live_ask(s, LiveAskFor::Conversation, s.nav.pane.id);
    }
}

void LiveArms::operator()(const net::live::GameChanged& e) {
    if (s.shows_space(e.space))
        live_ask(s, LiveAskFor::Conversation, e.space);
}

void LiveArms::operator()(const net::live::PollChanged& e) {
    if (s.shows_space(e.space))
        live_ask(s, LiveAskFor::Conversation, e.space);
    if (s.nav.thread && s.nav.thread->id == e.thread)
        live_ask(s, LiveAskFor::OpenThread, e.thread);
    if (s.loaded.thread_cache.contains(e.thread))
        live_ask(s, LiveAskFor::Thread, e.thread);
    if (s.loaded.chats.contains(e.space))
        live_ask(s, LiveAskFor::Chat, e.space);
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
    // The status the user chose stands whatever a later reload of the user's
    // record said of it (a server may leave it out); the record's own word
    // still counts, behind the "in-call" that a call shows in its place.
    const bool quiet =
        loaded.me && (loaded.my_status == status::DoNotDisturb ||
                      status_kind(loaded.me->settings.status) == status::DoNotDisturb);
    // Replacing an earlier ringing stops its sound.
    pumps.ringing = RingingCall{e.from.name, e.kind, e.call, e.thread, e.url,
                                quiet ? nullptr : incall::play_tone(0, true), e.from.id};
    if (!window_sync.window_active) {
        if (auto* centre = macos::notification_center()) {
            macos::fill_call_response_slot(session.call_actions_tx);
            centre->post({macos::call_request(e.call), macos::call_thread(e.call), e.from.name,
                          net::call_kind(e.kind) == net::CallKind::Audio ? "Příchozí hovor"
                                                                         : "Příchozí videohovor",
                          "call", false, live_caller_picture(*this, e.from.id)});
        } else {
            // What is missing here is the session bus's notification
            // service, which the notice goes through: the journal names it.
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
