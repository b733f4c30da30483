// The real program's window frame under Xvfb against the loopback team
// server: the banner under the top bar shows for a channel whose page the
// server takes but never answers, and its going by itself, which moves the
// page up, does not turn a click aimed at it into a click on what moved in
// (the chat's pop-out button); a channel's tabs show whole in a header too
// narrow for everything (its name gives way); a meeting chip of the month
// view parts its start time from its title; a main window the user moved
// opens where it was left. Where each element lies is learnt from the same
// window drawn headless beforehand.
#include "main_window_harness.hpp"

#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/meeting/time.hpp"
#include "soubory/sign_in.hpp"
#include "sevo_app/when.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// Xlib's macros come last.
#include "real_window.hpp"

#include <X11/Xatom.h>

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

constexpr std::uint32_t kBannerBackground = 0xF7E9E4;

// Whether some pixel of `region` (window coordinates) of the window as the
// display shows it now is `colour`, give or take a step of each channel.
bool shows_colour(const VirtualDisplay& d, const std::string& window, const gui::Bounds& region,
                  std::uint32_t colour) {
    const auto place = window_place(d, window);
    const auto screen = grab(d);
    if (!place || !screen)
        return false;
    for (int y = int(region.top()); y < int(region.bottom()); ++y)
        for (int x = int(region.left()); x < int(region.right()); ++x) {
            const int sx = int(place->origin.x) + x, sy = int(place->origin.y) + y;
            if (sx < 0 || sy < 0 || sx >= screen->width || sy >= screen->height)
                continue;
            const std::uint32_t p = screen->at(sx, sy);
            bool same = true;
            for (int shift : {0, 8, 16})
                same = same && std::abs(int((p >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) <= 2;
            if (same)
                return true;
        }
    return false;
}

// Where the banner lies in a window of `prefs` on the demo team, and where
// element `also` lies (none: nothing) once the page is at rest without it:
// learnt headless, the banner being the one of a dropped connection.
struct BannerSpots {
    gui::Bounds banner, also;
};
BannerSpots learn_banner(const test_team::Options& options, const sevo_app::ui::WindowPrefs& prefs,
                         const std::string& page, const char* also) {
    BannerSpots at;
    SignedIn h(options, nullptr, prefs, true);
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    const auto png = artifact_folder() / "sevo-shell-banner-headless.png";
    h.after(page, "GET", 0);
    // A start-up error notice goes after its 8 s.
    h.t.advance_clock(9s);
    h.t.run_until_parked();
    w.draw();
    if (also) {
        at.also = h.learn(also, png);
        EXPECT_FALSE(w.find("banner")) << "headless: a banner before the connection drops";
    }
    h.server.drop_live(true);
    at.banner = h.learn("banner", png);
    h.t.app().quit();
    return at;
}

// A channel whose page the server takes and never answers: the window
// says so in the banner, as it does for any request that gets no answer,
// rather than only showing that the page is loading.
TEST(RealWindow, AStalledChannelPageShowsTheBanner) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    test_team::TeamServer server(options);
    const test_team::Demo d = server.demo();
    const std::string page = path_with("/api/spaces/{}/feed", d.second);
    server.http().on("GET", page, [](const test_peer::Request&) { return test_peer::Response::never(); });
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 760;
    prefs.space = d.second;
    const gui::Bounds at_banner =
        learn_banner(options, prefs, path_with("/api/spaces/{}/threads", d.second), nullptr).banner;
    SignedInProgram sevo(server, "sevo-shell-stalled", prefs);
    ASSERT_TRUE(sevo.shown());
    ASSERT_TRUE(soon([&] { return request_count(server, page, "GET") > 0; }))
        << "the stalled channel's page is not asked for";
    EXPECT_TRUE(soon([&] {
        return shows_colour(sevo.display, sevo.main_window, at_banner, kBannerBackground);
    })) << "no banner for the page that does not come; see "
        << (screenshot(sevo.display, artifact_folder() / "sevo-shell-stalled.png")
                ? (artifact_folder() / "sevo-shell-stalled.png").string()
                : std::string("(no screenshot)"))
        << "; the journal: " << journal_lines(sevo.home.path(), "request");
}

// The banner goes by itself (the realtime connection is back) while the
// pointer rests where its close button was: the page moves up and the
// chat's pop-out button comes under the pointer. A click there, before the
// pointer moves, opens no pop-out; once the pointer has moved, it does.
TEST(RealWindow, TheBannerGoingTurnsNoClickIntoAnother) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const test_team::Demo d = test_team::TeamServer(options).demo();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 760;
    prefs.space = d.chat;
    const std::string chat_path = path_with("/api/spaces/{}/chat", d.chat);
    // (The pattern matches bytes: "ě" is two.)
    const std::string pop_name = "^Ob.+d$";

    const BannerSpots at = learn_banner(options, prefs, chat_path, "pop-out");
    const gui::Bounds at_pop = at.also, at_banner = at.banner;
    ASSERT_TRUE(at_banner.contains(at_pop.center()))
        << "headless: the pop-out button is not where the banner shows";

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-shell-banner", prefs);
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server)) << "the realtime socket";
    ASSERT_TRUE(soon([&] { return request_count(server, chat_path, "GET") > 0; }))
        << "the group chat is asked for";
    const auto banner = [&] {
        return shows_colour(sevo.display, sevo.main_window, at_banner, kBannerBackground);
    };
    // The start-up error notice's 8 s.
    ASSERT_TRUE(soon([&] { return !banner(); })) << "the start-up banner stays";

    server.drop_live(true);
    ASSERT_TRUE(soon(banner)) << "no banner while the connection is down";
    drive.move(at_pop.center());
    server.allow_live();
    ASSERT_TRUE(soon([&] { return !banner(); })) << "the banner stays with the connection back";
    on_display(sevo.display, "xdotool click 1");
    // The click has been handled once a key pressed after it has: Ctrl+R
    // asks for the inbox again.
    const std::size_t inboxes = request_count(server, "/api/inbox", "GET");
    on_display(sevo.display, "xdotool windowfocus --sync " + sevo.main_window);
    ASSERT_TRUE(until_acted([&] { drive.key("ctrl+r"); },
                            [&] { return request_count(server, "/api/inbox", "GET") > inboxes; }))
        << "Ctrl+R after the click asks for nothing";
    EXPECT_TRUE(find_window(sevo.display, pop_name, 3s).empty())
        << "the click meant for the banner opened the pop-out";

    // Aimed again, the button works.
    drive.move({at_pop.center().x - 40, at_pop.center().y + 200});
    EXPECT_TRUE(until_acted([&] { drive.click(at_pop); },
                            [&] { return !find_window(sevo.display, pop_name, 0s).empty(); }))
        << "the pop-out button aimed at opens nothing; see " << drive.shot("sevo-shell-banner-none.png");
}

