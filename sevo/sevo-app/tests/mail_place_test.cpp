// The mail place in the signed-in main window: its first visit opens
// "durad.db" and the mail window with the team server's own mailbox (its
// mail token asked with the session's ticket); the accounts file and the
// hidden list drive which accounts show; the sign-in dialog adds and
// restores accounts; a removal forgets an account in the file, the
// credential store and the cache.
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"
#include "test_peer/deadline.hpp"

#include "../src/durad/durad.hpp"
#include "core_base/credentials.hpp"
#include "core_mail/account.hpp"
#include "durad_ui/compose.hpp"
#include "durad_ui/sign_in.hpp"
#include "kit/input.hpp"
#include "durad_ui/window.hpp"
#include "mail_helpers.hpp"
#include "test_mail/jmap.hpp"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

using main_window_harness::SignedIn;
using sevo_app::ui::Sevo;
namespace durad = sevo_app::durad;
namespace account = core_mail::account;
namespace fs = std::filesystem;
using mail_helpers::sqlite;

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// An account of its own server ("mail." and the address's domain).
account::Saved imap_saved(const std::string& address) {
    const std::string user = address.substr(0, address.find('@'));
    const std::string host = "mail." + address.substr(address.find('@') + 1);
    account::Settings settings;
    settings.address = address;
    settings.name = user;
    settings.imap = {host, 993, account::Security::Tls, user};
    settings.smtp = {host, 465, account::Security::Tls, user};
    account::Endpoint where = account::Endpoint::imap(settings);
    return {account::mailbox_key(address, where), {}, user, account::Mailbox{where, user}};
}

struct MailPlace : SignedIn, ::testing::Test {
    test_peer::TempDir data{"sevo-mail-place"};
    test_mail::JmapServer jmap{mail_helpers::ca()};

    MailPlace() : SignedIn(test_team::Options{}, nullptr, std::nullopt) {
        env.set("XDG_DATA_HOME", data.path().string());
        main->window().set_inspecting(true);
        server.set_mail(jmap.endpoint());
        jmap.accept_bearer([this](const std::string& token) {
            auto issued = server.mail_tokens();
            return std::find(issued.begin(), issued.end(), token) != issued.end();
        });
    }
    // The mail client goes before its servers: its accounts' push listeners
    // then end with their streams instead of connecting again while the
    // test binary ends.
    ~MailPlace() override {
        entity().update(t.app(), [](Sevo& s, gui::Context<Sevo>&) { s.mail.reset(); });
        t.run_until_parked();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    fs::path db() const { return data.path() / "sevo" / "durad.db"; }
    fs::path accounts() { return durad::accounts_file(server.options().account.name); }
    void visit_mail() {
        entity().update(t.app(), [](Sevo& s, gui::Context<Sevo>& cx) { s.open_place(3, cx); });
    }
    bool started() {
        return t.run_until([&] { return s().mail.has_value(); }, std::chrono::seconds(10));
    }
    const durad::Durad& mail() { return s().mail->read(t.app()); }
    const durad_ui::window::MailWindow& window() { return mail().window.read(t.app()); }
    std::vector<std::string> shown_ids() {
        std::vector<std::string> ids;
        for (const auto& a : window().accounts)
            ids.push_back(a.read(t.app()).id);
        return ids;
    }
    // Whether a new message's window opens within the test's time.
    bool compose_window_opens() {
        return t.run_until(
            [&] {
                for (gui::WindowId w : t.app().windows())
                    if (t.app().window(w)->title() == "Nepojmenovaná - Zpráva (HTML)")
                        return true;
                return false;
            },
            test_peer::time_left());
    }
    // Runs the mail client's own update.
    template <class F> void with_mail(F f) {
        s().mail->update(t.app(), [&](durad::Durad& d, gui::Context<durad::Durad>& cx) { f(d, cx); });
    }
};

TEST_F(MailPlace, FirstVisitShowsTheTeamMailboxAndStartsOnce) {
    jmap.deliver({"inbox", "Vítejte", "petr@example.test", "první zpráva", "2026-12-01T10:00:00Z"});
    visit_mail();
    visit_mail(); // a second click while the cache opens starts nothing more
    EXPECT_TRUE(s().mail_starting);
    ASSERT_TRUE(started());
    EXPECT_FALSE(s().mail_starting);
    EXPECT_EQ(s().nav.pane.kind, sevo_app::ui::PaneKind::Mail);
    const auto first = s().mail->id();

    // The team server's own account, its id the server address, its label the user.
    ASSERT_EQ(shown_ids(), std::vector<std::string>{server.base_url()});
    EXPECT_EQ(window().accounts[0].read(t.app()).label, server.options().account.name);
    EXPECT_TRUE(t.run_until(
        [&] {
            for (const auto& m : window().accounts[0].read(t.app()).mailboxes)
                if (m.role == "inbox" && m.total_emails == 1)
                    return true;
            return false;
        },
        test_peer::time_left()));
    // Asked below "/core", with the session's ticket as the bearer.
    auto asked = server.requests_to("/core/mail/token");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front().method, "POST");
    EXPECT_TRUE(server.requests_to("/mail/token").empty());
    EXPECT_TRUE(main->window().is_focused(window().focus) || window().focus.contains_focused(main->window()));

