/*
 * Draws a message of the user's own that has not gone out, as a bubble or a bordered row, with a
 * line below that tells its state and offers what can be done. The links hold the message's local
 * number and a weak handle; a click enters the main entity and runs one of the small functions
 * here, which drop the entry from the unsent list, hand it to retry_unsent or open the reason
 * overlay. That overlay carries the number on to send_with_reason, which reads the field, closes
 * the overlay and tries again. The second argument of retry_unsent tells the cases apart: nothing
 * for a plain retry, an empty string for sending despite a warning, the user's words for a reason.
 */
#include "sevo_app/ui/chat/unsent_row.hpp"

#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/chat/message_body.hpp"
#include "sevo_app/ui/shared/closures.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/copy_entry.hpp"
#include "sevo_app/ui/views/icon.hpp"

#include "core_clients/utf8.hpp"

#include <gui/window.hpp>

#include <algorithm>
#include <memory>
#include <utility>

namespace sevo_app::ui::chat {

namespace {

using UnsentAct = void (*)(Sevo&, std::int64_t, gui::Window&, gui::Context<Sevo>&);

// The message is named by its number and not by a reference, since the unsent list may have
// changed between the drawing and the click. The action is a plain function pointer, so the
// handler keeps nothing else alive.
gui::Div unsent_link(gui::ElementId id, const char* text, std::uint32_t colour, std::int64_t n,
                      gui::WeakEntity<Sevo> main, UnsentAct act) {
    return gui::div()
        .id(std::move(id))
        .cursor_pointer()
        .text_color(style::c(colour))
        .child(gui::AnyElement(std::string(text)))
        .on_click([main, n, act](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
            (void)main.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) { act(s, n, w, cx); });
        });
}

// A number no longer in the list erases nothing, so a second click on a link drawn earlier does no
// harm.
void unsent_drop(Sevo& s, std::int64_t n, gui::Window&, gui::Context<Sevo>& cx) {
    std::erase_if(s.composing.unsent, [n](const Unsent& u) { return u.local == n; });
    cx.notify();
}

void unsent_retry(Sevo& s, std::int64_t n, gui::Window&, gui::Context<Sevo>& cx) {
    s.retry_unsent(n, std::nullopt, cx);
}

// The empty string is a value and not the absence of one: with nullopt here this would be the same
// call as unsent_retry.
void unsent_send_anyway(Sevo& s, std::int64_t n, gui::Window&, gui::Context<Sevo>& cx) {
    s.retry_unsent(n, std::string(), cx);
}

void unsent_give_reason(Sevo& s, std::int64_t n, gui::Window& w, gui::Context<Sevo>& cx) {
    // A reason given for an earlier message is not offered for this one.
    s.set_field(FieldId::ConsentReason, {}, cx.app);
    // The number travels in the overlay, as the field itself does not know which message the
    // reason is for.
    s.nav.overlay = Overlay{OverlayKind::Reason, UnsentSubject{n}};
    w.focus(s.field(FieldId::ConsentReason).read(cx.app).focus);
    cx.notify();
}

} // namespace

// Blanks around the reason are no part of it: the server keeps the reason
// with the message as the words the user gave.
void send_with_reason(Sevo& s, std::int64_t local, gui::Context<Sevo>& cx) {
    // Copied into a string of its own before the overlay closes and the retry runs, so neither can
    // change the words on the way. "  on call " is handed on as "on call".
    std::string reason(core_clients::trim_space(s.field(FieldId::ConsentReason).read(cx.app).text));
    s.nav.overlay.reset();
    s.retry_unsent(local, std::move(reason), cx);
}

