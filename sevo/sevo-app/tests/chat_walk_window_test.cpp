// The real program under Xvfb against the loopback team server, walked as a
// user walks it: hovering a chat row of the chat list gives the time's place
// to the row's "⋯", and a chat whose last message is a file alone previews
// that file; with Jana's and Petr's programs on a chat of their own, what
// Jana writes shows "Zobrazeno" once Petr's window has read it, and Jana's
// own presence dot is green although her realtime socket came up before her
// user record. Where each element lies is learnt from the same window drawn
// headless beforehand against a second server with the same team, put
// through the same steps.
#include "main_window_harness.hpp"

#include "sevo_app/net/worker.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;
using sevo_app::ui::Sevo;
namespace net = sevo_app::net;

// The pixels of a region of a PNG dark enough to be text (every channel
// below 0xB0): the light backgrounds of the chat list and the log have none.
std::size_t text_pixels(const fs::path& png, const gui::Bounds& b) {
    std::size_t n = 0;
    each_pixel(png, b, [&](std::uint32_t p) {
        n += ((p >> 16) & 0xFF) < 0xB0 && ((p >> 8) & 0xFF) < 0xB0 && (p & 0xFF) < 0xB0;
    });
    return n;
}

// `b` of the window in the coordinates of its display's screenshots.
gui::Bounds on_screen(const VirtualDisplay& d, const std::string& window, gui::Bounds b) {
    if (const auto place = window_place(d, window)) {
        b.origin.x += place->origin.x;
        b.origin.y += place->origin.y;
    }
    return b;
}

// The colour of one pixel of a PNG.
std::uint32_t pixel(const fs::path& png, gui::Point p) {
    const auto c = colours(png, gui::Bounds{{p.x, p.y}, {1, 1}});
    return c.empty() ? 0 : *c.begin();
}

// A chat open in the window, at this size (none: the window's own start).
sevo_app::ui::WindowPrefs chat_window(std::int64_t chat) {
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1200;
    prefs.h = 760;
    if (chat)
        prefs.space = chat;
    return prefs;
}

// The chat shown in a headless window, its record asked for first.
void show_chat(SignedIn& h, std::int64_t chat) {
    h.entity().update(h.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
        s.queue(net::Request::LoadMe{});
        s.nav.pane = {sevo_app::ui::PaneKind::Space, chat};
        s.load_conversation(chat);
        cx.notify();
    });
}

// ---- the chat list ----

// A chat with Eva whose last message is Jana's file alone.
struct FileChat {
    std::int64_t chat = 0;
    explicit FileChat(test_team::TeamServer& server) {
        const test_team::Demo d = server.demo();
        chat = server.add_chat(d.domain, {d.eva});
        server.add_chat_message(chat, d.eva, "Pošleš mi tu smlouvu?");
        const std::int64_t file = server.add_chat_message(chat, server.options().account.id, "");
        server.add_file(file, "smlouva-2026.pdf", 48000, "application/pdf");
    }
};

TEST(RealWindow, ChatRowHoverAndAFileAlonePreviewed) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();

    // Headless: the row of the chat, and its "⋯" while the pointer is on it.
    gui::Bounds at_row, at_more;
    std::int64_t chat = 0;
    {
        SignedIn h(options, nullptr, chat_window(0), true);
        chat = FileChat(h.server).chat;
        h.main->window().set_inspecting(true);
        show_chat(h, chat);
        const auto png = artifact_folder() / "sevo-chat-row-headless.png";
        const std::string row = "space-" + std::to_string(chat);
        at_row = h.learn(row, png);
        h.main->mouse_move({at_row.origin.x + 20, at_row.origin.y + 10});
        at_more = h.learn("space-more-" + std::to_string(chat), png);
        h.t.app().quit();
    }
    ASSERT_GT(at_row.size.width, 0);

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-chat-row", chat_window(FileChat(server).chat));
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    auto screen = [&](gui::Bounds b) { return on_screen(sevo.display, sevo.main_window, b); };

    // The second line: "Vy: " and the file's name, not "Vy: " alone. The
    // text column starts 48 in (padding, avatar, gap); "Vy: " ends well
    // before 40 more.
    const gui::Bounds after_you{{at_row.origin.x + 48 + 40, at_row.origin.y + at_row.size.height / 2},
                                {80, at_row.size.height / 2 - 6}};
    fs::path shown = drive.shot("sevo-chat-row.png");
    EXPECT_TRUE(soon([&] {
        shown = drive.shot("sevo-chat-row.png");
        return text_pixels(shown, screen(after_you)) > 20;
    })) << "the preview of the file alone ends after \"Vy:\"; see " << shown;

    // Hovered, the row shows its "⋯" where the time was; the time gives way
    // and nothing is drawn under the button or left of it.
    const gui::Bounds beside{{at_more.origin.x - 40, at_more.origin.y},
                             {40 + at_more.size.width, at_more.size.height}};
    EXPECT_GT(text_pixels(shown, screen(beside)), 20u) << "no time on the row; see " << shown;
    fs::path hovered;
    EXPECT_TRUE(until_acted(
        [&] {
            drive.move({at_row.origin.x + 20, at_row.origin.y + 10});
            hovered = drive.shot("sevo-chat-row-hovered.png");
        },
        [&] {
            hovered = drive.shot("sevo-chat-row-hovered.png");
            const gui::Bounds left_of_more{{at_more.origin.x - 40, at_more.origin.y},
                                           {38, at_more.size.height}};
            return text_pixels(hovered, screen(at_more)) > 0 &&
                   text_pixels(hovered, screen(left_of_more)) == 0;
        }))
        << "the time stays under the row's \"⋯\"; see " << hovered;

    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

