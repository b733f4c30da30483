// The main window narrow, against the loopback team server with its demo
// team: at 800 px the activity place lists its entries although a
// conversation is open, the meeting detail beside the calendar leaves the
// calendar's controls whole; at the least size and at 800 px a tenth larger
// every place is a click away, file names stay readable and the chat's
// chart keeps its room; and the real window under a window manager cannot
// be made smaller than the views fit.
#include "main_window_harness.hpp"
#include "petrs_chat.hpp"

#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/when.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;
namespace ui = sevo_app::ui;

using petrs_chat::sized_window;

TEST(NarrowWindow, TheActivityPlaceListsItsEntriesBesideAnOpenConversation) {
    SignedIn h(demo_options(), nullptr, sized_window(800, 600), true);
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    const test_team::Demo d = h.server.demo();
    h.server.post_as(d.petr, d.tailed, "@Jana podívej se");
    const auto png = artifact_folder() / "sevo-narrow-activity.png";
    // A conversation open, as one is after the inbox or a notice opened it.
    h.entity().update(h.t.app(), [&](ui::Sevo& s, auto&) { s.load_thread(d.tailed); });
    ASSERT_TRUE(h.t.run_until([&] { return h.s().nav.thread.has_value(); }, test_peer::time_left()))
        << "no conversation opens";
    (void)h.learn("place-activity", png);
    ASSERT_TRUE(w.click("place-activity"));
    h.after("/api/activity", "GET", 0);
    const gui::Bounds entry = h.learn("activity-0", png);
    (void)w.save_png(png);
    EXPECT_GT(entry.size.width, 300) << "the list at the window's width; see " << png;
    EXPECT_FALSE(w.find("activity-peek-pane")) << "the empty peek in the list's place; see " << png;
    h.t.app().quit();
}

bool inside(const gui::Bounds& a, const gui::Bounds& outer) {
    return a.origin.x >= outer.origin.x - 0.5f &&
           a.origin.x + a.size.width <= outer.origin.x + outer.size.width + 0.5f;
}

