#pragma once
// The updater's record of the desktop app it updates.
#include <filesystem>
#include <string_view>

namespace core_pack::desktop {

struct Desktop {
    // The updater's working folder, base/<product>/"update": base is
    // LOCALAPPDATA when set, else XDG_DATA_HOME, else HOME/.local/share,
    // else the system's temporary folder; an empty or relative value counts
    // as unset. Creates nothing.
    static std::filesystem::path folder(std::string_view product);
    // The product's data folder, base/<product>, on the same base. Creates
    // nothing.
    static std::filesystem::path data(std::string_view product);
};

} // namespace core_pack::desktop