// ---- two programs on one chat ----

// The realtime socket of each account comes before its user record.
test_team::Options late_record() {
    test_team::Options o = demo_options();
    o.me_after_live = true;
    return o;
}

TEST(RealWindow, TwoProgramsReadMarksAndTheOwnPresence) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = late_record();
    const std::string text = "Ahoj Petre, mas chvilku?";

    // Headless: where Jana's avatar and the mark under her message lie once
    // Petr has read it (his program's read of the chat stands in for him).
    gui::Bounds at_me, at_seen, at_composer;
    {
        SignedIn h(options, nullptr, chat_window(0), true);
        const test_team::Demo d = h.server.demo();
        const std::int64_t chat = h.server.add_chat(d.domain, {d.petr});
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        const auto png = artifact_folder() / "sevo-read-marks-headless.png";
        show_chat(h, chat);
        at_composer = h.learn("compose-editor", png);
        (void)w.click("compose-editor");
        h.t.run_until_parked();
        w.type_text(text);
        w.keystrokes("enter");
        const std::string chat_path = path_with("/api/spaces/{}/chat", chat);
        h.after(chat_path, "POST", 0);
        net::Api petr(h.server.issue_second_ticket());
        std::int64_t sent = 0;
        EXPECT_TRUE(h.t.run_until(
            [&] {
                w.draw();
                const auto& sc = h.s().nav.space_conversation;
                if (sc && sc->chat)
                    for (const auto& m : sc->chat->messages)
                        if (m.body == text)
                            sent = m.id;
                return sent != 0;
            },
            test_peer::time_left()))
            << "headless: the message does not come back";
        (void)net::run_request(petr, h.server.base_url(), "petr", net::Request::LoadChat{chat, std::nullopt});
        // A refresh of the page asked for before Petr read it may come after
        // his "seen": the page asked for now has his mark whichever came.
        h.entity().update(h.t.app(), [&](Sevo& s, gui::Context<Sevo>&) { s.load_conversation(chat); });
        at_seen = h.learn("seen-" + std::to_string(sent), png);
        at_me = h.learn("me-avatar", png);
        h.t.app().quit();
    }
    ASSERT_GT(at_seen.size.width, 0) << "headless: Petr's read shows no mark";

    test_team::TeamServer server(options);
    const test_team::Demo d = server.demo();
    const std::int64_t chat = server.add_chat(d.domain, {d.petr});
    const std::string chat_path = path_with("/api/spaces/{}/chat", chat);

    SignedInProgram jana(server, "sevo-read-jana", chat_window(chat));
    ASSERT_TRUE(jana.shown());
    const Driver drive(jana);
    ASSERT_TRUE(drive.ready(server)) << "Jana's realtime socket";
    auto screen = [&](gui::Bounds b) { return on_screen(jana.display, jana.main_window, b); };

    // Jana's own dot: filled in the green of "available", not the ring of offline.
    const gui::Bounds me = screen(at_me);
    const gui::Point dot{me.origin.x + me.size.width - 4, me.origin.y + me.size.height - 4};
    fs::path start = drive.shot("sevo-read-jana-start.png");
    EXPECT_TRUE(soon([&] {
        start = drive.shot("sevo-read-jana-start.png");
        const std::uint32_t c = pixel(start, dot);
        const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        return g > r + 40 && g > b + 40;
    })) << "Jana's own presence dot shows her offline; see " << start;

    // Petr with the chat open, on a display and home of his own.
    SecondProgram petr(server, "sevo-read-petr", chat_window(chat));
    ASSERT_GT(petr.display.pid, 0) << "no virtual display";
    ASSERT_FALSE(petr.window.empty()) << "Petr's window did not open";
    ASSERT_TRUE(soon([&] { return server.live_sockets() == 2; })) << "Petr's realtime socket";
    ASSERT_TRUE(soon([&] {
        std::size_t n = 0;
        for (const auto& r : server.requests_to(chat_path))
            n += r.method == "GET" && r.header("authorization") == "Bearer " + petr.token;
        return n > 0;
    })) << "Petr's program does not open the chat";
    // His window has drawn the chat it will read the message in.
    EXPECT_TRUE(comes_to_rest(petr.display, petr.window, kSettles)) << "Petr's window does not come to rest";

    // Nothing under the place of the mark yet; Jana writes, Petr's open
    // window reads it, and the mark comes to her window.
    const fs::path before = drive.shot("sevo-read-jana-before.png");
    EXPECT_EQ(text_pixels(before, screen(at_seen)), 0u) << "a mark before anything was written; see " << before;
    on_display(jana.display, "xdotool windowfocus --sync " + jana.main_window);
    drive.click(at_composer);
    drive.type(text);
    drive.key("Return");
    ASSERT_TRUE(soon([&] { return request_count(server, chat_path, "POST") == 1; }))
        << "Jana's message is not sent; see " << drive.shot("sevo-read-jana-unsent.png");
    fs::path after;
    EXPECT_TRUE(soon([&] {
        after = drive.shot("sevo-read-jana-seen.png");
        return text_pixels(after, screen(at_seen)) > 20;
    })) << "no \"Zobrazeno\" under Jana's message once Petr has read it; see " << after;

    EXPECT_EQ(petr.quit(), 0);
    EXPECT_EQ(quit_program(jana.display, jana.main_window, *jana.program), 0);
}

} // namespace
