// The mail engine driven as the mail window drives it, against real peers on
// loopback (Dovecot with aiosmtpd, the test JMAP server behind the team
// server's mail token), each behind a relay the test can cut: accounts are
// added and opened, the list's refresh fills the inbox, pushed mail reaches
// the cache, a rule files a sender's mail; then everything in memory goes and
// the app starts again from disk with the network cut, queues a message,
// and sends it once the network is back; the search finds mail by a word of
// its body as the sqlite3 shell does.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>

#include "core_base/credentials.hpp"
#include "core_base/text.hpp"
#include "core_clients/native.hpp"
#include "core_clients/sign_in.hpp"
#include "core_mail/actions.hpp"
#include "core_mail/outbox.hpp"
#include "core_mail/account.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/html.hpp"
#include "core_mail/itip.hpp"
#include "core_mail/people.hpp"
#include "core_mail/rules.hpp"
#include "core_mail/session.hpp"
#include "durad_ui/compose.hpp"
#include "durad_ui/messages.hpp"
#include "durad_ui/reading.hpp"
#include "durad_ui/runtime.hpp"
#include "durad_ui/sign_in.hpp"
#include "durad_ui/window.hpp"
#include "gui/headless.hpp"
#include "http/client.hpp"
#include "http/tls_config.hpp"
#include "http/tls_testing.hpp"
#include "jsonkit/write.hpp"
#include "test_mail/dovecot.hpp"
#include "test_mail/jmap.hpp"
#include "test_mail/smtpd.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/relay.hpp"
#include "test_peer/support.hpp"
#include "test_ca.hpp"
#include "test_team/team_server.hpp"

namespace {

using namespace std::chrono_literals;
using namespace core_mail;
using session::Event;
using session::Status;

constexpr const char* kService = "sevo-durad";

// What the sqlite3 shell prints for a query on the cache's file.
std::string shell(const std::filesystem::path& db, const std::string& query) {
    return test_peer::sqlite_shell(db, ".timeout 2000\n" + query);
}

std::string kind(const Event& e) {
    struct V {
        std::string operator()(const session::event::Mailboxes&) const { return "Mailboxes"; }
        std::string operator()(const Status& s) const {
            switch (s.kind) {
            case Status::Kind::Connecting: return "Connecting";
            case Status::Kind::Ready: return "Ready";
            case Status::Kind::Trouble: return "Trouble";
            }
            return "?";
        }
        std::string operator()(const session::event::Connected&) const { return "Connected"; }
        std::string operator()(const session::event::Synced&) const { return "Synced"; }
        std::string operator()(const session::event::Outbox& o) const { return "Outbox " + std::to_string(o.count); }
    };
    return std::visit(V{}, e);
}

// One account as the window holds it: its session, its events as they came,
// and what its last Connected event gave.
struct Opened {
    std::string id;
    std::optional<session::Session> session;
    std::optional<session::Events> events;
    std::vector<Event> seen;
    std::optional<session::event::Connected> connected;

    // Reads events until one satisfies `want` (counting only those read from
    // now on); false at the time limit.
    template <class P> bool until(P want, std::chrono::milliseconds limit = 30s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            auto e = events->next_for(100ms);
            if (!e)
                continue;
            if (auto* c = std::get_if<session::event::Connected>(&*e))
                connected = *c;
            seen.push_back(*e);
            if (want(seen.back()))
                return true;
        }
        return false;
    }
    bool until_kind(const std::string& k, std::chrono::milliseconds limit = 30s) {
        return until([&](const Event& e) { return kind(e) == k; }, limit);
    }
    // What came, with the troubles' texts, for a failure's message.
    std::string told() const {
        std::string out;
        for (const Event& e : seen) {
            out += kind(e);
            if (auto* s = std::get_if<Status>(&e); s && s->trouble)
                out += " (" + s->trouble->text() + ")";
            if (auto* s = std::get_if<session::event::Synced>(&e))
                out += std::string(s->outcome.emails_changed ? " (emails)" : "") + (s->outcome.emails_reset ? " (reset)" : "");
            out += "; ";
        }
        return out;
    }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const Event& e : seen)
            out.push_back(kind(e));
        return out;
    }
    std::string mailbox(const std::string& role) const {
        for (const mail::Mailbox& m : connected->mailboxes)
            if (m.role == role)
                return m.id;
        return {};
    }
};

template <class T> T await(gui::TestApp& test, const durad_ui::runtime::Join<T>& join) {
    std::optional<durad_ui::runtime::Outcome<T>> got;
    auto task = durad_ui::runtime::run<T>(test.app(), join,
                                          [&](durad_ui::runtime::Outcome<T> o, gui::App&) { got.emplace(std::move(o)); });
    EXPECT_TRUE(test.run_until([&] { return got.has_value(); }, test_peer::time_left()));
    EXPECT_TRUE(got && got->ok()) << (got && !got->ok() ? got->error() : std::string("no outcome"));
    if constexpr (!std::is_void_v<T>)
        return std::move(**got);
}