    // The cache: a private folder and file, its folder rows there.
    EXPECT_EQ(mode_of(db().parent_path()), 0700u);
    EXPECT_EQ(mode_of(db()), 0600u);
    EXPECT_TRUE(t.run_until([&] { return sqlite(db(), "SELECT count(*) FROM mailboxes") != "0"; },
                            test_peer::time_left()));

    // Drawn in the mail place; later visits only show it again.
    EXPECT_TRUE(t.run_until(
        [&] {
            main->draw();
            return main->find("mail-window").has_value();
        },
        test_peer::time_left()));
    entity().update(t.app(), [](Sevo& s, gui::Context<Sevo>& cx) { s.open_place(1, cx); });
    visit_mail();
    EXPECT_EQ(s().mail->id(), first);
}

// Ctrl+N pressed in the mail place while the mail still starts (as right
// after the program comes back with the mail place shown) begins a message
// once the mail window is there, rather than doing nothing.
TEST_F(MailPlace, CtrlNWhileTheMailStartsBeginsAMessage) {
    visit_mail();
    ASSERT_TRUE(s().mail_starting);
    ASSERT_FALSE(s().mail);
    main->keystrokes("ctrl-n");
    ASSERT_TRUE(started());
    EXPECT_TRUE(compose_window_opens()) << "no compose window";
}

// The mail window's keys live in its own context: where the focus comes
// back to the main view in the mail place (the user menu closed with
// Escape), it comes to the mail window, and Ctrl+N begins a message.
TEST_F(MailPlace, CtrlNBeginsAMessageAfterTheUserMenuCloses) {
    visit_mail();
    ASSERT_TRUE(started());
    ASSERT_TRUE(t.run_until(
        [&] {
            main->draw();
            return main->find("mail-window").has_value() && main->find("me").has_value();
        },
        test_peer::time_left()));
    ASSERT_TRUE(main->click("me"));
    main->draw();
    ASSERT_TRUE(main->find("user-menu")) << "the user menu did not open";
    main->keystrokes("escape");
    main->draw();
    ASSERT_FALSE(main->find("user-menu")) << "Escape left the user menu open";
    main->keystrokes("ctrl-n");
    EXPECT_TRUE(compose_window_opens()) << "no compose window";
}

TEST_F(MailPlace, ACacheThatDoesNotOpenIsLoggedOnceAndNotRetried) {
    // The data folder is a file: "sevo" cannot be made in it.
    const fs::path blocked = data.path() / "file";
    { std::ofstream(blocked) << "x"; }
    env.set("XDG_DATA_HOME", blocked.string());
    test_peer::take_warnings();
    visit_mail();
    std::vector<test_peer::Warning> warned;
    EXPECT_TRUE(t.run_until(
        [&] {
            for (auto& w : test_peer::take_warnings())
                warned.push_back(w);
            return !warned.empty();
        },
        test_peer::time_left()));
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].target, "sevo_app::durad");
    // The journal has the engine's own words.
    EXPECT_EQ(warned[0].message.rfind("mail: the local copy did not open: the local copy: ", 0), 0u) << warned[0].message;
    // The mail place says why it stays empty, and names the folder.
    const std::string why = "Poštu nelze spustit: do složky " + (blocked / "sevo").string() +
                            " nelze zapisovat, a tak v ní nemůže vzniknout místní kopie pošty.";
    EXPECT_TRUE(t.run_until(
        [&] {
            main->draw();
            return main->find("mail-failure").has_value();
        },
        std::chrono::seconds(10)));
    EXPECT_EQ(main->text("mail-failure"), why);
    visit_mail();
    t.run_until_parked();
    EXPECT_FALSE(s().mail);
    EXPECT_TRUE(s().mail_starting);
    EXPECT_TRUE(test_peer::take_warnings().empty());
}

