// The posts tab of a channel: the feed of post cards with a day divider
// where the local day changes, the bar that starts a new post, and the
// editor of a note tab.
#include "sevo_app/ui/posts/posts.hpp"

#include "posts_parts.hpp"
#include "richtext/editor.hpp"
#include "sevo_app/ui/chat/composer.hpp"
#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app/ui/chat/windowing.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/empty_state.hpp"

#include <gui/view_element.hpp>
#include <gui/window.hpp>

#include <utility>

namespace sevo_app::ui::posts {

using style::c;
using style::s;

namespace {

using Weak = gui::WeakEntity<Sevo>;

constexpr std::size_t kWindowedFrom = 40;

gui::AnyElement older_posts_button(const net::Feed& feed, const Weak& weak) {
    std::optional<std::int64_t> before;
    if (!feed.items.empty() && feed.items.front().thread != 0)
        before = feed.items.front().thread;
    return gui::div()
        .id("older")
        .flex_row()
        .justify_center()
        .items_center()
        .py(s(8))
        .rounded(s(8))
        .cursor_pointer()
        .text_size(s(12))
        .text_color(c(0x616061))
        .hover([](gui::StyleEdit& e) { e.bg(c(0xE6E6E4)).text_color(c(0x5F7434)); })
        .child(gui::AnyElement("Načíst starší"))
        .on_click(parts::on_main(weak, [space = feed.space, before](Sevo& s2, gui::Window&, auto&) {
            home::load_older_posts(s2, space, before);
        }));
}

} // namespace

gui::AnyElement render_posts_feed(Sevo& sv, gui::Window& window, gui::Context<Sevo>& cx) {
    const Weak weak = cx.weak_entity();
    const gui::ScrollHandle& scroll = sv.posts.feed_scroll;
    // Read before this frame asks anything of the handle.
    chat::ListMemo& memo = chat::list_memo(scroll);
    const auto state = scroll.state();

    const float gap = s(sv.local.compact ? 8 : 14);
    auto list = gui::div()
                    .id("posts")
                    .flex_col()
                    .flex_1()
                    .min_h(0.f)
                    .gap(gap)
                    .px_(s(20))
                    .py(s(16))
                    .bg(c(0xF4F4F2))
                    .overflow_y_scroll()
                    .track_scroll(scroll);
    memo.child_key.clear();
    if (!sv.nav.space_conversation || !sv.nav.space_conversation->feed)
        return list;
    const net::Feed& feed = *sv.nav.space_conversation->feed;

    // A reader at the end, or within 4 px of it, stays there as posts arrive
    // or grow, unless a thread waits to be brought into view.
    const bool at_end =
        !sv.nav.thread_highlight && scroll.offset().y <= s(4) - scroll.max_offset().y;
    // A thread that arrived to be shown is brought into view; otherwise the
    // newest post once a page brought a new one.
    std::optional<std::size_t> reveal;
    if (const auto shown = sv.nav.thread_highlight ? sv.nav.thread_highlight->shown_in(feed.space)
                                                   : std::nullopt)
        for (std::size_t i = 0; i < feed.items.size(); ++i)
            if (feed.items[i].thread == *shown) {
                reveal = i;
                sv.nav.thread_highlight.reset();
                break;
            }
    const bool stick = (std::exchange(sv.posts.stick_to_newest, false) || at_end) && !reveal;
    if (stick)
        scroll.scroll_to_bottom();

    if (feed.more) {
        list.add_child(older_posts_button(feed, weak));
        memo.child_key.push_back(0);
    }
    if (feed.items.empty()) {
        list.add_child(
            gui::AnyElement(nit::empty_state("Zatím žádné příspěvky", views::Icon::Hash, 16)));
        return list;
    }

    // Of a long feed, posts far from the view are not built: spacers of
    // their last heights stand in. A short one is built whole. Built whole,
    // a feed of 300 posts takes about 64 ms a frame (60 ms a scrolled
    // frame) in a release build, four times a frame at 60 Hz; near the view
    // only, 0.4 ms.
    chat::BuiltSpan span{0, feed.items.size(), 0, 0};
    if (feed.items.size() >= kWindowedFrom) {
        std::vector<std::int64_t> keys;
        keys.reserve(feed.items.size());
        for (const auto& post : feed.items)
            keys.push_back(post.head.id);
        span = chat::built_span(memo, keys, scroll, window, s(16), gap, reveal, stick);
    }
    if (span.above > 0) {
        list.add_child(gui::AnyElement(gui::div().flex_none().h(span.above)));
        memo.child_key.push_back(0);
    }

    const auto domain = chat::space_domain(sv, feed.space);
    const chat::EmojiMap emoji = domain ? chat::custom_emoji(sv, *domain) : chat::EmojiMap{};
    const when::Zone zone = sv.local.zone();
    for (std::size_t i = span.first; i < span.end; ++i) {
        const net::FeedItem& post = feed.items[i];
        auto column = gui::div().flex_col().gap(gap);
        if (i > 0 && chat::opens_day(feed.items[i - 1].head, post.head, zone))
            column.add_child(chat::day_divider(sv, post.head.at));
        column.add_child(render_post(sv, post, i == 0, emoji, window, cx));
        if (reveal == i)
            state->reveal = memo.child_key.size();
        list.add_child(std::move(column));
        memo.child_key.push_back(post.head.id);
    }
    if (span.below > 0) {
        list.add_child(gui::AnyElement(gui::div().flex_none().h(span.below)));
        memo.child_key.push_back(0);
    }
    return list;
}

gui::AnyElement render_start_post_bar(Sevo&, gui::Window&, gui::Context<Sevo>& cx) {
    const Weak weak = cx.weak_entity();
    return gui::div()
        .flex_row()
        .flex_none()
        .px_(s(20))
        .pt(s(10))
        .pb(s(16))
        .bg(c(0xF4F4F2))
        .child(style::primary_button("start-post", "Zahájit příspěvek")
                   .icon(std::string(views::icon_name(views::Icon::Pencil)))
                   .on_click([weak](gui::Window& w, gui::App& app) {
                       (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                           s2.nav.new_post_open = true;
                           // A message being edited in the new-post composer
                           // stops being edited: the post would otherwise open
                           // on that text and go out as the message's edit.
                           // An edit in another composer is left alone.
                           if (s2.nav.editing_slot == ComposerSlot::Thread)
                               s2.leave_editing(c2.app);
                           // A completion list of the new-post composer closes first.
                           if (s2.composing.completion &&
                               s2.composing.completion_owner == ComposerSlot::Thread) {
                               s2.composing.completion.reset();
                               s2.sync_completion_owner(c2.app);
                           }
                           w.focus(s2.composer_focus(ComposerSlot::Thread, c2.app));
                           c2.notify();
                       });
                   }));
}