class MailRoad : public ::testing::Test {
protected:
    MailRoad()
        : dovecot_(mail_test_ca()), smtpd_(mail_test_ca()), jmap_(mail_test_ca()), imap_relay_(dovecot_.tls_port()),
          smtp_relay_(smtpd_.starttls_port()), jmap_relay_(port_of(jmap_.endpoint())) {
        // Pings keep the event stream moving, as the server's own test of
        // the listener does.
        jmap_.ping_every(100ms);
        jmap_.advertise("https://localhost:" + std::to_string(jmap_relay_.port()));
        team_.set_mail("https://localhost:" + std::to_string(jmap_relay_.port()));
        jmap_.accept_bearer([team = &team_](const std::string& token) {
            auto tokens = team->mail_tokens();
            return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
        });
    }

    static std::uint16_t port_of(const std::string& address) {
        return static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
    }

    account::Saved imap_saved() const {
        account::Settings s;
        s.address = "jana@example.org";
        s.name = "Jana";
        s.imap = {"localhost", imap_relay_.port(), account::Security::Tls, "jana"};
        s.smtp = {"localhost", smtp_relay_.port(), account::Security::StartTls, "jana"};
        auto endpoint = account::Endpoint::imap(s);
        return {account::mailbox_key("Jana@Example.org", endpoint), "", "Jana@Example.org",
                account::Mailbox{endpoint, "jana"}};
    }
    account::Saved team_saved() const { return {team_.base_url(), team_.base_url(), "Jana", std::nullopt}; }

    // The password and the team-server sign-in in the keyring, and gone again.
    void sign_in() {
        const std::string password = "heslo";
        ASSERT_TRUE(core_base::credentials::put(kService, imap_saved().server,
                                                std::span(reinterpret_cast<const std::uint8_t*>(password.data()),
                                                          password.size()))
                        .ok());
        ASSERT_TRUE(core_clients::native::save(kService, team_saved().server, {team_.issue_ticket(), "Jana"}));
    }
    void sign_out() {
        (void)core_base::credentials::remove(kService, imap_saved().server);
        (void)core_base::credentials::remove(kService, team_saved().server);
    }

    void cut() {
        imap_relay_.cut();
        smtp_relay_.cut();
        jmap_relay_.cut();
    }
    void restore() {
        imap_relay_.restore();
        smtp_relay_.restore();
        jmap_relay_.restore();
    }

    std::unique_ptr<Opened> open(const account::Saved& saved, const cache::Cache& c) {
        auto o = std::make_unique<Opened>();
        o->id = saved.server;
        auto [s, e] = session::Session::start(saved.server, saved.label(), c, saved.credentials(kService));
        o->session.emplace(std::move(s));
        o->events.emplace(std::move(e));
        return o;
    }

    // Both accounts opened on the cache until they are ready, and each
    // inbox's list refreshed, where `entries` messages wait.
    void open_both(gui::TestApp& test, durad_ui::runtime::Runtime& rt, const cache::Cache& c, std::size_t entries,
                   std::unique_ptr<Opened>& imap, std::unique_ptr<Opened>& team) {
        imap = open(imap_saved(), c);
        team = open(team_saved(), c);
        for (Opened* o : {imap.get(), team.get()}) {
            ASSERT_TRUE(o->until_kind("Ready")) << o->id;
            auto page = await(test, durad_ui::messages::refresh_task(rt, o->connected->backend, c, o->id,
                                                                     o->mailbox("inbox"), 60));
            ASSERT_EQ(page.entries.size(), entries) << o->id;
        }
    }

    void append(const std::string& subject, const std::string& body, const std::string& from) {
        auto out = dovecot_.python("jana", "msg = ('From: " + from + "\\r\\nTo: jana@example.org\\r\\nSubject: " +
                                               subject + "\\r\\nDate: Mon, 1 Jan 2024 10:00:00 +0100\\r\\n\\r\\n" +
                                               body + "\\r\\n')\nimap.append('INBOX', None, None, msg.encode())\n");
        ASSERT_TRUE(out) << dovecot_.why();
    }

    test_mail::Dovecot dovecot_;
    test_mail::Smtpd smtpd_;
    test_mail::JmapServer jmap_;
    test_team::TeamServer team_;
    test_peer::Relay imap_relay_, smtp_relay_, jmap_relay_;
    test_peer::TempDir home_{"sevo-mail-road"};
};

