// Pages joined to what the window holds: a space's feed page to the posts
// shown, a chat page to the chats held beside the pane; and the picture
// previews of the messages that come with them.
#include "dispatch.hpp"

#include "sevo_app/net/pictures.hpp"
#include "sevo_app/ui/chat/message.hpp"

#include <algorithm>
#include <limits>
#include <string>

namespace sevo_app::ui {

void Sevo::request_file_pictures(const net::Msg& message) {
    // A name without "." is tested whole, as in the file lists: an
    // attachment named "png" is a picture.
    for (const auto& f : message.files) {
        if (!net::previewable_file(f.name, true))
            continue;
        std::string url = net::file_preview_url(session.server, f.id);
        if (!pictures.image_cache.contains(url))
            request_picture(url);
    }
}

void Sevo::request_attachment_pictures(const std::vector<net::Msg>& messages) {
    for (const auto& m : messages) {
        request_file_pictures(m);
        request_attachment_pictures(m.tail);
    }
}

// The page is kept as it came: the posts name their authors by their own
// records and the space's team comes from the loaded teams, so no map of
// author names, team or mode is kept beside it, as nothing would read them.
void Sevo::apply_feed_page(net::Feed page, bool older) {
    auto& shown = nav.space_conversation;
    const bool same = shown && shown->space == page.space && shown->feed;
    // Whether posts of this space were shown, and the newest of them.
    const bool shown_before = same && !shown->feed->items.empty();
    const std::int64_t shown_last = shown_before ? shown->feed->items.back().head.id : 0;
    if (same) {
        auto& held = shown->feed->items;
        if (older) {
            page.items.insert(page.items.end(), std::make_move_iterator(held.begin()),
                              std::make_move_iterator(held.end()));
        } else {
            // The page holds everything from its first post on; of the shown
            // posts only those before it stay (a post without the server's
            // id, 0, is the page's to bring).
            const std::int64_t first = page.items.empty() || page.items.front().thread == 0
                                           ? std::numeric_limits<std::int64_t>::max()
                                           : page.items.front().thread;
            std::erase_if(held, [&](const net::FeedItem& item) {
                return item.thread == 0 || item.thread >= first;
            });
            held.insert(held.end(), std::make_move_iterator(page.items.begin()),
                        std::make_move_iterator(page.items.end()));
            page.items = std::move(held);
        }
    }
    for (const auto& item : page.items) {
        request_attachment_pictures({item.head});
        request_attachment_pictures(item.tail);
    }
    // A post waiting to be shown is sought page by page; once found, the
    // feed's view brings it up, and the list stays where it is put. Another
    // space's page means the pane went on: the wish went with it.
    bool sought = false;
    if (nav.thread_highlight && nav.thread_highlight->space != page.space)
        nav.thread_highlight.reset();
    if (const auto pending = nav.thread_highlight) {
        if (!older)
            nav.thread_highlight->awaits_page = false;
        const bool loaded = std::any_of(page.items.begin(), page.items.end(), [&](const net::FeedItem& i) {
            return i.thread == pending->thread;
        });
        sought = loaded;
        if (!loaded) {
            const std::int64_t oldest = page.items.empty() ? 0 : page.items.front().thread;
            if (page.more && oldest > pending->thread) {
                queue(net::Request::LoadFeed{page.space, oldest});
                sought = true;
            } else {
                nav.thread_highlight.reset(); // not in the feed: nothing to show
            }
        }
    }
    // A first page with a newest post the feed did not end with, or one that
    // empties the feed, brings the newest post into view; a reader who
    // scrolled up is otherwise left where they are.
    if (!older && !sought) {
        const bool changed = page.items.empty()
                                 ? shown_before
                                 : !shown_before || page.items.back().head.id != shown_last;
        if (changed)
            posts.stick_to_newest = true;
    }
    if (same)
        shown->feed = std::move(page);
    else
        shown = SpaceConversation{page.space, std::move(page), std::nullopt};
}

void Sevo::refresh_chats_entry(const net::Chat& page) {
    // A pop-out window of the space stands for a held chat that has no page
    // yet (its window shows an empty box until then): the first page makes
    // it.
    auto held = loaded.chats.find(page.space);
    if (held == loaded.chats.end()) {
        if (!popouts.chats.contains(page.space))
            return;
        held = loaded.chats.emplace(page.space, net::Chat{}).first;
    }
    // The held chat keeps no team or domain of its own: nothing reads them,
    // its views take the space's from the loaded teams.
    net::Chat fresh;
    fresh.space = page.space;
    fresh.seen_by = page.seen_by;
    fresh.messages = page.messages;
    held->second = std::move(fresh);
}

} // namespace sevo_app::ui
