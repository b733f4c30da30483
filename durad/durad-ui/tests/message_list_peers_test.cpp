// The message list over real servers on loopback: a Dovecot mailbox whose
// messages arrived today, yesterday, this week, last week and last year,
// and the test JMAP server as a second account; the folder's sections and
// times, the server's unread page, the flagged filter, and a search over
// every account's cache.
#include <gtest/gtest.h>
#include "core_base/env.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>

#include "core_mail/account.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/messages.hpp"
#include "durad_ui/window.hpp"
#include "http/tls_testing.hpp"
#include "kit/kit.hpp"
#include "mail_fixture.hpp"
#include "test_ca.hpp"
#include "test_mail/dovecot.hpp"
#include "test_mail/jmap.hpp"
#include "test_peer/deadline.hpp"

namespace {

using namespace std::chrono_literals;
using durad_ui::messages::MessageList;

using mail_fixture::Given;

// The clock is handed over as a plain function, which cannot capture, so the time it returns has
// to live outside the fixture.
core_base::time::TimePoint list_peers_now;
core_base::time::TimePoint list_peers_clock() { return list_peers_now; }

// A window root that draws the fixture's own list. Both hold the same entity, so what a test
// changes directly shows in the window, and what the wheel loads can be read from the list.
struct PeersListRoot {
    gui::Entity<MessageList> list;
    gui::AnyElement render(gui::Window&, gui::Context<PeersListRoot>&) { return gui::view(list); }
};

// Runs the app, both servers and one list that the tests drive through with() and wait on through
// until(). Accounts connect for real, so a test first creates one, waits for it in inbox(), and
// only then opens a folder.
class MessageListPeers : public ::testing::Test {
protected:
    MessageListPeers() : dovecot_(mail_test_ca()), jmap_(mail_test_ca()) {
        // Sections and times are worked out in local time, so the zone has to be in force before
        // the first date is shown. Changing the variable alone is not enough: tzset() makes the C
        // library read it.
        core_base::env::set("TZ", "Europe/Prague");
        ::tzset();
        // Thursday 17 December 2026, noon.
        list_peers_now = *core_base::time::parse_rfc3339("2026-12-17T12:00:00+01:00");
        durad_ui::messages::set_clock(&list_peers_clock);
        kit::init(m_.app());
    }
    // The clock is shared by the whole process. Taking it back keeps this fixed noon out of tests
    // that run afterwards.
    ~MessageListPeers() override { durad_ui::messages::set_clock(nullptr); }

    // A message put into the inbox with its arrival time and flags.
    void append(const std::string& subject, const std::string& internal_date, const std::string& flags) {
        // The text passes through two languages: a doubled backslash here is a single one in the
        // Python source, and Python turns it into the real line break. Subject, date and flags are
        // pasted in as they are, so a quote in one of them would break the script.
        const std::string script = "msg = ('From: Petr <petr@example.org>\\r\\nTo: olga@example.org\\r\\nSubject: " +
                                   subject + "\\r\\n\\r\\nText zpravy " + subject + "\\r\\n')\n"
                                   "t, d = imap.append('INBOX', '" + flags + "', '\"" + internal_date +
                                   "\"', msg.encode())\nprint(t)\n";
        auto out = dovecot_.python("olga", script);
        // A failed assertion leaves only this function, not the test that called it, so callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(out && out->find("OK") != std::string::npos) << dovecot_.why() << out.value_or("");
    }

