// The real program in a real window against the loopback team server with
// its demo team: a reply half written under a post is kept when the user
// opens the team's page from its row's menu ("Spravovat tým") and comes
// back to the channel; the thread's draft is then on the server, and the
// post's reply opener says "Koncept" and brings the text back, also after
// the program is quit and started again (and a draft the server keeps that
// the window never showed is not erased). A server restarted under a
// running window (it no longer knows the session) ends the session at once
// in the sign-in window, and the reply half written then is back in its
// editor once the user has signed in; so is a message that waited to be sent
// again, in its chat. What the server has not taken outlives the program: a
// message it refused still waits as not sent after a quit and a new start,
// and after a restart of the server and a new sign-in, and goes once when
// the server takes it; a draft emptied while the server refused it reaches
// the server after a new start, and never comes back. Where each element
// lies is learnt from the same window drawn headless beforehand against a
// second server with the same demo, put through the same steps.
#include "main_window_harness.hpp"
#include "petrs_chat.hpp"

#include "jsonkit/read.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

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

// The program started again in the same folders against `server`; whether
// its main window shows.
::testing::AssertionResult started_again(SignedInProgram& sevo, const test_team::TeamServer& server) {
    sevo.program.emplace(sevo.display, sevo.home.path(), server.base_url());
    sevo.main_window = sevo.shows("^([(][0-9]+[)] )?Jana");
    return sevo.shown();
}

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
    ASSERT_TRUE(started_again(sevo, server));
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
    // Signed in again: the new window learns its reply opener once its
    // connecting banner has gone, as the first one did.
    h.open_again();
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

// A message waits in its chat whichever of the chat's views it was written
// in: one written to the chat's thread in the home pane's conversation shows
// under the chat's own page, and one written on the chat's page shows in
// the home pane's conversation of the chat's thread.
TEST(UnsentMessages, AWaitingMessageShowsInEveryViewOfItsChat) {
    SignedIn h(demo_options(), nullptr, petrs_chat::sized_window(1200, 760), true);
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    const auto png = artifact_folder() / "sevo-waiting-views.png";
    const test_team::Demo d = h.server.demo();
    const std::int64_t thread = h.server.chat_thread(d.chat);
    for (const std::string& path :
         {path_with("/api/threads/{}/messages", thread), path_with("/api/spaces/{}/chat", d.chat)})
        h.server.http().on("POST", path, [](const test_peer::Request&) {
            return test_peer::Response::json(500, R"({"error":"porucha"})");
        });
    const std::string row = "row-" + std::to_string(thread), chat = "space-" + std::to_string(d.chat);
    auto write = [&](const char* editor, const char* text) {
        (void)h.learn(editor, png);
        ASSERT_TRUE(w.click(editor));
        w.type_text(text);
        w.keystrokes("enter");
        h.t.run_until_parked();
    };
    // Two clicks, then the view's editor drawn.
    auto open = [&](const std::string& first, const std::string& then, const char* editor) {
        for (const std::string& id : {first, then}) {
            (void)h.learn(id, png);
            ASSERT_TRUE(w.click(id)) << id;
        }
        (void)h.learn(editor, png);
    };
    // The pane takes a reply once it shows the chat's thread.
    auto open_pane = [&] {
        open("back", row, "thread-editor");
        (void)h.shows([&] { return h.s().nav.thread && h.s().nav.thread->id == thread; },
                      "the chat's thread in the pane");
    };
    open_pane();
    write("thread-editor", "Z panelu");
    (void)h.learn("retry-1", png);
    open("place-chat", chat, "compose-editor");
    EXPECT_TRUE(h.shows([&] { return w.find("retry-1").has_value(); }, "the pane's message in the chat"));
    write("compose-editor", "Ze stránky");
    (void)h.learn("retry-2", png);
    open_pane();
    EXPECT_TRUE(h.shows([&] { return w.find("retry-1") && w.find("retry-2"); },
                        "both messages in the pane"));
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

// The server takes no message posted to `path`: the send fails (the server
// has trouble) and waits to be sent again.
void refuse_messages_to(test_team::TeamServer& server, const std::string& path) {
    server.http().on("POST", path, [](const test_peer::Request&) {
        return test_peer::Response::json(500, R"({"error":"porucha"})");
    });
}

// Where element `id` lies in the main window at its start, drawn headless
// beforehand (into `png` when it does not show).
gui::Bounds learnt_at_start(const test_team::Options& options, const sevo_app::ui::WindowPrefs& prefs,
                            const std::string& id, const char* png) {
    SignedIn h(options, nullptr, prefs, true);
    h.main->window().set_inspecting(true);
    const gui::Bounds at = h.learn(id, artifact_folder() / png);
    h.t.app().quit();
    return at;
}

// The same address, a new server: the old one's sessions are unknown there.
void restart(std::optional<test_team::TeamServer>& server, test_team::Options& options) {
    const std::string address = server->base_url();
    options.port = std::uint16_t(std::stoi(address.substr(address.rfind(':') + 1)));
    server.reset();
    server.emplace(options);
}

// Signs in as the test account (without a second factor) in the sign-in
// window the end of the session opened; the main window shown then ("" when
// none shows). Once the ways are shown, Tab leads from the view past the
// provider's button to the user name.
std::string sign_in_again(const SignedInProgram& sevo, const std::string& sign_in) {
    on_display(sevo.display, "xdotool windowfocus --sync " + sign_in);
    EXPECT_TRUE(comes_to_rest(sevo.display, sign_in)) << "the sign-in window never comes to rest";
    on_display(sevo.display, "xdotool key --delay 20 Tab Tab");
    on_display(sevo.display, "xdotool type --delay 20 jana");
    on_display(sevo.display, "xdotool key Tab");
    on_display(sevo.display, "xdotool type --delay 20 heslo");
    on_display(sevo.display, "xdotool key Return");
    return find_window(sevo.display, "^Jana", kWindowShows);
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
    const std::string answer = "answer-" + std::to_string(d.tailed);
    const gui::Bounds at_answer = learnt_at_start(options, prefs, answer, "sevo-restart-headless.png");

    std::optional<test_team::TeamServer> server(std::in_place, options);
    SignedInProgram sevo(*server, "sevo-restart-window", prefs, "1280x1940");
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(*server));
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

    restart(server, options);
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

    const std::string again = sign_in_again(sevo, sign_in);
    ASSERT_FALSE(again.empty()) << "no main window after signing in again";
    Driver back(sevo);
    back.window = again;
    ASSERT_TRUE(back.ready(*server));
    EXPECT_EQ(reply_text(sevo, back, at_answer), kHalfWritten);
    EXPECT_FALSE(back.shot("sevo-restart-kept.png").empty());
    EXPECT_EQ(quit_program(sevo.display, again, *sevo.program), 0);
}

