#pragma once
// What the real-window tests share: a private virtual display, programs
// started on it, their report lines, and another program serving the
// clipboard.
#include "test_peer/deadline.hpp"
#include "test_peer/xvfb.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <vector>
#include <unistd.h>
#include <utility>

namespace real_window {

inline std::string find_program(const char *name) {
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t i = 0;
    while (i <= dirs.size()) {
        std::size_t j = dirs.find(':', i);
        if (j == std::string::npos)
            j = dirs.size();
        std::filesystem::path candidate = std::filesystem::path(dirs.substr(i, j - i)) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        i = j + 1;
    }
    return {};
}

inline bool start_xvfb(const std::string &xvfb, pid_t &pid, std::string &display) {
    return test_peer::start_xvfb(xvfb, "1024x768x24", pid, display);
}

// A tool the test needs: missing in CI is a failure, elsewhere a reason to skip.
#define NEED_PROGRAM(path, name)                                                                   \
    std::string path = find_program(name);                                                         \
    if (path.empty()) {                                                                            \
        if (std::getenv("CI"))                                                                     \
            FAIL() << name << " is not installed (scripts/setup installs it)";                     \
        GTEST_SKIP() << name << " is not installed";                                               \
    }

struct ProbeDisplay {
    pid_t server = 0;
    std::string name;
    ~ProbeDisplay() {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }
};

// Variables set for a child over the defaults; an empty value unsets one.
using ChildEnv = std::vector<std::pair<std::string, std::string>>;

// A child on the display with its output to /dev/null, or to a pipe when `out` is given.
inline pid_t spawn_on(const ProbeDisplay &d, std::vector<std::string> argv, int *out = nullptr,
                      const ChildEnv &env = {}) {
    int fds[2] = {-1, -1};
    if (out && pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", d.name.c_str(), 1);
        setenv("GDK_BACKEND", "x11", 1);
        setenv("GSK_RENDERER", "cairo", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        // The toolkit's accessibility talks to a bus service that a busy machine
        // may start minutes late, holding the window up meanwhile; no test reads it.
        setenv("GTK_A11Y", "none", 1);
        unsetenv("GTK_IM_MODULE"); // GTK's own input method: Ctrl+Shift+U and compose
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        // Nor is the whole stack of each allocation recorded, as the test's own
        // leak check asks: the toolkit's program would run many times slower.
        unsetenv("LSAN_OPTIONS");
        for (const auto &[name, value] : env) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        int devnull = ::open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(out ? fds[1] : devnull, 1);
        dup2(devnull, 2);
        if (out)
            close(fds[0]);
        std::vector<char *> args;
        for (auto &a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    if (out) {
        close(fds[1]);
        *out = fds[0];
    }
    return pid;
}

inline void stop_child(pid_t &pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }
}

// Runs a tool on the display to its end; gives its output.
inline std::string run_on(const ProbeDisplay &d, std::vector<std::string> argv,
                          const ChildEnv &env = {}) {
    int out = -1;
    pid_t pid = spawn_on(d, std::move(argv), &out, env);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(out, buf, sizeof buf)) > 0)
        text.append(buf, std::size_t(n));
    close(out);
    waitpid(pid, nullptr, 0);
    return text;
}

// The probe's report lines, read as they come.
class ProbeProgram {
public:
    // The program with its arguments; platform/gui's probe by default.
    explicit ProbeProgram(const ProbeDisplay &d, std::vector<std::string> argv = {})
        : pid_(spawn_on(d, argv.empty() ? std::vector<std::string>{std::getenv("GUI_PROBE_PATH")}
                                        : std::move(argv),
                        &out_)) {}
    ~ProbeProgram() {
        stop_child(pid_);
        if (out_ >= 0)
            close(out_);
    }
    // Reads lines until one equal to `line` or starting with it (when `prefix`),
    // up to `limit` (by default what is left of the test's budget: a busy
    // machine may run the probe late); gives every line read, that one last,
    // or nothing on time-out.
    std::optional<std::vector<std::string>>
    until(std::string_view line, bool prefix = false,
          std::chrono::milliseconds limit = test_peer::time_left()) {
        return until_match(
            [&](const std::string &l) { return l == line || (prefix && l.rfind(line, 0) == 0); },
            limit);
    }
    // The same, up to the first line that `wanted` accepts.
    template <class F>
    std::optional<std::vector<std::string>>
    until_match(F &&wanted, std::chrono::milliseconds limit = test_peer::time_left()) {
        std::vector<std::string> seen;
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                seen.push_back(buffer_.substr(0, nl));
                buffer_.erase(0, nl + 1);
                const std::string &l = seen.back();
                if (wanted(l))
                    return seen;
                continue;
            }
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[4096];
                ssize_t n = read(out_, buf, sizeof buf);
                if (n <= 0)
                    break;
                buffer_.append(buf, std::size_t(n));
            }
        }
        for (auto &l : seen)
            std::fprintf(stderr, "probe: %s\n", l.c_str());
        return std::nullopt;
    }
    pid_t pid() const { return pid_; }
    // Its exit code once it ends (within the test's budget); -2 if it runs on.
    int wait_exit() {
        int status = 0, code = -2;
        (void)test_peer::eventually([&] {
            if (waitpid(pid_, &status, WNOHANG) != pid_)
                return false;
            pid_ = 0;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        });
        return code;
    }

private:
    int out_ = -1;
    pid_t pid_;
    std::string buffer_;
};

// Another program owning the clipboard with one type: xclip in the foreground.
struct ServedClipboard {
    pid_t pid = 0;
    ServedClipboard(const ProbeDisplay &d, const std::string &xclip, const std::string &type,
                    const std::string &file) {
        pid = spawn_on(d, {xclip, "-selection", "clipboard", "-quiet", "-t", type, "-i", file});
        // Only xclip offers just this one type: the program under test may
        // still own the clipboard with this type among others.
        const std::string served = "TARGETS\n" + type + "\n";
        (void)test_peer::eventually([&] {
            return run_on(d, {xclip, "-selection", "clipboard", "-o", "-t", "TARGETS"}) == served;
        });
    }
    ~ServedClipboard() { stop_child(pid); }
};

inline std::string utf16le_with_mark(std::u16string_view s) {
    std::string out("\xFF\xFE", 2);
    for (char16_t c : s) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}


} // namespace real_window
