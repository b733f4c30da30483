// The real program in a real window against the loopback team server with
// its demo team: a reply half written under a post is kept when the user
// opens the team's page from its row's menu ("Spravovat tým") and comes
// back to the channel; the thread's draft is then on the server, and the
// post's reply opener says "Koncept" and brings the text back, also after
// the program is quit and started again (and a draft the server keeps that
// the window never showed is not erased). A server restarted under a
// running window (it no longer knows the session) ends the session at once
// in the sign-in window, and the reply half written then is back in its
// editor once the user has signed in. Where each element lies is learnt
// from the same window drawn headless beforehand against a second server
// with the same demo, put through the same steps.
#include "main_window_harness.hpp"

#include "jsonkit/read.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;
using sevo_app::ui::ComposerSlot;

constexpr const char* kHalfWritten = "Ještě to dopíšu";

// The draft the server keeps for the thread, read as a client would.
std::string server_draft(test_team::TeamServer& server, std::int64_t thread) {
    return draft_in(server, server.issue_ticket(), path_with("/api/threads/{}", thread));
}

std::string reply_text(const SignedInProgram& sevo, const Driver& drive, const gui::Bounds& at);

TEST(RealWindow, AHalfWrittenReplySurvivesAVisitToTheTeamPage) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap",
                                 "/usr/bin/xclip", "/usr/bin/curl"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    sevo_app::ui::WindowPrefs prefs = tall_window();
    const auto d = test_team::TeamServer(options).demo();
    prefs.space = d.general;
    const std::string feed_path = path_with("/api/spaces/{}/feed", d.general);
    const std::string team_members = path_with("/api/teams/{}/members", d.team);
    const std::string draft_path = path_with("/api/threads/{}/draft", d.tailed);
    const std::string answer = "answer-" + std::to_string(d.tailed);
    const std::string general_row = "space-" + std::to_string(d.general);
    const std::string team_row = "team-" + std::to_string(d.team);
    const std::string manage = "context-menu-team-row-" + std::to_string(d.team) + "-item-0";
    gui::Bounds at_answer, at_team, at_manage, at_general, at_back;
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        auto learn = [&](const std::string& id) {
            return h.learn(id, artifact_folder() / "sevo-drafts-headless.png");
        };
        at_answer = learn(answer);
        ASSERT_TRUE(w.click(answer));
        (void)learn("reply-send");
        w.type_text(kHalfWritten);
        h.t.run_until_parked();
        // The team's page: the reply is the thread's draft, sent at once.
        at_team = learn(team_row);
        w.click(at_team.center(), gui::MouseButton::Right);
        h.t.run_until_parked();
        at_manage = learn(manage);
        EXPECT_EQ(w.text(manage), "Spravovat tým");
        ASSERT_TRUE(w.click(manage));
        EXPECT_TRUE(h.t.run_until(
            [&] { return h.s().nav.pane == sevo_app::ui::Pane{sevo_app::ui::PaneKind::Team, d.team}; },
            test_peer::time_left()))
            << "headless: the team page is not shown";
        EXPECT_TRUE(h.t.run_until([&] { return request_count(h.server, draft_path, "POST") > 0; }, test_peer::time_left()))
            << "headless: no draft sent";
        // Back: the opener says "Koncept" and brings the text back.
        at_general = learn(general_row);
        ASSERT_TRUE(w.click(general_row));
        at_back = learn(answer);
        EXPECT_NE(w.text(answer).find("Koncept"), std::string::npos) << "headless: " << w.text(answer);
        ASSERT_TRUE(w.click(answer));
        (void)learn("reply-send");
        EXPECT_EQ(h.s().composer_markup(ComposerSlot::SpaceChat, h.t.app()), kHalfWritten);
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-drafts-window", prefs, "1280x1940");
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    drive.answered(server, feed_path);

    EXPECT_TRUE(changes_after(drive.display, drive.window, [&] { drive.click(at_answer); }))
        << "the answer's editor does not open";
    EXPECT_TRUE(drive.type_shows(kHalfWritten)) << "the reply typed does not show";
    EXPECT_FALSE(drive.shot("sevo-drafts-written.png").empty());

    // The team's page from its row's menu; the draft reaches the server as
    // the channel is left.
    drive.move(at_team.center());
    EXPECT_TRUE(changes_after(drive.display, drive.window,
                              [&] { on_display(drive.display, "xdotool click 3"); }))
        << "the team's menu does not open";
    drive.click(at_manage);
    EXPECT_TRUE(soon([&] { return request_count(server, team_members, "GET") > 0; }))
        << "the team page is shown";
    EXPECT_TRUE(soon([&] { return request_count(server, draft_path, "POST") > 0; }))
        << "the draft is sent";
    const auto sent = request_bodies(server, draft_path, "POST");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(jsonkit::parse(sent.back())->get("body")->get_string(), kHalfWritten) << sent.back();
    EXPECT_EQ(server_draft(server, d.tailed), kHalfWritten);
    (void)comes_to_rest(drive.display, drive.window, kSettles);
    EXPECT_FALSE(drive.shot("sevo-drafts-team-page.png").empty());

    // Back to the first channel: the opener brings the text back.
    const std::size_t feeds = request_count(server, feed_path, "GET");
    EXPECT_TRUE(drive.click_until(at_general, [&] { return request_count(server, feed_path, "GET") > feeds; }))
        << "the first channel is shown again";
    EXPECT_TRUE(drive.click_shows(at_back)) << "the opener does not open the answer";
    EXPECT_FALSE(drive.shot("sevo-drafts-back.png").empty());
    // What the editor holds, through the clipboard.
    drive.key("ctrl+a ctrl+c");
    std::string copied;
    EXPECT_TRUE(soon([&] {
        copied = on_display(sevo.display, "xclip -o -selection clipboard").second;
        return copied == kHalfWritten;
    })) << "the editor holds \"" << copied << "\"";

    // Quit and started again: the channel comes back with the thread's
    // draft, which its reply opener brings back once more.
    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
    const std::size_t feeds_before = request_count(server, feed_path, "GET");
    sevo.program.emplace(sevo.display, sevo.home.path(), server.base_url());
    sevo.main_window = sevo.shows("^([(][0-9]+[)] )?Jana");
    ASSERT_TRUE(sevo.shown());
    Driver again(sevo);
    ASSERT_TRUE(again.ready(server));
    ASSERT_TRUE(soon([&] { return request_count(server, feed_path, "GET") > feeds_before; }))
        << "the channel is not shown after the start";
    EXPECT_EQ(reply_text(sevo, again, at_back), kHalfWritten)
        << "see " << again.shot("sevo-drafts-restarted.png");
    EXPECT_EQ(server_draft(server, d.tailed), kHalfWritten);
    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