    gui::Entity<durad_ui::account::Account> account(std::string id, core_mail::account::Grant grant) {
        auto credentials = std::make_shared<Given>(std::move(grant));
        // Both accounts write into the one cache of the fixture, under their own ids. That is what
        // lets a single search find mail of both.
        return m_.app().new_entity<durad_ui::account::Account>([&](gui::Context<durad_ui::account::Account>& cx) {
            return durad_ui::account::Account::create(id, id, credentials, m_.cache, cx);
        });
    }
    core_mail::account::Grant imap_grant() const {
        core_mail::account::Settings s;
        s.address = "olga@example.org";
        s.name = "Olga";
        s.imap = {"localhost", dovecot_.tls_port(), core_mail::account::Security::Tls, "olga"};
        // No test here sends mail, so the SMTP entry simply repeats the IMAP port.
        s.smtp = {"localhost", dovecot_.tls_port(), core_mail::account::Security::Tls, "olga"};
        return {core_mail::account::Endpoint::imap(s), core_mail::jmap::Auth::basic("olga", "heslo"), std::nullopt};
    }
    core_mail::account::Grant jmap_grant() const {
        return {core_mail::account::Endpoint::jmap(jmap_.endpoint()),
                core_mail::jmap::Auth::basic(test_mail::JmapServer::kUser, test_mail::JmapServer::kPassword),
                std::nullopt};
    }
    // Waits until the account has a backend, then picks the folder by its role and not by its
    // name, which differs between servers. The result is empty when no folder has the role, so
    // callers assert it before use.
    std::optional<core_mail::mail::Mailbox> inbox(const gui::Entity<durad_ui::account::Account>& a) {
        EXPECT_TRUE(m_.test.run_until([&] { return a.read(m_.app()).backend.has_value(); }, test_peer::time_left())) << "connected";
        for (const auto& box : a.read(m_.app()).mailboxes)
            if (box.role == "inbox")
                return box;
        return std::nullopt;
    }
    const MessageList& l() { return list_.read(m_.app()); }
    template <class F> void with(F&& f) {
        list_.update(m_.app(), [&](MessageList& x, gui::Context<MessageList>& cx) { f(x, cx); });
    }
    // The condition is asked only once loading has ended, so it is not met by rows left from
    // before a load still under way. Call it after with() has started the work.
    template <class P> void until(P done) {
        EXPECT_TRUE(m_.test.run_until([&] { return !l().loading && done(l()); }, test_peer::time_left()));
    }
    // One text per row, subject and shown time, such as "Dnesni 9:30", so a single comparison
    // covers order, filtering and time format.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (const auto& r : l().rows)
            out.push_back(r.subject.value_or("") + " " + durad_ui::messages::when(r.received_at));
        return out;
    }

    mail_fixture::Mail m_;
    test_mail::Dovecot dovecot_;
    test_mail::JmapServer jmap_;
    gui::Entity<MessageList> list_ =
        m_.app().new_entity<MessageList>([](gui::Context<MessageList>&) { return MessageList{}; });
};