// At 110 % in a window 1340 wide the general channel's header has no room
// for everything: its tabs show whole, the last one too, and the channel's
// name gives way.
TEST(RealWindow, AChannelsTabsShowWholeInANarrowHeader) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const test_team::Demo d = test_team::TeamServer(options).demo();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1340;
    prefs.h = 900;
    prefs.zoom = 110;
    prefs.space = d.general;
    const std::string strip_id = "space-tabs-strip-" + std::to_string(d.general);
    gui::Bounds header, strip, last;
    gui::RenderedImage painted;
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        const auto png = artifact_folder() / "sevo-shell-tabs-headless.png";
        h.after(path_with("/api/spaces/{}/feed", d.general), "GET", 0);
        h.t.advance_clock(9s);
        h.t.run_until_parked();
        // The demo's two tabs follow the three fixed ones.
        last = h.learn("space-tab-4", png);
        header = w.bounds("space-header");
        strip = w.bounds(strip_id);
        painted = w.render();
        (void)w.save_png(png);
        h.t.app().quit();
        core_kit::SCALE = 100;
    }
    EXPECT_LE(last.right(), strip.right() + 0.5f) << "the last tab is cut where its bar ends";
    EXPECT_LE(strip.right(), header.right()) << "the tabs run past the header";

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-shell-tabs", prefs, "1440x960");
    ASSERT_TRUE(sevo.shown());
    await_answer(server, path_with("/api/spaces/{}/feed", d.general));
    EXPECT_TRUE(comes_to_show(sevo.display, sevo.main_window, painted, header, "sevo-shell-tabs"));
}

