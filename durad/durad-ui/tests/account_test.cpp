// The account entity: how session events change it and what it announces,
// its pump on a real session, its texts, and opening saved accounts.
#include "durad_ui/account.hpp"

#include "test_peer/rows.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include "core_clients/native.hpp"
#include "core_mail/people.hpp"
#include "durad_ui/accounts.hpp"
#include "core_mail/jmap_client.hpp"
#include "core_mail/smtp.hpp"
#include "mail_fixture.hpp"
#include "test_ca.hpp"
#include "test_mail/smtpd.hpp"
#include "test_peer/server.hpp"

namespace {

using namespace std::chrono_literals;
using durad_ui::account::Account;
using durad_ui::account::AccountEvent;
using mail_fixture::box;
namespace session = core_mail::session;
using Denied = core_mail::account::Denied;

// What an account announced while a test listened: its events in order of arrival, and separately
// how often it notified its observers. The two are counted apart because an event may notify
// without announcing anything. keep holds the subscriptions for as long as the record itself
// lives.
struct Heard {
    std::vector<AccountEvent> events;
    int notified = 0;
    std::vector<gui::Subscription> keep;
};

// Both callbacks hold a reference to heard, so the record must stay in place, neither moved nor
// gone, while they can still run. Only what happens after this call is recorded; a test that needs
// the account in some state first applies those events before it listens.
void listen(gui::App& app, const gui::Entity<Account>& a, Heard& heard) {
    heard.keep.push_back(app.subscribe<AccountEvent>(
        a, [&heard](const AccountEvent& e, gui::App&) { heard.events.push_back(e); }));
    heard.keep.push_back(app.observe(a, [&heard](gui::App&) { ++heard.notified; }));
}

// The result of one synchronisation pass. The folder list holds a single inbox whatever the flags
// say, so a difference between two cases comes from the flags alone, and a test that checks the
// folders can count on exactly that one.
session::event::Synced synced(bool folders, bool messages, bool reset) {
    core_mail::sync::Outcome o;
    o.mailboxes_changed = folders;
    o.emails_changed = messages;
    o.emails_reset = reset;
    return {{box("inbox", "inbox")}, o};
}

// A mail backend to put in a Connected event. The tests ask only whether the account has one
// afterwards, so its address and password matter to no check.
core_mail::mail::Backend some_backend() {
    core_mail::account::Settings s;
    s.imap = {"localhost", 1, core_mail::account::Security::Tls, "jana"};
    return core_mail::imap::Imap(s, "heslo");
}

// Events are compared as a whole list, so a missing one, an extra one and a wrong order all fail.
// The notification count is checked beside it, because an event can change the account and redraw
// its views while having nothing to announce.
TEST(AccountEvents, EachEventChangesTheAccountAndAnnouncesInOrder) {
    using E = AccountEvent;
    // Used both as the event under test and as the earlier state, so that the repeated status is
    // equal to the first in every field.
    const session::Status online{session::Status::Kind::Ready, std::nullopt};
    struct Case {
        const char* name;
        std::vector<session::Event> before; // applied first, not counted
        session::Event event;
        std::vector<AccountEvent> announced;
        int notified;
    };
    // The rows fix when the account stays quiet. A cached folder list counts only while the
    // account has no folders: after a connection that brought an inbox it announces nothing, after
    // one that brought none it still fills. A connection announces Status only if the account was
    // not ready yet. Changed messages announce Mailboxes as well, while reset messages alone
    // announce just Messages. Only a repeated status or outbox count gives no notification; a pass
    // without changes still gives one.
    const std::vector<Case> cases = {
        {"cached list fills an empty account", {}, session::event::Mailboxes{{box("inbox", "inbox")}}, {E::Mailboxes}, 1},
        {"cached list after a connection is dropped",
         {session::event::Connected{some_backend(), {box("inbox", "inbox")}, {}, "mail.example.test"}},
         session::event::Mailboxes{{box("other", std::nullopt)}},
         {},
         1},
        {"cached list after a connection with no folders fills",
         {session::event::Connected{some_backend(), {}, {}, "mail.example.test"}},
         session::event::Mailboxes{{box("inbox", "inbox")}},
         {E::Mailboxes},
         1},
        {"a new status", {}, online, {E::Status}, 1},
        {"the same status again", {online}, online, {}, 0},
        {"a connection", {}, session::event::Connected{some_backend(), {box("inbox", "inbox")}, {}, "imap.example.test"},
         {E::Mailboxes, E::Messages, E::Status}, 1},
        {"a connection while ready", {online},
         session::event::Connected{some_backend(), {box("inbox", "inbox")}, {}, "imap.example.test"},
         {E::Mailboxes, E::Messages}, 1},
        {"a pass that changed nothing", {}, synced(false, false, false), {}, 1},
        {"a pass that changed folders", {}, synced(true, false, false), {E::Mailboxes}, 1},
        {"a pass that changed messages", {}, synced(false, true, false), {E::Mailboxes, E::Messages}, 1},
        {"a pass that reset messages", {}, synced(false, false, true), {E::Messages}, 1},
        {"a pass that changed folders and reset messages", {}, synced(true, false, true), {E::Mailboxes, E::Messages}, 1},
        {"a new outbox count", {}, session::event::Outbox{3}, {E::Mailboxes, E::Messages}, 1},
        {"the same outbox count", {session::event::Outbox{3}}, session::event::Outbox{3}, {}, 0},
    };
    // For the row with a connection while ready, the online status is applied unheard, then the
    // connection arrives: the list must be Mailboxes and Messages with one notification. The
    // Status from the first step is not in it, because nobody was listening yet.
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // A new fixture and account for each row, so no folders, status or outbox count carry over
        // from the row before.
        mail_fixture::Mail m;
        auto a = m.quiet("jana");
        for (const auto& e : c.before)
            m.apply(a, e);
        Heard heard;
        // Has to stand between the earlier events and the one under test. Any sooner, and the
        // setup would be counted in announced and notified.
        listen(m.app(), a, heard);
        m.apply(a, c.event);
        EXPECT_EQ(heard.events, c.announced) << c.name;
        EXPECT_EQ(heard.notified, c.notified) << c.name;
    }
}

