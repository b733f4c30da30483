/*
 * Runs a private PulseAudio server as a child process and measures the sound that passes through
 * it. The constructor writes the server's script into a temporary folder, points the environment
 * there, starts the server and waits for its answer; the destructor undoes this in reverse. The
 * static methods and parec run command-line clients that find the server through that environment,
 * so they reach it only while the object lives. The analysis functions are plain arithmetic on the
 * samples parec returns.
 */
#include "capture_testing/sound_server.hpp"
#include "core_base/env.hpp"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace capture_testing {

namespace fs = std::filesystem;

void SoundServer::set_env(const char* name, const std::string& value) {
    const char* was = std::getenv(name);
    // Saved before the change; an unset variable is kept as nothing, so that it is unset again
    // rather than left empty.
    saved_env_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
    core_base::env::set(name, value.c_str());
}

SoundServer::SoundServer(const std::string& script) {
    std::string pattern = (fs::temp_directory_path() / "sevo-pulse-XXXXXX").string();
    // mkdtemp writes the final name into the pattern. On failure dir_ stays empty and pid_ stays
    // -1, so up() is false and the destructor has nothing to undo.
    if (!::mkdtemp(pattern.data()))
        return;
    dir_ = pattern;
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "run");
    const std::string socket = (dir_ / "run" / "native").string();
    const auto script_file = dir_ / "devices.pa";
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before the server starts.
    std::ofstream(script_file) << "load-module module-native-protocol-unix socket=" << socket
                               << " auth-anonymous=1\n"
                               << script;
    // Set before the spawn, because the child gets environ as it is then.
    set_env("HOME", (dir_ / "home").string());
    set_env("XDG_RUNTIME_DIR", (dir_ / "run").string());
    set_env("PULSE_SERVER", "unix:" + socket);
    // -n: none of the machine's default devices; as root it warns and runs.
    std::vector<std::string> args = {"pulseaudio",          "-n",
                                     "-F",                  script_file.string(),
                                     "--daemonize=no",      "--use-pid-file=no",
                                     "--exit-idle-time=-1", "--disallow-exit",
                                     "--log-target=file:" + (dir_ / "log").string()};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawnp returns an error number instead of setting errno, so anything but 0 is a
    // failure.
    if (posix_spawnp(&pid_, "pulseaudio", nullptr, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    // Up to 500 rounds with 10 ms of sleep: about five seconds, plus the time pactl itself takes.
    for (int i = 0; i < 500 && pid_ > 0 && !pactl("info").second; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

SoundServer::~SoundServer() {
    // The server is ended and reaped before its folder is removed.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // Backwards, so that a variable set twice would end with its oldest value.
    for (auto it = saved_env_.rbegin(); it != saved_env_.rend(); ++it) {
        if (it->second)
            core_base::env::set(it->first.c_str(), it->second->c_str());
        else
            core_base::env::unset(it->first.c_str());
    }
    if (!dir_.empty()) {
        // With an error code the removal doesn't throw, which a destructor must not do.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

bool SoundServer::up() {
    return pid_ > 0 && pactl("info").second;
}

bool SoundServer::available() {
    return ::access("/usr/bin/pulseaudio", X_OK) == 0 && ::access("/usr/bin/pactl", X_OK) == 0;
}

std::pair<std::string, bool> SoundServer::pactl(const std::string& args) {
    std::string out;
    // In the C locale: the tests read the peer's listing by its English words.
    FILE* p = ::popen(("LC_ALL=C pactl " + args + " 2>/dev/null").c_str(), "r");
    if (!p)
        return {out, false};
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    // Success needs the shell to exit with 0; the output is returned either way.
    return {out, ::pclose(p) == 0};
}

bool SoundServer::unplug(const std::string& device) {
    const auto [modules, ok] = pactl("list short modules");
    if (!ok)
        return false;
    for (std::size_t at = 0; at < modules.size();) {
        // A last line without a newline ends at the text's end; at then passes the size and the
        // loop stops.
        const auto end = std::min(modules.find('\n', at), modules.size());
        const auto line = modules.substr(at, end - at);
        // The name must be followed by a space, a tab or the line's end, so "mic" doesn't match
        // "sink_name=mic2". The line's first field, up to the tab, is the module's index.
        if (line.find("_name=" + device + " ") != std::string::npos ||
            line.find("_name=" + device + "\t") != std::string::npos || line.ends_with("_name=" + device))
            return pactl("unload-module " + line.substr(0, line.find('\t'))).second;
        at = end + 1;
    }
    return false;
}

std::vector<std::int16_t> parec(const std::string& source, double seconds,
                                const std::function<void()>& hearing) {
    // parec loses what it holds when it is stopped by a signal: it is let
    // write the samples wanted, and ends on the closed pipe after them.
    const auto bytes = 2 * std::size_t(seconds * 48000);
    // The timeout ends a recording that gets no sound: for 0.5 seconds it is 1 + 10 = 11 seconds.
    const std::string command = "timeout " + std::to_string(long(std::ceil(seconds)) + 10) + " sh -c \"parec -d '" + source +
                                "' --raw --format=s16le --rate=48000 --channels=1 --latency-msec=10 2>/dev/null"
                                " | head -c " + std::to_string(bytes) + "\"";
    std::vector<std::int16_t> out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return out;
    // Read as it comes (not in whole buffers), so that `hearing` is told
    // of the first samples when they come.
    std::vector<char> raw;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(::fileno(p), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (raw.empty() && hearing)
            hearing();
        raw.insert(raw.end(), buf, buf + n);
    }
    ::pclose(p);
    // An odd last byte is dropped: 4801 bytes give 2400 samples.
    out.resize(raw.size() / sizeof(std::int16_t));
    std::memcpy(out.data(), raw.data(), out.size() * sizeof(std::int16_t));
    return out;
}

// Goertzel's filter at each candidate: a few million steps for a second.
Peak peak_frequency(std::span<const std::int16_t> samples, std::uint32_t rate) {
    Peak best;
    if (samples.empty() || rate == 0)
        return best;
    double total = 0;
    for (const auto s : samples)
        total += double(s) * s;
    double best_power = -1;
    const double n = double(samples.size());
    // 1951 candidates, each a full pass over the samples.
    for (double f = 100; f <= 4000; f += 2) {
        const double w = 2 * M_PI * f / rate;
        const double c = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (const auto x : samples) {
            const double s0 = x + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        // Starting from -1, silence still sets a frequency, 100 Hz, but with a share of 0. On a
        // tie the lower frequency stays.
        if (power > best_power) {
            best_power = power;
            best.hz = f;
        }
    }
    // A pure tone of amplitude A gives (A n / 2)^2 at its frequency and a
    // mean power of A^2 / 2 per sample.
    best.share = total > 0 ? best_power / (n * total / 2) : 0;
    return best;
}

// Samples all at 16384 or -16384 give 0.5; no samples give 0 rather than a division by zero.
double loudness(std::span<const std::int16_t> samples) {
    if (samples.empty())
        return 0;
    double sum = 0;
    for (const auto s : samples)
        sum += (double(s) / 32768) * (double(s) / 32768);
    return std::sqrt(sum / double(samples.size()));
}

} // namespace capture_testing
