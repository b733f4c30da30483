// The real program under Xvfb against the loopback team server, in the
// group chat "Výlet", written in as a user writes: what is typed after a
// dialog (the settings, by Ctrl+,), the picture viewer, a menu of the
// composer or its emoji picker closes with Escape goes on in the composer,
// where the user was
// typing; and what was typed just before Ctrl+Q reaches the server before
// the program ends. Where each element lies is learnt from the same window
// drawn headless beforehand against a second server with the same team. A
// menu closed by a second press of its button gives the keys back too.
#include "main_window_harness.hpp"

#include "sevo_app/net/pictures.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

// Výlet's draft as the server keeps it for the account.
std::string trip_draft(const test_team::TeamServer& server, const std::string& ticket,
                       std::int64_t trip) {
    return draft_in(server, ticket, path_with("/api/spaces/{}/chat", trip));
}

TEST(RealWindow, KeysGoBackToTheComposerAfterEveryLayerAndAQuitKeepsTheLastOnes) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap",
                                 "/usr/bin/curl"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const test_team::Demo d = test_team::TeamServer(options).demo();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 900;
    prefs.space = d.trip;
    const std::string shot = "shot-" + std::to_string(d.trip_pictures[1]);

    // Headless: the picture and the composer's priority menu, once every
    // preview of the chat has come and moved what lies below it.
    gui::Bounds at_shot, at_priority, at_emoji, at_me;
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        EXPECT_TRUE(h.t.run_until(
            [&] { return h.previews_came(d.trip_pictures); },
            test_peer::time_left()))
            << "headless: the chat's pictures did not come";
        const auto png = artifact_folder() / "sevo-keys-back-headless.png";
        at_shot = h.learn(shot, png);
        at_priority = h.learn("compose-priority", png);
        at_emoji = h.learn("compose-emoji", png);
        at_me = h.learn("me-menu", png);
        h.t.app().quit();
    }
    if (::testing::Test::HasFailure())
        return;

    test_team::TeamServer server(options);
    const std::string ticket = server.issue_ticket();
    SignedInProgram sevo(server, "sevo-keys-back", prefs, "1280x940");
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    await_answer(server, path_with("/api/spaces/{}/chat", d.trip));
    for (std::int64_t picture : d.trip_pictures)
        await_answer(server, path_with("/api/files/{}", picture));
    // Whether the server comes to hold `text` as Výlet's draft: the
    // composer saves what it holds once a second.
    auto holds = [&](const std::string& text) {
        return soon([&] { return trip_draft(server, ticket, d.trip) == text; });
    };

    // The chat opened with its composer in hand.
    ASSERT_TRUE(drive.type_shows("a"));
    ASSERT_TRUE(holds("a")) << trip_draft(server, ticket, d.trip);

    // The settings, opened by their keys and closed by Escape.
    ASSERT_TRUE(drive.key_shows("ctrl+comma")) << "Ctrl+, opens no settings";
    ASSERT_TRUE(drive.key_shows("Escape")) << "Escape leaves the settings open";
    drive.type("bc");
    EXPECT_TRUE(holds("abc")) << "the keys after the settings went elsewhere: "
                              << trip_draft(server, ticket, d.trip);

    // The picture viewer, opened by a click on a picture of the chat.
    ASSERT_TRUE(drive.click_shows(at_shot)) << "a click on the picture opens nothing";
    ASSERT_TRUE(drive.key_shows("Escape")) << "Escape leaves the viewer open";
    drive.type("d");
    EXPECT_TRUE(holds("abcd")) << "the keys after the viewer went elsewhere: "
                               << trip_draft(server, ticket, d.trip);

    // The composer's priority menu, opened by a click on its button.
    ASSERT_TRUE(drive.click_shows(at_priority)) << "the priority button opens no menu";
    ASSERT_TRUE(drive.key_shows("Escape")) << "Escape leaves the menu open";
    drive.type("e");
    EXPECT_TRUE(holds("abcde")) << "the keys after the menu went elsewhere: "
                                << trip_draft(server, ticket, d.trip);

    // The priority menu and the user menu, each closed by a second press of
    // its button: the keys go back to the composer, not onto the button.
    for (const auto& [at, what] : {std::pair{at_priority, "the priority menu"}, {at_me, "the user menu"}}) {
        const std::string before = trip_draft(server, ticket, d.trip);
        ASSERT_TRUE(drive.click_shows(at)) << what << " does not open";
        ASSERT_TRUE(drive.click_shows(at)) << "a second press of its button leaves " << what << " open";
        drive.type("x");
        EXPECT_TRUE(holds(before + "x")) << "the keys after " << what << " went elsewhere: "
                                         << trip_draft(server, ticket, d.trip);
    }
    drive.key("BackSpace BackSpace");
    ASSERT_TRUE(holds("abcde")) << trip_draft(server, ticket, d.trip);

    // The composer's emoji picker, opened by a click on its button.
    ASSERT_TRUE(drive.click_shows(at_emoji)) << "the emoji button opens no picker";
    ASSERT_TRUE(drive.key_shows("Escape")) << "Escape leaves the emoji picker open";
    drive.type("f");
    EXPECT_TRUE(holds("abcdef")) << "the keys after the emoji picker went elsewhere: "
                                 << trip_draft(server, ticket, d.trip);

    // All of it taken away and the program quit within a fraction of a
    // second, before the composer's next save: the quit saves it.
    ASSERT_TRUE(comes_to_rest(drive.display, drive.window));
    on_display(drive.display, "xdotool key --delay 60 ctrl+a BackSpace ctrl+q");
    EXPECT_EQ(sevo.program->wait(kTestBudget), 0) << "Ctrl+Q does not end the program";
    EXPECT_EQ(trip_draft(server, ticket, d.trip), "")
        << "what was typed last before the quit is not on the server";
}

} // namespace
