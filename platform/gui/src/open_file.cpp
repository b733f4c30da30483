#include "gui/platform.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "core_telemetry/log.hpp"

extern char **environ;

namespace gui {

bool open_with_desktop(const std::string &target, std::function<void(int)> ended) {
    std::string program = "xdg-open";
    // One argument of its own: no shell reads it.
    std::string argument = target;
    char *argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    // The opener hands the file on and ends; nobody waits for it but the
    // child must not stay a zombie.
    detail::spawn_worker([pid, ended = std::move(ended)] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (ended)
            ended(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    });
    return true;
}

void Platform::open_file(const std::filesystem::path &path, std::function<void(FileOpened)> done) {
    // The opener's own word for "no program opens this kind" is 3 (a tool it
    // needs is not there); any other failure is its 1, 2 or 4.
    auto ended = [done](int status) {
        if (done)
            done(status == 0 ? FileOpened::Yes : status == 3 ? FileOpened::NoProgram
                                                             : FileOpened::Failed);
    };
    if (!open_with_desktop(path.string(), std::move(ended))) {
        SEVO_WARN("ui", "the desktop's opener could not be started");
        if (done)
            done(FileOpened::NoOpener);
    }
}

void App::open_file(const std::filesystem::path &path, std::function<void(FileOpened, App &)> done) {
    // A relative path would depend on the working folder, and one beginning
    // with "-" would read as an option of the opener.
    if (!path.is_absolute()) {
        SEVO_WARN("ui", "refused to open a file that is not given by its whole path");
        return;
    }
    std::function<void(FileOpened)> told;
    if (done)
        told = [dispatcher = dispatcher_, done = std::move(done)](FileOpened how) {
            dispatcher->post([done, how](App &app) { done(how, app); });
        };
    platform_->open_file(path, std::move(told));
}

} // namespace gui