// Walks one account through a connection, a pass, trouble and an outbox count, and checks the
// fields after each. The steps build on each other, so their order matters.
TEST(AccountEvents, FieldsTakeWhatTheEventsCarry) {
    mail_fixture::Mail m;
    auto a = m.quiet("jana");
    // A reference into the entity, taken once. Each check below reads the account's present state
    // through it, without fetching it again after an apply.
    const Account& acc = a.read(m.app());
    EXPECT_EQ(acc.status.kind, session::Status::Kind::Connecting);
    EXPECT_FALSE(acc.backend);

    // Two folders on purpose: the pass that follows carries only the inbox, so the list going from
    // two to one shows that it was replaced and not merged.
    m.apply(a, session::event::Connected{some_backend(), {box("inbox", "inbox"), box("sent", "sent")},
                                         {{"i1", "Jana", "jana@example.test"}}, "imap.example.test"});
    EXPECT_TRUE(acc.backend);
    EXPECT_EQ(acc.mailboxes.size(), 2u);
    EXPECT_EQ(acc.identities.at(0).email, "jana@example.test");
    EXPECT_EQ(acc.server, "imap.example.test");
    // Connected with its connection, before the session's own word that it is.
    EXPECT_EQ(acc.status.kind, session::Status::Kind::Ready);

    m.apply(a, synced(true, false, false));
    EXPECT_EQ(acc.mailboxes, std::vector{box("inbox", "inbox")}) << "a pass replaces the list whole";

    // The text is read from the account's status and not from the event, so this also shows that
    // the trouble was stored there.
    m.apply(a, mail_fixture::in_trouble(Denied::Kind::NoPassword));
    EXPECT_EQ(durad_ui::account::trouble_text(acc.status), "Heslo není uložené");

    m.apply(a, session::event::Outbox{3});
    // The outbox is a folder the account makes up from its count of waiting messages. It is not
    // one of the mailboxes, which hold just the inbox since the pass above. The count of 3 becomes
    // the total, nothing is unread, and it has no parent.
    const auto outbox = acc.outbox();
    EXPECT_EQ(outbox.id, "outbox");
    EXPECT_EQ(outbox.role, "outbox");
    EXPECT_EQ(outbox.name, "Pošta k odeslání");
    EXPECT_EQ(outbox.total_emails, 3u);
    EXPECT_EQ(outbox.unread_emails, 0u);
    EXPECT_FALSE(outbox.parent_id);
}

