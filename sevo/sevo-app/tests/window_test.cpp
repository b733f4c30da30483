// The real program in a real window: on a private virtual display it signs
// in to the loopback team server by typed keys alone, from the address to
// the second factor, opens the main window (a screenshot is kept in the
// build folder), keeps its shortcuts while the finder has the focus, goes
// back to signing in when the server refuses the session, hands a second
// start over to itself, and quits on a key chord under the Czech keyboard
// layout. Its windows ask the window manager for a minimum size, and
// closing the only window ends it. With a mock notification service on the
// test session's bus, a click on a thread's notification brings the window
// forward and opens the thread. At rest, the sign-in window and the main
// window sleep; a server that goes away mid-session is left at once and
// dialled again when it comes back at the same address.
#include "core_clients/native.hpp"
#include "notify_testing/bus.hpp"
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/macos.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/window/front.hpp"
#include "sevo_app/ui/window/main_window.hpp"
#include "soubory/sign_in.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/sockets.hpp"
#include "test_peer/support.hpp"
#include "test_peer/wakeups.hpp"
#include "test_team/team_server.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Xlib's macros (Status, None, ...) come last, for the screenshot and the
// size hints alone.
#include "real_window.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace real_window;

// The smallest size a window asks the window manager for; (0, 0) without one.
std::pair<int, int> min_size(const VirtualDisplay& d, const std::string& window) {
    Display* x = open_display(d.name);
    if (!x)
        return {0, 0};
    XSizeHints hints{};
    long supplied = 0;
    std::pair<int, int> least{0, 0};
    if (XGetWMNormalHints(x, ::Window(std::stoul(window)), &hints, &supplied) &&
        (hints.flags & PMinSize))
        least = {hints.min_width, hints.min_height};
    XCloseDisplay(x);
    return least;
}

// How far the window's middle stands from the middle of the display's
// 1280 × 800 screen, as xdotool gives its place and size; none when it
// gives neither.
std::optional<std::pair<int, int>> off_centre(const VirtualDisplay& d, const std::string& window) {
    const std::string said = on_display(d, "xdotool getwindowgeometry " + window).second;
    int x = 0, y = 0, w = 0, h = 0;
    const auto at = said.find("Position:");
    const auto size = said.find("Geometry:");
    if (at == std::string::npos || size == std::string::npos ||
        std::sscanf(said.c_str() + at, "Position: %d,%d", &x, &y) != 2 ||
        std::sscanf(said.c_str() + size, "Geometry: %dx%d", &w, &h) != 2)
        return std::nullopt;
    return std::pair{x + w / 2 - 640, y + h / 2 - 400};
}

