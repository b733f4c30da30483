// The real program under Xvfb and a window manager, and its notices. Signed
// in as Petr, its main window minimized: Jana calls, and a click on the
// ring's notification (the mock notification service's default action)
// brings the window back, as a message's notification does, though a
// minimized window draws no frame. With no notification service a mention
// opens the program's own toast, which stays in front of the main window
// when that window is raised.
#include "main_window_harness.hpp"

#include "notify_testing/bus.hpp"
#include "test_peer/support.hpp"
#include "test_team/team_server.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;

// Whether the X window `id` is shown (mapped and viewable).
bool viewable(const VirtualDisplay& d, const std::string& id) {
    Display* x = open_display(d.name);
    if (!x)
        return false;
    XWindowAttributes attrs;
    const bool shown = XGetWindowAttributes(x, ::Window(std::stoul(id, nullptr, 0)), &attrs) &&
                       attrs.map_state == IsViewable;
    XCloseDisplay(x);
    return shown;
}

// A POST to the server as the holder of `ticket`, as another program of
// the team would send it; whether it was answered with success.
bool post(const test_team::TeamServer& server, const std::string& ticket, const std::string& path,
          const std::string& body) {
    const std::string command = "curl -sf -o /dev/null -X POST -H 'Authorization: Bearer " +
                                ticket + "' -H 'Content-Type: application/json' -d '" + body +
                                "' '" + server.base_url() + path + "'";
    return std::system(command.c_str()) == 0;
}

TEST(RealWindow, TheRingsNotificationBringsTheMinimizedWindowBack) {
    SKIP_WITHOUT_DESKTOP({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/openbox", "/usr/bin/curl"});
    notify_testing::MockDaemon daemon("actions body");
    ASSERT_TRUE(daemon.up());
    test_team::TeamServer server(demo_options());
    const test_team::Demo demo = server.demo();
    SignedInProgram petr(server, "sevo-call-notice",
                         SignedInProgram::As{server.issue_second_ticket(),
                                             server.options().second.name,
                                             {}});
    ASSERT_TRUE(petr.shown());
    Driver drive(petr);
    ASSERT_TRUE(drive.ready(server));
    WindowManager manager(petr.display);
    ASSERT_TRUE(manager.running) << "openbox did not start";

    on_display(petr.display, "xdotool windowminimize --sync " + petr.main_window);
    ASSERT_TRUE(soon([&] { return !viewable(petr.display, petr.main_window); }))
        << "the window did not go down";

    ASSERT_TRUE(post(server, server.issue_ticket(), path_with("/api/spaces/{}/call", demo.general),
                     R"({"kind":"audio"})"))
        << "the call did not start";
    std::uint32_t ring = 0;
    ASSERT_TRUE(soon([&] {
        const auto calls = daemon.notify_calls();
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].body.rfind("Příchozí", 0) == 0)
                ring = std::uint32_t(i + 1);
        return ring != 0;
    })) << "no notification of the ring";

    daemon.action_invoked(ring, "default");
    EXPECT_TRUE(soon([&] { return viewable(petr.display, petr.main_window); }))
        << "the notification's click left the window minimized";
    (void)drive.shot("sevo-call-notice-back.png");
}

// The frame of X window `id` among the display's top windows (the window
// manager's frame around it, or itself): its place from the bottom of the
// stack; -1 when it is not there.
int stack_place(const VirtualDisplay& d, const std::string& id) {
    Display* x = open_display(d.name);
    if (!x)
        return -1;
    ::Window w = ::Window(std::stoul(id, nullptr, 0)), root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    for (;;) {
        if (!XQueryTree(x, w, &root, &parent, &children, &n))
            break;
        if (children)
            XFree(children);
        if (parent == root)
            break;
        w = parent;
    }
    int place = -1;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n; ++i)
            if (children[i] == w)
                place = int(i);
        if (children)
            XFree(children);
    }
    XCloseDisplay(x);
    return place;
}

TEST(RealWindow, AToastStaysInFrontOfItsRaisedMainWindow) {
    SKIP_WITHOUT_DESKTOP({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/openbox"});
    test_team::TeamServer server(demo_options());
    const test_team::Demo demo = server.demo();
    SignedInProgram sevo(server, "sevo-toast-front");
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    WindowManager manager(sevo.display);
    ASSERT_TRUE(manager.running) << "openbox did not start";
    std::optional<CoverWindow> cover;
    cover.emplace(sevo.display);

    (void)server.post_as(demo.petr, demo.tailed, "@Jana mrkni na to");
    std::string toast;
    ASSERT_TRUE(soon([&] {
        auto [code, out] =
            on_display(sevo.display, "xdotool search --onlyvisible --name '^Petr Svoboda$'");
        toast = code == 0 ? out.substr(0, out.find('\n')) : std::string();
        return !toast.empty();
    })) << "no toast";
    cover.reset();
    on_display(sevo.display, "xdotool windowactivate --sync " + sevo.main_window);
    on_display(sevo.display, "xdotool windowraise " + sevo.main_window);
    EXPECT_TRUE(soon([&] {
        const int main = stack_place(sevo.display, sevo.main_window);
        return main >= 0 && stack_place(sevo.display, toast) > main;
    })) << "the toast is behind the main window";
    (void)drive.shot("sevo-toast-front.png");
}

} // namespace
