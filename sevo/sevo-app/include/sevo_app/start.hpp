#pragma once
// The application's init routine and the roads it takes into the app: the
// main window at once for a token given at start, else a stored session
// looked up while a short pause runs, else the sign-in window.
#include "sevo_app/main.hpp"

#include "gui/forward.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace gui {
class App;
} // namespace gui

namespace sevo_app {

namespace ui {
class MainWindowClaim;
} // namespace ui

// The app's own data folder (the journal, diagnostics): "sevo" beside the
// updater's working folder. Creates nothing.
std::filesystem::path data_folder();

// The windows a road opens and the lookup it makes; the init routine gives
// the app's own, tests give stand-ins.
struct Roads {
    std::function<void(gui::App&, const std::string& server, const main::Session&,
                       std::optional<std::string> join)>
        open_main;
    // The sign-in window's handle, or nothing when it could not open. The
    // window signs in only if it can take `claim`, which the stored-session
    // road holds too.
    std::function<std::optional<gui::WindowId>(gui::App&, const std::string& server,
                                                std::optional<std::string> join,
                                                std::shared_ptr<ui::MainWindowClaim> claim)>
        open_sign_in;
    // Runs on a background worker.
    std::function<std::optional<main::Session>(const std::string& server)> take_ticket;
    // How long the stored-session lookup may take before the sign-in window shows.
    std::chrono::milliseconds pause{400};
};

// Takes the road for the start record. The stored-session road leaves two
// tasks running; a quit while they wait ends them without a window.
void take_road(gui::App& app, const main::Start& start, Roads roads);

// The app's roads.
Roads app_roads();

// Sets up the UI side of the app (view kit, font, key map, menus) and takes
// the road. Runs once, on the UI thread, when the platform is up.
void init(main::Start start, gui::App& app);

} // namespace sevo_app