TEST_F(MailRoad, AccountsSyncSurviveARestartSendFromTheOutboxAndAreSearched) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    ASSERT_TRUE(smtpd_.running()) << smtpd_.why();
    const auto data = home_.path() / "data";
    const auto accounts_file = home_.path() / "config" / "durad-jana.json";
    const auto db = data / "durad.db";

    // The sign-in: the password and the team-server sign-in in the keyring,
    // both accounts in the accounts file.
    ASSERT_NO_FATAL_FAILURE(sign_in());
    ASSERT_TRUE(account::remember(accounts_file, imap_saved()).ok());
    ASSERT_TRUE(account::remember(accounts_file, team_saved()).ok());
    append("Porada", "zitra porada v devet", "Petr <petr@example.org>");
    jmap_.deliver({"inbox", "Faktura", "petr@example.test", "posilam fakturu za rijen", "2026-12-01T10:00:00Z"});

    std::string imap_inbox, jmap_inbox, jmap_archive;
    {
        gui::TestApp test;
        durad_ui::runtime::init(test.app());
        auto& rt = durad_ui::runtime::Runtime::global(test.app());
        auto c = cache::open(data);
        ASSERT_TRUE(c.ok()) << c.error().text();
        auto shown = account::shown(accounts_file);
        ASSERT_EQ(shown.size(), 2u);
        auto imap = open(shown[0], *c);
        auto team = open(shown[1], *c);
        for (Opened* o : {imap.get(), team.get()}) {
            ASSERT_TRUE(o->until_kind("Ready")) << o->id;
            EXPECT_EQ(o->kinds(), (std::vector<std::string>{"Outbox 0", "Connecting", "Connected", "Ready"})) << o->id;
        }
        EXPECT_EQ(team->connected->server, "localhost");
        imap_inbox = imap->mailbox("inbox");
        jmap_inbox = team->mailbox("inbox");
        jmap_archive = team->mailbox("archive");

        // The list's refresh fills each inbox.
        for (auto [o, inbox] : {std::pair{imap.get(), imap_inbox}, std::pair{team.get(), jmap_inbox}}) {
            auto page = await(test, durad_ui::messages::refresh_task(rt, o->connected->backend, *c, o->id, inbox, 60));
            ASSERT_EQ(page.entries.size(), 1u) << o->id;
        }
        EXPECT_EQ(shell(db, "SELECT COUNT(*) FROM emails;"), "2\n");

        // A rule files Eva's mail into the archive.
        rules::Rule rule{"r1", "Eva", true, {rules::FromContains{"eva"}}, {rules::MoveTo{jmap_archive}}};
        // (The rules dialog writes the row as this does.)
        auto written = core_search::sql::with(c->pool(), [&](core_search::sql::Connection& conn) {
            auto s = conn.prepare(cache::statements::kInsertRule);
            if (!s)
                return core_search::sql::Result<void>(core_base::err(s.error()));
            return (*s)->bind(1, team->id).bind(2, rule.id).bind(3, std::int64_t(0)).bind(4, rules::stored_form(rule)).run();
        });
        ASSERT_TRUE(written.ok()) << written.error();

        // Pushed mail reaches the cache, once the listener's stream is open.
        ASSERT_TRUE(test_peer::eventually([&] { return jmap_.streams_opened() > 0; }))
            << "the push listener opened no stream";
        jmap_.deliver({"inbox", "Pozvanka", "eva@example.test", "prijd na oslavu", "2026-12-02T10:00:00Z"});
        ASSERT_TRUE(team->until([](const Event& e) {
            auto* s = std::get_if<session::event::Synced>(&e);
            return s && s->outcome.emails_changed;
        })) << team->told() << " streams " << jmap_.streams_opened();
        for (int i = 0; i < 20 && shell(db, "SELECT COUNT(*) FROM emails WHERE account = '" + imap->id + "';") != "2\n";
             ++i) {
            append("Novinka " + std::to_string(i), "cerstva zprava", "Adam <adam@example.org>");
            imap->until([](const Event& e) { return std::holds_alternative<session::event::Synced>(e); }, 3s);
        }
        EXPECT_NE(shell(db, "SELECT COUNT(*) FROM emails WHERE account = '" + imap->id + "';"), "1\n");
        // Dropped, the sessions end and let their copies of the cache go.
        std::vector<std::weak_ptr<core_base::Channel<Event>>> channels;
        for (Opened* o : {imap.get(), team.get()})
            channels.push_back(o->events->channel());
        imap.reset();
        team.reset();
        for (auto& ch : channels)
            EXPECT_TRUE(test_peer::eventually([&] { return ch.expired(); })) << "a session's channel stays";
        // Eva's message is in the archive, not the inbox.
        EXPECT_EQ(shell(db, "SELECT COUNT(*) FROM placed p JOIN emails e ON e.account = p.account AND e.id = p.email "
                            "WHERE p.mailbox = '" + jmap_archive + "' AND e.body LIKE '%Pozvanka%';"),
                  "1\n");
    }
    const std::string rows_before = shell(db, "SELECT account, id FROM emails ORDER BY account, id;");
    const std::string folders_before = shell(db, "SELECT account, id FROM mailboxes ORDER BY account, id;");
    const std::string text_before = shell(db, "SELECT COUNT(*) FROM mail_text;");
    ASSERT_NE(text_before, "0\n");

    // Everything in memory went; the app starts again with the network cut.
    cut();
    {
        gui::TestApp test;
        durad_ui::runtime::init(test.app());
        auto& rt = durad_ui::runtime::Runtime::global(test.app());
        auto c = cache::open(data);
        ASSERT_TRUE(c.ok()) << c.error().text();
        EXPECT_EQ(shell(db, "SELECT account, id FROM emails ORDER BY account, id;"), rows_before);
        EXPECT_EQ(shell(db, "SELECT account, id FROM mailboxes ORDER BY account, id;"), folders_before);
        EXPECT_EQ(shell(db, "SELECT COUNT(*) FROM mail_text;"), text_before);
        auto shown = account::shown(accounts_file);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0], imap_saved());
        auto imap = open(shown[0], *c);
        auto team = open(shown[1], *c);
        for (Opened* o : {imap.get(), team.get()}) {
            ASSERT_TRUE(o->until_kind("Trouble")) << o->id;
            EXPECT_EQ(o->kinds().front(), "Mailboxes") << o->id;
        }

        // Written while the account cannot connect: queued, and counted.
        for (Opened* o : {imap.get(), team.get()}) {
            outbox::Pending p = outbox::Pending::make(
                mail::Draft{{{"petr@example.org", std::nullopt}}, {}, {}, "Zprava z fronty", "odeslano pozdeji"}, {}, {});
            auto boxes = c->mailboxes(o->id);
            ASSERT_TRUE(boxes.ok());
            await(test, durad_ui::compose::deliver(rt, {std::nullopt, std::nullopt, p, *boxes, *c, o->id}));
            ASSERT_TRUE(o->session->send(session::Command::SendOutbox));
            ASSERT_TRUE(o->until_kind("Outbox 1")) << o->id;
        }

        // Back on the network: the sessions carry on from their stored
        // states and their outbox passes send.
        restore();
        for (Opened* o : {imap.get(), team.get()}) {
            ASSERT_TRUE(o->session->send(session::Command::Synchronise));
            ASSERT_TRUE(o->until_kind("Outbox 0", 60s)) << o->id;
        }
        EXPECT_EQ(smtpd_.received().size(), 1u);
        EXPECT_EQ(jmap_.submissions().size(), 1u);
        std::string sent = team->mailbox("sent");
        EXPECT_EQ(shell(db, "SELECT COUNT(*) FROM placed p JOIN emails e ON e.account = p.account AND e.id = p.email "
                            "WHERE p.mailbox = '" + sent + "' AND e.body LIKE '%Zprava z fronty%';"),
                  "1\n")
            << team->told();

        // The server cannot tell the changes since the stored state: the
        // account's messages are dropped.
        jmap_.cannot_calculate("Email/changes", true);
        ASSERT_TRUE(team->session->send(session::Command::Synchronise));
        ASSERT_TRUE(team->until([](const Event& e) {
            auto* s = std::get_if<session::event::Synced>(&e);
            return s && s->outcome.emails_reset;
        }));
        EXPECT_EQ(shell(db, "SELECT COUNT(*) FROM emails WHERE account = '" + team->id + "';"), "0\n") << team->told();
        EXPECT_EQ(shell(db, "SELECT COUNT(*) FROM mail_text WHERE scope = '" + team->id + "';"), "0\n");
        // The search finds a message by a word of its body, per account and
        // per folder, as the shell does.
        auto all = await(test, durad_ui::messages::search_task(rt, "porada", std::nullopt, std::nullopt, *c));
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].first, imap->id);
        EXPECT_EQ(all[0].second.subject, "Porada");
        EXPECT_EQ(shell(db, "SELECT COUNT(*) FROM mail_text WHERE mail_text MATCH 'porada*';"), "1\n");
        EXPECT_EQ(await(test, durad_ui::messages::search_task(rt, "porada", team->id, std::nullopt, *c)).size(), 0u);
        EXPECT_EQ(await(test, durad_ui::messages::search_task(rt, "porada", imap->id, imap_inbox, *c)).size(), 1u);
        EXPECT_EQ(await(test, durad_ui::messages::search_task(rt, "porada", imap->id, "Sent", *c)).size(), 0u);

        // A mail action ends by asking the account to synchronise.
        auto failing = rt.spawn([]() -> core_base::Result<void, std::string> { return core_base::err("nejde to"); });
        durad_ui::window::refresh(test.app(), failing, *team->session);
        test.run_until([] { return false; }, 200ms);
        EXPECT_TRUE(team->until_kind("Synced"));

    }
    sign_out();
}

