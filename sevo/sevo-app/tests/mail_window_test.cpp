// The real program in a real window: a click on the mail place shows the
// team server's own mailbox, served by the JMAP test server with the team
// server's mail token; an IMAP account kept from before (its record in the
// accounts file, its password in the keyring) signs in at Dovecot after a
// restart without any dialog, and F9 brings another client's APPEND into
// "durad.db"; "Odebrat", confirmed, removes its secret, record and rows.
// Where to click is learnt from the same window drawn headless beforehand.
#include "main_window_harness.hpp"

#include "../src/durad/durad.hpp"
#include "core_base/credentials.hpp"
#include "core_mail/account.hpp"
#include "durad_ui/window.hpp"
#include "mail_helpers.hpp"
#include "test_mail/dnsmasq.hpp"
#include "test_mail/dovecot.hpp"
#include "test_mail/jmap.hpp"
#include "test_mail/smtpd.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/sockets.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <span>
#include <functional>
#include <string>

namespace {
// Whether every account of the mail window has connected (before Xlib's
// macros, one of which is named as the status type).
bool all_ready(const durad_ui::window::MailWindow& mail, gui::App& app) {
    for (const auto& a : mail.accounts)
        if (a.read(app).status.kind != core_mail::session::Status::Kind::Ready)
            return false;
    return true;
}
} // namespace

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;
namespace account = core_mail::account;
namespace durad = sevo_app::durad;
using mail_helpers::sqlite;

account::Saved dovecot_saved(std::uint16_t port) {
    account::Settings s;
    s.address = "jana@example.org";
    s.name = "Jana";
    s.imap = {"localhost", port, account::Security::Tls, "jana"};
    s.smtp = {"localhost", 1, account::Security::Tls, "jana"};
    auto endpoint = account::Endpoint::imap(s);
    return {account::mailbox_key("jana@example.org", endpoint), "", "jana@example.org",
            account::Mailbox{endpoint, "jana"}};
}

std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The JMAP server takes the bearer tokens the team server issued; it stops
// asking before the team server goes, whatever comes late.
struct TeamBearers {
    test_mail::JmapServer& jmap;
    TeamBearers(test_mail::JmapServer& j, const test_team::TeamServer& server) : jmap(j) {
        jmap.accept_bearer([&server](const std::string& token) {
            auto issued = server.mail_tokens();
            return std::find(issued.begin(), issued.end(), token) != issued.end();
        });
    }
    ~TeamBearers() {
        jmap.accept_bearer([](const std::string&) { return false; });
    }
    TeamBearers(const TeamBearers&) = delete;
    TeamBearers& operator=(const TeamBearers&) = delete;
};

// Where the elements lie: the main window with the same preferences drawn
// headless, the mail place opened with the same accounts, its "Soubor" tab,
// the second account and its removal's question.
struct Places {
    gui::Bounds mail_place, file_tab, second_account, remove, confirm;
};

Places learn_places(const test_team::Options& options, const sevo_app::ui::WindowPrefs& prefs,
                    const account::Saved& saved, test_mail::JmapServer& jmap) {
    Places at;
    SignedIn h(options, nullptr, prefs, true);
    test_peer::TempDir data("sevo-mail-headless");
    h.env.set("XDG_DATA_HOME", data.path().string());
    // Both accounts connected, as in the real window: their rows' heights.
    h.server.set_mail(jmap.endpoint());
    const TeamBearers bearers(jmap, h.server);
    EXPECT_TRUE(account::remember(durad::accounts_file(options.account.name), saved).ok());
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    at.mail_place = h.learn("place-menu-mail", artifact_folder() / "sevo-mail-headless.png");
    w.click("place-menu-mail");
    EXPECT_TRUE(h.t.run_until([&] { return h.s().mail.has_value(); }, test_peer::time_left()));
    EXPECT_TRUE(h.t.run_until(
        [&] {
            const auto& mail = h.s().mail->read(h.t.app()).window.read(h.t.app());
            return mail.accounts.size() == 2 && all_ready(mail, h.t.app());
        },
        test_peer::time_left()))
        << "the accounts did not connect headless";
    at.file_tab = h.learn("ribbon-tabs-tab-0", artifact_folder() / "sevo-mail-headless-tabs.png");
    w.click("ribbon-tabs-tab-0");
    at.second_account = h.learn("account-1", artifact_folder() / "sevo-mail-headless-page.png");
    w.click("account-1");
    at.remove = h.learn("account-remove", artifact_folder() / "sevo-mail-headless-page.png");
    w.click("account-remove");
    at.confirm = h.learn("dialog-0-ok", artifact_folder() / "sevo-mail-headless-ask.png");
    h.t.app().quit();
    return at;
}

