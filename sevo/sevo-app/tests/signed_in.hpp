#pragma once
// A signed-in main window against the loopback team server, with the view
// kit, the actions, the editor keys and the key map bound and the DejaVu
// faces added: the set-up of the tests that type into the main window.
#include "sevo_app/actions.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/ui/window/front.hpp"
#include "sevo_app/ui/window/main_window.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include "richtext/keys.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"
#include "test_team/team_server.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace signed_in {

inline std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct SignedIn {
    test_peer::TempDir config;
    test_peer::EnvGuard env;
    test_team::TeamServer server;
    gui::TestApp t;
    std::optional<gui::TestWindow> main;

    static test_team::Options options(const char* domains) {
        test_team::Options o;
        o.domains = domains;
        return o;
    }
    // `domains` is the server's domain list; `tz`, when given, the zone.
    explicit SignedIn(const char* domains, const char* tz = nullptr) : server(options(domains)) {
        env.unset("APPDATA");
        if (tz)
            env.set("TZ", tz);
        env.set("XDG_CONFIG_HOME", config.path().string());
        env.set("XDG_RUNTIME_DIR", config.path().string());
        kit::init(t.app());
        t.app().set_asset_source(&sevo_app::assets::Icons::source);
        sevo_app::register_actions(t.app());
        richtext::keys::bind(t.app());
        sevo_app::keymap::bind(t.app());
        for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"})
            (void)t.app().add_font(
                file_bytes(std::string("/usr/share/fonts/truetype/dejavu/") + f));
        test_peer::take_warnings();
        sevo_app::ui::open_main_window(t.app(), server.base_url(),
                                       {server.issue_ticket(), server.options().account.name},
                                       std::nullopt);
        main.emplace(t, *sevo_app::ui::remembered_main_window());
        t.run_until_parked();
        EXPECT_TRUE(t.run_until([&] { return s().me.has_value(); }, std::chrono::seconds(5)));
    }
    ~SignedIn() { test_peer::take_warnings(); }

    gui::Entity<sevo_app::ui::Sevo> entity() {
        return *std::static_pointer_cast<gui::Entity<sevo_app::ui::Sevo>>(
            main->window().root_holder());
    }
    const sevo_app::ui::Sevo& s() { return entity().read(t.app()); }
};

} // namespace signed_in
