// The init routine and the start roads.
#include "durad_ui/window.hpp"
#include "sevo_app/start.hpp"

#include "richtext/keys.hpp"
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/macos.hpp"
#include "sevo_app/ui/window/main_window.hpp"
#include "sevo_app/vstup/vstup.hpp"
#include "start_font.hpp"

#include "core_telemetry/log.hpp"
#include "kit/kit.hpp"
#include "gui/app.hpp"

#include <atomic>
#include <memory>

namespace sevo_app {

namespace {

constexpr const char* kInitTarget = "sevo_app";

// What the two tasks of the stored-session road share.
struct Race {
    std::atomic<bool> done{false};
    std::optional<gui::WindowId> signin; // touched on the UI thread only
    // Shared with the sign-in window: a stored ticket that turns up after the
    // user has signed in there opens no second main window.
    std::shared_ptr<ui::MainWindowClaim> main = std::make_shared<ui::MainWindowClaim>();
};

void stored_session_road(gui::App& app, const main::Start& start, const Roads& roads) {
    auto race = std::make_shared<Race>();
    const std::string server = start.server;
    const std::optional<std::string> join = start.join;

    // Pause task: the sign-in window shows when the lookup is slow.
    auto sign_in_fallback = [race, server, join, open = roads.open_sign_in](gui::App& a) {
        // A quit while the lookup runs ends the program: a window
        // opened now would outlive the loop it belongs to.
        if (race->done.load() || a.quitting())
            return;
        race->signin = open(a, server, join, race->main);
    };
    app.timer(roads.pause, std::move(sign_in_fallback)).detach();

    // Session task: the lookup on a worker, then one window.
    auto open_stored_session = [race, server, join, roads](std::optional<main::Session> ticket, gui::App& a) {
        race->done.store(true);
        // As above: no window is opened into a program on its way out.
        if (a.quitting())
            return;
        auto shown = std::exchange(race->signin, std::nullopt);
        if (!ticket) {
            if (!shown)
                roads.open_sign_in(a, server, join, race->main);
            return;
        }
        // The sign-in window got there first: its main window stands,
        // and it has closed or is closing itself.
        if (!race->main->take())
            return;
        roads.open_main(a, server, *ticket, join);
        // A sign-in window the user already closed is simply gone.
        if (shown)
            a.close_window(*shown);
    };
    app.background<std::optional<main::Session>>([lookup = roads.take_ticket, server] { return lookup(server); },
                                                 std::move(open_stored_session))
        .detach();
}

} // namespace

void take_road(gui::App& app, const main::Start& start, Roads roads) {
    if (start.token) {
        roads.open_main(app, start.server, *start.token, start.join);
        return;
    }
    stored_session_road(app, start, roads);
}

Roads app_roads() {
    Roads roads;
    roads.open_main = [](gui::App& app, const std::string& server, const main::Session& session,
                         std::optional<std::string> join) {
        ui::open_main_window(app, server, session, std::move(join));
    };
    roads.open_sign_in =
        [](gui::App& app, const std::string& server, std::optional<std::string> join,
           std::shared_ptr<ui::MainWindowClaim> claim) -> std::optional<gui::WindowId> {
        auto window = vstup::open_window(app, server, std::move(join), std::move(claim));
        if (!window) {
            SEVO_WARN(kInitTarget, "the sign-in window did not open",
                      {{"error", window.error().text()}});
            return std::nullopt;
        }
        return *window;
    };
    roads.take_ticket = [](const std::string& server) { return main::take_ticket(server); };
    return roads;
}

void init(main::Start start, gui::App& app) {
    kit::init(app);
    register_actions(app);
    // The rich-text editor's keys go before the app's own, then the mail
    // window's actions and keys (with the mail runtime).
    richtext::keys::bind(app);
    durad_ui::window::init(app);
    if (auto family = app.add_font(fonts::mono_regular()); !family)
        SEVO_WARN(kInitTarget, "písmo se nenačetlo");
    keymap::bind(app);
    macos::menus(app);
    take_road(app, start, app_roads());
}

} // namespace sevo_app
