/*
 * Opens the app's main window, titled from the device ticket, and gives it a root view that draws
 * one full-size element wrapped by the menu bar helper. The window is remembered only if it
 * opened; the file-sync agent is started either way.
 */
#include "sevo_app/ui/main_window.hpp"

#include "sevo_app/agent.hpp"
#include "sevo_app/macos.hpp"
#include "sevo_app/ui/front.hpp"

#include <ui/div.hpp>
#include <ui/window.hpp>

namespace sevo_app::ui {

namespace {

// The toolkit's names carry a leading :: because within sevo_app::ui a plain ui would mean this
// namespace.
struct MainRoot {
    ::ui::AnyElement render(::ui::Window& window, ::ui::Context<MainRoot>& cx) {
        return macos::with_menu_bar(::ui::AnyElement(::ui::div().id("sevo").size_full()), window,
                                    cx.app);
    }
};

} // namespace

void open_main_window(::ui::App& app, const std::string& server,
                      const soubory::sign_in::DeviceTicket& ticket,
                      std::optional<std::string> join) {
    (void)server;
    (void)join;
    ::ui::WindowOptions options;
    options.title = ticket.name + " | sevo";
    auto window = app.open_window<MainRoot>(
        options, [](::ui::Window&, ::ui::Context<MainRoot>&) { return MainRoot{}; });
    if (window)
        remember_main_window(*window);
    // The signed-in window makes sure the file-sync agent runs.
    start_soubory();
}

} // namespace sevo_app::ui