// The text under a post's reply opener, through the clipboard.
std::string reply_text(const SignedInProgram& sevo, const Driver& drive, const gui::Bounds& at) {
    on_display(sevo.display, "printf '' | xclip -selection clipboard");
    drive.click(at);
    (void)comes_to_rest(sevo.display, drive.window);
    drive.key("ctrl+a ctrl+c");
    std::string copied;
    (void)soon([&] {
        copied = on_display(sevo.display, "xclip -o -selection clipboard").second;
        return copied == kHalfWritten;
    });
    return copied;
}

// Headless, the road of a session that the server refuses on a plain
// request: the sign-in window instead of the main one, and the reply half
// written back in its editor in the main window opened after it.
TEST(SignedOutKeepsWork, TheHalfWrittenReplyComesBackAfterTheSignIn) {
    test_team::Options options = demo_options();
    sevo_app::ui::WindowPrefs prefs = tall_window();
    const auto d = test_team::TeamServer(options).demo();
    prefs.space = d.general;
    const std::string answer = "answer-" + std::to_string(d.tailed);
    SignedIn h(options, nullptr, prefs, true);
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    const auto png = artifact_folder() / "sevo-signed-out-headless.png";
    const gui::Bounds at_answer = h.learn(answer, png);
    ASSERT_TRUE(w.click(answer));
    (void)h.learn("reply-send", png);
    w.type_text(kHalfWritten);
    h.t.run_until_parked();
    // A message sent once the server no longer knows the session: refused,
    // and the refusal ends the session.
    h.server.revoke(*h.s().session.token);
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        s.send_with_priority(d.general, "Neodeslaná");
    });
    const auto titles = [&] {
        std::string out;
        for (auto id : h.t.app().windows())
            out += h.t.app().window(id)->title() + ";";
        return out;
    };
    EXPECT_TRUE(h.t.run_until([&] { return titles() == "sevo;"; }, test_peer::time_left())) << titles();
    sevo_app::ui::open_main_window(h.t.app(), h.server.base_url(),
                                   {h.server.issue_ticket(), options.account.name}, std::nullopt);
    h.main.emplace(h.t, *sevo_app::ui::remembered_main_window());
    h.main->window().set_inspecting(true);
    EXPECT_EQ(h.learn(answer, png), at_answer);
    ASSERT_TRUE(h.main->click(answer));
    (void)h.learn("reply-send", png);
    EXPECT_EQ(h.s().composer_markup(ComposerSlot::SpaceChat, h.t.app()), kHalfWritten);
    // The message is there as not sent, and its retry sends it.
    ASSERT_EQ(h.s().composing.unsent.size(), 1u);
    const auto& unsent = h.s().composing.unsent.front();
    EXPECT_EQ(unsent.text, "Neodeslaná");
    EXPECT_TRUE(unsent.error);
    const std::string chat = path_with("/api/spaces/{}/chat", d.general);
    const std::size_t before = request_count(h.server, chat, "POST");
    const std::int64_t local = unsent.local;
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto& cx) { s.retry_unsent(local, std::nullopt, cx); });
    EXPECT_TRUE(h.t.run_until([&] { return request_count(h.server, chat, "POST") > before; }, test_peer::time_left()));
    EXPECT_TRUE(h.t.run_until(
        [&] { return h.s().composing.unsent.empty() || h.s().composing.unsent.front().accepted; }, test_peer::time_left()));
    h.t.app().quit();
}