// The pump on a running session: the cached folders come first, then the
// refused sign-in as trouble; the commands reach the session.
TEST(AccountPump, CarriesTheSessionsEventsIntoTheAccount) {
    mail_fixture::Mail m;
    // The account's row goes in first, then its folders under the same id. The account created
    // below uses that id too, which is how it finds the cached inbox.
    test_peer::sqlite_shell(m.dir.path() / "durad.db",
                            "INSERT INTO accounts (id, label, url, username) VALUES ('jana', 'Jana', 'x', 'jana');");
    auto stored = m.cache.apply_mailboxes("jana", {box("inbox", "inbox", "INBOX")}, "s1");
    ASSERT_TRUE(stored.ok()) << stored.error().text();
    Denied expired;
    expired.kind = Denied::Kind::Expired;
    // Shared between the test and the account, so the test can read how many times the session has
    // asked while the session is running.
    auto credentials = std::make_shared<mail_fixture::Refused>(expired);
    Heard heard;
    auto a = m.app().new_entity<Account>([&](gui::Context<Account>& cx) {
        return Account::create("jana", "Jana", credentials, m.cache, cx);
    });
    // Listening starts before the app is run for the first time, so the announcement of the cached
    // folders is not missed.
    listen(m.app(), a, heard);
    // Runs the app until the refusal has reached the account, or until the test's time is up. Once
    // the status is Trouble, the cached folders must have been announced already, since the next
    // check wants exactly Mailboxes and then Status.
    ASSERT_TRUE(m.test.run_until([&] { return a.read(m.app()).status.kind == session::Status::Kind::Trouble; }, test_peer::time_left()));
    EXPECT_EQ(heard.events, (std::vector{AccountEvent::Mailboxes, AccountEvent::Status}));
    EXPECT_EQ(a.read(m.app()).mailboxes.at(0).id, "inbox");
    EXPECT_EQ(durad_ui::account::trouble_text(a.read(m.app()).status), "Přihlášení vypršelo");

    // The session waits seconds before it tries again; a synchronisation
    // asked for ends the wait at once.
    ASSERT_EQ(credentials->asked.load(), 1);
    a.read(m.app()).synchronise();
    // The second question to the credentials is the proof that the command reached the session:
    // the count was 1 just before, and only a new attempt raises it.
    EXPECT_TRUE(m.test.run_until([&] { return credentials->asked.load() == 2; }, test_peer::time_left()));
}

// The role is compared letter for letter. "inbox" gets its Czech name whatever the server calls
// the folder, while "Inbox", the unknown "important" and a folder without a role all keep their
// own name, here "Vlastní".
TEST(AccountTexts, FolderNamesByExactRole) {
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {"inbox", "Doručená pošta"},   {"sent", "Odeslaná pošta"},     {"drafts", "Koncepty"},
        {"trash", "Odstraněná pošta"}, {"junk", "Nevyžádaná pošta"}, {"archive", "Archiv"},
        {"outbox", "Pošta k odeslání"}, {"Inbox", "Vlastní"},        {"important", "Vlastní"},
        {std::nullopt, "Vlastní"},
    };
    for (const auto& [role, shown] : cases)
        EXPECT_EQ(durad_ui::account::folder_name(box("x", role, "Vlastní")), shown) << role.value_or("(none)");
}

