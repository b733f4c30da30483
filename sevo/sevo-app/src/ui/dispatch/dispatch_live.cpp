// Realtime events: the window's state is brought up to date where the event
// carries enough (edits, deletions, reactions, pins, presence, typing,
// status, topics, card views, last-message previews), and reloaded where it
// does not. The alerts are the notification road's: a message notice, a
// missed call, the incoming call's notice and its ring time-out.
#include "dispatch.hpp"

#include "sevo_app/macos/notices.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/incall/ringing.hpp"
#include "sevo_app/ui/toast/toast.hpp"

#include <algorithm>
#include <array>
#include <chrono>

namespace sevo_app::ui {

using namespace std::chrono_literals;

namespace {

// Every loaded message record, top-level ones and their replies: the open
// thread, the peek beside the activity feed, the space's chat or feed and
// the threads opened inside a post list.
template <class F> void live_each_in(std::vector<net::Msg>& list, F& f) {
    // Goes one level deep: a message and its replies, but not replies of replies.
    for (auto& m : list) {
        f(m);
        for (auto& r : m.tail)
            f(r);
    }
}

// One message may be held in several of these places at once, so the callback runs once for each
// copy and must change only the copy it is given. A new place that keeps message records has to be
// added here, or edits, deletions and reactions will pass it by.
template <class F> void live_each_message(Sevo& s, F f) {
    if (s.thread)
        live_each_in(s.thread->messages, f);
    if (s.peek_conversation)
        live_each_in(s.peek_conversation->messages, f);
    if (s.space_conversation) {
        if (s.space_conversation->chat)
            live_each_in(s.space_conversation->chat->messages, f);
        if (s.space_conversation->feed)
            for (auto& item : s.space_conversation->feed->items) {
                f(item.head);
                for (auto& r : item.head.tail)
                    f(r);
                // Replies sit in two places for a feed item, in the tail of its head and in the
                // item's own tail, and both are walked.
                live_each_in(item.tail, f);
            }
    }
    for (auto& [thread, messages] : s.thread_cache)
        live_each_in(messages, f);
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

// The table's order has to follow the numbers status_kind gives. A number past the end is held to
// the last entry, so 9 would read the label at index 6.
const char* live_status_label(std::string_view status) {
    static const std::array<const char*, 7> kLabels = {
        "K dispozici",    "Nepřítomno", "Zaneprázdněno", "Nerušit",
        "Hned jsem zpět", "Offline",    "V hovoru"};
    return kLabels[std::min<std::size_t>(status_kind(status), kLabels.size() - 1)];
}

bool live_has(const std::vector<net::Who>& people, std::int64_t id) {
    return std::any_of(people.begin(), people.end(), [&](const net::Who& w) { return w.id == id; });
}

// Whether an event may alert the user: not when the server asks for no
// alert, nor within the user's quiet hours.
bool live_alerts(const Sevo& s, net::NotifyMode notify) {
    // The server's wish comes first. Until the user's record is loaded no quiet hours are known,
    // and the alert goes through.
    if (notify == net::NotifyMode::Nothing)
        return false;
    return !s.me || !in_quiet_hours(when::Zone{}, *s.me, when::now());
}

} // namespace

// Works in minutes since midnight, with the start counted in and the end left out. From 22:00 to
// 7:00 is 1320 to 420, which wraps over midnight: 23:30 is 1410 and quiet, as 1410 >= 1320; 7:00
// is 420 and no longer quiet. From 12:00 to 13:00 does not wrap, so both bounds must hold.
bool in_quiet_hours(when::Zone zone, const net::Me& me, std::int64_t now) {
    // Both ends must be set. These test whether a value is there, not whether it is zero, so
    // midnight is a valid end. Equal ends give an empty span and no quiet hours.
    if (!me.quiet_from || !me.quiet_to)
        return false;
    const when::Local local = when::local(zone, now);
    const std::int64_t m = std::int64_t(local.hour) * 60 + local.minute;
    const std::int64_t from = *me.quiet_from, to = *me.quiet_to;
    return from <= to ? (from <= m && m < to) : (m >= from || m < to);
}

// Changes one copy of a message; apply_live calls it for each copy held. The count, the list of
// people and the user's own mark are kept side by side and are all brought up to date here.
void Sevo::react(net::Msg& m, std::string_view emoji, bool on, const net::Who& who, bool mine) {
    auto it = std::find_if(m.reactions.begin(), m.reactions.end(),
                           [&](const net::Reaction& r) { return r.emoji == emoji; });
    // The first reaction with an emoji makes its entry with a count of one. Taking back one that
    // is not held changes nothing.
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
        // Held at zero, so that a removal arriving for an empty count does not go below it.
        it->count = it->count > 0 ? it->count - 1 : 0;
        std::erase_if(it->who, [&](const net::Who& w) { return w.id == who.id; });
    }
    // Somebody else's reaction leaves the user's own mark alone.
    if (mine)
        it->mine = on;
    // Comes last, because erasing the entry makes the iterator invalid. With a count of 1, a
    // removal gives 0 and the emoji disappears from the message.
    if (it->count == 0)
        m.reactions.erase(it);
}

// Picks the branch by the event's type at compile time, so each branch may use the fields of its
// own event only. A return inside leaves the visitor, skipping the rest of that branch; a type
// with no branch has no effect.
void Sevo::apply_live(const net::Live& event, gui::Context<Sevo>& cx) {
    // Stays 0 until the user's record is loaded, which is why some branches below also test the
    // record itself.
    const std::int64_t my_id = me ? me->id : 0;
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            namespace live = net::live;
            if constexpr (std::is_same_v<E, live::Message>) {
                // A new message ends the typing line of its thread for everybody in it, not only
                // for its author.
                std::erase_if(typing, [&](const TypingEntry& t) { return t.thread == e.thread; });
                if (e.author.id == my_id) {
                    // The first waiting copy of this text has arrived.
                    auto it = std::find_if(unsent.begin(), unsent.end(), [&](const Unsent& u) {
                        // A copy that failed stays in the list, even when the same text arrives
                        // from another attempt.
                        if (u.error || u.text != e.body)
                            return false;
                        if (u.thread == e.thread)
                            return true;
                        // A message sent to a space's chat may wait without the right thread on
                        // it. It is then matched through the thread known for that chat; if none
                        // is known yet, it keeps waiting.
                        auto chat = u.space ? chat_threads.find(*u.space) : chat_threads.end();
                        return chat != chat_threads.end() && chat->second == e.thread;
                    });
                    // Only one copy goes for each event: if the same text was sent twice, the
                    // second waits for its own event.
                    if (it != unsent.end())
                        unsent.erase(it);
                }
                if (live_alerts(*this, e.notify))
                    toast::notify_message(*this, e);
                // The message may already be in the open thread through a load, so its id is
                // looked for first, or it would show twice.
                if (thread && thread->id == e.thread &&
                    std::none_of(thread->messages.begin(), thread->messages.end(),
                                 [&](const net::Msg& m) { return m.id == e.id; })) {
                    // Holds just what the event carries; the other fields keep their defaults.
                    net::Msg m;
                    m.id = e.id;
                    m.author = e.author;
                    m.body = e.body;
                    m.at = e.at;
                    m.thread = e.thread;
                    m.mentions_me =
                        std::find(e.mentions.begin(), e.mentions.end(), my_id) != e.mentions.end();
                    thread->messages.push_back(std::move(m));
                    // The person the thread was waiting on has answered, so the thread is open
                    // again without waiting for a state event.
                    if (thread->waiting_on && thread->waiting_on->id == e.author.id) {
                        thread->state = "open";
                        thread->waiting_on.reset();
                    }
                    thread_list.scroll_to_bottom();
                    // The thread is on screen, so the message is reported as seen at once.
                    queue(net::Request::MarkThreadSeen{e.thread});
                }
                // Threads opened inside a post list are fetched again rather than added to here,
                // and only if they were opened before.
                if (thread_cache.contains(e.thread))
                    queue(net::Request::ReloadThread{e.thread});
                if (space_conversation && space_conversation->chat) {
                    const std::int64_t space = space_conversation->space;
                    auto chat = chat_threads.find(space);
                    // A chat whose thread is not known yet is loaded to be sure; once it is known,
                    // only messages of that thread cause a load.
                    if (chat == chat_threads.end() || chat->second == e.thread)
                        queue(net::Request::LoadChat{space, std::nullopt});
                }
                queue(net::Request::LoadInbox{});
                live_feeds(*this);
                live_pane(*this);
            } else if constexpr (std::is_same_v<E, live::ThreadState>) {
                // Only the open thread is changed in place; the lists that show its state are
                // loaded again below.
                if (thread && thread->id == e.thread) {
                    thread->state = e.state;
                    thread->waiting_on = e.who;
                }
                queue(net::Request::LoadInbox{});
                live_feeds(*this);
                live_pane(*this);
            } else if constexpr (std::is_same_v<E, live::Presence>) {
                if (e.online)
                    presence.insert(e.who.id);
                else
                    presence.erase(e.who.id);
            } else if constexpr (std::is_same_v<E, live::Typing>) {
                // The user's own typing, perhaps from another device, is not shown back to them.
                if (e.who.id == my_id || (!me && e.who.id == 0))
                    return;
                const auto now = cx.app.now();
                // One entry for each person in each thread: a repeated event only renews its time,
                // so a name is not listed twice.
                auto it = std::find_if(typing.begin(), typing.end(), [&](const TypingEntry& t) {
                    return t.thread == e.thread && t.user == e.who.id;
                });
                if (it != typing.end())
                    it->at = now;
                else
                    typing.push_back({e.thread, e.who.id, e.who.name, now});
            } else if constexpr (std::is_same_v<E, live::MessageEdited>) {
                // Changing all copies at once keeps the open thread, the peek and the cached
                // threads in step before any reload answers.
                live_each_copy(*this, e.id, [&](net::Msg& m) {
                    m.body = e.body;
                    m.edited_at = e.edited_at;
                });
                cx.notify();
                queue(net::Request::LoadInbox{});
                live_pane(*this);
            } else if constexpr (std::is_same_v<E, live::MessageDeleted>) {
                // The record stays in its list with a replacement text, so its place and its
                // replies remain. The files are dropped, so they are no longer offered.
                live_each_copy(*this, e.id, [&](net::Msg& m) {
                    m.body = "zpráva byla smazána";
                    m.deleted = true;
                    m.files.clear();
                });
                cx.notify();
                live_pane(*this);
                // An edit of the deleted message is ended, as there is nothing left to save it to.
                // Edits of other messages go on.
                if (editing_slot != ComposerSlot::None && editing_message == e.id)
                    leave_editing(cx.app);
            } else if constexpr (std::is_same_v<E, live::ViewChanged>) {
                live_each_copy(*this, e.id, [&](net::Msg& m) { m.screen = e.screen; });
                cx.notify();
            } else if constexpr (std::is_same_v<E, live::Reacted>) {
                // The record is tested as well because the id is 0 without it, and a person with
                // id 0 would then pass for the user.
                const bool mine = e.who.id == my_id && me;
                live_each_copy(*this, e.message,
                               [&](net::Msg& m) { react(m, e.emoji, e.on, e.who, mine); });
                // The user's own reaction needs no reload of the feed; other people's may add to
                // it.
                if (!mine)
                    live_feeds(*this);
                cx.notify();
            } else if constexpr (std::is_same_v<E, live::SpacesChanged>) {
                queue(net::Request::LoadMe{});
                if (pane.kind == PaneKind::Team)
                    load_team(pane.id);
            } else if constexpr (std::is_same_v<E, live::Pinned>) {
                live_each_copy(*this, e.message, [&](net::Msg& m) { m.pinned_by = e.who; });
                cx.notify();
            } else if constexpr (std::is_same_v<E, live::StatusChanged>) {
                // The user's own status is kept in two places, the settings and the people lists
                // below, and both must follow the event.
                if (me && e.who.id == me->id) {
                    my_status = status_kind(e.status);
                    net::Settings& own = me->settings;
                    // Being in a call changes the status shown but is not written to the settings,
                    // which so keep the status from before the call.
                    if (e.status != "in-call" && e.status != own.status)
                        own.status = e.status;
                    if (e.note != own.note)
                        own.note = e.note;
                    // An end time already past is cleared, unless the event says the user is out
                    // of office.
                    if (!e.ooo && own.status_until && *own.status_until <= when::now())
                        own.status_until.reset();
                }
                // A person may be listed in several domains, so the search goes through all of
                // them without stopping at the first match. The label is set together with the
                // status it is made from.
                for (auto& [domain, list] : people)
                    for (auto& p : list)
                        if (p.id == e.who.id) {
                            p.status = e.status;
                            p.label = live_status_label(e.status);
                            p.note = e.note;
                            p.ooo = e.ooo;
                        }
                cx.notify();
            } else if constexpr (std::is_same_v<E, live::TopicChanged>) {
                if (thread && thread->space == e.space)
                    thread->topic = e.topic;
            } else if constexpr (std::is_same_v<E, live::CallChanged>) {
                // Without a tile there is nothing to put into the messages, so everything that
                // might show the call is loaded again instead.
                if (!e.tile) {
                    if (thread && thread->id == e.thread)
                        queue(net::Request::LoadThread{e.thread});
                    queue(net::Request::LoadInbox{});
                    reload_activity();
                    reload_pane_space();
                    return;
                }
                const net::CallTile& call = *e.tile;
                const net::CallState state = net::call_state(call.state);
                const bool finished = net::call_over(state);
                // The tile is matched by the call's id, not the message's, so every message about
                // this call gets the new one.
                live_each_message(*this, [&](net::Msg& m) {
                    if (m.call && (*m.call).id == call.id)
                        m.call = call;
                });
                // Being in either list is enough, so a call answered on another device stops the
                // ringing here too.
                const bool joined =
                    me && (live_has(call.here, me->id) || live_has(call.joined, me->id));
                // Only the ringing for this very call is ended; another call may be ringing by
                // now. The notice to the system is withdrawn in the same step, so it does not
                // outlive the ringing.
                if ((joined || finished) && ringing && ringing->call == call.id) {
                    ringing.reset();
                    ring_timer = {};
                    macos::withdraw_notifications(call.id);
                    // Sits inside the ringing check: the ringing was cleared just above, so a
                    // second event for the same call does not report it as missed again. Someone
                    // who joined has not missed it.
                    if (state == net::CallState::Missed && !joined)
                        toast::notify_user(*this, {0, e.thread, call.started_by.name, "",
                                                   "Zmeškaný hovor", false, false});
                }
                // The running call is the call engine's: a finished one is left.
                if (const auto& hooks = incall::call_hooks(); finished && hooks.call_id &&
                                                              hooks.call_id(*this) == call.id &&
                                                              hooks.leave_call)
                    hooks.leave_call(*this, cx);
                // The tile is already in place; the reloads fetch what the event does not carry.
                if (thread && thread->id == e.thread)
                    queue(net::Request::LoadThread{e.thread});
                queue(net::Request::LoadInbox{});
                live_feeds(*this);
                live_pane(*this);
                cx.notify();
            } else if constexpr (std::is_same_v<E, live::Seen>) {
                // A receipt of the user's own says nothing new, and one for a space that is not
                // shown has no messages here to mark.
                if (e.who.id == my_id || !space_conversation ||
                    space_conversation->space != e.space || !space_conversation->chat)
                    return;
                net::Chat& chat = *space_conversation->chat;
                // Both id and name must agree, so entries that share an id but differ in name are
                // kept apart.
                auto same = [&](const net::Who& w) {
                    return w.id == e.who.id && w.name == e.who.name;
                };
                // The event names a space, not a message, so every loaded message of the user's in
                // that chat counts as seen, except deleted ones.
                for (auto& m : chat.messages) {
                    if (m.author.id != my_id || m.deleted)
                        continue;
                    if (std::none_of(m.seen.begin(), m.seen.end(), same)) {
                        m.seen.push_back(e.who);
                        // Sorted by name and then by id, so the order does not depend on whose
                        // receipt came first, and two people of one name keep a fixed order.
                        std::sort(m.seen.begin(), m.seen.end(),
                                  [](const net::Who& a, const net::Who& b) {
                                      return a.name != b.name ? a.name < b.name : a.id < b.id;
                                  });
                    }
                }
                if (std::none_of(chat.seen_by.begin(), chat.seen_by.end(), same))
                    chat.seen_by.push_back(e.who);
            } else if constexpr (std::is_same_v<E, live::TabsChanged>) {
                // Tabs never loaded for the space are left alone; they are not held, so nothing is
                // out of date.
                if (tabs.contains(e.space))
                    queue(net::Request::LoadTabs{e.space});
            } else if constexpr (std::is_same_v<E, live::CallRinging>) {
                ring(e, cx);
            } else if constexpr (std::is_same_v<E, live::Nudge>) {
                // A thread merely open is not enough: with the window in the background the nudge
                // is still shown.
                const bool in_view = window_active && thread && thread->id == e.thread;
                if (live_alerts(*this, e.notify) && !in_view)
                    toast::notify_user(*this, {0, e.thread, e.author.name, "", e.body, true, true});
            } else if constexpr (std::is_same_v<E, live::MeetingInvited>) {
                queue(net::Request::LoadMeetings{});
                live_feeds(*this);
                if (live_alerts(*this, e.notify)) {
                    // The date and time in the notice are written with the window's own offset
                    // from UTC.
                    const when::Zone zone{false, utc_offset};
                    toast::notify_user(*this,
                                       {1, e.meeting, e.from.name,
                                        "Pozvánka na schůzku: " + when::date_text(zone, e.start) +
                                            " " + when::time_text(zone, e.start),
                                        e.title, false, false});
                }
            } else if constexpr (std::is_same_v<E, live::MeetingChanged>) {
                queue(net::Request::LoadMeetings{});
                if (space_conversation && space_conversation->chat &&
                    pane.kind == PaneKind::Space) {
                    const auto& msgs = space_conversation->chat->messages;
                    // The conversation is loaded again only if one of its loaded messages is about
                    // this meeting; other changes do not disturb the view.
                    if (std::any_of(msgs.begin(), msgs.end(), [&](const net::Msg& m) {
                            return m.meeting && (*m.meeting).id == e.meeting;
                        }))
                        load_conversation(pane.id);
                }
            } else if constexpr (std::is_same_v<E, live::GameChanged>) {
                if (shows_space(e.space))
                    load_conversation(e.space);
            } else if constexpr (std::is_same_v<E, live::PollChanged>) {
                // A poll can be on screen in three places, the space's conversation, the open
                // thread and a cached thread, and each has its own request.
                if (shows_space(e.space))
                    load_conversation(e.space);
                if (thread && thread->id == e.thread)
                    queue(net::Request::LoadThread{e.thread});
                if (thread_cache.contains(e.thread))
                    queue(net::Request::ReloadThread{e.thread});
            } else if constexpr (std::is_same_v<E, live::FilesChanged>) {
                // The open drive folder views ask for their folders again;
                // they come with the drive views.
            } else if constexpr (std::is_same_v<E, live::ChatLast>) {
                // The previews live inside the user's record, so without it there is nothing to
                // change.
                if (!me)
                    return;
                for (auto& d : me->domains)
                    for (auto& sp : d.spaces)
                        if (sp.id == e.space)
                            sp.last = e.last;
                // The record was changed in place, so its version moves on to tell the new content
                // from the old.
                ++me_version;
                cx.notify();
            }
        },
        event);
}

