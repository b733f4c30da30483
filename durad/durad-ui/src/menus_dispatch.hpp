#pragma once
// How the menus' entries and the "Domů" buttons reach the mail window: a
// handler that runs on the window while it still exists, and a named
// action dispatched to the window's root, where its handler lives.
#include <kit/controls.hpp>

#include "durad_ui/menus.hpp"

namespace durad_ui::window {

template <class F> kit::Handler on_window(WindowHandle handle, F f) {
    return [handle = std::move(handle), f = std::move(f)](gui::Window& w, gui::App& app) {
        if (auto mw = handle.upgrade())
            mw->update(app, [&](MailWindow& m, MailWindow::Cx& cx) { f(m, w, cx); });
    };
}

// The action goes to the window's root through the focus: focus elsewhere
// than inside the window is moved onto its root first.
void dispatch(const WindowHandle& handle, const gui::Action& action, gui::Window& w, gui::App& app);

} // namespace durad_ui::window
