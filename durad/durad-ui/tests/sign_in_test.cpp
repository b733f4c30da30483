// The mail sign-in dialog in a headless window, typed into and clicked as a
// user does: the first step's roads, the mail road against Dovecot and
// aiosmtpd with the password kept in a real keyring only when it worked,
// the team server's password, code and browser roads against the test team
// server, and results that arrive after Back, which still set their step. Under
// scripts/in-private-net the address is discovered by DNS SRV from a
// dnsmasq of the test's own.
#include "durad_ui/sign_in.hpp"

#include "test_peer/rows.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "core_base/credentials.hpp"
#include "durad_ui/runtime.hpp"
#include "gui/headless.hpp"
#include "http/tls_testing.hpp"
#include "kit/kit.hpp"
#include "test_mail/dnsmasq.hpp"
#include "test_mail/dovecot.hpp"
#include "test_mail/smtpd.hpp"
#include "test_peer/sockets.hpp"
#include "test_peer/support.hpp"
#include "test_ca.hpp"
#include "test_team/team_server.hpp"

namespace {

using namespace std::chrono_literals;
using durad_ui::sign_in::SignIn;
using durad_ui::sign_in::SignInEvent;
using durad_ui::sign_in::Step;
using core_mail::account::Security;
using core_mail::account::Server;
namespace discover = core_mail::discover;
namespace native = core_clients::native;

constexpr const char* kDialogService = "sevo-durad";

std::optional<std::string> kept(const std::string& key) {
    auto item = core_base::credentials::get(kDialogService, key);
    if (!item || !*item)
        return std::nullopt;
    return std::string((*item)->begin(), (*item)->end());
}

struct DialogHost {
    gui::Entity<SignIn> dialog;
    gui::AnyElement render(gui::Window&, gui::Context<DialogHost>&) {
        return gui::AnyElement(gui::div().size_full().child(gui::view(dialog)));
    }
};

// A dialog in a window of its own, with the events it emitted.
struct Dialog {
    gui::TestApp t;
    gui::Entity<SignIn> dialog;
    std::vector<SignInEvent> events;
    gui::Subscription heard;
    std::optional<gui::TestWindow> w;

