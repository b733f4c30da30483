#include "capture_testing/sound_server.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
    saved_env_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
    ::setenv(name, value.c_str(), 1);
}

SoundServer::SoundServer(const std::string& script) {
    std::string pattern = (fs::temp_directory_path() / "sevo-pulse-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return;
    dir_ = pattern;
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "run");
    const std::string socket = (dir_ / "run" / "native").string();
    const auto script_file = dir_ / "devices.pa";
    std::ofstream(script_file) << "load-module module-native-protocol-unix socket=" << socket
                               << " auth-anonymous=1\n"
                               << script;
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
    if (posix_spawnp(&pid_, "pulseaudio", nullptr, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    for (int i = 0; i < 500 && pid_ > 0 && !pactl("info").second; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

SoundServer::~SoundServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    for (auto it = saved_env_.rbegin(); it != saved_env_.rend(); ++it) {
        if (it->second)
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
    if (!dir_.empty()) {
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
    FILE* p = ::popen(("pactl " + args + " 2>/dev/null").c_str(), "r");
    if (!p)
        return {out, false};
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    return {out, ::pclose(p) == 0};
}

} // namespace capture_testing
