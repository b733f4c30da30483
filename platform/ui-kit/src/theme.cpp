/*
 * Answers theme queries from the app's ThemeState global and lets core_kit bring that state up to
 * date. sync_theme passes a short-lived AppHost to core_kit::sync_kit, and the host's overrides
 * write the theme's derived colours, resolved fonts and base metrics into the state. Asking the
 * host for a changeable theme also counts a change and schedules a call to the observers.
 * ThemeState has to be set before any of this runs, while the observer list is created on first
 * use.
 */
#include "kit/theme.hpp"

#include <gui/window.hpp>

#include <algorithm>
#include <memory>
#include <vector>

namespace kit {

namespace {

struct Observers {
    struct Entry {
        std::function<void(gui::App&)> fn;
        // Lets a pass already under way skip an observer that was dropped after the list was
        // copied.
        bool active = true;
    };
    std::vector<std::shared_ptr<Entry>> list;
};

ThemeState& state(gui::App& app) {
    return app.global<ThemeState>();
}

Observers& observers(gui::App& app) {
    if (!app.has_global<Observers>())
        app.set_global(Observers{});
    return app.global<Observers>();
}

// The first of the families the text system knows, else the generic one.
std::string resolve(gui::App& app, const std::string& wanted, std::vector<std::string> fallbacks,
                    const std::string& generic) {
    auto known = app.text_system().families();
    auto has = [&](const std::string& f) {
        return std::find(known.begin(), known.end(), f) != known.end();
    };
    if (has(wanted))
        return wanted;
    for (auto& f : fallbacks)
        if (has(f))
            return f;
    return generic;
}

class AppHost : public core_kit::KitHost {
public:
    explicit AppHost(gui::App& app) : app_(app) {}

    core_kit::KitTheme& theme_for_change() override {
        ++state(app_).changes;
        // Observers hear of the change once the current update has ended.
        app_.defer([](gui::App& a) {
            // Works on a copy, since a handler may add or drop observers and so alter the list
            // during the loop; one added now waits for the next pass. The lambda captures no host,
            // because sync_theme's AppHost is gone by the time it runs.
            auto list = observers(a).list;
            for (auto& e : list)
                if (e->active)
                    e->fn(a);
        });
        return state(app_).theme;
    }
    void reconcile(const core_kit::KitColors& now, const core_kit::KitColors&,
                   const core_kit::KitTheme&) override {
        // Reads only the present colours, so all four values are computed anew on each call.
        Derived& d = state(app_).derived;
        // Whole: a ring let through half reaches less than 3:1 against a
        // dark surface (the call's stage).
        d.focus_ring = col(now.ring);
        d.disabled_foreground = col(now.muted_foreground).opacity(0.7f);
        d.chip = col(now.secondary.background);
        d.shadow = col(now.overlay).opacity(0.5f);
    }
    void resolve_ui_font() override {
        Base& b = state(app_).base;
        // Only the base gets the resolved name; the theme keeps the wanted one, so a later call
        // starts from the wish again.
        b.font_family = resolve(app_, state(app_).theme.font_family,
                                {"Cantarell", "Inter", "Noto Sans", "DejaVu Sans"}, "Sans");
    }
    void resolve_mono_font() override {
        Base& b = state(app_).base;
        b.mono_font_family =
            resolve(app_, state(app_).theme.mono_font_family,
                    {"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono"}, "Monospace");
    }
    void rederive_base() override {
        const core_kit::KitTheme& t = state(app_).theme;
        Base& b = state(app_).base;
        b.font_size = t.font_size;
        b.mono_font_size = t.mono_font_size;
        // Rounds to a whole pixel: a font size of 13 gives 18.85, plus 0.5 is 19.35, cut to 19.
        b.line_height = float(int(t.font_size * 1.45f + 0.5f));
        b.radius = t.radius;
        b.radius_lg = t.radius_lg;
        b.shadow = t.shadow;
    }
    void refresh_windows() override { app_.refresh(); }

private:
    gui::App& app_;
};

} // namespace

gui::Hsla col(core_kit::Hsla c) {
    return {c.h, c.s, c.l, c.a};
}

const core_kit::KitTheme& theme(gui::App& app) {
    return state(app).theme;
}
const core_kit::KitColors& colors(gui::App& app) {
    return state(app).theme.colors;
}
const Derived& derived(gui::App& app) {
    return state(app).derived;
}
const Base& base(gui::App& app) {
    return state(app).base;
}
uint64_t theme_changes(gui::App& app) {
    return state(app).changes;
}

void sync_theme(gui::App& app) {
    AppHost host(app);
    core_kit::sync_kit(host);
}

gui::Subscription observe_theme(gui::App& app, std::function<void(gui::App&)> handler) {
    auto entry = std::make_shared<Observers::Entry>(Observers::Entry{std::move(handler)});
    observers(app).list.push_back(entry);
    gui::App* a = &app;
    return gui::Subscription([a, entry] {
        // Cleared before the erase, because a running pass may hold its own copy of the list.
        entry->active = false;
        if (auto* o = a->try_global<Observers>())
            o->list.erase(std::remove(o->list.begin(), o->list.end(), entry), o->list.end());
    });
}

float scaled(float pixels) {
    // SCALE acts as a percentage: at 125, 8 pixels would become 10. Converting it to float first
    // avoids an integer division.
    return pixels * float(core_kit::SCALE) / 100.f;
}

} // namespace kit