TEST(RealWindow, SignsInByKeysOpensTheMainWindowAndQuitsOnAChord) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_team::TeamServer server;
    test_peer::TempDir home("sevo-window");
    VirtualDisplay display;
    ASSERT_GT(display.pid, 0) << "no virtual display";

    // No server known: the window asks for the address first.
    Program sevo(display, home.path(), std::nullopt);
    const std::string signin = find_window(display, "^sevo$", kWindowShows);
    ASSERT_FALSE(signin.empty()) << "the sign-in window did not show";
    // The size hints can reach the X server a moment after the window shows.
    std::pair<int, int> signin_least;
    soon([&] {
        signin_least = min_size(display, signin);
        return signin_least.first >= 440 && signin_least.second >= 520;
    });
    EXPECT_GE(signin_least.first, 440);
    EXPECT_GE(signin_least.second, 520) << "the sign-in form stays whole";
    (void)comes_to_rest(display, signin, kSettles); // its first frame
    const auto first_place = off_centre(display, signin);
    ASSERT_TRUE(first_place);
    EXPECT_LE(std::abs(first_place->first), 2) << "the sign-in window stands in the middle";
    EXPECT_LE(std::abs(first_place->second), 2) << "the sign-in window stands in the middle";

    // Keys alone: the address field has them at first; once the address is
    // taken the view itself has them, and Tab leads on into the choice's
    // fields (past the provider's button). The code step comes with the keys
    // where the password was: Shift+Tab goes round to the code field, the
    // last in the window.
    const auto& account = server.options().account;
    on_display(display, "xdotool windowfocus --sync " + signin);
    on_display(display, "xdotool type --delay 40 '" + server.base_url() + "'");
    on_display(display, "xdotool key --delay 40 Return");
    await_answer(server, "/core/login/native");
    ASSERT_TRUE(comes_to_rest(display, signin)) << "the choice never comes to rest";
    on_display(display, "xdotool key --delay 40 Tab Tab");
    on_display(display, "xdotool type --delay 40 " + account.login);
    on_display(display, "xdotool key --delay 40 Tab");
    on_display(display, "xdotool type --delay 40 " + account.password);
    on_display(display, "xdotool key --delay 40 Return");
    await_answer(server, "/core/login/device");
    ASSERT_TRUE(comes_to_rest(display, signin)) << "the code step never comes to rest";
    on_display(display, "xdotool key --delay 40 shift+Tab");
    on_display(display, "xdotool type --delay 40 " + account.code);
    on_display(display, "xdotool key --delay 40 Return");

    const fs::path artifacts = std::getenv("SEVO_TEST_ARTIFACTS");
    fs::create_directories(artifacts);
    const std::string main_window = find_window(display, "^Jana", kWindowShows);
    if (main_window.empty()) {
        (void)screenshot(display, artifacts / "sevo-sign-in-failed.png");
        for (const auto& r : server.requests())
            ADD_FAILURE() << "request: " << r.method << " " << r.path;
    }
    ASSERT_FALSE(main_window.empty())
        << "the main window did not open: see " << (artifacts / "sevo-sign-in-failed.png");
    EXPECT_TRUE(window_gone(display, "^sevo$")) << "the sign-in window closed";
    // The ticket is kept beside the main window's start, not before it.
    auto kept = core_clients::native::load("sevo", server.base_url());
    (void)soon([&] { return (kept = core_clients::native::load("sevo", server.base_url())).has_value(); });
    ASSERT_TRUE(kept) << "the ticket is kept for the next start";
    EXPECT_EQ(kept->second, account.name);

    // The window menu open in the shot: its keys and the list of windows.
    on_display(display, "xdotool windowfocus --sync " + main_window);
    on_display(display, "xdotool mousemove --window " + main_window + " 287 15 click 1");
    (void)comes_to_rest(display, main_window, kSettles);
    const fs::path png = artifacts / "sevo-main-window.png";
    ASSERT_TRUE(screenshot(display, png));
    EXPECT_GT(fs::file_size(png), 10000u);
    on_display(display, "xdotool key Escape");

    // The title names the user; Ctrl+R asks the server again.
    EXPECT_FALSE(find_window(display, "^Jana Nováková [|] sevo$", kWindowShows).empty());
    const auto asked = server.requests_to("/api/me").size();
    EXPECT_TRUE(until_acted(
        [&] {
            on_display(display, "xdotool windowfocus --sync " + main_window);
            on_display(display, "xdotool key ctrl+r");
        },
        [&] { return server.requests_to("/api/me").size() > asked; }))
        << "Ctrl+R reaches the server";

    // The server refuses the session: the stored sign-in is forgotten and the
    // sign-in window takes the main window's place.
    for (const auto& ticket : server.tickets())
        server.revoke(ticket);
    std::string signin_again;
    (void)until_acted(
        [&] {
            on_display(display, "xdotool windowfocus --sync " + main_window);
            on_display(display, "xdotool key ctrl+r");
        },
        [&] { return !(signin_again = find_window(display, "^sevo$", 0s)).empty(); });
    if (!signin_again.empty())
        (void)comes_to_rest(display, signin_again, kSettles); // its first frame
    (void)screenshot(display, artifacts / "sevo-signed-out.png");
    ASSERT_FALSE(signin_again.empty()) << "a refused session brings back the sign-in window";
    // It stands where it stood at the start, not beside the main window.
    const auto again_place = off_centre(display, signin_again);
    ASSERT_TRUE(again_place);
    EXPECT_LE(std::abs(again_place->first), 2) << "the sign-in window came back off the middle";
    EXPECT_LE(std::abs(again_place->second), 2) << "the sign-in window came back off the middle";
    EXPECT_TRUE(window_gone(display, "^Jana")) << "the main window closed";
    EXPECT_FALSE(core_clients::native::load("sevo", server.base_url()));

    // A second start hands over to the running program and ends at once.
    {
        Program second(display, home.path(), server.base_url());
        EXPECT_EQ(second.wait(kTestBudget), 0);
    }
    EXPECT_EQ(sevo.wait(0s), -1) << "the first program runs on";

    // Under the Czech layout Ctrl+Q still quits.
    ASSERT_EQ(on_display(display, "setxkbmap -display " + display.name + " cz").first, 0);
    on_display(display, "xdotool windowfocus --sync " + signin_again);
    EXPECT_EQ(quit_program(display, signin_again, sevo), 0);
}