    explicit Dialog(bool can_cancel = true, std::optional<std::string> start = std::nullopt,
                    std::function<void(SignIn&)> prepare = {}) {
        kit::init(t.app());
        durad_ui::runtime::init(t.app());
        w.emplace(t.open_window<DialogHost>({480, 720}, [&](gui::Window& window, gui::Context<DialogHost>& cx) {
            dialog = cx.new_entity<SignIn>([&](gui::Context<SignIn>& dcx) {
                SignIn d = SignIn::make(kDialogService, can_cancel, start, window, dcx);
                if (prepare)
                    prepare(d);
                return d;
            });
            heard = cx.app.subscribe<SignInEvent>(dialog, [this](const SignInEvent& e, gui::App&) { events.push_back(e); });
            return DialogHost{dialog};
        }));
        t.run_until_parked();
    }
    const SignIn& d() { return dialog.read(t.app()); }
    template <class F> void change(F f) {
        (void)dialog.update(t.app(), [&](SignIn& s, gui::Context<SignIn>& cx) { f(s, cx); });
        t.run_until_parked();
    }
    // Types into the input with this id (replacing its text) and redraws.
    void type(const char* id, const std::string& text) {
        w->draw();
        ASSERT_TRUE(w->click(id)) << id;
        w->keystrokes("ctrl-a backspace");
        w->type_text(text);
        t.run_until_parked();
        w->draw();
    }
    void enter() {
        w->keystrokes("enter");
        t.run_until_parked();
    }
    bool click(const char* id) {
        w->draw();
        const bool found = w->click(id);
        t.run_until_parked();
        w->draw();
        return found;
    }
    bool settle(std::chrono::milliseconds limit = 20s) {
        const bool done = t.run_until([&] { return !d().busy; }, limit);
        w->draw();
        return done;
    }
    std::string field(const SignIn::Field SignIn::*f) { return (d().*f).read(t.app()).value(); }
    std::string error() { return d().error.value_or(""); }
};

TEST(SignInDialog, FirstStepRoads) {
    int discoveries = 0;
    Dialog f(false, std::nullopt, [&](SignIn& d) {
        d.hidden = {"jana@example.test"};
        d.operations.discover = [&](const std::string&) {
            ++discoveries;
            return core_base::Result<discover::Found, native::Error>(discover::Found{});
        };
    });
    EXPECT_FALSE(f.w->find("back")) << "no Zrušit without can_cancel";
    EXPECT_EQ(f.w->text("sign-in").find("Přidat účet"), 0u);

    // Blank or spaces only: Pokračovat and Enter start nothing.
    f.type("address", "   ");
    EXPECT_FALSE(f.click("next") && f.d().busy);
    f.enter();
    EXPECT_FALSE(f.d().busy);

    // A hidden account, typed in other letters and with spaces around it.
    f.type("address", "  Jana@Example.TEST ");
    f.enter();
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(std::get<SignInEvent::Existing>(f.events[0].what).address, "Jana@Example.TEST");
    EXPECT_EQ(discoveries, 0);

    // Neither an e-mail address nor a server address.
    f.type("address", "dva servery");
    f.enter();
    EXPECT_EQ(f.error(), "Zadejte adresu serveru.");

    // Nothing discovered: the guessed servers, opened for editing.
    f.type("address", "eva@example.test");
    f.enter();
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(discoveries, 1);
    const auto* mail = std::get_if<Step::Mail>(&f.d().step);
    ASSERT_TRUE(mail);
    EXPECT_TRUE(mail->advanced);
    EXPECT_FALSE(mail->jmap);
    EXPECT_EQ(f.error(), "Nastavení serveru se nepodařilo najít.");
    EXPECT_EQ(f.field(&SignIn::imap_host_field), "imap.example.test");
    EXPECT_EQ(f.field(&SignIn::smtp_port_field), "465");
    EXPECT_EQ(f.field(&SignIn::user_field), "eva@example.test");
    EXPECT_TRUE(f.w->find("imap-host"));
    EXPECT_FALSE(f.click("connect") && f.d().busy) << "no password yet";

    // Upřesnit folds the settings away and back; elsewhere it does nothing.
    EXPECT_TRUE(f.click("advanced"));
    EXPECT_FALSE(f.w->find("imap-host"));
    EXPECT_FALSE(f.w->find("user"));
    EXPECT_TRUE(f.click("back"));
    EXPECT_TRUE(std::holds_alternative<Step::Start>(f.d().step));
    EXPECT_EQ(f.field(&SignIn::address_field), "eva@example.test");
    f.change([](SignIn& d, gui::Context<SignIn>& cx) { d.toggle_advanced(cx); });
    EXPECT_TRUE(std::holds_alternative<Step::Start>(f.d().step));
}

TEST(SignInDialog, ServerFieldsAndPorts) {
    struct Case {
        const char* host;
        const char* port;
        std::optional<Server> server;
        const char* message;
    } cases[] = {
        {" IMAP.Example.CZ ", "+993", Server{"imap.example.cz", 993, Security::Tls, "u"}, ""},
        {"smtp.example.cz", "587", Server{"smtp.example.cz", 587, Security::StartTls, "u"}, ""},
        {"imap.example.cz", " 143 ", Server{"imap.example.cz", 143, Security::StartTls, "u"}, ""},
        {"smtp.example.cz", "465", Server{"smtp.example.cz", 465, Security::Tls, "u"}, ""},
        {"h", "-1", std::nullopt, "Port musí být číslo."},
        {"h", "", std::nullopt, "Port musí být číslo."},
        {"h", "99999", std::nullopt, "Port musí být číslo."},
        {"h", "65536", std::nullopt, "Port musí být číslo."},
        {"h", "9 93", std::nullopt, "Port musí být číslo."},
        {"  ", "993", std::nullopt, "Zadejte server."},
        {"", "x", std::nullopt, "Port musí být číslo."}, // the port is checked first
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto s = SignIn::server_from("u", c.host, c.port);
        if (c.server) {
            ASSERT_TRUE(s.ok()) << c.host << " " << c.port;
            EXPECT_EQ(*s, *c.server);
        } else {
            ASSERT_FALSE(s.ok()) << c.host << " " << c.port;
            EXPECT_EQ(s.error(), c.message);
        }
    }
}

// Servers as discovery would find them, on Dovecot's and aiosmtpd's ports.
discover::Found found_at(const test_mail::Dovecot& imap, const test_mail::Smtpd& smtp) {
    discover::Found found;
    found.stage = discover::Stage::Srv;
    found.outcome.kind = discover::Outcome::Kind::Servers;
    found.outcome.servers = {Server{"localhost", imap.tls_port(), Security::Tls, "jana"},
                             Server{"localhost", smtp.tls_port(), Security::Tls, "jana"}};
    return found;
}

TEST(SignInDialog, MailPasswordIsKeptOnlyWhenTheServersTakeIt) {
    test_mail::Dovecot imap(mail_test_ca());
    test_mail::Smtpd smtp(mail_test_ca());
    ASSERT_TRUE(imap.running()) << imap.why();
    ASSERT_TRUE(smtp.running()) << smtp.why();
    const std::string address = "jana@example.test";
    const std::string key = "mailbox:jana@example.test imaps://localhost:" + std::to_string(imap.tls_port());
    (void)core_base::credentials::remove(kDialogService, key);

    Dialog f(true, std::nullopt, [&](SignIn& d) {
        d.operations.discover = [&](const std::string&) {
            return core_base::Result<discover::Found, native::Error>(found_at(imap, smtp));
        };
    });
    f.type("address", address);
    f.enter();
    ASSERT_TRUE(f.settle());
    ASSERT_TRUE(std::holds_alternative<Step::Mail>(f.d().step));
    EXPECT_EQ(f.error(), "");
    EXPECT_FALSE(f.w->find("imap-host")) << "found servers stay folded";
    EXPECT_EQ(f.field(&SignIn::imap_port_field), std::to_string(imap.tls_port()));
    f.w->type_text("x"); // the password field has the keyboard
    EXPECT_EQ(f.field(&SignIn::password_field), "x");

    // A bad port stops Connect before anything starts.
    ASSERT_TRUE(f.click("advanced"));
    f.type("smtp-port", "99999");
    f.type("password-input", "spatne");
    f.enter();
    EXPECT_FALSE(f.d().busy);
    EXPECT_EQ(f.error(), "Port musí být číslo.");
    // Enter in the port just corrected starts nothing: only the password's
    // Enter connects.
    f.type("smtp-port", std::to_string(smtp.tls_port()));
    f.enter();
    EXPECT_FALSE(f.d().busy);
    EXPECT_EQ(f.error(), "Port musí být číslo.");
    // The wrong password, tried by Enter in its field: the old error goes at
    // once, the refusal's words come, nothing is kept.
    f.type("password-input", "spatne");
    f.enter();
    EXPECT_TRUE(f.d().busy);
    EXPECT_EQ(f.error(), "");
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.error(), "Jméno nebo heslo nesedí.");
    EXPECT_TRUE(f.events.empty());
    EXPECT_FALSE(kept(key));
    EXPECT_EQ(f.field(&SignIn::password_field), "spatne");

