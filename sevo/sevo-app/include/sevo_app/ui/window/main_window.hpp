#pragma once
// Opening the main window for a signed-in session.
#include "gui/forward.hpp"
#include "sevo_app/ui/state/prefs.hpp"
#include "gui/geometry.hpp"
#include "soubory/sign_in.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sevo_app::ui {

// The main window of one sign-in opens once. The sign-in window and a stored
// ticket that turns up while it shows share one of these: whichever signs in
// first takes it and opens the window, the other changes nothing. Used on the
// UI thread only.
class MainWindowClaim {
public:
    // True for the first caller only.
    bool take() { return !std::exchange(taken_, true); }
    bool taken() const { return taken_; }

private:
    bool taken_ = false;
};

// Sets the theme flags and the UI scale from the stored preferences (the
// defaults without them).
void apply_window_prefs(const std::optional<WindowPrefs>& prefs);

// Where the main window opens: the stored place when its title-bar point
// (40, 10 in from the corner) lies on one of the displays, else centred on
// the primary one (the first) at most 1340 x 880 (95 % x 90 % of a smaller
// display) and inside its work area.
gui::Bounds main_window_bounds(const std::optional<WindowPrefs>& prefs,
                                const std::vector<gui::Monitor>& displays);

// Opens the main window signed in to `server` with `ticket`, with the
// user's stored preferences; `join` is the pass-through argument of the
// start. The preferences are written back when the application quits.
void open_main_window(gui::App& app, const std::string& server,
                      const soubory::sign_in::DeviceTicket& ticket,
                      std::optional<std::string> join);

} // namespace sevo_app::ui