// The message actions as the window starts them, for an IMAP account and a
// JMAP account: a flag and a colour set while the network is cut are kept
// here and shown on the cached list, set again once it is back they reach
// the server and the local rows go; messages are moved to the archive, to
// the trash and deleted for good; a queued message is taken out.
TEST_F(MailRoad, LabelsMovesAndDeletionsReachTheServers) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    const auto data = home_.path() / "data";
    const auto db = data / "durad.db";
    ASSERT_NO_FATAL_FAILURE(sign_in());
    ASSERT_TRUE(dovecot_.python("jana", "imap.create('Archive')\n")) << dovecot_.why();
    for (const char* subject : {"Prvni", "Druha", "Treti"}) {
        append(subject, "obsah", "Petr <petr@example.org>");
        jmap_.deliver({"inbox", subject, "petr@example.test", "obsah", "2026-12-01T10:00:00Z"});
    }
    // What imaplib sees in a folder: each message's subject and flags (but
    // \Recent, which only tells which session saw the message first).
    auto imap_held = [&](const std::string& folder) { return dovecot_.held("jana", folder); };

    gui::TestApp test;
    durad_ui::runtime::init(test.app());
    auto& rt = durad_ui::runtime::Runtime::global(test.app());
    auto c = cache::open(data);
    ASSERT_TRUE(c.ok()) << c.error().text();
    std::unique_ptr<Opened> imap, team;
    ASSERT_NO_FATAL_FAILURE(open_both(test, rt, *c, 3, imap, team));
    auto entry = [&](Opened& o, const std::string& subject) {
        auto page = c->page(o.id, o.mailbox("inbox"), 0, 60);
        if (!page.ok()) {
            ADD_FAILURE() << "the page of " << o.id << " was not read: " << page.error().text();
            return mail::Summary{};
        }
        for (const mail::Summary& s : page.value())
            if (s.subject == subject)
                return s;
        ADD_FAILURE() << subject << " not in " << o.id;
        return mail::Summary{};
    };
    auto label = [&](Opened& o, const std::string& id) {
        return rt.spawn([backend = o.connected->backend, cache = *c, account = o.id, id] {
            return labels::label(backend, cache, account, id, {{"$flagged", true}, {"$category_green", true}});
        });
    };

    // Cut: kept here and laid over the cached list.
    cut();
    for (Opened* o : {imap.get(), team.get()}) {
        const std::string id = entry(*o, "Prvni").id;
        await(test, label(*o, id));
        EXPECT_EQ(shell(db, "SELECT keyword, is_set FROM local_labels WHERE account = '" + o->id + "' ORDER BY 1;"),
                  "$category_green|1\n$flagged|1\n");
        auto shown = entry(*o, "Prvni");
        EXPECT_TRUE(shown.keywords.count("$flagged") && shown.keywords.count("$category_green")) << o->id;
    }
    EXPECT_EQ(imap_held("INBOX").find("Flagged"), std::string::npos);
    // Restored: set again, they reach the server and the rows go.
    restore();
    for (Opened* o : {imap.get(), team.get()})
        await(test, label(*o, entry(*o, "Prvni").id));
    EXPECT_EQ(shell(db, "SELECT COUNT(*) FROM local_labels;"), "0\n");
    EXPECT_NE(imap_held("INBOX").find("Subject: Prvni FLAGS (\\Flagged $category_green)"), std::string::npos)
        << imap_held("INBOX");
    const jsonkit::Value first = jmap_.email(entry(*team, "Prvni").id);
    EXPECT_TRUE(first.get("keywords")->get("$flagged") && first.get("keywords")->get("$category_green"))
        << jsonkit::to_string(first);

    // To the archive and to the trash, then the trash's message for good.
    for (Opened* o : {imap.get(), team.get()}) {
        const std::string inbox = o->mailbox("inbox");
        std::string archive = o == imap.get() ? "Archive" : o->mailbox("archive");
        await(test, durad_ui::window::move_task(rt, o->connected->backend, {entry(*o, "Prvni").id}, inbox, archive));
        await(test, durad_ui::window::move_task(rt, o->connected->backend, {entry(*o, "Druha").id}, inbox,
                                                o->mailbox("trash")));
        auto moved = rt.spawn([backend = o->connected->backend, id = entry(*o, "Treti").id] {
            return mail::destroy(backend, {id});
        });
        await(test, moved);
    }
    EXPECT_EQ(imap_held("Archive"), "Subject: Prvni FLAGS (\\Flagged $category_green)\n");
    EXPECT_EQ(imap_held("Trash"), "Subject: Druha FLAGS ()\n");
    EXPECT_EQ(imap_held("INBOX"), "");
    std::vector<std::string> subjects;
    for (const std::string& id : jmap_.email_ids()) {
        const jsonkit::Value e = jmap_.email(id);
        for (const auto& [box, on] : e.get("mailboxIds")->get_object())
            subjects.push_back(e.get("subject")->get_string() + " in " + box);
    }
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(subjects, (std::vector<std::string>{"Druha in " + team->mailbox("trash"),
                                                  "Prvni in " + team->mailbox("archive")}));

    // A queued message is taken out of the outbox.
    outbox::Pending p = outbox::Pending::make(
        mail::Draft{{{"petr@example.org", std::nullopt}}, {}, {}, "Fronta", "pozdeji"}, {}, {});
    ASSERT_TRUE(outbox::queue(*c, imap->id, p).ok());
    await(test, rt.spawn([cache = *c, account = imap->id, id = p.id] { return outbox::remove(cache, account, id); }));
    EXPECT_EQ(shell(db, "SELECT COUNT(*) FROM outbox;"), "0\n");

    sign_out();
}