// Leaves `text` as the account's draft of the thread on the server, as
// another run of the program (or another device) left it.
void leave_draft(test_team::TeamServer& server, std::int64_t thread, const std::string& text) {
    ASSERT_EQ(std::system(("curl -sf -o /dev/null -X POST -H 'Authorization: Bearer " +
                           server.issue_ticket() + "' -H 'content-type: application/json' -d '{\"body\":\"" +
                           text + "\"}' '" + server.base_url() + path_with("/api/threads/{}/draft", thread) + "'")
                              .c_str()),
              0);
}

// A reply the last run left in a channel's thread: the post shows "Koncept",
// "Odpovědět" opens the text, and leaving it keeps the server's copy. A
// draft written elsewhere after the posts came is not erased by an editor
// opened and left without a look at it.
TEST(ReplyDrafts, TheServersDraftOfAThreadComesBackAndIsNeverErasedUnseen) {
    const test_team::Options options = demo_options();
    const auto d = test_team::TeamServer(options).demo();
    SignedIn h(options, nullptr, tall_window(), true);
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    const auto png = artifact_folder() / "sevo-reply-drafts-headless.png";
    leave_draft(h.server, d.tailed, kHalfWritten);
    const std::string answer = "answer-" + std::to_string(d.tailed);
    const std::string feed = path_with("/api/spaces/{}/feed", d.general);
    (void)h.learn("place-teams", png);
    ASSERT_TRUE(w.click("place-teams"));
    h.t.run_until_parked();
    ASSERT_TRUE(w.click("space-" + std::to_string(d.general)));
    h.after(feed, "GET", 0);
    ASSERT_TRUE(h.shows([&] { return w.find(answer) && w.text(answer).find("Koncept") != std::string::npos; },
                        "\"Koncept\" under the post with a draft"))
        << w.text(answer);
    ASSERT_TRUE(w.click(answer));
    (void)h.learn("reply-send", png);
    EXPECT_EQ(h.s().composer_markup(ComposerSlot::SpaceChat, h.t.app()), kHalfWritten);

    // Written elsewhere now; opened here on a page that came before it.
    leave_draft(h.server, d.welcome, "Z telefonu");
    const std::string welcome = "answer-" + std::to_string(d.welcome);
    ASSERT_TRUE(w.click(welcome));
    (void)h.learn("reply-send", png);
    // Left for another channel: the first draft goes to the server as it
    // was, the unseen one stays.
    ASSERT_TRUE(w.click("space-" + std::to_string(d.second)));
    h.after(path_with("/api/spaces/{}/feed", d.second), "GET", 0);
    h.t.run_until_parked();
    EXPECT_EQ(server_draft(h.server, d.tailed), kHalfWritten);
    EXPECT_EQ(server_draft(h.server, d.welcome), "Z telefonu") << "an unseen draft was erased";
    for (const auto& body : request_bodies(h.server, path_with("/api/threads/{}/draft", d.welcome), "POST"))
        EXPECT_NE(body, R"({"body":""})") << "a blank draft went over the unseen one";
    h.t.app().quit();
}