// A stored sign-in opens the main window at once. It keeps the menu bar and
// the places strip's width, and its shortcuts once Ctrl+E has put the focus
// on the finder; Ctrl+W on it, the only window, ends the program, which
// keeps the window's place and size on the way out.
TEST(RealWindow, KeysWorkAfterTheFinderKeyAndClosingTheOnlyWindowEndsTheProgram) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_team::TeamServer server;
    SignedInProgram sevo(server, "sevo-close");
    ASSERT_GT(sevo.display.pid, 0) << "no virtual display";
    ASSERT_TRUE(sevo.shown());
    const VirtualDisplay& display = sevo.display;
    const std::string& main_window = sevo.main_window;
    // The window's minimum is no more than the smallest size its views are
    // laid out for (the size hints can reach the X server a moment after the
    // window is found on a loaded machine).
    std::pair<int, int> hinted;
    (void)soon([&] { return (hinted = min_size(display, main_window)).first > 0; }, test_peer::within(10s));
    EXPECT_LE(hinted.first, 640) << "minimum size " << hinted.first << "x" << hinted.second;
    EXPECT_LE(hinted.second, 480) << "minimum size " << hinted.first << "x" << hinted.second;

    await_answer(server, "/api/me");
    const auto asked = server.requests_to("/api/me").size();
    on_display(display, "xdotool windowfocus --sync " + main_window);
    (void)comes_to_rest(display, main_window, kSettles);
    on_display(display, "xdotool key ctrl+e");
    (void)comes_to_rest(display, main_window, kSettles);
    EXPECT_TRUE(until_acted([&] { on_display(display, "xdotool key ctrl+r"); },
                            [&] { return server.requests_to("/api/me").size() > asked; }))
        << "Ctrl+R reaches the server";

    int code = -1;
    (void)until_acted([&] { on_display(display, "xdotool key ctrl+w"); },
                      [&] { return (code = sevo.program->wait(0s)) != -1; });
    EXPECT_EQ(code, 0) << "the program ends with its last window";
    bool kept = false;
    std::error_code error;
    for (const auto& e : fs::recursive_directory_iterator(sevo.home.path() / "config", error))
        kept = kept || e.path().filename().string().rfind("window-", 0) == 0;
    EXPECT_TRUE(kept) << "the window's preferences are written on the way out";
}

// A termination signal quits as Ctrl+Q does: the window's preferences are
// written and the program ends with 0; an interrupt likewise. A start
// removes the temporary file a killed replace left in the program's
// configuration folder, and only that one.
TEST(RealWindow, TerminationSignalsQuitAsTheQuitKeyAndAStartClearsWhatAKillLeft) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_team::TeamServer server;
    SignedInProgram sevo(server, "sevo-signals");
    ASSERT_GT(sevo.display.pid, 0) << "no virtual display";
    ASSERT_TRUE(sevo.shown());
    await_answer(server, "/api/me");
    const fs::path config = sevo.home.path() / "config" / "sevo";
    auto window_files = [&] {
        std::vector<fs::path> found;
        std::error_code error;
        for (const auto& e : fs::directory_iterator(config, error))
            if (e.path().filename().string().rfind("window-", 0) == 0)
                found.push_back(e.path());
        return found;
    };
    ASSERT_TRUE(window_files().empty());
    ::kill(sevo.program->pid, SIGTERM);
    EXPECT_EQ(sevo.program->wait(kTestBudget), 0) << test_peer::read_file(sevo.home.path() / "stderr.txt");
    EXPECT_EQ(window_files().size(), 1u) << "the window's preferences are written on the way out";

    const fs::path left = config / ".window-sevo.txt.Ab12Cd";
    const fs::path theirs = config / ".notes.txt.Ab12C";
    test_peer::write_file(left, "x=1");
    test_peer::write_file(theirs, "mine");
    const timespec an_hour_ago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const fs::path& p : {left, theirs})
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), an_hour_ago, 0), 0);
    sevo.program.emplace(sevo.display, sevo.home.path(), server.base_url());
    const std::string& name = server.options().account.name;
    const std::string title = "^([(][0-9]+[)] )?" + name.substr(0, name.find(' '));
    const std::string again = find_window(sevo.display, title, kWindowShows);
    ASSERT_FALSE(again.empty()) << "the main window did not open again";
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(theirs));
    ::kill(sevo.program->pid, SIGINT);
    EXPECT_EQ(sevo.program->wait(kTestBudget), 0) << test_peer::read_file(sevo.home.path() / "stderr.txt");
}

