// A start of the real program as a user with a fresh home meets it: the
// `sevo` binary of this build on a private virtual display with a private
// session bus (as a desktop has one), every start in new HOME and XDG
// folders. The time is from the fork to a visible window: the window of the
// program's process is mapped on the display and the program's journal says
// that its first frame is shown (written once the display has that frame's
// pixels). The memory is the process's resident set (RSS and PSS,
// /proc/PID/smaps_rollup) 3 s after that; the processor time the process
// used in those 3 s (cpu_ms_next_3s: the sign-in window draws its animated
// greeting meanwhile) shows what its frames cost. One start per repetition;
// the medians are the figures.
//
// The cases differ by the renderer asked for in the environment: none (the
// program's own choice), and the user's override GSK_RENDERER=cairo, =gl and
// =ngl. A first start, not measured, lets the session bus start the services
// that a desktop has running (settings, accessibility).
//
//   build/release/bench/start_bench
//   SEVO_START_PROGRAM=/path/to/other/sevo build/release/bench/start_bench
#include "test_peer/xvfb.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "whole_file.hpp"

// Xlib's macros (None, Status, ...) come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The line the program's journal has once its first frame is on the display.
constexpr const char* kFirstFrame = "the first frame is shown";

// This build's program, or another one named in SEVO_START_PROGRAM (to
// compare builds on the same machine).
const fs::path kProgram = std::getenv("SEVO_START_PROGRAM")
                              ? fs::path(std::getenv("SEVO_START_PROGRAM"))
                              : fs::path(SEVO_BINARY_DIR) / "sevo/sevo-app/sevo";

fs::path make_temp(const char* pattern) {
    std::string path = (fs::temp_directory_path() / pattern).string();
    if (!::mkdtemp(path.data()))
        return {};
    return path;
}

// Starts `argv` with `env` added to (or, for an empty value, removed from)
// this process's environment; standard output and error go to `log`.
pid_t spawn(const std::vector<std::string>& argv,
            const std::vector<std::pair<std::string, std::string>>& env, const fs::path& log,
            int keep_fd = -1) {
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    for (const auto& [name, value] : env) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    int in = ::open("/dev/null", O_RDONLY);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    if (in >= 0)
        dup2(in, 0);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep_fd)
            ::close(fd);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

void stop(pid_t& pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// The virtual display and the session bus, shared by every start of the run.
struct Desk {
    fs::path dir; // the session's runtime folder and the servers' logs
    std::string display;
    std::string bus;
    pid_t xvfb = -1, dbus = -1;
    std::string error;

    Desk() {
        dir = make_temp("sevo-start-XXXXXX");
        if (dir.empty()) {
            error = "no temporary folder";
            return;
        }
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
        test_peer::start_xvfb("/usr/bin/Xvfb", "1920x1080x24", xvfb, display, {"-noreset"},
                              dir / "xvfb.log");
        if (xvfb < 0) {
            error = "Xvfb did not start";
            return;
        }
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0) {
            error = "no pipe";
            return;
        }
        // Services the bus starts (settings, accessibility) live in the run's folder.
        dbus = spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nosyslog",
                      "--print-address=" + std::to_string(pipe_fds[1])},
                     {{"HOME", dir.string()},
                      {"XDG_RUNTIME_DIR", dir.string()},
                      {"XDG_CONFIG_HOME", (dir / "config").string()},
                      {"XDG_DATA_HOME", (dir / "data").string()},
                      {"XDG_CACHE_HOME", (dir / "cache").string()},
                      {"DISPLAY", display}},
                     dir / "dbus.log", pipe_fds[1]);
        ::close(pipe_fds[1]);
        char buf[512];
        ssize_t n = ::read(pipe_fds[0], buf, sizeof buf - 1);
        ::close(pipe_fds[0]);
        if (n <= 0) {
            error = "the session bus did not start";
            return;
        }
        bus.assign(buf, std::size_t(n));
        while (!bus.empty() && (bus.back() == '\n' || bus.back() == ' '))
            bus.pop_back();
    }
    ~Desk() {
        stop(dbus);
        stop(xvfb);
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }
};

Desk& desk() {
    static Desk d;
    return d;
}

// The windows mapped on the display, as the server reports them.
class MapWatch {
public:
    explicit MapWatch(const std::string& display) : x_(XOpenDisplay(display.c_str())) {
        if (!x_)
            return;
        pid_atom_ = XInternAtom(x_, "_NET_WM_PID", False);
        XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
        XSync(x_, False);
    }
    ~MapWatch() {
        if (x_)
            XCloseDisplay(x_);
    }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;
    bool open() const { return x_ != nullptr; }

    // True once a top-level window of `pid` has been mapped.
    bool mapped_by(pid_t pid) {
        while (XPending(x_)) {
            XEvent e;
            XNextEvent(x_, &e);
            if (e.type == MapNotify && e.xmap.event == DefaultRootWindow(x_))
                mapped_.push_back(e.xmap.window);
        }
        for (::Window w : mapped_)
            if (pid_of(w) == pid && viewable(w))
                return true;
        return false;
    }
    void clear() { mapped_.clear(); }

private:
    long pid_of(::Window w) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(x_, w, pid_atom_, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) == Success &&
            data && count == 1 && format == 32)
            pid = long(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid;
    }
    bool viewable(::Window w) {
        XWindowAttributes a;
        return XGetWindowAttributes(x_, w, &a) && a.map_state == IsViewable;
    }

    Display* x_;
    Atom pid_atom_ = 0;
    std::vector<::Window> mapped_;
};

