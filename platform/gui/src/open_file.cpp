#include "gui/platform.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "core_telemetry/log.hpp"

extern char **environ;

namespace gui {

bool open_with_desktop(const std::string &target) {
    std::string program = "xdg-open";
    // One argument of its own: no shell reads it.
    std::string argument = target;
    char *argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    // The opener hands the file on and ends; nobody waits for it but the
    // child must not stay a zombie.
    detail::spawn_worker([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    });
    return true;
}

void Platform::open_file(const std::filesystem::path &path) {
    if (!open_with_desktop(path.string()))
        SEVO_WARN("ui", "the desktop's opener could not be started");
}

void App::open_file(const std::filesystem::path &path) {
    // A relative path would depend on the working folder, and one beginning
    // with "-" would read as an option of the opener.
    if (!path.is_absolute()) {
        SEVO_WARN("ui", "refused to open a file that is not given by its whole path");
        return;
    }
    platform_->open_file(path);
}

} // namespace gui
