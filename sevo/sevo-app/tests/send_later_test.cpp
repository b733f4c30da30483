// "Odeslat později" on the eve of a change of offset, in the main window
// against the loopback team server: the morning it offers reads 8:00 and is
// sent for 8:00 as the clock reads it on that day.
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/when.hpp"

#include "test_peer/deadline.hpp"
#include "test_peer/rows.hpp"

#include "main_window_harness.hpp"

#include <gtest/gtest.h>

namespace send_later_tests {

using namespace sevo_app::ui;

const char* kDomains = R"([{"id":1,"name":"Firma","internal":true,
  "people":[{"id":5,"name":"Petr Svoboda"}],
  "spaces":[{"id":9,"name":"Petr","kind":"direct"}]}])";

constexpr std::int64_t kDirect = 9;

std::int64_t clock_now = 0;
std::int64_t fixed_clock() {
    return clock_now;
}

struct Window : main_window_harness::SignedIn {
    Window() : SignedIn(kDomains) { main->window().set_inspecting(true); }

    // A press in one step, on the element as the latest frame placed it.
    bool click(std::string_view id) {
        if (!shows([&] { return main->find(id).has_value(); }, std::string(id)))
            return false;
        const gui::Point at = main->find(id)->bounds.center();
        gui::Window& w = main->window();
        w.dispatch_mouse_move({at, std::nullopt, {}});
        w.dispatch_mouse_down({gui::MouseButton::Left, at, {}, 1});
        w.dispatch_mouse_up({gui::MouseButton::Left, at, {}, 1});
        t.run_until_parked();
        main->draw();
        return true;
    }
};

TEST(SendLater, TomorrowMorningIsEightOnTheDayOfAChange) {
    struct Case {
        const char* when;
        std::int64_t now;
        const char* tomorrow_text;
        std::int64_t tomorrow;
    } cases[] = {
        // Saturday 27 March 2027, 10:00 winter time; summer time comes at night.
        {"spring", 1806138000, "Zítra ráno28. 3. 8:00", 1806213600},
        // Saturday 30 October 2027, 11:00 summer time; winter time comes at night.
        {"autumn", 1824886800, "Zítra ráno31. 10. 8:00", 1824966000},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        clock_now = c.now;
        // The clock stops once the window has signed in, as the user's does
        // not at the eve of a change.
        Window f;
        main_window_harness::ZoneAndClock prague("Europe/Prague", &fixed_clock);
        f.entity().update(f.t.app(), [](Sevo& s, gui::Context<Sevo>& cx) {
            home::show_space(s, kDirect);
            cx.notify();
        });
        ASSERT_TRUE(f.shows(
            [&] { return f.main->find("channel-send").has_value(); }, "the direct chat's composer"));
        f.main->window().focus(f.s().composer_focus(ComposerSlot::Thread, f.t.app()));
        f.main->type_text("Porada");
        f.t.run_until_parked();
        ASSERT_TRUE(f.click("compose-later"));
        ASSERT_TRUE(f.shows([&] { return f.main->find("compose-later-menu-menu-item-1").has_value(); },
                            "the send-later menu"));
        EXPECT_EQ(f.main->text("compose-later-menu-menu-item-1"), c.tomorrow_text);
        ASSERT_TRUE(f.click("compose-later-menu-menu-item-1"));
        const auto posts = f.wait_for("/api/spaces/9/threads", "POST");
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_NE(posts[0].body.find("\"at\":" + std::to_string(c.tomorrow)), std::string::npos)
            << posts[0].body;
    }
}

} // namespace send_later_tests