// The reading pane's operations as the window starts them, for an IMAP
// account and a JMAP account: an opened message is cached whole (a word at
// the end of its long body is found), its HTML shown without the remote
// picture and with the inline one as a data address, and it is read on the
// server; its PDF saved twice is "x.pdf" and "x (2).pdf", both the original.
TEST_F(MailRoad, MessagesOpenedFoundAndTheirFilesSaved) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    const auto data = home_.path() / "data";
    const auto db = data / "durad.db";
    test_peer::EnvGuard env{{"HOME", home_.path().string()}, {"XDG_CONFIG_HOME", std::nullopt}};
    ASSERT_NO_FATAL_FAILURE(sign_in());
    std::string filler;
    for (int i = 0; i < 400; ++i)
        filler += "<p>Odstavec " + std::to_string(i) + " dlouhého dopisu o ničem zvláštním.</p>";
    const std::string html = "<p>Ahoj<img src=\"cid:logo@x\"><img src=\"https://tracker.test/p.gif\"></p>" + filler +
                             "<p>Na konci stojí slovo závěrečníček.</p>";
    const std::string picture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\x07');
    std::string pdf = "%PDF-1.4\n";
    for (int i = 0; i < 40 * 256; ++i)
        pdf += static_cast<char>(i % 256);
    ASSERT_TRUE(dovecot_.python(
        "jana",
        "import base64\n"
        "html = '''" + html + "'''\n"
        "pic = b'\\x89PNG\\r\\n\\x1a\\n' + b'\\x07' * 64\n"
        "pdf = b'%PDF-1.4\\n' + bytes(range(256)) * 40\n"
        "def b64(data):\n"
        "    text = base64.b64encode(data).decode()\n"
        "    return '\\r\\n'.join(text[i:i + 76] for i in range(0, len(text), 76))\n"
        "msg = ('From: Petr <petr@example.org>\\r\\nTo: jana@example.org\\r\\nSubject: Dopis\\r\\n'\n"
        "       'Date: Mon, 1 Jan 2024 10:00:00 +0100\\r\\nMIME-Version: 1.0\\r\\n'\n"
        "       'Content-Type: multipart/mixed; boundary=\"m1\"\\r\\n\\r\\n'\n"
        "       '--m1\\r\\nContent-Type: multipart/related; boundary=\"r1\"\\r\\n\\r\\n'\n"
        "       '--r1\\r\\nContent-Type: text/html; charset=utf-8\\r\\nContent-Transfer-Encoding: base64\\r\\n\\r\\n'\n"
        "       + b64(html.encode()) + '\\r\\n'\n"
        "       '--r1\\r\\nContent-Type: image/png\\r\\nContent-ID: <logo@x>\\r\\n'\n"
        "       'Content-Transfer-Encoding: base64\\r\\n\\r\\n' + b64(pic) + '\\r\\n--r1--\\r\\n'\n"
        "       '--m1\\r\\nContent-Type: application/pdf; name=\"x.pdf\"\\r\\n'\n"
        "       'Content-Disposition: attachment; filename=\"x.pdf\"\\r\\n'\n"
        "       'Content-Transfer-Encoding: base64\\r\\n\\r\\n' + b64(pdf) + '\\r\\n--m1--\\r\\n')\n"
        "imap.append('INBOX', None, None, msg.encode())\n"))
        << dovecot_.why();
    test_mail::JmapServer::Mail letter{"inbox", "Dopis", "petr@example.test",
                                       "Ahoj\n\nNa konci stojí slovo závěrečníček.", "2026-12-01T10:00:00Z"};
    letter.attachment_name = "x.pdf";
    letter.attachment_bytes = pdf;
    letter.html = html;
    letter.pictures = {{"logo@x", "image/png", picture}};
    jmap_.deliver(letter);
    auto read_file = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };

    gui::TestApp test;
    durad_ui::runtime::init(test.app());
    auto& rt = durad_ui::runtime::Runtime::global(test.app());
    auto c = cache::open(data);
    ASSERT_TRUE(c.ok()) << c.error().text();
    std::unique_ptr<Opened> imap, team;
    ASSERT_NO_FATAL_FAILURE(open_both(test, rt, *c, 1, imap, team));
    for (Opened* o : {imap.get(), team.get()}) {
        const std::string id = c->page(o->id, o->mailbox("inbox"), 0, 1).value().at(0).id;
        EXPECT_EQ(shell(db, "SELECT COUNT(*) FROM messages WHERE account = '" + o->id + "';"), "0\n");

        auto opened = await(test, durad_ui::reading::load_message_task(rt, o->connected->backend, *c, o->id, id));
        EXPECT_TRUE(opened.was_unseen) << o->id;
        EXPECT_EQ(opened.pictures, (std::map<std::string, std::string>{
                                       {"logo@x", "data:image/png;base64," + core_base::text::base64(picture)}}))
            << o->id;
        const auto shown = html::shown(opened.message, false, opened.pictures);
        EXPECT_TRUE(shown.blocked) << o->id;
        EXPECT_EQ(shown.html.find("tracker.test"), std::string::npos) << o->id;
        EXPECT_NE(shown.html.find("<img src=\"data:image/png;base64,"), std::string::npos) << o->id;
        // Cached whole: the word at the end of the body is found. The cache
        // may take the body a moment after the window has it.
        const std::string count = "SELECT COUNT(*) FROM messages WHERE account = '" + o->id + "';";
        EXPECT_TRUE(test_peer::eventually([&] { return shell(db, count) == "1\n"; }))
            << o->id << ": " << shell(db, count);
        auto found = await(test, durad_ui::messages::search_task(rt, "závěrečníček", o->id, std::nullopt, *c));
        ASSERT_EQ(found.size(), 1u) << o->id;
        EXPECT_EQ(found[0].second.id, id);
        if (o == imap.get()) {
            auto flags = dovecot_.python("jana", "imap.select('INBOX')\nprint(imap.fetch('1', '(FLAGS)')[1][0].decode())\n");
            ASSERT_TRUE(flags);
            EXPECT_NE(flags->find("\\Seen"), std::string::npos) << *flags;
        } else {
            const jsonkit::Value e = jmap_.email(id);
            EXPECT_TRUE(e.get("keywords")->get("$seen")) << jsonkit::to_string(e);
        }

        // Saved twice under free names, each the original.
        const mail::Attachment* file = nullptr;
        for (const mail::Attachment& a : opened.message.attachments)
            if (a.name == "x.pdf")
                file = &a;
        ASSERT_TRUE(file) << o->id;
        const auto downloads = home_.path() / "Downloads";
        const auto first = await(test, durad_ui::reading::save_attachment(rt, o->connected->backend, *file));
        EXPECT_EQ(first.path, downloads / "x.pdf");
        EXPECT_EQ(first.head, pdf.substr(0, 512)) << "read where it was written";
        EXPECT_EQ(await(test, durad_ui::reading::save_attachment(rt, o->connected->backend, *file)).path,
                  downloads / "x (2).pdf");
        EXPECT_EQ(read_file(downloads / "x.pdf"), pdf) << o->id;
        EXPECT_EQ(read_file(downloads / "x (2).pdf"), pdf) << o->id;
        std::filesystem::remove_all(downloads);
    }
    sign_out();
}