// The X input focus: the window that has it, or 0.
::Window focused(const VirtualDisplay& d) {
    Display* x = open_display(d.name);
    if (!x)
        return 0;
    ::Window w = 0;
    int revert = 0;
    XGetInputFocus(x, &w, &revert);
    XCloseDisplay(x);
    return w;
}

// Takes the input focus away from every window.
void unfocus(const VirtualDisplay& d) {
    Display* x = open_display(d.name);
    if (!x)
        return;
    XSetInputFocus(x, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(x, False);
    XCloseDisplay(x);
}

TEST(RealWindow, ThreadNotificationClickBringsTheWindowForwardAndOpensTheThread) {
    for (const char* p : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/python3"})
        ASSERT_TRUE(installed(p)) << p << " is not installed (scripts/setup installs it)";
    // The notification service lives on the test session's private bus,
    // which the program shares.
    if (!std::getenv("SEVO_IN_KEYRING"))
        GTEST_SKIP() << "needs the private session bus of scripts/with-keyring";
    notify_testing::MockDaemon daemon("actions body body-markup");
    ASSERT_TRUE(daemon.up()) << "python3-dbusmock's notification daemon did not start";

    test_team::Options options;
    options.domains = R"([{"id":1,"name":"Firma","internal":true,"people":[],
      "teams":[{"id":30,"name":"Vývoj","role":"owner"}],
      "spaces":[{"id":7,"name":"Obecné","kind":"channel","general":true,"team":30}]}])";
    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-notice");
    ASSERT_GT(sevo.display.pid, 0) << "no virtual display";
    ASSERT_TRUE(sevo.shown());
    const VirtualDisplay& display = sevo.display;
    const std::string& main_window = sevo.main_window;
    ASSERT_TRUE(soon([&] { return server.live_sockets() == 1; })) << "the realtime socket opens";

    unfocus(display);
    ASSERT_NE(focused(display), std::stoul(main_window));

    // Somebody writes into thread 17: the program raises a notification with
    // the reply button.
    server.push_live(R"({"t":"message","thread":17,"id":170,"author":{"id":5,"name":"Petr"},)"
                     R"("body":"Máš <chvilku>?","at":1700000000,"notify":"interrupt"})");
    // Beside it, the attention notice "Někdo na vás čeká." comes first
    // whenever the program has heard that its window is in the background,
    // which on a loaded machine it may not have yet: the message's notice is
    // found among the calls, whichever came.
    auto message_notice = [&]() -> std::optional<std::size_t> {
        const auto calls = daemon.notify_calls();
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].summary == "Petr")
                return i;
        return std::nullopt;
    };
    ASSERT_TRUE(soon([&] { return message_notice().has_value(); }))
        << "the message is notified; the service was told "
        << ::testing::PrintToString([&] {
               std::vector<std::string> told;
               for (const auto& c : daemon.notify_calls())
                   told.push_back(c.summary + ": " + c.body);
               return told;
           }());
    const std::size_t at = *message_notice();
    const auto posted = daemon.notify_calls();
    for (std::size_t i = 0; i < posted.size(); ++i) {
        if (i != at) {
            EXPECT_EQ(posted[i].summary + ": " + posted[i].body, "sevo: Někdo na vás čeká.") << i;
        }
    }
    EXPECT_EQ(posted[at].body, "Máš &lt;chvilku&gt;?");
    EXPECT_EQ(posted[at].actions, (std::vector<std::string>{"default", "Otevřít"}))
        << "no typed answers without the service's inline replies";

    // A click on the notification.
    ASSERT_EQ(server.requests_to("/api/threads/17").size(), 0u);
    // A loaded machine can let the window's own first presenting land late
    // and take the focus back: take it away again right before the click.
    unfocus(display);
    ASSERT_NE(focused(display), std::stoul(main_window)) << "nothing took the focus before";
    // The service numbers its notices from 1 in the order they came.
    daemon.action_invoked(std::uint32_t(at + 1), "default");
    EXPECT_TRUE(soon([&] { return !server.requests_to("/api/threads/17").empty(); }))
        << "the thread is asked for";
    EXPECT_TRUE(soon([&] { return focused(display) == std::stoul(main_window); }))
        << "the main window has the focus";

    const fs::path artifacts = std::getenv("SEVO_TEST_ARTIFACTS");
    fs::create_directories(artifacts);
    const fs::path png = artifacts / "sevo-notification-opened.png";
    ASSERT_TRUE(screenshot(display, png));
    EXPECT_GT(fs::file_size(png), 1000u);

    on_display(display, "xdotool key --window " + main_window + " ctrl+q");
    if (sevo.program->wait(kTestBudget) == -1)
        ADD_FAILURE() << "the program did not quit";
}

