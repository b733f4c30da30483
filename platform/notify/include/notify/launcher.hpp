#pragma once
// The unread count on the application's launcher entry. Docks and panels
// that show such counts listen on the session bus for the launcher-entry
// "Update" signal naming the application's desktop file; without a session
// bus nothing is sent.
#include <cstdint>
#include <string_view>

namespace notify {

// Sends the count of the launcher entry of `desktop_id` (the desktop file's
// name, "cz.sevo.Sevo.desktop"): shown when `count` is above 0, hidden at 0.
// False when no session bus could be reached.
bool set_launcher_count(std::string_view desktop_id, std::uint64_t count);

} // namespace notify
