#pragma once
// What the post views share among themselves: a click that reaches the main
// entity through its weak handle and draws again.
#include "sevo_app/ui/state/sevo.hpp"

#include <gui/div.hpp>

namespace sevo_app::ui::posts::parts {

// Nothing happens once the main entity is gone.
template <class F> gui::ClickFn on_main(const gui::WeakEntity<Sevo>& weak, F f) {
    return [weak, f](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            f(sv, w, cx);
            cx.notify();
        });
    };
}

} // namespace sevo_app::ui::posts::parts
