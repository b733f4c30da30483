// The real program in a real window against the loopback team server with
// its demo team: a click on the channel row shows the channel's posts (a
// post drawn as the headless window draws it), a post's fold row loads its
// thread, the reply editor sends bold text and a code block as one reply, a
// click on a poll option votes, a card's action sends its field and chip, the
// pinned tab's row frames its post, and in the group chat a typed message is
// sent and shown while another member's message arrives without input.
// Where each element lies is learnt from the same window drawn headless
// beforehand against a second server with the same demo, put through the
// same steps: both windows have the same stored place and size, and the
// regions that show a step's outcome are compared with the headless paint.
#include "main_window_harness.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

// A picture of `w` by `h` pixels, all `colour`.
gui::RenderedImage filled(int w, int h, std::uint32_t colour) {
    gui::RenderedImage out;
    out.width = w;
    out.height = h;
    out.pixels.assign(std::size_t(w) * std::size_t(h), colour);
    return out;
}

TEST(RealWindow, RegionComparisonHoldsWithinItsTolerance) {
    // The headless window is 40 by 30; on the display it lies at 100,50.
    gui::RenderedImage headless = filled(40, 30, 0xFF336699);
    for (int x = 10; x < 20; ++x)
        headless.pixels[std::size_t(12 * 40 + x)] = 0xFFFFFFFF;
    auto placed = [&](auto change) {
        gui::RenderedImage screen = filled(300, 200, 0x00000000);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                screen.pixels[std::size_t((50 + y) * 300 + 100 + x)] = headless.at(x, y) & 0xFFFFFF;
        change(screen);
        return screen;
    };
    auto at = [](gui::RenderedImage& s, int x, int y) -> std::uint32_t& {
        return s.pixels[std::size_t((50 + y) * 300 + 100 + x)];
    };
    const gui::Bounds region{{5.5f, 5}, {30, 20}}; // 31 by 20 pixels
    struct Case {
        const char* what;
        std::function<void(gui::RenderedImage&)> change;
        gui::Bounds region;
        bool same;
        const char* said; // in the failure's message
    };
    const std::vector<Case> cases = {
        {"the same pixels", [](gui::RenderedImage&) {}, region, true, ""},
        {"every channel a little off",
         [&](gui::RenderedImage& s) {
             for (int y = 0; y < 30; ++y)
                 for (int x = 0; x < 40; ++x)
                     at(s, x, y) -= 0x101010;
         },
         region, true, ""},
        {"a few pixels far off", [&](gui::RenderedImage& s) { at(s, 6, 6) = 0; }, region, true, ""},
        {"the white line one row lower",
         [&](gui::RenderedImage& s) {
             for (int x = 10; x < 20; ++x) {
                 at(s, x, 12) = 0x336699;
                 at(s, x, 13) = 0xFFFFFF;
             }
         },
         region, false, "20 of 620 pixels"},
        {"a change outside the region",
         [&](gui::RenderedImage& s) {
             for (int x = 0; x < 40; ++x)
                 at(s, x, 28) = 0;
         },
         region, true, ""},
        {"a region beyond the headless window", [](gui::RenderedImage&) {},
         gui::Bounds{{30, 20}, {20, 20}}, false, "not inside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const gui::RenderedImage screen = placed(c.change);
        const auto result =
            same_pixels(screen, {100, 50}, headless, c.region, "sevo-region-comparison");
        EXPECT_EQ(bool(result), c.same) << result.message();
        if (!c.same) {
            EXPECT_NE(std::string(result.message()).find(c.said), std::string::npos)
                << result.message();
            EXPECT_TRUE(fs::exists(artifact_folder() / "sevo-region-comparison-real.png"));
            EXPECT_TRUE(fs::exists(artifact_folder() / "sevo-region-comparison-headless.png"));
        }
    }
}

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
    const std::string poll = "poll-" + std::to_string(d.poll);
    const std::string chat_row = "space-" + std::to_string(d.chat);
    const std::string act_path = path_with("/api/messages/{}/act", d.card);
    const std::string pins_path = path_with("/api/spaces/{}/pinned", d.general);
    const std::string welcome_path = path_with("/api/threads/{}", d.welcome);
    const std::string card = "m" + std::to_string(d.card);
    const std::string pin = "pin-" + std::to_string(d.pinned);
    const std::string welcome = "post-" + std::to_string(d.welcome);
    // Every field of a card takes the one name cards give their fields.
    const std::string card_field = "View";
    gui::Bounds at_place, at_row, at_post, at_fold, at_answer, at_send, at_option, at_chat,
        at_editor, at_chat_send, at_bubble, at_field, at_chip, at_approve, at_pins, at_pin,
        at_welcome, at_poll, at_replied, at_own;
    std::string headless_act;
    std::int64_t bubble = 0;
    gui::Bounds at_typing;
    gui::RenderedImage posts_painted, replied_painted, poll_painted, framed_painted, own_painted;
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
        posts_painted = w.render();
        ASSERT_TRUE(w.click(fold));
        after(thread_path, "GET", 0);
        at_answer = learn(answer);
        ASSERT_TRUE(w.click(answer));
        (void)learn("reply-send");
        type_markup(w);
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
            test_peer::time_left()))
            << "headless: the reply is not drawn under its post";
        at_replied = w.bounds(post);
        replied_painted = w.render();
        at_option = learn(option2);
        const std::size_t feeds_before_vote = request_count(h.server, feed_path, "GET");
        ASSERT_TRUE(w.click(option2));
        after(vote_path, "POST", 0);
        // "poll-changed" reads the feed again, and the bars show the vote
        // once its answer is in.
        EXPECT_TRUE(h.answered(feed_path, "GET", feeds_before_vote, poll, "1 odpověď"));
        at_poll = learn(poll);
        poll_painted = w.render();
        at_field = learn(card_field);
        ASSERT_TRUE(w.click(card_field));
        w.type_text("Na hory");
        h.t.run_until_parked();
        at_chip = learn(card + "/druh=neplacena");
        ASSERT_TRUE(w.click(card + "/druh=neplacena"));
        at_approve = learn(card + "/schvalit");
        ASSERT_TRUE(w.click(card + "/schvalit"));
        after(act_path, "POST", 0);
        headless_act = request_bodies(h.server, act_path, "POST").at(0);
        at_pins = learn("space-tab-2");
        ASSERT_TRUE(w.click("space-tab-2"));
        after(pins_path, "GET", 0);
        at_pin = learn(pin);
        const std::size_t welcomes = request_count(h.server, welcome_path, "GET");
        const std::size_t feeds_before_pin = request_count(h.server, feed_path, "GET");
        ASSERT_TRUE(w.click(pin));
        after(welcome_path, "GET", welcomes);
        // The thread's answer asks for the feed, and the post is brought
        // into view once the feed's answer is in.
        EXPECT_TRUE(h.answered(
            feed_path, "GET", feeds_before_pin,
            [&] {
                const auto& nav = h.s().nav;
                return nav.thread && nav.thread->id == d.welcome && !nav.thread_highlight;
            },
            "the pinned post framed"));
        at_welcome = learn(welcome);
        framed_painted = w.render();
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
        // The sent message's bubble, once the chat shows it.
        auto sent_bubble = [&]() -> std::optional<gui::Bounds> {
            for (const auto& e : w.window().inspected())
                if (e.id.starts_with("chat-bubble-") &&
                    e.text.find("Ahoj všem") != std::string::npos)
                    return e.bounds;
            return std::nullopt;
        };
        EXPECT_TRUE(h.t.run_until(
            [&] {
                w.draw();
                return sent_bubble().has_value();
            },
            test_peer::time_left()))
            << "headless: the sent message is not shown";
        at_own = sent_bubble().value_or(gui::Bounds{});
        own_painted = w.render();
        bubble = h.server.post_as(d.petr, d.chat, "Kdo jde taky?");
        at_bubble = learn("chat-bubble-" + std::to_string(bubble));
        h.server.type_as(d.petr, d.chat);
        at_typing = learn(typing);
        EXPECT_EQ(w.text(typing), "Petr Svoboda píše…");
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-space-window", prefs, "1280x1940");
    ASSERT_TRUE(sevo.shown());
    const VirtualDisplay& display = sevo.display;
    const std::string& window = sevo.main_window;
    const fs::path shots = artifact_folder();
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    auto shot = [&](const char* name) {
        const fs::path png = shots / name;
        EXPECT_TRUE(screenshot(display, png));
        return png;
    };

    // The channel's posts.
    const std::size_t feeds = request_count(server, feed_path, "GET");
    EXPECT_TRUE(drive.click_until(at_row, [&] { return request_count(server, feed_path, "GET") > feeds; }))
        << "the feed is asked for";
    EXPECT_TRUE(soon([&] { return colours(shot("sevo-space-posts.png"), at_post).size() > 2u; }))
        << "the post's region is drawn";
    EXPECT_TRUE(comes_to_show(display, window, posts_painted, at_post, "sevo-space-post"));

    // "3 odpovědi" loads the thread.
    EXPECT_TRUE(drive.click_until(at_fold, [&] { return request_count(server, thread_path, "GET") > 0; }))
        << "the thread is asked for";
    (void)comes_to_rest(display, window);

    // A reply with bold text and a code block, sent by the button.
    EXPECT_TRUE(changes_after(display, window, [&] { click_middle(display, window, at_answer); }))
        << "the answer's editor does not open";
    drive.type_markup();
    (void)shot("sevo-space-reply.png");
    const std::size_t feeds_before_reply = request_count(server, feed_path, "GET");
    EXPECT_TRUE(drive.click_until(at_send, [&] { return request_count(server, reply_path, "POST") > 0; }))
        << "the reply is sent";
    {
        const auto replies = request_bodies(server, reply_path, "POST");
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_TRUE(has_markup(replies[0]));
    }
    // The reply comes back and is drawn under its post, once the feed is
    // read again.
    EXPECT_TRUE(soon([&] { return request_count(server, feed_path, "GET") > feeds_before_reply; }));
    EXPECT_TRUE(comes_to_show(display, window, replied_painted, at_replied, "sevo-space-replied"));

    // The poll's second option; the bars fill once "poll-changed" has the
    // feed read again.
    const std::size_t feeds_before_vote = request_count(server, feed_path, "GET");
    EXPECT_TRUE(drive.click_until(at_option, [&] { return request_count(server, vote_path, "POST") > 0; }))
        << "the vote is sent";
    EXPECT_EQ(request_bodies(server, vote_path, "POST"), std::vector<std::string>{R"({"options":[1]})"});
    EXPECT_TRUE(soon([&] { return request_count(server, feed_path, "GET") > feeds_before_vote; }));
    EXPECT_TRUE(comes_to_show(display, window, poll_painted, at_poll, "sevo-space-poll"));

    // The card: a note in its field, the second chip, then "Schválit" sends
    // the card's own fields in key order (the chip's name before the
    // field's, though the field comes first on the card).
    click_middle(display, window, at_field);
    EXPECT_TRUE(drive.type_shows("Na hory")) << "the card's field shows nothing typed";
    EXPECT_TRUE(drive.click_shows(at_chip)) << "the second chip is not chosen";
    EXPECT_TRUE(drive.click_until(at_approve, [&] { return request_count(server, act_path, "POST") > 0; }))
        << "the action is sent";
    {
        const auto acts = request_bodies(server, act_path, "POST");
        ASSERT_EQ(acts.size(), 1u);
        EXPECT_NE(acts[0].find(R"("fields":{"druh":"neplacena","poznamka":"Na hory"})"),
                  std::string::npos)
            << acts[0];
        EXPECT_EQ(acts[0], headless_act);
    }

    // "Připnuté" lists the pin; its click goes back to the posts and frames
    // the pinned post, as the headless window drew it.
    EXPECT_TRUE(drive.click_until(at_pins, [&] { return request_count(server, pins_path, "GET") > 0; }))
        << "the pins are asked for";
    const std::size_t welcomes = request_count(server, welcome_path, "GET");
    EXPECT_TRUE(drive.click_until(at_pin, [&] {
        for (const auto& r : server.requests_to(welcome_path))
            if (r.query.find("around=" + std::to_string(d.pinned)) != std::string::npos)
                return true;
        return false;
    })) << "the pin's thread is read around it";
    EXPECT_GT(request_count(server, welcome_path, "GET"), welcomes);
    EXPECT_TRUE(comes_to_show(display, window, framed_painted, at_welcome, "sevo-space-pinned"));

    // The group chat, from the chat list: a typed message is sent.
    EXPECT_TRUE(changes_after(display, window, [&] { click_middle(display, window, at_place); }))
        << "the chat list does not show";
    EXPECT_TRUE(drive.click_until(at_chat, [&] { return request_count(server, chat_path, "GET") > 0; }))
        << "the chat is asked for";
    (void)comes_to_rest(display, window);
    click_middle(display, window, at_editor);
    EXPECT_TRUE(drive.type_shows("Ahoj všem")) << "the chat's composer shows nothing typed";
    EXPECT_TRUE(drive.click_until(at_chat_send, [&] { return request_count(server, chat_path, "POST") > 0; }))
        << "the chat message is sent";
    const auto messages = request_bodies(server, chat_path, "POST");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Ahoj všem"), std::string::npos) << messages[0];
    EXPECT_TRUE(comes_to_show(display, window, own_painted, at_own, "sevo-space-sent"));

    // Another member's message shows without input.
    const fs::path before = shot("sevo-space-chat.png");
    EXPECT_EQ(server.post_as(d.petr, d.chat, "Kdo jde taky?"), bubble)
        << "both servers went through the same writes";
    fs::path after_post;
    EXPECT_TRUE(soon([&] {
        after_post = shot("sevo-space-chat-live.png");
        return colours(after_post, at_bubble).size() > 2u &&
               colours(before, at_bubble) != colours(after_post, at_bubble);
    })) << "the new bubble is not drawn";
    EXPECT_GT(colours(after_post, at_bubble).size(), 2u) << "the new bubble is drawn";
    EXPECT_NE(colours(before, at_bubble), colours(after_post, at_bubble))
        << "the bubble's region changed";

    // And their typing, as the line under the chat.
    server.type_as(d.petr, d.chat);
    fs::path typed;
    (void)soon([&] {
        typed = shot("sevo-space-chat-typing.png");
        return colours(typed, at_typing).size() > 2u &&
               colours(after_post, at_typing) != colours(typed, at_typing);
    });
    EXPECT_GT(colours(typed, at_typing).size(), 2u) << "the typing line is drawn";
    EXPECT_NE(colours(after_post, at_typing), colours(typed, at_typing))
        << "the typing line's region changed";

    EXPECT_EQ(quit_program(display, sevo.main_window, *sevo.program), 0);
}

} // namespace