// A signed-in account of two domains: a click on a channel row of the chat
// list reaches the server as that channel's thread list and feed. Where the
// row lies is learnt from the same window drawn headless beforehand.
TEST(RealWindow, ChatListRowOpensItsChannel) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_team::Options options;
    options.domains = R"([
     {"id":1,"name":"Firma","internal":true,"people":[],
      "teams":[{"id":30,"name":"Vývoj","role":"owner"}],
      "spaces":[{"id":7,"name":"Obecné","kind":"channel","team":30,"general":true},
                {"id":8,"name":"Návrhy","kind":"channel","team":30},
                {"id":9,"name":"Petr","kind":"direct","members":2}]},
     {"id":2,"name":"Klient","internal":false,"people":[],"teams":[],"spaces":[]}])";
    test_team::TeamServer server(options);
    test_peer::TempDir home("sevo-rail-window");

    gui::Bounds row;
    gui::RenderedImage painted;
    {
        test_peer::EnvGuard env;
        env.set("XDG_CONFIG_HOME", (home.path() / "headless").string());
        gui::TestApp t;
        kit::init(t.app());
        sevo_app::register_actions(t.app());
        sevo_app::keymap::bind(t.app());
        sevo_app::macos::menus(t.app()); // the same menu bar above the list
        sevo_app::ui::open_main_window(t.app(), server.base_url(),
                                       {server.issue_ticket(), options.account.name}, std::nullopt);
        gui::TestWindow w(t, *sevo_app::ui::remembered_main_window());
        w.window().set_inspecting(true);
        // The row once the realtime socket is up (the connecting banner
        // above the list gone) and the notice of the refused first load
        // shown above the list: this server knows no page of the channel
        // shown at the start, the window asks for it again every 5 s while
        // it is shown, and each refusal shows its notice for another 8 s, so
        // in the real window that notice stands over the list for good.
        const auto sevo_state =
            std::static_pointer_cast<gui::Entity<sevo_app::ui::Sevo>>(w.window().root_holder());
        ASSERT_TRUE(t.run_until([&] {
            w.draw();
            return w.find("space-8").has_value() && sevo_state->read(t.app()).loaded.connected &&
                   w.find("banner").has_value();
        }, test_peer::time_left()));
        ASSERT_TRUE(server.requests_to("/api/spaces/8/feed").empty());
        row = w.bounds("space-8");
        painted = w.render();
        t.app().quit();
    }

    soubory::sign_in::save("sevo", server.base_url(), {server.issue_ticket(), options.account.name});
    VirtualDisplay display;
    ASSERT_GT(display.pid, 0) << "no virtual display";
    Program sevo(display, home.path(), server.base_url());
    const std::string main_window = find_window(display, "^Jana", kWindowShows);
    ASSERT_FALSE(main_window.empty()) << "the signed-in main window did not open";
    // The rows stand where the headless window drew them once the realtime
    // socket is up (the connecting banner above them gone) and the first
    // channel's feed has been refused (its notice above them).
    ASSERT_TRUE(soon([&] { return server.live_sockets() == 1; })) << "the realtime socket did not open";
    await_answer(server, "/api/spaces/7/feed");
    ASSERT_TRUE(server.requests_to("/api/spaces/8/feed").empty());
    // The row drawn there, under the notice as the headless window drew it
    // (a click before the notice came would land on the row below it).
    EXPECT_TRUE(comes_to_show(display, main_window, painted, row, "sevo-chat-list-row"));

    // A click a busy window did not take yet is made again, each time once
    // the row stands there.
    ASSERT_TRUE(until_acted(
        [&] {
            (void)comes_to_show(display, main_window, painted, row, "sevo-chat-list-row");
            on_display(display, "xdotool windowfocus --sync " + main_window);
            click_middle(display, main_window, row);
        },
        [&] { return !server.requests_to("/api/spaces/8/feed").empty(); }))
        << "the row's click asks for no /api/spaces/8/feed; the server was asked for" << [&] {
               std::string all;
               for (const auto& r : server.requests())
                   all += " " + r.method + " " + r.path;
               return all;
           }();
    EXPECT_TRUE(soon([&] { return !server.requests_to("/api/spaces/8/threads").empty(); }))
        << "the row's click asks for no /api/spaces/8/threads";
    EXPECT_EQ(server.requests_to("/api/spaces/8/threads").size(), 1u);
    EXPECT_EQ(server.requests_to("/api/spaces/8/feed").size(), 1u);

    const fs::path artifacts = std::getenv("SEVO_TEST_ARTIFACTS");
    fs::create_directories(artifacts);
    const fs::path png = artifacts / "sevo-chat-list.png";
    ASSERT_TRUE(screenshot(display, png));
    EXPECT_GT(fs::file_size(png), 10000u);
    EXPECT_EQ(quit_program(display, main_window, sevo), 0);
}