// The ink of a meeting chip as the display shows it: the rightmost column
// of the start time (the accent's green) and the leftmost of the title (the
// text's near-black), in window coordinates; -1 for a part not found.
struct ChipInk {
    int time_ends = -1, title_starts = -1;
};
ChipInk chip_ink(const gui::RenderedImage& screen, gui::Point at, const gui::Bounds& chip) {
    ChipInk out;
    const int x0 = int(chip.left()) + 2, x1 = int(chip.right()) - 2;
    const int y0 = int(chip.top()) + 1, y1 = int(chip.bottom()) - 1;
    const auto pixel = [&](int x, int y) {
        return screen.at(int(at.x) + x, int(at.y) + y) & 0xFFFFFF;
    };
    // The chip's own colour: the one at its top left, inside its rounding.
    const std::uint32_t ground = pixel(x0 + 6, y0);
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y) {
            const std::uint32_t p = pixel(x, y);
            const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
            int off = 0;
            for (int shift : {0, 8, 16})
                off = std::max(off, std::abs(int(p >> shift & 0xFF) - int(ground >> shift & 0xFF)));
            if (off < 60)
                continue;
            if (g - b > 25 && g > r)
                out.time_ends = std::max(out.time_ends, x);
            else if (std::max({r, g, b}) - std::min({r, g, b}) < 20 && out.title_starts < 0)
                out.title_starts = x;
        }
    return out;
}

// How many columns part the time's ink from the title's when a blank lies
// between them (the letters' faint edges count as blank): letters set side
// by side leave up to four.
constexpr int kParted = 6;

// A meeting at 16:25 called "Porada" in the month view: a blank parts its
// start time from its title on the chip.
TEST(RealWindow, AMonthChipPartsItsTimeFromItsTitle) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_peer::EnvGuard zone;
    zone.set("TZ", "Europe/Prague");
    const test_team::Options options = demo_options();
    namespace when = sevo_app::when;
    const when::Zone here{true, when::local_offset({true, {}}, when::now())};
    const std::int64_t today = when::to_timestamp(here, when::now(), 0);
    const std::int64_t start = when::at_local_minute(here, today, 16 * 60 + 25);
    const auto seed = [&](test_team::TeamServer& server) {
        server.set_agenda_state("ok");
        return server.invite_as(server.demo().petr, "Porada", start, start + 1800);
    };
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 760;
    prefs.calendar = 1; // the month
    gui::Bounds place, chip;
    {
        SignedIn h(options, "Europe/Prague", prefs, true);
        const std::int64_t invited = seed(h.server);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        const auto png = artifact_folder() / "sevo-shell-chip-headless.png";
        place = h.learn("place-calendar", png);
        ASSERT_TRUE(w.click("place-calendar"));
        std::string id;
        ASSERT_TRUE(h.t.run_until(
            [&] {
                w.draw();
                for (const auto& m : sevo_app::ui::meeting::items_on(h.s(), today))
                    if (m.with == "Porada")
                        id = "chip-" + std::to_string(m.id);
                return !id.empty() && w.find(id).has_value();
            },
            test_peer::time_left()))
            << "headless: no chip of the meeting " << invited;
        chip = w.bounds(id);
        const gui::RenderedImage painted = w.render();
        (void)w.save_png(png);
        const ChipInk ink = chip_ink(painted, {0, 0}, chip);
        EXPECT_GE(ink.title_starts - ink.time_ends, kParted)
            << "headless: the time ends at " << ink.time_ends << ", the title starts at "
            << ink.title_starts;
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    (void)seed(server);
    SignedInProgram sevo(server, "sevo-shell-chip", prefs);
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    // The meetings are asked for at the start too: only the calendar place
    // asks for its booking kinds, so that is what says the click was taken.
    const auto kinds_asked = [&] {
        for (const auto& r : server.requests())
            if (r.path.rfind("/api/calendar/kinds", 0) == 0)
                return true;
        return false;
    };
    ASSERT_TRUE(until_acted([&] { drive.click(place); }, kinds_asked, 5s))
        << "the calendar place does not open (no booking kinds asked for)";
    ChipInk ink;
    EXPECT_TRUE(soon([&] {
        const auto at = window_place(sevo.display, sevo.main_window);
        const auto screen = grab(sevo.display);
        if (!at || !screen)
            return false;
        ink = chip_ink(*screen, at->origin, chip);
        return ink.time_ends >= 0 && ink.title_starts >= 0 &&
               ink.title_starts - ink.time_ends >= kParted;
    })) << "the time ends at " << ink.time_ends << ", the title starts at " << ink.title_starts
        << "; see " << drive.shot("sevo-shell-chip.png");
}

