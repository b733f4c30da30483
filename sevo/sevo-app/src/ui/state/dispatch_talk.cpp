// The dispatcher's arms for conversations: pages of spaces and threads, the
// row lists, sending and its confirmations, games and calls.
#include "sevo_app/ui/hry/games.hpp"
#include "dispatch.hpp"

#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/search/search.hpp"
#include "sevo_app/ui/state/kept_work.hpp"

namespace sevo_app::ui {

void Arms::operator()(R::GameKinds& r) {
    s.loaded.game_kinds = std::move(r.kinds);
}

void Arms::operator()(R::Game& r) {
    // The user's turn to take a seat opens the game's window.
    const auto& game = r.game;
    const net::GameStatus status = net::game_status(game.status);
    if (game.seat && ((status == net::GameStatus::Invited && *game.seat == 1) ||
                      (status == net::GameStatus::Playing && *game.seat == 2)))
        hry::open_game(s, game);
    if (s.nav.pane.kind == PaneKind::Space)
        s.load_conversation(s.nav.pane.id);
}

void Arms::operator()(R::Feed& r) {
    if (!r.feed)
        return;
    net::Feed& feed = *r.feed;
    std::vector<std::int64_t> threads;
    for (const auto& item : feed.items)
        threads.push_back(item.thread);
    s.drop_delivered_unsent(false, 0, threads);
    if (s.is_direct_space(feed.space)) {
        s.queue(net::Request::LoadChat{feed.space, std::nullopt});
        return;
    }
    s.take_server_drafts(feed);
    if (!s.shows_space(feed.space))
        return;
    s.apply_feed_page(std::move(feed), r.older);
    if (!r.older) {
        s.queue(net::Request::LoadInbox{});
        s.reload_activity();
    }
}

void Arms::operator()(R::Chat& r) {
    if (!r.chat)
        return;
    net::Chat& chat = *r.chat;
    if (chat.thread)
        s.composing.chat_threads[chat.space] = *chat.thread;
    if (!r.older) { // a pop-out chat of the space gets it with its window
        s.drop_delivered_unsent(true, chat.space, {});
        s.refresh_chats_entry(chat);
    }
    if (!s.shows_space(chat.space))
        return;
    auto& sc = s.nav.space_conversation;
    if ((!sc || sc->space != chat.space) && s.composer_empty(ComposerSlot::Thread, cx.app)) {
        // A save of the chat's draft the server has not taken yet is newer
        // than the page's.
        const std::string* on_way = chat.thread ? s.draft_on_way(*chat.thread) : nullptr;
        const std::string& draft = on_way ? *on_way : chat.draft;
        if (auto kept = take_kept_input(s, chat.space))
            s.set_composer_text(ComposerSlot::Thread, std::move(*kept), cx.app);
        else if (!draft.empty())
            s.set_composer_text(ComposerSlot::Thread, draft, cx.app);
    }
    s.merge_chat_page(std::move(chat), r.older);
    s.drop_loaded_unsent();
    s.read_shown_chat();
    if (s.nav.space_conversation && s.nav.space_conversation->chat)
        s.request_attachment_pictures(s.nav.space_conversation->chat->messages);
}

// A new post of a space (its answer names the space).
void Arms::operator()(R::ThreadStarted& r) {
    s.post_answered(asked, true, cx.app);
    if (s.shows_space(r.space))
        s.load_conversation(r.space);
}

// A thread opened inside a space's post list, loaded again.
void Arms::operator()(R::ThreadReloaded& r) {
    if (!r.conversation)
        return;
    net::Conversation& c = *r.conversation;
    s.drop_delivered_unsent(false, 0, {c.id});
    // A row that named this thread without its space asked for it.
    if (auto place = s.loaded.thread_places.find(c.id); place != s.loaded.thread_places.end())
        place->second = {place->second.asked, true, c.space};
    auto cached = s.loaded.thread_cache.find(c.id);
    if (cached == s.loaded.thread_cache.end())
        return;
    s.request_author_photos(c.messages);
    if (s.nav.space_conversation && s.nav.space_conversation->feed)
        for (auto& item : s.nav.space_conversation->feed->items)
            if (item.thread == c.id) {
                item.unread = 0;
                break;
            }
    cached->second = std::move(c.messages);
    s.queue(net::Request::LoadInbox{});
}

void Arms::operator()(R::Inbox& r) {
    s.loaded.inbox = std::move(r.rows);
    ++s.loaded.inbox_version;
    s.read_shown_chat();
    (void)s.loaded.error_text.answer_clear(asked);
    if (s.nav.thread || s.nav.thread_wanted != 0)
        return;
    if (auto remembered = std::exchange(s.nav.reopen_thread, std::nullopt)) {
        for (const auto& row : s.loaded.inbox)
            if (row.thread == *remembered) {
                s.queue(net::Request::LoadThread{*remembered});
                return;
            }
    }
    if (s.nav.pane.kind == PaneKind::Inbox && !s.loaded.inbox.empty())
        s.queue(net::Request::LoadThread{s.loaded.inbox.front().thread});
}

void Arms::operator()(R::SpaceThreads& r) {
    if (s.shows_space(r.space))
        s.loaded.space_threads = std::move(r.rows);
}

void Arms::operator()(R::SearchRows& r) {
    if (r.query == s.field_text(FieldId::Finder, cx.app) || r.query == s.loaded.search_query ||
        r.query == s.palette.query)
        s.loaded.search_rows = std::move(r.rows);
}

void Arms::operator()(R::Thread& r) {
    if (asked != 0 && asked == s.nav.thread_wanted)
        s.nav.thread_wanted = 0;
    if (!r.conversation)
        return;
    net::Conversation& c = *r.conversation;
    if (s.nav.thread_link == c.id) {
        s.open_loaded_thread(std::move(c));
        s.nav.thread_asked = answered_at(asked);
        return;
    }
    if (s.nav.scroll_request && s.nav.scroll_request->first == c.id) {
        const auto message = s.nav.scroll_request->second;
        s.nav.scroll_request.reset();
        if (message)
            for (std::size_t i = 0; i < c.messages.size(); ++i)
                if (c.messages[i].id == *message)
                    s.nav.peek_list.scroll_to_item(i);
        s.nav.peek_conversation = std::move(c);
        s.queue(net::Request::LoadInbox{});
        return;
    }
    s.drop_delivered_unsent(false, 0, {c.id});
    // Another thread takes the open one's place only when asked for after
    // it: a thread clicked first and answered late would cover the one the
    // user went to since.
    if (s.nav.thread && s.nav.thread->id != c.id && asked != 0 && asked < s.nav.thread_asked)
        return;
    if (s.nav.thread && s.nav.thread->id == c.id) {
        if (!c.first_unread)
            c.first_unread = s.nav.thread->first_unread;
    } else {
        s.composing.quote.reset();
        if (s.nav.editing_slot == ComposerSlot::Conversation)
            s.leave_editing(cx.app);
        s.take_thread_composer(c, cx.app);
    }
    bool marked = false;
    if (s.nav.scroll_mark)
        for (std::size_t i = 0; i < c.messages.size() && !marked; ++i)
            if (c.messages[i].id == *s.nav.scroll_mark) {
                // The pane log's rows, after its "Načíst starší".
                s.nav.thread_list.scroll_to_item(i + (c.more ? 1 : 0));
                marked = true;
            }
    if (!marked)
        s.nav.thread_list.scroll_to_bottom();
    s.request_author_photos(c.messages);
    s.request_attachment_pictures(c.messages);
    s.nav.thread = std::move(c);
    s.nav.thread_asked = answered_at(asked);
    s.drop_loaded_unsent();
    s.queue(net::Request::LoadInbox{});
    s.reload_activity();
}

void Arms::operator()(R::OlderMessages& r) {
    if (!r.conversation || !s.nav.thread || s.nav.thread->id != r.conversation->id)
        return;
    auto& msgs = s.nav.thread->messages;
    msgs.insert(msgs.begin(), std::make_move_iterator(r.conversation->messages.begin()),
                std::make_move_iterator(r.conversation->messages.end()));
    s.nav.thread->more = r.conversation->more;
}

void Arms::operator()(R::Notice& r) {
    say(std::move(r.text));
}

// A thread made by the titled new-thread form.
void Arms::operator()(R::ThreadCreated& r) {
    s.view_state.title_form_for.reset();
    s.load_thread(r.thread);
    s.reload_pane_space();
}

void Arms::operator()(R::DirectOpened& r) {
    const Pane chat{PaneKind::Space, r.space};
    if (!s.nav.pane.same(chat))
        s.window_sync.opened_chat = true;
    s.nav.pane = chat;
    s.loaded.space_threads.clear();
    s.queue(net::Request::LoadMe{});
    s.queue(net::Request::LoadSpaceThreads{r.space});
    s.queue(net::Request::LoadChat{r.space, std::nullopt});
}

void Arms::operator()(R::SavedList& r) {
    s.loaded.saved_rows = std::move(r.rows);
}

void Arms::operator()(R::MessageRefused& r) {
    s.set_unsent_refusal(r.local, std::move(r.why), std::move(r.policy));
}

void Arms::operator()(R::MessageSent& r) {
    s.mark_unsent_sent(r.local);
}

void Arms::operator()(R::MessageNotSent& r) {
    s.set_unsent_error(r.local, std::move(r.text));
}

void Arms::operator()(R::CallStarted& r) {
    // A meeting waits on the pre-join screen with camera and microphone on;
    // any other call starts at once, without video for an audio call.
    // A call of the server's waits for the others with the waiting sound.
    if (net::call_kind(r.kind) == net::CallKind::Meeting) {
        incall::show_prejoin(s, r.url, true, r.call, r.thread.has_value(), r.thread.value_or(0), cx);
        if (auto& pre = s.calling.prejoin) {
            pre->video = true;
            pre->muted = false;
            // The server said it is a meeting even when no loaded row
            // carries its call: the stage offers what a meeting has.
            pre->host = incall::call_owner(s, r.call, r.url);
            pre->host_meeting =
                std::pair{pre->host && s.loaded.me && *pre->host == s.loaded.me->id, true};
            // Without a place of its own the meeting is named as one.
            if (pre->title == "Hovor")
                pre->title = "Schůzka";
        }
    } else {
        incall::start_call(s, r.url, net::call_kind(r.kind) != net::CallKind::Audio, false, r.call,
                           r.thread.has_value(), r.thread.value_or(0), cx);
        // The server started this call at the user's own asking.
        if (s.calling.call && s.loaded.me)
            incall::set_call_host(s, s.loaded.me->id);
        if (s.calling.call && s.calling.call_presence)
            s.calling.waiting_sound = incall::play_tone(1, true);
    }
    if (s.nav.thread)
        s.queue(net::Request::LoadThread{s.nav.thread->id});
}

void Arms::operator()(R::SearchResults& r) {
    if (search::still_asked(s, r.query, s.field_text(FieldId::Finder, cx.app)))
        s.loaded.search_results = std::move(r);
}

void Arms::operator()(R::MessageVersions& r) {
    if (s.view_state.message_history && s.view_state.message_history->message == r.message)
        s.view_state.message_history->versions = std::move(r.versions);
}

} // namespace sevo_app::ui
