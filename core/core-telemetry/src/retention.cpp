#include "core_telemetry/retention.hpp"

#include <algorithm>

#include "core_telemetry/journal.hpp"

namespace core_telemetry::retention {

std::uint64_t sweep_days(const std::filesystem::path& folder, std::string_view app,
                         std::int64_t keep_days, std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    const sys_days today = floor<days>(now);
    const std::int64_t kept = std::max<std::int64_t>(keep_days, 1);
    // Far beyond any calendar: nothing is old enough.
    if (kept > 3'000'000)
        return 0;
    const journal::Date cutoff{today - days(kept)};
    std::uint64_t gone = 0;
    for (const auto& day : journal::days(folder, app)) {
        if (day.date >= cutoff)
            break;
        std::error_code ec;
        // remove() also takes an empty folder; only files count as day files.
        if (std::filesystem::is_directory(symlink_status(day.path, ec)))
            continue;
        if (std::filesystem::remove(day.path, ec) && !ec)
            ++gone;
    }
    return gone;
}

} // namespace core_telemetry::retention