TEST(RealWindow, MailPlaceShowsTheTeamMailboxKeepsAccountsAndRemovesOne) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/sqlite3"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_peer::TestCa& ca = mail_helpers::ca();
    test_mail::Dovecot dovecot(ca);
    ASSERT_TRUE(dovecot.running()) << dovecot.why();
    test_mail::JmapServer jmap(ca);
    const account::Saved saved = dovecot_saved(dovecot.tls_port());
    const test_team::Options options = demo_options();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 900;
    ASSERT_TRUE(core_base::credentials::put(std::string(durad::kService), saved.server, bytes("heslo")).ok());
    const Places at = learn_places(options, prefs, saved, jmap);

    test_team::TeamServer server(options);
    server.set_mail(jmap.endpoint());
    const TeamBearers bearers(jmap, server);
    jmap.deliver({"inbox", "Vítejte", "petr@example.test", "první zpráva", "2026-12-01T10:00:00Z"});

    // The program trusts the servers' authority through OpenSSL's own variable.
    test_peer::EnvGuard env;
    env.set("SSL_CERT_FILE", ca.cert_file);
    std::optional<SignedInProgram> sevo;
    sevo.emplace(server, "sevo-mail-window", prefs, "1280x940");
    ASSERT_GT(sevo->display.pid, 0) << "no virtual display";
    const fs::path home = sevo->home.path();
    const fs::path db = home / "data" / "sevo" / "durad.db";
    env.set("XDG_CONFIG_HOME", (home / "config").string());
    const fs::path accounts = durad::accounts_file(options.account.name);
    // Kept from an earlier run: the record and its password.
    ASSERT_TRUE(account::remember(accounts, saved).ok());

    ASSERT_TRUE(sevo->shown());
    {
        const Driver drive(*sevo);
        ASSERT_TRUE(drive.ready(server)) << "the window is not ready";
        drive.click(at.mail_place);
        EXPECT_TRUE(soon([&] { return !server.requests_to("/core/mail/token").empty(); }))
            << "no mail token was asked for";
        EXPECT_TRUE(soon([&] {
            for (const auto& r : jmap.requests())
                if (r.header("authorization").value_or("").rfind("Bearer posta-", 0) == 0)
                    return true;
            return false;
        })) << "the team mailbox was not asked with the mail token";
        EXPECT_TRUE(soon([&] {
            return sqlite(db, "SELECT count(*) FROM mailboxes WHERE account = '" + server.base_url() + "'") != "0";
        })) << "no team folders in durad.db: " << sqlite(db, "SELECT account, id FROM mailboxes");
        (void)drive.shot("sevo-mail-team.png");
    }

    // A restart on the same folders: the kept account signs in at Dovecot
    // on its own.
    sevo->program.reset();
    sevo->program.emplace(sevo->display, home, server.base_url());
    sevo->main_window = find_window(sevo->display, "^([(][0-9]+[)] )?Jana", kWindowShows);
    ASSERT_TRUE(sevo->shown());
    const Driver drive(*sevo);
    ASSERT_TRUE(drive.ready(server)) << "the window is not ready after the restart";
    drive.click(at.mail_place);
    const std::string inbox_total =
        "SELECT json_extract(body, '$.totalEmails') FROM mailboxes WHERE account = '" + saved.server +
        "' AND json_extract(body, '$.role') = 'inbox'";
    EXPECT_TRUE(soon([&] { return sqlite(db, inbox_total) == "0"; }))
        << "the IMAP account's INBOX: " << sqlite(db, inbox_total);
    ASSERT_TRUE(dovecot.python("jana", "msg = b'From: petr@example.org\\r\\nSubject: Porada\\r\\n\\r\\nzitra\\r\\n'\n"
                                       "imap.append('INBOX', None, None, msg)\n"))
        << dovecot.why();
    drive.key("F9");
    EXPECT_TRUE(soon([&] { return sqlite(db, inbox_total) == "1"; }))
        << "F9 did not bring the APPEND: " << sqlite(db, inbox_total);
    (void)drive.shot("sevo-mail-restart.png");

    // "Odebrat", confirmed: the secret, the record and the rows go.
    const auto shows_change = [&](const char* what, const std::function<void()>& act) {
        EXPECT_TRUE(changes_after(drive.display, drive.window, act)) << what << " changes nothing";
    };
    shows_change("the file tab", [&] { drive.click(at.file_tab); });
    shows_change("the second account", [&] { drive.click(at.second_account); });
    shows_change("\"Odebrat\"", [&] { drive.click(at.remove); });
    (void)drive.shot("sevo-mail-ask.png");
    drive.click(at.confirm);
    EXPECT_TRUE(soon([&] { return account::load(accounts).empty(); })) << "the record stays";
    EXPECT_TRUE(soon([&] {
        return sqlite(db, "SELECT count(*) FROM mailboxes WHERE account = '" + saved.server + "'") == "0";
    })) << "the rows stay";
    EXPECT_EQ(sqlite(db, "SELECT count(*) FROM emails WHERE account = '" + saved.server + "'"), "0");
    auto secret = core_base::credentials::get(std::string(durad::kService), saved.server);
    ASSERT_TRUE(secret.ok());
    EXPECT_FALSE(*secret) << "the secret stays";
    (void)drive.shot("sevo-mail-removed.png");
}