// The context switches of all of the program's threads over 10 s, once it
// has had `settle` to finish what it started with; a failure names them.
// What a window at rest may wake in 10 seconds: a stray wake-up or two.
constexpr std::uint64_t kRestWakeups = 5;
// What a signed-in main window left alone may wake in 10 seconds: once a
// second at most. Its periodic ticks (the typing sweep, the draft save, the
// file-sync agent's read) run only while they have something to do; ticking
// on their own they would wake it some 37 times.
constexpr std::uint64_t kMainAtRest = 10;

// The quietest of up to six 10-second spells (test_peer::quietest_spell):
// a start that runs late on a loaded machine (the greeting's last frames,
// the session bus settling) can spill into the first ones.
std::pair<std::uint64_t, std::string> switches_at_rest(pid_t pid, std::chrono::seconds settle,
                                                        std::uint64_t bound = kRestWakeups) {
    // Not a pause before a step: what follows measures that the program
    // does nothing, and its start is given `settle` to end first.
    std::this_thread::sleep_for(settle);
    return test_peer::quietest_spell(pid, 10s, bound, 6);
}

// Whether a window woke no more than a window at rest may; what woke it
// otherwise. On a machine too busy to tell, a window that woke more is
// noted in `unsure` (the test is then skipped) rather than failed.
::testing::AssertionResult slept(const std::pair<std::uint64_t, std::string>& woke,
                                 const char* window, std::string& unsure,
                                 std::uint64_t bound = kRestWakeups) {
    if (woke.first <= bound)
        return ::testing::AssertionSuccess();
    if (const auto busy = test_peer::too_busy_to_tell()) {
        unsure += std::string(window) + " woke " + std::to_string(woke.first) + " times, but " +
                  *busy + "; ";
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the " << window << " woke at rest " << woke.first << " times: " << woke.second;
}

// With nothing happening, the sign-in window does not wake the program
// once its handwriting has run, and the main window, once its first answers
// are in, wakes at most once a second. The bounds leave room for a stray
// wake-up or two; a frame drawn at rest 60 times a second passes them many
// times over.
TEST(RealWindow, TheSignInAndTheMainWindowAtRestSleep) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_team::TeamServer server;
    std::string unsure;
    {
        test_peer::TempDir home("sevo-rest-sign-in");
        // A ticket an earlier test kept for a server at this same address
        // would skip the sign-in window.
        soubory::sign_in::forget("sevo", server.base_url());
        VirtualDisplay display;
        ASSERT_GT(display.pid, 0) << "no virtual display";
        Program sevo(display, home.path(), server.base_url());
        ASSERT_FALSE(find_window(display, "^sevo$", kWindowShows).empty())
            << "no sign-in window; " << what_the_program_does(sevo.pid, home.path());
        EXPECT_TRUE(slept(switches_at_rest(sevo.pid, 10s), "sign-in window", unsure));
    }
    SignedInProgram sevo(server, "sevo-rest-main");
    ASSERT_GT(sevo.display.pid, 0) << "no virtual display";
    ASSERT_TRUE(sevo.shown());
    await_answer(server, "/api/me");
    EXPECT_TRUE(slept(switches_at_rest(sevo.program->pid, 10s, kMainAtRest), "main window", unsure,
                      kMainAtRest));
    if (!unsure.empty())
        GTEST_SKIP() << unsure;
}

