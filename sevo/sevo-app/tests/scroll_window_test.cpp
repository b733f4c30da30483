// The real program in a real window against the loopback team server with
// its demo team: the channel's posts, taller than the window, move under the
// mouse wheel (the buttons 4 and 5 of the X server, which the toolkit turns
// into wheel events without a position of their own) and with Page Up, Page
// Down, Home and End; each step is read back from what the display shows of
// the posts. The hover toolbar of a post cut by the top of the feed stays in
// the feed: nothing above the feed changes while the pointer goes over the
// posts there, at several places of the feed.
#include "main_window_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;

// The share (0–1) of the pixels of `region` (display coordinates) that
// differ between two pictures of the display by more than a rounding.
double changed_share(const gui::RenderedImage& a, const gui::RenderedImage& b,
                     const gui::Bounds& region) {
    long differing = 0, all = 0;
    for (int y = int(region.origin.y); y < int(region.bottom()); ++y)
        for (int x = int(region.origin.x); x < int(region.right()); ++x, ++all) {
            const std::uint32_t p = a.at(x, y), q = b.at(x, y);
            for (int shift : {0, 8, 16})
                if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 24) {
                    ++differing;
                    break;
                }
        }
    return all ? double(differing) / double(all) : 0;
}

TEST(RealWindow, TheWheelAndTheScrollingKeysMoveTheChannelPosts) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_team::TeamServer server(demo_options());
    const test_team::Demo d = server.demo();
    // A window lower than the demo channel's posts, open on that channel.
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1100;
    prefs.h = 640;
    prefs.space = d.general;
    SignedInProgram program(server, "sevo-scroll", prefs);
    ASSERT_TRUE(program.shown());
    Driver drive(program);
    ASSERT_TRUE(drive.ready(server));
    await_answer(server, path_with("/api/spaces/{}/feed", d.general));
    const auto place = window_place(program.display, program.main_window);
    ASSERT_TRUE(place);
    // The posts: right of the rail and the channel list, below the tabs,
    // above the button that starts a post.
    const gui::Bounds posts{{place->origin.x + 340, place->origin.y + 150},
                            {place->size.width - 380, place->size.height - 250}};
    drive.move({place->size.width * 0.65f, place->size.height * 0.5f});
    std::this_thread::sleep_for(1s);

    auto now = [&] {
        std::this_thread::sleep_for(600ms);
        auto shot = grab(program.display);
        EXPECT_TRUE(shot);
        return shot ? *shot : gui::RenderedImage{};
    };
    auto wheel = [&](int button, int times) {
        on_display(program.display, "xdotool click --repeat " + std::to_string(times) +
                                        " --delay 80 " + std::to_string(button));
    };
    auto keep = [&](const gui::RenderedImage& shot, const char* name) {
        (void)detail::save_region(shot, 0, 0, shot.width, shot.height, artifact_folder() / name);
    };
    const auto at_end = now(); // a channel opens at its newest post
    ASSERT_FALSE(at_end.pixels.empty());

    wheel(4, 3);
    const auto up = now();
    EXPECT_GT(changed_share(at_end, up, posts), 0.05)
        << "the wheel rolled up did not move the posts";

    drive.key("End");
    const auto end_again = now();
    EXPECT_LT(changed_share(at_end, end_again, posts), 0.01) << "End did not go back to the end";

    drive.key("Home");
    const auto top = now();
    EXPECT_GT(changed_share(end_again, top, posts), 0.05) << "Home did not move the posts";

    drive.key("Next"); // Page Down
    const auto page_down = now();
    EXPECT_GT(changed_share(top, page_down, posts), 0.05) << "Page Down did not move the posts";
    drive.key("Prior"); // Page Up, back to the top
    const auto page_up = now();
    EXPECT_LT(changed_share(top, page_up, posts), 0.01) << "Page Up did not go back to the top";

    wheel(5, 3);
    const auto down = now();
    EXPECT_GT(changed_share(page_up, down, posts), 0.05)
        << "the wheel rolled down did not move the posts";
    wheel(4, 3);
    const auto back = now();
    EXPECT_LT(changed_share(page_up, back, posts), 0.01)
        << "the wheel rolled back up did not come back to the top";

    if (HasFailure()) {
        keep(at_end, "sevo-scroll-end.png");
        keep(up, "sevo-scroll-wheel-up.png");
        keep(top, "sevo-scroll-home.png");
        keep(page_down, "sevo-scroll-page-down.png");
        keep(down, "sevo-scroll-wheel-down.png");
    }
}

TEST(RealWindow, APostsToolbarStaysInTheFeed) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const test_team::Demo d = test_team::TeamServer(options).demo();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1100;
    prefs.h = 640;
    prefs.space = d.general;
    gui::Bounds feed;
    {
        main_window_harness::SignedIn h(options, nullptr, prefs, true);
        h.main->window().set_inspecting(true);
        feed = h.learn("posts", artifact_folder() / "sevo-toolbar-headless.png");
        h.t.app().quit();
    }
    ASSERT_GT(feed.top(), 40) << "the feed has something above it";

    test_team::TeamServer server(options);
    SignedInProgram program(server, "sevo-toolbar", prefs);
    ASSERT_TRUE(program.shown());
    Driver drive(program);
    ASSERT_TRUE(drive.ready(server));
    await_answer(server, path_with("/api/spaces/{}/feed", d.general));
    const auto place = window_place(program.display, program.main_window);
    ASSERT_TRUE(place);
    // Above the feed, across its width: the menu bar, the search box, the
    // channel's tabs (display coordinates).
    const gui::Bounds above{{place->origin.x + feed.left(), place->origin.y},
                            {feed.size.width, feed.top()}};
    auto now = [&] {
        std::this_thread::sleep_for(400ms);
        auto shot = grab(program.display);
        EXPECT_TRUE(shot);
        return shot ? *shot : gui::RenderedImage{};
    };
    // The pointer away from the posts: what lies above the feed, untouched.
    drive.move({feed.left() - 60, feed.bottom() - 20});
    std::this_thread::sleep_for(1s);
    const auto rest = now();
    ASSERT_FALSE(rest.pixels.empty());
    int hovered = 0;
    for (int step = 0; step < 6 && !HasFailure(); ++step) {
        drive.move(feed.center());
        on_display(program.display, "xdotool click 4");
        for (float y = feed.top() + 4; y < feed.top() + 60 && !HasFailure(); y += 11) {
            drive.move({feed.left() + feed.size.width * 0.4f, y});
            const auto shot = now();
            ++hovered;
            if (changed_share(rest, shot, above) > 0.005) {
                (void)detail::save_region(shot, 0, 0, shot.width, shot.height,
                                          artifact_folder() / "sevo-toolbar-over-header.png");
                ADD_FAILURE() << "a toolbar is drawn above the feed (wheel step " << step
                              << ", pointer " << y - feed.top() << " into the feed)";
            }
        }
    }
    EXPECT_GT(hovered, 20);
}

} // namespace
