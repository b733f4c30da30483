#pragma once
// A call member in a process of its own for the tests: the test call member
// program (or another program that joins) with its own config folder and
// camera file, its printed lines kept one by one; and what the tests read
// from those lines and from the sound server's sinks.
#include "capture_testing/sound_server.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace call_member {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The command line of the test call member program `program` joining the
// call at `link` as `name`, sending pictures and telling of every tenth.
inline std::vector<std::string> worker_command(const std::string& program, const std::string& link,
                                               const std::string& name, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {program, "--url", link, "--name", name, "--video", "--frames-every", "10"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// One member: a program that joins, with its own config folder and camera
// file when given, its printed lines kept one by one.
class Member {
public:
    explicit Member(std::vector<std::string> program, const fs::path& config = {}, const fs::path& camera = {}) {
        start(std::move(program), config, camera);
    }
    ~Member() {
        if (to_ >= 0)
            close(to_);
        if (pid_ > 0) {
            // The end of its input leaves the call; a worker that hangs is
            // ended.
            for (int i = 0; i < 50 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(100ms);
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable())
            reader_.join();
    }

    void say(const std::string& line) {
        const std::string text = line + "\n";
        EXPECT_EQ(write(to_, text.data(), text.size()), ssize_t(text.size()));
    }

    // The first line from `from` on that starts with `start` and passes
    // `also`, waiting at most until the test's budget is spent (a member on
    // a busy machine may print it late).
    std::optional<std::string> wait_line(const std::string& start, std::size_t from = 0,
                                         const std::function<bool(const std::string&)>& also = nullptr) {
        std::unique_lock lock(mu_);
        std::optional<std::string> found;
        cv_.wait_until(lock, test_peer::test_deadline(), [&] {
            for (std::size_t i = from; i < lines_.size(); ++i)
                if (lines_[i].rfind(start, 0) == 0 && (!also || also(lines_[i]))) {
                    found = lines_[i];
                    return true;
                }
            return false;
        });
        return found;
    }
    pid_t pid() const { return pid_; }
    std::size_t count() {
        std::lock_guard lock(mu_);
        return lines_.size();
    }
    bool any_line_has(const std::string& text) {
        std::lock_guard lock(mu_);
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    std::string all() {
        std::lock_guard lock(mu_);
        std::string s;
        for (const auto& l : lines_)
            if (l.rfind("frame", 0) != 0 && l.rfind("level", 0) != 0 && l.rfind("log", 0) != 0)
                s += l + "\n";
        return s;
    }

private:
    void start(std::vector<std::string> args, const fs::path& config, const fs::path& camera) {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        const int parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            test_peer::end_with_parent(parent, SIGKILL);
            dup2(in[0], 0);
            dup2(out[1], 1);
            if (!config.empty()) {
                setenv("XDG_CONFIG_HOME", config.c_str(), 1);
                unsetenv("APPDATA");
                setenv("SEVO_TEST_CAMERA", ("yuyv:640x480@30:" + camera.string()).c_str(), 1);
            }
            setenv("SEVO_ICE_LOOPBACK", "1", 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        reader_ = std::thread([this, fd = out[0]] {
            std::string part;
            char buf[4096];
            for (;;) {
                const ssize_t n = read(fd, buf, sizeof buf);
                if (n <= 0)
                    break;
                part.append(buf, std::size_t(n));
                for (std::size_t nl; (nl = part.find('\n')) != std::string::npos; part.erase(0, nl + 1)) {
                    std::lock_guard lock(mu_);
                    lines_.push_back(part.substr(0, nl));
                    cv_.notify_all();
                }
            }
            close(fd);
        });
    }

    pid_t pid_ = -1;
    int to_ = -1;
    std::thread reader_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
};

// The words of a printed line.
inline std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The strongest frequency of what the sink plays for about `seconds`.
inline double peak_of(const std::string& sink, double seconds) {
    auto samples = capture_testing::parec(sink + ".monitor", seconds);
    return capture_testing::peak_frequency(samples, 48000).hz;
}

// The strongest frequency the sink plays, captured again until it lies
// within 15 Hz of `hz` or the test's budget is spent: a tone only now
// crossing the call's buffers comes in a later capture, and so does one a
// loaded machine smeared (the concealed stretch of a few dropped packets).
// Gives the last capture's peak.
inline double peak_near(const std::string& sink, double hz, double seconds) {
    double last = 0;
    (void)test_peer::eventually([&] { return std::abs((last = peak_of(sink, seconds)) - hz) < 15; },
                                test_peer::test_deadline(), std::chrono::milliseconds(0));
    return last;
}

// How loud the sink plays for about `seconds` (full scale 1).
inline double loudness_of(const std::string& sink, double seconds) {
    auto samples = capture_testing::parec(sink + ".monitor", seconds);
    return capture_testing::loudness(samples);
}

// Whether a "peers" line lists the peer.
inline bool has_peer(const std::string& peers_line, const std::string& id) {
    auto w = words(peers_line);
    return std::find(w.begin() + 1, w.end(), id) != w.end();
}

// A line test for `wait_line`: a "peers" line that lists the peer.
inline auto with(const std::string& id) {
    return [id](const std::string& l) { return has_peer(l, id); };
}

} // namespace call_member