// A message written to a group chat from the chat list's conversation pane
// fails and waits there with "Zkusit znovu · Zahodit"; the server restarted
// under the running window (it no longer knows the session) sends the user
// to the sign-in window. Signed in again, the user opens the chat itself:
// the message waits there, with its choices, and "Zkusit znovu" sends it.
// Where each element lies is learnt from the same window drawn headless
// beforehand, put through the same steps.
TEST(RealWindow, AMessageWaitingToBeSentAgainIsInItsChatAfterANewSignIn) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_team::Options options = demo_options();
    options.account.second_factor = false;
    const sevo_app::ui::WindowPrefs prefs = petrs_chat::sized_window(1200, 760);
    test_team::Demo d;
    std::int64_t thread = 0;
    {
        const test_team::TeamServer model(options);
        d = model.demo();
        thread = model.chat_thread(d.chat);
    }
    const std::string messages = path_with("/api/threads/{}/messages", thread);
    const std::string chat_path = path_with("/api/spaces/{}/chat", d.chat);
    const std::string row = "row-" + std::to_string(thread);
    const std::string chat = "space-" + std::to_string(d.chat);
    constexpr const char* kWaiting = "Tohle počká";
    gui::Bounds at_home, at_chats, at_row, at_editor, at_chat, at_retry;
    {
        SignedIn h(options, nullptr, prefs, true);
        refuse_messages_to(h.server, messages);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        const auto png = artifact_folder() / "sevo-waiting-headless.png";
        // "Back" to the home pane, whose list holds the chat's thread.
        at_home = h.learn("back", png);
        ASSERT_TRUE(w.click("back"));
        at_row = h.learn(row, png);
        ASSERT_TRUE(w.click(row));
        at_editor = h.learn("thread-editor", png);
        // The pane takes a reply once it shows the chat's thread.
        ASSERT_TRUE(h.shows([&] { return h.s().nav.thread && h.s().nav.thread->id == thread; },
                            "the chat's thread in the pane"));
        ASSERT_TRUE(w.click("thread-editor"));
        w.type_text(kWaiting);
        w.keystrokes("enter");
        (void)h.learn("retry-1", png);
        // The chats, and the chat itself.
        at_chats = h.learn("place-chat", png);
        ASSERT_TRUE(w.click("place-chat"));
        at_chat = h.learn(chat, png);
        ASSERT_TRUE(w.click(chat));
        h.after(chat_path, "GET", 0);
        at_retry = h.learn("retry-1", png);
        EXPECT_EQ(w.text("retry-1"), "Zkusit znovu");
        EXPECT_EQ(w.text("drop-1"), "Zahodit");
        h.t.app().quit();
    }
    if (::testing::Test::HasFailure())
        return;

    std::optional<test_team::TeamServer> server(std::in_place, options);
    refuse_messages_to(*server, messages);
    SignedInProgram sevo(*server, "sevo-waiting-window", prefs);
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(*server));
    EXPECT_TRUE(drive.back_home(*server, at_home, at_row));
    EXPECT_TRUE(drive.click_until(at_row, [&] {
        return request_count(*server, path_with("/api/threads/{}", thread), "GET") > 0;
    })) << "the chat's thread does not open";
    EXPECT_TRUE(comes_to_rest(drive.display, drive.window));
    drive.click(at_editor);
    EXPECT_TRUE(drive.type_shows(kWaiting)) << "the thread's editor takes no text";
    drive.key("Return");
    ASSERT_TRUE(soon([&] { return request_count(*server, messages, "POST") > 0; }))
        << "the message is not sent";
    EXPECT_TRUE(comes_to_rest(drive.display, drive.window));
    EXPECT_FALSE(drive.shot("sevo-waiting-failed.png").empty());

    restart(server, options);
    const std::string sign_in = find_window(sevo.display, "^sevo$", kWindowShows);
    ASSERT_FALSE(sign_in.empty()) << "no sign-in window";
    EXPECT_TRUE(window_gone(sevo.display, "^Jana")) << "the main window is still open";
    const std::string again = sign_in_again(sevo, sign_in);
    ASSERT_FALSE(again.empty()) << "no main window after signing in again";
    Driver back(sevo);
    back.window = again;
    ASSERT_TRUE(back.ready(*server));
    EXPECT_TRUE(back.click_shows(at_chats)) << "the chats do not show";
    EXPECT_TRUE(back.click_until(at_chat, [&] { return request_count(*server, chat_path, "GET") > 0; }))
        << "the chat does not open";
    EXPECT_TRUE(comes_to_rest(back.display, back.window));
    EXPECT_FALSE(back.shot("sevo-waiting-kept.png").empty());
    // Its "Zkusit znovu" sends it to the new server.
    EXPECT_TRUE(back.click_until(at_retry, [&] { return request_count(*server, messages, "POST") > 0; }))
        << "no message waits in the chat: see " << back.shot("sevo-waiting-lost.png");
    const auto sent = request_bodies(*server, messages, "POST");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(jsonkit::parse(sent.back())->get("body")->get_string(), kWaiting) << sent.back();
    EXPECT_EQ(quit_program(sevo.display, again, *sevo.program), 0);
}

