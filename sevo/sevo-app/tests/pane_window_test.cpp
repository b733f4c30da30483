// The real program in a real window against the loopback team server: a
// group chat's thread opened from its row of the home pane, listed first as
// the one that mentions the user, shows its header, pinned strip and "nové"
// line; "Odpovědět s citací", bold text and a code block and the send button
// post one reply with "reply_to" and the markup, drawn once the "message"
// event comes; a participant chip opens the person card with the local
// time; the gear opens the settings panel, whose "Pojmenovat" sends the
// name, and the header shows it. Where each element lies is learnt from the
// same window drawn headless beforehand against a second server seeded the
// same way and put through the same steps.
#include "main_window_harness.hpp"
#include "test_peer/deadline.hpp"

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

// What both servers are seeded with: an unnamed group chat of three whose
// thread has a pinned message, a read mark and a first unread message, and
// a card with a time zone for Petr; the inbox lists a chat with Eva before
// the group's thread, which mentions the user.
struct Seeded {
    std::int64_t domain = 0, petr = 0, eva = 0, group = 0, thread = 0, pinned = 0, quoted = 0,
                 other = 0;
};

Seeded seed(test_team::TeamServer& server) {
    Seeded d;
    d.domain = server.add_domain("Ukázková firma");
    d.petr = server.add_person(d.domain, "Petr Svoboda");
    d.eva = server.add_person(d.domain, "Eva Dvořáková", "away");
    d.group = server.add_chat(d.domain, {d.petr, d.eva});
    d.thread = server.chat_thread(d.group);
    d.pinned = server.add_chat_message(d.group, d.petr, "Porada je ve čtvrtek v 10:00");
    server.pin(d.pinned, d.petr);
    (void)server.add_chat_message(d.group, d.eva, "Beru na sebe zápis.");
    d.quoted = server.add_chat_message(d.group, d.petr, "Kdo připraví podklady?");
    server.set_first_unread(d.thread, d.quoted);
    server.mark_read(d.thread, d.eva);
    server.set_card(d.petr, "petr@example.com", 120);
    const std::int64_t direct = server.add_chat(d.domain, {d.eva});
    (void)server.add_chat_message(direct, d.eva, "Máš chvilku?");
    d.other = server.chat_thread(direct);
    server.add_inbox_row(d.other, "unread");
    server.add_inbox_row(d.thread, "mentioned");
    return d;
}

