// The toast window's content: who and what, a close button, and the quick
// reply for a message; a click on the body opens the notified place.
#include "sevo_app/actions.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/toast/toast.hpp"
#include "sevo_app/ui/views/avatar.hpp"

#include "core_clients/utf8.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui::toast {

using style::c;
using style::s;
using views::Icon;

namespace {

// The body's line height, relative to its text size.
constexpr float kTextLineHeight = 1.3f;

// Closed from the loop, not from inside the window's own event dispatch,
// which still reads the window once its handlers are done.
void close_soon(gui::Window& window) {
    const gui::WindowId id = window.id();
    window.app()
        .timer(gui::Duration::zero(),
               [id](gui::App& app) {
                   if (gui::Window* w = app.window(id))
                       w->close();
               })
        .detach();
}

gui::AnyElement toast_text(const Toast& t) {
    // The first line: a name of any length is cut with "…", the urgent mark beside it kept.
    auto title = gui::div()
                     .flex_row()
                     .items_center()
                     .gap(s(6))
                     .min_w(gui::px(0))
                     .child(gui::div().flex_shrink().min_w(gui::px(0)).truncate().text_size(s(14)).font_weight(600).child(t.name));
    if (t.urgent)
        if (auto label = priority_label("urgent"))
            title.child(gui::div().flex_none().child(gui::AnyElement(std::move(*label))));
    auto column = gui::div()
                      .flex_col()
                      .flex_1()
                      .flex_basis(gui::px(0))
                      .min_w(gui::px(0))
                      .gap(s(1))
                      .child(std::move(title));
    if (!t.subtitle.empty())
        column.child(
            gui::div().text_size(s(12)).text_color(c(0x616061)).truncate().child(t.subtitle));
    column.child(gui::div()
                     .id("toast-text")
                     .text_size(s(14))
                     .line_height(s(14) * kTextLineHeight)
                     .line_clamp(2)
                     // The clamp counts the lines of each paragraph: a body of
                     // several lines is cut to the height of two.
                     .max_h(gui::px(2 * s(14) * kTextLineHeight))
                     .overflow_hidden()
                     .child(t.body));
    return gui::AnyElement(std::move(column));
}

} // namespace

gui::AnyElement Toast::render(gui::Window&, gui::Context<Toast>& cx) {
    const gui::WeakEntity<Toast> self = cx.weak_entity();
    Item close = style::clickable("toast-close");
    close.content.flex_none();
    close.child(gui::AnyElement(views::icon(Icon::X, 0x616061, 13)));
    close.on_click([](gui::Window& w, gui::App&) {
        // The body behind the button does not open the conversation.
        w.stop_propagation();
        close_soon(w);
    });

    Item body = style::clickable("toast-body");
    body.content.flex_row().gap(s(10));
    body.child(gui::AnyElement(views::initials_avatar(name, 36).rounded(999)))
        .child(toast_text(*this))
        .child(gui::AnyElement(std::move(close)));
    body.on_click([main = main, kind = kind, id = id](gui::Window& w, gui::App& app) {
        // A main window that is gone only lets the toast close.
        (void)main.update(app, [&](Sevo& sv, gui::Context<Sevo>& mcx) {
            sv.open_notified(kind == 1, id, mcx);
        });
        close_soon(w);
    });

    auto root = gui::div()
                    .flex_col()
                    .size_full()
                    .key_context("Toast")
                    .gap(s(8))
                    .p(s(12))
                    .bg(c(0xFDFDFC))
                    .border(1)
                    .border_color(c(urgent ? 0xA44B35 : 0xE6E6E4))
                    .text_color(c(0x1D1C1D))
                    .font_family(".SystemUIFont")
                    .break_long_words() // as the main window's
                    .on_action<sevo_app::toast::ToastSend>([self](const sevo_app::toast::ToastSend&, gui::Window&, gui::App& app) {
                        (void)self.update(app, [&](Toast& t, gui::Context<Toast>& tcx) { t.send(tcx); });
                    })
                    .child(gui::AnyElement(std::move(body)));
    if (reply) {
        Item send_button = style::clickable("toast-send");
        send_button.content.w(gui::px(s(28)))
            .h(gui::px(s(28)))
            .rounded(s(8))
            .items_center()
            .justify_center();
        send_button.hover_bg(c(0xEDF2E1))
            .child(gui::AnyElement(views::icon(Icon::Send, 0x5F7434, 16)))
            .on_click([self](gui::Window&, gui::App& app) {
                (void)self.update(app, [&](Toast& t, gui::Context<Toast>& tcx) { t.send(tcx); });
            });
        root.child(gui::div()
                       .flex_row()
                       .items_center()
                       .gap(s(6))
                       .child(gui::div()
                                  .flex_1()
                                  .flex_basis(gui::px(0))
                                  .min_w(gui::px(0))
                                  .child(gui::view(*reply)))
                       .child(gui::AnyElement(std::move(send_button))));
    }
    return gui::AnyElement(std::move(root));
}

void Toast::mark_engaged(gui::Context<Toast>& cx) {
    engaged = true;
    cx.notify();
}

void Toast::send(gui::Context<Toast>& cx) {
    if (!reply || kind != 0)
        return;
    // The send takes the field's text out, blanks too; blanks alone send
    // nothing, and the toast stays open for a reply.
    std::string taken;
    reply->update(cx.app, [&](input::Field& f, gui::Context<input::Field>& fcx) {
        taken = std::move(f.text);
        f.set_text({}, fcx);
    });
    const std::string text(core_clients::trim_space(taken));
    if (text.empty())
        return;
    (void)main.update(cx.app, [&](Sevo& sv, gui::Context<Sevo>& mcx) {
        sv.send_text(id, text);
        mcx.notify();
    });
    // Answered, the toast goes at its next check, as any toast let go does.
    replied = true;
}

} // namespace sevo_app::ui::toast