TEST(RealWindow, ARestartedServerEndsTheSessionAndTheHalfWrittenReplyIsKept) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap",
                                 "/usr/bin/xclip"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_team::Options options = demo_options();
    options.account.second_factor = false;
    sevo_app::ui::WindowPrefs prefs = tall_window();
    const auto d = test_team::TeamServer(options).demo();
    prefs.space = d.general;
    const std::string feed_path = path_with("/api/spaces/{}/feed", d.general);
    const std::string answer = "answer-" + std::to_string(d.tailed);
    gui::Bounds at_answer;
    {
        SignedIn h(options, nullptr, prefs, true);
        h.main->window().set_inspecting(true);
        at_answer = h.learn(answer, artifact_folder() / "sevo-restart-headless.png");
        h.t.app().quit();
    }

    std::optional<test_team::TeamServer> server(std::in_place, options);
    SignedInProgram sevo(*server, "sevo-restart-window", prefs, "1280x1940");
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(*server));
    drive.answered(*server, feed_path);
    EXPECT_TRUE(changes_after(drive.display, drive.window, [&] { drive.click(at_answer); }))
        << "the answer's editor does not open";
    drive.type(kHalfWritten);
    // Every key has reached the editor (a loaded machine may lag behind
    // the keys sent) before the server goes.
    drive.key("ctrl+a ctrl+c");
    std::string typed;
    EXPECT_TRUE(soon([&] {
        typed = on_display(sevo.display, "xclip -o -selection clipboard").second;
        return typed == kHalfWritten;
    })) << "the editor holds \"" << typed << "\"";

    // The same address, a new server: the old session is unknown there.
    const std::string address = server->base_url();
    options.port = std::uint16_t(std::stoi(address.substr(address.rfind(':') + 1)));
    server.reset();
    server.emplace(options);
    const auto restarted = std::chrono::steady_clock::now();
    const std::string sign_in = find_window(sevo.display, "^sevo$", kWindowShows);
    ASSERT_FALSE(sign_in.empty()) << "no sign-in window";
    // Soon after, not at the end of a long wait.
    test_peer::expect_within(std::chrono::steady_clock::now() - restarted, 8s,
                             "the sign-in window after the restart");
    EXPECT_TRUE(soon([&] {
        return on_display(sevo.display, "xdotool search --onlyvisible --name '^Jana'").second.empty();
    })) << "the main window is still open";
    EXPECT_FALSE(drive.shot("sevo-restart-sign-in.png").empty());

    // Signed in again: once the ways are shown, Tab leads from the view past
    // the provider's button to the user name.
    on_display(sevo.display, "xdotool windowfocus --sync " + sign_in);
    EXPECT_TRUE(comes_to_rest(sevo.display, sign_in)) << "the sign-in window never comes to rest";
    on_display(sevo.display, "xdotool key --delay 20 Tab Tab");
    on_display(sevo.display, "xdotool type --delay 20 jana");
    on_display(sevo.display, "xdotool key Tab");
    on_display(sevo.display, "xdotool type --delay 20 heslo");
    on_display(sevo.display, "xdotool key Return");
    const std::string again = find_window(sevo.display, "^Jana", kWindowShows);
    ASSERT_FALSE(again.empty()) << "no main window after signing in again";
    Driver back(sevo);
    back.window = again;
    ASSERT_TRUE(back.ready(*server));
    back.answered(*server, feed_path);
    EXPECT_EQ(reply_text(sevo, back, at_answer), kHalfWritten);
    EXPECT_FALSE(back.shot("sevo-restart-kept.png").empty());
    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

} // namespace