    f.type("password-input", "heslo");
    ASSERT_TRUE(f.click("connect"));
    ASSERT_TRUE(f.settle());
    ASSERT_EQ(f.events.size(), 1u) << f.error();
    const auto& saved = std::get<SignInEvent::Added>(f.events[0].what).saved;
    EXPECT_EQ(saved.server, key);
    EXPECT_EQ(saved.core, "");
    EXPECT_EQ(saved.name, address);
    ASSERT_TRUE(saved.mailbox);
    EXPECT_EQ(saved.mailbox->user, "jana");
    const auto* settings = saved.mailbox->endpoint.imap_settings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->imap, (Server{"localhost", imap.tls_port(), Security::Tls, "jana"}));
    EXPECT_EQ(settings->smtp.port, smtp.tls_port());
    EXPECT_EQ(kept(key), "heslo");
    EXPECT_EQ(f.field(&SignIn::password_field), "") << "the typed secret goes once it is kept";
    (void)core_base::credentials::remove(kDialogService, key);
}

void finds_nothing(SignIn& d) {
    d.operations.discover = [](const std::string&) {
        return core_base::Result<discover::Found, native::Error>(discover::Found{});
    };
}

// An account test that waits until the test lets it answer.
struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    int calls = 0;
    void release() {
        std::lock_guard lock(mu);
        open = true;
        cv.notify_all();
    }
};