// An invitation answered from the IMAP account reaches aiosmtpd as a REPLY
// that python3-icalendar reads; "nov" finds colleagues through the team
// server's "/people" and people in cached mail, and the name check resolves
// the typed names in order.
TEST_F(MailRoad, InvitationsAnsweredAndPeopleFound) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    ASSERT_TRUE(smtpd_.running()) << smtpd_.why();
    const auto data = home_.path() / "data";
    ASSERT_NO_FATAL_FAILURE(sign_in());
    const auto domain = team_.add_domain("Firma");
    team_.set_card(team_.add_person(domain, "Eva Nováková"), "eva@firma.cz", std::nullopt);
    team_.set_card(team_.add_person(domain, "Petr Malý"), "petr@firma.cz", std::nullopt);
    append("Porada", "zitra", "Nikola Novy <nikola@example.org>");

    gui::TestApp test;
    durad_ui::runtime::init(test.app());
    auto& rt = durad_ui::runtime::Runtime::global(test.app());
    auto c = cache::open(data);
    ASSERT_TRUE(c.ok()) << c.error().text();
    auto imap = open(imap_saved(), *c);
    ASSERT_TRUE(imap->until_kind("Ready")) << imap->told();
    await(test, durad_ui::messages::refresh_task(rt, imap->connected->backend, *c, imap->id, imap->mailbox("inbox"), 60));

    // Accepted: the reply goes to the organizer.
    auto invite = itip::parse("BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nBEGIN:VEVENT\r\nUID:porada-7\r\n"
                              "SUMMARY:Porada\\, rozpočet\r\nDTSTART;TZID=Europe/Prague:20261221T090000\r\n"
                              "DTEND;TZID=Europe/Prague:20261221T100000\r\n"
                              "ORGANIZER;CN=Petr Malý:mailto:petr@example.org\r\n"
                              "ATTENDEE;PARTSTAT=NEEDS-ACTION:mailto:jana@example.org\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_TRUE(invite);
    const mail::Identity& me = imap->connected->identities.at(0);
    auto draft = itip::answer(invite->event, "Jana", me.email, {itip::PartStat::Accepted}, 1766131200, "Přijato");
    ASSERT_TRUE(draft);
    auto boxes = c->mailboxes(imap->id);
    ASSERT_TRUE(boxes.ok());
    await(test, durad_ui::compose::deliver(rt, {imap->connected->backend, me, outbox::Pending::make(*draft, {}, {}),
                                                *boxes, *c, imap->id}));
    ASSERT_EQ(smtpd_.received().size(), 1u);
    const auto got = smtpd_.received()[0];
    EXPECT_EQ(got.to, (std::vector<std::string>{"petr@example.org"}));
    const std::string script = "import sys, email, email.header, icalendar\n"
                               "msg = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
                               "print(email.header.make_header(email.header.decode_header(msg['Subject'])))\n"
                               "for part in msg.walk():\n"
                               "    if part.get_content_type() == 'text/calendar':\n"
                               "        cal = icalendar.Calendar.from_ical(part.get_payload(decode=True))\n"
                               "        e = cal.walk('VEVENT')[0]\n"
                               "        print(part.get_param('method'), cal['METHOD'], e['UID'], e['SUMMARY'])\n"
                               "        print(e['ATTENDEE'].params['PARTSTAT'], e['ATTENDEE'])\n"
                               "        print(e.decoded('DTSTART').isoformat())\n";
    const auto read = test_peer::python(script, {got.path});
    EXPECT_TRUE(read.ok) << read.out;
    EXPECT_EQ(read.out, "Přijato: Porada, rozpočet\nREPLY REPLY porada-7 Porada, rozpočet\n"
                   "ACCEPTED mailto:" + me.email + "\n2026-12-21T09:00:00+01:00\n");

    // Colleagues from the team server first, then people from cached mail.
    auto directory = std::make_shared<const people::CoreDirectory>(
        team_.base_url(), people::CoreDirectory::Stored{team_saved().server, kService});
    auto resolved = await(test, durad_ui::compose::resolve_names(rt, {"nov", "petr malý", "nikdo"}, directory, *c,
                                                                 imap->id));
    ASSERT_EQ(resolved.size(), 3u);
    EXPECT_EQ(resolved[0], people::Resolved(std::vector<people::Person>{{"Eva Nováková", "eva@firma.cz"},
                                                                        {"Nikola Novy", "nikola@example.org"}}));
    EXPECT_EQ(resolved[1], people::Resolved(people::Person{"Petr Malý", "petr@firma.cz"}));
    EXPECT_EQ(resolved[2], people::Resolved(people::Unknown{}));
    EXPECT_TRUE(await(test, durad_ui::compose::resolve_names(rt, {}, directory, *c, imap->id)).empty());

    sign_out();
}

