#pragma once
// Folders for the journal and the archives hold identifiers and message
// text: they are created readable by their owner only.
#include <filesystem>
#include <system_error>

namespace core_telemetry::folder {

// Creates the folder and its missing parents with mode 0700; an existing
// folder is fine.
std::error_code make_private(const std::filesystem::path& folder);

} // namespace core_telemetry::folder
