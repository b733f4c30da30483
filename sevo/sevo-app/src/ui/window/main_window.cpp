#include "sevo_app/ui/window/main_window.hpp"

#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/release/updates.hpp"

#include "core_base/panic.hpp"
#include "core_kit/kit_theme.hpp"
#include "core_kit/theme.hpp"
#include "sevo_app/ui/window/front.hpp"
#include "sevo_app/ui/state/outbox.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "gui/window.hpp"
#include "core_base/timeline.hpp"

#include <algorithm>
#include <vector>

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
                                const std::vector<gui::Monitor>& displays) {
    if (prefs) {
        const gui::Point title_bar{float(prefs->x + 40), float(prefs->y + 10)};
        for (const gui::Monitor& d : displays)
            if (d.bounds.contains(title_bar))
                return {{float(prefs->x), float(prefs->y)}, {float(prefs->w), float(prefs->h)}};
    }
    if (displays.empty())
        return {{0, 0}, {1340, 880}};
    const gui::Bounds& d = displays.front().bounds;
    const gui::Size size{std::min(d.size.width * 0.95f, 1340.0f),
                         std::min(d.size.height * 0.90f, 880.0f)};
    // Centred on the display, and clear of the desktop's panels.
    return gui::inside_work_area({{d.origin.x + (d.size.width - size.width) / 2,
                                   d.origin.y + (d.size.height - size.height) / 2},
                                  size},
                                 displays);
}

void open_main_window(gui::App& app, const std::string& server,
                      const soubory::sign_in::DeviceTicket& ticket,
                      std::optional<std::string> join) {
    SEVO_STAMP("main: open");
    const core_pack::desktop::Desktop updates = release::setup(server);
    const auto prefs = read_prefs(ticket.name);
    apply_window_prefs(prefs);
    app.set_ui_scale(float(core_kit::SCALE));

    std::vector<gui::Monitor> displays = app.displays();
    std::erase_if(displays, [](const gui::Monitor& d) { return d.bounds.empty(); });
    gui::WindowOptions options;
    // The user's name, then the program's name as its executable is called:
    // every frame titles the window "{who} | sevo" (with the unread count in
    // front), so opening it as "| Sevo" would only flip the word on the
    // first frame.
    options.title = ticket.name + " | sevo";
    options.bounds = main_window_bounds(prefs, displays);
    // The window stands where it was left, or centred, not where a window
    // manager's placement would put it.
    options.keep_place = true;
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
    // The window's preferences are written when the application quits, every
    // draft changed since the last save goes to the server (the worker sends
    // what is queued before the process ends), and a staged update is handed
    // over on the way out.
    const std::string who = ticket.name;
    app.on_quit([id, who, updates](gui::App& a) {
        if (gui::Window* window = a.window(id)) {
            auto holder = std::static_pointer_cast<gui::Entity<Sevo>>(window->root_holder());
            if (holder) {
                Sevo::save_prefs(who, holder->read(a).current_prefs(window));
                holder->update(a, [](Sevo& s, gui::Context<Sevo>& cx) {
                    s.flush_drafts(cx.app);
                    if (!s.session.signed_out)
                        keep_outbox(s, true);
                });
            }
        }
        release::hand_over(updates, false);
    });
}

} // namespace sevo_app::ui