// Where the sign-in dialog's controls lie once "Nový…" opened it and the
// address was discovered: learnt headless on the same servers.
struct SignInPlaces {
    gui::Bounds mail_place, file_tab, add, advanced, user, password;
};

// The headless window's way into the sign-in dialog, `address` typed and
// Enter pressed: where the mail place, its "Soubor" tab and "Nový…" lie.
void open_sign_in(SignedIn& h, const fs::path& png, const std::string& address, gui::Bounds& mail_place,
                  gui::Bounds& file_tab, gui::Bounds& add) {
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    mail_place = h.learn("place-menu-mail", png);
    w.click("place-menu-mail");
    EXPECT_TRUE(h.t.run_until([&] { return h.s().mail.has_value(); }, test_peer::time_left()));
    file_tab = h.learn("ribbon-tabs-tab-0", png);
    w.click("ribbon-tabs-tab-0");
    add = h.learn("account-new", png);
    w.click("account-new");
    (void)h.learn("address", png);
    w.click("address");
    w.type_text(address);
    w.keystrokes("enter");
}

// The real window's way into the sign-in dialog, each step shown, until the
// discovery of `address` has ended.
void type_address(const Driver& drive, const fs::path& db, const gui::Bounds& mail_place, const gui::Bounds& file_tab,
                  const gui::Bounds& add, const std::string& address) {
    const auto shows_change = [&](const char* what, const std::function<void()>& act) {
        EXPECT_TRUE(changes_after(drive.display, drive.window, act)) << what << " changes nothing";
    };
    drive.click(mail_place);
    EXPECT_TRUE(soon([&] { return fs::exists(db); })) << "the mail client did not start";
    // The mail place drawn, so that what changes next is the tab's doing.
    (void)comes_to_rest(drive.display, drive.window, kSettles);
    shows_change("the file tab", [&] { drive.click(file_tab); });
    shows_change("\"Nový…\"", [&] { drive.click(add); });
    drive.type(address);
    shows_change("the address's Enter", [&] { drive.key("Return"); });
    EXPECT_TRUE(comes_to_rest(drive.display, drive.window)) << "the discovery never ends";
}

SignInPlaces learn_sign_in(const test_team::Options& options, const sevo_app::ui::WindowPrefs& prefs) {
    SignInPlaces at;
    SignedIn h(options, nullptr, prefs, true);
    test_peer::TempDir data("sevo-mail-headless-sign-in");
    h.env.set("XDG_DATA_HOME", data.path().string());
    gui::TestWindow& w = *h.main;
    const fs::path png = artifact_folder() / "sevo-mail-sign-in-headless.png";
    open_sign_in(h, png, "jana@example.test", at.mail_place, at.file_tab, at.add);
    at.advanced = h.learn("advanced", png);
    w.click("advanced");
    at.user = h.learn("user", png);
    at.password = h.learn("password-input", png);
    h.t.app().quit();
    return at;
}