// The settings step of the sign-in dialog: the typed servers are proved
// before anything is kept.
TEST_F(MailRoad, TypedSettingsAreProvedAtEachServer) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    ASSERT_TRUE(smtpd_.running()) << smtpd_.why();
    using Kind = core_clients::native::Error::Kind;
    const auto typed = [&](std::string smtp_user, std::string smtp_host = "localhost",
                           account::Security smtp_security = account::Security::Tls) {
        account::Settings s;
        s.address = "jana@example.org";
        s.imap = {"localhost", dovecot_.tls_port(), account::Security::Tls, "jana"};
        s.smtp = {std::move(smtp_host), smtpd_.tls_port(), smtp_security, std::move(smtp_user)};
        return account::Endpoint::imap(std::move(s));
    };
    gui::TestApp test;
    durad_ui::runtime::init(test.app());
    auto& rt = durad_ui::runtime::Runtime::global(test.app());
    const auto run = [&](std::string user, std::string password, account::Endpoint settings) {
        return rt
            .spawn([=]() -> core_base::Result<std::optional<core_clients::native::Error>, std::string> {
                auto r = durad_ui::sign_in::test_account(user, password, settings);
                if (r)
                    return std::optional<core_clients::native::Error>();
                return std::optional(r.error());
            })
            .wait()
            .value();
    };

    EXPECT_FALSE(run("", "heslo", typed("jana")));
    // The IMAP server lets petr in, the SMTP server does not.
    EXPECT_EQ(run("", "heslo", typed("petr"))->kind, Kind::WrongPassword);
    auto plain = run("", "heslo", typed("jana", "mail.example.invalid", account::Security::Plain));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->kind, Kind::Other);
    EXPECT_EQ(plain->text, "Server nenabízí zabezpečené spojení.");
    // A server whose certificate comes from an authority the system does
    // not trust is said to be untrusted, not a server that does not answer.
    const test_peer::TestCa stranger = test_peer::TestCa::make();
    test_mail::Dovecot untrusted_dovecot(stranger);
    ASSERT_TRUE(untrusted_dovecot.running()) << untrusted_dovecot.why();
    auto elsewhere = typed("jana");
    std::get<account::Settings>(elsewhere.where).imap.port = untrusted_dovecot.tls_port();
    auto untrusted = run("", "heslo", elsewhere);
    ASSERT_TRUE(untrusted);
    EXPECT_EQ(untrusted->kind, Kind::Other);
    EXPECT_EQ(untrusted->text, "Certifikát serveru není důvěryhodný.");

    // The JMAP server is reached through its relay, the origin its session
    // names for every request.
    const auto jmap = account::Endpoint::jmap("https://localhost:" + std::to_string(jmap_relay_.port()));
    EXPECT_FALSE(run(test_mail::JmapServer::kUser, test_mail::JmapServer::kPassword, jmap));
    EXPECT_EQ(run(test_mail::JmapServer::kUser, "spatne", jmap)->kind, Kind::WrongPassword);
}