// A panel along the top and one along the bottom of the display, as a
// desktop's bars are: docks that reserve their edge, so that a window
// manager takes them out of the work area it names on the root window.
struct Panels {
    Display* x = nullptr;
    explicit Panels(const VirtualDisplay& d, int width, int height, int top, int bottom) {
        x = open_display(d.name);
        if (!x)
            return;
        const Atom type = XInternAtom(x, "_NET_WM_WINDOW_TYPE", False);
        const Atom dock = XInternAtom(x, "_NET_WM_WINDOW_TYPE_DOCK", False);
        const Atom strut = XInternAtom(x, "_NET_WM_STRUT", False);
        const Atom partial = XInternAtom(x, "_NET_WM_STRUT_PARTIAL", False);
        const auto panel = [&](int y, int h, bool at_top) {
            const ::Window w = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, y, unsigned(width),
                                                   unsigned(h), 0, 0, 0x333333);
            XChangeProperty(x, w, type, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&dock), 1);
            long edges[12] = {};
            edges[at_top ? 2 : 3] = h;
            edges[at_top ? 8 : 10] = 0;
            edges[at_top ? 9 : 11] = width - 1;
            XChangeProperty(x, w, partial, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(edges), 12);
            XChangeProperty(x, w, strut, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(edges), 4);
            // Where it asked to be, not where the manager would put it.
            XSizeHints hints{};
            hints.flags = USPosition | PPosition | USSize | PSize;
            hints.x = 0;
            hints.y = y;
            hints.width = width;
            hints.height = h;
            XSetWMNormalHints(x, w, &hints);
            XMapWindow(x, w);
            windows.push_back(w);
        };
        panel(0, top, true);
        panel(height - bottom, bottom, false);
        XSync(x, False);
    }
    // Shown again: a manager still starting when they first came may not
    // have taken them as docks.
    void show_again() {
        if (!x)
            return;
        for (const ::Window w : windows)
            XUnmapWindow(x, w);
        XSync(x, False);
        for (const ::Window w : windows)
            XMapWindow(x, w);
        XSync(x, False);
    }
    std::vector<::Window> windows;
    ~Panels() {
        if (x)
            XCloseDisplay(x);
    }
    Panels(const Panels&) = delete;
    Panels& operator=(const Panels&) = delete;
};

// The work area the window manager names for the first desktop.
std::optional<gui::Bounds> work_area(const VirtualDisplay& d) {
    Display* x = open_display(d.name);
    if (!x)
        return std::nullopt;
    std::optional<gui::Bounds> out;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_WORKAREA", False), 0, 4,
                           False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        items >= 4 && format == 32) {
        const long* v = reinterpret_cast<const long*>(data);
        out = gui::Bounds{{float(v[0]), float(v[1])}, {float(v[2]), float(v[3])}};
    }
    if (data)
        XFree(data);
    XCloseDisplay(x);
    return out;
}