// Two folders may claim one role (a server's "Trash" beside a folder the
// user made with the same flag): every road takes the first in the list.
TEST(AccountFolders, TheFirstFolderWithARoleIsTheOne) {
    // Folders 3 and 4 claim the same role, folder 5 differs from them only in its capital letter,
    // and folder 2 has no role at all.
    const std::vector<core_mail::mail::Mailbox> list = {
        box("1", "inbox"), box("2", std::nullopt), box("3", "trash"), box("4", "trash"), box("5", "Trash")};
    // "trash" must find 3 and never 4 or 5, and "Trash" finds 5. The empty role finds nothing
    // although folder 2 has none: a missing role is not the same as an empty one.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"trash", "3"}, {"inbox", "1"}, {"archive", std::nullopt}, {"Trash", "5"}, {"", std::nullopt}};
    for (const auto& [role, id] : cases) {
        // A pointer into the list, null when no folder has the role. It is turned into an optional
        // id, so that both outcomes compare with the expected column in one check.
        const auto* found = durad_ui::account::first_with_role(list, role);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, id) << role;
    }
}

// Three functions, each on top of another kind of value: words takes an engine error, trouble
// takes the reason a session is in trouble, and trouble_text takes a whole status. The first table
// shows how closely words reads a detail: "localhost:1: Connection refused" keeps the address and
// gets a Czech ending, but "localhost:1: refused" is no known wording, so only "Server
// neodpovídá." remains.
TEST(AccountTexts, FailuresAndTrouble) {
    using core_mail::Error;
    // The engine's own details and the system's common ones are put in
    // Czech, any other detail is left to the journal and every reason a
    // server gave is shown as it came; a server that answered is not one
    // that does not answer; a
    // certificate the system does not trust is told as the team sign-in
    // tells it.
    const std::vector<std::pair<Error, std::string>> czech = {
        {Error::unreachable("localhost:1: refused"), "Server neodpovídá."},
        {Error::unreachable(""), "Server neodpovídá."},
        {Error::unreachable("localhost:1: Connection refused"), "Server neodpovídá: localhost:1: spojení bylo odmítnuto"},
        {Error::unreachable("mail.x:993: could not resolve to any address"),
         "Server neodpovídá: mail.x:993: název serveru se nepodařilo zjistit"},
        {Error::unreachable("TLS with localhost: certificate: self-signed certificate"),
         "Certifikát serveru není důvěryhodný."},
        {Error::unreachable("tls error: certificate: unable to get local issuer certificate"),
         "Certifikát serveru není důvěryhodný."},
        {Error::unreachable("error sending request: invalid peer certificate: UnknownIssuer"),
         "Certifikát serveru není důvěryhodný."},
        {Error::unreachable("TLS with localhost: error:0A000410:SSL routines::sslv3 alert handshake failure"),
         "Server neodpovídá: spojení s localhost se nepodařilo zabezpečit"},
        {Error::unreachable("tls error: Connection reset by peer"), "Server neodpovídá: chyba zabezpečeného spojení"},
        {Error::unreachable("some words of a library"), "Server neodpovídá."},
        {Error::unreachable("the connection was lost"), "Server neodpovídá: spojení se přerušilo"},
        {Error::unreachable("the command did not finish"), "Server neodpovídá: server nedokončil odpověď včas"},
        {Error::unreachable("127.0.0.1:993 does not answer"), "Server neodpovídá: 127.0.0.1:993 neodpověděl včas"},
        {Error::unreachable("Connection error: End of file"), "Server neodpovídá: spojení se přerušilo"},
        {Error::unreachable("Connection error: localhost:1: Connection refused"),
         "Server neodpovídá: localhost:1: spojení bylo odmítnuto"},
        {Error::unreachable("Connection error: 127.0.0.1:465 does not answer"),
         "Server neodpovídá: 127.0.0.1:465 neodpověděl včas"},
        {Error::unreachable("permanent error (550): no such user"), "Server odpověděl 550: no such user"},
        {Error::unreachable("permanent error (554): 5.7.1 refused"), "Server odpověděl 554: 5.7.1 refused"},
        {Error::unreachable("transient error (451): try later"), "Server odpověděl 451: try later"},
        {Error::unreachable("transient error (421)"), "Server odpověděl 421"},
        {Error::unreachable("network error: no answer within 60 seconds"), "Server neodpovídá: server neodpověděl včas"},
        {Error::unreachable("network error"), "Server neodpovídá: chyba sítě"},
        {Error::sign_in_refused(), "Jméno nebo heslo nesedí."},
        {Error::answered(503, "Service Unavailable"), "Server odpověděl 503: Service Unavailable"},
        {Error::refused("invalidArguments", "m1: no such mailbox"), "Server požadavek odmítl: m1: no such mailbox"},
        {Error::server("code: none, info: Mailbox doesn't exist: Nikde"),
         "Server požadavek odmítl: Mailbox doesn't exist: Nikde"},
        {Error::server("code: CLIENTBUG, info: what"), "Server požadavek odmítl: what"},
        {Error::server("too many answers to one command"), "Server poslal na jeden příkaz příliš mnoho odpovědí."},
        {Error::server("the server offers no encryption"), "Server nenabízí zabezpečené spojení."},
        {Error::server("a recipient's address cannot be sent: \"a\\r\\nb\""), "Adresu příjemce nelze odeslat."},
        {Error::server("parse: unexpected token"), "Server odpověděl tak, že mu nelze rozumět."},
        {Error::server("parse: a literal longer than 256 MiB"), "Server odpověděl tak, že mu nelze rozumět."},
        {Error::no_such_message(), "Zpráva na serveru už není."},
        {Error::local_copy("database is locked"), "Místní kopie pošty se nepodařilo přečíst ani zapsat."},
        {Error::credential_store("no secret service"), "Úložiště hesel není dostupné."},
        {Error::file("No space left on device"), "Na disku není místo."},
        {Error::file("/tmp/x: Permission denied"), "Přístup byl odepřen."},
        {Error::file("/tmp/big.iso is larger than 256 MiB"), "/tmp/big.iso je větší než 256 MiB."},
        {Error::file("Input/output error"), "Se souborem se nepodařilo pracovat."},
    };
    // The kind of error alone does not settle the text. "permanent error (550): no such user"
    // comes as unreachable, yet is told as the server's answer 550, and "transient error (421)"
    // without a reason ends after the number with no colon. A certificate failure is recognised
    // inside a longer TLS message and wins over the general text for a broken secure connection.
    for (const auto& [error, text] : czech)
        EXPECT_EQ(durad_ui::account::words(error), text) << error.text();

    // Wraps a refusal as a session's trouble. The status matters to the Answered row and the free
    // text to the Other row; the remaining kinds leave both at their defaults.
    const auto denied = [](Denied::Kind k, std::uint16_t status = 0, std::string other = {}) {
        Denied d;
        d.kind = k;
        d.status = status;
        d.other = std::move(other);
        return session::Trouble{d};
    };
    // A trouble holds either a refusal or an engine error. The last row shows the second sort: it
    // reads just as words put the same error in the table above, full stop included, while the
    // refusals have texts of their own without one.
    const std::vector<std::pair<session::Trouble, std::string>> cases = {
        {denied(Denied::Kind::Expired), "Přihlášení vypršelo"},
        {denied(Denied::Kind::NoAnswer), "Server neodpovídá"},
        {denied(Denied::Kind::NoMail), "Pošta není na serveru nastavená"},
        {denied(Denied::Kind::NoAddress), "Účet nemá e-mailovou adresu"},
        {denied(Denied::Kind::Answered, 503), "Server odpověděl 503"},
        {denied(Denied::Kind::NoPassword), "Heslo není uložené"},
        {denied(Denied::Kind::Other, 0, "vlastní text"), "vlastní text"},
        {session::Trouble{Error::sign_in_refused()}, "Jméno nebo heslo nesedí."},
    };
    for (const auto& [t, text] : cases)
        EXPECT_EQ(durad_ui::account::trouble(t), text);
    // A status with no trouble gives no text at all, not an empty one, so a caller can tell that
    // there is nothing to show.
    EXPECT_FALSE(durad_ui::account::trouble_text({session::Status::Kind::Connecting, std::nullopt}));
}

