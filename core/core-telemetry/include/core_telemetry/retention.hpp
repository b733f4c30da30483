#pragma once
// The journal keeps a bounded number of day files; old ones are swept at
// start.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace core_telemetry::retention {

// Deletes the app's day files dated before today (UTC of `now`) minus
// `keep_days` days (at least 1) and returns how many went. Never fails: a
// folder that cannot be read, or a file that cannot be deleted, is skipped.
std::uint64_t sweep_days(const std::filesystem::path& folder, std::string_view app,
                         std::int64_t keep_days, std::chrono::system_clock::time_point now);

} // namespace core_telemetry::retention
