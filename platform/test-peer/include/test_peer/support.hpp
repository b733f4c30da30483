#pragma once
// What tests of every component share: a temporary folder removed at the
// end (or with the last of its owners, or with the program), a guard that
// sets environment variables and puts them back, whole files read and
// written in one call, the names in a folder, and another program holding a
// lock.
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_peer {

// A fresh private folder under the system's temporary folder, named after
// `prefix`, removed with everything in it when the value goes, or at the
// program's normal end (exit()) if it has not gone by then. Only the process
// that made it removes it: a child a test forked leaves its parent's alone.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "sevo-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes `bytes` to the file `name` inside the folder and gives its path.
    std::filesystem::path file(const std::string& name, std::string_view bytes) const;
    // Removes the folder with everything in it now, if this process made it.
    void remove_if_mine() const;

private:
    std::filesystem::path path_;
    int owner_; // the process that made it
};

// A TempDir shared by every copy of the pointer: removed when the last copy
// goes, or at the program's normal end while one is still held (a value kept
// for the program's life in storage that is never freed).
std::shared_ptr<const TempDir> shared_temp_dir(std::string_view prefix);
// A TempDir kept until the program ends, for what a run makes once.
const std::filesystem::path& run_temp_dir(std::string_view prefix);

// Sets (a value) or removes (no value) environment variables for the life of
// the guard; each is put back as it was, in reverse order, at the end.
class EnvGuard {
public:
    EnvGuard() = default;
    EnvGuard(std::initializer_list<std::pair<const char*, std::optional<std::string>>> vars);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);

private:
    void remember(const std::string& name);
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
// A program at `at` that writes each argument it is given on a line of
// `record` and ends well: a stand-in for a browser or the desktop's opener.
void write_recorder(const std::filesystem::path& at, const std::filesystem::path& record);
// The names of everything in the folder, sorted (none when it cannot be read).
std::vector<std::string> names_in(const std::filesystem::path& folder);

// The threads of this process now: their ids, with the name each carries.
std::map<std::string, std::string> threads_now();
// How many threads of this process now carry the name.
int threads_named(std::string_view name);

// What the SQLite shell prints (errors included) for the statements run on
// the database file: a peer that reads what the program wrote.
std::string sqlite_shell(const std::filesystem::path& db, std::string_view statements);

// What python3 printed (errors included) running the script with the
// arguments, and whether it ended well: a peer written in Python.
struct Printed {
    std::string out;
    bool ok = false;
};
Printed python(std::string_view script, const std::vector<std::string>& args);

// A browser for CORE_BROWSER, set while it lives, that only writes down the
// addresses it is started with.
class RecordingBrowser {
public:
    RecordingBrowser();
    // The addresses it was started with, in order, once at least `count`
    // came (waited for up to 120 s; fewer when they do not come).
    std::vector<std::string> opened(std::size_t count = 0) const;

private:
    TempDir dir_;
    EnvGuard env_;
};

// For a child between fork and exec: it is sent `signal` when the test's
// process ends (even by a crash), and its standard output and error no
// longer hold the test runner's pipe open. `parent` is the test's pid, as
// read before the fork. Ends the child at once when the test has gone
// already.
void end_with_parent(int parent, int signal);
// Ends a child process of the test: SIGTERM, a few seconds to end, then
// SIGKILL; reaped either way, its wait status given (-1 for no child). A
// server can take the signal just after it looked for one and then wait for
// clients that never come.
int end_child(int pid);

// Another program holding the file `lock` (flock(1), as a running program
// holds its data folder) from its start until release() or the end of this
// object; held() says whether it took it.
class LockHolder {
public:
    explicit LockHolder(const std::filesystem::path& lock);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool held() const { return pid_ > 0; }
    // Ends the other program and waits until it has ended.
    void release();

private:
    FILE* pipe_ = nullptr;
    int pid_ = 0;
};

} // namespace test_peer
