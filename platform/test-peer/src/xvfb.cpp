#include "test_peer/xvfb.hpp"

#include "test_peer/support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace test_peer {

bool start_xvfb(const std::string& xvfb, const std::string& screen, pid_t& pid,
                std::string& display, const std::vector<std::string>& extra,
                const std::filesystem::path& log) {
    pid = -1;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const std::string fd = std::to_string(fds[1]);
    // No reset when the last client leaves: a test's first look at the
    // display (a connection opened and closed) would otherwise have the
    // server reset just as the program under test connects.
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen,
                                     "-nolisten", "tcp", "-noreset"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t test = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        end_with_parent(test, SIGTERM);
        close(fds[0]);
        const int err = log.empty() ? ::open("/dev/null", O_WRONLY)
                                    : ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0)
            dup2(err, 2);
        execv(xvfb.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    // A loaded machine may take long to start it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break; // it gave up
        number.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    pid = child;
    if (number.find('\n') == std::string::npos) {
        stop_xvfb(pid);
        return false;
    }
    display = ":" + number.substr(0, number.find('\n'));
    return true;
}

void stop_xvfb(pid_t& pid) {
    end_child(pid);
    pid = -1;
}

} // namespace test_peer
