/*
 * Keeps a stack of open dialogs for each window in an app global and draws it as layered overlays.
 * Opening pushes a dialog and moves focus into it; closing pops the last one, hands focus back and
 * then runs its on_close handler. Both ask the window to refresh, and the dialogs show where the
 * element made by dialog_layer is part of the window's tree. The position in the stack also sets
 * each dialog's element id and drawing priority.
 */
#include "kit/dialog.hpp"

#include "kit/focus_return.hpp"
#include "kit/kit.hpp"
#include "kit/theme.hpp"

#include <map>
#include <memory>
#include <vector>

namespace kit {

namespace {

// Held by shared pointer, so a dialog that is being drawn or closed outlives its removal from the
// stack.
struct OpenDialog {
    DialogOptions options;
    // The panel itself is no Tab stop: Tab goes round the controls inside.
    gui::FocusHandle focus = gui::FocusHandle().tab_stop(false);
    // What had focus when the dialog opened; it gets it back on closing.
    std::optional<gui::FocusHandle> previous;
    // Builders rather than finished buttons, because the footer is made anew on each draw. The
    // last argument is the dialog's place in the stack, used in the button ids.
    std::vector<std::function<gui::AnyElement(gui::Window&, gui::App&, std::size_t)>> footer;
};

// The back of each vector is the topmost dialog, the one that close_dialog closes.
struct DialogLayers {
    std::map<gui::WindowId, std::vector<std::shared_ptr<OpenDialog>>> by_window;
};

// Creates the global and the window's entry on first use, even for a caller that just asks for the
// count. The reference is to the live stack, so opening or closing a dialog changes it under the
// holder.
std::vector<std::shared_ptr<OpenDialog>>& dialogs(gui::Window& window, gui::App& app) {
    if (!app.has_global<DialogLayers>())
        app.set_global(DialogLayers{});
    return app.global<DialogLayers>().by_window[window.id()];
}

void push(gui::Window& window, gui::App& app, std::shared_ptr<OpenDialog> d) {
    // Must be read before the next line moves focus, or the dialog would remember its own handle.
    d->previous = focus_to_return(window);
    d->focus.focus(window);
    // Once the dialog is drawn, focus moves on to its first control.
    window.on_next_frame([focus = d->focus](gui::Window& w, gui::App&) {
        // If something else has taken focus by then, such as a field in the content, it is left
        // there.
        if (w.is_focused(focus))
            w.focus_next_in(focus);
    });
    dialogs(window, app).push_back(std::move(d));
    window.refresh();
}

// The overlay takes every press so nothing below can be used.
gui::AnyElement overlay(gui::Window& window, const core_kit::KitColors& c, const std::string& id,
                        gui::Div panel, std::size_t n) {
    // Each dialog brings its own full-window overlay, and a higher place in the stack gives a
    // higher priority: the first gets 200, the second 201. A second dialog therefore covers the
    // first as well.
    return gui::AnyElement(gui::deferred(
        gui::anchored().position({0, 0}).child(gui::div()
                                                  .id(id + "-overlay")
                                                  .w(gui::px(window.viewport_size().width))
                                                  .h(gui::px(window.viewport_size().height))
                                                  .bg(col(c.overlay))
                                                  .occlude()
                                                  .flex_col()
                                                  .items_center()
                                                  .child(std::move(panel))),
        200 + int(n)));
}

} // namespace

void open_dialog(gui::Window& window, gui::App& app, DialogOptions options) {
    auto d = std::make_shared<OpenDialog>();
    d->options = std::move(options);
    push(window, app, std::move(d));
}

// Closes the topmost dialog of the window; does nothing when none is open.
void close_dialog(gui::Window& window, gui::App& app) {
    auto& list = dialogs(window, app);
    if (list.empty())
        return;
    // This copy keeps the dialog alive after pop_back, for its previous focus and its on_close.
    auto top = list.back();
    list.pop_back();
    // Focus goes to what had it before, or else to the dialog now on top. return_focus also gives
    // false when it used that second choice, so the list is checked again: blur is for the case
    // where no dialog is left to hold focus.
    if (!return_focus(window, top->previous, list.empty() ? std::nullopt : std::optional(list.back()->focus)) &&
        list.empty())
        window.blur();
    window.refresh();
    // Runs last, with the dialog off the stack and focus settled, so the handler may open another
    // dialog.
    if (top->options.on_close)
        top->options.on_close(window, app);
}

// The handle of the topmost dialog's panel, or nothing when no dialog is open.
std::optional<gui::FocusHandle> dialog_focus_scope(gui::Window& window, gui::App& app) {
    auto& list = dialogs(window, app);
    if (list.empty())
        return std::nullopt;
    return list.back()->focus;
}

std::size_t dialog_count(gui::Window& window, gui::App& app) {
    return dialogs(window, app).size();
}

gui::AnyElement dialog_layer(gui::Window& window, gui::App& app) {
    // A copy of the stack, because the content and footer callbacks below may open or close
    // dialogs, which would upset a loop over the live one.
    auto list = dialogs(window, app);
    auto layer = gui::div();
    const auto& c = colors(app);
    for (std::size_t n = 0; n < list.size(); ++n) {
        const auto& d = *list[n];
        std::string id = "dialog-" + std::to_string(n);
        // A bare dialog gets no panel, header or footer; its content draws everything. It still
        // tracks focus and closes on Cancel.
        if (d.options.bare) {
            // As wide as the overlay, so that the card's own widths and
            // margins measure against the window.
            auto holder = gui::div()
                              .id(id)
                              .w_full()
                              .flex_col()
                              .items_center()
                              .track_focus(d.focus)
                              .key_context("Dialog")
                              .on_action<Cancel>([](const Cancel&, gui::Window& w, gui::App& a) {
                                  close_dialog(w, a);
                              });
            if (d.options.content)
                holder.child(d.options.content(window, app));
            layer.child(overlay(window, c, id, std::move(holder), n));
            continue;
        }
        auto header = gui::div().flex_row().items_center().justify_between().gap(scaled(8));
        header.child(gui::div()
                         .font_weight(600)
                         .text_size(base(app).font_size + 2)
                         .child(gui::text(d.options.title)));
        if (d.options.close_button)
            header.child(Button(id + "-close")
                             .icon("x")
                             .ghost()
                             .size(ButtonSize::Small)
                             .on_click([](gui::Window& w, gui::App& a) { close_dialog(w, a); }));
        // The scaled width is capped at 94 percent, so a wide dialog still fits a narrow window.
        auto panel = gui::div()
                         .id(id)
                         .flex_col()
                         .gap(scaled(12))
                         .w(gui::px(scaled(d.options.width)))
                         .max_w(gui::percent(94))
                         .mt(scaled(d.options.top_margin))
                         .p(scaled(20))
                         .bg(col(c.popover))
                         .text_color(col(c.popover_foreground))
                         .text_size(base(app).font_size)
                         .font_family(base(app).font_family)
                         .border(1)
                         .border_color(col(c.border))
                         .rounded(base(app).radius_lg)
                         .shadow({derived(app).shadow, {0, 8}, 32, 0})
                         .track_focus(d.focus)
                         .key_context("Dialog")
                         .on_action<Cancel>(
                             [](const Cancel&, gui::Window& w, gui::App& a) { close_dialog(w, a); });
        // Content that draws its own title gets no empty row above it.
        if (!d.options.title.empty() || d.options.close_button)
            panel.child(std::move(header));
        if (d.options.content)
            panel.child(d.options.content(window, app));
        if (!d.footer.empty()) {
            auto footer = gui::div().flex_row().justify_end().gap(scaled(8));
            for (auto& f : d.footer)
                footer.child(f(window, app, n));
            panel.child(std::move(footer));
        }
        layer.child(overlay(window, c, id, std::move(panel), n));
    }
    return layer;
}

namespace {

// The id carries the place in the stack, so the "ok" button of the second dialog is "dialog-1-ok"
// and does not clash with that of the first.
std::function<gui::AnyElement(gui::Window&, gui::App&, std::size_t)>
footer_button(std::string suffix, std::string label, Variant variant, Handler then) {
    return [suffix, label, variant, then](gui::Window&, gui::App&, std::size_t n) {
        return gui::AnyElement(Button("dialog-" + std::to_string(n) + "-" + suffix)
                                  .label(label)
                                  .variant(variant)
                                  .on_click([then](gui::Window& w, gui::App& a) {
                                      // The dialog closes before the handler runs, so it may open
                                      // another.
                                      auto& list = dialogs(w, a);
                                      // Cleared before closing, or close_dialog would run it too:
                                      // alert's handler would run twice, and confirming would also
                                      // run the cancel handler.
                                      if (!list.empty())
                                          list.back()->options.on_close = nullptr;
                                      close_dialog(w, a);
                                      if (then)
                                          then(w, a);
                                  }));
    };
}

// The colour is looked up on each build, so an open message follows a change of theme.
std::function<gui::AnyElement(gui::Window&, gui::App&)> message(std::string text) {
    return [text](gui::Window&, gui::App& app) {
        return gui::AnyElement(
            gui::div().text_color(col(colors(app).muted_foreground)).child(gui::text(text)));
    };
}

} // namespace

// The same handler serves the OK button and on_close, so it runs once whether the user presses OK
// or dismisses the dialog with Cancel. It may be empty.
void alert(gui::Window& window, gui::App& app, std::string title, std::string text, Handler on_ok) {
    auto d = std::make_shared<OpenDialog>();
    d->options.title = std::move(title);
    d->options.width = 380;
    d->options.close_button = false;
    d->options.content = message(std::move(text));
    d->options.on_close = on_ok;
    d->footer.push_back(footer_button("ok", "OK", Variant::Primary, on_ok));
    push(window, app, std::move(d));
}

// on_confirm is reached through the confirm button alone. The cancel button and the Cancel action
// both lead to on_cancel, once for each dialog.
void confirm(gui::Window& window, gui::App& app, std::string title, std::string text,
             std::string confirm_label, Handler on_confirm, bool danger, Handler on_cancel) {
    auto d = std::make_shared<OpenDialog>();
    d->options.title = std::move(title);
    d->options.width = 400;
    d->options.close_button = false;
    d->options.content = message(std::move(text));
    d->options.on_close = on_cancel; // Escape counts as cancelling
    d->footer.push_back(footer_button("cancel", "Zrušit", Variant::Default, on_cancel));
    d->footer.push_back(footer_button("ok", std::move(confirm_label),
                                      danger ? Variant::Danger : Variant::Primary, on_confirm));
    push(window, app, std::move(d));
}

} // namespace kit
