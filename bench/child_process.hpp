#pragma once
// Running a peer or a helper as one whole child process, timed from its
// start to its end, for the benchmarks that compare whole processes.
#include "whole_file.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace bench_child {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Ran {
    bool ok = false;
    double seconds = 0;     // wall time of the whole process
    double cpu_seconds = 0; // its user and system time, all threads
    long maxrss_kib = 0;    // the child's own peak resident size
    std::string out;
};

// One child process, run without a shell; its standard output is kept when
// asked for, its standard error dropped. `env` holds NAME=value entries that
// replace or join the inherited environment; `input`, when given, is the
// file its standard input reads.
inline Ran run(const std::vector<std::string>& args, const fs::path& cwd = {},
               bool keep_output = false, const std::vector<std::string>& env = {},
               const fs::path& input = {}) {
    Ran r;
    fs::path out_file =
        fs::temp_directory_path() / ("sevo-bench-out-" + std::to_string(::getpid()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, keep_output ? out_file.c_str() : "/dev/null",
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!input.empty())
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        size_t name = eq ? size_t(eq - *e) + 1 : std::strlen(*e);
        bool replaced = false;
        for (const auto& mine : env)
            replaced = replaced || mine.compare(0, name, *e, name) == 0;
        if (!replaced)
            envp.push_back(*e);
    }
    envp.push_back(nullptr);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return r;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return r;
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.maxrss_kib = usage.ru_maxrss;
    auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    r.cpu_seconds = secs(usage.ru_utime) + secs(usage.ru_stime);
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (keep_output) {
        r.out = whole_file(out_file);
        std::error_code ec;
        fs::remove(out_file, ec);
    }
    return r;
}

} // namespace bench_child
