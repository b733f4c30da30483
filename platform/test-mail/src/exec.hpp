#pragma once
// For the test servers' children: what runs between fork and exec, and
// how the parent tells what became of a child that ended.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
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