// Another program on the same data folder (started with another session
// bus, so nothing handed it over; here flock(1) holds the folder as one
// does): the mail place says so and opens nothing while it works, so that
// the two never send one outbox; once it has ended the mail opens here by
// itself, as the words say, where it stayed refused for the rest of the run.
TEST_F(MailPlace, AnotherProgramOnTheDataFolderIsToldSoAndTheMailOpensOnceItEnds) {
    fs::create_directories(db().parent_path());
    test_peer::LockHolder other(db().parent_path() / "durad.lock");
    ASSERT_TRUE(other.held()) << "the other program never took the folder";
    test_peer::take_warnings();
    visit_mail();
    const std::string why = "Poštu nelze spustit: s poštou ve složce " + db().parent_path().string() +
                            " už pracuje jiný spuštěný Sevo. Použijte ten, nebo ho ukončete a pošta se otevře tady.";
    const bool told = t.run_until(
        [&] {
            main->draw();
            return main->find("mail-failure").has_value();
        },
        test_peer::time_left());
    ASSERT_TRUE(told) << "the mail place says nothing";
    EXPECT_EQ(main->text("mail-failure"), why);
    EXPECT_FALSE(s().mail);
    other.release();
    // The folder is asked for again as the clock moves on.
    EXPECT_TRUE(t.run_until(
        [&] {
            if (!s().mail)
                t.advance_clock(std::chrono::seconds(1));
            main->draw();
            return s().mail.has_value();
        },
        test_peer::time_left()))
        << "the mail never opened once the other program ended";
    main->draw();
    EXPECT_FALSE(main->find("mail-failure"));
    EXPECT_FALSE(s().mail_failure);
    (void)test_peer::take_warnings();
}

// A "durad.db" that is no database (random bytes, as a disk may leave it)
// does not leave the mail place empty: the file is moved aside, a new one
// is made and filled from the server, and the window says so.
TEST_F(MailPlace, ADamagedCacheIsSetAsideAndTheMailComesAgain) {
    jmap.deliver({"inbox", "Vítejte", "petr@example.test", "první zpráva", "2026-12-01T10:00:00Z"});
    fs::create_directories(db().parent_path());
    std::string damaged(48 * 1024, '\0');
    std::uint32_t x = 7;
    for (char& c : damaged)
        c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    { std::ofstream(db(), std::ios::binary) << damaged; }
    test_peer::take_warnings();
    visit_mail();
    ASSERT_TRUE(started());
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(db().parent_path()))
        if (e.path().filename().string().starts_with("durad.db.damaged-"))
            aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    {
        std::ifstream in(aside[0], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
    }
    EXPECT_TRUE(t.run_until([&] { return sqlite(db(), "SELECT count(*) FROM emails") == "1"; },
                            test_peer::time_left()));
    EXPECT_EQ(mode_of(db()), 0600u);
    EXPECT_TRUE(t.run_until(
        [&] {
            main->draw();
            return main->find("mail-window").has_value() && main->find("window-notice").has_value();
        },
        test_peer::time_left()));
    // Nothing of what only the cache held could be read from random bytes.
    EXPECT_EQ(main->text("window-notice"), "Místní kopie pošty byla poškozená, proto vznikla nová a pošta se znovu "
                                           "načte ze serveru. Poškozený soubor zůstal jako " +
                                               aside[0].string() +
                                               ". Z poškozeného souboru se nepodařilo úplně zachránit: podpisy, "
                                               "pravidla, kontakty, zprávy k odeslání a označení zpráv uložená jen "
                                               "v tomto počítači.");
    bool journaled = false;
    for (const auto& w : test_peer::take_warnings())
        journaled = journaled || w.message.find("was damaged") != std::string::npos;
    EXPECT_TRUE(journaled);
}

