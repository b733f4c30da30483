// The real program in a real window against the loopback team server with
// its demo team: a click on the channel row shows the channel's posts, a
// post's fold row loads its thread, the reply editor sends bold text and a
// code block as one reply, a click on a poll option votes, and in the group
// chat a typed message is sent while another member's message arrives
// without input. Where each element lies is learnt from the same window
// drawn headless beforehand against a second server with the same demo, put
// through the same steps: both windows have the same stored place and size.
#include "main_window_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

TEST(RealWindow, SpacePostsRepliesPollAndGroupChat) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    // The second channel open at the start.
    sevo_app::ui::WindowPrefs prefs = tall_window();

    // The same steps in a headless window first: the bounds of what each
    // step clicks, in the state the step finds.
    const auto d = test_team::TeamServer(options).demo();
    prefs.space = d.second;
    const std::string feed_path = path_with("/api/spaces/{}/feed", d.general);
    const std::string thread_path = path_with("/api/threads/{}", d.tailed);
    const std::string reply_path = path_with("/api/threads/{}/messages", d.tailed);
    const std::string vote_path = path_with("/api/polls/{}/vote", d.poll);
    const std::string chat_path = path_with("/api/spaces/{}/chat", d.chat);
    const std::string general_row = "space-" + std::to_string(d.general);
    const std::string fold = "fold-" + std::to_string(d.tailed);
    const std::string answer = "answer-" + std::to_string(d.tailed);
    const std::string post = "post-" + std::to_string(d.tailed);
    const std::string option2 = "poll-option-" + std::to_string(d.poll * 16 + 1);
    const std::string chat_row = "space-" + std::to_string(d.chat);
    gui::Bounds at_place, at_row, at_post, at_fold, at_answer, at_send, at_option, at_chat,
        at_editor, at_chat_send, at_bubble;
    std::int64_t bubble = 0;
    gui::Bounds at_typing;
    const std::string typing =
        "typing-" + std::to_string(test_team::TeamServer(options).chat_thread(d.chat));
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        auto learn = [&](const std::string& id) {
            return h.learn(id, artifact_folder() / "sevo-space-headless.png");
        };
        auto after = [&](const std::string& path, const std::string& method, std::size_t before) {
            h.after(path, method, before);
        };
        at_row = learn(general_row);
        ASSERT_TRUE(w.click(general_row));
        at_fold = learn(fold);
        at_post = w.bounds(post);
        ASSERT_TRUE(w.click(fold));
        after(thread_path, "GET", 0);
        at_answer = learn(answer);
        ASSERT_TRUE(w.click(answer));
        (void)learn("reply-send");
        w.type_text("Ahoj ");
        w.keystrokes("ctrl-b");
        w.type_text("světe");
        w.keystrokes("ctrl-b shift-enter ctrl-shift-e");
        w.type_text("int x = 1;");
        h.t.run_until_parked();
        at_send = learn("reply-send");
        const std::size_t feeds = request_count(h.server, feed_path, "GET");
        ASSERT_TRUE(w.click("reply-send"));
        after(reply_path, "POST", 0);
        after(feed_path, "GET", feeds);
        // The reply drawn under its post moves the posts below it.
        EXPECT_TRUE(h.t.run_until(
            [&] {
                w.draw();
                return w.text(post).find("int x = 1;") != std::string::npos;
            },
            5s))
            << "headless: the reply is not drawn under its post";
        at_option = learn(option2);
        ASSERT_TRUE(w.click(option2));
        after(vote_path, "POST", 0);
        at_place = learn("place-chat");
        ASSERT_TRUE(w.click("place-chat"));
        at_chat = learn(chat_row);
        ASSERT_TRUE(w.click(chat_row));
        after(chat_path, "GET", 0);
        at_editor = learn("compose-editor");
        ASSERT_TRUE(w.click("compose-editor"));
        w.type_text("Ahoj všem");
        h.t.run_until_parked();
        at_chat_send = learn("channel-send");
        ASSERT_TRUE(w.click("channel-send"));
        after(chat_path, "POST", 0);
        bubble = h.server.post_as(d.petr, d.chat, "Kdo jde taky?");
        at_bubble = learn("chat-bubble-" + std::to_string(bubble));
        h.server.type_as(d.petr, d.chat);
        at_typing = learn(typing);
        EXPECT_EQ(w.text(typing), "Petr Svoboda píše…");
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-space-window", prefs, "1280x1940");
    ASSERT_GT(sevo.display.pid, 0) << "no virtual display";
    if (sevo.main_window.empty()) {
        (void)screenshot(sevo.display, artifact_folder() / "sevo-space-none.png");
        ADD_FAILURE() << on_display(sevo.display, "xdotool search --name . getwindowname %@").second
                      << " exited " << sevo.program->wait(0s);
    }
    ASSERT_FALSE(sevo.main_window.empty()) << "the main window did not open";
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server))
        << "the realtime socket, the user record and the keyboard layout";
    auto shot = [&](const char* name) {
        fs::path png = drive.shot(name);
        EXPECT_FALSE(png.empty()) << "no screenshot " << name;
        return png;
    };
    auto key = [&](const std::string& keys) { drive.key(keys); };
    auto type = [&](const std::string& text) { drive.type(text); };

    // The channel's posts.
    const std::size_t feeds = request_count(server, feed_path, "GET");
    drive.click(at_row);
    EXPECT_TRUE(soon([&] { return request_count(server, feed_path, "GET") > feeds; }))
        << "the feed is asked for";
    std::this_thread::sleep_for(700ms);
    EXPECT_GT(colours(shot("sevo-space-posts.png"), at_post).size(), 2u)
        << "the post's region is drawn";

    // "3 odpovědi" loads the thread.
    drive.click(at_fold);
    EXPECT_TRUE(soon([&] { return request_count(server, thread_path, "GET") > 0; }))
        << "the thread is asked for";
    std::this_thread::sleep_for(500ms);

    // A reply with bold text and a code block, sent by the button.
    drive.click(at_answer);
    std::this_thread::sleep_for(500ms);
    type("Ahoj ");
    key("ctrl+b");
    type("světe");
    key("ctrl+b");
    key("shift+Return");
    key("ctrl+shift+e");
    type("int x = 1;");
    std::this_thread::sleep_for(300ms);
    (void)shot("sevo-space-reply.png");
    const std::size_t feeds_before_reply = request_count(server, feed_path, "GET");
    drive.click(at_send);
    EXPECT_TRUE(soon([&] { return request_count(server, reply_path, "POST") > 0; })) << "the reply is sent";
    std::this_thread::sleep_for(300ms);
    {
        const auto replies = request_bodies(server, reply_path, "POST");
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_NE(replies[0].find("*světe*"), std::string::npos) << replies[0];
        EXPECT_NE(replies[0].find("```\\nint x = 1;\\n```"), std::string::npos) << replies[0];
    }
    // The reply comes back and is drawn under its post, once the feed is
    // read again.
    EXPECT_TRUE(soon([&] { return request_count(server, feed_path, "GET") > feeds_before_reply; }));
    std::this_thread::sleep_for(1s);
    (void)shot("sevo-space-replied.png");

    // The poll's second option.
    drive.click(at_option);
    EXPECT_TRUE(soon([&] { return request_count(server, vote_path, "POST") > 0; })) << "the vote is sent";
    EXPECT_EQ(request_bodies(server, vote_path, "POST"), std::vector<std::string>{R"({"options":[1]})"});
    std::this_thread::sleep_for(500ms);

    // The group chat, from the chat list: a typed message is sent.
    drive.click(at_place);
    std::this_thread::sleep_for(500ms);
    drive.click(at_chat);
    EXPECT_TRUE(soon([&] { return request_count(server, chat_path, "GET") > 0; }))
        << "the chat is asked for";
    std::this_thread::sleep_for(500ms);
    drive.click(at_editor);
    std::this_thread::sleep_for(200ms);
    type("Ahoj všem");
    drive.click(at_chat_send);
    EXPECT_TRUE(soon([&] { return request_count(server, chat_path, "POST") > 0; }))
        << "the chat message is sent";
    const auto messages = request_bodies(server, chat_path, "POST");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Ahoj všem"), std::string::npos) << messages[0];
    std::this_thread::sleep_for(700ms);

    // Another member's message shows without input.
    const fs::path before = shot("sevo-space-chat.png");
    EXPECT_EQ(server.post_as(d.petr, d.chat, "Kdo jde taky?"), bubble)
        << "both servers went through the same writes";
    std::this_thread::sleep_for(1s);
    const fs::path after_post = shot("sevo-space-chat-live.png");
    EXPECT_GT(colours(after_post, at_bubble).size(), 2u) << "the new bubble is drawn";
    EXPECT_NE(colours(before, at_bubble), colours(after_post, at_bubble))
        << "the bubble's region changed";

    // And their typing, as the line under the chat.
    server.type_as(d.petr, d.chat);
    std::this_thread::sleep_for(700ms);
    const fs::path typed = shot("sevo-space-chat-typing.png");
    EXPECT_GT(colours(typed, at_typing).size(), 2u) << "the typing line is drawn";
    EXPECT_NE(colours(after_post, at_typing), colours(typed, at_typing))
        << "the typing line's region changed";

    drive.key("ctrl+q");
    EXPECT_EQ(sevo.program->wait(15s), 0);
}

} // namespace
