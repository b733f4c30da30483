// The main window at its smallest sizes, headless against the demo server:
// the channel's name and tabs, the rail and the side list stay usable.
#include "main_window_harness.hpp"

#include <gtest/gtest.h>

#include "test_peer/rows.hpp"
#include "test_peer/deadline.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using main_window_harness::SignedIn;
using namespace std::chrono_literals;

// Whether `id` is `prefix` followed by a number and nothing else.
bool numbered(const std::string& id, std::string_view prefix) {
    return id.size() > prefix.size() && id.starts_with(prefix) &&
           std::all_of(id.begin() + std::ptrdiff_t(prefix.size()), id.end(),
                       [](unsigned char ch) { return std::isdigit(ch) != 0; });
}

// The general channel open in the main window of `s`.
void open_general(SignedIn& s) {
    std::int64_t general = 0;
    for (const auto& d : s.s().loaded.me->domains)
        for (const auto& sp : d.spaces)
            if (sp.name == "Obecné")
                general = sp.id;
    ASSERT_NE(general, 0);
    s.entity().update(s.t.app(), [&](sevo_app::ui::Sevo& sv, auto&) {
        sv.open_space(general, &s.main->window());
        sv.nav.pane = {sevo_app::ui::PaneKind::Space, general};
        sv.load_conversation(general);
    });
}

std::filesystem::path small_window_shots() {
    const char* given = std::getenv("SEVO_TEST_ARTIFACTS");
    const std::filesystem::path folder = given && *given
                                             ? std::filesystem::path(given)
                                             : std::filesystem::temp_directory_path() / "sevo-test-artifacts";
    std::filesystem::create_directories(folder);
    return folder;
}

test_team::Options small_window_demo() {
    test_team::Options options;
    options.demo = true;
    return options;
}

// Down to the smallest window (640 × 480) the channel keeps its name, its
// tabs stay inside the window (those that do not fit behind "Další karty"),
// every place of the rail keeps its name and can be brought into sight, and
// the search box keeps its room.
TEST(SmallWindow, TheChannelHeaderTheRailAndTheTopBarFit) {
    struct Case {
        float w, h;
        bool tabs_in_menu, tabs_below, my_name;
    };
    const std::vector<Case> cases = {
        {640, 480, true, true, false},
        {900, 600, true, true, true},
        {1340, 880, false, false, true},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        sevo_app::ui::WindowPrefs prefs;
        prefs.w = c.w;
        prefs.h = c.h;
        SignedIn s(small_window_demo(), nullptr, prefs, true);
        gui::TestWindow& w = *s.main;
        w.window().set_inspecting(true);
        std::int64_t general = 0;
        for (const auto& d : s.s().loaded.me->domains)
            for (const auto& sp : d.spaces)
                if (sp.name == "Obecné")
                    general = sp.id;
        ASSERT_NE(general, 0);
        open_general(s);
        const auto png = small_window_shots() / ("sevo-small-" + std::to_string(int(c.w)) + ".png");
        (void)s.learn("space-tab-0", png);
        s.t.run_until([&] { return w.find("space-tabs-more") || !c.tabs_in_menu; }, 3s);
        w.draw();
        (void)w.save_png(png);

        const gui::Bounds name = w.bounds("space-name");
        EXPECT_GT(name.size.width, 40) << "the channel's name is shown";
        const auto tabs = w.find("space-tabs-" + std::to_string(general));
        ASSERT_TRUE(tabs);
        EXPECT_LE(tabs->bounds.origin.x + tabs->bounds.size.width, c.w);
        EXPECT_EQ(bool(w.find("space-tabs-more")), c.tabs_in_menu);
        EXPECT_EQ(tabs->bounds.origin.y > name.origin.y + name.size.height, c.tabs_below);
        // The fixed tabs are whole, not cut by the strip that holds them.
        const gui::Bounds strip = w.bounds("space-tabs-strip-" + std::to_string(general));
        for (const char* tab : {"space-tab-0", "space-tab-1", "space-tab-2"}) {
            const gui::Bounds b = w.bounds(tab);
            EXPECT_GT(b.size.width, 0) << tab;
            EXPECT_LE(b.origin.x + b.size.width, strip.origin.x + strip.size.width + 0.5f) << tab;
        }
        // Every place is named under its icon, however short the window: the
        // strip scrolls, so a place below its foot is read once the strip has
        // been scrolled to its end.
        EXPECT_EQ(w.text("place-activity"), "Aktivita");
        const gui::Bounds rail = w.bounds("strip");
        std::set<std::string> named;
        const auto read_names = [&] {
            for (const char* key : {"chat", "teams", "mail", "calendar", "calls", "papers"}) {
                const auto place = w.find(std::string("place-") + key);
                if (place && place->bounds.origin.y + place->bounds.size.height <=
                                 rail.origin.y + rail.size.height + 0.5f &&
                    !place->text.empty())
                    named.insert(key);
            }
        };
        read_names();
        // The last of the rail's buttons, the rail scrolled to its end.
        w.scroll({rail.origin.x + 20, rail.origin.y + 20}, {0, -2000});
        w.draw();
        read_names();
        for (const char* key : {"chat", "teams", "mail", "calendar", "calls", "papers"}) {
            if (w.find(std::string("place-") + key)) {
                EXPECT_TRUE(named.contains(key)) << key;
            }
        }
        const auto more = w.find("place-more");
        ASSERT_TRUE(more) << "the rail is cut";
        EXPECT_LE(more->bounds.origin.y + more->bounds.size.height, c.h);
        EXPECT_EQ(!w.text("me-name").empty(), c.my_name);
        if (const auto menu = w.find("space-tabs-more")) {
            EXPECT_LE(menu->bounds.origin.x + menu->bounds.size.width, c.w);
        }
        EXPECT_GT(w.bounds("search").size.width, 120);
        s.t.app().quit();
    }
}

// In the smallest window the poll card of a post stays inside the post (it
// narrows with the post rather than keeping its full width).
TEST(SmallWindow, APostsPollStaysInsideThePost) {
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 640;
    prefs.h = 480;
    SignedIn s(small_window_demo(), nullptr, prefs, true);
    gui::TestWindow& w = *s.main;
    w.window().set_inspecting(true);
    open_general(s);
    auto poll = [&]() -> std::optional<gui::Inspected> {
        for (const auto& e : w.window().inspected())
            if (numbered(e.id, "poll-"))
                return e;
        return std::nullopt;
    };
    ASSERT_TRUE(s.t.run_until(
        [&] {
            w.draw();
            return poll().has_value();
        },
        test_peer::time_left()))
        << "no poll in the channel";
    (void)w.save_png(small_window_shots() / "sevo-small-poll.png");
    const gui::Bounds card = poll()->bounds;
    std::optional<gui::Bounds> post;
    for (const auto& e : w.window().inspected())
        if (numbered(e.id, "post-") && e.bounds.origin.y <= card.origin.y &&
            e.bounds.origin.y + e.bounds.size.height >= card.origin.y + card.size.height)
            post = e.bounds;
    ASSERT_TRUE(post) << "the poll is in no post";
    EXPECT_LE(card.origin.x + card.size.width, post->origin.x + post->size.width)
        << "the poll card runs over the post's right edge";
    EXPECT_LE(post->origin.x + post->size.width, 640.f);
    EXPECT_GT(card.size.width, 150.f) << "the poll card keeps a usable width";
    s.t.app().quit();
}

} // namespace
