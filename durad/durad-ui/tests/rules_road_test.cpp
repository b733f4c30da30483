// A rule made in the rules dialog, applied by the account's session to the
// next message at a real Dovecot on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <kit/dialog.hpp>

#include "core_mail/account.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/rules.hpp"
#include "test_ca.hpp"
#include "test_mail/dovecot.hpp"
#include "test_peer/deadline.hpp"
#include "views_fixture.hpp"

namespace {

using namespace std::chrono_literals;

using mail_fixture::Given;
using views_fixture::ViewsFixture;

TEST(RulesRoad, PetrsNextMessageGoesToItsFolder) {
    test_mail::Dovecot dovecot(mail_test_ca());
    ASSERT_TRUE(dovecot.running()) << dovecot.why();
    // Runs a Python script against the server as olga and hands back what it printed. A script
    // that fails marks the test failed but yields an empty text, so the comparisons after it still
    // run.
    auto imap = [&](const std::string& script) {
        auto out = dovecot.python("olga", script);
        EXPECT_TRUE(out.has_value()) << dovecot.why();
        return out.value_or("");
    };
    const std::string append = "msg = ('From: {from}\\r\\nTo: olga@example.org\\r\\nSubject: {subject}\\r\\n\\r\\nText\\r\\n')\n"
                               "print(imap.append('INBOX', '', None, msg.encode())[0])\n";
    auto mail = [&](const std::string& from, const std::string& subject) {
        // Each replace covers the placeholder with its braces: 6 characters for {from}, 9 for
        // {subject}.
        std::string s = append;
        s.replace(s.find("{from}"), 6, from);
        s.replace(s.find("{subject}"), 9, subject);
        EXPECT_EQ(imap(s), "OK\n");
    };
    // The subjects in a folder, in order.
    auto subjects = [&](const std::string& folder) {
        // One line per message, such as "Subject: Stara". BODY.PEEK reads the header without
        // setting the Seen flag, so looking does not change the mailbox under test.
        return imap("imap.select('" + folder + "')\n"
                    "t, d = imap.search(None, 'ALL')\n"
                    "for n in d[0].split():\n"
                    "    t, m = imap.fetch(n, '(BODY.PEEK[HEADER.FIELDS (SUBJECT)])')\n"
                    "    print(m[0][1].decode().strip())\n");
    };
    // Created before the account connects, so that the folder is in the mailbox list the rules
    // dialog offers.
    EXPECT_EQ(imap("print(imap.create('Projekty')[0])\n"), "OK\n");
    mail("Petr <petr@example.org>", "Stara");

    ViewsFixture v;
    core_mail::account::Settings s;
    s.address = "olga@example.org";
    s.name = "Olga";
    s.imap = {"localhost", dovecot.tls_port(), core_mail::account::Security::Tls, "olga"};
    // Nothing is sent in this test; the SMTP half only completes the settings.
    s.smtp = s.imap;
    auto credentials = std::make_shared<Given>(core_mail::account::Grant{
        core_mail::account::Endpoint::imap(s), core_mail::jmap::Auth::basic("olga", "heslo"), std::nullopt});
    auto a = v.app().new_entity<durad_ui::account::Account>([&](gui::Context<durad_ui::account::Account>& cx) {
        return durad_ui::account::Account::create("imap-olga", "Olga", credentials, v.cache, cx);
    });
    // The folder's place in the account's own mailbox list, empty until the list has arrived. The
    // same number ends the id of its item in the dialog's folder menu.
    const auto folder_index = [&]() -> std::optional<std::size_t> {
        const auto& boxes = a.read(v.app()).mailboxes;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].name == "Projekty")
                return i;
        return std::nullopt;
    };
    ASSERT_TRUE(v.test.run_until([&] { return a.read(v.app()).backend && folder_index(); }, test_peer::time_left()));
    auto& w = v.show({a});
    // The inbox shown, and a pass of the session over it: the message there
    // has met the rules (none yet).
    const auto ruled = [&] {
        // The session may be writing to the same database, so the shell waits up to 2000 ms for a
        // lock instead of failing at once.
        return test_peer::sqlite_shell(v.dir.path() / "durad.db", ".timeout 2000\nSELECT COUNT(*) FROM ruled;");
    };
    // The condition is never true, so each run_until just keeps the event loop going for 200 ms:
    // up to 100 rounds, about 20 seconds.
    for (int i = 0; i < 100 && ruled() != "1\n"; ++i) {
        a.read(v.app()).synchronise();
        v.test.run_until([] { return false; }, 200ms);
    }
    // Must hold before the rule exists. Otherwise Stara, also from Petr, could meet the rule later
    // and leave the inbox.
    ASSERT_EQ(ruled(), "1\n");

    // "od: petr" → Projekty, made and kept in the dialog.
    durad_ui::rules::open_rules(w.window(), v.app(), a);
    v.test.run_until([] { return false; }, 200ms);
    v.redraw();
    v.press("rule-new");
    ASSERT_TRUE(w.click("rule-text"));
    w.type_text("petr");
    v.redraw();
    v.press("rule-folder");
    v.press("rule-folder-menu-item-" + std::to_string(*folder_index()));
    EXPECT_EQ(w.text("rule-folder"), "Projekty");
    v.press("rule-finish");
    v.press("rules-ok");
    // The rule has to be in the cache before the next messages are delivered.
    ASSERT_TRUE(v.test.run_until([&] { return v.cache.rules("imap-olga").value().size() == 1; }, test_peer::time_left()));

    // Petr's next message goes to Projekty; Eva's stays, and so does the
    // one that was there before the rule.
    mail("Eva <eva@example.org>", "Porada");
    mail("Petr Maly <petr@example.org>", "Nova zakazka");
    bool filed = false;
    for (int i = 0; i < 100 && !filed; ++i) {
        a.read(v.app()).synchronise();
        v.test.run_until([] { return false; }, 200ms);
        // The whole listing is compared, so a second message filed there by mistake keeps this
        // false.
        filed = subjects("Projekty") == "Subject: Nova zakazka\n";
    }
    EXPECT_TRUE(filed) << subjects("Projekty");
    EXPECT_EQ(subjects("INBOX"), "Subject: Stara\nSubject: Porada\n");
}

} // namespace