// What the tests of a message the server refused learn headless: where the
// chats, the group chat's row and its editor lie, and the waiting message's
// row as it looks in the chat of a window opened again after it failed
// (its "Neodesláno", "Zkusit znovu" and "Zahodit").
struct WaitingRow {
    gui::Bounds chats, chat, editor, unsent, retry, drop;
    gui::RenderedImage paint;
};

WaitingRow learn_waiting_row(const test_team::Options& options, const sevo_app::ui::WindowPrefs& prefs,
                             const test_team::Demo& d, const char* text) {
    const std::string chat_path = path_with("/api/spaces/{}/chat", d.chat);
    const std::string chat = "space-" + std::to_string(d.chat);
    const auto png = artifact_folder() / "sevo-outbox-headless.png";
    WaitingRow out;
    SignedIn h(options, nullptr, prefs, true);
    refuse_messages_to(h.server, chat_path);
    auto open_chat = [&](std::size_t pages) {
        h.main->window().set_inspecting(true);
        out.chats = h.learn("place-chat", png);
        EXPECT_TRUE(h.main->click("place-chat"));
        out.chat = h.learn(chat, png);
        EXPECT_TRUE(h.main->click(chat));
        h.after(chat_path, "GET", pages);
    };
    open_chat(0);
    out.editor = h.learn("compose-editor", png);
    EXPECT_TRUE(h.main->click("compose-editor"));
    h.main->type_text(text);
    h.main->keystrokes("enter");
    (void)h.learn("retry-1", png);
    // Opened again in the same folders, as a new start opens it.
    h.t.app().close_window(h.main->id());
    h.t.run_until_parked();
    const std::size_t pages = request_count(h.server, chat_path, "GET");
    h.open_again();
    open_chat(pages);
    out.retry = h.learn("retry-1", png);
    out.unsent = h.learn("unsent-1", png);
    out.drop = h.learn("drop-1", png);
    EXPECT_EQ(h.main->text("unsent-1"), "Neodesláno");
    EXPECT_EQ(h.main->text("retry-1"), "Zkusit znovu");
    EXPECT_EQ(h.main->text("drop-1"), "Zahodit");
    out.paint = h.main->render();
    h.t.app().quit();
    return out;
}