// The processor time a process has used so far, in milliseconds.
double cpu_ms(pid_t pid) {
    std::string stat = whole_file("/proc/" + std::to_string(pid) + "/stat");
    // The fields after the command's name, which may hold spaces, in parentheses.
    std::istringstream in(stat.substr(std::min(stat.size(), stat.rfind(')') + 2)));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        else if (i == 15)
            system = std::stoull(field);
    }
    return double(user + system) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The resident set of a process in MiB: {RSS, PSS}.
std::pair<double, double> resident(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    double rss = 0, pss = 0;
    while (in >> key) {
        long kib = 0;
        if (key == "Rss:" && in >> kib)
            rss = double(kib) / 1024;
        else if (key == "Pss:" && in >> kib)
            pss = double(kib) / 1024;
        else
            in.ignore(1 << 20, '\n');
    }
    return {rss, pss};
}

bool journal_says(const fs::path& logs, const char* text) {
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(logs, ec))
        if (whole_file(f.path()).find(text) != std::string::npos)
            return true;
    return false;
}

struct Outcome {
    std::optional<double> visible_seconds;
    double rss_mib = 0, pss_mib = 0;
    double cpu_ms_after = 0; // processor time in the 3 s after the window showed
    std::string error;
};

// One start in a fresh home; `renderer` empty leaves the choice to the program.
Outcome start_once(const std::string& renderer, bool measure_memory) {
    Outcome out;
    Desk& d = desk();
    if (!d.error.empty()) {
        out.error = d.error;
        return out;
    }
    fs::path home = make_temp("sevo-home-XXXXXX");
    if (home.empty()) {
        out.error = "no temporary home";
        return out;
    }
    MapWatch watch(d.display);
    if (!watch.open()) {
        out.error = "the display cannot be opened";
        return out;
    }
    std::vector<std::pair<std::string, std::string>> env = {
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
        {"XDG_DATA_HOME", (home / ".local/share").string()},
        {"XDG_CACHE_HOME", (home / ".cache").string()},
        {"XDG_STATE_HOME", (home / ".local/state").string()},
        {"XDG_RUNTIME_DIR", d.dir.string()},
        {"DISPLAY", d.display},
        {"DBUS_SESSION_BUS_ADDRESS", d.bus},
        {"GDK_BACKEND", "x11"},
        {"GSK_RENDERER", renderer},
        {"GDK_DEBUG", ""},
        {"SEVO_SERVER", ""},
        {"SEVO_TOKEN", ""},
        {"SEVO_NAME", ""},
        {"SEVO_LOG", ""},
        {"CORE_BROWSER", "/bin/false"},
    };
    const fs::path logs = home / ".local/share/sevo/logs";
    const fs::path output = home / "output.txt";
    auto started = Clock::now();
    pid_t pid = spawn({kProgram.string()}, env, home / "output.txt");
    bool mapped = false, drawn = false;
    while (Clock::now() - started < 30s) {
        mapped = mapped || watch.mapped_by(pid);
        drawn = drawn || journal_says(logs, kFirstFrame);
        if (mapped && drawn)
            break;
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    if (mapped && drawn) {
        out.visible_seconds = std::chrono::duration<double>(Clock::now() - started).count();
        if (measure_memory) {
            double cpu_before = cpu_ms(pid);
            std::this_thread::sleep_for(3s);
            std::tie(out.rss_mib, out.pss_mib) = resident(pid);
            out.cpu_ms_after = cpu_ms(pid) - cpu_before;
        }
    } else {
        out.error = pid < 0 ? "the program ended before its window showed"
                            : "no visible window within 30 s";
        out.error += mapped ? " (mapped, no first frame in the journal)" : " (never mapped)";
        std::string said = whole_file(output);
        if (!said.empty())
            out.error += ": " + said.substr(0, 400);
    }
    stop(pid);
    std::error_code ec;
    fs::remove_all(home, ec);
    return out;
}

void BM_Start(benchmark::State& state, const std::string& renderer) {
    if (!fs::exists(kProgram)) {
        state.SkipWithError(("no program at " + kProgram.string()).c_str());
        return;
    }
    static bool warmed = false;
    if (!warmed) {
        warmed = true;
        (void)start_once("", false);
    }
    double rss = 0, pss = 0, cpu = 0;
    for (auto _ : state) {
        Outcome o = start_once(renderer, true);
        if (!o.visible_seconds) {
            state.SkipWithError(o.error.c_str());
            return;
        }
        state.SetIterationTime(*o.visible_seconds);
        rss = o.rss_mib;
        pss = o.pss_mib;
        cpu = o.cpu_ms_after;
    }
    state.counters["rss_MiB"] = rss;
    state.counters["pss_MiB"] = pss;
    state.counters["cpu_ms_next_3s"] = cpu;
}

void register_cases() {
    for (const char* renderer : {"", "cairo", "gl", "ngl"}) {
        std::string name = std::string("start_to_visible_window/") +
                           (*renderer ? std::string("GSK_RENDERER=") + renderer : "own_choice");
        benchmark::RegisterBenchmark(name.c_str(), BM_Start, std::string(renderer))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(7)
            ->DisplayAggregatesOnly(true);
    }
}

[[maybe_unused]] const bool registered = (register_cases(), true);

} // namespace