// "Soubor", "Nový…", an address whose servers the DNS names (SRV), Enter: a
// wrong password keeps no secret, the right one adds the account to the
// keyring, the accounts file and "durad.db". Runs under
// scripts/in-private-net, whose resolver asks the test's dnsmasq.
TEST(RealWindowPrivateNet, AnAddressFoundBySrvSignsInAndIsKept) {
    if (const char* inside = std::getenv("SEVO_PRIVATE_NET"); !inside || std::string(inside) != "1")
        GTEST_SKIP() << "runs under scripts/in-private-net";
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/sqlite3"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_peer::TestCa& ca = mail_helpers::ca();
    test_mail::Dovecot imap(ca);
    test_mail::Smtpd smtp(ca);
    ASSERT_TRUE(imap.running()) << imap.why();
    ASSERT_TRUE(smtp.running()) << smtp.why();
    test_mail::Dnsmasq dns(test_mail::example_test_srv(imap.tls_port(), smtp.tls_port()), 53);
    ASSERT_TRUE(dns.running()) << dns.why();
    const std::string key = "mailbox:jana@example.test imaps://mail.example.test:" + std::to_string(imap.tls_port());
    (void)core_base::credentials::remove(std::string(durad::kService), key);
    const test_team::Options options = demo_options();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 900;
    const SignInPlaces at = learn_sign_in(options, prefs);
    (void)core_base::credentials::remove(std::string(durad::kService), key);

    test_team::TeamServer server(options);
    test_peer::EnvGuard env;
    env.set("SSL_CERT_FILE", ca.cert_file);
    SignedInProgram sevo(server, "sevo-mail-sign-in", prefs, "1280x940");
    ASSERT_TRUE(sevo.shown());
    const fs::path home = sevo.home.path();
    const fs::path db = home / "data" / "sevo" / "durad.db";
    env.set("XDG_CONFIG_HOME", (home / "config").string());
    const fs::path accounts = durad::accounts_file(options.account.name);
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server)) << "the window is not ready";
    auto kept = [&]() -> std::optional<std::string> {
        auto got = core_base::credentials::get(std::string(durad::kService), key);
        if (!got.ok() || !*got)
            return std::nullopt;
        return std::string((*got)->begin(), (*got)->end());
    };

    const auto shows_change = [&](const char* what, const std::function<void()>& act) {
        EXPECT_TRUE(changes_after(drive.display, drive.window, act)) << what << " changes nothing";
    };
    // The discovery fills the dialog.
    type_address(drive, db, at.mail_place, at.file_tab, at.add, "jana@example.test");
    (void)drive.shot("sevo-mail-sign-in-found.png");
    shows_change("the advanced settings", [&] { drive.click(at.advanced); });
    drive.click(at.user);
    drive.key("ctrl+a"); // the address stands there; the test servers know the user without the domain
    drive.type("jana");
    drive.click(at.password);
    drive.type("spatne");
    // The refusal is shown in the dialog.
    shows_change("the wrong password's Enter", [&] { drive.key("Return"); });
    EXPECT_TRUE(comes_to_rest(drive.display, drive.window)) << "the sign-in never ends";
    (void)drive.shot("sevo-mail-sign-in-wrong.png");
    EXPECT_FALSE(kept()) << "a wrong password was kept";
    EXPECT_TRUE(account::load(accounts).empty());

    drive.click(at.password);
    drive.key("ctrl+a");
    drive.type("heslo");
    drive.key("Return");
    EXPECT_TRUE(soon([&] { return kept() == "heslo"; })) << "the right password was not kept";
    EXPECT_TRUE(soon([&] {
        auto list = account::load(accounts);
        return list.size() == 1 && list[0].server == key;
    })) << "the accounts file holds no record of it";
    EXPECT_TRUE(soon([&] {
        return sqlite(db, "SELECT count(*) FROM mailboxes WHERE account = '" + key + "'") != "0";
    })) << "no folders in durad.db: " << sqlite(db, "SELECT account, id FROM mailboxes");
    (void)drive.shot("sevo-mail-sign-in-added.png");
    (void)core_base::credentials::remove(std::string(durad::kService), key);
}

// Where the sign-in dialog's controls lie once "Nový…" opened it for an
// address whose servers nobody names (its settings open to be typed), and
// where it says that it waits while a server holds its sign-in: learnt
// headless on a server that takes the connection and says nothing.
struct HeldSignInPlaces {
    gui::Bounds mail_place, file_tab, add, imap_host, imap_port, smtp_host, smtp_port, password, busy;
};

