#pragma once
// The diagnostics archive: the build record, the journal of the last days
// and a few settings files, secrets masked, in one ZIP file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core_base/build.hpp"
#include "core_base/result.hpp"
#include "jsonkit/value.hpp"

namespace core_telemetry::diagnostics {

struct IoError {
    // The operating system's error; empty for the archive writer's own
    // failures ("i/o error", "invalid Zip archive: ...").
    std::error_code code;
    std::string message;

    std::string text() const { return message; }
};

struct Bundle {
    std::string app;                   // "sevo": names the archive, selects the day files
    std::filesystem::path journal_dir; // where the day files are
    const core_base::build::Build* build;
    // Further files: (entry name, file), in this order.
    std::vector<std::pair<std::string, std::filesystem::path>> settings;
    std::filesystem::path out_dir; // receives the archive; created when missing
    std::uint64_t days = 7;        // calendar days of journal, today included (0 counts as 1)
};

// Writes "{app}-diagnostics-{YYYYmmdd-HHMMSS}.zip" into `out_dir` and returns
// its path.
core_base::Result<std::filesystem::path, IoError> collect(const Bundle& bundle);

// The value with the values of secret-named members replaced by
// "[redacted]" and every string scrubbed; same shape otherwise.
jsonkit::Value redact(jsonkit::Value value);
// The value with every string, at any depth, scrubbed; keys and every other
// kind of value stay, and so does the order of members.
jsonkit::Value scrub_strings(jsonkit::Value value);

} // namespace core_telemetry::diagnostics