::testing::AssertionResult inside(const VirtualDisplay& d, const std::string& window,
                                  const gui::Bounds& area, const char* what) {
    const auto place = window_place(d, window);
    if (!place)
        return ::testing::AssertionFailure() << what << ": no window " << window;
    if (place->left() >= area.left() && place->top() >= area.top() &&
        place->right() <= area.right() && place->bottom() <= area.bottom())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << what << " lies at " << place->left() << "," << place->top() << " ("
           << place->size.width << "x" << place->size.height << "), outside the work area "
           << area.left() << "," << area.top() << " (" << area.size.width << "x"
           << area.size.height << ")";
}

// Under a window manager whose desktop has a bar along the top and one
// along the bottom, the windows the program opens by itself lie inside what
// the bars leave: the chat's pop-out, a mention's toast and, once the server
// no longer knows the session, the sign-in window.
// The program's home signed in to `server` with `ticket`, its window's
// preferences `prefs`.
void signed_in_home(const test_peer::TempDir& home, const test_team::TeamServer& server,
                    const std::string& ticket, const sevo_app::ui::WindowPrefs& prefs) {
    const std::string& name = server.options().account.name;
    soubory::sign_in::save("sevo", server.base_url(), {ticket, name});
    test_peer::EnvGuard env;
    env.set("XDG_CONFIG_HOME", (home.path() / "config").string());
    sevo_app::ui::Sevo::save_prefs(name, prefs);
}

// A main window the user moved opens where it was left: its place is
// stored as the program quits and asked for at the next start.
TEST(RealWindow, AMovedMainWindowOpensWhereItWasLeft) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/openbox"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    test_team::TeamServer server(options);
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 900;
    prefs.h = 600;
    prefs.x = 40;
    prefs.y = 40;
    test_peer::TempDir home("sevo-moved-window");
    signed_in_home(home, server, server.issue_ticket(), prefs);
    VirtualDisplay display("1280x800");
    ASSERT_GT(display.pid, 0) << "no virtual display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.running) << "openbox did not come up";

    std::optional<gui::Bounds> moved;
    {
        Program sevo(display, home.path(), server.base_url());
        const std::string main = find_window(display, "^Jana", kWindowShows);
        ASSERT_FALSE(main.empty()) << what_the_program_does(sevo.pid, home.path());
        ASSERT_TRUE(comes_to_rest(display, main));
        // Moved, as a drag of its title bar moves it: the window manager
        // moves its frame there, the window inside it.
        ASSERT_TRUE(until_acted([&] { on_display(display, "xdotool windowmove " + main + " 300 120"); },
                                [&] {
                                    moved = window_place(display, main);
                                    return moved && std::abs(moved->origin.x - 300) <= 10 &&
                                           std::abs(moved->origin.y - 120) <= 40;
                                }))
            << "the window does not move";
        ASSERT_TRUE(comes_to_rest(display, main));
        moved = window_place(display, main);
        ASSERT_TRUE(moved && std::abs(moved->origin.x - 300) <= 10 && std::abs(moved->origin.y - 120) <= 40)
            << "the window went back from where it was moved";
        EXPECT_EQ(quit_program(display, main, sevo), 0);
    }
    ASSERT_TRUE(moved);
    Program again(display, home.path(), server.base_url());
    const std::string main = find_window(display, "^Jana", kWindowShows);
    ASSERT_FALSE(main.empty()) << what_the_program_does(again.pid, home.path());
    const auto place = comes_to_place(display, main, *moved);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->origin, moved->origin) << "the window opens elsewhere than it was left";
    EXPECT_EQ(quit_program(display, main, again), 0);
}

