#pragma once
// The updater's record of the desktop app it updates.
#include <filesystem>
#include <string_view>

namespace core_pack::desktop {

struct Desktop {
    // The updater's working folder, base/<product>/"update": base is
    // LOCALAPPDATA when set, else XDG_DATA_HOME, else HOME/.local/share,
    // else the system's temporary folder. Creates nothing.
    static std::filesystem::path folder(std::string_view product);
};

} // namespace core_pack::desktop
