// The reply editor at the foot of a post card, and the typing line. One
// thread's editor is open at a time: the main entity's reply target, with
// the reply composer's editor; every other card shows the "Odpovědět" row.
#include "sevo_app/ui/posts/posts.hpp"

#include "core_clients/utf8.hpp"
#include "richtext/editor.hpp"
#include "posts_parts.hpp"
#include "sevo_app/ui/chat/composer.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/view_element.hpp>
#include <gui/window.hpp>

namespace sevo_app::ui::posts {

using style::c;
using style::s;
using views::Icon;

namespace {

using Weak = gui::WeakEntity<Sevo>;

// A draft of nothing but whitespace counts as none, so the closed row does not announce text the
// reader could not see. A thread without an entry in the drafts answers false as well.
bool has_draft(const Sevo& sv, std::int64_t thread) {
    const auto it = sv.composing.drafts.find(thread);
    return it != sv.composing.drafts.end() && !core_clients::trim_space(it->second).empty();
}

// The row a card shows while its thread is not the open place. It only reads state; the one change
// it can cause is through its click, and the element id carries the thread so that the rows of
// several cards stay apart.
gui::AnyElement closed_face(const Sevo& sv, std::int64_t thread, const Weak& weak) {
    auto row = gui::div()
                   .id(gui::ElementId("answer", thread))
                   .flex_row()
                   .items_center()
                   .gap(s(8))
                   .py(s(8))
                   .px_(s(16))
                   .border_t(1)
                   .border_color(c(0xE6E6E4))
                   .rounded_corners({0, 0, s(12), s(12)})
                   .text_size(s(14))
                   .text_color(c(0x1D1C1D))
                   .cursor_pointer()
                   .hover([](gui::StyleEdit& e) { e.bg(c(0xF4F4F3)); })
                   .child(views::icon(Icon::Reply, 0x616061, 14))
                   .child(gui::AnyElement("Odpovědět"));
    // The empty flex_1 box takes up the free width and so pushes "Koncept" to the right edge.
    // Without a draft neither is added and the label simply follows the icon.
    if (has_draft(sv, thread))
        row.add_child(gui::div().flex_1()).add_child(gui::div()
                                                          .text_size(s(12))
                                                          .text_color(c(0xA44B35))
                                                          .child(gui::AnyElement("Koncept")));
    // Only the thread's id is captured, so the click does not depend on anything from this render
    // still being alive. The editor takes this row's place once nav.place equals that id.
    return row.on_click(parts::on_main(weak, [thread](Sevo& s2, gui::Window& w, auto&) {
        s2.open_space(thread, &w);
    }));
}

// The buttons beside the editor: formatting, mention, cancel, a divider and send. Each handler
// goes through parts::on_main, so each also asks for a redraw after its work.
gui::AnyElement reply_buttons(const Sevo& sv, gui::App& app, const Weak& weak) {
    // The same composer writes a new reply and edits an existing message. While editing, the send
    // button shows a check mark and "Uložit"; the handler is the same for both.
    const bool editing = sv.nav.editing_slot == ComposerSlot::SpaceChat;
    const bool empty = sv.composer_empty(ComposerSlot::SpaceChat, app);
    // The replies' own small buttons: 26 square, a size below the composers'.
    auto small = [](const char* id, Icon icon, const char* tooltip) {
        return chat::square_button(
            id, {.icon = icon,
                 .icon_colour = 0x616061,
                 .icon_size = 15,
                 .background = std::nullopt,
                 .tooltip = tooltip,
                 .width = 26,
                 .live = true,
                 .height = 26});
    };
    auto send = gui::div()
                    .id("reply-send")
                    .size(s(26))
                    .flex_none()
                    .flex()
                    .items_center()
                    .justify_center()
                    .rounded(s(8))
                    .child(views::icon(editing ? Icon::Check : Icon::Send,
                                       empty ? 0xE6E6E4 : 0x5F7434, 16));
    // With an empty editor the button keeps its place but is pale and gets no pointer, hover,
    // tooltip or click handler. The row therefore does not shift when the first character is
    // typed.
    if (!empty)
        send.cursor_pointer()
            .hover([](gui::StyleEdit& e) { e.bg(c(0xEDF2E1)); })
            .tooltip(editing ? "Uložit (Enter)" : "Odeslat (Enter)")
            .on_click(parts::on_main(weak, [](Sevo& s2, gui::Window&, gui::Context<Sevo>& cx) {
                s2.send_space_chat(cx);
            }));
    return gui::div()
        .flex_row()
        .flex_none()
        .items_center()
        .gap(s(2))
        .child(chat::format_toggle(sv.composer_bar.format_bar_open, "reply-format", weak))
        .child(small("reply-mention", Icon::AtSign, "Zmínit")
                   .on_click(parts::on_main(weak, [](Sevo& s2, gui::Window& w, auto&) {
                       // The sign goes in first, then the editor gets the focus, so that after a
                       // click on the button typing continues in the reply text.
                       steps::insert_mention_sign(s2.composer(ComposerSlot::SpaceChat), s2.app());
                       w.focus(s2.composer_focus(ComposerSlot::SpaceChat, s2.app()));
                   })))
        .child(small("reply-cancel", Icon::X, "Zrušit (Esc)")
                   .on_click(parts::on_main(
                       weak, [](Sevo& s2, gui::Window&, auto&) { s2.close_place(); })))
        .child(gui::div().w(1).h(s(16)).mx(s(4)).flex_none().bg(c(0xE6E6E4)))
        .child(std::move(send));
}

} // namespace

// Called for each card with its own thread; the comparison with nav.place decides between the
// closed row and the editor. As there is one place and one SpaceChat composer, two cards with
// different threads cannot both show the editor.
gui::AnyElement render_reply_composer(const Sevo& sv, std::int64_t thread, gui::Window& window,
                                       gui::Context<Sevo>& cx) {
    const Weak weak = cx.weak_entity();
    if (sv.nav.place != thread)
        return closed_face(sv, thread, weak);

    auto face = gui::div()
                    .id(gui::ElementId("reply-editor", thread))
                    .flex_col()
                    .px_(s(16))
                    .py(s(10))
                    .border_t(1)
                    .border_color(c(0xE6E6E4));
    // The popup is a child of the column before the frame, so it stands above the editor.
    // Ownership is asked first because the completion may belong to another composer, whose own
    // view then has to draw it.
    if (chat::owns_completion(sv, ComposerSlot::SpaceChat))
        if (auto popup = chat::render_completion_popup(sv, window, cx))
            face.add_child(std::move(*popup));
    auto frame = gui::div().flex_col().rounded(s(8)).bg(c(0xFDFDFC)).border(1).border_color(
        c(0x8C8C89));
    // The format bar sits inside the frame above the text, and its flag is the one handed to the
    // toggle in reply_buttons.
    if (sv.composer_bar.format_bar_open)
        frame.add_child(gui::div().flex_row().pl(s(6)).pr(s(4)).pt(s(4)).child(
            chat::format_bar(sv, ComposerSlot::SpaceChat, window, cx)));
    // The main window binds Enter to its send action in this context.
    auto editor = chat::pass_completion_keys(gui::div()
                                                 .id("reply-area")
                                                 .key_context("Channel")
                                                 .flex_1()
                                                 .min_w(0.f)
                                                 .pl(s(12))
                                                 .pr(s(8))
                                                 .pt(s(8))
                                                 .pb(s(4)));
    // The composer may be missing; the text area then stays empty while the frame and the buttons
    // are still drawn.
    if (const auto rich = sv.composer(ComposerSlot::SpaceChat))
        editor.add_child(gui::view(rich));
    // Aligned to the end, so the buttons stay at the bottom line while the editor grows upwards
    // with longer text.
    frame.add_child(gui::div()
                        .flex_row()
                        .items_end()
                        .pr(s(4))
                        .pb(s(4))
                        .child(std::move(editor))
                        .child(reply_buttons(sv, cx.app, weak)));
    face.add_child(std::move(frame));
    return face;
}

// Names the first entry that types in this conversation, even if several people do. With nobody
// typing it returns nullopt rather than an empty element, so the caller can leave the line out and
// no padding remains.
std::optional<gui::AnyElement> typing_line(const Sevo& sv, std::int64_t conversation) {
    for (const TypingEntry& t : sv.loaded.typing)
        if (t.thread == conversation)
            return gui::AnyElement(gui::div()
                                       .id(gui::ElementId("typing", conversation))
                                       .px_(s(32))
                                       .pb(s(4))
                                       .text_size(s(12))
                                       .text_color(c(0x616061))
                                       .child(gui::AnyElement(t.name + " píše…")));
    return std::nullopt;
}

} // namespace sevo_app::ui::posts