TEST_F(MessageListPeers, SectionsFiltersAndSearchOverTwoAccounts) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    // Flags are written with four backslashes: Python receives two and the server one, as in
    // \Flagged.
    ASSERT_NO_FATAL_FAILURE(append("Dnesni", "17-Dec-2026 09:30:00 +0100", "\\\\Flagged"));
    ASSERT_NO_FATAL_FAILURE(append("Vcerejsi", "16-Dec-2026 18:00:00 +0100", "\\\\Seen"));
    // Ten past midnight on Monday in Prague is still Sunday 23:10 in UTC. The row lands under
    // "Pondělí" only if days are counted in local time.
    ASSERT_NO_FATAL_FAILURE(append("Pondelni", "14-Dec-2026 00:10:00 +0100", ""));
    ASSERT_NO_FATAL_FAILURE(append("Minuly", "09-Dec-2026 10:00:00 +0100", "\\\\Seen \\\\Flagged"));
    // The date lies in summer time, hence the offset of two hours, and in another year, hence the
    // year in its shown time.
    ASSERT_NO_FATAL_FAILURE(append("Lonsky porada", "01-Jun-2025 08:00:00 +0200", "\\\\Seen"));
    // The JMAP time is in UTC: 8:15 there is 9:15 in Prague, the time expected for this row below.
    jmap_.deliver({"inbox", "Porada tymu", "eva@example.test", "zitra v devet", "2026-12-17T08:15:00Z"});

    auto imap = account("imap-olga", imap_grant());
    auto team = account("jmap-jana", jmap_grant());
    const auto imap_inbox = inbox(imap);
    const auto jmap_inbox = inbox(team);
    ASSERT_TRUE(imap_inbox && jmap_inbox);

    // The folder road: the server's page replaces the cache's, in sections.
    with([&](MessageList& x, auto& cx) { x.open(imap, *imap_inbox, cx); });
    // The total is the sign waited for, since rows from the cache may be shown before the server
    // has answered.
    until([](const MessageList& x) { return x.total.has_value(); });
    // The format depends on the age: today gives the time, the rest of this week the weekday and
    // date, last week the date, and an older year the date with its year.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Dnesni 9:30", "Vcerejsi st 16. 12.", "Pondelni po 14. 12.",
                                                 "Minuly 9. 12.", "Lonsky porada 1. 6. 2025"}));
    std::vector<std::string> names;
    for (const auto& s : l().sections)
        names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Dnes", "Včera", "Pondělí", "Minulý týden", "Starší"}));
    EXPECT_EQ(l().total, 5u);

    // Unread only: the server's unread page, newest first.
    with([&](MessageList& x, auto& cx) { x.set_unread_only(true, cx); });
    until([](const MessageList& x) { return !x.rows.empty(); });
    // Of the five messages only "Dnesni" and "Pondelni" were stored without \Seen. The total
    // follows the filter and counts these two, not the folder.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Dnesni 9:30", "Pondelni po 14. 12."}));
    EXPECT_EQ(l().total, 2u);

    // Flagged only keeps the flagged rows of the newest page.
    with([&](MessageList& x, auto& cx) {
        // Both filters change in one update. With unread still on, "Minuly" would be missing,
        // because it is flagged but already read.
        x.set_unread_only(false, cx);
        x.set_flagged_only(true, cx);
    });
    until([](const MessageList& x) { return x.total.has_value() && !x.rows.empty(); });
    EXPECT_EQ(rows(), (std::vector<std::string>{"Dnesni 9:30", "Minuly 9. 12."}));

    // The second account's inbox, fetched into the cache as it is shown.
    with([&](MessageList& x, auto& cx) {
        // The flagged filter must be off before the other inbox opens, since its only message has
        // no flag and would be hidden.
        x.set_flagged_only(false, cx);
        x.open(team, *jmap_inbox, cx);
    });
    until([](const MessageList& x) { return x.total.has_value(); });
    EXPECT_EQ(rows(), (std::vector<std::string>{"Porada tymu 9:15"}));

    // A search over every account: the hits of both, each with its owner
    // (the search rows are written just after the entries, so ask until
    // both are in).
    with([&](MessageList& x, auto& cx) { x.set_everywhere(true, cx); });
    bool both = false;
    // Tries at most 50 times with a pause of 100 ms, so about five seconds of pauses, before the
    // assertion below reports what was found.
    for (int i = 0; i < 50 && !both; ++i) {
        with([&](MessageList& x, auto& cx) {
            // The query is cleared first, so that the same word is asked anew in each round.
            x.search(std::nullopt, cx);
            x.search(std::string("porada"), cx);
        });
        // Waits for the end of loading only. An early round may find one hit or none, which is no
        // failure yet.
        until([](const MessageList&) { return true; });
        both = l().rows.size() == 2;
        // This is real time, not the test clock, as the cache needs it to finish writing its
        // search rows.
        if (!both)
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(both) << rows().size() << (rows().empty() ? "" : rows().front());
    std::set<std::string> owners;
    for (const auto& r : l().rows)
        owners.insert(*l().owner(r.id));
    EXPECT_EQ(owners, (std::set<std::string>{"imap-olga", "jmap-jana"}));
    EXPECT_EQ(l().total, 2u);

    // In this folder only: the hit of the shown inbox alone.
    with([&](MessageList& x, auto& cx) { x.set_everywhere(false, cx); });
    until([](const MessageList& x) { return x.total.has_value(); });
    EXPECT_EQ(rows(), (std::vector<std::string>{"Porada tymu 9:15"}));
}