// Whether the program's window comes to show the waiting message's row as
// the headless window drew it.
::testing::AssertionResult shows_waiting(const SignedInProgram& sevo, const std::string& window,
                                         const WaitingRow& row, const std::string& name) {
    for (const auto& [part, at] : {std::pair{"unsent", row.unsent}, {"retry", row.retry}, {"drop", row.drop}})
        if (auto shown = comes_to_show(sevo.display, window, row.paint, at, name + "-" + part); !shown)
            return shown << " (" << part << ")";
    return ::testing::AssertionSuccess();
}

// The chat's messages of that text, as a client reads the chat.
std::size_t messages_with(test_team::TeamServer& server, const std::string& chat_path, const std::string& text) {
    const auto page = jsonkit::parse(server_get(server, server.issue_ticket(), chat_path));
    const jsonkit::Value* messages = page ? page->get("messages") : nullptr;
    std::size_t n = 0;
    if (messages && messages->as_array())
        for (const jsonkit::Value& m : *messages->as_array())
            n += m.get("body") && m.get("body")->as_string() && *m.get("body")->as_string() == text;
    return n;
}

// The account's files of what the server has not taken, in the program's
// data folder.
std::vector<std::filesystem::path> kept_files(const SignedInProgram& sevo) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(sevo.home.path() / "data" / "sevo" / "outbox", ec))
        out.push_back(e.path());
    return out;
}

// Opens the group chat from the chats; whether its page is asked for.
bool open_group_chat(const Driver& drive, const test_team::TeamServer& server, const WaitingRow& row,
                     const std::string& chat_path) {
    const std::size_t pages = request_count(server, chat_path, "GET");
    return drive.click_shows(row.chats) &&
           drive.click_until(row.chat, [&] { return request_count(server, chat_path, "GET") > pages; }) &&
           comes_to_rest(drive.display, drive.window);
}

// The group chat opened, `text` written and sent there, refused by the
// server, and its row shown waiting as `row` learnt it.
::testing::AssertionResult sent_refused(const SignedInProgram& sevo, const Driver& drive,
                                        const test_team::TeamServer& server, const WaitingRow& row,
                                        const std::string& chat_path, const char* text, const std::string& name) {
    if (!open_group_chat(drive, server, row, chat_path))
        return ::testing::AssertionFailure() << "the chat does not open";
    drive.click(row.editor);
    if (!drive.type_shows(text))
        return ::testing::AssertionFailure() << "the chat's editor takes no text";
    drive.key("Return");
    if (!soon([&] { return request_count(server, chat_path, "POST") > 0; }))
        return ::testing::AssertionFailure() << "the message is not sent";
    return shows_waiting(sevo, drive.window, row, name);
}

