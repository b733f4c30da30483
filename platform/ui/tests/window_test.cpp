// A real window: the demo program runs on a private virtual display and
// saves a screenshot.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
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