// Two old messages that only the server holds, one about a "Výpadek" and
// one about a "Vypadek": a search with the diacritics finds both, one
// without them finds what the server finds as typed and says so.
TEST_F(MessageListPeers, TheServerIsSearchedWithAndWithoutDiacritics) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    // The first subject is an encoded word: =C3=BD is the letter ý in UTF-8 and the underscore a
    // space, so it reads "Výpadek proudu". Both old messages are from 1 December and sixty newer
    // ones from 10 December, which fill the first page of 60 by themselves.
    auto filled = dovecot_.python(
        "olga", "def put(subject, day, n):\n"
                "    m = ('From: Petr <petr@example.org>\\r\\nTo: olga@example.org\\r\\n'\n"
                "         'Subject: %s\\r\\n\\r\\ntext %d\\r\\n' % (subject, n)).encode()\n"
                "    imap.append('INBOX', None, '\"%02d-Dec-2026 08:%02d:00 +0100\"' % (day, n % 60), m)\n"
                "put('=?utf-8?q?V=C3=BDpadek_proudu?=', 1, 0)\n"
                "put('Vypadek site', 1, 1)\n"
                "for i in range(60):\n"
                "    put('novejsi %d' % i, 10, i)\n"
                "print('ok')\n");
    ASSERT_TRUE(filled && *filled == "ok\n") << dovecot_.why() << filled.value_or("");
    auto imap = account("imap-olga", imap_grant());
    const auto box = inbox(imap);
    ASSERT_TRUE(box);
    auto w = m_.test.open_window<PeersListRoot>({420, 600}, [&](gui::Window&, gui::Context<PeersListRoot>&) {
        return PeersListRoot{list_};
    });
    with([&](MessageList& x, auto& cx) { x.open(imap, *box, cx); });
    until([](const MessageList& x) { return x.total.has_value(); });
    ASSERT_EQ(l().rows.size(), 60u) << "the two old ones are not cached";

    // A set, because the test asks which messages were found and not in what order.
    const auto subjects = [&] {
        std::set<std::string> out;
        for (const auto& r : l().rows)
            out.insert(r.subject.value_or(""));
        return out;
    };
    with([&](MessageList& x, auto& cx) { x.search(std::string("Výpadek"), cx); });
    // A search has two parts, and the server's can end after the local one, so the end of loading
    // alone is not enough here.
    until([](const MessageList& x) { return !x.server_pending; });
    EXPECT_EQ(subjects(), (std::set<std::string>{"Výpadek proudu", "Vypadek site"}));
    // The window is looked up as last drawn, so it has to be drawn before the notice can be found
    // or found absent.
    w.draw();
    EXPECT_FALSE(w.find("message-list-scope"));

    with([&](MessageList& x, auto& cx) { x.search(std::string("vypadek"), cx); });
    until([](const MessageList& x) { return !x.server_pending; });
    // The server ignores case, as "vypadek" finds "Vypadek", but not the accent, so "Výpadek
    // proudu" is left out. That gap is what the notice below tells the user.
    EXPECT_EQ(subjects(), (std::set<std::string>{"Vypadek site"}));
    w.draw();
    EXPECT_EQ(w.text("message-list-scope"),
              "Pošta uložená jen na serveru byla prohledána přesně tak, jak je text napsaný.");
}

