#pragma once
// What the real-window tests share: a private virtual display, the real
// program started on it with its own config folders, commands and clicks on
// the display through xdotool, and a screenshot of it with the colours of
// a region of one. The file that includes this takes Xlib's macros (Status,
// None, ...) with it, so it includes this last and stays out of the grouped
// test units.
#include "sevo_app/ui/state/prefs.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "soubory/sign_in.hpp"
#include "test_peer/support.hpp"
#include "test_team/team_server.hpp"

#include <gui/geometry.hpp>
#include <gui/headless.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// A private X server on a display number of its own.
struct VirtualDisplay {
    pid_t pid = -1;
    std::string name;
    // `screen` is the screen's size, as Xvfb takes it ("WIDTHxHEIGHT").
    explicit VirtualDisplay(const std::string& screen = "1280x800") {
        for (int attempt = 0; attempt < 8 && pid < 0; ++attempt) {
            int n = 200 + (getpid() * 11 + attempt * 17) % 600;
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") || fs::exists(socket))
                continue;
            name = ":" + std::to_string(n);
            pid_t child = fork();
            if (child == 0) {
                int devnull = ::open("/dev/null", O_WRONLY);
                dup2(devnull, 2);
                execl("/usr/bin/Xvfb", "Xvfb", name.c_str(), "-screen", "0",
                      (screen + "x24").c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int i = 0; i < 100 && !fs::exists(socket); ++i) {
                if (waitpid(child, nullptr, WNOHANG) == child)
                    break;
                usleep(50000);
            }
            if (fs::exists(socket))
                pid = child;
            else if (kill(child, SIGTERM) == 0)
                waitpid(child, nullptr, 0);
        }
    }
    ~VirtualDisplay() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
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

// The id of a shown window whose name matches, waiting up to `within`.
inline std::string find_window(const VirtualDisplay& d, const std::string& pattern,
                               std::chrono::seconds within) {
    auto end = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < end) {
        auto [code, out] = on_display(d, "xdotool search --onlyvisible --name '" + pattern + "'");
        if (code == 0 && !out.empty())
            return out.substr(0, out.find('\n'));
        std::this_thread::sleep_for(100ms);
    }
    return {};
}

struct Program {
    pid_t pid = -1;
    // Without a server the program asks for an address.
    Program(const VirtualDisplay& d, const fs::path& home,
            const std::optional<std::string>& server) {
        pid = fork();
        if (pid == 0) {
            setenv("DISPLAY", d.name.c_str(), 1);
            setenv("GDK_BACKEND", "x11", 1);
            setenv("GSK_RENDERER", "cairo", 1);
            setenv("NO_AT_BRIDGE", "1", 1);
            setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
            setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
            unsetenv("APPDATA");
            unsetenv("LOCALAPPDATA");
            unsetenv("SEVO_SERVER");
            unsetenv("SEVO_TOKEN");
            // No browser is started from a test.
            setenv("CORE_BROWSER", "/bin/false", 1);
            // The toolkit keeps much for the life of the process.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            int devnull = ::open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            if (server)
                execl(std::getenv("SEVO_PATH"), "sevo", "--server", server->c_str(),
                      static_cast<char*>(nullptr));
            else
                execl(std::getenv("SEVO_PATH"), "sevo", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    // The exit code once it ends within `within`; -1 if it is still running.
    int wait(std::chrono::seconds within) {
        auto end = std::chrono::steady_clock::now() + within;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(50ms);
        }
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
    Display* x = XOpenDisplay(d.name.c_str());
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

// The program with a sign-in to `server` stored, so that it opens the main
// window at once, on a display of its own.
struct SignedInProgram {
    test_peer::TempDir home;
    VirtualDisplay display;
    std::optional<Program> program;
    std::string main_window; // empty when it did not show
    // `prefs`, when given, are the window's stored preferences (its place
    // and size among them), as a headless window drawn beforehand had them.
    // `screen` is the display's size, as VirtualDisplay takes it.
    SignedInProgram(test_team::TeamServer& server, const char* folder,
                    const std::optional<sevo_app::ui::WindowPrefs>& prefs = std::nullopt,
                    const std::string& screen = "1280x800")
        : home(folder), display(screen) {
        soubory::sign_in::save("sevo", server.base_url(),
                               {server.issue_ticket(), server.options().account.name});
        if (prefs) {
            test_peer::EnvGuard env;
            env.set("XDG_CONFIG_HOME", (home.path() / "config").string());
            sevo_app::ui::Sevo::save_prefs(server.options().account.name, *prefs);
        }
        if (display.pid <= 0)
            return;
        program.emplace(display, home.path(), server.base_url());
        // An unread count may come before the name.
        main_window = find_window(display, "^([(][0-9]+[)] )?Jana", 20s);
    }
};

// Waits up to 5 s for the server to be asked at `path`, and half a second
// more for the window to show what came back.
inline void await_answer(const test_team::TeamServer& server, const std::string& path) {
    for (int i = 0; i < 100 && server.requests_to(path).empty(); ++i)
        std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(500ms);
}

// Whether `done` comes true within 10 s.
template <class F> bool soon(F done) {
    for (int i = 0; i < 200; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

// A left click on the middle of `b`, in the window's own coordinates.
inline void click_middle(const VirtualDisplay& d, const std::string& window, const gui::Bounds& b) {
    on_display(d, "xdotool mousemove --window " + window + " " +
                      std::to_string(int(b.origin.x + b.size.width / 2)) + " " +
                      std::to_string(int(b.origin.y + b.size.height / 2)) + " click 1");
}

// The colours of a region of a PNG; none when the region lies outside it.
inline std::set<std::uint32_t> colours(const fs::path& png, const gui::Bounds& b) {
    std::set<std::uint32_t> out;
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = std::max(0, int(b.origin.y)); y < std::min(h, int(b.origin.y + b.size.height));
             ++y)
            for (int x = std::max(0, int(b.origin.x));
                 x < std::min(w, int(b.origin.x + b.size.width)); ++x)
                out.insert(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
    }
    cairo_surface_destroy(s);
    return out;
}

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

// Where the window lies on the display (its top left corner), as the X
// server has it; nothing when it cannot be asked.
inline std::optional<gui::Point> window_origin(const VirtualDisplay& d, const std::string& window) {
    const auto [code, out] = on_display(d, "xdotool getwindowgeometry --shell " + window);
    std::istringstream lines(out);
    std::optional<float> x, y;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("X=", 0) == 0)
            x = std::stof(line.substr(2));
        else if (line.rfind("Y=", 0) == 0)
            y = std::stof(line.substr(2));
    }
    if (code != 0 || !x || !y)
        return std::nullopt;
    return gui::Point{*x, *y};
}

// How a region of a screenshot compares with the same region of the window
// painted headless: the mean difference of a colour channel (0 to 255) and
// the share of pixels with a channel further off than the tolerance.
struct RegionMatch {
    double mean = 255;
    double off = 1;
    bool within(double mean_limit, double off_limit) const {
        return mean <= mean_limit && off <= off_limit;
    }
};

inline std::ostream& operator<<(std::ostream& o, const RegionMatch& m) {
    return o << "mean difference " << m.mean << ", " << m.off * 100 << " % of the pixels off";
}

// `region` is in the window's coordinates, and the window lies at `origin`
// on the display the PNG shows; both pictures are taken as opaque. A region
// that leaves either picture matches nothing.
inline RegionMatch compare_region(const fs::path& png, gui::Point origin,
                                  const gui::RenderedImage& headless, const gui::Bounds& region,
                                  int tolerance = 48) {
    RegionMatch m;
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int x0 = int(region.origin.x), y0 = int(region.origin.y);
        const int x1 = int(region.origin.x + region.size.width);
        const int y1 = int(region.origin.y + region.size.height);
        const int ox = int(origin.x), oy = int(origin.y);
        if (x0 >= 0 && y0 >= 0 && x1 <= headless.width && y1 <= headless.height && x0 + ox >= 0 &&
            y0 + oy >= 0 && x1 + ox <= w && y1 + oy <= h && x1 > x0 && y1 > y0) {
            double sum = 0;
            std::size_t off = 0, count = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const std::uint32_t a = headless.at(x, y);
                    const std::uint32_t b =
                        reinterpret_cast<const std::uint32_t*>(data + (y + oy) * stride)[x + ox];
                    int worst = 0;
                    for (int shift : {0, 8, 16}) {
                        const int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
                        sum += d;
                        worst = std::max(worst, d);
                    }
                    off += worst > tolerance ? 1 : 0;
                    ++count;
                }
            m.mean = sum / double(3 * count);
            m.off = double(off) / double(count);
        }
    }
    cairo_surface_destroy(s);
    return m;
}

// The folder that keeps the tests' screenshots.
inline fs::path artifact_folder() {
    const fs::path folder = std::getenv("SEVO_TEST_ARTIFACTS");
    fs::create_directories(folder);
    return folder;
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
    // Once the realtime socket is open and the user record came: the Czech
    // layout, which has the letters typed here on keys of their own
    // (xdotool's stand-in keys for letters not on the layout can come too
    // late for the toolkit, which then drops them), and the window focused.
    bool ready(const test_team::TeamServer& server) const {
        if (!soon([&] { return server.live_sockets() == 1; }))
            return false;
        await_answer(server, "/api/me");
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
    void key(const std::string& keys) const {
        on_display(display, "xdotool key --delay 60 " + keys);
        std::this_thread::sleep_for(150ms);
    }
    void type(const std::string& text) const {
        on_display(display, "xdotool type --delay 60 '" + text + "'");
        std::this_thread::sleep_for(150ms);
    }
    void click(const gui::Bounds& b) const { click_middle(display, window, b); }
};

} // namespace real_window
