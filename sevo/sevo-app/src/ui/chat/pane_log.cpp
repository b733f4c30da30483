// The pane log: a thread's messages as full-width rows with the day
// separators, the "nové" line, the mention and scroll-mark tints, the
// announcement and app-card labels, and the thread's unsent messages.
#include "sevo_app/ui/chat/pane.hpp"

#include "../rail/rail_parts.hpp"
#include "sevo_app/ui/chat/actions.hpp"
#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/ui/chat/message.hpp"
#include "sevo_app/ui/chat/unsent_row.hpp"
#include "sevo_app/ui/chat/windowing.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/rail/faces.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui::chat {

namespace {

using rail::contrast_or;
using style::s;

// Grows to fill the free width. Two of them in a row share it equally, which keeps the label
// between them centred.
gui::Div pane_rule(gui::Hsla colour) {
    return gui::div().flex_1().h(1).bg(colour);
}

// The date is worked out in the user's zone, the same one render_pane_log uses to find where a day
// begins. Without rules the date stands alone in the middle; that happens for the first message of
// a thread with nothing older to load.
gui::AnyElement pane_day(const Sevo& sv, std::int64_t at, bool rules) {
    auto row = gui::div().flex_row().items_center().justify_center().gap(s(8)).py(s(8));
    const gui::Hsla rule = contrast_or(0xE6E6E4, 0xB4B4B4);
    if (rules)
        row.add_child(pane_rule(rule));
    row.add_child(gui::div()
                      .flex_none()
                      .text_size(s(12))
                      .text_color(contrast_or(0x616061, 0xD8D8D8))
                      .child(gui::AnyElement(when::date_text(sv.local.zone(), at))));
    if (rules)
        row.add_child(pane_rule(rule));
    return row;
}

// The left rule grows while the right one is fixed at 18, so the label sits near the right edge
// and the line doesn't look like a centred day separator.
gui::AnyElement unread_line() {
    const gui::Hsla red = contrast_or(0xA44B35, 0xFF7A7A);
    return gui::div()
        .id("unread-line")
        .flex_row()
        .items_center()
        .gap(s(8))
        .py(s(8))
        .child(pane_rule(red))
        .child(gui::div()
                   .flex_none()
                   .px_(s(8))
                   .py(s(1))
                   .rounded(s(4))
                   .bg(red)
                   .text_size(s(12))
                   .font_weight(600)
                   .text_color(contrast_or(0xFFFFFF, 0x000000))
                   .child(gui::AnyElement("nové")))
        .child(gui::div().flex_none().w(s(18)).h(1).bg(red));
}

// Ink and fill each come as a pair, and contrast_or picks one of each. Both pairs must be readable
// on their own, since one ink is never meant for the other fill.
gui::AnyElement label_pill(const char* text, std::uint32_t ink, std::uint32_t ink_hc,
                           std::uint32_t fill, std::uint32_t fill_hc, int weight, float radius) {
    return gui::div()
        .flex_none()
        .px_(s(6))
        .py(s(1))
        .rounded(radius)
        .bg(contrast_or(fill, fill_hc))
        .text_size(s(12))
        .font_weight(weight)
        .text_color(contrast_or(ink, ink_hc))
        .child(gui::AnyElement(text));
}

// The element id is built from the row's index and not from the author, because one author can
// head many rows of the same log.
gui::AnyElement pane_author(const net::Msg& m, std::size_t n, gui::Context<Sevo>& cx) {
    Item name = style::clickable_b(gui::ElementId("author", std::int64_t(n)));
    auto& o = name.shell.overrides();
    o.text_size = s(14);
    o.font_weight = 600;
    name.text_colour = contrast_or(0x1D1C1D, 0xFFFFFF);
    name.pointing();
    // One line, a name of any length cut with "…": the time beside it stays in the pane.
    name.content.truncate();
    name.child(gui::AnyElement(m.author.name));
    // The wrapper may shrink to nothing, which is what lets the truncation above take effect in a
    // row with labels and a time.
    return gui::div().flex_shrink().min_w(gui::px(0)).child(author_link(std::move(name), m.author, cx));
}

// Tells whether the composer is working on this message, as an edit or as a quote, so the row can
// be tinted. For an edit the slot is checked too: editing in another composer doesn't tint a row
// here.
bool composer_targets(const Sevo& sv, std::int64_t message) {
    if (sv.nav.editing_slot == ComposerSlot::Conversation && sv.nav.editing_message == message)
        return true;
    return sv.composing.quote && sv.composing.quote->first == message;
}

// What a row can't learn from its message alone, worked out by render_pane_log from its
// neighbours.
struct RowFacts {
    // The index in conv.messages, not among the rows built, so the row and author ids don't shift
    // when the built span moves.
    std::size_t n = 0;
    bool head = true; // starts a group
};

// Builds a row of two columns, the face and the content. Only the head of a group shows the
// avatar, name, labels and time; the rows after it show just the message and rely on the head
// above.
gui::AnyElement pane_row(const Sevo& sv, const net::Msg& m, const RowFacts& f,
                         const EmojiMap& emoji, gui::Context<Sevo>& cx) {
    const bool compact = sv.local.compact;
    const float face_size = compact ? 24 : 32;
    auto row = gui::div()
                   .id(gui::ElementId("msg", std::int64_t(f.n)))
                   .group("msg")
                   .flex_row()
                   .relative_position()
                   .items_start()
                   .gap(s(8))
                   .px_(s(8))
                   .py(s(compact ? 2 : 3))
                   .rounded(s(8))
                   .hover([](gui::StyleEdit& e) { e.bg(style::fade(0xE6E6E4, 0.35f)); });
    if (f.head)
        row.mt(s(compact ? 3 : 6));
    // The scroll mark and the composer's target come before a mention: a message that mentions the
    // user and is being quoted gets the bordered tint, not the mention's.
    if (sv.nav.scroll_mark == m.id || composer_targets(sv, m.id))
        row.bg(contrast_or(0xEDF2E1, 0x3D3A00))
            .border(1)
            .border_color(contrast_or(0x5F7434, 0xFFFF00));
    else if (m.mentions_me)
        row.bg(contrast_or(0xFDF6E6, 0x2E2600));

    // The column keeps its width even when it holds no avatar, so the text of following rows lines
    // up with the head's.
    auto face = gui::div().flex_none().w(s(face_size));
    if (f.head)
        face.pt(s(2)).child(avatar(sv, m.author, face_size));
    row.add_child(std::move(face));

    auto content = gui::div()
                       .id(gui::ElementId("log-msg", m.id))
                       .flex_col()
                       .flex_1()
                       .min_w(gui::px(0))
                       .gap(s(1));
    // The labels and the time live in the header, so a row that isn't a head shows none of them.
    // An announced message still gets its label, since starts_group makes each of those a head.
    if (f.head) {
        auto header = gui::div().flex_row().items_center().gap(s(8));
        header.add_child(pane_author(m, f.n, cx));
        if (m.announced)
            header.add_child(
                label_pill("důležité", 0xA44B35, 0xFF7A7A, 0xF7E9E4, 0x3A1010, 500, s(999)));
        if (m.screen())
            header.add_child(
                label_pill("aplikace", 0x616061, 0xD8D8D8, 0xF4F4F3, 0x121212, 600, s(4)));
        header.add_child(gui::div()
                             .flex_none()
                             .text_size(s(12))
                             .text_color(contrast_or(0x616061, 0xD8D8D8))
                             .child(gui::AnyElement(when::time_text(sv.local.zone(), m.at))));
        content.add_child(std::move(header));
    }
    content.add_child(render_message(sv, m, emoji, true, cx));
    if (!m.reactions.empty())
        content.add_child(render_reactions(sv, m.id, m.reactions, emoji, cx));
    // A deleted message keeps its row, and its reactions if it has any, but offers no actions.
    if (!m.deleted)
        content.add_child(
            render_message_actions(sv, m.id, m, MessagePlace::Pane, std::nullopt, cx));
    row.add_child(with_link_menu(gui::AnyElement(std::move(content)), MessageRef::of(m.id, cx)));
    return row;
}

gui::AnyElement pane_older(const net::Conversation& conv, gui::Context<Sevo>& cx) {
    Item older = style::clickable("older");
    auto& o = older.shell.overrides();
    o.text_size = s(12);
    o.radius = s(8);
    o.pad_top = o.pad_bottom = s(8);
    o.auto_height = true;
    older.text_colour = contrast_or(0x616061, 0xD8D8D8);
    older.hover_background = contrast_or(0xF4F4F3, 0x121212);
    older.content.flex_row().justify_center().items_center().hover(
        [](gui::StyleEdit& e) { e.text_color(contrast_or(0x5F7434, 0xFFFF00)); });
    older.child(gui::AnyElement("Načíst starší"));
    // The oldest loaded message stands at the front and marks where older ones are to be loaded
    // from; 0 is sent when none is loaded. The request is copied into the handler, so the click
    // asks for what was true when the button was drawn.
    const net::Request::LoadOlderMessages request{
        conv.id, conv.messages.empty() ? 0 : conv.messages.front().id};
    auto weak = cx.weak_entity();
    older.on_click([weak, request](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>&) { sv.queue(request); });
    });
    return gui::AnyElement(std::move(older));
}

} // namespace