// A folder of 400 messages at Dovecot, one a minute: the session caches
// the newest 200, the wheel reads the rest page by page from the server
// into the cache, and the oldest message comes into view at the end.
TEST_F(MessageListPeers, TheWheelReadsAFolderFromTheServerToItsOldest) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    constexpr int kMessages = 400;
    // The commands are written by hand and sent 100 at a time, which is far quicker than one round
    // trip per message. The plus in {%d+} marks a literal that needs no go-ahead from the server.
    // After each batch the script reads replies up to the tag of its last command, P99, P199, P299
    // and P399, and at the end prints how many messages the inbox holds.
    auto filled = dovecot_.python(
        "olga", "import time\n"
                "start = time.mktime((2026, 12, 1, 8, 0, 0, 0, 0, -1))\n"
                "parts = []\n"
                "for i in range(" + std::to_string(kMessages) + "):\n"
                "    m = ('From: Petr <petr@example.org>\\r\\nTo: olga@example.org\\r\\n'\n"
                "         'Subject: zprava %03d\\r\\n\\r\\ntext %d\\r\\n' % (i, i)).encode()\n"
                "    when = imaplib.Time2Internaldate(start + 60 * i)\n"
                "    parts.append(b'P%d APPEND INBOX %s {%d+}\\r\\n' % (i, when.encode(), len(m)) + m + b'\\r\\n')\n"
                "for at in range(0, len(parts), 100):\n"
                "    batch = parts[at:at + 100]\n"
                "    imap.send(b''.join(batch))\n"
                "    last = b'P%d ' % (at + len(batch) - 1)\n"
                "    while not imap.readline().startswith(last):\n"
                "        pass\n"
                "imap.select('INBOX')\n"
                "print(len(imap.uid('SEARCH', 'ALL')[1][0].split()))\n");
    ASSERT_TRUE(filled) << dovecot_.why();
    ASSERT_EQ(*filled, std::to_string(kMessages) + "\n");
    auto imap = account("imap-olga", imap_grant());
    const auto box = inbox(imap);
    ASSERT_TRUE(box);
    auto w = m_.test.open_window<PeersListRoot>({420, 600}, [&](gui::Window&, gui::Context<PeersListRoot>&) {
        return PeersListRoot{list_};
    });
    with([&](MessageList& x, auto& cx) { x.open(imap, *box, cx); });
    until([](const MessageList& x) { return x.total.has_value(); });
    ASSERT_EQ(l().total, std::uint64_t(kMessages));
    // The list starts with one page of 60 although the total already tells of 400.
    ASSERT_EQ(l().rows.size(), 60u);

    // A search of the folder reaches a message the cache does not hold yet.
    with([&](MessageList& x, auto& cx) { x.search(std::string("zprava 005"), cx); });
    until([](const MessageList& x) { return !x.rows.empty(); });
    ASSERT_EQ(l().rows.size(), 1u);
    EXPECT_EQ(l().rows[0].subject, "zprava 005");
    EXPECT_EQ(l().owner(l().rows[0].id), "imap-olga");
    EXPECT_FALSE(l().cache_only);
    w.draw();
    EXPECT_EQ(w.text("message-list-scope"),
              "Pošta uložená jen na serveru byla prohledána přesně tak, jak je text napsaný.");
    with([&](MessageList& x, auto& cx) { x.search(std::nullopt, cx); });
    // The first page has to be back before scrolling starts, since the loop below reads the last
    // row's id and an empty list has none.
    until([](const MessageList& x) { return x.rows.size() == 60; });

    // Stops when all 400 rows are loaded and the last one is drawn. Loading alone does not show
    // that the user can reach it. The limit of 200 rounds ends the loop if the paging gets stuck.
    for (int i = 0; i < 200 && !(w.find("who-" + l().rows.back().id) && l().rows.size() == kMessages); ++i) {
        w.scroll({200, 300}, {0, -3000});
        // A page read sets its own mark, which until() does not look at. Waiting for it here lets
        // each page land before the next turn of the wheel, and the draw afterwards renews what
        // the loop's condition looks up.
        EXPECT_TRUE(m_.test.run_until([&] { return !l().paging; }, test_peer::time_left()));
        m_.test.run_until_parked();
        w.draw();
    }
    ASSERT_EQ(l().rows.size(), std::size_t(kMessages));
    EXPECT_EQ(l().rows.back().subject, "zprava 000");
    EXPECT_EQ(l().rows.front().subject, "zprava 399");
    EXPECT_TRUE(w.find("who-" + l().rows.back().id)) << "the oldest is not in view";
    // A count of 400 could also come from pages that overlap and leave others out. Distinct ids
    // rule that out.
    std::set<std::string> distinct;
    for (const auto& r : l().rows)
        distinct.insert(r.id);
    EXPECT_EQ(distinct.size(), std::size_t(kMessages));
    // The limit of 1000 is well above 400, so the count is not cut off by the query itself.
    auto cached = m_.cache.page("imap-olga", box->id, 0, 1000);
    ASSERT_TRUE(cached.ok());
    EXPECT_EQ(cached->size(), std::size_t(kMessages)) << "the pages were not kept";
}

