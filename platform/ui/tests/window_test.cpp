// Real windows: the demo program runs on a private virtual display and
// saves a screenshot; the probe program reports what the desktop hands it
// (modifiers, keys, the input method, the clipboard).
#include <gtest/gtest.h>

#include <cairo.h>
#include <poll.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <vector>
#include <unistd.h>

namespace {

std::string find_program(const char *name) {
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t i = 0;
    while (i <= dirs.size()) {
        std::size_t j = dirs.find(':', i);
        if (j == std::string::npos)
            j = dirs.size();
        std::filesystem::path candidate = std::filesystem::path(dirs.substr(i, j - i)) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        i = j + 1;
    }
    return {};
}

// Starts the X server on a free display number of its own; gives its pid and display.
bool start_xvfb(const std::string &xvfb, pid_t &pid, std::string &display) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        int n = 200 + (getpid() * 7 + attempt * 13) % 600;
        std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (std::filesystem::exists(lock) || std::filesystem::exists(socket))
            continue;
        display = ":" + std::to_string(n);
        pid = fork();
        if (pid == 0) {
            int devnull = ::open("/dev/null", O_WRONLY);
            dup2(devnull, 2);
            execl(xvfb.c_str(), "Xvfb", display.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                  "tcp", static_cast<char *>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100; ++i) { // up to 5 s for the server to listen
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                break; // it gave up: try another number
            if (std::filesystem::exists(socket))
                return true;
            usleep(50000);
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    return false;
}

int run_demo(const std::string &display, const std::string &png) {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("GDK_BACKEND", "x11", 1);
        setenv("GSK_RENDERER", "cairo", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        // The toolkit keeps much for the life of the process; leaks there are not ours to judge
        // here.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execl(std::getenv("UI_DEMO_PATH"), "ui_demo", "--screenshot", png.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    for (int i = 0; i < 300; ++i) { // at most 30 s
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(100000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;
}

uint32_t be32(const unsigned char *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

TEST(RealWindow, DemoShowsAndSavesAScreenshot) {
    std::string xvfb = find_program("Xvfb");
    if (xvfb.empty())
        GTEST_SKIP() << "Xvfb is not installed";
    pid_t server = 0;
    std::string display;
    ASSERT_TRUE(start_xvfb(xvfb, server, display));
    auto png =
        std::filesystem::temp_directory_path() / ("ui-demo-" + std::to_string(getpid()) + ".png");
    int rc = run_demo(display, png.string());
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    ASSERT_EQ(rc, 0);

    std::ifstream in(png, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(png);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    auto *ihdr = reinterpret_cast<const unsigned char *>(bytes.data()) + 16;
    EXPECT_EQ(be32(ihdr), 800u);
    EXPECT_EQ(be32(ihdr + 4), 600u);
    // A blank window compresses to almost nothing; rows, text and a popover do not.
    EXPECT_GT(bytes.size(), 20000u);
}

namespace {

// A tool the test needs: missing in CI is a failure, elsewhere a reason to skip.
#define NEED_PROGRAM(path, name)                                                                   \
    std::string path = find_program(name);                                                         \
    if (path.empty()) {                                                                            \
        if (std::getenv("CI"))                                                                     \
            FAIL() << name << " is not installed (scripts/setup installs it)";                     \
        GTEST_SKIP() << name << " is not installed";                                               \
    }

struct ProbeDisplay {
    pid_t server = 0;
    std::string name;
    ~ProbeDisplay() {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }
};

// A child on the display with its output to /dev/null, or to a pipe when `out` is given.
pid_t spawn_on(const ProbeDisplay &d, std::vector<std::string> argv, int *out = nullptr) {
    int fds[2] = {-1, -1};
    if (out && pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", d.name.c_str(), 1);
        setenv("GDK_BACKEND", "x11", 1);
        setenv("GSK_RENDERER", "cairo", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        unsetenv("GTK_IM_MODULE"); // GTK's own input method: Ctrl+Shift+U and compose
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        int devnull = ::open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(out ? fds[1] : devnull, 1);
        dup2(devnull, 2);
        if (out)
            close(fds[0]);
        std::vector<char *> args;
        for (auto &a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    if (out) {
        close(fds[1]);
        *out = fds[0];
    }
    return pid;
}

void stop_child(pid_t &pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }
}

// Runs a tool on the display to its end; gives its output.
std::string run_on(const ProbeDisplay &d, std::vector<std::string> argv) {
    int out = -1;
    pid_t pid = spawn_on(d, std::move(argv), &out);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(out, buf, sizeof buf)) > 0)
        text.append(buf, std::size_t(n));
    close(out);
    waitpid(pid, nullptr, 0);
    return text;
}

// The probe's report lines, read as they come.
class ProbeProgram {
public:
    ProbeProgram(const ProbeDisplay &d)
        : pid_(spawn_on(d, {std::getenv("UI_PROBE_PATH")}, &out_)) {}
    ~ProbeProgram() {
        stop_child(pid_);
        if (out_ >= 0)
            close(out_);
    }
    // Reads lines until one equal to `line` or starting with it (when `prefix`),
    // up to 10 s; gives every line read, that one last, or nothing on time-out.
    std::optional<std::vector<std::string>> until(std::string_view line, bool prefix = false) {
        std::vector<std::string> seen;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                seen.push_back(buffer_.substr(0, nl));
                buffer_.erase(0, nl + 1);
                const std::string &l = seen.back();
                if (l == line || (prefix && l.rfind(line, 0) == 0))
                    return seen;
                continue;
            }
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[4096];
                ssize_t n = read(out_, buf, sizeof buf);
                if (n <= 0)
                    break;
                buffer_.append(buf, std::size_t(n));
            }
        }
        for (auto &l : seen)
            std::fprintf(stderr, "probe: %s\n", l.c_str());
        return std::nullopt;
    }
    int wait_exit() {
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(50000);
        }
        return -2;
    }

private:
    int out_ = -1;
    pid_t pid_;
    std::string buffer_;
};

// Another program owning the clipboard with one type: xclip in the foreground.
struct ServedClipboard {
    pid_t pid = 0;
    ServedClipboard(const ProbeDisplay &d, const std::string &xclip, const std::string &type,
                    const std::string &file) {
        pid = spawn_on(d, {xclip, "-selection", "clipboard", "-quiet", "-t", type, "-i", file});
        for (int i = 0; i < 100; ++i) {
            auto targets = run_on(d, {xclip, "-selection", "clipboard", "-o", "-t", "TARGETS"});
            if (targets.find(type) != std::string::npos)
                return;
            usleep(50000);
        }
    }
    ~ServedClipboard() { stop_child(pid); }
};

std::string utf16le_with_mark(std::u16string_view s) {
    std::string out("\xFF\xFE", 2);
    for (char16_t c : s) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}

using ProbeLines = std::vector<std::string>;

} // namespace

TEST(RealWindow, ModifiersInputMethodAndClipboardFlavoursReachTheProgram) {
    NEED_PROGRAM(xvfb, "Xvfb");
    NEED_PROGRAM(xdotool, "xdotool");
    NEED_PROGRAM(xclip, "xclip");
    ProbeDisplay d;
    ASSERT_TRUE(start_xvfb(xvfb, d.server, d.name));
    auto dir = std::filesystem::temp_directory_path() / ("ui-probe-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);

    ProbeProgram probe(d);
    ASSERT_TRUE(probe.until("ready"));
    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i, usleep(50000))
        window = run_on(d, {xdotool, "search", "--onlyvisible", "--name", "ui-probe"});
    ASSERT_FALSE(window.empty());
    window = window.substr(0, window.find('\n'));
    run_on(d, {xdotool, "windowfocus", "--sync", window});

    // Ctrl alone: the state after each change, and no key press.
    run_on(d, {xdotool, "key", "ctrl"});
    EXPECT_EQ(probe.until("mods none"), (ProbeLines{"mods ctrl", "mods none"}));

    // A bound key reaches observers after its binding, which writes the clipboard.
    run_on(d, {xdotool, "key", "ctrl+c"});
    EXPECT_EQ(probe.until("mods none"),
              (ProbeLines{"mods ctrl", "written", "key ctrl-c taken", "mods none"}));
    EXPECT_EQ(run_on(d, {xclip, "-selection", "clipboard", "-o", "-t", "text/html"}),
              "<b>Žluťoučký</b> kůň");
    EXPECT_EQ(run_on(d, {xclip, "-selection", "clipboard", "-o", "-t", "text/plain"}),
              "Žluťoučký kůň");

    // GTK's input method takes Ctrl+Shift+U first: the composed text is marked, then committed.
    run_on(d, {xdotool, "key", "--delay", "40", "ctrl+shift+u", "e", "9", "space"});
    auto composed = probe.until("text é");
    ASSERT_TRUE(composed);
    EXPECT_NE(std::find(composed->begin(), composed->end(), "marked ue9"), composed->end());

    // HTML from another program, in UTF-16 with a byte-order mark.
    {
        std::ofstream(dir / "page.html", std::ios::binary)
            << utf16le_with_mark(u"<p>Příliš žluťoučký 😀</p>");
        ServedClipboard html(d, xclip, "text/html", (dir / "page.html").string());
        run_on(d, {xdotool, "key", "ctrl+v"});
        auto read = probe.until("read ", true);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->back(), "read text= html=<p>Příliš žluťoučký 😀</p> image= 0");
    }

    // A PNG from another program, decoded off the UI thread to the drawn size.
    {
        cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 600, 400);
        cairo_t *cr = cairo_create(s);
        cairo_set_source_rgb(cr, 0.2, 0.5, 0.8);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_write_to_png(s, (dir / "picture.png").c_str());
        cairo_surface_destroy(s);
        auto size = std::filesystem::file_size(dir / "picture.png");
        ServedClipboard png(d, xclip, "image/png", (dir / "picture.png").string());
        run_on(d, {xdotool, "key", "ctrl+v"});
        auto read = probe.until("decoded", true);
        ASSERT_TRUE(read);
        EXPECT_NE(std::find(read->begin(), read->end(),
                            "read text= html= image=image/png " + std::to_string(size)),
                  read->end());
        EXPECT_EQ(read->back(), "decoded 100x67");
    }

    run_on(d, {xdotool, "key", "ctrl+q"});
    EXPECT_EQ(probe.wait_exit(), 0);
    std::filesystem::remove_all(dir);
}
