#include "sevo_app/ui/shared/menu_check.hpp"

#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui {

// Every entry's action runs after the click's event, on the window that showed
// the menu, and the main state is drawn again after it, also for the few
// actions that change nothing: a needless frame shows the same views, while
// an action that changed state and was not drawn would leave the window stale.
kit::Handler after_click(gui::WeakEntity<Sevo> main, MenuStep step) {
    return [main = std::move(main), step = std::move(step)](gui::Window& window, gui::App& app) {
        const gui::WindowId id = window.id();
        app.defer([main, step, id](gui::App& a) {
            (void)a.update_window(id, [&](gui::Window& w, gui::App& a2) {
                (void)main.update(a2, [&](Sevo& s, gui::Context<Sevo>& cx) {
                    step(s, w, cx);
                    cx.notify();
                });
            });
        });
    };
}

kit::MenuItem check_entry(std::string label, bool checked, gui::WeakEntity<Sevo> main,
                          MenuStep step) {
    kit::MenuItem item = menu_item(checked ? icon_mark(views::Icon::Check, 0x1D1C1D) : NO_MARK,
                                   label, 0x1D1C1D, std::nullopt, true);
    // The kit's own label, which the row does not draw, names the entry for
    // keyboard search and the tests.
    item.label = std::move(label);
    item.handler = after_click(std::move(main), std::move(step));
    return item;
}

} // namespace sevo_app::ui
