#include "sevo_app/ui/window/main_window.hpp"

#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/release/updates.hpp"

#include "core_base/panic.hpp"
#include "core_kit/kit_theme.hpp"
#include "core_kit/theme.hpp"
#include "sevo_app/ui/window/front.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "gui/window.hpp"
#include "core_base/timeline.hpp"

#include <algorithm>

namespace sevo_app::ui {

void apply_window_prefs(const std::optional<WindowPrefs>& prefs) {
    const std::uint8_t scheme = prefs && prefs->scheme < 11 ? prefs->scheme : 0;
    bool dark = prefs && prefs->dark;
    if (scheme >= 1)
        dark = core_kit::PALETTES[scheme - 1].dark;
    core_kit::RAIL[1] = dark ? 1 : 0;
    core_kit::RAIL[3] = prefs && prefs->contrast ? 1 : 0;
    core_kit::RAIL[2] = scheme;
    core_kit::SCALE = !prefs || prefs->zoom == 0 ? 100 : std::clamp<std::uint32_t>(prefs->zoom, 80, 150);
}

gui::Bounds main_window_bounds(const std::optional<WindowPrefs>& prefs,
                                std::optional<gui::Bounds> display) {
    if (prefs && display) {
        const float px = prefs->x + 40, py = prefs->y + 10;
        const auto& d = *display;
        if (d.origin.x <= px && px < d.origin.x + d.size.width && d.origin.y <= py &&
            py < d.origin.y + d.size.height)
            return {{prefs->x, prefs->y}, {prefs->w, prefs->h}};
    }
    if (!display)
        return {{0, 0}, {1340, 880}};
    const gui::Size size{std::min(display->size.width * 0.95f, 1340.0f),
                          std::min(display->size.height * 0.90f, 880.0f)};
    return {{display->origin.x + (display->size.width - size.width) / 2,
             display->origin.y + (display->size.height - size.height) / 2},
            size};
}

gui::Size main_window_min_size() {
    const float k = float(core_kit::SCALE) / 100.0f;
    return {640 * k, 480 * k};
}

void open_main_window(gui::App& app, const std::string& server,
                      const soubory::sign_in::DeviceTicket& ticket,
                      std::optional<std::string> join) {
    SEVO_STAMP("main: open");
    const core_pack::desktop::Desktop updates = release::setup(server);
    const auto prefs = read_prefs(ticket.name);
    apply_window_prefs(prefs);
    app.set_ui_scale(float(core_kit::SCALE));

    const gui::Bounds display = app.primary_display_bounds();
    gui::WindowOptions options;
    options.title = ticket.name + " | sevo";
    options.min_size = main_window_min_size();
    options.bounds = main_window_bounds(
        prefs, display.size.width > 0 && display.size.height > 0 ? std::optional(display)
                                                                 : std::nullopt);
    std::optional<std::string> token;
    if (!ticket.token.empty())
        token = ticket.token;
    SEVO_STAMP("main: prefs read");
    auto opened = app.open_window<Sevo>(options, [&](gui::Window&, gui::Context<Sevo>& cx) {
        return Sevo(server, ticket.name, token, prefs, cx);
    });
    SEVO_STAMP("main: window made");
    if (!opened)
        core_base::panic("window " + opened.error().text());
    const gui::WindowId id = *opened;
    if (gui::Window* window = app.window(id)) {
        register_main_window(*window);
        auto holder = std::static_pointer_cast<gui::Entity<Sevo>>(window->root_holder());
        // A join target waits on the pre-join screen from the first frame.
        if (join)
            holder->update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
                incall::show_prejoin(s, *join, true, std::nullopt, false, 0, cx);
            });
        window->focus(holder->read(app).nav.focus);

        // An update staged by an earlier run is offered at once; the thread
        // reports the ones it brings down while the app runs.
        auto ready = std::make_shared<core_base::Channel<std::string>>();
        const bool checking = release::start_update_thread(updates, ready);
        holder->update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
            // Known before the first frame: a sign-in the server refuses at
            // once must still find the window it closes.
            s.window_sync.window_id = id;
            s.pumps.ready_update = updates.ready();
            // With no update thread nothing ever comes on the reports, and
            // no worker need wait on them for the window's life.
            if (checking)
                s.watch_updates(ready, cx);
        });
    }

    SEVO_STAMP("main: opened");
    // The window's preferences are written when the application quits, and
    // a staged update is handed over on the way out.
    const std::string who = ticket.name;
    app.on_quit([id, who, updates](gui::App& a) {
        if (gui::Window* window = a.window(id)) {
            auto holder = std::static_pointer_cast<gui::Entity<Sevo>>(window->root_holder());
            if (holder)
                Sevo::save_prefs(who, holder->read(a).current_prefs(window));
        }
        release::hand_over(updates, false);
    });
}

} // namespace sevo_app::ui
