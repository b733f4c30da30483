#pragma once
// Whether this process has a session bus to reach: without one GIO would
// start one of its own through a helper program.
#include <cstdlib>
#include <filesystem>

namespace notify::detail {

inline bool session_bus_known() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

} // namespace notify::detail