// A kept ticket that the server refuses at once (before the main window has
// drawn a frame) brings the sign-in window back and the main window goes,
// with its workers: nothing dials the server again with the dead ticket.
TEST(RealWindow, ARefusedKeptTicketLeavesOnlyTheSignInWindowAndItSleeps) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_team::TeamServer server;
    test_peer::TempDir home("sevo-rest-refused");
    soubory::sign_in::save("sevo", server.base_url(), {"no-such-ticket", "Jana Nováková"});
    VirtualDisplay display;
    ASSERT_GT(display.pid, 0) << "no virtual display";
    Program sevo(display, home.path(), server.base_url());
    ASSERT_FALSE(find_window(display, "^sevo$", kWindowShows).empty())
        << "no sign-in window; " << what_the_program_does(sevo.pid, home.path());
    std::string unsure;
    EXPECT_TRUE(slept(switches_at_rest(sevo.pid, 10s), "sign-in window", unsure));
    EXPECT_EQ(on_display(display, "xdotool search --name '^Jana'").second, "")
        << "the refused main window is still there";
    const std::size_t dials = server.requests_to("/ws").size();
    // The span over which the dead ticket may not be dialled.
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(server.requests_to("/ws").size(), dials) << "the dead ticket is still dialled";
    if (!unsure.empty())
        GTEST_SKIP() << unsure;
}

// The team server goes away mid-session (every socket of it closed, as when
// its process is killed): the program closes its realtime socket at once
// rather than leaving it half-closed, and once a server listens at the same
// address again it is connected to that one, without a restart.
TEST(RealWindow, ALostServerIsLeftAtOnceAndTheSameAddressDialledAgain) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    std::optional<test_team::TeamServer> server(std::in_place);
    SignedInProgram sevo(*server, "sevo-lost-server");
    ASSERT_GT(sevo.display.pid, 0) << "no virtual display";
    ASSERT_TRUE(sevo.shown());
    ASSERT_TRUE(soon([&] { return server->live_sockets() == 1; })) << "no realtime socket";
    await_answer(*server, "/api/me");
    const pid_t pid = sevo.program->pid;
    const std::uint16_t port = server->http().port();
    using test_peer::TcpState;
    // The realtime socket and any idle request connections kept for reuse
    // (these notice the end only when next used).
    const std::size_t open =
        test_peer::count_state(test_peer::tcp_states_toward(port, pid), TcpState::Established);
    ASSERT_GE(open, 1u);

    server.reset();
    // At once: within a few seconds, however busy the machine.
    auto states = test_peer::tcp_states_toward(port, pid);
    (void)soon(
        [&] {
            states = test_peer::tcp_states_toward(port, pid);
            return test_peer::count_state(states, TcpState::Established) == 0 &&
                   test_peer::count_state(states, TcpState::CloseWait) < open;
        },
        test_peer::within(5s));
    EXPECT_EQ(test_peer::count_state(states, TcpState::Established), 0u);
    EXPECT_LT(test_peer::count_state(states, TcpState::CloseWait), open)
        << "the realtime socket was left half-closed";

    // Two seconds with nobody there (the outage the program rides out),
    // then a server at the same address that knows the program's ticket.
    std::this_thread::sleep_for(2s);
    test_team::Options again;
    again.port = port;
    server.emplace(again);
    (void)server->issue_ticket();
    EXPECT_TRUE(soon([&] { return server->live_sockets() == 1; }))
        << "the realtime socket did not come back";
    const auto dialled = server->requests_to("/ws");
    ASSERT_FALSE(dialled.empty());
    EXPECT_EQ(dialled.back().header("authorization").value_or(""),
              "Bearer " + server->tickets().front());
    EXPECT_EQ(sevo.program->wait(0s), -1) << "the program runs on";
}

} // namespace

