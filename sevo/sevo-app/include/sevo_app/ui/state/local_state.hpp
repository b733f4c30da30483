#pragma once
// Facts about this machine that take a while to gather: read by a
// background step, handed to the main window's entity afterwards.
#include "soubory/config.hpp"
#include "soubory/status.hpp"

#include <optional>

namespace sevo_app::ui {

// The file-sync agent as its files and its lock tell it.
struct SyncSnapshot {
    soubory::config::Config config;
    std::optional<soubory::status::Status> status;
    bool running = false;
    bool operator==(const SyncSnapshot&) const = default;
};

// The agent's settings, then its status, then whether it runs: reads files
// only, so it may run on any thread.
SyncSnapshot load_sync_state();

} // namespace sevo_app::ui
