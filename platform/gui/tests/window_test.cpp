// Real windows: the demo program runs on a private virtual display and
// saves a screenshot; the probe program reports what the desktop hands it
// (modifiers, keys, the input method, the clipboard).
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cairo.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <vector>
#include <unistd.h>

#include "gui_testing/real_window.hpp"

#include <test_peer/deadline.hpp>
#include <test_peer/wakeups.hpp>

#include <algorithm>

using namespace real_window;

namespace {

int run_demo(const std::string &display, const std::string &png) {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("GDK_BACKEND", "x11", 1);
        setenv("GSK_RENDERER", "cairo", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        // The toolkit's accessibility talks to a bus service that a busy machine
        // may start minutes late, holding the window up meanwhile; no test reads it.
        setenv("GTK_A11Y", "none", 1);
        // The toolkit keeps much for the life of the process; leaks there are not ours to judge
        // here.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execl(std::getenv("GUI_DEMO_PATH"), "gui_demo", "--screenshot", png.c_str(), static_cast<char *>(nullptr));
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

using ProbeLines = std::vector<std::string>;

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
    test_peer::stop_xvfb(server);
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

// Windows take the cairo renderer, with GL off, unless the user names a
// renderer in GSK_RENDERER; the debug flag that keeps GL off does not stay in
// the environment (programs started from the app would inherit it), and a
// user's own flags are kept.
TEST(RealWindow, TheRendererIsCairoUnlessTheUserNamesOne) {
    NEED_PROGRAM(xvfb, "Xvfb");
    ProbeDisplay d;
    ASSERT_TRUE(start_xvfb(xvfb, d.server, d.name));
    struct Case {
        std::string renderer, debug; // as the user sets them; empty: unset
        std::string drawn_by, debug_after;
    };
    const Case cases[] = {
        {"", "", "GskCairoRenderer", "-"},
        {"cairo", "", "GskCairoRenderer", "-"},
        {"", "nograbs", "GskCairoRenderer", "nograbs"},
        {"gl", "", "GskGLRenderer", "-"},
    };
    for (const Case &c : cases) {
        TEST_ROW(cases, c);
        std::string out = run_on(d, {std::getenv("GUI_PROBE_PATH"), "--renderer"},
                                 {{"GSK_RENDERER", c.renderer}, {"GDK_DEBUG", c.debug}});
        EXPECT_NE(out.find("renderer " + c.drawn_by + "\n"), std::string::npos)
            << "GSK_RENDERER=" << c.renderer << ": " << out;
        EXPECT_NE(out.find("GDK_DEBUG " + c.debug_after + "\n"), std::string::npos)
            << "GDK_DEBUG=" << c.debug << ": " << out;
    }
}

// A window at rest costs nothing: once its animation has ended, its
// background jobs have run and its channel receive waits with nothing to
// take, it draws no frame and its threads (workers and the main loop among
// them) stay asleep.
TEST(RealWindow, AWindowAtRestDrawsNothingAndSleeps) {
    std::string xvfb = find_program("Xvfb");
    if (xvfb.empty())
        GTEST_SKIP() << "Xvfb is not installed";
    ProbeDisplay d;
    ASSERT_TRUE(start_xvfb(xvfb, d.server, d.name));
    ProbeProgram probe(d, {std::getenv("GUI_PROBE_PATH"), "--idle"});
    auto started = probe.until("settled");
    ASSERT_TRUE(started);
    // It did draw while the animation ran, up to its end.
    EXPECT_NE(std::find(started->begin(), started->end(), "animation ended"), started->end());
    EXPECT_GE(std::count_if(started->begin(), started->end(),
                            [](const std::string &l) { return l.rfind("frame ", 0) == 0; }),
              2);
    auto before = test_peer::thread_switches(probe.pid());
    auto ticks = test_peer::cpu_ticks(probe.pid());
    auto drawn = probe.until("frame ", true, std::chrono::seconds(2));
    auto woke = test_peer::switches_since(before, test_peer::thread_switches(probe.pid()));
    EXPECT_FALSE(drawn) << "a frame was drawn at rest";
    const std::uint64_t switches = test_peer::total_switches(woke);
    const std::uint64_t used = test_peer::cpu_ticks(probe.pid()) - ticks;
    // A probe whose settling others' work kept late may still be busy.
    const auto busy = switches > 8 || used > 2 ? test_peer::too_busy_to_tell() : std::nullopt;
    if (busy)
        GTEST_SKIP() << "the probe woke " << switches << " times and used " << used
                     << " ticks at rest, but " << *busy << ": " << test_peer::describe_switches(woke);
    EXPECT_LE(switches, 8u) << test_peer::describe_switches(woke);
    EXPECT_LE(used, 2u);
}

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