// A message read in a folder other than the inbox: the server tells
// nothing of it by itself (its push watches the inbox), yet the folder's
// unread count follows at once.
TEST_F(MessageListPeers, ReadingInAnotherFolderBringsItsUnreadCount) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    // The folder and its one unread message exist before the account connects, so they are in the
    // first list of folders it fetches.
    ASSERT_TRUE(dovecot_.python("olga", "imap.create('Projekt')\n"
                                        "msg = 'From: Petr <petr@example.org>\\r\\nSubject: Plan\\r\\n\\r\\nText\\r\\n'\n"
                                        "imap.append('Projekt', None, None, msg.encode())\n"))
        << dovecot_.why();
    auto imap = account("imap-olga", imap_grant());
    ASSERT_TRUE(inbox(imap));
    // Empty when the folder is not listed, which is kept apart from a count of zero, so the wait
    // below cannot end because the folder vanished.
    const auto unread = [&]() -> std::optional<std::uint64_t> {
        for (const auto& b : imap.read(m_.app()).mailboxes)
            if (b.id == "Projekt")
                return b.unread_emails;
        return std::nullopt;
    };
    ASSERT_EQ(unread(), 1u);
    // The result of the search is dereferenced unchecked; the assertion above has proved that the
    // folder is there. The folder is copied, so later changes to the account's list do not touch
    // it.
    auto projekt = *std::find_if(imap.read(m_.app()).mailboxes.begin(), imap.read(m_.app()).mailboxes.end(),
                                 [](const core_mail::mail::Mailbox& b) { return b.id == "Projekt"; });
    auto mw = m_.mail_window({imap});
    mw.update(m_.app(), [&](durad_ui::window::MailWindow& w, durad_ui::window::MailWindow::Cx& cx) {
        w.open_folder(imap, projekt, cx);
    });
    const auto shown = [&] { return mw.read(m_.app()).list.read(m_.app()).rows.size(); };
    ASSERT_TRUE(m_.test.run_until([&] { return shown() == 1; }, test_peer::time_left()));
    mw.update(m_.app(), [&](durad_ui::window::MailWindow& w, durad_ui::window::MailWindow::Cx& cx) {
        // Selecting alone opens nothing. The message is read only when open_selected() runs, and
        // that takes the row from the selection, so the order matters.
        w.list.update(cx.app, [](MessageList& x, gui::Context<MessageList>&) { x.selected = 0; });
        w.open_selected(cx);
    });
    EXPECT_TRUE(m_.test.run_until([&] { return unread() == 0u; }, test_peer::time_left())) << "the count stayed " << unread().value_or(99);
    // The count could have been lowered in the account alone. The folder as the server holds it
    // must carry the flag as well.
    EXPECT_NE(dovecot_.held("olga", "Projekt").find("FLAGS (\\Seen)"), std::string::npos)
        << dovecot_.held("olga", "Projekt");
}

// The same over JMAP: 150 messages of the test JMAP server's inbox, read
// to the oldest by the wheel through the server's query positions.
TEST_F(MessageListPeers, TheWheelReadsAJmapInboxToItsOldest) {
    for (int i = 0; i < 150; ++i) {
        char at[32];
        // Times rise with the number, so the list's order can be told from the subjects: sixty
        // messages a day, ten an hour, five minutes apart. Number 0 is 1 December 8:00, 59 is
        // 13:45 that day, 60 is 2 December 8:00 and 149 is 3 December 10:45.
        std::snprintf(at, sizeof at, "2026-12-%02dT%02d:%02d:00Z", 1 + i / 60, 8 + (i % 60) / 10, (i % 10) * 5);
        char subject[32];
        std::snprintf(subject, sizeof subject, "zprava %03d", i);
        jmap_.deliver({"inbox", subject, "eva@example.test", "text", at});
    }
    auto team = account("jmap-jana", jmap_grant());
    const auto box = inbox(team);
    ASSERT_TRUE(box);
    auto w = m_.test.open_window<PeersListRoot>({420, 600}, [&](gui::Window&, gui::Context<PeersListRoot>&) {
        return PeersListRoot{list_};
    });
    with([&](MessageList& x, auto& cx) { x.open(team, *box, cx); });
    until([](const MessageList& x) { return x.total.has_value(); });
    ASSERT_EQ(l().total, 150u);
    // Ends as soon as the 150 rows are loaded; whether the last one is in view is not asked here.
    // The limit of 100 rounds keeps a stuck paging from looping on, and the assertion after the
    // loop then fails.
    for (int i = 0; i < 100 && l().rows.size() < 150; ++i) {
        w.scroll({200, 300}, {0, -3000});
        EXPECT_TRUE(m_.test.run_until([&] { return !l().paging; }, test_peer::time_left()));
        m_.test.run_until_parked();
        w.draw();
    }
    ASSERT_EQ(l().rows.size(), 150u);
    // Number 149 has the latest time and 0 the earliest, so the two ends show that the pages were
    // joined newest first.
    EXPECT_EQ(l().rows.front().subject, "zprava 149");
    EXPECT_EQ(l().rows.back().subject, "zprava 000");
}

} // namespace

