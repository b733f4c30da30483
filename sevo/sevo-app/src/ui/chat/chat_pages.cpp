// The chat page of the shown space as the pages arrive, and the unsent
// queue as the replies about each send come back. A sent entry stays (shown
// as sent) until the conversation that now holds the real message has been
// loaded again, so the message never vanishes between the two.
#include "sevo_app/ui/state/sevo.hpp"

#include <algorithm>

namespace sevo_app::ui {

// Three cases share this merge. A page for another space, or one arriving with no chat loaded,
// replaces what is held; an older page goes in front of it; a refresh replaces its newest part.
// Messages run oldest first, so front() has the lowest id and back() the newest.
void Sevo::merge_chat_page(net::Chat page, bool older) {
    auto& sc = nav.space_conversation;
    const bool same = sc && sc->space == page.space && sc->chat;
    std::vector<net::Msg> held;
    bool held_more = false;
    std::vector<net::Who> held_seen;
    if (same) {
        held = std::move(sc->chat->messages);
        held_more = sc->chat->more;
        held_seen = std::move(sc->chat->seen_by);
    }
    // Taken now because the branches below move the messages out of held, while the scroll
    // decision still needs the old last id.
    const std::optional<std::int64_t> held_last =
        held.empty() ? std::nullopt : std::optional<std::int64_t>(held.back().id);
    const bool held_any = !held.empty();

    net::Chat merged;
    merged.space = page.space;
    merged.thread = page.thread;
    merged.draft = std::move(page.draft);
    if (!same) {
        merged.messages = std::move(page.messages);
        merged.more = page.more;
        merged.seen_by = std::move(page.seen_by);
    } else if (older) {
        merged.messages = std::move(page.messages);
        merged.messages.insert(merged.messages.end(), std::make_move_iterator(held.begin()),
                               std::make_move_iterator(held.end()));
        // The older page's first message is the new front, so its flag tells whether more history
        // remains. The seen-by list stays as held.
        merged.more = page.more;
        merged.seen_by = std::move(held_seen);
    } else {
        // A refresh brings the newest page: only the held history older than
        // its first message stays in front of it.
        const std::optional<std::int64_t> first =
            page.messages.empty() ? std::nullopt
                                  : std::optional<std::int64_t>(page.messages.front().id);
        for (auto& m : held)
            if (!first || m.id < *first)
                merged.messages.push_back(std::move(m));
        // With 1 to 30 held and a refresh bringing 21 to 50, 1 to 20 are kept and the page
        // supplies the rest, so its copies win. The front is then still the held one, and so is
        // its flag for more history.
        const bool kept = !merged.messages.empty();
        merged.messages.insert(merged.messages.end(),
                               std::make_move_iterator(page.messages.begin()),
                               std::make_move_iterator(page.messages.end()));
        merged.more = kept ? held_more : page.more;
        merged.seen_by = std::move(page.seen_by);
    }
    request_author_photos(merged.messages);

    // The request is used up by this merge even when the marked message is not in it, so a later
    // page does not jump there.
    const bool to_mark = std::exchange(space_page.scroll_to_mark, false);
    bool scrolled = false;
    if (to_mark && nav.scroll_mark)
        for (std::size_t i = 0; i < merged.messages.size(); ++i)
            if (merged.messages[i].id == *nav.scroll_mark) {
                // While more history remains the list index is shifted by one: message 3 is item
                // 4.
                sending.chat_list.scroll_to_item(i + (merged.more ? 1 : 0));
                scrolled = true;
                break;
            }
    if (!scrolled && !(same && older)) {
        const bool emptied = merged.messages.empty() && held_any;
        // A refresh that ends in the same message leaves the reader's scroll position alone.
        const bool new_last = !merged.messages.empty() && merged.messages.back().id != held_last;
        if (emptied || new_last || !held_any)
            sending.chat_list.scroll_to_bottom();
    }
    // Only a change of space rebuilds the whole record; otherwise its other fields survive the new
    // chat.
    if (!sc || sc->space != page.space)
        sc = SpaceConversation{page.space, std::nullopt, std::move(merged)};
    else
        sc->chat = std::move(merged);
}

namespace {

// The pointer leads into the vector, so it must not be kept across a change to the queue.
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
    // The flag alone does not remove the entry; it lets drop_delivered_unsent do so.
    u->accepted = true;
    if (u->space) {
        load_conversation(*u->space);
        return;
    }
    if (!u->thread)
        return;
    // A reply can show in two places, the open thread and the space pane, so both are asked for
    // again.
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
        // An entry without a space compares unequal to every id, so replies are matched by thread
        // alone.
        if (by_space && u.space == space)
            return true;
        return u.thread && std::find(threads.begin(), threads.end(), *u.thread) != threads.end();
    });
}

// A key no longer in the queue is ignored.
void Sevo::set_unsent_error(std::int64_t key, std::string text) {
    if (Unsent* u = first_with(composing.unsent, key))
        u->error = std::move(text);
}

void Sevo::set_unsent_refusal(std::int64_t key, std::string message,
                              std::optional<std::string> policy) {
    // Unlike set_unsent_error this also overwrites the policy, clearing it when none came with the
    // refusal.
    if (Unsent* u = first_with(composing.unsent, key)) {
        u->error = std::move(message);
        u->policy = std::move(policy);
    }
}

} // namespace sevo_app::ui
