#pragma once
// Whether this process has a session bus to reach: without one GIO would
// start one of its own through a helper program.
#include <filesystem>

#include "core_base/env.hpp"

namespace notify::detail {

inline bool session_bus_known() {
    if (const auto address = core_base::env::get("DBUS_SESSION_BUS_ADDRESS"); address && !address->empty())
        return true;
    const auto runtime = core_base::env::get("XDG_RUNTIME_DIR");
    std::error_code ec;
    return runtime && !runtime->empty() && std::filesystem::exists(std::filesystem::path(*runtime) / "bus", ec);
}

} // namespace notify::detail