// A sign-in its server holds says that it waits, under the greyed button,
// for as long as it waits, and no longer.
TEST(SignInDialog, ASignInTheServerHoldsShowsThatItWaits) {
    // A server that takes the connection and says nothing, for IMAP and SMTP
    // alike; closed, it drops what it took.
    std::uint16_t silent = 0;
    int listener = test_peer::loopback_listener(silent, 8);
    ASSERT_GE(listener, 0);
    Dialog f(true, std::nullopt, [&](SignIn& d) {
        d.operations.discover = [&](const std::string&) {
            discover::Found found;
            found.stage = discover::Stage::Srv;
            found.outcome.kind = discover::Outcome::Kind::Servers;
            found.outcome.servers = {Server{"127.0.0.1", silent, Security::Tls, "jana"},
                                     Server{"127.0.0.1", silent, Security::Tls, "jana"}};
            return core_base::Result<discover::Found, native::Error>(found);
        };
    });
    f.type("address", "jana@example.test");
    f.enter();
    ASSERT_TRUE(f.settle());
    EXPECT_FALSE(f.w->find("sign-in-busy")) << "a dialog that waits for nothing says it waits";
    f.type("password-input", "heslo");
    ASSERT_TRUE(f.click("connect"));
    pollfd asked{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&asked, 1, 10000), 1) << "the server was not asked";
    f.t.run_until_parked();
    f.w->draw();
    EXPECT_TRUE(f.d().busy) << f.error();
    EXPECT_EQ(f.w->text("sign-in-busy"), "Připojování k serveru…");
    ::close(listener);
    ASSERT_TRUE(f.settle(test_peer::time_left()));
    EXPECT_FALSE(f.w->find("sign-in-busy"));
}

TEST(SignInDialog, OnlyTheAnswerOfTheLastOperationNotGoneBackFromIsApplied) {
    auto gate = std::make_shared<Gate>();
    Dialog f(true, std::nullopt, [&](SignIn& d) {
        finds_nothing(d);
        d.operations.test_account = [gate](std::string, std::string, core_mail::account::Endpoint) {
            std::unique_lock lock(gate->mu);
            ++gate->calls;
            gate->cv.wait(lock, [&] { return gate->open; });
            return core_base::Result<void, native::Error>(core_base::Ok{});
        };
    });
    f.type("address", "petr@example.test");
    f.enter();
    ASSERT_TRUE(f.settle());
    const std::string key = "mailbox:petr@example.test imaps://imap.example.test:993";
    (void)core_base::credentials::remove(kDialogService, key);

    f.type("password-input", "heslo");
    f.enter();
    ASSERT_TRUE(f.d().busy);
    // Enter is not held back while a test runs: a second test starts, and
    // only its answer counts.
    f.enter();
    EXPECT_TRUE(f.t.run_until([&] {
        std::lock_guard lock(gate->mu);
        return gate->calls == 2;
    }));
    gate->release();
    EXPECT_TRUE(f.t.run_until([&] { return f.events.size() == 1; }));
    f.t.run_until([] { return false; }, std::chrono::milliseconds(200));
    ASSERT_EQ(f.events.size(), 1u) << "one account added, once";
    const auto* added = std::get_if<SignInEvent::Added>(&f.events[0].what);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->saved.server, key);
    EXPECT_TRUE(kept(key));
    EXPECT_FALSE(f.d().busy);
    (void)core_base::credentials::remove(kDialogService, key);

    // An answer that comes after Back leaves the first step as the user
    // made it: no step, no message and no account of the operation left.
    ASSERT_TRUE(f.click("back"));
    ASSERT_TRUE(std::holds_alternative<Step::Start>(f.d().step));
    f.events.clear();
    {
        std::lock_guard lock(gate->mu);
        gate->open = false;
        gate->calls = 0;
    }
    f.type("address", "petr@example.test");
    f.enter();
    ASSERT_TRUE(f.settle());
    f.type("password-input", "heslo");
    f.enter();
    EXPECT_TRUE(f.t.run_until([&] {
        std::lock_guard lock(gate->mu);
        return gate->calls == 1;
    }));
    ASSERT_TRUE(f.click("back"));
    EXPECT_FALSE(f.d().busy);
    EXPECT_TRUE(std::holds_alternative<Step::Start>(f.d().step));
    gate->release();
    f.t.run_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(f.events.empty());
    EXPECT_TRUE(std::holds_alternative<Step::Start>(f.d().step));
    EXPECT_FALSE(kept(key));
    EXPECT_EQ(f.error(), "");

    // Back on the first step ends the dialog.
    ASSERT_TRUE(f.click("back"));
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<SignInEvent::Cancelled>(f.events[0].what));
}

TEST(SignInDialog, APasswordTheStoreRefusesAddsNoAccount) {
    Dialog f(true, std::nullopt, [&](SignIn& d) {
        finds_nothing(d);
        d.operations.test_account = [](std::string, std::string, core_mail::account::Endpoint) {
            return core_base::Result<void, native::Error>(core_base::Ok{});
        };
    });
    f.type("address", "adam@example.test");
    f.enter();
    ASSERT_TRUE(f.settle());
    const std::string too_long(core_base::credentials::MAX_SECRET + 1, 'h');
    f.type("password-input", too_long);
    f.enter();
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.error(), "Heslo se nepodařilo uložit do úložiště systému.");
    EXPECT_TRUE(f.events.empty());
    EXPECT_TRUE(std::holds_alternative<Step::Mail>(f.d().step));
}

