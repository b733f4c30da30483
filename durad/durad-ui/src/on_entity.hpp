#pragma once
// An operation's outcome applied to the view that started it, on the UI
// thread, unless the view has gone by then (the outcome is then dropped).
#include "durad_ui/runtime.hpp"

namespace durad_ui::detail {

template <class T, class V, class F> void on_entity(gui::Context<V>& cx, const runtime::Join<T>& join, F apply) {
    auto view = cx.weak_entity();
    runtime::run<T>(cx.app, join, [view, apply = std::move(apply)](runtime::Outcome<T> outcome, gui::App& app) mutable {
        (void)view.update(app, [&](V& v, gui::Context<V>& vcx) { apply(v, std::move(outcome), vcx); });
    }).detach();
}

} // namespace durad_ui::detail
