// Two real programs under Xvfb against the loopback team server, signed in
// as its two accounts, Jana's on the test's private session bus with a
// mock notification service, Petr's on a display and home of its own and
// without a bus: a mention Petr types in the group chat they share reaches
// Jana's activity feed and her notification service; a 1:1 chat Jana
// starts with Petr in her window shows in Petr's chat list as soon as she
// writes in it, with no reload asked for.
#include "main_window_harness.hpp"

#include "notify_testing/bus.hpp"
#include "sevo_app/net/worker.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
namespace net = sevo_app::net;

// The requests to `path` with `method` sent with `token`.
std::size_t requests_with(test_team::TeamServer& server, const std::string& path,
                          const std::string& method, const std::string& token) {
    std::size_t n = 0;
    for (const auto& r : server.requests_to(path))
        if (r.method == method && r.header("authorization") == "Bearer " + token)
            ++n;
    return n;
}

// A main window with the demo's group chat open, at this size.
sevo_app::ui::WindowPrefs group_chat_window(const test_team::Demo& demo) {
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1200;
    prefs.h = 760;
    prefs.space = demo.chat;
    return prefs;
}

// Where Jana's window has the composer of the 1:1 chat she opens with Petr
// from the palette (Ctrl+P, his name, Enter): learnt from the same window
// drawn headless, which goes through the same steps.
struct NewChatSpots {
    gui::Bounds composer;
};

NewChatSpots learn_new_chat(const test_team::Options& options, const test_team::Demo& demo) {
    NewChatSpots at;
    main_window_harness::SignedIn h(options, nullptr, group_chat_window(demo), true);
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    const auto png = artifact_folder() / "sevo-two-jana-headless.png";
    (void)h.learn("compose-editor", png);
    w.keystrokes("ctrl-p");
    h.t.run_until_parked();
    (void)h.learn("palette", png);
    w.type_text(options.second.name);
    h.t.run_until_parked();
    w.draw();
    w.keystrokes("enter");
    // The group chat has a composer too: the new chat's is the one once the
    // server's answer has opened it.
    (void)h.answered(
        "/api/direct", "POST", 0,
        [&] {
            const auto& pane = h.s().nav.pane;
            return pane.kind == sevo_app::ui::PaneKind::Space && pane.id != demo.chat &&
                   w.find("compose-editor").has_value();
        },
        "new chat with Petr");
    at.composer = h.learn("compose-editor", png);
    (void)w.save_png(png);
    h.t.app().quit();
    return at;
}

