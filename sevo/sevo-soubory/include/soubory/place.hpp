#pragma once
// Folders shared with the file-sync agent, and the short clock text.
#include <cstdint>
#include <filesystem>
#include <string>

namespace soubory::place {

// The agent's configuration folder ("sevo" under APPDATA, XDG_CONFIG_HOME,
// HOME/.config or the temporary folder, the first that is set); made with
// mode 0700 when missing (an existing one loses the rights of group and
// others), returned even when that fails.
std::filesystem::path dir();

// The default folder for library folders ("sevo" under USERPROFILE, HOME or
// the temporary folder); not created.
std::filesystem::path default_root();

// "H:MM" of the moment in the local offset in effect at that moment (UTC
// when it cannot be read or is absurd); moments outside the years
// -9999..9999 read as the epoch.
std::string clock(std::int64_t secs);

} // namespace soubory::place