TEST(RealWindow, AMessageTheServerRefusedOutlivesAQuitAndGoesOnceItTakesMessages) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap", "/usr/bin/curl"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const sevo_app::ui::WindowPrefs prefs = petrs_chat::sized_window(1200, 760);
    const test_team::Demo d = test_team::TeamServer(options).demo();
    const std::string chat_path = path_with("/api/spaces/{}/chat", d.chat);
    constexpr const char* kWaiting = "Počká na server";
    const WaitingRow row = learn_waiting_row(options, prefs, d, kWaiting);
    if (::testing::Test::HasFailure())
        return;

    test_team::TeamServer server(options);
    refuse_messages_to(server, chat_path);
    SignedInProgram sevo(server, "sevo-outbox-window", prefs);
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    ASSERT_TRUE(sent_refused(sevo, drive, server, row, chat_path, kWaiting, "sevo-outbox-failed"));
    // On disk, the user's alone, until the server takes it.
    const auto kept = kept_files(sevo);
    ASSERT_EQ(kept.size(), 1u) << "the refused message is in no file";
    struct stat st {};
    ASSERT_EQ(::stat(kept[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(test_peer::read_file(kept[0]).find(kWaiting), std::string::npos);

    // Quit, and started again in the same folders: the message waits in
    // its chat as it did.
    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
    ASSERT_TRUE(started_again(sevo, server));
    const Driver again(sevo);
    ASSERT_TRUE(again.ready(server));
    ASSERT_TRUE(open_group_chat(again, server, row, chat_path)) << "the chat does not open after the start";
    EXPECT_TRUE(shows_waiting(sevo, again.window, row, "sevo-outbox-restarted"))
        << "the message the server refused is gone after the restart";

    // The server takes messages again: "Zkusit znovu" sends it, once.
    server.http().off("POST", chat_path);
    const std::size_t posts = request_count(server, chat_path, "POST");
    EXPECT_TRUE(again.click_until(row.retry, [&] { return request_count(server, chat_path, "POST") > posts; }))
        << "\"Zkusit znovu\" sends nothing: see " << again.shot("sevo-outbox-no-retry.png");
    EXPECT_TRUE(soon([&] { return messages_with(server, chat_path, kWaiting) == 1; }))
        << "the chat holds the message " << messages_with(server, chat_path, kWaiting) << " times";
    EXPECT_TRUE(soon([&] { return kept_files(sevo).empty(); })) << "the sent message is still kept";
    EXPECT_EQ(request_count(server, chat_path, "POST"), posts + 1);
    EXPECT_EQ(quit_program(sevo.display, again.window, *sevo.program), 0);
    EXPECT_EQ(messages_with(server, chat_path, kWaiting), 1u);
}

// The same message, refused, and then the server restarted under the
// program (it no longer knows the session): the sign-in window takes the
// main one's place, and the program is quit there. Started again, it asks
// for a sign-in; signed in again, the message waits in its chat, and goes
// once to the new server.
TEST(RealWindow, AMessageTheServerRefusedOutlivesAServerRestartAQuitAndANewSignIn) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap", "/usr/bin/curl"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_team::Options options = demo_options();
    options.account.second_factor = false;
    const sevo_app::ui::WindowPrefs prefs = petrs_chat::sized_window(1200, 760);
    const test_team::Demo d = test_team::TeamServer(options).demo();
    const std::string chat_path = path_with("/api/spaces/{}/chat", d.chat);
    constexpr const char* kWaiting = "Počká na nový server";
    const WaitingRow row = learn_waiting_row(options, prefs, d, kWaiting);
    if (::testing::Test::HasFailure())
        return;

    std::optional<test_team::TeamServer> server(std::in_place, options);
    refuse_messages_to(*server, chat_path);
    SignedInProgram sevo(*server, "sevo-outbox-sign-in", prefs);
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(*server));
    ASSERT_TRUE(sent_refused(sevo, drive, *server, row, chat_path, kWaiting, "sevo-outbox-before-restart"));

    restart(server, options);
    const std::string sign_in = find_window(sevo.display, "^sevo$", kWindowShows);
    ASSERT_FALSE(sign_in.empty()) << "no sign-in window";
    EXPECT_EQ(quit_program(sevo.display, sign_in, *sevo.program), 0);
    sevo.program.emplace(sevo.display, sevo.home.path(), server->base_url());
    const std::string asks = find_window(sevo.display, "^sevo$", kWindowShows);
    ASSERT_FALSE(asks.empty()) << "the program started again asks for no sign-in";
    const std::string main = sign_in_again(sevo, asks);
    ASSERT_FALSE(main.empty()) << "no main window after signing in again";
    Driver back(sevo);
    back.window = main;
    ASSERT_TRUE(back.ready(*server));
    ASSERT_TRUE(open_group_chat(back, *server, row, chat_path)) << "the chat does not open after the sign-in";
    EXPECT_TRUE(shows_waiting(sevo, back.window, row, "sevo-outbox-signed-in"))
        << "the message is gone after the server's restart and the new sign-in";
    EXPECT_TRUE(back.click_until(row.retry, [&] { return request_count(*server, chat_path, "POST") > 0; }))
        << "\"Zkusit znovu\" sends nothing: see " << back.shot("sevo-outbox-lost.png");
    EXPECT_TRUE(soon([&] { return messages_with(*server, chat_path, kWaiting) == 1; }))
        << "the chat holds the message " << messages_with(*server, chat_path, kWaiting) << " times";
    EXPECT_EQ(request_count(*server, chat_path, "POST"), 1u);
    EXPECT_EQ(quit_program(sevo.display, main, *sevo.program), 0);
}

