// The chat page of the shown space as the pages arrive, and the unsent
// queue as the replies about each send come back. A sent entry stays (shown
// as sent) until the conversation that now holds the real message has been
// loaded again, so the message never vanishes between the two.
#include "sevo_app/ui/state/sevo.hpp"

#include <algorithm>

namespace sevo_app::ui {

void Sevo::merge_chat_page(net::Chat page, bool older) {
    // The held list is changed in place: a refresh of a long chat moves
    // only the few messages it replaces.
    request_author_photos(page.messages);
    auto& sc = nav.space_conversation;
    if (!sc || sc->space != page.space)
        sc = SpaceConversation{page.space, std::nullopt, std::nullopt};
    const bool same = sc->chat.has_value();
    if (!same)
        sc->chat = net::Chat{};
    net::Chat& held = *sc->chat;
    auto& msgs = held.messages;
    const bool held_any = same && !msgs.empty();
    const std::int64_t held_last = held_any ? msgs.back().id : 0;

    if (!same) {
        msgs = std::move(page.messages);
        held.more = page.more;
        held.seen_by = std::move(page.seen_by);
    } else if (older) {
        msgs.insert(msgs.begin(), std::make_move_iterator(page.messages.begin()),
                    std::make_move_iterator(page.messages.end()));
        held.more = page.more; // the held readers stay
    } else {
        // A refresh brings the newest page: only the held history older than
        // its first message stays in front of it.
        if (!page.messages.empty()) {
            const std::int64_t first = page.messages.front().id;
            std::erase_if(msgs, [first](const net::Msg& m) { return m.id >= first; });
        }
        if (msgs.empty())
            held.more = page.more;
        msgs.insert(msgs.end(), std::make_move_iterator(page.messages.begin()),
                    std::make_move_iterator(page.messages.end()));
        held.seen_by = std::move(page.seen_by);
    }
    held.space = page.space;
    held.thread = page.thread;
    held.draft = std::move(page.draft);

    const bool to_mark = std::exchange(space_page.scroll_to_mark, false);
    if (to_mark && nav.scroll_mark)
        for (std::size_t i = 0; i < msgs.size(); ++i)
            if (msgs[i].id == *nav.scroll_mark) {
                sending.chat_list.scroll_to_item(i + (held.more ? 1 : 0));
                return;
            }
    if (older)
        return;
    const bool emptied = msgs.empty() && held_any;
    const bool new_last = !msgs.empty() && (!held_any || msgs.back().id != held_last);
    if (emptied || new_last || !held_any)
        sending.chat_list.scroll_to_bottom();
}

namespace {

Unsent* first_with(std::vector<Unsent>& queue, std::int64_t key) {
    auto it = std::find_if(queue.begin(), queue.end(),
                           [key](const Unsent& u) { return u.local == key; });
    return it == queue.end() ? nullptr : &*it;
}

} // namespace

void Sevo::mark_unsent_sent(std::int64_t key) {
    Unsent* u = first_with(composing.unsent, key);
    if (!u)
        return;
    u->accepted = true;
    if (u->space) {
        load_conversation(*u->space);
        return;
    }
    if (!u->thread)
        return;
    if (nav.thread && nav.thread->id == *u->thread)
        queue(net::Request::LoadThread{*u->thread});
    if (nav.pane.kind == PaneKind::Space)
        load_conversation(nav.pane.id);
}

void Sevo::drop_delivered_unsent(bool by_space, std::int64_t space,
                                 const std::vector<std::int64_t>& threads) {
    std::erase_if(composing.unsent, [&](const Unsent& u) {
        if (!u.accepted)
            return false;
        if (by_space && u.space == space)
            return true;
        return u.thread && std::find(threads.begin(), threads.end(), *u.thread) != threads.end();
    });
}

namespace {

// Every loaded message of the conversation that an entry for the thread or
// the space goes to: the space's chat (shown or held), the open thread or
// the peek, the thread's cached list, and its post in the shown feed.
template <class F>
void each_loaded(const Sevo& s, std::optional<std::int64_t> thread, std::optional<std::int64_t> space,
                 F f) {
    auto list = [&](const std::vector<net::Msg>& messages) {
        for (const auto& m : messages)
            f(m);
    };
    if (thread)
        for (const auto& [chat_space, chat_thread] : s.composing.chat_threads)
            if (chat_thread == *thread && !space)
                space = chat_space;
    if (space) {
        const auto& sc = s.nav.space_conversation;
        if (sc && sc->space == *space && sc->chat)
            list(sc->chat->messages);
        if (auto held = s.loaded.chats.find(*space); held != s.loaded.chats.end())
            list(held->second.messages);
    }
    if (!thread)
        return;
    if (s.nav.thread && s.nav.thread->id == *thread)
        list(s.nav.thread->messages);
    if (s.nav.peek_conversation && s.nav.peek_conversation->id == *thread)
        list(s.nav.peek_conversation->messages);
    if (auto cached = s.loaded.thread_cache.find(*thread); cached != s.loaded.thread_cache.end())
        list(cached->second);
    const auto& sc = s.nav.space_conversation;
    if (sc && sc->feed)
        for (const auto& item : sc->feed->items)
            if (item.thread == *thread) {
                f(item.head);
                list(item.tail);
            }
}

// A failed send that the server may have taken all the same; a refused
// one it did not.
bool failed_send(const Unsent& u) {
    return u.error && !u.policy;
}

} // namespace

std::int64_t Sevo::newest_loaded(std::optional<std::int64_t> thread,
                                 std::optional<std::int64_t> space) const {
    std::int64_t newest = 0;
    each_loaded(*this, thread, space, [&](const net::Msg& m) { newest = std::max(newest, m.id); });
    return newest;
}

bool Sevo::unsent_arrived(const Unsent& u) const {
    // Nothing of the conversation was shown when it went: an older message
    // of the same text could not be told from it.
    if (u.after == 0 || !loaded.me)
        return false;
    bool arrived = false;
    each_loaded(*this, u.thread, u.space, [&](const net::Msg& m) {
        arrived = arrived || (m.id > u.after && m.author.id == loaded.me->id && !m.deleted &&
                              m.body == u.text);
    });
    return arrived;
}

bool Sevo::unsent_in(const Unsent& u, std::optional<std::int64_t> thread,
                     std::optional<std::int64_t> space) const {
    auto chat_of = [&](std::optional<std::int64_t> of) -> std::optional<std::int64_t> {
        if (!of)
            return std::nullopt;
        auto it = composing.chat_threads.find(*of);
        return it == composing.chat_threads.end() ? std::nullopt : std::optional(it->second);
    };
    if (space && (u.space == space || (u.thread && u.thread == chat_of(space))))
        return true;
    return thread && (u.thread == thread || (u.space && chat_of(u.space) == thread));
}

void Sevo::drop_loaded_unsent() {
    std::erase_if(composing.unsent,
                  [&](const Unsent& u) { return failed_send(u) && unsent_arrived(u); });
}

void Sevo::drop_arrived_unsent(std::int64_t thread, std::string_view text) {
    auto into = [&](const Unsent& u) { return u.text == text && unsent_in(u, thread, std::nullopt); };
    auto& queue = composing.unsent;
    auto it = std::find_if(queue.begin(), queue.end(),
                           [&](const Unsent& u) { return !u.error && into(u); });
    // A send reported failed (a time-out) may have reached the server: once
    // its message arrives, its "Neodesláno" row would stand beside it.
    if (it == queue.end())
        it = std::find_if(queue.begin(), queue.end(),
                          [&](const Unsent& u) { return failed_send(u) && into(u); });
    if (it != queue.end())
        queue.erase(it);
}

void Sevo::read_shown_chat() {
    const auto& sc = nav.space_conversation;
    if (nav.pane.kind != PaneKind::Space || !sc || sc->space != nav.pane.id || !sc->chat ||
        !is_direct_space(sc->space))
        return;
    const std::optional<std::int64_t> thread = sc->chat->thread;
    bool changed = false;
    for (net::Row& row : loaded.inbox)
        if (row.counts && row.space == sc->space && (!thread || row.thread == *thread)) {
            row.counts = false;
            changed = true;
        }
    if (changed)
        ++loaded.inbox_version;
}

void Sevo::set_unsent_error(std::int64_t key, std::string text) {
    if (Unsent* u = first_with(composing.unsent, key))
        u->error = std::move(text);
}

void Sevo::set_unsent_refusal(std::int64_t key, std::string message,
                              std::optional<std::string> policy) {
    Unsent* u = first_with(composing.unsent, key);
    if (!u)
        return;
    u->error = std::move(message);
    u->policy = std::move(policy);
}

} // namespace sevo_app::ui
