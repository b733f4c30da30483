#pragma once
// What the header, the settings panel and the person card share: a click
// that reaches the main entity through its weak handle (nothing once it is
// gone) and draws again.
#include "sevo_app/ui/state/sevo.hpp"

#include <kit/controls.hpp>

namespace sevo_app::ui::details {

template <class F> kit::Handler on_main(const gui::WeakEntity<Sevo>& weak, F f) {
    return [weak, f](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            f(sv, app);
            cx.notify();
        });
    };
}

} // namespace sevo_app::ui::details
