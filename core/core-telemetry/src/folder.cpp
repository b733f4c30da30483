/*
 * Creates a folder after its missing parents, recursing upwards until it meets an existing
 * directory or an empty path.
 */
#include "folder.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace core_telemetry::folder {

std::error_code make_private(const std::filesystem::path& folder) {
    std::error_code ec;
    if (folder.empty() || std::filesystem::is_directory(folder, ec))
        return {};
    auto parent = folder.parent_path();
    if (!parent.empty() && parent != folder)
        if (auto e = make_private(parent))
            return e;
    // EEXIST is let through, since another process may have just made the folder; the check below
    // still refuses a plain file of that name.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::error_code(errno, std::generic_category());
    if (!std::filesystem::is_directory(folder, ec))
        return ec ? ec : std::make_error_code(std::errc::not_a_directory);
    return {};
}

} // namespace core_telemetry::folder