// A "durad.db" that opens but has a page of its entries overwritten: the
// first statement that meets it has the file set aside and made anew, with
// the signature taken over; the mail comes again and the window says so.
TEST_F(MailPlace, ADamagedPageFoundOnceOpenSetsTheCacheAsideAndTheMailComesAgain) {
    jmap.deliver({"inbox", "Vítejte", "petr@example.test", "první zpráva", "2026-12-01T10:00:00Z"});
    const std::string account = server.base_url();
    {
        auto made = core_mail::cache::open(db().parent_path());
        ASSERT_TRUE(made.ok()) << made.error().text();
        namespace st = core_mail::cache::statements;
        ASSERT_TRUE(core_mail::cache::sql::with(made->pool(), [&](core_mail::cache::sql::Connection& c)
                                                    -> core_mail::cache::sql::Result<void> {
                        SEVO_TRY(auto* a, c.prepare(st::kUpsertAccount));
                        SEVO_CHECK(a->bind(1, account).bind(2, "jana").bind(3, account).bind(4, "jana").run());
                        SEVO_TRY(auto* g, c.prepare(st::kUpsertSignature));
                        return g->bind(1, account).bind(2, "<p>Jana</p>").run();
                    }).ok());
        std::vector<core_mail::mail::Summary> old;
        for (int i = 0; i < 50; ++i) {
            core_mail::mail::Summary e;
            e.id = "old-" + std::to_string(i);
            e.received_at = "2026-11-01T10:00:00Z";
            e.subject = "Stará " + std::string(300, 'x');
            old.push_back(std::move(e));
        }
        ASSERT_TRUE(made->apply_emails(account, old, {}, std::nullopt).ok());
    }
    const std::int64_t page = std::stoll(sqlite(db(), "PRAGMA page_size"));
    const std::int64_t root = std::stoll(sqlite(db(), "SELECT rootpage FROM sqlite_master WHERE name = 'emails'"));
    {
        std::fstream f(db(), std::ios::binary | std::ios::in | std::ios::out);
        f.seekp((root - 1) * page);
        f << std::string(static_cast<std::size_t>(page), '\x5a');
    }
    ASSERT_NE(sqlite(db(), "SELECT sum(length(body)) FROM emails").find("malformed"), std::string::npos);
    test_peer::take_warnings();
    visit_mail();
    ASSERT_TRUE(started());
    EXPECT_TRUE(t.run_until(
        [&] {
            main->draw();
            return main->find("window-notice").has_value();
        },
        test_peer::time_left()))
        << "no notice of the damaged cache";
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(db().parent_path()))
        if (e.path().filename().string().starts_with("durad.db.damaged-") &&
            !e.path().filename().string().ends_with("-wal"))
            aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(main->text("window-notice"), "Místní kopie pošty byla poškozená, proto vznikla nová a pošta se znovu "
                                           "načte ze serveru. Poškozený soubor zůstal jako " +
                                               aside[0].string() + ".");
    EXPECT_EQ(sqlite(db(), "SELECT html FROM signatures"), "<p>Jana</p>");
    EXPECT_TRUE(t.run_until([&] { return sqlite(db(), "SELECT count(*) FROM emails") == "1"; },
                            test_peer::time_left()))
        << "the mail did not come again";
    bool journaled = false;
    for (const auto& w : test_peer::take_warnings())
        journaled = journaled || w.message.find("was damaged") != std::string::npos;
    EXPECT_TRUE(journaled);
}

TEST_F(MailPlace, SavedAccountsFollowTheTeamAccountAndHiddenOnesStayOut) {
    const auto kept = imap_saved("jana@example.test");
    const auto gone = imap_saved("petr@example.test");
    ASSERT_TRUE(account::remember(accounts(), kept).ok());
    ASSERT_TRUE(account::remember(accounts(), gone).ok());
    ASSERT_TRUE(account::hide(accounts(), gone.server, "petr@example.test").ok());
    visit_mail();
    ASSERT_TRUE(started());
    EXPECT_EQ(shown_ids(), (std::vector<std::string>{server.base_url(), kept.server}));
    EXPECT_EQ(accounts().filename(), "durad-" + sevo_app::ui::file_key(server.options().account.name) + ".json");
}

