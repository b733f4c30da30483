#include "soubory/place.hpp"

#include "core_base/files.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <system_error>

namespace soubory::place {

namespace {

std::filesystem::path temp_dir() {
    std::error_code ec;
    auto p = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : p;
}

// The local offset from UTC in force at `secs`, in seconds; zero when it
// cannot be read or is 26 hours or more.
std::int64_t local_offset_at(std::int64_t secs) {
    const std::time_t at = static_cast<std::time_t>(secs);
    std::tm local{};
    if (!localtime_r(&at, &local))
        return 0;
    long off = local.tm_gmtoff;
    if (off <= -26 * 3600 || off >= 26 * 3600)
        return 0;
    return off;
}

} // namespace

std::filesystem::path dir() {
    std::filesystem::path base;
    // An empty or relative value is passed over: the folder would follow the
    // working folder, and the tightening below would take the rights of a
    // "sevo" folder of whatever the program was started beside.
    if (auto v = core_base::files::env_folder("APPDATA"))
        base = *v;
    else if (auto v = core_base::files::env_folder("XDG_CONFIG_HOME"))
        base = *v;
    else if (auto v = core_base::files::env_folder("HOME"))
        base = *v / ".config";
    else
        base = temp_dir();
    auto folder = base / "sevo";
    // The settings, the remembered server and the window places are the
    // user's alone: a folder made readable by others before is closed.
    (void)core_base::files::private_folder(folder, core_base::files::Existing::Tighten);
    return folder;
}

std::filesystem::path default_root() {
    std::filesystem::path base;
    // An empty or relative value is passed over, as for the settings folder:
    // new libraries would get their folders under whatever folder the
    // program was started in, and their files would be synced there.
    if (auto v = core_base::files::env_folder("USERPROFILE"))
        base = *v;
    else if (auto v = core_base::files::env_folder("HOME"))
        base = *v;
    else
        base = temp_dir();
    return base / "sevo";
}

std::string clock(std::int64_t secs) {
    constexpr std::int64_t kMin = -377705116800LL, kMax = 253402300799LL;
    if (secs < kMin || secs > kMax)
        secs = 0;
    // The instant's own offset: a time from across a change of summer time
    // reads as the clock showed it then, not shifted by today's offset.
    std::int64_t t = secs + local_offset_at(secs);
    std::int64_t of_day = ((t % 86400) + 86400) % 86400;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d", static_cast<int>(of_day / 3600),
                  static_cast<int>(of_day % 3600 / 60));
    return buf;
}

} // namespace soubory::place
