#pragma once
// A channel's posts: the feed of post cards with their day dividers, the bar
// that starts a new post, a note tab's editor, and each card's replies with
// the reply editor of its thread and the line naming who is typing there.
// Render functions over the main entity; their clicks change it through its
// weak handle and queue the server requests.
#include "sevo_app/net/msg.hpp"
#include "sevo_app/net/pages.hpp"
#include "sevo_app/ui/chat/message.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <kit/forward.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sevo_app::ui::posts {

// ---- the feed ----

// The loaded feed of the space pane, oldest post first, with "Načíst
// starší" while older posts exist; it keeps to its end while the reader is
// there.
gui::AnyElement render_posts_feed(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx);
// "Zahájit příspěvek" under the feed; its click opens the new-post composer.
gui::AnyElement render_start_post_bar(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx);
// The open note tab: the format bar and the notes editor on a card.
gui::AnyElement render_note_tab(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx);
// Who is typing in the conversation: "{name} píše…"; nothing when nobody is.
std::optional<gui::AnyElement> typing_line(const Sevo& s, std::int64_t conversation);

// ---- one post ----

// The card of one post: head message, replies with the fold row, the
// thread's unsent replies, the reply editor and the typing line. `first`
// puts the date into the head's byline.
gui::AnyElement render_post(const Sevo& s, const net::FeedItem& post, bool first,
                             const chat::EmojiMap& emoji, gui::Window& window,
                             gui::Context<Sevo>& cx);
// The author's name, whose click opens the person card, the time (with the
// date when `with_date`) and the "důležité" and "aplikace" labels.
gui::AnyElement render_post_byline(const Sevo& s, const net::Msg& m, bool announced,
                                    bool with_date, float name_size,
                                    const gui::WeakEntity<Sevo>& main);
// The reply editor of the thread: the "Odpovědět" row, or the editor while
// the thread is the reply target.
gui::AnyElement render_reply_composer(const Sevo& s, std::int64_t thread, gui::Window& window,
                                       gui::Context<Sevo>& cx);

// ---- the card's decisions ----

// "3 odpovědi", "5 odpovědí".
std::string replies_text(std::int64_t replies);
// The replies a card shows: the loaded thread without its head, else the tail.
std::vector<const net::Msg*> shown_replies(const Sevo& s, const net::FeedItem& post);
// Whether the current space lets the user reply (an unknown space does).
bool may_reply(const Sevo& s);
// The fold row's click: folds an unfolded thread, or unfolds it and asks
// for its messages.
void toggle_thread(Sevo& s, std::int64_t thread);

} // namespace sevo_app::ui::posts

namespace sevo_app::ui::chat {

// The composer's priority menu: "Standardní", "Důležité", "Urgentní", the
// current one checked; a choice sets the priority and gives the keyboard to
// the composer.
void priority_menu(Priority current, const gui::WeakEntity<Sevo>& main, kit::PopupMenu& menu);

} // namespace sevo_app::ui::chat