TEST(RealWindow, WindowsOpenInsideTheWorkAreaUnderAWindowManager) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/openbox"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    test_team::TeamServer server(options);
    const test_team::Demo d = server.demo();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1000;
    prefs.h = 600;
    prefs.x = 100;
    prefs.y = 80;
    prefs.space = d.chat;
    const std::string chat_path = path_with("/api/spaces/{}/chat", d.chat);
    const std::string pop_name = "^Ob.+d$";

    gui::Bounds at_pop;
    gui::RenderedImage painted;
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        h.after(chat_path, "GET", 0);
        h.t.advance_clock(9s);
        h.t.run_until_parked();
        w.draw();
        at_pop = h.learn("pop-out", artifact_folder() / "sevo-shell-area-headless.png");
        painted = w.render();
        h.t.app().quit();
    }

    test_peer::TempDir home("sevo-shell-area");
    const std::string ticket = server.issue_ticket();
    signed_in_home(home, server, ticket, prefs);
    VirtualDisplay display("1280x800");
    ASSERT_GT(display.pid, 0) << "no virtual display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.running) << "openbox did not come up";
    Panels panels(display, 1280, 800, 60, 48);
    const gui::Bounds area{{0, 60}, {1280, 800 - 60 - 48}};
    auto shown_again = std::chrono::steady_clock::now();
    ASSERT_TRUE(soon([&] {
        if (work_area(display) == area)
            return true;
        if (std::chrono::steady_clock::now() - shown_again > 10s) {
            panels.show_again();
            shown_again = std::chrono::steady_clock::now();
        }
        return false;
    })) << "the window manager leaves the bars out of the work area";
    // No notification service on the session bus: a mention opens the
    // program's own toast.
    Program sevo(display, home.path(), server.base_url());
    const std::string main = find_window(display, "^Jana", kWindowShows);
    ASSERT_FALSE(main.empty()) << "the main window did not open; "
                               << what_the_program_does(sevo.pid, home.path());
    ASSERT_TRUE(soon([&] { return server.live_sockets() == 1; })) << "the realtime socket";
    ASSERT_TRUE(soon([&] { return request_count(server, chat_path, "GET") > 0; }))
        << "the group chat is asked for";
    const auto shot = [&](const char* name) {
        (void)screenshot(display, artifact_folder() / name);
        return (artifact_folder() / name).string();
    };
    // The window manager may place a new window itself first and move it
    // where it belongs a moment later.
    const auto comes_inside = [&](const std::string& window, const char* what) {
        ::testing::AssertionResult last = ::testing::AssertionFailure();
        (void)soon([&] { return bool(last = inside(display, window, area, what)); });
        return last;
    };

    // The pop-out, 440 by 640, once its button shows where the headless
    // window drew it (a start-up notice above the page gone).
    EXPECT_TRUE(comes_to_show(display, main, painted, at_pop, "sevo-shell-area-pop-out"));
    std::string pop;
    (void)until_acted(
        [&] {
            on_display(display, "xdotool windowactivate --sync " + main);
            click_middle(display, main, at_pop);
        },
        [&] { return !(pop = find_window(display, pop_name, 0s)).empty(); });
    ASSERT_FALSE(pop.empty()) << "no pop-out window; see " << shot("sevo-shell-area-none.png");
    std::optional<gui::Bounds> pop_place;
    (void)soon([&] {
        pop_place = window_place(display, pop);
        return pop_place && pop_place->size == gui::Size{440, 640};
    });
    ASSERT_TRUE(pop_place);
    EXPECT_EQ(pop_place->size, (gui::Size{440, 640}));
    EXPECT_TRUE(comes_inside(pop, "the pop-out")) << shot("sevo-shell-area-pop.png");

    // A mention while another window has the focus: the toast.
    {
        CoverWindow cover(display);
        (void)server.post_as(d.petr, d.tailed, "@Jana mrkni sem");
        const std::string toast = find_window(display, "^Petr Svoboda$", kWindowShows);
        ASSERT_FALSE(toast.empty()) << "no toast; see " << shot("sevo-shell-area-no-toast.png");
        EXPECT_TRUE(comes_inside(toast, "the toast")) << shot("sevo-shell-area-toast.png");
    }

    // The session refused: the sign-in window takes the main window's place.
    server.revoke(ticket);
    std::string signin;
    (void)until_acted(
        [&] { on_display(display, "xdotool windowactivate --sync " + main + " key ctrl+r"); },
        [&] { return !(signin = find_window(display, "^sevo$", 0s)).empty(); });
    ASSERT_FALSE(signin.empty()) << "no sign-in window; see " << shot("sevo-shell-area-no-signin.png");
    EXPECT_TRUE(comes_inside(signin, "the sign-in window")) << shot("sevo-shell-area-signin.png");
}

} // namespace