namespace {

gui::AnyElement unsent_alert(std::uint32_t colour, float size) {
    return gui::AnyElement(views::icon(views::Icon::CircleAlert, colour, size));
}

gui::Div unsent_dot() {
    return gui::div().text_color(style::c(0x616061)).child(gui::AnyElement(std::string("·")));
}

// Picks one of three states, and the order counts: a message stopped by a policy may carry an
// error too, whose words are shown here, so testing the error first would offer it the plain
// retry. Next comes a failed sending, and what is left is still on its way.
gui::Div unsent_status(const Unsent& u, gui::WeakEntity<Sevo> main) {
    using style::s;
    constexpr std::uint32_t kGrey = 0x616061, kRed = 0xA44B35, kAccent = 0x5F7434;
    const std::int64_t n = u.local;
    if (u.policy) {
        gui::Div line = gui::div().flex().flex_row().items_center().gap(s(10)).text_size(s(12));
        line.child(gui::div()
                       .flex()
                       .flex_row()
                       .items_center()
                       .gap(s(4))
                       .text_color(style::c(kRed))
                       .flex_shrink()
                       .min_w(gui::px(0))
                       .child(unsent_alert(kRed, 12))
                       // The server's words on two lines at most, cut with "…": of any
                       // length they would push the row's links out of sight.
                       .child(gui::div().flex_shrink().min_w(gui::px(0)).line_clamp(2).child(
                           gui::AnyElement(capitalise(u.error.value_or(""))))));
        // The policy decides which way on is offered: one that asks for a reason leads to the
        // overlay, one that warns sends at once. With any other policy, discarding is the one link
        // left.
        if (net::send_policy(*u.policy) == net::SendPolicy::Reason)
            line.child(unsent_link({"give-reason", n}, "Uvést důvod", kAccent, n, main,
                                   unsent_give_reason));
        if (net::send_policy(*u.policy) == net::SendPolicy::Warn)
            line.child(unsent_link({"send-anyway", n}, "Odeslat přesto", kAccent, n, main,
                                   unsent_send_anyway));
        line.child(unsent_link({"drop-stopped", n}, "Zahodit", kGrey, n, main, unsent_drop));
        return line;
    }
    // The row shows a fixed short word and keeps the full error for the tooltip, so a long error
    // cannot widen the line or push the links away.
    if (u.error)
        return gui::div()
            .flex()
            .flex_row()
            .items_center()
            .gap(s(6))
            .text_size(s(12))
            .child(gui::div()
                       .id({"unsent", n})
                       .flex()
                       .flex_row()
                       .items_center()
                       .gap(s(4))
                       .text_color(style::c(kRed))
                       .tooltip_view(
                           closures::shared_tooltip(std::make_shared<const std::string>(*u.error)))
                       .child(unsent_alert(kRed, 12))
                       .child(gui::AnyElement(std::string("Neodesláno"))))
            .child(unsent_dot())
            .child(unsent_link({"retry", n}, "Zkusit znovu", kAccent, n, main, unsent_retry))
            .child(unsent_dot())
            .child(unsent_link({"drop", n}, "Zahodit", kGrey, n, main, unsent_drop));
    // Neither a policy nor an error: the line has no links, so a message being sent can be neither
    // dropped nor sent twice from here.
    return gui::div()
        .text_size(s(12))
        .text_color(style::c(kGrey))
        .child(gui::AnyElement(std::string("Odesílá se…")));
}

} // namespace

gui::Div render_unsent(const Sevo& state, const Unsent& u, bool bubbles,
                        gui::WeakEntity<Sevo> main) {
    using style::s;
    const bool failed = u.error.has_value();
    // The border is there in both states and changes only its colour. In a bubble without an error
    // it has the colour of the fill, so it is not seen, yet it takes its 1 px and the bubble keeps
    // its size when the sending fails.
    const gui::Hsla edge = failed ? style::c(0xA44B35) : style::c(bubbles ? 0xEDF2E1 : 0xE6E6E4);
    BodyHooks hooks;
    hooks.main = main;
    // The local number makes the body's key differ between unsent messages, even with the same
    // text: number 7 gives "out7".
    gui::Div body =
        message_body(u.text, "out" + std::to_string(u.local), false, {}, {}, hooks);
    if (bubbles) {
        gui::Div bubble = gui::div()
                               .flex_col()
                               .max_w(gui::px(s(520)))
                               .px_(s(12))
                               .py(s(8))
                               .rounded(s(8))
                               .border(1)
                               .border_color(edge)
                               .bg(style::c(0xEDF2E1));
        // Faded until it is sent, and back at full strength on an error. Only the bubble fades;
        // the status line is its sibling and stays easy to read.
        if (!failed)
            bubble.opacity(0.7f);
        if (auto badge = priority_label(u.priority))
            bubble.child(std::move(*badge));
        bubble.child(std::move(body));
        return gui::div()
            .flex_col()
            .items_end()
            .gap(s(2))
            .mt(s(8))
            .child(std::move(bubble))
            .child(unsent_status(u, main));
    }
    // The body gets a wrapper of its own so that the fading leaves the name above and the status
    // below as they are.
    gui::Div wrapper = gui::div().child(std::move(body));
    if (!failed)
        wrapper.opacity(0.7f);
    return gui::div()
        .flex_col()
        .ml(s(34))
        .gap(s(2))
        .px_(s(8))
        .py(s(6))
        .rounded(s(8))
        .border(1)
        .border_color(edge)
        .child(
            gui::div().text_size(s(14)).font_weight(600).child(gui::AnyElement(state.session.who)))
        .child(std::move(wrapper))
        .child(unsent_status(u, main));
}

} // namespace sevo_app::ui::chat