TEST(AccountTexts, WhatTheClientRefusesIsToldAsSuch) {
    // Real failures of the engine against servers on loopback: a session
    // redirected to another server, one that names another server for its
    // requests, and an SMTP server without STARTTLS where it is required.
    // Each says what happened, not that the server does not answer.
    test_peer::Server elsewhere, endpoint;
    // The address the client must not follow. It is also part of the expected texts, since the
    // user is told where the server pointed.
    const std::string away = elsewhere.base_url();
    endpoint.on("GET", "/.well-known/jmap", [&](const test_peer::Request&) {
        return test_peer::Response::redirect(302, away + "/jmap/session");
    });
    // This session is answered properly by the right server, but its apiUrl lies on the other one.
    // The refusal therefore has to come from reading the answer, not from following a redirect.
    endpoint.on("GET", "/foreign/.well-known/jmap", [&](const test_peer::Request&) {
        return test_peer::Response::json(200, R"({"username":"u","apiUrl":")" + away +
                                                  R"(/api/","downloadUrl":"d","uploadUrl":"u","state":"s"})");
    });
    int hops = 0;
    // Takes every path without a handler of its own. Each answer leads to a new address, /hop1,
    // then /hop2 and so on, so no address ever repeats and only a limit on the number of redirects
    // can end the sign-in.
    endpoint.otherwise([&](const test_peer::Request&) {
        return test_peer::Response::redirect(302, "/hop" + std::to_string(++hops) + "/jmap/session");
    });
    namespace jmap = core_mail::jmap;
    // Gives the words for the failure, or "signed in" if there was none. No expected text reads
    // like that, so a sign-in that wrongly succeeds fails the comparison and shows why.
    const auto session = [](const std::string& endpoint) {
        auto client = jmap::Client::session(jmap::Auth::bearer("tym-schranka"), endpoint);
        return client ? std::string("signed in") : durad_ui::account::words(client.error());
    };
    EXPECT_EQ(session(endpoint.base_url()),
              "Server přesměroval přihlášení na jinou adresu (" + away + "), kam se přihlašovací údaje neposílají.");
    EXPECT_EQ(session(endpoint.base_url() + "/foreign"),
              "Server odkazuje na jinou adresu (" + away + "), kam se přihlašovací údaje neposílají.");
    EXPECT_EQ(session(endpoint.base_url() + "/loop/jmap/session"), "Server přesměrovává přihlášení stále dál.");
    // The other server saw no request at all in any of the three attempts, so the bearer token
    // cannot have reached it either.
    EXPECT_TRUE(elsewhere.requests().empty());

    test_mail::Smtpd smtp(mail_test_ca());
    ASSERT_TRUE(smtp.running()) << smtp.why();
    // Making the transport succeeds even though the server lacks STARTTLS. The lack shows only
    // when a message is sent, and sending must then fail and not go on unencrypted.
    auto t = core_mail::smtp::transport(
        {"localhost", smtp.plain_port(), core_mail::account::Security::StartTls, "jana"}, "heslo");
    ASSERT_TRUE(t.ok());
    auto sent = core_mail::smtp::send(*t, "jana@example.org", {"petr@example.org"}, "x\r\n");
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(durad_ui::account::words(sent.error()), "Server nenabízí zabezpečené spojení (STARTTLS).");
}