TEST(RealWindow, TwoProgramsAMentionIsNotifiedAndANewChatShowsLive) {
    SKIP_WITHOUT_DESKTOP({"/usr/bin/Xvfb", "/usr/bin/xdotool"});
    const test_team::Options options = demo_options();
    notify_testing::MockDaemon daemon("actions body");
    ASSERT_TRUE(daemon.up());
    test_team::TeamServer server(options);
    const test_team::Demo demo = server.demo();
    const std::string chat_path = path_with("/api/spaces/{}/chat", demo.chat);
    const NewChatSpots at = learn_new_chat(options, demo);

    // Jana with the group chat open too.
    const std::string jana_token = server.issue_ticket();
    SignedInProgram jana(server, "sevo-two-jana",
                         SignedInProgram::As{jana_token, options.account.name, {}}, group_chat_window(demo));
    ASSERT_TRUE(jana.shown());
    const Driver drive(jana);
    ASSERT_TRUE(drive.ready(server)) << "Jana's realtime socket";

    // Petr with the group chat open.
    const std::string petr_token = server.issue_second_ticket();
    test_peer::TempDir petr_home("sevo-two-petr");
    VirtualDisplay petr_display("1280x800");
    ASSERT_GT(petr_display.pid, 0) << "no virtual display";
    {
        const sevo_app::ui::WindowPrefs prefs = group_chat_window(demo);
        test_peer::EnvGuard env;
        env.set("XDG_CONFIG_HOME", (petr_home.path() / "config").string());
        sevo_app::ui::Sevo::save_prefs(options.second.name, prefs);
    }
    std::optional<Program> petr;
    petr.emplace(petr_display, petr_home.path(), server.base_url(), std::vector<std::string>{},
                 std::vector<std::pair<std::string, std::string>>{
                     {"SEVO_TOKEN", petr_token},
                     {"SEVO_NAME", options.second.name},
                     {"DBUS_SESSION_BUS_ADDRESS",
                      "unix:path=" + (petr_home.path() / "no-bus").string()}});
    auto petr_shot = [&](const std::string& name) {
        (void)screenshot(petr_display, artifact_folder() / name);
        return artifact_folder() / name;
    };
    const std::string petr_window = find_window(petr_display, "^([(][0-9]+[)] )?Petr", kWindowShows);
    ASSERT_FALSE(petr_window.empty()) << "Petr's window did not open";
    ASSERT_TRUE(soon([&] { return server.live_sockets() == 2; })) << "Petr's realtime socket";
    ASSERT_TRUE(soon([&] { return requests_with(server, chat_path, "GET", petr_token) > 0; }))
        << "Petr's program asks for no group chat; see " << petr_shot("sevo-two-petr-start.png");
    // Its page drawn, and the keyboard Petr types on his window's.
    ASSERT_TRUE(comes_to_rest(petr_display, petr_window)) << "Petr's window does not come to rest";
    on_display(petr_display, "xdotool windowfocus --sync " + petr_window);

    {
        // Another window in front of Jana's, so that a mention becomes a
        // desktop notification.
        CoverWindow cover(jana.display);
        // (a) Petr types the mention into the chat's composer and sends it.
        // Typed again over what the composer holds while nothing is sent (a
        // window that was not yet taking keys lost them).
        const std::string text = "@Jana mrkni na rezervaci";
        ASSERT_TRUE(until_acted(
            [&] {
                on_display(petr_display, "xdotool windowfocus --sync " + petr_window);
                on_display(petr_display, "xdotool key ctrl+a");
                on_display(petr_display, "xdotool type --delay 30 '" + text + "'");
                on_display(petr_display, "xdotool key Return");
            },
            [&] { return requests_with(server, chat_path, "POST", petr_token) >= 1; }))
            << "Petr's message is not sent; see " << petr_shot("sevo-two-petr-unsent.png");
        const auto bodies = request_bodies(server, chat_path, "POST");
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_NE(bodies[0].find(text), std::string::npos) << bodies[0];

        // Jana's program tells her notification service, naming Petr; while
        // her window is behind others the attention notice comes first.
        ASSERT_TRUE(soon([&] { return !daemon.notify_calls().empty() &&
                                      daemon.notify_calls().back().summary != "sevo"; }))
            << "Jana's program notifies nothing of the message";
        const auto calls = daemon.notify_calls();
        EXPECT_EQ(calls.back().summary, options.second.name);
        EXPECT_NE(calls.back().body.find("mrkni na rezervaci"), std::string::npos)
            << calls.back().body;
        for (std::size_t i = 0; i + 1 < calls.size(); ++i)
            EXPECT_EQ(calls[i].body, "Někdo na vás čeká.") << i;
    }
    // And her activity feed lists it as a mention by Petr.
    {
        net::Api api(server.issue_ticket());
        const auto feed =
            net::run_request(api, server.base_url(), "jana", net::Request::LoadActivity{});
        ASSERT_TRUE(feed.reply) << feed.failure;
        const auto* got = feed.reply->as<net::Reply::Activity>();
        ASSERT_TRUE(got);
        bool listed = false;
        for (const auto& h : got->activity.items)
            listed = listed || (h.kind == "mention" && h.who.id == demo.petr &&
                                h.excerpt.find("mrkni") != std::string::npos);
        EXPECT_TRUE(listed) << "Jana's activity feed lists no mention by Petr";
    }

    // (b) Jana starts a 1:1 chat with Petr in her window (the palette, his
    // name, Enter) and says something there: Petr's program asks for its
    // chat list again on its own, and the list on his screen changes.
    ASSERT_TRUE(comes_to_rest(petr_display, petr_window)) << "Petr's window does not come to rest";
    const fs::path before = petr_shot("sevo-two-petr-before.png");
    const std::size_t petr_lists = requests_with(server, "/api/me", "GET", petr_token);
    on_display(jana.display, "xdotool windowfocus --sync " + jana.main_window);
    ASSERT_TRUE(drive.key_shows("ctrl+p")) << "Ctrl+P opens no palette in Jana's window";
    ASSERT_TRUE(drive.type_shows(options.second.name)) << "the palette shows no " << options.second.name;
    ASSERT_TRUE(comes_to_rest(jana.display, jana.main_window));
    ASSERT_TRUE(until_acted([&] { drive.key("Return"); },
                            [&] { return request_count(server, "/api/direct", "POST") >= 1; }))
        << "Jana's program opens no chat; see " << drive.shot("sevo-two-jana-no-chat.png");
    ASSERT_EQ(request_count(server, "/api/direct", "POST"), 1u);
    // (Asked again, the server names the chat there is.)
    net::Api jana_api(server.issue_ticket());
    auto opened = net::run_request(jana_api, server.base_url(), "jana",
                                   net::Request::OpenDirect{demo.petr, demo.domain});
    ASSERT_TRUE(opened.reply) << opened.failure;
    const auto* direct = opened.reply->as<net::Reply::DirectOpened>();
    ASSERT_TRUE(direct);
    const std::string direct_path = path_with("/api/spaces/{}/chat", direct->space);
    ASSERT_TRUE(soon([&] { return requests_with(server, direct_path, "GET", jana_token) > 0; }))
        << "Jana's program does not open the new chat; see " << drive.shot("sevo-two-jana-opened.png");
    // The new chat's page drawn.
    ASSERT_TRUE(comes_to_rest(jana.display, jana.main_window));
    // Into the new chat's text box by a click: the cursor the opened chat
    // should get by itself is sometimes taken back by the closing dialog.
    // Written again over what the box holds while nothing is sent.
    const std::string said = "Ahoj Petre, mas chvilku?";
    ASSERT_TRUE(until_acted(
        [&] {
            drive.click(at.composer);
            drive.key("ctrl+a");
            drive.type(said);
            drive.key("Return");
        },
        [&] { return requests_with(server, direct_path, "POST", jana_token) >= 1; }))
        << "Jana's message is not sent; see " << drive.shot("sevo-two-jana-unsent.png");
    EXPECT_EQ(requests_with(server, direct_path, "POST", jana_token), 1u);
    EXPECT_TRUE(soon([&] { return requests_with(server, "/api/me", "GET", petr_token) > petr_lists; }))
        << "Petr's program does not follow the new chat";
    // The recent chats under the side list's heading, where the new one
    // comes first: they change once Petr's window has drawn the new list.
    const gui::Bounds recent{{70, 200}, {230, 180}};
    fs::path after;
    EXPECT_TRUE(soon([&] {
        after = petr_shot("sevo-two-petr-after.png");
        return colours(before, recent) != colours(after, recent);
    })) << "Petr's chat list does not change; see " << after;

    EXPECT_EQ(quit_program(petr_display, petr_window, *petr), 0);
    EXPECT_EQ(quit_program(jana.display, jana.main_window, *jana.program), 0);
}

} // namespace
