#pragma once
// The main window's entity in a headless window without workers, for the
// benchmarks that draw it or feed it replies by hand.
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "test_peer/support.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>

#include <optional>

struct SevoWindow {
    test_peer::TempDir config;
    test_peer::EnvGuard env;
    gui::TestApp t;
    std::optional<gui::TestWindow> w;
    gui::Entity<sevo_app::ui::Sevo> entity;

    SevoWindow() {
        using sevo_app::ui::Sevo;
        env.set("XDG_CONFIG_HOME", config.path().string());
        kit::init(t.app());
        sevo_app::register_actions(t.app());
        sevo_app::keymap::bind(t.app());
        w.emplace(t.open_window<Sevo>({1340, 880}, [](gui::Window&, gui::Context<Sevo>& cx) {
            return Sevo("http://127.0.0.1:9", "Jana", std::string("t"), std::nullopt, cx, false);
        }));
        entity = *std::static_pointer_cast<gui::Entity<Sevo>>(w->window().root_holder());
    }
    void apply(sevo_app::net::Reply r) {
        entity.update(t.app(), [&](sevo_app::ui::Sevo& s, gui::Context<sevo_app::ui::Sevo>& cx) {
            s.apply_reply(std::move(r), cx);
        });
    }
    // Drops what the entity queued for the absent workers.
    void drain() {
        auto requests = entity.read(t.app()).session.requests;
        while (requests->try_recv()) {
        }
    }
};