// These failures come from the team sign-in and have an error type and a words function of their
// own, apart from the engine's errors above.
TEST(SignInWords, EveryFailureKind) {
    using core_clients::native::Error;
    using K = Error::Kind;
    // Silent has an empty text, so there is nothing to show for it. Locked carries a number that
    // its text leaves out, while Other puts its detail after the colon as it came.
    const std::vector<std::pair<Error, std::string>> cases = {
        {Error::of(K::Unreachable), "Server neodpovídá."},
        {Error::of(K::Certificate), "Certifikát serveru není důvěryhodný."},
        {Error::of(K::NotOffered), "Tento server přihlášení pro aplikace nenabízí."},
        {Error::of(K::WrongPassword), "Jméno nebo heslo nesedí."},
        {Error::of(K::TooManyAttempts), "Příliš mnoho pokusů. Zkuste to za pár minut."},
        {Error{K::Locked, 1766100000, {}}, "Účet je dočasně zamčený."},
        {Error::of(K::ProviderFailed), "Přihlášení u poskytovatele se nepovedlo."},
        {Error::of(K::TimedOut), "Přihlášení nedoběhlo včas. Zkuste to znovu."},
        {Error::of(K::Silent), ""},
        {Error::of(K::NoBrowser), "Prohlížeč se nepodařilo otevřít."},
        {Error{K::Other, std::nullopt, "the answer was not JSON"}, "Přihlášení se nepovedlo: the answer was not JSON"},
    };
    for (const auto& [failure, text] : cases)
        EXPECT_EQ(durad_ui::accounts::words(failure), text) << failure.to_text();
}