// A meeting's panel beside the calendar on a narrow window: the calendar
// keeps a usable width beside it, and at 800 px every control of its bar
// lies inside it, none under the panel.
TEST(NarrowWindow, TheMeetingDetailLeavesTheCalendarsControlsWhole) {
    for (const float width : {800.0f, 640.0f}) {
        SCOPED_TRACE(width);
        SignedIn h(demo_options(), nullptr, sized_window(width, 600), true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        const std::int64_t start = (sevo_app::when::now() / 3600 + 1) * 3600;
        const std::int64_t meeting = h.server.invite_as(h.server.demo().petr, "Plánování", start, start + 3600);
        const auto png = artifact_folder() / ("sevo-narrow-meeting-" + std::to_string(int(width)) + ".png");
        (void)h.learn("place-calendar", png);
        ASSERT_TRUE(w.click("place-calendar"));
        h.after("/api/meetings", "GET", 0);
        // The meeting chosen, as its block's click or its notice chooses it.
        h.entity().update(h.t.app(), [&](ui::Sevo& s, auto&) {
            ui::meeting::select_item(s, ui::meeting::occurrence_key(meeting, 0));
        });
        const gui::Bounds panel = h.learn("sevo-meeting-panel", png);
        (void)w.save_png(png);
        const gui::Bounds calendar = w.bounds("calendar-main");
        EXPECT_GE(calendar.size.width, 240) << "the calendar beside the panel; see " << png;
        EXPECT_LE(calendar.origin.x + calendar.size.width, panel.origin.x + 0.5f) << "see " << png;
        if (width < 800) {
            h.t.app().quit();
            continue;
        }
        for (const char* id : {"cal-title", "cal-prev", "cal-today", "cal-next", "cal-views", "cal-new"}) {
            const gui::Bounds b = w.bounds(id);
            EXPECT_GT(b.size.width, 0) << id;
            EXPECT_TRUE(inside(b, calendar)) << id << " runs out of the calendar; see " << png;
            EXPECT_LE(b.origin.x + b.size.width, panel.origin.x + 0.5f) << id << " under the panel; see " << png;
        }
        h.t.app().quit();
    }
}

// A narrow window, at the least size and at 800 px a tenth larger: every
// place stands in the strip and is a click away once the strip is scrolled
// to it, "Moje soubory" draws the file's row with every column, and the
// chat's chart keeps a plot wide enough for its labels to stand apart.
TEST(NarrowWindow, ThePlacesTheFileNamesAndTheChartKeepTheirRoom) {
    struct Case {
        const char* name;
        float w, h;
        std::uint32_t zoom;
    };
    const std::vector<Case> cases = {{"least", 640, 480, 100}, {"800 at 110 %", 800, 600, 110}};
    const char* const file = "zpráva-nová.bin";
    const std::pair<const char*, const char*> places[] = {
        {"activity", "Aktivita"}, {"chat", "Chat"},     {"teams", "Týmy"},   {"mail", "Pošta"},
        {"calendar", "Kalendář"}, {"calls", "Hovory"}, {"papers", "Soubory"}};
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        main_window_harness::UiScale back(100);
        auto prefs = sized_window(c.w, c.h);
        prefs.zoom = c.zoom;
        SignedIn h(demo_options(), nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        const test_team::Demo d = h.server.demo();
        h.server.add_drive_file("me", "", file, "obsah");
        const auto png = artifact_folder() / ("sevo-narrow-" + std::to_string(int(c.w)) + ".png");
        auto whole = [&](const std::string& id) {
            const auto e = w.find(id);
            return e && e->bounds.origin.y + e->bounds.size.height <= c.h &&
                   e->bounds.origin.x + e->bounds.size.width <= c.w;
        };
        // Every place stands in the strip, which scrolls where the window is
        // too short for them all: scrolled to its end, its last places are
        // whole and a click away.
        ASSERT_TRUE(h.shows([&] { return whole("place-activity"); }, "the strip"));
        w.draw();
        const gui::Bounds strip = w.bounds("strip");
        std::vector<std::string> seen;
        const auto look = [&] {
            for (const auto& [key, label] : places)
                if (whole(std::string("place-") + key) && w.text(std::string("place-") + key) == label)
                    seen.push_back(key);
        };
        look();
        w.scroll({strip.origin.x + 20, strip.origin.y + 20}, {0, -2000});
        w.draw();
        look();
        for (const auto& [key, label] : places)
            EXPECT_NE(std::find(seen.begin(), seen.end(), key), seen.end())
                << key << " is not in the strip; see " << (w.save_png(png), png);
        EXPECT_TRUE(whole("place-papers")) << "see " << (w.save_png(png), png);
        ASSERT_TRUE(w.click("place-papers"));
        h.t.run_until_parked();
        (void)h.learn("papers-tabs-tab-1", png);
        ASSERT_TRUE(w.click("papers-tabs-tab-1"));
        h.after("/api/spaces/me/drive", "GET", 0);
        // With every column drawn the name takes what they leave, shortened
        // where that is less than the name.
        ASSERT_TRUE(h.shows([&] { return bool(w.find("drive-open-0")); }, "the file's row"));
        const float scale = float(c.zoom) / 100;
        for (const char* column : {"Změněno", "Změnil", "Velikost"})
            EXPECT_NE(w.text("drive-body").find(column), std::string::npos)
                << column << "; see " << (w.save_png(png), png);

        // The group chat's chart.
        ASSERT_TRUE(w.click("place-chat"));
        h.t.run_until_parked();
        const std::string chat = "space-" + std::to_string(d.chat);
        (void)h.learn(chat, png);
        ASSERT_TRUE(w.click(chat));
        const gui::Bounds plot = h.learn("chart-plot", png);
        EXPECT_GE(plot.size.width, 120 * scale) << "see " << (w.save_png(png), png);
        EXPECT_LE(plot.origin.x + plot.size.width, c.w);
        h.t.app().quit();
    }
}

// The real window under a window manager takes the size it is given: it
// sets no least size of its own, so a stored place of any size opens as it was.
TEST(RealWindow, TheMainWindowTakesTheSizeItIsGiven) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/openbox"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_team::TeamServer server(demo_options());
    SignedInProgram sevo(server, "sevo-narrow-smallest", sized_window(1000, 700));
    ASSERT_TRUE(sevo.shown());
    WindowManager manager(sevo.display);
    ASSERT_TRUE(manager.running) << "openbox did not come up";
    ASSERT_TRUE(Driver(sevo).ready(server));
    std::optional<gui::Bounds> place;
    EXPECT_TRUE(until_acted(
        [&] { on_display(sevo.display, "xdotool windowsize " + sevo.main_window + " 400 300"); },
        [&] {
            place = window_place(sevo.display, sevo.main_window);
            return place && place->size.width < 1000;
        }))
        << "the window was not resized at all";
    ASSERT_TRUE(place);
    EXPECT_EQ(place->size.width, 400) << "see " << Driver(sevo).shot("sevo-narrow-smallest.png");
    EXPECT_EQ(place->size.height, 300);
    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

} // namespace