TEST_F(MailPlace, TheSignInDialogAddsRestoresAndCloses) {
    ASSERT_TRUE(account::hide(accounts(), server.base_url(), "jana@team.test").ok());
    const auto back = imap_saved("petr@example.test");
    ASSERT_TRUE(account::remember(accounts(), back).ok());
    ASSERT_TRUE(account::hide(accounts(), back.server, "petr@example.test").ok());
    ASSERT_TRUE(account::hide(accounts(), "gone-id", "eva@example.test").ok());
    visit_mail();
    ASSERT_TRUE(started());
    EXPECT_TRUE(shown_ids().empty());

    // The window's hook opens the dialog, offering the hidden addresses in order.
    auto hook = window().on_add_account;
    ASSERT_TRUE(hook);
    (*hook)(t.app());
    ASSERT_TRUE(mail().sign_in);
    EXPECT_EQ(mail().sign_in->read(t.app()).hidden,
              (std::vector<std::string>{"jana@team.test", "petr@example.test", "eva@example.test"}));
    EXPECT_EQ(kit::dialog_count(main->window(), t.app()), 1u);
    auto emit = [&](durad_ui::sign_in::SignInEvent e) {
        mail().sign_in->update(t.app(), [&](durad_ui::sign_in::SignIn&, gui::Context<durad_ui::sign_in::SignIn>& cx) {
            cx.emit(std::move(e));
        });
        t.run_until_parked();
    };
    using Event = durad_ui::sign_in::SignInEvent;

    // The hidden team account comes back as the team account.
    emit(Event{Event::Existing{"  JANA@team.test "}});
    EXPECT_EQ(shown_ids(), std::vector<std::string>{server.base_url()});
    EXPECT_FALSE(mail().sign_in);
    EXPECT_EQ(kit::dialog_count(main->window(), t.app()), 0u);

    // A hidden saved account comes back; one whose record is gone only leaves the list.
    (*hook)(t.app());
    emit(Event{Event::Existing{"petr@example.test"}});
    (*hook)(t.app());
    emit(Event{Event::Existing{"eva@example.test"}});
    EXPECT_EQ(shown_ids(), (std::vector<std::string>{server.base_url(), back.server}));
    EXPECT_TRUE(account::hidden(accounts()).empty());

    // A new account is written to the file and shown; closing adds nothing.
    const auto added = imap_saved("olga@example.test");
    (*hook)(t.app());
    emit(Event{Event::Added{added}});
    EXPECT_EQ(account::load(accounts()).back(), added);
    EXPECT_EQ(shown_ids().back(), added.server);
    (*hook)(t.app());
    emit(Event{Event::Cancelled{}});
    EXPECT_EQ(shown_ids().size(), 3u);
    EXPECT_FALSE(mail().sign_in);
    EXPECT_EQ(kit::dialog_count(main->window(), t.app()), 0u);
}