TEST(SignInDialog, TeamServerByPasswordAndCode) {
    test_team::Options options;
    options.password_wait = 300ms;
    test_team::TeamServer team(options);
    const std::string server = team.base_url();
    (void)core_base::credentials::remove(kDialogService, server);
    // Made with the address: it goes on at once, without a key press.
    Dialog f(true, server);
    EXPECT_EQ(f.field(&SignIn::address_field), server);
    ASSERT_TRUE(f.settle());
    const auto* core = std::get_if<Step::Core>(&f.d().step);
    ASSERT_TRUE(core) << f.error();
    EXPECT_EQ(core->server, server + "/core");
    EXPECT_TRUE(core->password);
    // The id is the provider's name, the label its display name.
    EXPECT_FALSE(f.w->find("provider-Zkušební účet"));
    EXPECT_TRUE(f.w->find("provider-zkouska"));
    EXPECT_EQ(f.w->text("provider-zkouska"), "Přihlásit se přes Zkušební účet");

    // A name of spaces keeps the button disabled; a password of spaces is one.
    f.type("core-name", "  ");
    f.type("core-password", "  ");
    EXPECT_FALSE(f.click("password") && f.d().busy);

    // Back while the password is on its way: its answer, when it comes,
    // leaves the dialog at the address the user went back to.
    f.type("core-name", " jana ");
    f.type("core-password", "heslo");
    f.enter();
    ASSERT_TRUE(f.d().busy);
    ASSERT_TRUE(f.click("back"));
    EXPECT_TRUE(std::holds_alternative<Step::Start>(f.d().step));
    f.t.run_until([] { return false; }, options.password_wait + 500ms);
    EXPECT_TRUE(std::holds_alternative<Step::Start>(f.d().step));
    EXPECT_FALSE(f.d().busy);
    // Asked again, the password leads on to the second factor.
    f.enter();
    ASSERT_TRUE(f.settle());
    ASSERT_TRUE(std::holds_alternative<Step::Core>(f.d().step)) << f.error();
    f.type("core-name", " jana ");
    f.type("core-password", "heslo");
    f.enter();
    ASSERT_TRUE(f.t.run_until([&] { return std::holds_alternative<Step::Code>(f.d().step); }, test_peer::time_left())) << f.error();
    EXPECT_EQ(std::get<Step::Code>(f.d().step).server, server + "/core");

    // An empty code goes to the server too, which refuses it.
    f.type("code-input", "");
    f.enter();
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.error(), "Jméno nebo heslo nesedí.");
    f.type("code-input", "000000");
    f.enter();
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.error(), "Jméno nebo heslo nesedí.");
    EXPECT_TRUE(std::holds_alternative<Step::Code>(f.d().step));
    f.type("code-input", " 123456 ");
    ASSERT_TRUE(f.click("code"));
    ASSERT_TRUE(f.settle());
    ASSERT_EQ(f.events.size(), 1u) << f.error();
    const auto& saved = std::get<SignInEvent::Added>(f.events[0].what).saved;
    EXPECT_EQ(saved.server, server);
    EXPECT_EQ(saved.core, server + "/core");
    EXPECT_EQ(saved.name, "Jana Nováková");
    EXPECT_FALSE(saved.mailbox);
    auto session = native::load(kDialogService, server);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->second, "Jana Nováková");
    EXPECT_EQ(team.tickets().size(), 1u);
    (void)core_base::credentials::remove(kDialogService, server);
}

