#pragma once
// A main UI entity without workers beside the sheet window of the small
// view tests: what it queues stays on its request channel.
#include "sevo_app/ui/state/sevo.hpp"

#include "test_peer/support.hpp"
#include "view_sheet.hpp"

#include <string>

namespace main_sheet {

struct MainSheet {
    test_peer::TempDir config;
    test_peer::EnvGuard env;
    view_sheet::Fixture f;
    gui::Entity<sevo_app::ui::Sevo> main;

    explicit MainSheet(std::string server = "http://127.0.0.1:9",
                       std::string who = "Jana Nováková") {
        env.unset("APPDATA");
        env.set("XDG_CONFIG_HOME", config.path().string());
        env.set("XDG_RUNTIME_DIR", config.path().string());
        main = f.t.app().new_entity<sevo_app::ui::Sevo>([&](gui::Context<sevo_app::ui::Sevo>& cx) {
            return sevo_app::ui::Sevo(server, who, std::nullopt, std::nullopt, cx, false);
        });
        while (s().requests->try_recv()) {
        }
    }
    const sevo_app::ui::Sevo& s() { return main.read(f.t.app()); }
    template <class F> void edit(F fn) {
        main.update(f.t.app(),
                    [&](sevo_app::ui::Sevo& s, gui::Context<sevo_app::ui::Sevo>&) { fn(s); });
    }
};

} // namespace main_sheet
