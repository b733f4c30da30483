#pragma once
// What the real-window tests share: a private virtual display, the real
// program started on it with its own config folders, commands and clicks on
// the display through xdotool, and a screenshot of it with the colours of
// a region of one. The file that includes this takes Xlib's macros (Status,
// None, ...) with it, so it includes this last and stays out of the grouped
// test units.
#include "jsonkit/read.hpp"
#include "sevo_app/ui/state/prefs.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "soubory/sign_in.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"
#include "test_peer/xvfb.hpp"
#include "test_team/team_server.hpp"

#include <gtest/gtest.h>
#include <gui/geometry.hpp>
#include <gui/headless.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

namespace real_window {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
// How long a program may take to end, a window to show, a reply to come:
// the test's whole budget.
using test_peer::kTestBudget;

inline bool installed(const char* program) {
    return ::access(program, X_OK) == 0;
}

// The first of the programs a test drives that is not installed, if any.
inline const char* missing(std::initializer_list<const char*> programs) {
    for (const char* p : programs)
        if (!installed(p))
            return p;
    return nullptr;
}

// Skips the test when a program it drives (the braced list) is not
// installed, or when it runs outside the private session bus of
// scripts/with-keyring that its notices and keyring need.
#define SKIP_WITHOUT_DESKTOP(...)                                                                  \
    do {                                                                                           \
        if (const char* absent = missing(__VA_ARGS__))                                             \
            GTEST_SKIP() << absent << " is not installed (scripts/setup installs it)";            \
        if (!std::getenv("SEVO_IN_KEYRING"))                                                       \
            GTEST_SKIP() << "needs the private session bus of scripts/with-keyring";              \
    } while (false)

// A connection to the display whose errors are answers, not the end of the
// test: the default handler ends the process on the first one, and a window
// the program closes while the test looks at it (a BadWindow) is no fault.
inline Display* open_display(const std::string& name) {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return XOpenDisplay(name.c_str());
}

// A private X server on a display number of its own.
struct VirtualDisplay {
    pid_t pid = -1;
    std::string name;
    // `screen` is the screen's size, as Xvfb takes it ("WIDTHxHEIGHT").
    // A server that named its display but takes no connection there (seen
    // on a loaded machine running several suites' servers side by side) is
    // replaced: the next one is started while the bad one still holds its
    // number, so it gets another.
    explicit VirtualDisplay(const std::string& screen = "1280x800") : screen(screen) { start(); }
    // Starts a server in place of the one there is (kept until the new one
    // runs, so the new one takes another number).
    void start() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            pid_t next = -1;
            std::string next_name;
            if (!test_peer::start_xvfb("/usr/bin/Xvfb", screen + "x24", next, next_name))
                continue;
            test_peer::stop_xvfb(pid);
            pid = next, name = next_name;
            if (opens())
                return;
        }
    }
    std::string screen;
    // Whether a client can connect to the display, within ten seconds (a
    // loaded machine may be slow to let it).
    bool opens() const {
        for (int i = 0; i < 100; ++i) {
            if (Display* x = open_display(name)) {
                XCloseDisplay(x);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    ~VirtualDisplay() { test_peer::stop_xvfb(pid); }
};

// Runs a shell command on the display; gives its exit code and output.
inline std::pair<int, std::string> on_display(const VirtualDisplay& d, const std::string& command) {
    std::string line = "DISPLAY=" + d.name + " " + command + " 2>/dev/null";
    FILE* p = popen(line.c_str(), "r");
    std::string out;
    char buf[256];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    int status = p ? pclose(p) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// What the server answers a GET of `path` with `ticket`, read as a client
// would, as text ("" when the request fails).
inline std::string server_get(const test_team::TeamServer& server, const std::string& ticket,
                              const std::string& path) {
    const std::string command =
        "curl -sf -H 'Authorization: Bearer " + ticket + "' '" + server.base_url() + path + "'";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

// The "draft" of the server's answer to a GET of `path` (a thread, a chat
// page) with `ticket`, as a client reads it; a note of the answer when it
// holds none.
inline std::string draft_in(const test_team::TeamServer& server, const std::string& ticket,
                            const std::string& path) {
    const std::string out = server_get(server, ticket, path);
    auto parsed = jsonkit::parse(out);
    const jsonkit::Value* draft = parsed ? parsed->get("draft") : nullptr;
    return draft && draft->as_string() ? *draft->as_string() : "(no draft: " + out + ")";
}

// How long a window may take to show: well under a second on an idle
// machine, but a loaded one running the suite's real-window tests beside
// other heavy work has needed over a minute. A window waited for this long
// is waited for until the test's budget is spent.
constexpr std::chrono::seconds kWindowShows = test_peer::kTestBudget;

// The id of a shown window whose name matches, waiting up to `within` (and
// no longer than the test's budget); asked at least once.
inline std::string find_window(const VirtualDisplay& d, const std::string& pattern,
                               std::chrono::seconds within) {
    const auto end = test_peer::within(within);
    for (;;) {
        auto [code, out] = on_display(d, "xdotool search --onlyvisible --name '" + pattern + "'");
        if (code == 0 && !out.empty())
            return out.substr(0, out.find('\n'));
        if (std::chrono::steady_clock::now() >= end)
            return {};
        std::this_thread::sleep_for(100ms);
    }
}

// Whether no shown window's name matches `pattern`, once the display has
// had until the end of the test's budget to take it away.
inline bool window_gone(const VirtualDisplay& d, const std::string& pattern) {
    return test_peer::eventually([&] {
        return on_display(d, "xdotool search --onlyvisible --name '" + pattern + "'").second.empty();
    });
}

struct Program {
    pid_t pid = -1;
    // Its exit code, once wait() has seen it end.
    std::optional<int> ended;
    // Without a server the program asks for an address.
    // `args` follow the server's address (`--join` and its link, say);
    // `env` is set last, over what the program would otherwise get.
    Program(const VirtualDisplay& d, const fs::path& home,
            const std::optional<std::string>& server, const std::vector<std::string>& args = {},
            const std::vector<std::pair<std::string, std::string>>& env = {}) {
        const pid_t test = getpid();
        pid = fork();
        if (pid == 0) {
            test_peer::end_with_parent(test, SIGKILL);
            setenv("DISPLAY", d.name.c_str(), 1);
            setenv("GDK_BACKEND", "x11", 1);
            setenv("GSK_RENDERER", "cairo", 1);
            setenv("NO_AT_BRIDGE", "1", 1);
            // The toolkit's accessibility talks to a bus service that a busy machine
            // may start minutes late, holding the window up meanwhile; no test reads it.
            setenv("GTK_A11Y", "none", 1);
            setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
            setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
            unsetenv("APPDATA");
            unsetenv("LOCALAPPDATA");
            unsetenv("SEVO_SERVER");
            unsetenv("SEVO_TOKEN");
            // No browser is started from a test (nor the desktop's opener:
            // scripts/in-own-tmp puts a stand-in first on every test's PATH).
            setenv("CORE_BROWSER", "/bin/false", 1);
            // The toolkit keeps much for the life of the process.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            // Nor is the whole stack of each allocation recorded, as the test's own
            // leak check asks: the toolkit's program would run many times slower.
            unsetenv("LSAN_OPTIONS");
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            int devnull = ::open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            // What it says on its way out stays beside its home, for a
            // failure message.
            const int err = ::open((home / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err >= 0 ? err : devnull, 2);
            if (server && !args.empty()) {
                std::vector<char*> argv = {const_cast<char*>("sevo"), const_cast<char*>("--server"),
                                           const_cast<char*>(server->c_str())};
                for (const auto& a : args)
                    argv.push_back(const_cast<char*>(a.c_str()));
                argv.push_back(nullptr);
                execv(std::getenv("SEVO_PATH"), argv.data());
            } else if (server)
                execl(std::getenv("SEVO_PATH"), "sevo", "--server", server->c_str(),
                      static_cast<char*>(nullptr));
            else
                execl(std::getenv("SEVO_PATH"), "sevo", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    // The exit code once it ends within `within` (and the test's budget);
    // -1 if it is still running. Asks at least once, so that wait(0s) tells
    // a program that has ended.
    int wait(std::chrono::seconds within) {
        const auto end = test_peer::within(within);
        int status = 0;
        do {
            if (ended)
                return *ended;
            if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                ended = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return *ended;
            }
            if (std::chrono::steady_clock::now() >= end)
                break;
            std::this_thread::sleep_for(50ms);
        } while (true);
        return -1;
    }
    ~Program() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// What the whole display shows, as a PNG.
inline bool screenshot(const VirtualDisplay& d, const fs::path& png) {
    Display* x = open_display(d.name);
    if (!x)
        return false;
    ::Window root = DefaultRootWindow(x);
    XWindowAttributes attrs;
    XGetWindowAttributes(x, root, &attrs);
    cairo_surface_t* s =
        cairo_xlib_surface_create(x, root, attrs.visual, attrs.width, attrs.height);
    bool ok = cairo_surface_write_to_png(s, png.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    XCloseDisplay(x);
    return ok;
}

// The folder that keeps the tests' screenshots: the build's, as CTest
// passes it, or one in the temporary folder when the tests run by hand.
inline fs::path artifact_folder() {
    const char* given = std::getenv("SEVO_TEST_ARTIFACTS");
    const fs::path folder =
        given && *given ? fs::path(given) : fs::temp_directory_path() / "sevo-test-artifacts";
    fs::create_directories(folder);
    return folder;
}

// What a program that did not show its window is doing: each thread's name,
// run state and the kernel call it waits in, and the last lines of its
// journal (in `home`'s data folder), for the failure message.
inline std::string what_the_program_does(pid_t pid, const fs::path& home) {
    std::string out = "its threads: ";
    std::error_code ec;
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    for (const auto& task : fs::directory_iterator(tasks, ec)) {
        std::string comm = test_peer::read_file(task.path() / "comm");
        if (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        const std::string stat = test_peer::read_file(task.path() / "stat");
        const auto close = stat.rfind(')');
        const char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
        out += comm + "(" + std::string(1, state) + " " +
               test_peer::read_file(task.path() / "wchan") + ") ";
    }
    std::vector<std::string> lines;
    for (const auto& file : fs::directory_iterator(home / "data" / "sevo" / "logs", ec)) {
        std::istringstream in(test_peer::read_file(file.path()));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    const std::string said = test_peer::read_file(home / "stderr.txt");
    out += "\nits last words: " + said.substr(said.size() > 2000 ? said.size() - 2000 : 0);
    out += "\njournal:";
    for (std::size_t i = lines.size() > 15 ? lines.size() - 15 : 0; i < lines.size(); ++i)
        out += "\n  " + lines[i];
    return out;
}

// The program with a sign-in to `server` stored, so that it opens the main
// window at once, on a display of its own.
struct SignedInProgram {
    std::string folder;
    test_peer::TempDir home;
    VirtualDisplay display;
    std::optional<Program> program;
    std::string main_window; // empty when it did not show
    // `prefs`, when given, are the window's stored preferences (its place
    // and size among them), as a headless window drawn beforehand had them.
    // `screen` is the display's size, as VirtualDisplay takes it.
    // `args` go to the program after the server's address.
    SignedInProgram(test_team::TeamServer& server, const char* folder,
                    const std::optional<sevo_app::ui::WindowPrefs>& prefs = std::nullopt,
                    const std::string& screen = "1280x800",
                    const std::vector<std::string>& args = {})
        : SignedInProgram(server, folder,
                          As{server.issue_ticket(), server.options().account.name, {}}, prefs,
                          screen, args) {}
    // Signed in with another ticket of the server (its second account's):
    // `name` is the account's, whose first word the main window's title
    // shows; `files` (paths within the program's home, and their text) are
    // written before it starts; `env` is set for the program last.
    struct As {
        std::string ticket, name;
        std::vector<std::pair<fs::path, std::string>> files;
        std::vector<std::pair<std::string, std::string>> env = {};
    };
    SignedInProgram(test_team::TeamServer& server, const char* folder, const As& as,
                    const std::optional<sevo_app::ui::WindowPrefs>& prefs = std::nullopt,
                    const std::string& screen = "1280x800",
                    const std::vector<std::string>& args = {})
        : folder(folder), home(folder), display(screen) {
        soubory::sign_in::save("sevo", server.base_url(), {as.ticket, as.name});
        if (prefs) {
            test_peer::EnvGuard env;
            env.set("XDG_CONFIG_HOME", (home.path() / "config").string());
            sevo_app::ui::Sevo::save_prefs(as.name, *prefs);
        }
        for (const auto& [path, text] : as.files) {
            fs::create_directories((home.path() / path).parent_path());
            test_peer::write_file(home.path() / path, text);
        }
        if (display.pid <= 0)
            return;
        // An unread count may come before the name.
        const std::string title = "^([(][0-9]+[)] )?" + as.name.substr(0, as.name.find(' '));
        program.emplace(display, home.path(), server.base_url(), args, as.env);
        main_window = shows(title);
        // A display that took the test's own connection has been seen to
        // refuse the program's a moment later on a loaded machine; the
        // program then ends at once, saying so. It gets one more display.
        if (main_window.empty() && program->wait(0s) != -1 &&
            test_peer::read_file(home.path() / "stderr.txt").find("cannot open display") !=
                std::string::npos) {
            display.start();
            program.reset();
            program.emplace(display, home.path(), server.base_url(), args, as.env);
            main_window = shows(title);
        }
    }
    // The window whose name matches, once it shows; empty when the program
    // ends first or the test's budget is spent.
    std::string shows(const std::string& title) {
        std::string id;
        (void)test_peer::eventually(
            [&] { return !(id = find_window(display, title, 0s)).empty() || program->wait(0s) != -1; },
            test_peer::test_deadline(), 100ms);
        return id;
    }
    // Whether the display came up and the main window showed on it; if not,
    // what the display shows is kept as "<folder>-none.png", and the message
    // names the windows there and how the program ended.
    ::testing::AssertionResult shown() {
        if (display.pid <= 0)
            return ::testing::AssertionFailure() << "no virtual display";
        if (!main_window.empty())
            return ::testing::AssertionSuccess();
        (void)screenshot(display, artifact_folder() / (folder + "-none.png"));
        return ::testing::AssertionFailure()
               << "the main window did not open; the display shows \""
               << on_display(display, "xdotool search --name . getwindowname %@").second
               << "\"; the program's exit: " << program->wait(0s) << " (-1: still running)"
               << "; " << what_the_program_does(program->pid, home.path());
    }
};

// A window manager on the display while it lives (openbox, which places a
// new window by a rule of its own unless the window names its place);
// `running` is false when it is not installed or did not come up.
struct WindowManager {
    pid_t pid = -1;
    bool running = false;
    explicit WindowManager(const VirtualDisplay& d) {
        const char* path = "/usr/bin/openbox";
        if (::access(path, X_OK) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::setenv("DISPLAY", d.name.c_str(), 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(path, path, "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // It runs once it names itself on the root window.
        Display* x = open_display(d.name);
        if (!x)
            return;
        const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
        for (int i = 0; i < 100 && !running; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, AnyPropertyType, &type,
                                   &format, &items, &after, &data) == Success &&
                items > 0)
                running = true;
            if (data)
                XFree(data);
            if (!running)
                std::this_thread::sleep_for(100ms);
        }
        XCloseDisplay(x);
    }
    ~WindowManager() {
        test_peer::end_child(pid);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
};

// A plain window over the whole display with the keyboard focus, so that
// the program's window is not the active one.
struct CoverWindow {
    Display* x = nullptr;
    ::Window window = 0;
    explicit CoverWindow(const VirtualDisplay& d) {
        x = open_display(d.name);
        if (!x)
            return;
        window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1280, 800, 0, 0, 0xFFFFFF);
        XMapRaised(x, window);
        XSync(x, False);
        // Under a window manager the window shows once the manager maps it,
        // and only a shown window takes the focus (which the manager may
        // also hand on as it maps): the focus is given until the cover holds
        // it.
        (void)test_peer::eventually([&] {
            XWindowAttributes attrs;
            if (!XGetWindowAttributes(x, window, &attrs) || attrs.map_state != IsViewable)
                return false;
            ::Window focus = 0;
            int revert = 0;
            XGetInputFocus(x, &focus, &revert);
            if (focus == window)
                return true;
            XSetInputFocus(x, window, RevertToParent, CurrentTime);
            XSync(x, False);
            return false;
        });
    }
    ~CoverWindow() {
        if (!x)
            return;
        XDestroyWindow(x, window);
        XCloseDisplay(x);
    }
};

// Waits for the server to be asked at `path` (within the test's budget).
// What the window makes of the answer is waited for by the form below, or
// by the next step's own wait.
inline void await_answer(const test_team::TeamServer& server, const std::string& path) {
    (void)test_peer::eventually([&] { return !server.requests_to(path).empty(); });
}

// The lines of the program's journal (the day files in its home's data
// folder) that hold `text`.
inline std::string journal_lines(const fs::path& home, const std::string& text) {
    std::string out;
    std::error_code ec;
    for (const auto& file : fs::directory_iterator(home / "data" / "sevo" / "logs", ec)) {
        std::istringstream lines(test_peer::read_file(file.path()));
        for (std::string line; std::getline(lines, line);)
            if (line.find(text) != std::string::npos)
                out += line + "\n";
    }
    return out;
}

// Whether `done` comes true by `until`: the end of the test's budget, unless
// a step that tries again gives a shorter bound (test_peer::within).
template <class F>
bool soon(F done, std::chrono::steady_clock::time_point until = test_peer::test_deadline()) {
    return test_peer::eventually(done, until);
}

// Whether the page the program opens at its start has been taken in. Once
// the user record lists a space, the program opens one: it asks for a
// channel's feed, and the feed's answer, when the window takes it in, asks
// for the inbox again (a refused one, the feed again a few seconds later);
// a direct space asks for its chat instead, which asks nothing after it.
// Until then the pane the window shows is about to be replaced (and its
// history has no step back): a click learnt on the opened page lands on
// another. Only the latest start counts: a program started again on the
// same server finds the earlier one's requests in the log, and each start
// asks for its user record before it opens its realtime socket. Waited for
// within the test's budget.
inline bool start_taken_in(const test_team::TeamServer& server) {
    if (!server.lists_a_space())
        return true;
    auto space_page = [](const std::string& path, std::string_view tail) {
        return path.starts_with("/api/spaces/") && path.ends_with(tail) &&
               path.size() > std::string_view("/api/spaces/").size() + tail.size();
    };
    return soon([&] {
        const auto asked = server.requests();
        std::size_t from = 0, socket = asked.size();
        while (socket > 0 && asked[socket - 1].path != "/ws")
            --socket;
        for (std::size_t i = socket; i-- > 0;)
            if (asked[i].method == "GET" && asked[i].path == "/api/me") {
                from = i;
                break;
            }
        std::optional<std::string> feed;
        for (std::size_t i = from; i < asked.size(); ++i) {
            const auto& r = asked[i];
            if (r.method != "GET")
                continue;
            if (space_page(r.path, "/chat") || (feed && (r.path == "/api/inbox" || r.path == *feed)))
                return true;
            if (!feed && space_page(r.path, "/feed"))
                feed = r.path;
        }
        return false;
    });
}

// Does `act` (a key, a click) and waits for `done`, which acting makes true;
// while it does not hold, does it again every `again`, until the test's
// budget is spent. On a busy machine a window may not yet show what the
// first key or click was for, and that one then acts on nothing.
inline bool until_acted(const std::function<void()>& act, const std::function<bool()>& done,
                        std::chrono::seconds again = 15s) {
    const auto end = test_peer::test_deadline();
    do {
        act();
        if (soon(done, test_peer::within(again)))
            return true;
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// A left click on the middle of `b`, in the window's own coordinates.
inline void click_middle(const VirtualDisplay& d, const std::string& window, const gui::Bounds& b) {
    on_display(d, "xdotool mousemove --window " + window + " " +
                      std::to_string(int(b.origin.x + b.size.width / 2)) + " " +
                      std::to_string(int(b.origin.y + b.size.height / 2)) + " click 1");
}

// Each pixel (0xRRGGBB) of a region of a PNG that lies inside it, to `f`.
template <class F> void each_pixel(const fs::path& png, const gui::Bounds& b, F f) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = std::max(0, int(b.origin.y)); y < std::min(h, int(b.origin.y + b.size.height));
             ++y)
            for (int x = std::max(0, int(b.origin.x));
                 x < std::min(w, int(b.origin.x + b.size.width)); ++x)
                f(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
    }
    cairo_surface_destroy(s);
}

// The colours of a region of a PNG; none when the region lies outside it.
inline std::set<std::uint32_t> colours(const fs::path& png, const gui::Bounds& b) {
    std::set<std::uint32_t> out;
    each_pixel(png, b, [&](std::uint32_t p) { out.insert(p); });
    return out;
}

// Focuses the program's window and quits it by its keys; its exit code
// (-1 while it still runs at the end of the test's budget). A key that a
// busy window lost is pressed again; one it took ends the program within
// seconds, and a press after it goes nowhere.
inline int quit_program(const VirtualDisplay& d, const std::string& window, Program& program) {
    int code = -1;
    (void)until_acted(
        [&] {
            on_display(d, "xdotool windowfocus --sync " + window);
            on_display(d, "xdotool key ctrl+q");
        },
        [&] { return (code = program.wait(0s)) != -1; }, 20s);
    return code;
}

// The second account's program, signed in by its token with `prefs` stored,
// on a display and home of its own and without a session bus.
struct SecondProgram {
    std::string token;
    test_peer::TempDir home;
    VirtualDisplay display{"1280x800"};
    std::optional<Program> program;
    std::string window; // empty when it did not show
    SecondProgram(test_team::TeamServer& server, const char* folder,
                  const sevo_app::ui::WindowPrefs& prefs)
        : token(server.issue_second_ticket()), home(folder) {
        if (display.pid <= 0)
            return;
        const std::string name = server.options().second.name;
        {
            test_peer::EnvGuard env;
            env.set("XDG_CONFIG_HOME", (home.path() / "config").string());
            sevo_app::ui::Sevo::save_prefs(name, prefs);
        }
        program.emplace(display, home.path(), server.base_url(), std::vector<std::string>{},
                        std::vector<std::pair<std::string, std::string>>{
                            {"SEVO_TOKEN", token},
                            {"SEVO_NAME", name},
                            {"DBUS_SESSION_BUS_ADDRESS",
                             "unix:path=" + (home.path() / "no-bus").string()}});
        window = find_window(display, "^([(][0-9]+[)] )?" + name.substr(0, name.find(' ')),
                             kWindowShows);
    }
    int quit() { return program ? quit_program(display, window, *program) : -1; }
};

// The bodies of the requests to `path` with `method`, in order, and their number.
inline std::vector<std::string> request_bodies(const test_team::TeamServer& server,
                                               const std::string& path, const std::string& method) {
    std::vector<std::string> out;
    for (const auto& r : server.requests_to(path))
        if (r.method == method)
            out.push_back(r.body);
    return out;
}
inline std::size_t request_count(const test_team::TeamServer& server, const std::string& path,
                                 const std::string& method) {
    return request_bodies(server, path, method).size();
}

// The pattern with its "{}" replaced by the id.
inline std::string path_with(const char* pattern, std::int64_t id) {
    std::string p = pattern;
    return p.replace(p.find("{}"), 2, std::to_string(id));
}

// How far a region of the real window may stray from the headless paint of
// the same state and still count as the same picture: the two paint with the
// same code, fonts and font options, but the display's server may round a
// colour or an edge differently.
struct Tolerance {
    // A pixel differs when one of its colour channels (0–255) is further off.
    int channel = 24;
    // The share (0–1) of the region's pixels that may differ.
    double share = 0.01;
};

namespace detail {

inline std::string hex_colour(std::uint32_t p) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06x", unsigned(p & 0xFFFFFF));
    return buf;
}

// The `w` by `h` pixels of `image` from `x0`,`y0` as a PNG; what lies
// outside the image is magenta.
inline bool save_region(const gui::RenderedImage& image, int x0, int y0, int w, int h,
                        const fs::path& png) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(w, 1),
                                                    std::max(h, 1));
    const int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = x0 + x, sy = y0 + y;
            const bool inside = sx >= 0 && sy >= 0 && sx < image.width && sy < image.height;
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
                inside ? image.at(sx, sy) : 0xFF00FF;
        }
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, png.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

} // namespace detail

// What the display shows now, its pixels as the headless window gives them.
inline std::optional<gui::RenderedImage> grab(const VirtualDisplay& d) {
    Display* x = open_display(d.name);
    if (!x)
        return std::nullopt;
    ::Window root = DefaultRootWindow(x);
    XWindowAttributes attrs;
    XGetWindowAttributes(x, root, &attrs);
    cairo_surface_t* screen =
        cairo_xlib_surface_create(x, root, attrs.visual, attrs.width, attrs.height);
    cairo_surface_t* copy =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, attrs.width, attrs.height);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, screen, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy);
    gui::RenderedImage out;
    out.width = attrs.width;
    out.height = attrs.height;
    out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
    const int stride = cairo_image_surface_get_stride(copy);
    const unsigned char* data = cairo_image_surface_get_data(copy);
    for (int y = 0; y < out.height; ++y)
        std::copy_n(reinterpret_cast<const std::uint32_t*>(data + y * stride), out.width,
                    out.pixels.data() + std::size_t(y) * std::size_t(out.width));
    cairo_surface_destroy(copy);
    cairo_surface_destroy(screen);
    XCloseDisplay(x);
    return out;
}

// Where the window's top left corner lies on the display, and its size.
inline std::optional<gui::Bounds> window_place(const VirtualDisplay& d, const std::string& window) {
    Display* x = open_display(d.name);
    if (!x)
        return std::nullopt;
    const ::Window id = std::strtoul(window.c_str(), nullptr, 10);
    std::optional<gui::Bounds> out;
    XWindowAttributes attrs;
    int rx = 0, ry = 0;
    ::Window child = 0;
    if (id && XGetWindowAttributes(x, id, &attrs) &&
        XTranslateCoordinates(x, id, DefaultRootWindow(x), 0, 0, &rx, &ry, &child))
        out = gui::Bounds{{float(rx), float(ry)}, {float(attrs.width), float(attrs.height)}};
    XCloseDisplay(x);
    return out;
}

// The ids of the program's shown windows.
inline std::vector<std::string> visible_windows(const VirtualDisplay& d, pid_t pid) {
    auto [code, out] = on_display(d, "xdotool search --onlyvisible --pid " + std::to_string(pid));
    std::vector<std::string> ids;
    std::istringstream in(out);
    for (std::string id; std::getline(in, id);)
        if (!id.empty())
            ids.push_back(id);
    return ids;
}

// The program's call stage window (a shown 960 × 640 one besides its main
// window); empty when none shows.
inline std::string stage_window(const VirtualDisplay& d, pid_t pid, const std::string& main_window) {
    for (const auto& id : visible_windows(d, pid))
        if (id != main_window)
            if (auto place = window_place(d, id); place && place->size.width == 960 && place->size.height == 640)
                return id;
    return {};
}
inline std::string stage_window(const SignedInProgram& sevo) {
    return stage_window(sevo.display, sevo.program->pid, sevo.main_window);
}

// The place of `window` once it stands at `want`, or, after `bound`, where it
// stood last (none when it could not be read): a window manager may place a
// new window itself first and honour the program's position a moment later,
// which on a busy machine can take long.
inline std::optional<gui::Bounds> comes_to_place(const VirtualDisplay& d, const std::string& window,
                                                 const gui::Bounds& want,
                                                 std::chrono::milliseconds bound = kWindowShows) {
    const auto until = std::chrono::steady_clock::now() + bound;
    std::optional<gui::Bounds> place = window_place(d, window);
    while (!(place && *place == want) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        place = window_place(d, window);
    }
    return place;
}

// Whether `region` (in window coordinates) of the window drawn on a display,
// whose top left corner lies at `at` of `screen`, shows what the same region
// of `headless` (the headless window's paint of the same state) shows, within
// `within`. The colours are compared without alpha. On a failure the two
// regions are written as "<name>-real.png" and "<name>-headless.png" to the
// tests' artifact folder, and the message says where.
inline ::testing::AssertionResult same_pixels(const gui::RenderedImage& screen, gui::Point at,
                                              const gui::RenderedImage& headless,
                                              const gui::Bounds& region, const std::string& name,
                                              const Tolerance& within = {}) {
    const int x0 = int(std::floor(region.origin.x)), y0 = int(std::floor(region.origin.y));
    const int w = int(std::ceil(region.origin.x + region.size.width)) - x0;
    const int h = int(std::ceil(region.origin.y + region.size.height)) - y0;
    const int ox = int(std::lround(at.x)), oy = int(std::lround(at.y));
    std::ostringstream where;
    where << "'" << name << "' (" << w << "x" << h << " at " << x0 << "," << y0
          << " of the window, which lies at " << ox << "," << oy << " of the display)";
    auto keep = [&](std::ostringstream& msg) {
        const fs::path folder = artifact_folder();
        const fs::path real_png = folder / (name + "-real.png");
        const fs::path headless_png = folder / (name + "-headless.png");
        const bool saved = detail::save_region(screen, ox + x0, oy + y0, w, h, real_png) &&
                           detail::save_region(headless, x0, y0, w, h, headless_png);
        if (saved)
            msg << "; see " << real_png.string() << " and " << headless_png.string();
        else
            msg << "; the two regions could not be written to " << folder.string();
        return ::testing::AssertionFailure() << msg.str();
    };
    if (w <= 0 || h <= 0)
        return ::testing::AssertionFailure() << "region " << where.str() << " is empty";
    if (x0 < 0 || y0 < 0 || x0 + w > headless.width || y0 + h > headless.height ||
        ox + x0 < 0 || oy + y0 < 0 || ox + x0 + w > screen.width || oy + y0 + h > screen.height) {
        std::ostringstream msg;
        msg << "region " << where.str() << " is not inside both the headless window ("
            << headless.width << "x" << headless.height << ") and the display (" << screen.width
            << "x" << screen.height << ")";
        return keep(msg);
    }
    long differing = 0;
    int worst = -1, worst_x = 0, worst_y = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const std::uint32_t a = screen.at(ox + x, oy + y), b = headless.at(x, y);
            int most = 0;
            for (int shift : {0, 8, 16})
                most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            if (most > within.channel)
                ++differing;
            if (most > worst) {
                worst = most;
                worst_x = x;
                worst_y = y;
            }
        }
    const double share = double(differing) / (double(w) * double(h));
    if (share <= within.share)
        return ::testing::AssertionSuccess();
    std::ostringstream msg;
    msg << "region " << where.str() << ": " << differing << " of " << long(w) * h
        << " pixels (" << share * 100 << "%) differ by more than " << within.channel
        << " in a channel, beyond the " << within.share * 100
        << "% allowed; the most (" << worst << ") at " << worst_x << "," << worst_y
        << ": the display shows " << detail::hex_colour(screen.at(ox + worst_x, oy + worst_y))
        << ", the headless paint " << detail::hex_colour(headless.at(worst_x, worst_y));
    return keep(msg);
}

// The same, for the real program's window on its display as it shows now.
// The program inherits the test's environment (TZ, fonts), so a headless
// window drawn by the test with the same size and state paints the same.
inline ::testing::AssertionResult same_as_headless(const VirtualDisplay& d,
                                                   const std::string& window,
                                                   const gui::RenderedImage& headless,
                                                   const gui::Bounds& region,
                                                   const std::string& name,
                                                   const Tolerance& within = {}) {
    const auto place = window_place(d, window);
    if (!place)
        return ::testing::AssertionFailure() << "no window " << window << " on " << d.name;
    const auto screen = grab(d);
    if (!screen)
        return ::testing::AssertionFailure() << "no screenshot of " << d.name;
    auto result = same_pixels(*screen, place->origin, headless, region, name, within);
    if (!result && (int(place->size.width) != headless.width ||
                    int(place->size.height) != headless.height))
        result << " (the real window is " << place->size.width << "x" << place->size.height
               << ", the headless one " << headless.width << "x" << headless.height << ")";
    return result;
}

// The same, once the window comes to show it: asked again until it does or
// the test's budget is spent (a busy machine draws late); the last answer.
inline ::testing::AssertionResult comes_to_show(const VirtualDisplay& d, const std::string& window,
                                                const gui::RenderedImage& headless,
                                                const gui::Bounds& region, const std::string& name,
                                                const Tolerance& within = {}) {
    ::testing::AssertionResult last = ::testing::AssertionFailure();
    if (test_peer::eventually(
            [&] { return bool(last = same_as_headless(d, window, headless, region, name, within)); },
            test_peer::test_deadline(), 200ms))
        return last;
    // The whole display beside the region's two pictures: what stands
    // elsewhere in the window (a strip above the pane, a dialog) says why.
    const fs::path whole = artifact_folder() / (name + "-display.png");
    if (screenshot(d, whole))
        last << "; the whole display: " << whole.string();
    return last;
}

// The share (0–1) of the pixels of `region` (display coordinates) that
// differ between two pictures of the display by more than a rounding; of
// a region partly off the display, the part on it.
inline double changed_share(const gui::RenderedImage& a, const gui::RenderedImage& b,
                     const gui::Bounds& region) {
    long differing = 0, all = 0;
    const int width = std::min(a.width, b.width), height = std::min(a.height, b.height);
    for (int y = std::max(0, int(region.origin.y)); y < std::min(height, int(region.bottom())); ++y)
        for (int x = std::max(0, int(region.origin.x)); x < std::min(width, int(region.right())); ++x, ++all) {
            const std::uint32_t p = a.at(x, y), q = b.at(x, y);
            for (int shift : {0, 8, 16})
                if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 24) {
                    ++differing;
                    break;
                }
        }
    return all ? double(differing) / double(all) : 0;
}

// The pixels of `region` that differ between two pictures of the display,
// and how many a blinking caret may change.
inline long changed_pixels(const gui::RenderedImage& a, const gui::RenderedImage& b,
                           const gui::Bounds& region) {
    return std::lround(changed_share(a, b, region) * region.size.width * region.size.height);
}
constexpr long kCaretPixels = 120;

// The window's place, asked for until the display answers (a loaded machine
// can leave a connection unanswered for a moment) within the test's budget.
inline std::optional<gui::Bounds> readable_place(const VirtualDisplay& d, const std::string& window) {
    std::optional<gui::Bounds> place;
    (void)test_peer::eventually([&] { return (place = window_place(d, window)).has_value(); });
    return place;
}

// Whether what `window` shows changes by more than a blinking caret once
// `act` (a click, a key) is done, within the test's budget: for a step whose
// only sign is what the window draws (a dialog that opens, a question).
inline bool changes_after(const VirtualDisplay& d, const std::string& window,
                          const std::function<void()>& act) {
    const auto place = readable_place(d, window);
    const auto before = grab(d);
    act();
    return place && before && test_peer::eventually([&] {
        const auto now = grab(d);
        return now && changed_pixels(*before, *now, *place) > kCaretPixels;
    });
}

// The same for a key that a window not yet ready for it ignores (one that
// opens a bar, say): pressed again every `again` while nothing changes.
inline bool until_changed(const VirtualDisplay& d, const std::string& window,
                          const std::function<void()>& act, std::chrono::seconds again = std::chrono::seconds(15)) {
    const auto place = readable_place(d, window);
    const auto before = grab(d);
    return place && before && until_acted(act, [&] {
        const auto now = grab(d);
        return now && changed_pixels(*before, *now, *place) > kCaretPixels;
    }, again);
}

// What the display shows once `window` has come to rest (nothing but a
// caret changes over most of a second), within the test's budget or the
// shorter `bound` (for a window that may keep an animation going while it
// waits); none when it did not.
inline std::optional<gui::RenderedImage> at_rest(const VirtualDisplay& d, const std::string& window,
                                                 std::chrono::seconds bound = test_peer::kTestBudget) {
    std::optional<gui::RenderedImage> rested;
    // The place is read again each time: a display that a loaded machine
    // leaves unanswered for a moment is not a window that never rests.
    (void)test_peer::eventually([&] {
        const auto place = window_place(d, window);
        if (!place)
            return false;
        const auto a = grab(d);
        // The span over which nothing may change, not a pause before a step.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        auto b = grab(d);
        if (!a || !b || changed_pixels(*a, *b, *place) > kCaretPixels)
            return false;
        rested = std::move(b);
        return true;
    }, test_peer::within(bound));
    return rested;
}
// Whether it comes to rest so: after a step that shows a while that it
// works before its outcome.
inline bool comes_to_rest(const VirtualDisplay& d, const std::string& window,
                          std::chrono::seconds bound = test_peer::kTestBudget) {
    return at_rest(d, window, bound).has_value();
}

// The same once `region` (display coordinates) of what the display shows
// differs from `from` in more than `share` of its pixels: after a step whose
// outcome is a change there (a scroll, a hover), which a busy window draws
// late. The change is waited for within the test's budget.
inline std::optional<gui::RenderedImage> rests_changed(const VirtualDisplay& d, const std::string& window,
                                                       const gui::RenderedImage& from,
                                                       const gui::Bounds& region, double share) {
    (void)test_peer::eventually([&] {
        const auto now = grab(d);
        return now && changed_share(from, *now, region) > share;
    });
    return at_rest(d, window);
}

// How long a step of the Driver below waits for its window to come to rest
// before it acts all the same: a window that keeps an animation going (a
// call's picture, a spinner) never does.
constexpr std::chrono::seconds kSettles{10};

// The pointer to the middle of `b` (window coordinates), and the window come
// to rest under it: what hovering there draws is drawn, so that a click made
// now changes the window only by what the click does.
inline bool point_at(const VirtualDisplay& d, const std::string& window, const gui::Bounds& b) {
    on_display(d, "xdotool mousemove --window " + window + " " +
                      std::to_string(int(b.origin.x + b.size.width / 2)) + " " +
                      std::to_string(int(b.origin.y + b.size.height / 2)));
    return comes_to_rest(d, window);
}

// A click on the middle of `b` as a hand makes it, for a step whose sign is
// what the window draws (a menu, a tab, a dialog that opens): the pointer
// there and the window at rest first, then the press of `button`, made again
// every `again` while the window shows no change from it (a busy window that
// had not yet drawn what lies under the pointer took it for nothing), and
// the window at rest again after it, ready for the next step.
inline bool click_shows(const VirtualDisplay& d, const std::string& window, const gui::Bounds& b,
                        int button = 1, std::chrono::seconds again = 15s) {
    return point_at(d, window, b) &&
           until_changed(d, window, [&] { on_display(d, "xdotool click " + std::to_string(button)); },
                         again) &&
           comes_to_rest(d, window);
}

// The same for a click whose sign lies outside the window (a request the
// server gets, the clipboard): `done` waited for.
inline bool click_until(const VirtualDisplay& d, const std::string& window, const gui::Bounds& b,
                        const std::function<bool()>& done, int button = 1,
                        std::chrono::seconds again = 15s) {
    return point_at(d, window, b) &&
           until_acted([&] { on_display(d, "xdotool click " + std::to_string(button)); }, done,
                       again);
}

// Keys (xdotool's names) pressed once the window is at rest, again while it
// shows no change, and the window at rest after them.
inline bool key_shows(const VirtualDisplay& d, const std::string& window, const std::string& keys,
                      std::chrono::seconds again = 15s) {
    return comes_to_rest(d, window) &&
           until_changed(d, window, [&] { on_display(d, "xdotool key --delay 60 " + keys); },
                         again) &&
           comes_to_rest(d, window);
}

// The demo team's server options, and a window tall enough for the whole
// demo channel unscrolled.
inline test_team::Options demo_options() {
    test_team::Options options;
    options.demo = true;
    return options;
}
inline sevo_app::ui::WindowPrefs tall_window() {
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 1900;
    return prefs;
}

// Keys, text and screenshots on the display of a program whose main window
// opened, each step given a moment to land.
struct Driver {
    const VirtualDisplay& display;
    std::string window;
    fs::path shots = artifact_folder();

    explicit Driver(const SignedInProgram& program)
        : display(program.display), window(program.main_window) {}
    // Once the realtime socket is open, the user record came and the page
    // the program opens at its start is taken in and drawn: the Czech
    // layout, which has the letters typed here on keys of their own
    // (xdotool's stand-in keys for letters not on the layout can come too
    // late for the toolkit, which then drops them), and the window focused.
    bool ready(const test_team::TeamServer& server) const {
        if (!soon([&] { return server.live_sockets() == 1; }))
            return false;
        await_answer(server, "/api/me");
        if (!start_taken_in(server))
            return false;
        (void)comes_to_rest(display, window, kSettles);
        if (on_display(display, "setxkbmap -display " + display.name + " cz").first != 0)
            return false;
        on_display(display, "xdotool windowfocus --sync " + window);
        return true;
    }
    // The display as `name` in the artifacts folder; empty when it failed.
    fs::path shot(const char* name) const {
        const fs::path png = shots / name;
        return screenshot(display, png) ? png : fs::path();
    }
    // The server asked at `path`, and the window at rest after it: what
    // came back is drawn.
    void answered(const test_team::TeamServer& server, const std::string& path) const {
        await_answer(server, path);
        (void)comes_to_rest(display, window, kSettles);
    }
    // Keys, text and a click given once the window is at rest (what the
    // step before drew is drawn, so they reach what it showed); what they
    // do is waited for by the step after them (a request the server gets, a
    // picture the window comes to show), or they are given by the *_shows
    // and *_until forms below.
    void key(const std::string& keys) const {
        (void)comes_to_rest(display, window, kSettles);
        on_display(display, "xdotool key --delay 60 " + keys);
    }
    void type(const std::string& text) const {
        (void)comes_to_rest(display, window, kSettles);
        on_display(display, "xdotool type --delay 60 '" + text + "'");
    }
    void click(const gui::Bounds& b) const {
        (void)comes_to_rest(display, window, kSettles);
        click_middle(display, window, b);
    }
    // A click whose sign is what the window draws, made as click_shows
    // makes it (with `button`).
    bool click_shows(const gui::Bounds& b, int button = 1) const {
        return real_window::click_shows(display, window, b, button);
    }
    // A click that makes `done` true, as click_until makes it.
    bool click_until(const gui::Bounds& b, const std::function<bool()>& done, int button = 1) const {
        return real_window::click_until(display, window, b, done, button);
    }
    // Keys whose sign is what the window draws, as key_shows presses them.
    bool key_shows(const std::string& keys) const {
        return real_window::key_shows(display, window, keys);
    }
    // Text typed once the window is at rest, and whether the window shows
    // it (a change past a caret's) within the test's budget. Typed once:
    // typing again would write it twice.
    bool type_shows(const std::string& text) const {
        return comes_to_rest(display, window) && changes_after(display, window, [&] { type(text); });
    }
    // The pointer to `p` of the window, and the window at rest under it:
    // what hovering there draws is drawn.
    void move(gui::Point p) const {
        on_display(display, "xdotool mousemove --window " + window + " " +
                                std::to_string(int(std::lround(p.x))) + " " +
                                std::to_string(int(std::lround(p.y))));
        (void)comes_to_rest(display, window, kSettles);
    }
    // "back" to the home pane: its inbox read again and the page under the
    // home pane's row at `row` replaced. The read alone could be another
    // page's (a channel's feed, when it comes, reads the inbox too), and the
    // click then went to the page "back" was to leave.
    ::testing::AssertionResult back_home(const test_team::TeamServer& server, const gui::Bounds& back,
                                         const gui::Bounds& row) const {
        (void)comes_to_rest(display, window, kSettles);
        const std::size_t inboxes = request_count(server, "/api/inbox", "GET");
        const auto place = readable_place(display, window);
        const auto before = grab(display);
        if (!place || !before)
            return ::testing::AssertionFailure() << "no picture of " << display.name;
        const gui::Bounds under_row{{place->origin.x + row.origin.x, place->origin.y + row.origin.y}, row.size};
        if (!click_until(back, [&] {
                const auto now = grab(display);
                return request_count(server, "/api/inbox", "GET") > inboxes && now &&
                       changed_pixels(*before, *now, under_row) > kCaretPixels;
            }))
            return ::testing::AssertionFailure() << "\"back\" does not show the home pane";
        return ::testing::AssertionSuccess();
    }
    // Back to the home pane, then a click on the row at `row`: whether its
    // thread, at `thread_path`, is asked for.
    ::testing::AssertionResult open_row(const test_team::TeamServer& server, const gui::Bounds& back,
                                        const gui::Bounds& row,
                                        const std::string& thread_path) const {
        if (auto shown = back_home(server, back, row); !shown)
            return shown;
        const std::size_t threads = request_count(server, thread_path, "GET");
        if (!click_until(row, [&] { return request_count(server, thread_path, "GET") > threads; })) {
            const fs::path png = shot("open-row-failed.png");
            std::string asked;
            for (const auto& r : server.requests())
                asked += " " + r.method + " " + r.path;
            return ::testing::AssertionFailure() << "the row's click asks for no " << thread_path << " (see "
                                                 << png.filename() << "; the server was asked for" << asked << ")";
        }
        // The thread drawn.
        (void)comes_to_rest(display, window);
        return ::testing::AssertionSuccess();
    }
    // The reply the chat tests write (see `type_markup` below).
    void type_markup() const {
        type("Ahoj ");
        key("ctrl+b");
        type("světe");
        key("ctrl+b");
        key("shift+Return");
        key("ctrl+shift+e");
        type("int x = 1;");
    }
};

// The reply the chat tests write into a focused composer of a headless
// window: "Ahoj " and "světe" in bold, then a code block on a line of its
// own; and whether a posted body (as JSON text) carries that markup.
inline void type_markup(gui::TestWindow& w) {
    w.type_text("Ahoj ");
    w.keystrokes("ctrl-b");
    w.type_text("světe");
    w.keystrokes("ctrl-b shift-enter ctrl-shift-e");
    w.type_text("int x = 1;");
}
inline ::testing::AssertionResult has_markup(const std::string& body) {
    for (const char* part : {"*světe*", "```\\nint x = 1;\\n```"})
        if (body.find(part) == std::string::npos)
            return ::testing::AssertionFailure() << "no " << part << " in " << body;
    return ::testing::AssertionSuccess();
}

} // namespace real_window
