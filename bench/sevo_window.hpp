#pragma once
// The main window's entity in a headless window without workers, for the
// benchmarks that draw it or feed it replies by hand.
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/ui/sevo.hpp"
#include "test_peer/support.hpp"

#include <kit/kit.hpp>
#include <ui/headless.hpp>

#include <optional>

struct SevoWindow {
    test_peer::TempDir config;
    test_peer::EnvGuard env;
    ui::TestApp t;
    std::optional<ui::TestWindow> w;
    ui::Entity<sevo_app::ui::Sevo> entity;

    SevoWindow() {
        using sevo_app::ui::Sevo;
        env.set("XDG_CONFIG_HOME", config.path().string());
        kit::init(t.app());
        sevo_app::register_actions(t.app());
        sevo_app::keymap::bind(t.app());
        w.emplace(t.open_window<Sevo>({1340, 880}, [](ui::Window&, ui::Context<Sevo>& cx) {
            return Sevo("http://127.0.0.1:9", "Jana", std::string("t"), std::nullopt, cx, false);
        }));
        entity = *std::static_pointer_cast<ui::Entity<Sevo>>(w->window().root_holder());
    }
    void apply(sevo_app::net::Reply r) {
        entity.update(t.app(), [&](sevo_app::ui::Sevo& s, ui::Context<sevo_app::ui::Sevo>& cx) {
            s.apply_reply(std::move(r), cx);
        });
    }
    // Drops what the entity queued for the absent workers.
    void drain() {
        auto requests = entity.read(t.app()).requests;
        while (requests->try_recv()) {
        }
    }
};