HeldSignInPlaces learn_held_sign_in(const test_team::Options& options, const sevo_app::ui::WindowPrefs& prefs,
                                    std::uint16_t silent) {
    HeldSignInPlaces at;
    SignedIn h(options, nullptr, prefs, true);
    test_peer::TempDir data("sevo-mail-held-sign-in-headless");
    h.env.set("XDG_DATA_HOME", data.path().string());
    gui::TestWindow& w = *h.main;
    const fs::path png = artifact_folder() / "sevo-mail-held-sign-in-headless.png";
    open_sign_in(h, png, "held@example.test", at.mail_place, at.file_tab, at.add);
    EXPECT_TRUE(h.t.run_until([&] {
        w.draw();
        return w.find("imap-host").has_value();
    }, test_peer::time_left())) << "the dialog did not open the server settings";
    const auto fill = [&](const char* id, const std::string& text) {
        w.click(id);
        w.keystrokes("ctrl-a backspace");
        w.type_text(text);
    };
    at.imap_host = h.learn("imap-host", png);
    at.imap_port = h.learn("imap-port", png);
    at.smtp_host = h.learn("smtp-host", png);
    at.smtp_port = h.learn("smtp-port", png);
    at.password = h.learn("password-input", png);
    for (const char* host : {"imap-host", "smtp-host"})
        fill(host, "127.0.0.1");
    for (const char* port : {"imap-port", "smtp-port"})
        fill(port, std::to_string(silent));
    fill("password-input", "heslo");
    w.keystrokes("enter");
    EXPECT_TRUE(h.t.run_until([&] {
        w.draw();
        return w.find("sign-in-busy").has_value();
    }, test_peer::time_left())) << "the held sign-in shows no sign that it waits";
    at.busy = h.learn("sign-in-busy", png);
    h.t.app().quit();
    return at;
}

// A sign-in whose server takes the connection and says nothing shows that
// it waits, in the real window, for as long as the server holds it: where
// the dialog says so differs from what it showed before the Enter.
TEST(RealWindow, ASignInTheServerHoldsShowsThatItWaits) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    std::uint16_t silent = 0;
    const int listener = test_peer::loopback_listener(silent, 16);
    ASSERT_GE(listener, 0);
    struct Closed {
        int fd;
        ~Closed() { ::close(fd); }
    } closed{listener};
    const test_team::Options options = demo_options();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 900;
    const HeldSignInPlaces at = learn_held_sign_in(options, prefs, silent);
    ASSERT_GT(at.busy.size.height, 0) << "the busy sign was not found headless";
    // The headless run's connection waits in the queue: taken off it, so
    // that the one below is the real window's.
    for (pollfd queued{listener, POLLIN, 0}; ::poll(&queued, 1, 0) == 1;)
        ::close(::accept(listener, nullptr, nullptr));

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-mail-held-sign-in", prefs, "1280x940");
    ASSERT_TRUE(sevo.shown());
    const fs::path db = sevo.home.path() / "data" / "sevo" / "durad.db";
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server)) << "the window is not ready";
    type_address(drive, db, at.mail_place, at.file_tab, at.add, "held@example.test");
    const auto fill = [&](const gui::Bounds& field, const std::string& text) {
        drive.click(field);
        drive.key("ctrl+a");
        drive.type(text);
    };
    fill(at.imap_host, "127.0.0.1");
    fill(at.smtp_host, "127.0.0.1");
    fill(at.imap_port, std::to_string(silent));
    fill(at.smtp_port, std::to_string(silent));
    fill(at.password, "heslo");
    const auto place = readable_place(drive.display, drive.window);
    ASSERT_TRUE(place);
    const auto before = at_rest(drive.display, drive.window);
    ASSERT_TRUE(before) << "the filled dialog never comes to rest";
    gui::Bounds busy = at.busy;
    busy.origin.x += place->origin.x;
    busy.origin.y += place->origin.y;
    drive.key("Return");
    pollfd asked{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&asked, 1, int(std::chrono::duration_cast<std::chrono::milliseconds>(test_peer::time_left()).count())), 1)
        << "the sign-in did not reach the server";
    // Held: the dialog says so where it said nothing, and keeps saying so.
    const auto held = rests_changed(drive.display, drive.window, *before, busy, 0.02);
    (void)drive.shot("sevo-mail-held-sign-in.png");
    ASSERT_TRUE(held) << "the window never came to rest";
    EXPECT_GT(changed_share(*before, *held, busy), 0.02) << "the held sign-in shows no sign that it waits";
    EXPECT_EQ(::poll(&asked, 1, 0), 1) << "the server no longer holds the sign-in";
}

} // namespace