// The team-server road through the app: "Nový…" opens the dialog, another
// team server's address, its name and password, then the code: the account
// is added to the window and signs in to its JMAP mail with a mail token of
// that server, asked with the sign-in the dialog kept.
TEST_F(MailPlace, ATeamServerSignedInByPasswordAndCodeAddsItsJmapAccount) {
    test_team::TeamServer other;
    other.set_mail(jmap.endpoint());
    jmap.accept_bearer([&](const std::string& token) {
        for (auto* s : {&server, &other}) {
            auto issued = s->mail_tokens();
            if (std::find(issued.begin(), issued.end(), token) != issued.end())
                return true;
        }
        return false;
    });
    visit_mail();
    ASSERT_TRUE(started());
    (*window().on_add_account)(t.app());
    gui::TestWindow& w = *main;
    auto shown = [&](const char* id) {
        return t.run_until(
            [&] {
                w.draw();
                return w.find(id).has_value();
            },
            std::chrono::seconds(10));
    };
    ASSERT_TRUE(shown("address"));
    w.click("address");
    w.type_text(other.base_url());
    w.keystrokes("enter");
    ASSERT_TRUE(shown("core-name"));
    w.click("core-name");
    w.type_text(other.options().account.login);
    w.click("core-password");
    w.type_text(other.options().account.password);
    w.keystrokes("enter");
    ASSERT_TRUE(shown("code-input"));
    w.click("code-input");
    w.type_text(other.options().account.code);
    w.keystrokes("enter");

    ASSERT_TRUE(t.run_until([&] { return shown_ids().size() == 2; }, test_peer::time_left()));
    EXPECT_EQ(shown_ids()[1], other.base_url());
    EXPECT_FALSE(mail().sign_in);
    ASSERT_EQ(account::load(accounts()).size(), 1u);
    EXPECT_FALSE(account::load(accounts())[0].mailbox);
    EXPECT_TRUE(t.run_until(
        [&] {
            return !other.mail_tokens().empty() && !window().accounts[1].read(t.app()).mailboxes.empty();
        },
        test_peer::time_left()))
        << "the added account did not sign in to its mail";
    // A mail to a person goes from the account the mail window writes a new
    // message from: the one whose folder it shows, here the added one.
    {
        auto mail_window = mail().window;
        const std::string box = window().accounts[1].read(t.app()).mailboxes.front().id;
        mail_window.update(t.app(), [&](durad_ui::window::MailWindow& m, auto&) {
            m.current_folder = {m.accounts[1], box};
        });
        const auto before = t.app().windows();
        entity().update(t.app(), [](Sevo& s, gui::Context<Sevo>&) { s.mail_to("eva@example.test", s.app()); });
        t.run_until_parked();
        const auto after = t.app().windows();
        ASSERT_EQ(after.size(), before.size() + 1);
        const auto& c = std::static_pointer_cast<gui::Entity<durad_ui::compose::Compose>>(
                            t.app().window(after.back())->root_holder())
                            ->read(t.app());
        EXPECT_EQ(c.account, window().accounts[1]) << "written from the first account";
        EXPECT_EQ(c.to.read(t.app()).value(), "eva@example.test");
    }
    (void)core_base::credentials::remove(std::string(durad::kService), other.base_url());
    // The check above looks at `other`, which goes before the fixture's server.
    jmap.accept_bearer([](const std::string&) { return false; });
}

std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Rows of the account in every table the removal cleans, and one contact.
void seed(const core_mail::cache::Cache& cache, const fs::path& db, const std::string& id) {
    const std::string a = "'" + id + "'";
    const std::string rows =
        "INSERT INTO accounts (id, label, url, username) VALUES (" + a + ", 'x', 'u', 'n');"
        "INSERT INTO mailboxes VALUES (" + a + ", 'm1', '{}');"
        "INSERT INTO emails VALUES (" + a + ", 'e1', '2026-01-01', '{}');"
        "INSERT INTO placed VALUES (" + a + ", 'm1', 'e1', '2026-01-01');"
        "INSERT INTO messages VALUES (" + a + ", 'e1', '{}');"
        "INSERT INTO outbox VALUES (" + a + ", 'o1', '2026', '{}');"
        "INSERT INTO signatures VALUES (" + a + ", '<p>x</p>');"
        "INSERT INTO local_labels VALUES (" + a + ", 'e1', '\\$seen', 1);"
        "INSERT INTO rules VALUES (" + a + ", 'r1', 0, '{}');"
        "INSERT INTO ruled VALUES (" + a + ", 'e1');"
        "INSERT OR IGNORE INTO contacts VALUES ('c1', '{}');";
    EXPECT_EQ(sqlite(db, rows), "");
    EXPECT_TRUE(cache.index().put({id + "\x1f" "e1", id, {"m1"}, 0, {"s", "f", "t", "b", ""}}).ok());
}

std::string left(const fs::path& db, const std::string& id) {
    std::string q = "SELECT ";
    for (const char* t : {"placed", "messages", "emails", "mailboxes", "outbox", "signatures", "local_labels", "rules",
                          "ruled"})
        q += "(SELECT count(*) FROM " + std::string(t) + " WHERE account = '" + id + "') || ";
    q += "(SELECT count(*) FROM accounts WHERE id = '" + id + "') || (SELECT count(*) FROM mail_text WHERE scope = '" +
         id + "') || ' ' || (SELECT count(*) FROM contacts)";
    return sqlite(db, q);
}