TEST(RealWindow, ChatPaneReplyPersonCardAndGroupName) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 860;

    std::string thread_path, reply_path, name_path, card_path;
    std::string row, pinned_row, quote, chip, save;
    gui::Bounds at_back, at_listed, at_header, at_strip, at_unread, at_row, at_quote, at_send, at_reply, at_chip,
        at_card, at_gear, at_field, at_save, at_name;
    std::string headless_name;
    {
        test_team::Options options;
        SignedIn h(options, nullptr, prefs, true);
        const Seeded d = seed(h.server);
        thread_path = path_with("/api/threads/{}", d.thread);
        reply_path = path_with("/api/threads/{}/messages", d.thread);
        name_path = path_with("/api/spaces/{}/name", d.group);
        card_path = path_with("/api/people/{}/card", d.petr);
        pinned_row = "pinned-" + std::to_string(d.pinned);
        quote = "rp-" + std::to_string(d.quoted);
        chip = "who-" + std::to_string(d.petr);
        save = "save-name-" + std::to_string(d.group);
        row = "row-" + std::to_string(d.thread);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        auto learn = [&](const std::string& id) {
            return h.learn(id, artifact_folder() / "sevo-pane-headless.png");
        };
        auto after = [&](const std::string& path, const std::string& method, std::size_t before) {
            h.after(path, method, before);
        };
        // Seeded after the sign-in: the user record and the inbox are read
        // again (Ctrl+R). Started without spaces, this window stays on the
        // home pane; the real program starts on its first space, and "back"
        // brings it to the home pane.
        const std::size_t inboxes = request_count(h.server, "/api/inbox", "GET");
        w.keystrokes("ctrl-r");
        after("/api/inbox", "GET", inboxes);
        at_back = learn("back");
        at_listed = learn(row);
        EXPECT_LT(at_listed.origin.y - w.bounds("rows").origin.y, at_listed.size.height)
            << "headless: the mention is not the first row";
        const std::size_t threads = request_count(h.server, thread_path, "GET");
        ASSERT_TRUE(w.click(row));
        after(thread_path, "GET", threads);
        at_header = learn("space-header");
        at_strip = learn(pinned_row);
        at_unread = learn("unread-line");
        EXPECT_EQ(w.text("read-line"), "nepřečetl Petr Svoboda");
        at_row = learn("msg-2");
        w.mouse_move({at_row.origin.x + 60, at_row.origin.y + at_row.size.height / 2});
        at_quote = learn(quote);
        ASSERT_TRUE(w.click(quote));
        h.t.run_until_parked();
        (void)learn("quote-banner");
        type_markup(w);
        h.t.run_until_parked();
        at_send = learn("thread-send");
        (void)w.save_png(artifact_folder() / "sevo-pane-headless-reply.png");
        ASSERT_TRUE(w.click("thread-send"));
        after(reply_path, "POST", 0);
        at_reply = learn("msg-3");
        at_chip = learn(chip);
        // The card opens where the pointer is.
        w.mouse_move({at_chip.origin.x + at_chip.size.width / 2,
                      at_chip.origin.y + at_chip.size.height / 2});
        ASSERT_TRUE(w.click(chip));
        after(card_path, "GET", 0);
        // The card's details come with the person's answer, which a busy
        // machine may bring after the card is first drawn.
        EXPECT_TRUE(h.t.run_until(
            [&] {
                w.draw();
                return w.text("person-card").find("Místní čas") != std::string::npos;
            },
            test_peer::time_left()))
            << w.text("person-card");
        at_card = learn("person-card-popover");
        w.keystrokes("escape");
        h.t.run_until_parked();
        w.draw();
        EXPECT_FALSE(h.s().nav.overlay) << "headless: Escape closes the card";
        at_gear = learn("space-settings");
        ASSERT_TRUE(w.click("space-settings"));
        at_field = learn("space-name-field");
        ASSERT_TRUE(w.click("space-name-field"));
        w.type_text("Obědová parta");
        h.t.run_until_parked();
        at_save = learn(save);
        ASSERT_TRUE(w.click(save));
        after(name_path, "POST", 0);
        EXPECT_TRUE(h.t.run_until(
            [&] {
                w.draw();
                return w.text("space-name") == "Obědová parta";
            },
            test_peer::time_left()))
            << "headless: the header keeps " << w.text("space-name");
        at_name = w.bounds("space-name");
        h.t.app().quit();
    }

    test_team::Options options;
    test_team::TeamServer server(options);
    const Seeded d = seed(server);
    SignedInProgram sevo(server, "sevo-pane-window", prefs, "1280x900");
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server))
        << "the realtime socket, the user record and the keyboard layout";
    auto shot = [&](const char* name) {
        fs::path png = drive.shot(name);
        EXPECT_FALSE(png.empty()) << "no screenshot " << name;
        return png;
    };
    auto key = [&](const std::string& keys) { drive.key(keys); };

    // The first row of the home pane: header, pinned strip and "nové" line.
    EXPECT_TRUE(drive.open_row(server, at_back, at_listed, thread_path));
    fs::path opened;
    EXPECT_TRUE(soon([&] { return colours(opened = shot("sevo-pane-thread.png"), at_header).size() > 2u; }))
        << "the header is drawn";
    const auto strip = colours(opened, at_strip);
    EXPECT_TRUE(strip.count(0xFDF6E6)) << "the pinned strip's fill is drawn";
    const auto unread = colours(opened, at_unread);
    EXPECT_TRUE(unread.count(0xA44B35)) << "the red \"nové\" line is drawn";

    // "Odpovědět s citací", bold text and a code block, the send button.
    drive.move({at_row.origin.x + 60, at_row.origin.y + at_row.size.height / 2});
    EXPECT_TRUE(changes_after(drive.display, drive.window, [&] { drive.click(at_quote); }))
        << "the quoting answer does not open";
    drive.type_markup();
    (void)comes_to_rest(drive.display, drive.window);
    const fs::path before_send = shot("sevo-pane-reply.png");
    EXPECT_TRUE(drive.click_until(at_send, [&] { return request_count(server, reply_path, "POST") > 0; }))
        << "the reply is sent";
    {
        const auto replies = request_bodies(server, reply_path, "POST");
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_TRUE(has_markup(replies[0]));
        EXPECT_NE(replies[0].find("\"reply_to\":" + std::to_string(d.quoted)), std::string::npos)
            << replies[0];
    }
    // The reply drawn: its region changed since before the send.
    EXPECT_TRUE(soon([&] {
        const auto now = colours(shot("sevo-pane-replied.png"), at_reply);
        return now.size() > 2u && now != colours(before_send, at_reply);
    })) << "the reply is drawn";

    // A participant chip opens the person card with the local time.
    const fs::path no_card = shot("sevo-pane-no-card.png");
    drive.click(at_chip);
    EXPECT_TRUE(soon([&] { return request_count(server, card_path, "GET") > 0; }))
        << "the card is asked for";
    EXPECT_TRUE(soon([&] { return colours(no_card, at_card) != colours(shot("sevo-pane-card.png"), at_card); }))
        << "the card is drawn";
    key("Escape");
    (void)comes_to_rest(drive.display, drive.window);

    // The gear opens the panel; "Pojmenovat" sends the name, which the header shows.
    const fs::path unnamed = shot("sevo-pane-unnamed.png");
    EXPECT_TRUE(changes_after(drive.display, drive.window, [&] { drive.click(at_gear); }))
        << "the gear opens no panel";
    drive.click(at_field);
    EXPECT_TRUE(drive.type_shows("Obědová parta")) << "the name field shows nothing typed";
    EXPECT_TRUE(drive.click_until(at_save, [&] { return request_count(server, name_path, "POST") > 0; }))
        << "the name is sent";
    EXPECT_EQ(request_bodies(server, name_path, "POST"),
              std::vector<std::string>{R"({"name":"Obědová parta"})"});
    EXPECT_TRUE(soon([&] { return request_count(server, "/api/me", "GET") > 1; }))
        << "the user record is read again after spaces-changed";
    EXPECT_TRUE(soon([&] { return colours(unnamed, at_name) != colours(shot("sevo-pane-named.png"), at_name); }))
        << "the header's space name changed";

    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

} // namespace
