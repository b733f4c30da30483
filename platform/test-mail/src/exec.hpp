#pragma once
// For the test servers' children: what runs between fork and exec, and
// how the parent tells what became of a child that ended.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace test_mail::detail {

// In a forked child: its standard error goes to the file, so that a server
// that ends before it has a log of its own still says why.
inline void stderr_to(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::dup2(fd, 2);
        ::close(fd);
    }
}

// "exit 89", "signal 15": how a child ended, from waitpid's status.
inline std::string ended_how(int status) {
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// How a server's child came out of its start: ready, ended (with its
// waitpid status), or still not ready when the time was up.
struct Start {
    enum class Kind { Ready, Ended, Late } kind;
    int status = 0;
};

// Waits until `ready` holds, the child ends or `until` passes, looking
// every 20 ms: at once on an idle machine, a loaded one may take its time.
inline Start await_start(pid_t pid, const std::function<bool()>& ready,
                         std::chrono::steady_clock::time_point until) {
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return {Start::Kind::Ended, status};
        if (ready())
            return {Start::Kind::Ready};
        if (std::chrono::steady_clock::now() >= until)
            return {Start::Kind::Late};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Replaces a forked child with the program args[0] and its arguments, or
// ends it with 127 when that cannot start.
[[noreturn]] inline void exec_args(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

} // namespace test_mail::detail
