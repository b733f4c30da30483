#pragma once
// flock(1) holding the file-sync agent's lock, as a running agent holds it,
// for the tests of what the app shows of the agent.
#include "soubory/status.hpp"
#include "test_peer/deadline.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

extern char** environ;

namespace held_lock {

using namespace std::chrono_literals;

// flock(1) holding a file's lock until its input closes, as an agent holds
// its own.
struct HeldLock {
    pid_t pid = -1;
    int input = -1;
    explicit HeldLock(const std::filesystem::path& file) {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::string path = file.string();
        // -o: the command does not inherit the lock; flock keeps it.
        char* argv[] = {const_cast<char*>("flock"), const_cast<char*>("-o"), path.data(),
                        const_cast<char*>("cat"), nullptr};
        if (posix_spawnp(&pid, "flock", &actions, nullptr, argv, environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[0]);
        input = fds[1];
        // flock may start late on a busy machine.
        if (pid > 0)
            (void)test_peer::eventually([&] { return soubory::status::Instance::running_at(file); },
                                        test_peer::test_deadline(), 10ms);
    }
    void release() {
        if (input >= 0)
            ::close(std::exchange(input, -1));
        if (pid > 0)
            ::waitpid(std::exchange(pid, -1), nullptr, 0);
    }
    ~HeldLock() { release(); }
};

} // namespace held_lock
