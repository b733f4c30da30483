// Messages whose text a view shows in a line, signed in against the loopback
// team server: Petr's mention of the account in "Obecné" in the activity
// feed, and the account's own message ending in a code block in the row of
// its chat with Petr, each one clean line without its marks; and a chat that
// holds only a draft, left out of the chat list's recent chats.
#include "main_window_harness.hpp"

#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using main_window_harness::SignedIn;

test_team::Options demo() {
    test_team::Options o;
    o.demo = true;
    return o;
}

sevo_app::ui::WindowPrefs window() {
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 760;
    return prefs;
}

// What the account posts with its ticket, as its other device would.
void post_as_account(test_team::TeamServer& server, const std::string& path, const std::string& body) {
    const std::string command = "curl -sf -o /dev/null -X POST -H 'Authorization: Bearer " +
                                server.issue_ticket() +
                                "' -H 'content-type: application/json' -d '" + body + "' '" +
                                server.base_url() + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string path_of(const char* pattern, std::int64_t id) {
    std::string p = pattern;
    return p.replace(p.find("{}"), 2, std::to_string(id));
}

TEST(MessageLines, TheFeedAndTheChatRowShowAMessageAsOneCleanLine) {
    SignedIn h(demo(), nullptr, window(), true);
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    const auto png = std::filesystem::temp_directory_path() / "sevo-message-lines.png";
    const test_team::Demo d = h.server.demo();
    const std::int64_t jana = h.server.options().account.id;

    // Petr's mention, written as the composer writes one.
    (void)h.server.post_as(d.petr, d.general,
                           "[@Jana Nováková](mention:" + std::to_string(jana) +
                               ")  prosím zkontroluj nasazení\ndruhý řádek");
    (void)h.learn("place-activity", png);
    ASSERT_TRUE(w.click("place-activity"));
    ASSERT_TRUE(h.shows(
        [&] { return w.find("activity-0") && w.text("activity-0").find("prosím") != std::string::npos; },
        "the mention in the feed"));
    const std::string entry = w.text("activity-0");
    EXPECT_NE(entry.find("@Jana Nováková  prosím zkontroluj nasazení"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("mention:"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("druhý"), std::string::npos) << "one line: " << entry;

    // The account's message to Petr, its last lines a code block.
    const std::int64_t with_petr = h.server.add_chat(d.domain, {d.petr});
    post_as_account(h.server, path_of("/api/spaces/{}/chat", with_petr),
                    R"({"body":"radek1\n```\nkod\n```"})");
    h.entity().update(h.t.app(), [](sevo_app::ui::Sevo& s, auto&) { s.queue(sevo_app::net::Request::LoadMe{}); });
    const std::string row = "space-" + std::to_string(with_petr);
    (void)h.learn("place-chat", png);
    ASSERT_TRUE(w.click("place-chat"));
    ASSERT_TRUE(h.shows(
        [&] { return w.find(row) && w.text(row).find("radek1") != std::string::npos; },
        "the chat's row with its last message"));
    const std::string shown = w.text(row);
    EXPECT_NE(shown.find("Vy: radek1"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("```"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("kod"), std::string::npos) << "one line: " << shown;
    h.t.app().quit();
}

// A chat with Petr that holds nothing but the account's draft is not in
// "Nedávné": only a chat with a message, or the one shown, is.
TEST(MessageLines, AChatHoldingOnlyADraftIsNotAmongTheRecentChats) {
    SignedIn h(demo(), nullptr, window(), true);
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    const auto png = std::filesystem::temp_directory_path() / "sevo-draft-mark.png";
    const test_team::Demo d = h.server.demo();
    const std::int64_t with_petr = h.server.add_chat(d.domain, {d.petr});
    post_as_account(h.server, path_of("/api/threads/{}/draft", h.server.chat_thread(with_petr)),
                    R"({"body":"Ahoj Petře"})");
    h.entity().update(h.t.app(), [](sevo_app::ui::Sevo& s, auto&) {
        s.queue(sevo_app::net::Request::LoadMe{});
        s.queue(sevo_app::net::Request::LoadInbox{});
    });
    const std::string row = "space-" + std::to_string(with_petr);
    (void)h.learn("place-chat", png);
    ASSERT_TRUE(h.shows([&] { return !h.s().loaded.inbox.empty(); }, "the inbox with the draft"));
    ASSERT_TRUE(w.click("place-chat"));
    ASSERT_TRUE(h.shows([&] { return w.find("sec-" + std::to_string(d.domain) + "-0").has_value(); },
                        "the recent chats"));
    EXPECT_FALSE(w.find(row)) << "the chat with only a draft";
    h.t.app().quit();
}

} // namespace