// A changed note goes back to the server when the user leaves the tab and
// also with the other drafts on the every-second save, so a note typed in
// and never left is not lost when the app ends or the connection drops.
gui::AnyElement render_note_tab(Sevo& sv, gui::Window& window, gui::Context<Sevo>& cx) {
    // The key map binds the formatting keys in the "Note" context.
    auto editor = gui::div()
                      .id("note-editor")
                      .key_context("Note")
                      .w_full()
                      .min_h(s(320))
                      .px_(s(20))
                      .py(s(12));
    if (const auto notes = sv.composer(ComposerSlot::Notes))
        editor.add_child(gui::view(notes));
    auto card = gui::div()
                    .flex_col()
                    .w_full()
                    .rounded(s(12))
                    .bg(c(0xFDFDFC))
                    .border(1)
                    .border_color(c(0xE6E6E4))
                    .child(gui::div().px_(s(10)).pt(s(6)).child(
                        chat::format_bar(sv, ComposerSlot::Notes, window, cx)))
                    .child(std::move(editor));
    return gui::div()
        .id("note")
        .flex_col()
        .flex_1()
        .min_h(0.f)
        .overflow_y_scroll()
        .bg(c(0xF4F4F3))
        .px_(s(20))
        .py(s(16))
        .child(std::move(card));
}

} // namespace sevo_app::ui::posts
