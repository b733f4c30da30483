#include "sevo_app/ui/main_window.hpp"

#include <ui/div.hpp>
#include <ui/window.hpp>

namespace sevo_app::ui {

namespace {

struct MainRoot {
    ::ui::AnyElement render(::ui::Window &, ::ui::Context<MainRoot> &) {
        return ::ui::AnyElement(::ui::div().id("sevo").size_full());
    }
};

} // namespace

void open_main_window(::ui::App &app, const std::string &server,
                      const soubory::sign_in::DeviceTicket &ticket,
                      std::optional<std::string> join) {
    (void)server;
    (void)join;
    ::ui::WindowOptions options;
    options.title = ticket.name + " | sevo";
    (void)app.open_window<MainRoot>(options, [](::ui::Window &, ::ui::Context<MainRoot> &) {
        return MainRoot{};
    });
}

} // namespace sevo_app::ui
