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
// signed_in_window_memory starts the program signed in to the loopback team
// server with the demo team (a stored session, as the environment gives it),
// so that the main window opens at once, and measures the resident set 5 s
// after its first frame, split by where it lies (/proc/PID/smaps): the C
// heap (the main heap and the other arenas), the threads' stacks (and their
// count), fonts and their caches, the graphics driver, the program's own
// image, the other libraries, other anonymous memory and other mapped files.
// signed_in_after_three_channels_and_three_chats does the same after the
// user has stepped through the team's three channels and three chats with
// the keyboard (Alt+Right, each space's threads asked for and shown), the
// memory taken 5 s after the last one.
//
//   build/release/bench/start_bench
//   SEVO_START_PROGRAM=/path/to/other/sevo build/release/bench/start_bench
#include "test_peer/xvfb.hpp"
#include "test_team/team_server.hpp"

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
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "child_process.hpp"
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

// Where a process's resident set lies, in MiB, from its mappings.
struct Parts {
    double heap = 0, stacks = 0, fonts = 0, graphics = 0, program = 0, libraries = 0, other_anon = 0,
           other_files = 0;
    long threads = 0;
};

bool has_any(const std::string& path, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return path.find(w) != std::string::npos; });
}

Parts parts_of(pid_t pid) {
    struct Mapping {
        unsigned long start = 0, end = 0;
        std::string perms, path;
        long rss_kib = 0;
    };
    std::vector<Mapping> maps;
    std::istringstream in(whole_file("/proc/" + std::to_string(pid) + "/smaps"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Rss:", 0) == 0 && !maps.empty()) {
            maps.back().rss_kib = std::atol(line.c_str() + 4);
            continue;
        }
        // A mapping's header: "start-end perms offset dev inode [path]".
        std::istringstream head(line);
        std::string range, perms, offset, dev, inode, path;
        if (!(head >> range >> perms >> offset >> dev >> inode) || range.find('-') == std::string::npos ||
            perms.size() != 4)
            continue;
        std::getline(head >> std::ws, path);
        Mapping m;
        m.start = std::stoul(range.substr(0, range.find('-')), nullptr, 16);
        m.end = std::stoul(range.substr(range.find('-') + 1), nullptr, 16);
        m.perms = perms;
        m.path = path;
        maps.push_back(std::move(m));
    }
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe");
    // The C heap's arenas other than the main one start on a 64 MiB boundary;
    // a thread's stack lies just above its guard page.
    constexpr unsigned long kArena = 64ul << 20;
    Parts out;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const Mapping& m = maps[i];
        const double mib = double(m.rss_kib) / 1024;
        const bool guarded = i > 0 && maps[i - 1].end == m.start && maps[i - 1].perms.rfind("---", 0) == 0 &&
                             maps[i - 1].path.empty() && maps[i - 1].end - maps[i - 1].start <= (64ul << 10);
        if (m.path == "[heap]")
            out.heap += mib;
        else if (m.path == "[stack]")
            out.stacks += mib;
        else if (m.path.empty() && m.start % kArena == 0)
            out.heap += mib;
        else if (m.path.empty() && guarded)
            out.stacks += mib;
        else if (m.path.empty() || m.path[0] == '[')
            out.other_anon += mib;
        else if (has_any(m.path, {"/fonts/", "fontconfig", ".ttf", ".otf", ".ttc", ".pfb"}))
            out.fonts += mib;
        else if (has_any(m.path, {"/dev/dri", "/dri/", "libLLVM", "libgallium", "libGL", "libEGL", "mesa", "libvulkan",
                                  "libdrm"}))
            out.graphics += mib;
        else if (m.path == exe.string())
            out.program += mib;
        else if (m.path.find(".so") != std::string::npos)
            out.libraries += mib;
        else
            out.other_files += mib;
    }
    std::istringstream status(whole_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            out.threads = std::atol(line.c_str() + 8);
    return out;
}

// A session the program starts signed in with, and the first word of the
// name its main window's title shows.
struct SignedIn {
    std::string server, ticket, name;
};

struct Outcome {
    std::optional<double> visible_seconds;
    double rss_mib = 0, pss_mib = 0;
    Parts parts;
    double cpu_ms_after = 0; // processor time in the 3 s after the window showed
    std::string error;
};

// Whether the journal says that the first frame of a window whose title
// holds `title` is shown.
bool frame_of(const fs::path& logs, const std::string& title) {
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(logs, ec)) {
        std::istringstream lines(whole_file(f.path()));
        for (std::string line; std::getline(lines, line);)
            if (line.find(kFirstFrame) != std::string::npos && line.find(title) != std::string::npos)
                return true;
    }
    return false;
}

// What is done in the window once it shows, before the memory is measured
// (the program's id, the display): empty, or what went wrong.
using Act = std::function<std::string(pid_t, const std::string&)>;

