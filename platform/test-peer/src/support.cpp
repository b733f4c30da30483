#include "test_peer/support.hpp"
#include "core_base/env.hpp"
#include "core_base/thread.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace test_peer {

namespace {

// Every TempDir alive, so that the program's normal end removes those that
// never reach their end: one kept for the program's life in storage that is
// never freed, or one on the stack of a function that ends the process with
// exit() (a death test's child does). And those that have gone, removed again
// then if something put them back: a worker of the code under test that was
// still at work when its test ended (the program's end has ended them all).
// Never freed itself, so that a TempDir whose end comes later still finds it.
// A child forked by a test has a copy of the list and leaves its parent's
// folders alone.
struct LiveFolders {
    std::mutex mutex;
    std::set<const TempDir*> dirs;
    std::vector<std::shared_ptr<const TempDir>> kept;
    std::vector<std::filesystem::path> gone;
};

LiveFolders& live_folders() {
    static LiveFolders* const folders = [] {
        auto* made = new LiveFolders;
        std::atexit([] {
            LiveFolders& live = live_folders();
            std::lock_guard lock(live.mutex);
            for (const TempDir* dir : live.dirs)
                dir->remove_if_mine();
            std::error_code ec;
            for (const auto& path : live.gone)
                std::filesystem::remove_all(path, ec);
        });
        return made;
    }();
    return *folders;
}

} // namespace

TempDir::TempDir(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder could be made from " + pattern);
    path_ = pattern;
    owner_ = ::getpid();
    LiveFolders& live = live_folders();
    std::lock_guard lock(live.mutex);
    live.dirs.insert(this);
}

TempDir::~TempDir() {
    remove_if_mine();
    LiveFolders& live = live_folders();
    std::lock_guard lock(live.mutex);
    live.dirs.erase(this);
    if (::getpid() == owner_)
        live.gone.push_back(path_);
}

void TempDir::remove_if_mine() const {
    if (::getpid() != owner_)
        return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::shared_ptr<const TempDir> shared_temp_dir(std::string_view prefix) {
    return std::make_shared<const TempDir>(prefix);
}

const std::filesystem::path& run_temp_dir(std::string_view prefix) {
    auto dir = shared_temp_dir(prefix);
    LiveFolders& live = live_folders();
    std::lock_guard lock(live.mutex);
    live.kept.push_back(dir);
    return dir->path();
}

RecordingBrowser::RecordingBrowser() : dir_("sevo-browser") {
    const std::filesystem::path script = dir_.path() / "browser";
    write_recorder(script, dir_.path() / "opened");
    env_.set("CORE_BROWSER", script.string());
}

std::vector<std::string> RecordingBrowser::opened(std::size_t count) const {
    std::vector<std::string> out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        out.clear();
        std::istringstream lines(read_file(dir_.path() / "opened"));
        for (std::string line; std::getline(lines, line);)
            out.push_back(line);
        if (out.size() >= count || std::chrono::steady_clock::now() >= end)
            return out;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::filesystem::path TempDir::file(const std::string& name, std::string_view bytes) const {
    auto p = path_ / name;
    write_file(p, bytes);
    return p;
}

EnvGuard::EnvGuard(
    std::initializer_list<std::pair<const char*, std::optional<std::string>>> vars) {
    for (const auto& [name, value] : vars) {
        if (value)
            set(name, *value);
        else
            unset(name);
    }
}

// The C library reads TZ once and keeps its rules until told to read it
// again (localtime_r does not look): a zone set or put back through the
// guard takes effect at once, and a test's zone does not outlive it in the
// process while the programs it starts later take the old one.
static void zone_read_again(const std::string& name) {
    if (name == "TZ")
        ::tzset();
}

EnvGuard::~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            core_base::env::set(it->first.c_str(), *it->second);
        else
            core_base::env::unset(it->first.c_str());
        zone_read_again(it->first);
    }
}

void EnvGuard::remember(const std::string& name) {
    saved_.emplace_back(name, core_base::env::get(name.c_str()));
}

void EnvGuard::set(const std::string& name, const std::string& value) {
    remember(name);
    core_base::env::set(name.c_str(), value);
    zone_read_again(name);
}

void EnvGuard::unset(const std::string& name) {
    remember(name);
    core_base::env::unset(name.c_str());
    zone_read_again(name);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_recorder(const std::filesystem::path& at, const std::filesystem::path& record) {
    std::string quoted;
    for (char c : record.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    write_file(at, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + quoted + "'\n");
    std::filesystem::permissions(at, std::filesystem::perms::owner_all);
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::map<std::string, std::string> threads_now() {
    std::map<std::string, std::string> out;
    for (auto& t : core_base::thread::running_now())
        out[std::to_string(t.id)] = std::move(t.name);
    return out;
}

int threads_named(std::string_view name) {
    int n = 0;
    for (const auto& [id, named] : threads_now())
        n += named == name;
    return n;
}

namespace {

// The command's output (standard error with it) and its exit status.
Printed printed_by(const std::string& command) {
    Printed got;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            got.out.append(buffer, n);
        got.ok = ::pclose(p) == 0;
    }
    return got;
}

} // namespace

std::string sqlite_shell(const std::filesystem::path& db, std::string_view statements) {
    TempDir dir("sevo-sqlite");
    const std::filesystem::path script = dir.file("statements.sql", statements);
    return printed_by("sqlite3 -batch '" + db.string() + "' < '" + script.string() + "'").out;
}

Printed python(std::string_view script, const std::vector<std::string>& args) {
    TempDir dir("sevo-python");
    std::string command = "/usr/bin/python3 '" + dir.file("script.py", script).string() + "'";
    for (const std::string& a : args)
        command += " '" + a + "'";
    return printed_by(command);
}

void end_with_parent(int parent, int signal) {
    // Only what is safe between fork and exec.
    ::prctl(PR_SET_PDEATHSIG, signal);
    if (::getppid() != parent)
        ::_exit(127);
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::close(devnull);
    }
}

int end_child(int pid) {
    if (pid <= 0)
        return -1;
    ::kill(pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = -1;
    pid_t reaped = 0;
    while ((reaped = ::waitpid(pid, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(pid, SIGKILL);
            reaped = ::waitpid(pid, &status, 0);
            break;
        }
        ::usleep(10000);
    }
    return reaped == pid ? status : -1;
}

LockHolder::LockHolder(const std::filesystem::path& lock) {
    // It says the number of its process once it holds the lock.
    const std::string command = "exec /usr/bin/flock -n -o '" + lock.string() + "' sh -c 'echo $$; exec sleep 600'";
    pipe_ = ::popen(command.c_str(), "r");
    char line[32] = {};
    if (pipe_ && std::fgets(line, sizeof line, pipe_))
        pid_ = std::atoi(line);
}

void LockHolder::release() {
    if (pid_ > 0)
        ::kill(pid_, SIGTERM);
    pid_ = 0;
    if (pipe_)
        ::pclose(pipe_); // the other program has ended
    pipe_ = nullptr;
}

LockHolder::~LockHolder() { release(); }

} // namespace test_peer
