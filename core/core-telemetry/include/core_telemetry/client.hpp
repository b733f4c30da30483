#pragma once
// The app's entry to telemetry: the journal with its filter, the retention
// sweep and the panic hook, started once per process.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core_base/panic.hpp"
#include "core_base/result.hpp"
#include "core_telemetry/journal.hpp"
#include "core_telemetry/telemetry.hpp"

namespace core_telemetry::client {

struct Options {
    std::string app;              // "sevo"
    std::filesystem::path folder; // the app's data folder; the journal goes into "logs"
    std::string level;            // the filter when the environment gives none ("info")
    std::int64_t keep_days = 14;
};

core_base::Result<Telemetry, StartError> init(Options options);

// Installs the panic hook over the one in place; it also records fatal
// signals and std::terminate the same way.
void panic_hook(journal::Sink sink);

// What the hook does before the previous hook runs: emits "the program
// panicked" with the panic's text, place, thread and backtrace, and waits
// for the journal unless this is the journal's own thread.
void record_panic(const core_base::PanicInfo& info, const journal::Sink& sink);

} // namespace core_telemetry::client
