// The running call's stage in a window of its own. The window's life is
// tied to the call's by the main entity's stage handle: the app clears it
// before it removes the window, so a window whose release still finds its
// handle was closed by the user, which ends the call.
#include "sevo_app/ui/popout/popout.hpp"

#include "sevo_app/macos.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/incall/screen.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "ui/window/root.hpp"

#include <gui/div.hpp>
#include <gui/platform.hpp>
#include <gui/window.hpp>

#include <utility>

namespace sevo_app::ui::popout {

using style::c;
using style::s;

gui::AnyElement Stage::render(gui::Window& window, gui::Context<Stage>& cx) {
    auto page = gui::div()
                    .id("stage")
                    .size_full()
                    .flex_col()
                    .bg(c(0xFFFFFF))
                    .text_color(c(0x1D1C1D))
                    .font_family(".SystemUIFont")
                    .text_size(s(14))
                    .break_long_words() // as the main window's
                    .key_context("Sevo")
                    .track_focus(focus);
    // The window's keys (the call's among them) act here as in the main
    // window, on the main entity: the call's chat pane has the main window's
    // composer, whose Enter and format keys are those listeners' actions.
    with_root_actions(page, root);
    // The main entity gone: an empty white page.
    auto call = root.update(cx.app, [&](Sevo& sv, gui::Context<Sevo>& scx) {
        // Named by the call: an untitled window is a blank in the desktop's
        // window list and task switcher, which know windows by their titles.
        // The name follows the call's place once it loads.
        if (const std::string title = sv.call_title(sv.calling.call_place); window.title() != title)
            window.set_title(title);
        return incall::render_call(sv, true, window, scx);
    });
    if (call && *call)
        page.child(std::move(**call));
    // The app's menus stand above the call, as in every other window.
    return macos::with_menu_bar(gui::AnyElement(std::move(page)), window, cx.app);
}

void open_stage(StageRequest request, gui::App& app) {
    gui::WindowOptions options;
    options.bounds = request.bounds;
    options.keep_place = true;
    const gui::WeakEntity<Sevo> root = request.root;
    auto opened = app.open_window<Stage>(
        options, [&](gui::Window&, gui::Context<Stage>&) { return Stage{root, gui::FocusHandle()}; });
    if (!opened)
        return;
    const gui::WindowId id = *opened;
    if (gui::Window* window = app.window(id)) {
        auto view = std::static_pointer_cast<gui::Entity<Stage>>(window->root_holder());
        window->focus(view->read(app).focus);
        app.observe_release<Stage>(*view, [root, id](Stage&, gui::App& a) {
               (void)root.update(a, [&](Sevo& sv, gui::Context<Sevo>& scx) {
                   sv.stage_window_closed(id, scx);
               });
           }).detach();
    }
    (void)app.update_window(id, [](gui::Window& w, gui::App&) { w.activate(); });
    (void)root.update(app, [&](Sevo& sv, gui::Context<Sevo>& scx) {
        sv.calling.stage_window = id;
        scx.notify();
    });
}

void close_stage(StageClose request, gui::App& app) {
    app.close_window(request.stage); // a window already gone is no error
    if (request.main)
        (void)app.update_window(*request.main, [](gui::Window& w, gui::App&) { w.activate(); });
}

bool drop_stage_window(Sevo& sv, gui::Context<Sevo>& cx) {
    auto stage = std::exchange(sv.calling.stage_window, std::nullopt);
    if (!stage)
        return false;
    const StageClose request{*stage, sv.window_sync.window_id};
    // The request may come from a click in that very window (its menu, its
    // leave button): it closes at the loop's next turn, once the click's
    // handling is over, not while the window still dispatches it.
    cx.app.dispatcher()->post([request](gui::App& app) { close_stage(request, app); });
    return true;
}

} // namespace sevo_app::ui::popout