// The team-server sign-in of the mail client: password and code, and the
// browser through the server's provider, give a token whose mail token
// opens the JMAP account.
TEST_F(MailRoad, TeamSignInTokensOpenTheMailAccount) {
    namespace native = core_clients::native;
    http::Client client(http::tls::sign_in_tls_config());
    auto offered = native::options(client, team_.base_url());
    ASSERT_TRUE(offered.ok()) << offered.error().to_text();
    const auto& [base, options] = *offered;
    ASSERT_TRUE(options.password);
    ASSERT_FALSE(options.providers.empty());

    std::vector<std::string> tokens;
    auto signed_in = native::password(client, base, "jana", "heslo");
    ASSERT_TRUE(signed_in.ok()) << signed_in.error().to_text();
    if (auto* pending = std::get_if<native::Signed::SecondFactor>(&signed_in->step)) {
        EXPECT_EQ(native::second_factor(client, base, pending->ticket, "000000").error().kind,
                  native::Error::Kind::WrongPassword);
        auto done = native::second_factor(client, base, pending->ticket, " 123456 ");
        ASSERT_TRUE(done.ok()) << done.error().to_text();
        tokens.push_back(done->first);
    } else {
        tokens.push_back(std::get<native::Signed::Done>(signed_in->step).token);
    }

    test_peer::EnvGuard env;
    const auto script = home_.path() / "browser";
    std::ofstream(script) << "#!/usr/bin/python3\n"
                             "import sys, urllib.request\n"
                             "urllib.request.urlopen(sys.argv[1], timeout=5).read()\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    env.set("CORE_BROWSER", script.string());
    std::atomic<bool> cancel{false};
    const std::string page = "Přihlášení proběhlo. Vraťte se do aplikace Pošta.";
    auto walked = native::browser(client, base, options.providers.front(), cancel, page, page);
    ASSERT_TRUE(walked.ok()) << walked.error().to_text();
    EXPECT_FALSE(walked->second.empty());
    tokens.push_back(walked->first);

    const auto data = home_.path() / "data";
    auto c = cache::open(data);
    ASSERT_TRUE(c.ok()) << c.error().text();
    gui::TestApp test;
    durad_ui::runtime::init(test.app());
    for (const std::string& token : tokens) {
        ASSERT_TRUE(native::save(kService, team_saved().server, {token, "Jana"}));
        auto opened = open(team_saved(), *c);
        EXPECT_TRUE(opened->until_kind("Ready")) << token;
        opened.reset();
    }
    (void)core_base::credentials::remove(kService, team_saved().server);
}

} // namespace
