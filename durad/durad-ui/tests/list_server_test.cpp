// The message list against an IMAP server of the test's own: what a refresh
// asks the server for, and the mail window while the server holds the shown
// folder's page (the list loads under its loading bar, the status bar never
// calls the folder current, and once the server answers again the page
// comes with the account's news, without a click).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core_mail/account.hpp"
#include "core_mail/imap.hpp"
#include "core_mail/imap_testing.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/chips.hpp"
#include "durad_ui/messages.hpp"
#include "durad_ui/window.hpp"
#include "test_mail/imap_peer.hpp"
#include "views_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using views_fixture::ViewsFixture;

// Jana's account on the peer, with its password given.
gui::Entity<durad_ui::account::Account> jana_on(ViewsFixture& v, test_mail::ImapPeer& peer) {
    core_mail::account::Settings s;
    s.address = "jana@example.org";
    s.name = "Jana";
    s.imap = {"127.0.0.1", peer.port(), core_mail::account::Security::Plain, "jana"};
    s.smtp = s.imap;
    auto credentials = std::make_shared<mail_fixture::Given>(core_mail::account::Grant{
        core_mail::account::Endpoint::imap(s), core_mail::jmap::Auth::basic("jana", "heslo"), std::nullopt});
    return v.app().new_entity<durad_ui::account::Account>([&](gui::Context<durad_ui::account::Account>& cx) {
        return durad_ui::account::Account::create("a1", "Jana", credentials, v.cache, cx);
    });
}

struct HeldPage : ::testing::Test {
    void SetUp() override {
        // The held command gives up soon, so that the test sees the failure
        // and what follows it without waiting a minute.
        core_mail::imap::TimeLimits quick;
        quick.command = 5s;
        core_mail::imap::testing::set_time_limits(quick);
    }
    void TearDown() override { core_mail::imap::testing::set_time_limits({}); }
};

TEST_F(HeldPage, TheListLoadsTheStatusWaitsAndThePageComesWithTheAccountsNews) {
    test_mail::ImapPeer peer;
    peer.set_folder(7, {{1, "Prvni", "17-Dec-2026 09:00:00 +0100"},
                        {2, "Druha", "17-Dec-2026 10:00:00 +0100"},
                        {3, "Treti", "17-Dec-2026 11:00:00 +0100"}});
    peer.hold(true);

    ViewsFixture v;
    auto account = jana_on(v, peer);
    auto& w = v.show({account});
    const auto text_of = [&](const char* id) {
        v.redraw();
        return w.find(id) ? w.text(id) : std::string();
    };

    // Held: the inbox opened and its page is asked for, not answered (the
    // account's own events may still be on their way to the window).
    ASSERT_TRUE(v.test.run_until([&] { return peer.waiting() == 1; }, 120s)) << "the page was never asked for";
    // While the page is owed the list says that it loads, under its
    // loading bar, for as long as the server holds it: looked at as each
    // frame is drawn, until the account's link is up too (until the held
    // command gives up, at the latest).
    std::string shown;
    const bool loading = v.test.run_until(
        [&] {
            shown = text_of("message-list-empty") + " | " + text_of("status-sync") + " | " +
                    text_of("status-link") + (w.find("message-list-rows-loading") ? " | bar" : "");
            return peer.waiting() == 1 &&
                   shown == "Načítání zpráv… | Probíhá aktualizace složek. | Připojeno | bar";
        },
        120s);
    EXPECT_TRUE(loading) << "while the page is held the window shows " << shown;

    // The command runs out of time: the list says so, and the folder is not
    // called current.
    ASSERT_TRUE(v.test.run_until([&] { return !text_of("message-list-note").empty(); }, 120s))
        << "the held page never failed";
    EXPECT_TRUE(text_of("message-list-note").starts_with("Zprávy se nepodařilo načíst."));
    EXPECT_NE(text_of("status-sync"), "Všechny složky jsou aktuální.");

    // The server answers again: the account's pass brings the folder into
    // the cache, and its news refreshes the list without a click.
    peer.hold(false);
    ASSERT_TRUE(v.test.run_until([&] { return v.window().list.read(v.app()).rows.size() == 3; }, 120s))
        << "the page did not come";
    EXPECT_EQ(text_of("message-list-note"), "");
    // The account's pass may still be ending as the page comes.
    EXPECT_TRUE(v.test.run_until([&] { return text_of("status-sync") == "Všechny složky jsou aktuální."; }, 120s))
        << "the status says \"" << text_of("status-sync") << "\" once the page came";
    const auto& rows = v.window().list.read(v.app()).rows;
    EXPECT_NE(text_of(("subject-" + rows.front().id).c_str()), "");
    EXPECT_EQ(text_of(("subject-" + rows.front().id).c_str()), "Treti");
}