TEST(MailRemoval, ForgetsTheFileEntryTheSecretAndEveryRow) {
    test_peer::TempDir home("sevo-mail-removal");
    auto cache = core_mail::cache::open(home.path());
    ASSERT_TRUE(cache.ok()) << cache.error().text();
    const fs::path db = home.path() / "durad.db";
    const fs::path file = home.path() / "durad-jana.json";
    const auto saved = imap_saved("jana@example.test");
    const auto other = imap_saved("petr@example.test");
    // Two entries of one id: only the first goes.
    ASSERT_TRUE(account::save(file, {saved, other, saved}).ok());
    ASSERT_TRUE(core_base::credentials::put(std::string(durad::kService), saved.server, bytes("heslo")).ok());
    seed(*cache, db, saved.server);
    seed(*cache, db, other.server);

    auto removed = durad::remove_account(file, *cache, saved.server, "jana@example.test");
    ASSERT_TRUE(removed.ok()) << removed.error();
    EXPECT_FALSE(*removed);
    EXPECT_EQ(account::load(file), (std::vector<account::Saved>{other, saved}));
    EXPECT_EQ(*core_base::credentials::get(std::string(durad::kService), saved.server), std::nullopt);
    EXPECT_EQ(left(db, saved.server), "00000000000 1");
    EXPECT_EQ(left(db, other.server), "11111111111 1");

    // Again: the secret is gone already, which counts as removed.
    EXPECT_TRUE(durad::remove_account(file, *cache, saved.server, "jana@example.test").ok());
    EXPECT_TRUE(account::load(file) == std::vector<account::Saved>{other});

    // An account the file does not hold (the team account) is hidden.
    seed(*cache, db, "http://127.0.0.1:1");
    removed = durad::remove_account(file, *cache, "http://127.0.0.1:1", " Jana@Team.test ");
    ASSERT_TRUE(removed.ok()) << removed.error();
    EXPECT_TRUE(*removed);
    EXPECT_EQ(account::hidden(file), (std::vector<account::Hidden>{{"http://127.0.0.1:1", "jana@team.test"}}));
    EXPECT_EQ(left(db, "http://127.0.0.1:1"), "00000000000 1");
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(account::hidden_path(file)), 0600u);
}

TEST_F(MailPlace, RemovingThroughTheHookLeavesTheWindowEvenWhenForgettingFails) {
    const auto saved = imap_saved("jana@example.test");
    ASSERT_TRUE(account::remember(accounts(), saved).ok());
    visit_mail();
    ASSERT_TRUE(started());
    ASSERT_EQ(shown_ids().size(), 2u);
    auto hook = window().on_remove_account;
    ASSERT_TRUE(hook);

    (*hook)(window().accounts[1], t.app());
    EXPECT_TRUE(t.run_until([&] { return shown_ids().size() == 1; }, test_peer::time_left()));
    EXPECT_TRUE(account::load(accounts()).empty());

    // The cache's tables gone under it: the removal fails, is logged, and
    // the team account still leaves the window.
    EXPECT_EQ(sqlite(db(), "DROP TABLE ruled"), "");
    test_peer::take_warnings();
    (*hook)(window().accounts[0], t.app());
    EXPECT_TRUE(t.run_until([&] { return shown_ids().empty(); }, test_peer::time_left()));
    // A session that meets the dropped table on its way out may warn as well.
    auto warned = test_peer::take_warnings();
    std::erase_if(warned, [](const auto& w) { return w.message.rfind("mail: ", 0) != 0; });
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].message.rfind("mail: the account was not removed: the local copy: ", 0), 0u) << warned[0].message;
    EXPECT_TRUE(account::is_hidden(accounts(), server.base_url()));
}

