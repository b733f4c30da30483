#pragma once
// The main window's entity in a headless window, for the tests of the rail:
// without workers (what it queues stays on the request channel for the test
// to read) or with the real workers against a loopback server.
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include "core_kit/kit_theme.hpp"
#include "core_kit/theme.hpp"
#include "test_peer/support.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>

#include <optional>
#include <string>
#include <vector>

namespace rail_window {

namespace net = sevo_app::net;
using sevo_app::ui::Sevo;

struct RailWindow {
    test_peer::TempDir config;
    test_peer::EnvGuard env;
    gui::TestApp t;
    std::optional<gui::TestWindow> w;
    gui::Entity<Sevo> entity;

    // `server` empty: no workers, a server nobody listens on.
    explicit RailWindow(std::string server = {}, std::string ticket = "listek",
                        gui::Size size = {1200, 800})
        : RailWindow(std::move(server), "jana", std::move(ticket), std::nullopt, size) {}
    RailWindow(std::string server, const std::string& person, std::string ticket,
               const std::optional<sevo_app::ui::WindowPrefs>& prefs, gui::Size size) {
        env.unset("APPDATA");
        env.set("XDG_CONFIG_HOME", config.path().string());
        env.set("XDG_RUNTIME_DIR", config.path().string());
        kit::init(t.app());
        sevo_app::register_actions(t.app());
        sevo_app::keymap::bind(t.app());
        const bool workers = !server.empty();
        if (!workers)
            server = "http://127.0.0.1:9";
        w.emplace(t.open_window<Sevo>(size, [&](gui::Window&, gui::Context<Sevo>& cx) {
            return Sevo(server, person, ticket, prefs, cx, workers);
        }));
        entity = *std::static_pointer_cast<gui::Entity<Sevo>>(w->window().root_holder());
        w->window().focus(s().focus);
        w->draw();
        if (!workers)
            drain();
    }
    ~RailWindow() {
        core_kit::SCALE = 100;
        core_kit::RAIL = {};
    }
    const Sevo& s() { return entity.read(t.app()); }
    template <class F> void edit(F f) {
        entity.update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) { f(s, cx); });
        t.run_until_parked();
    }
    void reply(net::Reply r) {
        edit([&](Sevo& s, gui::Context<Sevo>& cx) { s.apply_reply(std::move(r), cx); });
    }
    std::vector<net::Request> drain() {
        std::vector<net::Request> out;
        while (auto r = s().requests->try_recv())
            out.push_back(std::move(*r));
        return out;
    }
    // Draws the window again and runs what that set off.
    void draw() {
        w->draw();
        t.run_until_parked();
    }
};

} // namespace rail_window