// A saved account opens as a running account: a mail-server account with
// no password kept shows that as trouble; only a team-server account has
// the people directory; the same record opened twice is two accounts.
TEST(OpenSaved, MailServerAndTeamServerAccounts) {
    mail_fixture::Mail m;
    core_mail::account::Settings s;
    s.address = "nikdo@example.test";
    s.imap = {"localhost", 1, core_mail::account::Security::Tls, "nikdo"};
    s.smtp = {"localhost", 1, core_mail::account::Security::Tls, "nikdo"};
    const auto endpoint = core_mail::account::Endpoint::imap(s);
    // The key is made from the address and the endpoint together, and the running account takes
    // the record's server field as its id.
    const core_mail::account::Saved mailbox{core_mail::account::mailbox_key("nikdo@example.test", endpoint), "",
                                            "nikdo@example.test", core_mail::account::Mailbox{endpoint, "nikdo"}};
    // No mailbox in the last field: that is what makes this record a team-server account, and so
    // the one with a directory below.
    const core_mail::account::Saved team{"http://127.0.0.1:1", "http://127.0.0.1:1/core", "Jana", std::nullopt};

    auto a = durad_ui::accounts::open(mailbox, "sevo-durad-test-none", m.cache, m.app());
    auto b = durad_ui::accounts::open(team, "sevo-durad-test-none", m.cache, m.app());
    auto again = durad_ui::accounts::open(mailbox, "sevo-durad-test-none", m.cache, m.app());
    EXPECT_EQ(a.read(m.app()).id, mailbox.server);
    EXPECT_EQ(a.read(m.app()).label, mailbox.label());
    EXPECT_FALSE(a.read(m.app()).directory);
    EXPECT_TRUE(b.read(m.app()).directory);
    // Handles are equal when they stand for the same entity. These two come from one record and
    // one cache, and still each open made its own account.
    EXPECT_FALSE(a == again);
    // The trouble comes from the running session, so the app has to run before it shows. The
    // missing password must be what is told, not a server that does not answer.
    ASSERT_TRUE(m.test.run_until([&] { return a.read(m.app()).status.kind == session::Status::Kind::Trouble; }, test_peer::time_left()));
    EXPECT_EQ(durad_ui::account::trouble_text(a.read(m.app()).status), "Heslo není uložené");
}

} // namespace