// A draft the server keeps of a post's reply, emptied in its editor while
// the server refuses drafts (it has trouble): the emptying does not reach
// it, and the program is quit. Started again once the server takes drafts,
// the program sends the emptying, and the old text does not come back
// into the editor.
TEST(RealWindow, ADraftEmptiedWhileTheServerRefusedItIsEmptiedThereAfterANewStart) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap",
                                 "/usr/bin/xclip", "/usr/bin/curl"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    sevo_app::ui::WindowPrefs prefs = tall_window();
    const auto d = test_team::TeamServer(options).demo();
    prefs.space = d.general;
    const std::string answer = "answer-" + std::to_string(d.tailed);
    const std::string draft_path = path_with("/api/threads/{}/draft", d.tailed);
    const gui::Bounds at_answer = learnt_at_start(options, prefs, answer, "sevo-emptied-headless.png");

    test_team::TeamServer server(options);
    leave_draft(server, d.tailed, kHalfWritten);
    SignedInProgram sevo(server, "sevo-emptied-window", prefs, "1280x1940");
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    ASSERT_EQ(reply_text(sevo, drive, at_answer), kHalfWritten) << "the server's draft is not in the editor";
    server.http().on("POST", draft_path, [](const test_peer::Request&) {
        return test_peer::Response::json(503, R"({"error":"údržba"})");
    });
    drive.key("ctrl+a BackSpace");
    EXPECT_TRUE(soon([&] {
        const auto sent = request_bodies(server, draft_path, "POST");
        return !sent.empty() && sent.back() == R"({"body":""})";
    })) << "the emptied draft is not sent";
    EXPECT_EQ(server_draft(server, d.tailed), kHalfWritten);
    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);

    // The server takes drafts again; the program started anew sends what
    // it could not.
    server.http().off("POST", draft_path);
    ASSERT_TRUE(started_again(sevo, server));
    const Driver again(sevo);
    ASSERT_TRUE(again.ready(server));
    EXPECT_TRUE(soon([&] { return server_draft(server, d.tailed).empty(); }))
        << "the server still keeps \"" << server_draft(server, d.tailed) << "\"";
    // The reply's editor, opened, holds no text to copy: what the clipboard
    // held before stays, the old draft never comes (looked for a while).
    on_display(sevo.display, "printf 'nic' | xclip -selection clipboard");
    EXPECT_TRUE(again.click_shows(at_answer)) << "the answer's editor does not open";
    again.key("ctrl+a ctrl+c");
    std::string copied;
    EXPECT_FALSE(soon(
        [&] {
            copied = on_display(sevo.display, "xclip -o -selection clipboard").second;
            return copied == kHalfWritten;
        },
        test_peer::within(std::chrono::seconds(10))))
        << "the emptied draft came back";
    EXPECT_TRUE(soon([&] { return kept_files(sevo).empty(); })) << "the sent draft is still kept";
    EXPECT_EQ(quit_program(sevo.display, again.window, *sevo.program), 0);
}

} // namespace
