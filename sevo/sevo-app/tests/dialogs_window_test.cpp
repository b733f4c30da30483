// The real program in a real window against the loopback team server with
// its demo team: the channel's polls button, a question, three options and
// "Odeslat" post the poll; in the group chat, whose messages need a stated
// reason, a refused message's "Uvést důvod", a reason and "Odeslat" send it
// again with the reason; an edited message's "upraveno" shows "Historie
// úprav". Where the controls lie is learnt from the same window drawn
// headless beforehand against a second server set up alike, put through the
// same steps.
#include "main_window_harness.hpp"

#include "http/client.hpp"
#include "jsonkit/read.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

constexpr const char* kWhy = "zpráva potřebuje důvod: mimo pracovní dobu";

// The group chat asks for a reason, and holds a message of the user's that
// has been edited once. Gives that message.
std::int64_t set_up(test_team::TeamServer& server) {
    const test_team::Demo d = server.demo();
    server.ask_reason(d.chat, kWhy);
    const std::int64_t message =
        server.add_chat_message(d.chat, server.options().account.id, "první verze");
    http::Client client(nullptr);
    const std::string body = R"({"body":"druhá verze"})";
    http::Request edit;
    edit.method = "POST";
    edit.url = server.base_url() + path_with("/api/messages/{}/edit", message);
    edit.headers = {{"Authorization", "Bearer " + server.issue_ticket()},
                    {"Content-Type", "application/json"}};
    edit.body = body;
    auto reply = client.perform(edit);
    EXPECT_TRUE(reply && reply->status == 200) << "the message is edited";
    return message;
}

// The poll posted: its question and options, in order.
std::string poll_of(const std::string& body) {
    auto v = jsonkit::parse(body);
    if (!v || !v->get("question") || !v->get("options"))
        return "no poll in " + body;
    std::string out = v->get("question")->get_string();
    for (const auto& o : v->get("options")->get_array())
        out += " | " + o.get_string();
    return out;
}

// The reason a send carried; empty for none.
std::string consent_of(const std::string& body) {
    auto v = jsonkit::parse(body);
    const auto* consent = v ? v->get("consent") : nullptr;
    return consent && consent->is_string() ? consent->get_string() : std::string();
}

// What the steps click, learnt headless.
struct Spots {
    gui::Bounds start_post, polls, add_option, send_poll;
    gui::Bounds chats, chat, composer, give_reason, reason_go, edited, history;
};