void Sevo::ring(const net::live::CallRinging& e, gui::Context<Sevo>& cx) {
    // The call the user is in already rings no more.
    if (const auto& hooks = incall::call_hooks(); hooks.call_id && hooks.call_id(*this) == e.call)
        return;
    // A newer call takes the place of one still ringing: only one is kept at a time.
    ringing = RingingCall{e.from.name, e.kind, e.call, e.thread};
    // The system's notice is for a window in the background. Where there is no notification
    // centre, the ringing is kept in the window alone.
    if (!window_active)
        if (auto* centre = macos::notification_center()) {
            // Done before the notice is posted, so that an answer given in the notice has
            // somewhere to go.
            macos::fill_call_response_slot(call_actions_tx);
            centre->post({macos::call_request(e.call), macos::call_thread(e.call), e.from.name,
                          net::call_kind(e.kind) == net::CallKind::Audio ? "Příchozí hovor"
                                                                         : "Příchozí videohovor",
                          "call", false});
        }
    // Copied out because the event is only borrowed here and may be gone when the timer fires.
    const std::int64_t call = e.call;
    // The timer ends only the call it was set for. If call 7 was ringing and call 8 took its
    // place, the timer for 7 finds 8 and leaves it alone.
    ring_timer = cx.timer(31s, [call](Sevo& s, gui::Context<Sevo>& c) {
        if (!s.ringing || s.ringing->call != call)
            return;
        s.ringing.reset();
        macos::withdraw_notifications(call);
        c.notify();
    });
    cx.notify();
}

} // namespace sevo_app::ui
