// The real program in a real window against the loopback team server with
// its demo team: the channel's posts, taller than the window, move under the
// mouse wheel (the buttons 4 and 5 of the X server, which the toolkit turns
// into wheel events without a position of their own) and with Page Up, Page
// Down, Home and End; each step is read back from what the display shows of
// the posts. The hover toolbar of a post cut by the top of the feed stays in
// the feed: nothing above the feed changes while the pointer goes over the
// posts there, at several places of the feed. At 790 px the toolbar of one's
// own chat message stays in the log, off the list of chats, and under the
// pointer that moves onto it.
#include "main_window_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;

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
    drive.answered(server, path_with("/api/spaces/{}/feed", d.general));
    const auto place = window_place(program.display, program.main_window);
    ASSERT_TRUE(place);
    // The posts: right of the rail and the channel list, below the tabs,
    // above the button that starts a post.
    const gui::Bounds posts{{place->origin.x + 340, place->origin.y + 150},
                            {place->size.width - 380, place->size.height - 250}};
    drive.move({place->size.width * 0.65f, place->size.height * 0.5f});

    // The window at rest; and at rest once the posts have moved from
    // `from`, as each step below moves them (a busy window scrolls late).
    auto now = [&] {
        auto shot = at_rest(program.display, program.main_window);
        EXPECT_TRUE(shot);
        return shot ? *shot : gui::RenderedImage{};
    };
    auto moved = [&](const gui::RenderedImage& from) {
        auto shot = rests_changed(program.display, program.main_window, from, posts, 0.05);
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
    const auto up = moved(at_end);
    EXPECT_GT(changed_share(at_end, up, posts), 0.05)
        << "the wheel rolled up did not move the posts";

    drive.key("End");
    const auto end_again = moved(up);
    EXPECT_LT(changed_share(at_end, end_again, posts), 0.01) << "End did not go back to the end";

    drive.key("Home");
    const auto top = moved(end_again);
    EXPECT_GT(changed_share(end_again, top, posts), 0.05) << "Home did not move the posts";

    drive.key("Next"); // Page Down
    const auto page_down = moved(top);
    EXPECT_GT(changed_share(top, page_down, posts), 0.05) << "Page Down did not move the posts";
    drive.key("Prior"); // Page Up, back to the top
    const auto page_up = moved(page_down);
    EXPECT_LT(changed_share(top, page_up, posts), 0.01) << "Page Up did not go back to the top";

    wheel(5, 3);
    const auto down = moved(page_up);
    EXPECT_GT(changed_share(page_up, down, posts), 0.05)
        << "the wheel rolled down did not move the posts";
    wheel(4, 3);
    const auto back = moved(down);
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
    drive.answered(server, path_with("/api/spaces/{}/feed", d.general));
    const auto place = window_place(program.display, program.main_window);
    ASSERT_TRUE(place);
    // Above the feed, across its width: the menu bar, the search box, the
    // channel's tabs (display coordinates).
    const gui::Bounds above{{place->origin.x + feed.left(), place->origin.y},
                            {feed.size.width, feed.top()}};
    // What shows once the window is at rest under the pointer (Driver::move
    // waits for it).
    auto now = [&] {
        auto shot = grab(program.display);
        EXPECT_TRUE(shot);
        return shot ? *shot : gui::RenderedImage{};
    };
    // The pointer away from the posts: what lies above the feed, untouched.
    drive.move({feed.left() - 60, feed.bottom() - 20});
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


// At 790 px the toolbar of one's own message in a chat stays in the chat's
// log, not over the list of chats beside it, and stays while the pointer
// moves onto it.
TEST(RealWindow, AnOwnMessagesToolbarStaysInTheLogUnderThePointer) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const test_team::Demo d = test_team::TeamServer(options).demo();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 790;
    prefs.h = 640;
    prefs.space = d.chat;
    const std::string chat_path = path_with("/api/spaces/{}/chat", d.chat);
    gui::Bounds bubble, row;
    gui::RenderedImage painted;
    {
        main_window_harness::SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        h.after(chat_path, "GET", 0);
        // A start-up notice over the page goes after its 8 s.
        h.t.advance_clock(9s);
        // The server has the request; its answer comes through the network
        // worker, which on a busy machine may be later than the first draw.
        (void)h.t.run_until(
            [&] {
                w.draw();
                for (const auto& e : w.window().inspected()) {
                    if (e.text.find("Platí!") == std::string::npos)
                        continue;
                    if (e.id.starts_with("chat-bubble-"))
                        bubble = e.bounds;
                    if (e.id.starts_with("chat-msg-"))
                        row = e.bounds;
                }
                return bubble.size.width > 0 && row.size.width > 0;
            },
            test_peer::time_left());
        painted = w.render();
        h.t.app().quit();
    }
    ASSERT_GT(bubble.size.width, 0) << "headless: no own message \"Platí!\"";
    ASSERT_GT(row.left(), 200) << "headless: the log has no list beside it";

    test_team::TeamServer server(options);
    SignedInProgram program(server, "sevo-own-toolbar", prefs);
    ASSERT_TRUE(program.shown());
    Driver drive(program);
    ASSERT_TRUE(drive.ready(server));
    // The message's row shows where the headless window drew it, the
    // start-up notice above the page gone (the pointer away from it, on the
    // rail's empty stretch).
    drive.move({20, float(prefs.h) - 60});
    ASSERT_TRUE(comes_to_show(program.display, program.main_window, painted, row, "sevo-own-toolbar-row"));
    const auto place = window_place(program.display, program.main_window);
    ASSERT_TRUE(place);
    auto on_display_at = [&](gui::Bounds b) {
        b.origin.x += place->origin.x;
        b.origin.y += place->origin.y;
        return b;
    };
    // What shows once the window is at rest under the pointer (Driver::move
    // waits for it).
    auto now = [&] {
        auto shot = grab(program.display);
        EXPECT_TRUE(shot);
        return shot ? *shot : gui::RenderedImage{};
    };
    auto keep = [&](const gui::RenderedImage& shot, const char* name) {
        (void)detail::save_region(shot, 0, 0, shot.width, shot.height, artifact_folder() / name);
    };
    // The log above the message, where its toolbar shows.
    const gui::Bounds strip = on_display_at({{row.left(), row.top() - 40}, {row.size.width, 48}});
    // The pointer on the rail's empty stretch, then on the message: the
    // window at rest once the toolbar has come.
    drive.move({20, float(place->size.height) - 60});
    const auto rest = now();
    ASSERT_FALSE(rest.pixels.empty());
    drive.move(bubble.center());
    const auto came = rests_changed(program.display, program.main_window, rest, strip, 0.002);
    const auto hovered = came ? *came : gui::RenderedImage{};
    // The list beside the log (which begins a little left of its rows).
    const gui::Bounds side = on_display_at({{row.left() - 240, row.top() - 60}, {215, 110}});
    EXPECT_LT(changed_share(rest, hovered, side), 0.002)
        << "the toolbar is drawn over the list of chats";
    // The toolbar: what changed in the log above the message.
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    for (int y = int(strip.top()); y < int(strip.bottom()); ++y)
        for (int x = int(strip.left()); x < int(strip.right()); ++x)
            if (changed_pixels(rest, hovered, {{float(x), float(y)}, {1, 1}}) > 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left) << "no toolbar shows over the message";
    const gui::Bounds bar{{float(left), float(top)}, {float(right - left + 1), float(bottom - top + 1)}};
    // Onto its middle, from the message: it stays.
    drive.move({bar.center().x - place->origin.x, bar.center().y - place->origin.y});
    const auto on_bar = now();
    EXPECT_GT(changed_pixels(rest, on_bar, bar), changed_pixels(rest, hovered, bar) * 6 / 10)
        << "the toolbar went from under the pointer";
    if (HasFailure()) {
        keep(hovered, "sevo-own-toolbar-hovered.png");
        keep(on_bar, "sevo-own-toolbar-on-bar.png");
    }
}

} // namespace
