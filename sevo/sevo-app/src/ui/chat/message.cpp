// The message row: the order of its parts, the lookups over the loaded
// messages, the edited mark's history toggle, and the picture viewer.
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/chat/message.hpp"
#include "sevo_app/ui/chat/message_body.hpp"

#include "sevo_app/ui/ankety/poll_card.hpp"
#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/macos/notices.hpp"
#include "sevo_app/net/pictures.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/img.hpp>
#include <gui/text_element.hpp>

#include <algorithm>

namespace sevo_app::ui::chat {

using style::c;
using style::s;

namespace {

// Decides in render_message whether the body is drawn as text. A new kind of card has to be added
// here as well as to the cards there, or its message would show both; plain_text in menu.cpp tests
// the same kinds.
bool carries_card(const net::Msg& m) {
    return m.call() || m.meeting() || m.game() || m.poll() || m.screen();
}

gui::AnyElement quote_line(const net::Quote& q) {
    return gui::div()
        .flex_row()
        .gap(s(6))
        .mb(s(2))
        .child(gui::div().w(s(2)).flex_none().bg(c(0xE6E6E4)))
        .child(gui::div()
                   .text_size(s(12))
                   .text_color(c(0x616061))
                   .child(gui::AnyElement(q.author.name + ": " + q.excerpt)));
}

gui::AnyElement edited_mark(std::int64_t message, gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    // The id includes the message's number, which keeps the marks of different rows apart.
    return gui::div()
        .id(gui::ElementId("edited", message))
        .text_size(s(12))
        .text_color(c(0x616061))
        .cursor_pointer()
        .underline(gui::UnderlineStyle{})
        .child(gui::AnyElement("upraveno"))
        .on_click([weak, message](const gui::ClickEvent&, gui::Window&, gui::App& app) {
            (void)weak.update(app, [message](Sevo& sv, gui::Context<Sevo>& c2) {
                // toggle_history only changes state and queues a request, so the redraw has to be
                // asked for separately.
                toggle_history(sv, message);
                c2.notify();
            });
        });
}

} // namespace

// Stacks the row from top to bottom: priority, quote, text or cards, pin line, edited mark, files,
// link previews. Deletion takes away the priority, the cards, the edited mark and the previews.
gui::AnyElement render_message(const Sevo& sv, const net::Msg& m, const EmojiMap& emoji,
                                bool show_quote, gui::Context<Sevo>& cx) {
    auto row = gui::div().flex_col().gap(s(1));
    if (!m.deleted)
        if (auto label = ui::priority_label(m.priority))
            row.add_child(std::move(*label));
    if (show_quote && m.reply_to())
        row.add_child(quote_line(*m.reply_to()));

    auto cards = gui::div().flex_col().gap(s(8));
    // Deletion is tested first, so a deleted poll or call takes the text branch and its card is
    // skipped below.
    if (m.deleted || !carries_card(m)) {
        // Message 42 gives "m42", from which message_body makes "m42-0", "m42-1" and so on, so the
        // ids differ between messages. The user's name is passed on only when mentions_me is set;
        // with an empty name render_spans gives every mention the ordinary colour.
        const std::string prefix = "m" + std::to_string(m.id);
        // The server lists a deleted message without its text; it reads as
        // the realtime deletion left it, not as an empty bubble after a reload.
        cards.add_child(with_link_menu(
            gui::AnyElement(message_body(
                m.deleted && m.body.empty() ? std::string_view(kDeletedText) : std::string_view(m.body),
                prefix, m.deleted, m.mentions_me ? sv.session.who : std::string(), emoji,
                BodyHooks{{},
                          [&sv](const std::string& address)
                              -> std::shared_ptr<const gui::ImageData> {
                              // This only looks into the cache and starts no download; for a
                              // missing picture render_spans leaves an empty box. Holding sv by
                              // reference works because render_spans calls this while the row is
                              // being built, not later.
                              auto it = sv.pictures.image_cache.find(address);
                              return it == sv.pictures.image_cache.end() ? nullptr : it->second;
                          },
                          cx.weak_entity()})),
            MessageRef::of(m.id, cx)));
    } else {
        // The empty element still counts as a child of the column, so the card below is set off by
        // the column's gap.
        cards.add_child(gui::AnyElement(""));
    }
    if (!m.deleted) {
        if (m.meeting())
            cards.add_child(meeting_card(sv, m, *m.meeting(), cx));
        if (m.game())
            cards.add_child(game_card(*m.game(), cx));
        if (m.poll())
            cards.add_child(ankety::render_poll_card(*m.poll(), cx));
        if (m.call())
            cards.add_child(call_card(sv, *m.call(), cx));
        if (m.screen())
            cards.add_child(screen_card(sv, m, *m.screen(), cx));
    }
    auto content = gui::div().flex_col().gap(s(2)).w_full().child(std::move(cards));
    if (m.pinned_by())
        content.add_child(gui::div()
                              .text_size(s(12))
                              .text_color(c(0x845F16))
                              .truncate() // a line: the pinner's name of any length cut with "…"
                              .child(gui::AnyElement("připnul " + m.pinned_by()->name)));
    if (m.edited_at && !m.deleted)
        content.add_child(edited_mark(m.id, cx));
    row.add_child(std::move(content));

    if (!m.files.empty()) {
        auto files = gui::div().flex_col().gap(s(4)).mt(s(4));
        for (const auto& f : m.files)
            files.add_child(attachment(sv, f, cx));
        row.add_child(std::move(files));
    }
    if (!m.deleted)
        for (const auto& l : m.links())
            row.add_child(link_preview(m, l, cx));
    return row;
}

// One history is open at a time: the mark of the open message closes it, the mark of another
// message replaces it.
void toggle_history(Sevo& sv, std::int64_t message) {
    if (sv.view_state.message_history && sv.view_state.message_history->message == message) {
        sv.view_state.message_history.reset();
        return;
    }
    // Set at once with an empty list, before the answer comes, so a second click already finds the
    // message here and closes it.
    sv.view_state.message_history = Sevo::MessageHistory{message, {}};
    // Where the pointer last moved is where it pressed the mark.
    sv.top_bar.history_anchor = sv.view_state.pointer;
    sv.queue(net::Request::LoadMessageHistory{message});
}

// Copies the whole map into the type the body drawing takes, which is why render_conversation
// calls it once per frame and not once per message.
EmojiMap custom_emoji(const Sevo& sv, std::int64_t domain) {
    const auto map = sv.custom_emoji(domain);
    return EmojiMap(map.begin(), map.end());
}

} // namespace sevo_app::ui::chat