TEST(SignInDialog, TeamServerThroughTheBrowser) {
    test_team::TeamServer team;
    const std::string server = team.base_url();
    (void)core_base::credentials::remove(kDialogService, server);
    test_peer::TempDir home("sevo-sign-in-browser");
    test_peer::EnvGuard env;
    const auto silent = home.path() / "silent";
    std::ofstream(silent) << "#!/bin/sh\nexit 0\n";
    const auto follow = home.path() / "follow";
    std::ofstream(follow) << "#!/usr/bin/python3\n"
                             "import sys, urllib.request\n"
                             "urllib.request.urlopen(sys.argv[1], timeout=5).read()\n";
    for (const auto& p : {silent, follow})
        std::filesystem::permissions(p, std::filesystem::perms::owner_all);

    Dialog f;
    f.type("address", server);
    f.enter();
    ASSERT_TRUE(f.settle());
    ASSERT_TRUE(std::holds_alternative<Step::Core>(f.d().step));

    // A browser that never comes back: Back stops the wait at once.
    env.set("CORE_BROWSER", silent.string());
    ASSERT_TRUE(f.click("provider-zkouska"));
    ASSERT_TRUE(f.d().busy);
    const auto flag = f.d().cancel;
    ASSERT_TRUE(f.click("back"));
    EXPECT_TRUE(flag->load());
    EXPECT_FALSE(f.d().busy);
    f.t.run_until([] { return false; }, 600ms);
    EXPECT_TRUE(std::holds_alternative<Step::Start>(f.d().step));
    EXPECT_EQ(f.error(), "");

    env.set("CORE_BROWSER", follow.string());
    f.enter();
    ASSERT_TRUE(f.settle());
    ASSERT_TRUE(f.click("provider-zkouska"));
    EXPECT_NE(f.d().cancel, flag) << "each browser sign-in has a flag of its own";
    ASSERT_TRUE(f.settle());
    ASSERT_EQ(f.events.size(), 1u) << f.error();
    EXPECT_EQ(std::get<SignInEvent::Added>(f.events[0].what).saved.core, server + "/core");
    EXPECT_TRUE(native::load(kDialogService, server));
    (void)core_base::credentials::remove(kDialogService, server);
}

TEST(SignInDialog, ServerThatOffersNoSignIn) {
    test_team::Options options;
    options.password = false;
    options.providers.clear();
    test_team::TeamServer team(options);
    Dialog f;
    f.type("address", team.base_url());
    f.enter();
    ASSERT_TRUE(f.settle());
    EXPECT_TRUE(std::holds_alternative<Step::Start>(f.d().step));
    EXPECT_EQ(f.error(), "Tento server přihlášení pro aplikace nenabízí.");
}

// The whole e-mail road under scripts/in-private-net: the system's resolver
// asks dnsmasq on 127.0.0.1:53, whose SRV records name Dovecot's and
// aiosmtpd's ports on mail.example.test.
TEST(SignInDialogPrivateNet, AnAddressDiscoveredBySrvSignsIn) {
    if (const char* inside = std::getenv("SEVO_PRIVATE_NET"); !inside || std::string(inside) != "1")
        GTEST_SKIP() << "runs under scripts/in-private-net";
    test_mail::Dovecot imap(mail_test_ca());
    test_mail::Smtpd smtp(mail_test_ca());
    ASSERT_TRUE(imap.running()) << imap.why();
    ASSERT_TRUE(smtp.running()) << smtp.why();
    test_mail::Dnsmasq dns(test_mail::example_test_srv(imap.tls_port(), smtp.tls_port()), 53);
    ASSERT_TRUE(dns.running()) << dns.why();
    const std::string key = "mailbox:jana@example.test imaps://mail.example.test:" + std::to_string(imap.tls_port());
    (void)core_base::credentials::remove(kDialogService, key);

    Dialog f;
    f.type("address", "jana@example.test");
    f.enter();
    ASSERT_TRUE(f.settle(60s));
    ASSERT_TRUE(std::holds_alternative<Step::Mail>(f.d().step)) << f.error();
    EXPECT_EQ(f.error(), "");
    EXPECT_EQ(f.field(&SignIn::imap_host_field), "mail.example.test");
    EXPECT_EQ(f.field(&SignIn::imap_port_field), std::to_string(imap.tls_port()));
    EXPECT_EQ(f.field(&SignIn::smtp_port_field), std::to_string(smtp.tls_port()));
    ASSERT_TRUE(f.click("advanced"));
    f.type("user", "jana"); // the test servers know the user without the domain

    f.type("password-input", "spatne");
    f.enter();
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.error(), "Jméno nebo heslo nesedí.");
    EXPECT_FALSE(kept(key));

    f.type("password-input", "heslo");
    f.enter();
    ASSERT_TRUE(f.settle());
    ASSERT_EQ(f.events.size(), 1u) << f.error();
    EXPECT_EQ(std::get<SignInEvent::Added>(f.events[0].what).saved.server, key);
    EXPECT_EQ(kept(key), "heslo");
    (void)core_base::credentials::remove(kDialogService, key);
}

} // namespace