TEST(MailFolder, FollowsTheDataVariablesAndSkipsEmptyOrRelativeOnes) {
    test_peer::EnvGuard env;
    struct Case {
        const char* local;
        const char* xdg;
        const char* home;
        const char* want;
    } cases[] = {
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/sevo"},
        {"/l", "/x", "/home/u", "/l/sevo"},
        {"", "/x", "/home/u", "/x/sevo"},
        {"rel", "", "/home/u", "/home/u/.local/share/sevo"},
        {nullptr, "data", "/home/u", "/home/u/.local/share/sevo"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        for (auto [name, value] : {std::pair{"LOCALAPPDATA", c.local}, {"XDG_DATA_HOME", c.xdg}, {"HOME", c.home}})
            value ? env.set(name, value) : env.unset(name);
        EXPECT_EQ(durad::mail_folder(), fs::path(c.want)) << (c.local ? c.local : "-") << " " << (c.xdg ? c.xdg : "-");
    }
    env.unset("LOCALAPPDATA");
    env.unset("XDG_DATA_HOME");
    env.unset("HOME");
    EXPECT_TRUE(durad::mail_folder().is_absolute());
}

TEST(MailAccountsFile, IsNamedByTheUsersFileKey) {
    sevo_app_testing::ConfigHome home;
    const fs::path file = durad::accounts_file("ab.c-d");
    EXPECT_EQ(file.filename(), "durad-ab_c_d.json");
    EXPECT_EQ(file.parent_path(), sevo_app::ui::config_dir_file("ab.c-d").parent_path());
}

TEST(SessionCredentials, AskTheTeamServerBelowCoreWithTheSessionToken) {
    test_team::TeamServer team;
    const std::string ticket = team.issue_ticket();
    durad::SessionCredentials credentials(team.base_url(), ticket);
    EXPECT_EQ(credentials.grant().error().text(), "the server has no mail set up");
    team.set_mail("https://127.0.0.1:1/jmap", 3600);
    auto grant = credentials.grant();
    ASSERT_TRUE(grant.ok()) << grant.error().text();
    EXPECT_EQ(grant->endpoint, account::Endpoint::jmap("https://127.0.0.1:1/jmap"));
    EXPECT_EQ(grant->auth.secret, team.mail_tokens().back());
    EXPECT_EQ(grant->valid_for, std::chrono::seconds(3510));
    auto asked = team.requests_to("/core/mail/token");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked.back().header("authorization"), "Bearer " + ticket);
    team.answer_mail(409);
    EXPECT_EQ(credentials.grant().error().text(), "the account has no address");
    // Every grant asks afresh.
    EXPECT_EQ(team.requests_to("/core/mail/token").size(), 3u);
}

TEST_F(MailPlace, MailToComposesOnTheFirstAccountOnceTheMailWindowHasOne) {
    // No mail window yet: the desktop's mail program gets the address.
    entity().update(t.app(), [](Sevo& s, gui::Context<Sevo>&) { s.mail_to("eva@example.test", s.app()); });
    ASSERT_EQ(t.platform().opened_urls, std::vector<std::string>{"mailto:eva@example.test"});

    sevo_app::macos::menus(t.app());
    visit_mail();
    ASSERT_TRUE(started());
    ASSERT_EQ(window().accounts.size(), 1u);
    const auto before = t.app().windows();
    entity().update(t.app(), [](Sevo& s, gui::Context<Sevo>&) { s.mail_to("eva@example.test", s.app()); });
    t.run_until_parked();
    EXPECT_EQ(t.platform().opened_urls.size(), 1u);
    const auto after = t.app().windows();
    ASSERT_EQ(after.size(), before.size() + 1);
    gui::Window* compose = t.app().window(after.back());
    ASSERT_NE(compose, nullptr);
    EXPECT_EQ(compose->title(), "Nepojmenovaná - Zpráva (HTML)");
    const auto& c = std::static_pointer_cast<gui::Entity<durad_ui::compose::Compose>>(compose->root_holder())->read(t.app());
    EXPECT_EQ(c.to.read(t.app()).value(), "eva@example.test");
    EXPECT_EQ(c.account, window().accounts[0]);
    // The compose window carries the app's menu bar above its ribbon.
    gui::TestWindow drawn(t, after.back());
    drawn.window().set_inspecting(true);
    drawn.draw();
    ASSERT_TRUE(drawn.find("menu-bar")) << "no menu bar in the compose window";
    EXPECT_EQ(drawn.text("menu-1-button"), "Soubor");
}

} // namespace
