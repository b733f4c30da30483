#pragma once
// What the form dialogs over the main window share: a caption above its
// field, and a click that changes the main entity and redraws.
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <gui/window.hpp>

#include <string>

namespace sevo_app::ui::overlay {

inline gui::Div labelled(const char* label, gui::AnyElement content) {
    return gui::div()
        .flex_col()
        .gap(style::s(4))
        .child(gui::div().text_size(style::s(12)).text_color(style::c(0x616061)).child(
            gui::AnyElement(std::string(label))))
        .child(std::move(content));
}

// A dialog's way out at its end: "Zrušit" beside the button that acts.
inline gui::Div cancel_and_go(kit::Button cancel, kit::Button go) {
    return gui::div()
        .flex_row()
        .justify_end()
        .gap(style::s(8))
        .child(gui::AnyElement(std::move(cancel)))
        .child(gui::AnyElement(std::move(go)));
}

// `f(sevo, window, cx)`; nothing once the main entity is gone.
template <class F> kit::Handler on_sevo(gui::WeakEntity<Sevo> weak, F f) {
    return [weak, f](gui::Window& w, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            f(sv, w, cx);
            cx.notify();
        });
    };
}

} // namespace sevo_app::ui::overlay