// The gap is measured from the message just before, not from the head, so a chain of quick
// messages stays one group however long it lasts. With the same author and a previous time of
// 1000, a message at 1299 continues the group and one at 1300 starts a new one. An announced
// message starts one whatever came before.
bool starts_group(const net::Msg* previous, const net::Msg& m, bool opens_section) {
    if (!previous || opens_section || m.announced)
        return true;
    return previous->author.id != m.author.id || m.at - previous->at > 299;
}

// Draws the whole list from state on each frame. memo.child_key has to follow the children of log
// in order: the code here pushes a message's id for its row and 0 for a child that is no message.
// A child added without its key would shift the indexes after it, including the one given to
// state->reveal.
gui::AnyElement render_pane_log(const Sevo& sv, const net::Conversation& conv,
                                 gui::Window& window, gui::Context<Sevo>& cx) {
    const gui::ScrollHandle& scroll = sv.nav.thread_list;
    // Read before this frame asks anything of the handle.
    ListMemo& memo = list_memo(scroll);
    const auto state = scroll.state();
    memo.child_key.clear();
    // Taken before this frame's children exist, so it tells where the user was. Someone near the
    // bottom is kept there as messages come in; someone reading further up isn't moved.
    const bool stick = near_bottom(scroll);
    if (stick)
        scroll.scroll_to_bottom();

    // The zero basis and zero minimum height make the log take the height left in the pane and
    // scroll inside it. Without them a long thread could grow and push the composer out of view.
    auto log = gui::div()
                   .id("log")
                   .flex_col()
                   .gap(s(2))
                   .flex_1()
                   .flex_basis(gui::px(0))
                   .min_h(0.f)
                   .py(s(16))
                   .px_(s(20))
                   .overflow_y_scroll()
                   .track_scroll(scroll);

    const auto& messages = conv.messages;
    // The button comes first even when no message is loaded, so the "no messages" text appears
    // only when there is nothing older to ask for.
    if (conv.more) {
        log.add_child(pane_older(conv, cx));
        memo.child_key.push_back(0);
    } else if (messages.empty()) {
        log.add_child(gui::AnyElement(gui::div().flex_row().justify_center().pt(s(64)).child(
            gui::div()
                .text_size(s(14))
                .text_color(contrast_or(0x616061, 0xD8D8D8))
                .child(gui::AnyElement("Zatím žádné zprávy")))));
        memo.child_key.push_back(0);
    }

    // Of a thread of any length only the messages near the view are built, as in a chat.
    const auto [span, reveal] = windowed_items(memo, message_keys(messages), scroll, window,
                                               s(16), s(2), memo.child_key.size(), stick,
                                               kLogWindowedFrom);
    // Fills the space of the messages before the span, as the second spacer does for those after
    // it, so the scroll length stands for the whole thread.
    add_spacer(log, memo, span.above);
    const EmojiMap emoji = custom_emoji(sv, conv.domain);
    const when::Zone zone = sv.local.zone();
    // i runs over the full list, so previous is found even if it lies outside the span. The first
    // row built therefore gets the same day line and grouping as it would with everything built.
    for (std::size_t i = span.first; i < span.end; ++i) {
        const net::Msg& m = messages[i];
        const net::Msg* previous = i > 0 ? &messages[i - 1] : nullptr;
        const bool new_day = !previous || opens_day(*previous, m, zone);
        const bool unread = conv.first_unread == m.id;
        RowFacts f;
        f.n = i;
        // A day separator or the unread line also breaks the group, so the message under it shows
        // its author again.
        f.head = starts_group(previous, m, new_day || unread);
        // The day and unread lines share one wrapper with their message, so each message is a
        // single child of log with a single key.
        auto wrapper = gui::div().flex_col().gap(s(2));
        if (new_day)
            wrapper.add_child(pane_day(sv, m.at, previous || conv.more));
        if (unread)
            wrapper.add_child(unread_line());
        wrapper.add_child(pane_row(sv, m, f, emoji, cx));
        // reveal counts messages, while the scroll state wants the index of a child. The size
        // before this row's key is pushed is that index: with three keys so far, the wrapper
        // becomes child 3.
        if (reveal == i)
            state->reveal = memo.child_key.size();
        log.add_child(std::move(wrapper));
        memo.child_key.push_back(m.id);
    }
    add_spacer(log, memo, span.below);

    // Also what was sent to the space whose chat this thread is.
    for (const Unsent& u : sv.composing.unsent)
        if (sv.unsent_in(u, conv.id, std::nullopt)) {
            // Unsent messages come after the lower spacer and outside the windowing, so all that
            // belong to this thread are built. Their key is 0, like that of the other children
            // that are no message.
            log.add_child(render_unsent(sv, u, false, cx.weak_entity()));
            memo.child_key.push_back(0);
        }
    return log;
}

} // namespace sevo_app::ui::chat
