#pragma once
// The main window's entity in a headless window, free of any test framework so
// that the tests' harness and the benchmarks share it.
#include "durad_ui/window.hpp"
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "test_peer/support.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>

#include <optional>
#include <string>
#include <vector>

namespace sevo_app_testing {

// A configuration folder of the window's own, so that no preference file of
// the user's is read or written, and a data folder for the mail cache.
struct ConfigHome {
    test_peer::TempDir config;
    test_peer::EnvGuard env;
    ConfigHome() {
        env.unset("APPDATA");
        env.unset("LOCALAPPDATA");
        env.set("XDG_CONFIG_HOME", config.path().string());
        env.set("XDG_RUNTIME_DIR", config.path().string());
        env.set("XDG_DATA_HOME", (config.path() / "data").string());
    }
};

// A server nobody listens on.
inline constexpr const char* kNoServer = "http://127.0.0.1:9";

struct HeadlessWindow : ConfigHome {
    gui::TestApp t;
    std::optional<gui::TestWindow> w;
    gui::Entity<sevo_app::ui::Sevo> entity;

    // Without `workers` the entity's requests stay on its channel and `server`
    // need not listen.
    HeadlessWindow(const std::string& server, const std::string& person,
                   const std::optional<std::string>& ticket,
                   const std::optional<sevo_app::ui::WindowPrefs>& prefs, gui::Size size,
                   bool workers) {
        using sevo_app::ui::Sevo;
        kit::init(t.app());
        sevo_app::register_actions(t.app());
        // The mail runtime and keys, as the app's start makes them.
        durad_ui::window::init(t.app());
        sevo_app::keymap::bind(t.app());
        w.emplace(t.open_window<Sevo>(size, [&](gui::Window&, gui::Context<Sevo>& cx) {
            return Sevo(server, person, ticket, prefs, cx, workers);
        }));
        entity = *std::static_pointer_cast<gui::Entity<Sevo>>(w->window().root_holder());
    }
    // Without workers, signed in with a ticket that no server checks.
    explicit HeadlessWindow(gui::Size size = {1340, 880})
        : HeadlessWindow(kNoServer, "Jana", std::string("t"), std::nullopt, size, false) {}
    const sevo_app::ui::Sevo& s() { return entity.read(t.app()); }
    // Hands the entity a reply as its reply pump would, without running what
    // that set off.
    void apply(sevo_app::net::Reply r) {
        entity.update(t.app(), [&](sevo_app::ui::Sevo& s, gui::Context<sevo_app::ui::Sevo>& cx) {
            s.apply_reply(std::move(r), cx);
        });
    }
    // Takes what the entity queued for the workers.
    std::vector<sevo_app::net::Request> drain() {
        std::vector<sevo_app::net::Request> out;
        while (auto r = s().session.requests->try_recv())
            out.push_back(std::move(*r));
        return out;
    }
};

} // namespace sevo_app_testing
