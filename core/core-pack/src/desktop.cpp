#include "core_pack/desktop.hpp"

#include <cstdlib>
#include <system_error>

namespace core_pack::desktop {

namespace {

// A variable that names an absolute path: an empty or relative one would
// put the data wherever the program was started.
const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v == '/' ? v : nullptr;
}

std::filesystem::path base() {
    if (const char* v = env("LOCALAPPDATA"))
        return v;
    if (const char* v = env("XDG_DATA_HOME"))
        return v;
    if (const char* v = env("HOME"))
        return std::filesystem::path(v) / ".local" / "share";
    std::error_code ec;
    auto tmp = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : tmp;
}

} // namespace

std::filesystem::path Desktop::folder(std::string_view product) {
    return data(product) / "update";
}

std::filesystem::path Desktop::data(std::string_view product) {
    return base() / std::string(product);
}

} // namespace core_pack::desktop