// "Odeslat a přijmout vše" while the server answers nothing: the status bar
// says the folders are being brought up to date for as long as the pass the
// user asked for runs, not that they are current, and says they are once it
// ended.
TEST(SendReceive, APassTheUserAskedForShowsUnderWayWhileTheServerHoldsIt) {
    test_mail::ImapPeer peer;
    peer.set_folder(7, {{1, "Prvni", "17-Dec-2026 09:00:00 +0100"}});
    ViewsFixture v;
    durad_ui::window::init(v.app());
    auto account = jana_on(v, peer);
    auto& w = v.show({account});
    const auto text_of = [&](const char* id) {
        v.redraw();
        return w.find(id) ? w.text(id) : std::string();
    };
    ASSERT_TRUE(v.test.run_until([&] { return text_of("status-sync") == "Všechny složky jsou aktuální."; }, 120s))
        << text_of("status-sync");

    peer.hold_everything(true);
    const int before = peer.waiting();
    // F9 in the window, as the user presses it.
    v.window().focus.focus(w.window());
    w.keystrokes("f9");
    ASSERT_TRUE(v.test.run_until([&] { return peer.waiting() > before; }, 120s)) << "the pass asked nothing";
    EXPECT_EQ(text_of("status-sync"), "Probíhá aktualizace složek.");
    EXPECT_EQ(text_of("status-link"), "Připojeno");

    peer.hold_everything(false);
    EXPECT_TRUE(v.test.run_until([&] { return text_of("status-sync") == "Všechny složky jsou aktuální."; }, 120s))
        << text_of("status-sync");
}

// A refresh brings the newest 60 messages from the server however long the
// list is, answers with as many as the list shows of what the cache holds,
// and learns the folder's count from a one-entry page.
TEST(ListRefresh, FetchesTheNewestSixtyAndCountsWithOneEntry) {
    test_mail::ImapPeer peer;
    std::vector<test_mail::ImapPeer::Message> many;
    for (std::uint32_t u = 1; u <= 100; ++u)
        many.push_back({u, "Zprava " + std::to_string(u), "17-Dec-2026 09:00:00 +0100"});
    peer.set_folder(7, many);
    ViewsFixture v;
    ASSERT_TRUE(mail_fixture::account_row(v.cache, "a1"));
    core_mail::account::ImapSettings s;
    s.imap = {"127.0.0.1", peer.port(), core_mail::account::Security::Plain, "jana"};
    core_mail::mail::Backend backend(core_mail::imap::Imap(s, "heslo"));
    auto& rt = durad_ui::runtime::Runtime::global(v.app());
    auto page = durad_ui::messages::refresh_task(rt, backend, v.cache, "a1", "INBOX", 80).wait();
    ASSERT_TRUE(page.ok()) << page.error();
    EXPECT_EQ(page->entries.size(), 60u) << "only what the cache holds";
    EXPECT_EQ(page->total, 100u);
    std::vector<std::string> fetched;
    for (const std::string& c : peer.commands())
        if (c.find("BODY.PEEK[HEADER]") != std::string::npos)
            fetched.push_back(c.substr(0, c.find(" (")));
    EXPECT_EQ(fetched, (std::vector<std::string>{"UID FETCH 41:100", "UID FETCH 100"}));
}

} // namespace

