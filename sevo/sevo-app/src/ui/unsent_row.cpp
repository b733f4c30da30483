/*
 * Draws a message that is still on its way out or was not sent, as a bubble or as a flat row, with
 * a status line that offers what can be done about it. The line has three forms: stopped by a
 * policy, failed with an error, or still sending. Its links hold the message's local number and a
 * weak handle to the entity, not the message itself, so each click works on the list as it is at
 * that moment.
 */
#include "sevo_app/ui/unsent_row.hpp"

#include "sevo_app/ui/message_bits.hpp"
#include "sevo_app/ui/message_body.hpp"
#include "sevo_app/ui/sevo.hpp"
#include "sevo_app/ui/style.hpp"
#include "sevo_app/views/copy_entry.hpp"
#include "sevo_app/views/icon.hpp"

#include <ui/window.hpp>

#include <algorithm>
#include <utility>

namespace sevo_app::ui::chat {

namespace {

using UnsentAct = void (*)(Sevo&, std::int64_t, ::ui::Window&, ::ui::Context<Sevo>&);

::ui::Div unsent_link(::ui::ElementId id, const char* text, std::uint32_t colour, std::int64_t n,
                      ::ui::WeakEntity<Sevo> main, UnsentAct act) {
    // Everything the click needs is captured by value, because the Unsent drawn here may have left
    // the list by the time of the click. The act is a plain function pointer, so it cannot carry
    // state beyond the number n.
    return ::ui::div()
        .id(std::move(id))
        .cursor_pointer()
        .text_color(style::c(colour))
        .child(::ui::AnyElement(std::string(text)))
        .on_click([main, n, act](const ::ui::ClickEvent&, ::ui::Window& w, ::ui::App& app) {
            (void)main.update(app, [&](Sevo& s, ::ui::Context<Sevo>& cx) { act(s, n, w, cx); });
        });
}

// A number no longer in the list removes nothing, so a second click does no harm.
void unsent_drop(Sevo& s, std::int64_t n, ::ui::Window&, ::ui::Context<Sevo>& cx) {
    std::erase_if(s.unsent, [n](const Unsent& u) { return u.local == n; });
    cx.notify();
}

void unsent_retry(Sevo& s, std::int64_t n, ::ui::Window&, ::ui::Context<Sevo>& cx) {
    s.retry_unsent(n, std::nullopt, cx);
}

// Passes a string where unsent_retry passes nullopt. An empty optional and an empty string are
// different values to retry_unsent, so the two calls are not interchangeable.
void unsent_send_anyway(Sevo& s, std::int64_t n, ::ui::Window&, ::ui::Context<Sevo>& cx) {
    s.retry_unsent(n, std::string(), cx);
}

// Sends nothing itself: it opens the reason dialog, with the message's number in the overlay's id
// to tell which message the reason is for, and moves the focus to the dialog's field.
void unsent_give_reason(Sevo& s, std::int64_t n, ::ui::Window& w, ::ui::Context<Sevo>& cx) {
    s.overlay = Overlay{.kind = OverlayKind::Reason, .id = n};
    w.focus(s.field(FieldId::ConsentReason).read(cx.app).focus);
    cx.notify();
}

::ui::AnyElement unsent_alert(std::uint32_t colour, float size) {
    return ::ui::AnyElement(views::icon(views::Icon::CircleAlert, colour, size));
}

::ui::Div unsent_dot() {
    return ::ui::div().text_color(style::c(0x616061)).child(::ui::AnyElement(std::string("·")));
}

::ui::Div unsent_status(const Unsent& u, ::ui::WeakEntity<Sevo> main) {
    using style::s;
    constexpr std::uint32_t kGrey = 0x616061, kRed = 0xA44B35, kAccent = 0x5F7434;
    const std::int64_t n = u.local;
    // Tested before the error, because a stopped message can carry an error too, whose text is
    // shown here. In the other order it would get the plain failure line with its retry link.
    if (u.policy) {
        ::ui::Div line = ::ui::div().flex().flex_row().items_center().gap(s(10)).text_size(s(12));
        line.child(::ui::div()
                       .flex()
                       .flex_row()
                       .items_center()
                       .gap(s(4))
                       .text_color(style::c(kRed))
                       .child(unsent_alert(kRed, 12))
                       .child(::ui::AnyElement(capitalise(u.error.value_or("")))));
        // Only "reason" and "warn" add a way forward; with any other policy the message can just
        // be dropped.
        if (*u.policy == "reason")
            line.child(unsent_link({"give-reason", n}, "Uvést důvod", kAccent, n, main,
                                   unsent_give_reason));
        if (*u.policy == "warn")
            line.child(unsent_link({"send-anyway", n}, "Odeslat přesto", kAccent, n, main,
                                   unsent_send_anyway));
        line.child(unsent_link({"drop-stopped", n}, "Zahodit", kGrey, n, main, unsent_drop));
        return line;
    }
    // The line stays short, and the error's full text is in the tooltip.
    if (u.error)
        return ::ui::div()
            .flex()
            .flex_row()
            .items_center()
            .gap(s(6))
            .text_size(s(12))
            .child(::ui::div()
                       .id({"unsent", n})
                       .flex()
                       .flex_row()
                       .items_center()
                       .gap(s(4))
                       .text_color(style::c(kRed))
                       .tooltip(*u.error)
                       .child(unsent_alert(kRed, 12))
                       .child(::ui::AnyElement(std::string("Neodesláno"))))
            .child(unsent_dot())
            .child(unsent_link({"retry", n}, "Zkusit znovu", kAccent, n, main, unsent_retry))
            .child(unsent_dot())
            .child(unsent_link({"drop", n}, "Zahodit", kGrey, n, main, unsent_drop));
    // Neither policy nor error: still sending, with no links to retry or drop it.
    return ::ui::div()
        .text_size(s(12))
        .text_color(style::c(kGrey))
        .child(::ui::AnyElement(std::string("Odesílá se…")));
}

} // namespace

::ui::Div render_unsent(const Sevo& state, const Unsent& u, bool bubbles,
                        ::ui::WeakEntity<Sevo> main) {
    using style::s;
    // The error alone decides the edge and the dimming; the policy affects only the status line.
    const bool failed = u.error.has_value();
    // In a bubble the pending edge has the colour of the fill, so it does not show, yet it takes
    // up its width: turning red on failure does not change the bubble's size.
    const ::ui::Hsla edge = failed ? style::c(0xA44B35) : style::c(bubbles ? 0xEDF2E1 : 0xE6E6E4);
    // The body's id comes from the local number, so number 7 gives "out7".
    BodyHooks hooks;
    hooks.main = main;
    ::ui::Div body =
        message_body(u.text, "out" + std::to_string(u.local), false, state.who, {}, hooks);
    if (bubbles) {
        ::ui::Div bubble = ::ui::div()
                               .flex_col()
                               .max_w(::ui::px(s(520)))
                               .px_(s(12))
                               .py(s(8))
                               .rounded(s(8))
                               .border(1)
                               .border_color(edge)
                               .bg(style::c(0xEDF2E1));
        // Dims the whole bubble, badge included, while the status line outside it keeps its full
        // strength.
        if (!failed)
            bubble.opacity(0.7f);
        if (auto badge = priority_label(u.priority))
            bubble.child(std::move(*badge));
        bubble.child(std::move(body));
        return ::ui::div()
            .flex_col()
            .items_end()
            .gap(s(2))
            .mt(s(8))
            .child(std::move(bubble))
            .child(unsent_status(u, main));
    }
    ::ui::Div wrapper = ::ui::div().child(std::move(body));
    if (!failed)
        wrapper.opacity(0.7f);
    // Here the edge surrounds the name, the text and the status line together, while in the bubble
    // layout the status line stands below the edge.
    return ::ui::div()
        .flex_col()
        .ml(s(34))
        .gap(s(2))
        .px_(s(8))
        .py(s(6))
        .rounded(s(8))
        .border(1)
        .border_color(edge)
        .child(::ui::div().text_size(s(14)).font_weight(600).child(::ui::AnyElement(state.who)))
        .child(std::move(wrapper))
        .child(unsent_status(u, main));
}

} // namespace sevo_app::ui::chat
