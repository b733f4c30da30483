// The real program in a real window against the loopback team server with
// its demo team: a message's link goes to the clipboard; "back" shows the
// home pane; the link pasted into the finder (Ctrl+K) asks for the thread
// around its message and frames its post in its channel; "back" returns to
// the home pane, whose first row is the one that mentions the user, and a
// click on it asks for its thread. Where each element lies is learnt from
// the same window drawn headless beforehand against a second server with the
// same demo, put through the same steps.
#include "main_window_harness.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

// The GET requests to `path` whose query holds `query_part`.
std::size_t asked(const test_team::TeamServer& server, const std::string& path,
                  const std::string& query_part = {}) {
    std::size_t n = 0;
    for (const auto& r : server.requests_to(path))
        n += r.method == "GET" && r.query.find(query_part) != std::string::npos;
    return n;
}

// The GET requests to `path` without a query.
std::size_t asked_plain(const test_team::TeamServer& server, const std::string& path) {
    std::size_t n = 0;
    for (const auto& r : server.requests_to(path))
        n += r.method == "GET" && r.query.empty();
    return n;
}

// The light fill of a post framed on its message.
constexpr std::uint32_t kFramed = 0xEDF2E1;

TEST(RealWindow, HomeListLinksAndTheFinder) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap", "/usr/bin/xclip"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const sevo_app::ui::WindowPrefs prefs = tall_window();

    const auto d = test_team::TeamServer(options).demo();
    const std::string thread_path = "/api/threads/" + std::to_string(d.mentioned);
    const std::string feed_path = "/api/spaces/" + std::to_string(d.general) + "/feed";
    const std::string link =
        "sevo://thread/" + std::to_string(d.mentioned) + "/message/" + std::to_string(d.card);
    const std::string around = "around=" + std::to_string(d.card);
    const std::string post = "post-" + std::to_string(d.mentioned);
    const std::string more = "mo-" + std::to_string(d.card);
    const std::string row = "row-" + std::to_string(d.mentioned);
    gui::Bounds at_post, at_more, at_item, at_back, at_row, at_first;
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        auto learn = [&](const std::string& id) {
            return h.learn(id, artifact_folder() / "sevo-home-headless.png");
        };
        // The channel shown at the start: the card's message menu copies its link.
        at_post = learn(post);
        w.mouse_move({at_post.origin.x + at_post.size.width / 2, at_post.origin.y + 20});
        at_more = learn(more);
        ASSERT_TRUE(w.click(more));
        h.t.run_until_parked();
        std::string item;
        for (int i = 0; i < 6 && item.empty(); ++i) {
            const std::string id = "mo-menu-" + std::to_string(d.card) + "-menu-item-" + std::to_string(i);
            w.draw();
            if (w.find(id) && w.text(id).find("Odkaz na zprávu") != std::string::npos)
                item = id;
        }
        ASSERT_FALSE(item.empty()) << "headless: the message menu has no \"Odkaz na zprávu\"";
        at_item = w.bounds(item);
        ASSERT_TRUE(w.click(item));
        h.t.run_until_parked();
        ASSERT_TRUE(h.t.platform().clipboard);
        EXPECT_EQ(h.t.platform().clipboard->text, link);

        // "back": the home pane; the link into the finder frames the post.
        at_back = learn("back");
        ASSERT_TRUE(w.click("back"));
        at_row = learn(row);
        const gui::Bounds list = w.bounds("rows");
        EXPECT_LT(at_row.origin.y - list.origin.y, at_row.size.height)
            << "headless: the mention is not the first row";
        w.keystrokes("ctrl-k ctrl-v enter");
        EXPECT_TRUE(h.t.run_until([&] { return asked(h.server, thread_path, around) > 0; }, test_peer::time_left()))
            << "headless: the pasted link asks for nothing";
        EXPECT_TRUE(h.t.run_until(
            [&] { return h.s().nav.pane == sevo_app::ui::Pane{sevo_app::ui::PaneKind::Space, d.general}; },
            test_peer::time_left()));

        // "back" again, and the first row's click.
        ASSERT_TRUE(w.click("back"));
        at_first = learn(row);
        EXPECT_LT(at_first.origin.y - w.bounds("rows").origin.y, at_first.size.height)
            << "headless: the mention is not the first row";
        ASSERT_TRUE(w.click(row));
        EXPECT_TRUE(h.t.run_until([&] { return asked_plain(h.server, thread_path) > 0; }, test_peer::time_left()));
        EXPECT_GT(learn("chat-pane").size.width, 0);
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-home-window", prefs, "1280x1940");
    ASSERT_TRUE(sevo.shown());
    const VirtualDisplay& display = sevo.display;
    const std::string& window = sevo.main_window;
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server)) << "the start's channel is not shown";

    // "Odkaz na zprávu" of the card's message, from the menu of the toolbar
    // the pointer over the post shows.
    drive.move({at_post.origin.x + at_post.size.width / 2, at_post.origin.y + 20});
    ASSERT_TRUE(drive.click_shows(at_more)) << "the message's menu does not open";
    std::string copied;
    EXPECT_TRUE(drive.click_until(at_item, [&] {
        copied = on_display(display, "xclip -o -selection clipboard").second;
        return copied == link;
    })) << "the clipboard holds \"" << copied << "\"";
    const fs::path copied_png = artifact_folder() / "sevo-home-copied.png";
    ASSERT_TRUE(screenshot(display, copied_png));
    EXPECT_FALSE(colours(copied_png, at_post).count(kFramed)) << "the post is not framed yet";

    // "back" shows the home pane.
    EXPECT_TRUE(drive.back_home(server, at_back, at_first));
    (void)comes_to_rest(display, window);
    (void)screenshot(display, artifact_folder() / "sevo-home-list.png");

    // The link into the finder: the thread around the message, framed in its
    // channel, whose posts are read again.
    const std::size_t feeds = asked(server, feed_path);
    ASSERT_TRUE(drive.key_shows("ctrl+k")) << "Ctrl+K opens no finder";
    // Pasted once: twice, the link would be another text.
    ASSERT_TRUE(changes_after(display, window, [&] { drive.key("ctrl+v"); }))
        << "the finder shows no pasted link";
    ASSERT_TRUE(comes_to_rest(display, window));
    EXPECT_TRUE(until_acted([&] { drive.key("Return"); },
                            [&] { return asked(server, thread_path, around) > 0; }))
        << "the thread is asked for around the message";
    EXPECT_TRUE(soon([&] { return asked(server, feed_path) > feeds; }))
        << "the thread's channel is shown";
    const fs::path framed = artifact_folder() / "sevo-home-framed.png";
    EXPECT_TRUE(soon([&] { return screenshot(display, framed) && colours(framed, at_post).count(kFramed); }))
        << "the linked message's post is framed";

    // "back" returns to the home pane, whose first row is the mention: its
    // click asks for its thread.
    EXPECT_TRUE(drive.open_row(server, at_back, at_first, thread_path));
    (void)screenshot(display, artifact_folder() / "sevo-home-opened.png");

    EXPECT_EQ(quit_program(display, sevo.main_window, *sevo.program), 0);
}

} // namespace