namespace {

// A server whose SEARCH names a UID that its FETCH never delivers, and one
// whose answer about one message of three does not read (a BODYSTRUCTURE
// with a bracket too few): the folder's other messages are listed, the count
// is theirs, and the list says what was left out, where a broken answer
// emptied the folder with "Zprávy se nepodařilo načíst…".
TEST(ListRefresh, WhatTheServerLeavesOutIsLeftOutAndSaid) {
    const struct {
        bool broken;
        std::size_t rows;
        std::string said;
    } cases[] = {
        {false, 3, "Server některé zprávy této složky nedoručil (1), seznam je bez nich."},
        {true, 2, "Některé zprávy této složky se nepodařilo přečíst (1), seznam je bez nich."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        test_mail::ImapPeer peer;
        test_mail::ImapPeer::Message second{2, "Druha", "17-Dec-2026 10:00:00 +0100"};
        second.broken_answer = c.broken;
        peer.set_folder(7, {{1, "Prvni", "17-Dec-2026 09:00:00 +0100"}, second,
                            {3, "Treti", "17-Dec-2026 11:00:00 +0100"}});
        if (!c.broken)
            peer.list_undelivered({9});
        ViewsFixture v;
        auto account = jana_on(v, peer);
        auto& w = v.show({account});
        std::string shown;
        const auto text_of = [&](const std::string& id) { return w.find(id) ? w.text(id) : std::string(); };
        const bool listed = v.test.run_until(
            [&] {
                v.redraw();
                const auto& l = v.window().list.read(v.app());
                shown = std::to_string(l.rows.size()) + " rows | " + text_of("message-list-scope") + " | " +
                        text_of("message-list-note");
                return l.rows.size() == c.rows && !text_of("message-list-scope").empty();
            },
            120s);
        ASSERT_TRUE(listed) << "the window shows " << shown;
        EXPECT_EQ(text_of("message-list-scope"), c.said);
        EXPECT_EQ(text_of("message-list-note"), "");
        EXPECT_EQ(v.window().list.read(v.app()).total, c.rows);
        const auto& rows = v.window().list.read(v.app()).rows;
        EXPECT_EQ(text_of("subject-" + rows.front().id), "Treti");
        EXPECT_EQ(text_of("subject-" + rows.back().id), "Prvni");
    }
}

} // namespace

namespace {

// A message with a text and a PDF that the server sends only in part, while
// it says how long the message is: the reading pane shows the text that
// came and says that the message and its PDF did not come whole, where it
// showed the text as if whole and no PDF at all.
TEST(CutMessage, TheReadingPaneSaysWhatDidNotCome) {
    test_mail::ImapPeer peer;
    std::string pdf;
    for (int line = 0; line < 250; ++line)
        pdf += std::string(76, static_cast<char>('A' + line % 26)) + "\r\n";
    test_mail::ImapPeer::Message cut{4, "Faktura", "17-Dec-2026 12:00:00 +0100"};
    cut.raw = "From: Eva <eva@example.org>\r\nTo: jana@example.org\r\nSubject: Faktura\r\n"
              "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"hranice\"\r\n\r\n"
              "--hranice\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nDobrý den, v příloze je faktura.\r\n"
              "--hranice\r\nContent-Type: application/pdf; name=\"faktura.pdf\"\r\n"
              "Content-Disposition: attachment; filename=\"faktura.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
              pdf + "--hranice--\r\n";
    cut.sent_up_to = cut.raw.size() / 2;
    peer.set_folder(7, {{1, "Prvni", "17-Dec-2026 09:00:00 +0100"}, {2, "Druha", "17-Dec-2026 10:00:00 +0100"}, cut});
    ViewsFixture v;
    auto account = jana_on(v, peer);
    auto& w = v.show({account});
    const auto text_of = [&](const std::string& id) { return w.find(id) ? w.text(id) : std::string(); };
    const std::string row = "msg-7:4:INBOX";
    ASSERT_TRUE(v.test.run_until(
        [&] {
            v.redraw();
            return w.find(row).has_value();
        },
        120s))
        << "the message was never listed";
    ASSERT_TRUE(w.click(row));
    ASSERT_TRUE(v.test.run_until(
        [&] {
            v.redraw();
            return !text_of("reading-partial").empty();
        },
        120s))
        << "the pane shows " << text_of("reading-pane");
    EXPECT_EQ(text_of("reading-partial"), "Zpráva nedorazila celá: ze serveru přišlo jen " +
                                              durad_ui::chips::size(*cut.sent_up_to) + " z " +
                                              durad_ui::chips::size(cut.raw.size()) +
                                              ". Příloha „faktura.pdf“ nedorazila celá.");
    EXPECT_NE(text_of("body-7:4:INBOX").find("Dobrý den, v příloze je faktura."), std::string::npos)
        << text_of("body-7:4:INBOX");
    EXPECT_EQ(text_of("att-7:4:INBOX-0-size"), "nedorazila celá");
}

} // namespace
