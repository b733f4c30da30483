#pragma once
// Opening the main window for a signed-in session.
#include "sevo_app/ui/namespace.hpp"
#include "soubory/sign_in.hpp"

#include <optional>
#include <string>

namespace sevo_app::ui {

// Opens the main window signed in to `server` with `ticket`; `join` is the
// pass-through argument of the start. For now the window is empty; it is
// titled with the signed-in name.
void open_main_window(::ui::App& app, const std::string& server,
                      const soubory::sign_in::DeviceTicket& ticket,
                      std::optional<std::string> join);

} // namespace sevo_app::ui