TEST(RealWindow, PollsReasonsAndTheEditHistory) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const sevo_app::ui::WindowPrefs prefs = tall_window();
    const auto d = test_team::TeamServer(options).demo();
    const std::string chat = "space-" + std::to_string(d.chat);
    const std::string chat_send = path_with("/api/spaces/{}/chat", d.chat);
    const char* question = "Kam na oběd?";
    const char* options_typed[] = {"Pizza", "Bistro", "Kantýna"};
    const std::string poll = std::string(question) + " | Pizza | Bistro | Kantýna";
    const char* reason = "porada s klientem";
    Spots at;
    gui::RenderedImage headless_history;
    std::string edited, history_path;
    {
        SignedIn h(options, nullptr, prefs, true);
        const std::int64_t message = set_up(h.server);
        edited = "edited-" + std::to_string(message);
        history_path = path_with("/api/messages/{}/history", message);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        auto learn = [&](const std::string& id) {
            return h.learn(id, artifact_folder() / "sevo-dialogs-headless.png");
        };
        auto click = [&](const std::string& id) {
            EXPECT_TRUE(w.click(id)) << "headless: " << id;
            h.t.run_until_parked();
            w.draw();
        };
        // The channel shown at the start: a new post's polls button. The
        // form starts in its question; Tab goes on to the options.
        at.start_post = learn("start-post");
        click("start-post");
        at.polls = learn("compose-poll");
        click("compose-poll");
        (void)learn("poll-form");
        w.draw();
        w.type_text(question);
        for (const char* o : {options_typed[0], options_typed[1]}) {
            w.keystrokes("tab");
            w.type_text(o);
        }
        at.add_option = learn("poll-option-add");
        click("poll-option-add");
        w.draw();
        w.type_text(options_typed[2]);
        w.draw();
        at.send_poll = learn("poll-send");
        click("poll-send");
        const auto polls = h.wait_for("/api/polls", "POST");
        ASSERT_EQ(polls.size(), 1u) << "headless: the poll is posted";
        EXPECT_EQ(poll_of(polls[0].body), poll) << "headless";

        // The group chat: a message refused for want of a reason.
        at.chats = learn("place-chat");
        click("place-chat");
        at.chat = learn(chat);
        click(chat);
        h.after(chat_send, "GET", 0);
        at.composer = learn("compose-editor");
        click("compose-editor");
        w.type_text("Ahoj");
        w.keystrokes("enter");
        h.after(chat_send, "POST", 0);
        ASSERT_TRUE(h.t.run_until(
            [&] { return !h.s().composing.unsent.empty() && h.s().composing.unsent[0].policy; },
            test_peer::time_left()))
            << "headless: the message is refused";
        const std::string give = "give-reason-" + std::to_string(h.s().composing.unsent[0].local);
        at.give_reason = learn(give);
        click(give);
        (void)learn("reason-why");
        w.type_text(reason);
        w.draw();
        at.reason_go = learn("reason-go");
        click("reason-go");
        const auto sends = h.wait_for(chat_send, "POST", 2);
        ASSERT_EQ(sends.size(), 2u) << "headless: the message goes again";
        EXPECT_EQ(consent_of(sends[1].body), reason) << "headless";

        // The edited message's mark, and its versions.
        at.edited = learn(edited);
        click(edited);
        h.after(history_path, "GET", 0);
        at.history = learn("history");
        EXPECT_NE(w.text("history").find("Historie úprav"), std::string::npos) << "headless";
        // Its heading: the top of the popover.
        at.history.size.height = 20;
        headless_history = w.render();
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    (void)set_up(server);
    SignedInProgram sevo(server, "sevo-dialogs-window", prefs, "1280x1940");
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));

    // The poll: each click waited for until the window shows what it opened.
    const auto shows = [&](const char* what, const gui::Bounds& b) {
        EXPECT_TRUE(drive.click_shows(b)) << what << " changes nothing";
    };
    shows("the new post", at.start_post);
    shows("the polls", at.polls);
    drive.type(question);
    for (const char* o : {options_typed[0], options_typed[1]}) {
        drive.key("Tab");
        drive.type(o);
    }
    shows("another option", at.add_option);
    drive.type(options_typed[2]);
    (void)drive.shot("sevo-dialogs-poll.png");
    EXPECT_TRUE(drive.click_until(at.send_poll, [&] { return request_count(server, "/api/polls", "POST") > 0; }))
        << "the poll is posted";
    const auto polls = request_bodies(server, "/api/polls", "POST");
    ASSERT_EQ(polls.size(), 1u);
    EXPECT_EQ(poll_of(polls[0]), poll);
    (void)comes_to_rest(drive.display, drive.window, kSettles);
    (void)drive.shot("sevo-dialogs-poll-sent.png");

    // The refused message, and its reason.
    shows("the chats", at.chats);
    EXPECT_TRUE(drive.click_until(at.chat, [&] { return request_count(server, chat_send, "GET") > 0; }))
        << "the group chat opens";
    (void)comes_to_rest(drive.display, drive.window);
    // Written again over what the composer holds while nothing is sent.
    EXPECT_TRUE(until_acted(
        [&] {
            drive.click(at.composer);
            drive.key("ctrl+a");
            drive.type("Ahoj");
            drive.key("Return");
        },
        [&] { return request_count(server, chat_send, "POST") > 0; }))
        << "the message is sent";
    (void)drive.shot("sevo-dialogs-refused.png");
    shows("the reason's dialog", at.give_reason);
    drive.type(reason);
    (void)drive.shot("sevo-dialogs-reason.png");
    drive.click(at.reason_go);
    EXPECT_TRUE(soon([&] { return request_count(server, chat_send, "POST") > 1; }))
        << "the message goes again";
    const auto sends = request_bodies(server, chat_send, "POST");
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(consent_of(sends[0]), "");
    EXPECT_EQ(consent_of(sends[1]), reason);
    (void)comes_to_rest(drive.display, drive.window, kSettles);
    (void)drive.shot("sevo-dialogs-resent.png");

    // "upraveno" shows the versions.
    drive.click(at.edited);
    EXPECT_TRUE(soon([&] { return request_count(server, history_path, "GET") > 0; }))
        << "the versions are asked for";
    EXPECT_TRUE(soon([&] {
        return same_as_headless(drive.display, drive.window, headless_history, at.history,
                                "sevo-dialogs-history");
    })) << "the popover's heading \"Historie úprav\" is shown";
    (void)drive.shot("sevo-dialogs-history.png");

    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

} // namespace
