// Where the program's own windows open on a small display whose bottom is
// taken by a panel: the sign-in window (also after a sign-out, beside the
// main window), the pop-out chat, the pop-out stage and a toast all stand
// inside the work area. The main window's stored place counts on any
// display.
#include "main_window_harness.hpp"

#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/toast/toast.hpp"
#include "sevo_app/ui/window/main_window.hpp"
#include "sevo_app/vstup/vstup.hpp"

#include <gui/window.hpp>

#include <cmath>
#include <set>

namespace window_place_tests {

using namespace main_window_harness;
using namespace sevo_app::ui;

// 1024 x 600 with a 100 px panel along the bottom; a second display to the
// right.
const std::vector<gui::Monitor> kDesk = {
    {gui::bounds(0, 0, 1024, 600), gui::bounds(0, 0, 1024, 500)},
    {gui::bounds(1024, 0, 1920, 1080), gui::bounds(1024, 0, 1920, 1080)},
};

bool inside(const gui::Bounds& b, const gui::Bounds& area) {
    return b.left() >= area.left() && b.top() >= area.top() && b.right() <= area.right() &&
           b.bottom() <= area.bottom();
}

std::string text(const gui::Bounds& b) {
    std::ostringstream out;
    out << b.size.width << "x" << b.size.height << " at " << b.origin.x << "," << b.origin.y;
    return out.str();
}

TEST(WindowPlace, EveryWindowTheProgramPlacesStandsInsideTheWorkArea) {
    Offline o;
    o.me();
    gui::App& app = o.t.app();
    o.t.platform().display_list = kDesk;
    const gui::Bounds area = kDesk[0].work_area;
    const std::vector<gui::WindowId> before = app.windows();
    std::set<gui::WindowId> seen(before.begin(), before.end());
    // The windows opened since the last look.
    auto opened = [&] {
        std::vector<gui::Bounds> out;
        for (gui::WindowId id : app.windows())
            if (seen.insert(id).second)
                out.push_back(app.window(id)->bounds());
        return out;
    };

    struct Case {
        const char* what;
        std::function<void()> open;
    };
    const std::vector<Case> cases = {
        {"the sign-in window", [&] { ASSERT_TRUE(sevo_app::vstup::open_window(app, std::nullopt, std::nullopt)); }},
        {"the sign-in window for a known server",
         [&] { ASSERT_TRUE(sevo_app::vstup::open_window(app, "http://127.0.0.1:9", std::nullopt)); }},
        {"the pop-out chat", [&] { o.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.pop_out_conversation(9, cx); }); }},
        {"the pop-out stage",
         [&] {
             o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
                 stand_in_call(s);
                 s.open_stage_window(cx);
             });
         }},
        {"a toast", [&] { o.edit([](Sevo& s, auto&) { toast::notify_user(s, {0, 12, "Petr", "", "Ahoj", false, false}); }); }},
    };
    for (const Case& c : cases) {
        c.open();
        o.t.run_until_parked();
        const auto windows = opened();
        ASSERT_EQ(windows.size(), 1u) << c.what;
        EXPECT_TRUE(inside(windows[0], area)) << c.what << ": " << text(windows[0]);
    }
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { incall::leave_call(s, cx); });
}

TEST(WindowPlace, TheMainWindowsStoredPlaceCountsOnAnyDisplay) {
    WindowPrefs p;
    p.w = 900;
    p.h = 700;
    struct Case {
        float x, y;
        gui::Bounds at;
    };
    for (const Case& c : std::vector<Case>{
             // On the second display, as it was left.
             {1300, 200, gui::bounds(1300, 200, 900, 700)},
             // 30 px off the primary one's left edge: the title bar is on it.
             {-30, 100, gui::bounds(-30, 100, 900, 700)},
             // On no display any more: centred on the primary one at
             // 95 % x 90 %, moved up out of the panel's way.
             {5000, 200, gui::bounds(25.6f, 0, 972.8f, 500)},
         }) {
        p.x = c.x;
        p.y = c.y;
        const gui::Bounds at = main_window_bounds(p, kDesk);
        EXPECT_TRUE(std::abs(at.left() - c.at.left()) < 0.01f && std::abs(at.top() - c.at.top()) < 0.01f &&
                    std::abs(at.size.width - c.at.size.width) < 0.01f &&
                    std::abs(at.size.height - c.at.size.height) < 0.01f)
            << c.x << "," << c.y << ": " << text(at);
    }
    EXPECT_EQ(main_window_bounds(std::nullopt, {}), gui::bounds(0, 0, 1340, 880));
}

} // namespace window_place_tests
