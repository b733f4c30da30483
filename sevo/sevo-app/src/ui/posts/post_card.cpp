// One post of a channel's feed: its head message, the replies with the fold
// row that unfolds the whole thread, the thread's unsent replies, the reply
// editor and the typing line.
#include "sevo_app/ui/posts/posts.hpp"
#include "sevo_app/ui/people/person_menu.hpp"

#include "posts_parts.hpp"
#include "sevo_app/ui/chat/actions.hpp"
#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/ui/chat/row_builders.hpp"
#include "sevo_app/ui/chat/unsent_row.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/text_element.hpp>

namespace sevo_app::ui::posts {

using style::c;
using style::s;

namespace {

using Weak = gui::WeakEntity<Sevo>;

// The open pane decides when it is a space. In any other kind of pane the loaded conversation
// names the space, and with neither the result is 0. may_reply looks up its space record with
// this.
std::int64_t current_space(const Sevo& sv) {
    if (sv.nav.pane.kind == PaneKind::Space)
        return sv.nav.pane.id;
    return sv.nav.space_conversation ? sv.nav.space_conversation->space : 0;
}

// Radius and text go in unscaled: s() is applied here, so a caller passes 4 or 999, not s(4). A
// radius far above the pill's height, as the 999 of the announcement pill, is meant for fully
// round ends.
gui::Div label_pill(const char* text, float radius, std::uint32_t background, float weight,
                    std::uint32_t colour) {
    return gui::div()
        .flex_none()
        .px_(s(6))
        .py(s(1))
        .rounded(s(radius))
        .bg(c(background))
        .text_size(s(12))
        .font_weight(weight)
        .text_color(c(colour))
        .child(gui::AnyElement(text));
}

// The text column of a message: byline, the title when the caller gives
// one, quote, content, reactions and the actions bar.
gui::Div message_column(const Sevo& sv, const net::Msg& m, gui::AnyElement byline,
                        std::optional<std::string> title, std::int64_t thread,
                        const chat::EmojiMap& emoji, gui::Context<Sevo>& cx) {
    auto column = gui::div().flex_col().flex_1().min_w(0.f).child(std::move(byline));
    // Replies pass no title, and a post whose band already carries the title passes none either,
    // so it is never drawn twice.
    if (title)
        column.add_child(gui::div()
                             .id(gui::ElementId("post-title", m.id))
                             .pt(s(2))
                             .text_size(s(16))
                             .font_weight(600)
                             .text_color(c(0x1D1C1D))
                             .child(gui::AnyElement(std::move(*title))));
    if (m.reply_to())
        column.add_child(chat::reply_quote(m.reply_to()->author.name, m.reply_to()->excerpt));
    column.add_child(chat::render_message(sv, m, emoji, false, cx));
    if (!m.reactions.empty())
        column.add_child(chat::render_reactions(sv, m.id, m.reactions, emoji, cx));
    // A deleted message has nothing to act on, so it gets no bar; its byline and content are still
    // drawn, as are any reactions it holds.
    if (!m.deleted)
        column.add_child(
            chat::render_message_actions(sv, m.id, m, chat::MessagePlace::Posts, thread, cx));
    return column;
}

// The message column (wrapped in its menu) beside the avatar: it takes the
// rest of the row and may narrow below its content's width, so that a card
// of a fixed width inside narrows with the post instead of running over it.
gui::AnyElement message_cell(gui::AnyElement column) {
    return gui::AnyElement(gui::div().flex_1().min_w(0.f).child(std::move(column)));
}

gui::AnyElement avatar_stack(const Sevo& sv, std::span<const net::Who> repliers) {
    // The first face takes 20 and each further one adds 16, so neighbours overlap by 4: three
    // repliers give 20 + 16 * 2 = 52. The empty case is tested first because size() is unsigned,
    // and 0 - 1 would wrap to a huge width.
    const float width = repliers.empty() ? 20.0f : 20.0f + 16.0f * float(repliers.size() - 1);
    auto stack = gui::div().flex_row().flex_none().w(s(width)).h(s(20));
    for (auto& face : sevo_app::views::reply_faces({repliers.begin(), repliers.end()}, sv))
        stack.add_child(std::move(face));
    return stack;
}

// The row's left margin lines its faces up with the avatars of the replies below it: reply_row has
// a margin of 34 and a padding of 8, which makes the 42 here, and in the compact layout 24 + 8
// makes 32.
gui::AnyElement fold_row(const Sevo& sv, const net::FeedItem& post, std::int64_t thread,
                         const Weak& weak) {
    // The key alone marks a thread as unfolded. toggle_thread puts in an empty list before the
    // messages are there, so the label changes to "Skrýt" at the next render, not when the thread
    // arrives.
    const bool unfolded = sv.loaded.thread_cache.contains(thread);
    return gui::div()
        .id(gui::ElementId("fold", thread))
        .flex_row()
        .items_center()
        .gap(s(8))
        .ml(s(sv.local.compact ? 32 : 42))
        .py(s(4))
        .cursor_pointer()
        .text_size(s(13))
        .child(avatar_stack(sv, post.repliers))
        .child(gui::div()
                   .text_color(c(0x616061))
                   .font_weight(post.unread > 0 ? 600 : 400)
                   .child(gui::AnyElement(replies_text(post.replies))))
        .child(gui::div()
                   .text_color(c(0x5F7434))
                   .font_weight(500)
                   .child(gui::AnyElement(unfolded ? "Skrýt" : "Zobrazit")))
        .on_click(parts::on_main(weak, [thread](Sevo& s2, gui::Window&, gui::Context<Sevo>&) {
            toggle_thread(s2, thread);
        }));
}

gui::AnyElement reply_row(const Sevo& sv, const net::Msg& m, std::int64_t thread,
                          const chat::EmojiMap& emoji, gui::Context<Sevo>& cx) {
    const bool compact = sv.local.compact;
    auto row = gui::div()
                   .id(gui::ElementId("reply", m.id))
                   .group("msg")
                   .flex_row()
                   .items_start()
                   .gap(s(8))
                   .ml(s(compact ? 24 : 34))
                   .px_(s(8))
                   .py(s(compact ? 3 : 6))
                   .rounded(s(8))
                   .hover([](gui::StyleEdit& e) { e.bg(style::fade(0xE6E6E4, 0.35f)); });
    if (sv.nav.scroll_mark == m.id)
        row.bg(c(0xEDF2E1));
    // The chip, the margin and the padding all shrink together in the compact layout; a change to
    // the margin here has to be matched in fold_row, whose margin is built on it.
    row.add_child(manage::member_chip(sv, m.author, m.id, cx.weak_entity(), compact ? 20 : 24));
    // A reply shows the time of day without its date, and its name one size smaller than the 14 of
    // the post's head.
    auto byline = render_post_byline(sv, m, m.announced, false, 13, cx.weak_entity());
    auto column = message_column(sv, m, std::move(byline), std::nullopt, thread, emoji, cx)
                      .id(gui::ElementId("reply-msg", m.id))
                      .gap(s(1));
    row.add_child(message_cell(chat::with_link_menu(std::move(column), chat::MessageRef::of(m.id, cx))));
    return row;
}

} // namespace

// Czech changes the noun's ending at five: 3 gives "3 odpovědi" and 5 gives "5 odpovědí". fold_row
// asks for this text only for posts with at least three replies.
std::string replies_text(std::int64_t replies) {
    return std::to_string(replies) + (replies >= 5 ? " odpovědí" : " odpovědi");
}

// The pointers lead into the thread cache or into the post's own tail, so they hold only until
// either is changed. Use them within the same render, as render_post does, and don't keep them for
// a click handler.
std::vector<const net::Msg*> shown_replies(const Sevo& sv, const net::FeedItem& post) {
    std::vector<const net::Msg*> out;
    // An entry that is still empty counts as not loaded: the tail goes on being shown until the
    // thread's messages arrive, so unfolding doesn't blank the replies in the meantime.
    if (auto it = sv.loaded.thread_cache.find(post.thread);
        it != sv.loaded.thread_cache.end() && !it->second.empty()) {
        // The cached thread may hold the head message too. The card draws it above the replies, so
        // it is left out here by its id.
        for (const auto& m : it->second)
            if (m.id != post.head.id)
                out.push_back(&m);
        return out;
    }
    for (const auto& m : post.tail)
        out.push_back(&m);
    return out;
}

// Without a record of the space replying is allowed; only a record that says otherwise hides the
// reply editor.
bool may_reply(const Sevo& sv) {
    const net::Space* space = sv.find_space(current_space(sv));
    return !space || space->may_reply;
}

void toggle_thread(Sevo& sv, std::int64_t thread) {
    // erase tells how many entries went: 1 means the thread was unfolded, so this click folds it
    // and is done. The loaded messages go with the entry, and the next unfolding asks for them
    // again.
    if (sv.loaded.thread_cache.erase(thread) > 0)
        return;
    // The empty entry has to be there from the start, since fold_row reads the unfolded state from
    // it; the request then brings the messages themselves.
    sv.loaded.thread_cache.emplace(thread, std::vector<net::Msg>{});
    sv.queue(net::Request::ReloadThread{thread});
}

gui::AnyElement render_post_byline(const Sevo& sv, const net::Msg& m, bool announced,
                                    bool with_date, float name_size,
                                    const gui::WeakEntity<Sevo>& main) {
    const when::Zone zone = sv.local.zone();
    auto name = gui::div()
                    .id(gui::ElementId("said-by", m.id))
                    .flex_none()
                    .cursor_pointer()
                    .text_size(s(name_size))
                    .font_weight(600)
                    .text_color(c(0x5F7434))
                    .child(gui::AnyElement(m.author.name))
                    .on_click(parts::on_main(main, [who = m.author](Sevo& s2, gui::Window&, auto&) {
                        // The handler holds its own copy of the author, as the click comes after
                        // this render, when the message may have been replaced.
                        s2.open_person_card(who.name, who.id);
                    }));
    auto row = gui::div().flex_row().items_center().gap(s(8));
    row.add_child(with_person_card(std::move(name), open_handler(m.author, main),
                                   gui::ElementId("author-menu", m.author.id)));
    const when::Local l = when::local(zone, m.at);
    // The hour stands as it is and the minute is padded to two digits: five past nine reads
    // "9:05".
    std::string time = std::to_string(l.hour) + ":" + (l.minute < 10 ? "0" : "") +
                       std::to_string(l.minute);
    if (with_date)
        time = when::date_time_text(zone, m.at);
    row.add_child(gui::div()
                      .flex_none()
                      .whitespace_nowrap()
                      .text_size(s(12))
                      .text_color(c(0x616061))
                      .child(gui::AnyElement(std::move(time))));
    if (announced)
        row.add_child(label_pill("důležité", 999, 0xF7E9E4, 500, 0xA44B35));
    if (m.screen())
        row.add_child(label_pill("aplikace", 4, 0xF4F4F3, 600, 0x616061));
    return row;
}

gui::AnyElement render_post(const Sevo& sv, const net::FeedItem& post, bool first,
                             const chat::EmojiMap& emoji, gui::Window& window,
                             gui::Context<Sevo>& cx) {
    const Weak weak = cx.weak_entity();
    const net::Msg& head = post.head;
    const std::int64_t thread = post.thread;
    const bool compact = sv.local.compact;
    const bool marked = sv.nav.scroll_mark == head.id;
    // Title and announcement together choose the look. Both: the coloured band carries the title,
    // with no pill and no title line. Title only: a title line in the message column. Announcement
    // only: the "důležité" pill in the byline.
    const bool band = post.titled && head.announced;

    auto card = gui::div()
                    .id(gui::ElementId("post", thread))
                    .flex_col()
                    .w_full()
                    .rounded(s(12))
                    .bg(c(0xFDFDFC))
                    .border(1)
                    .border_color(c(marked ? 0x5F7434 : 0xE6E6E4));
    if (band)
        card.add_child(gui::div()
                           .id(gui::ElementId("post-band", thread))
                           .p(s(16))
                           .rounded_corners({s(12), s(12), 0, 0})
                           .bg(c(0x5F7434))
                           .text_color(c(0xFFFFFF))
                           .text_size(s(20))
                           .font_weight(600)
                           .child(gui::AnyElement(post.title)));

    // The head message; a title line unless the band carries it.
    auto head_row = gui::div()
                        .group("msg")
                        .flex_row()
                        .items_start()
                        .gap(s(compact ? 8 : 10))
                        .px_(s(compact ? 12 : 16))
                        .pt(s(compact ? 8 : 12))
                        .pb(s(compact ? 6 : 10));
    // Without a band the head row is the top of the card, so its background, coloured when the
    // post is marked, must follow the card's rounded upper corners. Under a band it stays square.
    if (!band)
        head_row.rounded_corners({s(12), s(12), 0, 0});
    if (marked)
        head_row.bg(c(0xEDF2E1));
    head_row.add_child(
        manage::member_chip(sv, head.author, head.id, cx.weak_entity(), compact ? 24 : 32));
    std::optional<std::string> title;
    if (post.titled && !head.announced)
        title = post.title;
    // The feed's first post has no day divider above it, so its byline carries the date; later
    // posts show the time alone.
    auto column = message_column(sv, head,
                                 render_post_byline(sv, head, head.announced && !post.titled,
                                                    first, 14, weak),
                                 std::move(title), thread, emoji, cx)
                      .id(gui::ElementId("post-msg", head.id))
                      .gap(s(2));
    head_row.add_child(
        message_cell(chat::with_link_menu(std::move(column), chat::MessageRef::of(head.id, cx))));
    card.add_child(std::move(head_row));

    // Replies, and the replies on their way.
    std::vector<const Unsent*> unsent;
    for (const Unsent& u : sv.composing.unsent)
        if (u.thread == thread)
            unsent.push_back(&u);
    // Unsent replies open the section on their own, so the first reply to a post is seen while it
    // is still on its way and the count is 0.
    if (post.replies > 0 || !unsent.empty()) {
        auto replies = gui::div()
                           .id(gui::ElementId("replies", thread))
                           .flex_col()
                           .gap(s(2))
                           .px_(s(compact ? 12 : 16))
                           .py(s(6))
                           .border_t(1)
                           .border_color(c(0xE6E6E4));
        // The fold row comes from three replies up; a post with one or two shows its tail with
        // nothing to unfold.
        if (post.replies >= 3)
            replies.add_child(fold_row(sv, post, thread, weak));
        for (const net::Msg* m : shown_replies(sv, post))
            replies.add_child(reply_row(sv, *m, thread, emoji, cx));
        for (const Unsent* u : unsent)
            replies.add_child(gui::div()
                                  .id(gui::ElementId("unsent-reply", u->local))
                                  .child(chat::render_unsent(sv, *u, false, weak)));
        card.add_child(std::move(replies));
    }
    if (may_reply(sv))
        card.add_child(render_reply_composer(sv, thread, window, cx));
    if (auto typing = typing_line(sv, thread))
        card.add_child(std::move(*typing));
    return card;
}

} // namespace sevo_app::ui::posts