// One start in a fresh home; `renderer` empty leaves the choice to the
// program. With `as`, the program starts signed in and the memory is
// measured `after` its main window's first frame (and after `act`).
Outcome start_once(const std::string& renderer, bool measure_memory, const std::optional<SignedIn>& as = std::nullopt,
                   std::chrono::seconds after = 3s, const Act& act = {}) {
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
        {"SEVO_SERVER", as ? as->server : ""},
        {"SEVO_TOKEN", as ? as->ticket : ""},
        {"SEVO_NAME", as ? as->name : ""},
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
        drawn = drawn || (as ? frame_of(logs, as->name.substr(0, as->name.find(' '))) : journal_says(logs, kFirstFrame));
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
        if (act)
            out.error = act(pid, d.display);
        if (measure_memory && out.error.empty()) {
            double cpu_before = cpu_ms(pid);
            std::this_thread::sleep_for(after);
            std::tie(out.rss_mib, out.pss_mib) = resident(pid);
            out.parts = parts_of(pid);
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

// The memory counters of a signed-in start.
void report_parts(benchmark::State& state, const Outcome& o) {
    state.counters["rss_MiB"] = o.rss_mib;
    state.counters["pss_MiB"] = o.pss_mib;
    state.counters["heap_MiB"] = o.parts.heap;
    state.counters["stacks_MiB"] = o.parts.stacks;
    state.counters["threads"] = double(o.parts.threads);
    state.counters["fonts_MiB"] = o.parts.fonts;
    state.counters["graphics_MiB"] = o.parts.graphics;
    state.counters["program_MiB"] = o.parts.program;
    state.counters["libraries_MiB"] = o.parts.libraries;
    state.counters["other_anon_MiB"] = o.parts.other_anon;
    state.counters["other_files_MiB"] = o.parts.other_files;
}

// Starts the program signed in to a demo team server, one start untimed
// first, then one for each iteration, which does `act` (after
// `before_each`, just before the program starts); the last start's memory.
void signed_in_starts(benchmark::State& state, test_team::TeamServer& server, const Act& act,
                      const std::function<void()>& before_each = {}) {
    if (!fs::exists(kProgram)) {
        state.SkipWithError(("no program at " + kProgram.string()).c_str());
        return;
    }
    const SignedIn as{server.base_url(), server.issue_ticket(), server.options().account.name};
    (void)start_once("", false, as);
    Outcome o;
    for (auto _ : state) {
        if (before_each)
            before_each();
        o = start_once("", true, as, 5s, act);
        if (!o.visible_seconds || !o.error.empty()) {
            state.SkipWithError(o.error.c_str());
            return;
        }
        state.SetIterationTime(*o.visible_seconds);
    }
    report_parts(state, o);
}

test_team::Options demo_team() {
    test_team::Options options;
    options.demo = true;
    return options;
}

void BM_SignedIn(benchmark::State& state) {
    test_team::TeamServer server(demo_team());
    signed_in_starts(state, server, {});
}

// Runs xdotool on the display; whether it ended well, and what it printed.
std::pair<bool, std::string> xdotool(const std::string& display, std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    auto ran = bench_child::run(args, {}, true, {"DISPLAY=" + display});
    return {ran.ok, ran.out};
}

// The demo's three channels and its two group chats, with a direct chat
// with Petr beside them; every space of the team is stepped to in turn.
void BM_SignedInSpaces(benchmark::State& state) {
    test_team::TeamServer server(demo_team());
    const test_team::Demo demo = server.demo();
    const std::int64_t direct = server.add_chat(demo.domain, {demo.petr});
    const std::vector<std::int64_t> spaces = {demo.general, demo.second, demo.support, demo.chat, demo.trip, direct};
    const auto asked = [&](std::int64_t space) {
        return server.requests_to("/api/spaces/" + std::to_string(space) + "/threads").size();
    };
    // The requests of each space before this start: the one the window
    // opens on is asked for as it opens.
    std::vector<std::size_t> before;
    const auto shown = [&] {
        std::size_t now = 0;
        for (std::size_t i = 0; i < spaces.size(); ++i)
            now += asked(spaces[i]) > before[i];
        return now;
    };
    const auto count = [&] {
        before.clear();
        for (std::int64_t s : spaces)
            before.push_back(asked(s));
    };
    signed_in_starts(state, server, [&](pid_t pid, const std::string& display) -> std::string {
        auto [found, windows] = xdotool(display, {"search", "--onlyvisible", "--pid", std::to_string(pid)});
        if (!found || windows.empty())
            return "the program's window is not found on the display";
        const std::string window = windows.substr(0, windows.find('\n'));
        // The window opens on a space of the team (the user record and the
        // team's spaces came first), which is given a second to draw.
        for (const auto until = Clock::now() + 30s; shown() == 0;) {
            if (Clock::now() > until)
                return "the window did not open on a space of the team";
            std::this_thread::sleep_for(10ms);
        }
        std::this_thread::sleep_for(1s);
        xdotool(display, {"windowfocus", "--sync", window});
        // One step at a time: a key is sent again only when the last one
        // stepped nowhere within 3 s, and each space is given a second to
        // draw its threads and its posts or messages.
        for (const auto until = Clock::now() + 90s; shown() < spaces.size();) {
            if (Clock::now() > until)
                return "Alt+Right did not step through every space (" + std::to_string(shown()) + " of " +
                       std::to_string(spaces.size()) + " shown)";
            const std::size_t had = shown();
            // A chat's composer takes Alt+Right for itself (a word to the
            // right): the finder is given the keyboard first (Ctrl+E).
            xdotool(display, {"key", "--delay", "100", "ctrl+e", "alt+Right"});
            for (const auto step_until = Clock::now() + 3s; shown() == had && Clock::now() < step_until;)
                std::this_thread::sleep_for(10ms);
            if (shown() > had)
                std::this_thread::sleep_for(1s);
        }
        return {};
    }, count);
}

void register_cases() {
    benchmark::RegisterBenchmark("signed_in_window_memory", BM_SignedIn)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5)
        ->DisplayAggregatesOnly(true);
    benchmark::RegisterBenchmark("signed_in_after_three_channels_and_three_chats", BM_SignedInSpaces)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3)
        ->DisplayAggregatesOnly(true);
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
