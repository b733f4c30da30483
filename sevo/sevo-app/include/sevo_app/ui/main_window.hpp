#pragma once
// Opening the main window for a signed-in session.
#include "sevo_app/ui/namespace.hpp"
#include "soubory/sign_in.hpp"

#include <optional>
#include <string>
#include <utility>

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

// Opens the main window signed in to `server` with `ticket`; `join` is the
// pass-through argument of the start. For now the window is empty; it is
// titled with the signed-in name.
void open_main_window(::ui::App& app, const std::string& server,
                      const soubory::sign_in::DeviceTicket& ticket,
                      std::optional<std::string> join);

} // namespace sevo_app::ui
