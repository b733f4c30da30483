#pragma once
// What the real-window tests on Jana's IMAP account share: Dovecot and
// aiosmtpd under the tests' one authority, her account kept as the mail
// sign-in keeps it, the window's size, the same window drawn headless with
// its mail place clicked (where to click is learnt there), and the real
// program on its mail place once its cache holds the inbox.
// It brings Xlib's macros: include it last.
#include "main_window_harness.hpp"

#include "../src/durad/durad.hpp"
#include "core_mail/account.hpp"
#include "mail_helpers.hpp"
#include "seeded_mail_account.hpp"
#include "shown_mail_window.hpp"
#include "test_mail/dovecot.hpp"
#include "test_mail/smtpd.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace jana_mail {

// The rows the shown mail window lists; none before it shows.
inline std::size_t listed(main_window_harness::SignedIn& h) {
    const auto* mail = mail_helpers::shown_mail_window(h);
    return mail ? mail->list.read(h.t.app()).rows.size() : std::size_t(0);
}

// Whether the mail window shows Jana's account alone, connected (before
// Xlib's macros, one of which is named as the status type).
inline bool connected(main_window_harness::SignedIn& h) {
    const auto* mail = mail_helpers::shown_mail_window(h);
    return mail && mail->accounts.size() == 1 &&
           mail->accounts[0].read(h.t.app()).status.kind == core_mail::session::Status::Kind::Ready;
}

} // namespace jana_mail

#include "real_window.hpp"

namespace jana_mail {

// Dovecot and aiosmtpd, and Jana's account at them.
struct Servers {
    test_mail::Dovecot dovecot{mail_helpers::ca()};
    test_mail::Smtpd smtpd{mail_helpers::ca()};

    ::testing::AssertionResult running() const {
        if (!dovecot.running())
            return ::testing::AssertionFailure() << "Dovecot: " << dovecot.why();
        if (!smtpd.running())
            return ::testing::AssertionFailure() << "aiosmtpd: " << smtpd.why();
        return ::testing::AssertionSuccess();
    }
    core_mail::account::Saved jana() const { return seeded_mail_account::jana(dovecot, smtpd); }
};

// The main window's size in both runs.
inline sevo_app::ui::WindowPrefs prefs() {
    sevo_app::ui::WindowPrefs p;
    p.w = 1216;
    p.h = 900;
    return p;
}

// Jana's account in the accounts file of the team server's user. The team
// mailbox is hidden, unless `team_shown` (a new user's team server offers
// no mail, and the window then shows both).
inline void keep(const test_team::TeamServer& server, const core_mail::account::Saved& saved,
                 bool team_shown) {
    if (team_shown)
        EXPECT_TRUE(core_mail::account::remember(
                        sevo_app::durad::accounts_file(server.options().account.name), saved)
                        .ok());
    else
        seeded_mail_account::seed(server, saved);
}

// The window drawn headless on a team server of `options`, the account
// kept, its controls inspected, and its mail place learnt and clicked; the
// test waits there for what it needs. `name` names its data folder and its
// picture in the artifacts folder.
struct Headless {
    main_window_harness::SignedIn h;
    test_peer::TempDir data;
    real_window::fs::path png;
    gui::Bounds mail_place;

    Headless(const test_team::Options& options, const core_mail::account::Saved& saved,
             const std::string& name, bool team_shown = false)
        : h(options, nullptr, prefs(), true), data(name + "-headless"),
          png(real_window::artifact_folder() / (name + "-headless.png")) {
        h.env.set("XDG_DATA_HOME", data.path().string());
        keep(h.server, saved, team_shown);
        h.main->window().set_inspecting(true);
        mail_place = h.learn("place-menu-mail", png);
        h.main->click("place-menu-mail");
    }
    gui::TestWindow& window() { return *h.main; }
    std::size_t rows() { return listed(h); }
    bool until(const std::function<bool()>& done,
               std::chrono::milliseconds limit = test_peer::time_left()) {
        return h.t.run_until(done, limit);
    }
};

// The program's cache file.
inline real_window::fs::path cache_file(const real_window::SignedInProgram& sevo) {
    return sevo.home.path() / "data" / "sevo" / "durad.db";
}

// What the cache is to hold before a test goes on: the answer of a query on
// it that is enough.
struct Holds {
    std::string query;
    std::function<bool(const std::string&)> enough;
};

// The cache holds `count` of the account's messages.
inline Holds emails(const core_mail::account::Saved& saved, const std::string& count) {
    return {"SELECT count(*) FROM emails WHERE account = '" + saved.server + "'",
            [count](const std::string& answer) { return answer == count; }};
}

// The real program's mail place opened on the account kept from before
// (`team_shown` as for Headless), once the cache holds what `wanted` asks.
inline ::testing::AssertionResult
open_mail_place(const real_window::SignedInProgram& sevo, const real_window::Driver& drive,
                const test_team::TeamServer& server, test_peer::EnvGuard& env,
                const core_mail::account::Saved& saved, const gui::Bounds& mail_place,
                const Holds& wanted, bool team_shown = false) {
    env.set("XDG_CONFIG_HOME", (sevo.home.path() / "config").string());
    keep(server, saved, team_shown);
    if (!drive.ready(server))
        return ::testing::AssertionFailure() << "the window is not ready";
    drive.click(mail_place);
    const real_window::fs::path db = cache_file(sevo);
    if (!real_window::soon([&] { return wanted.enough(mail_helpers::sqlite(db, wanted.query)); }))
        return ::testing::AssertionFailure()
               << "the inbox was not read: " << mail_helpers::sqlite(db, wanted.query);
    // What the cache holds drawn in the list (first_key below presses again
    // for a list that a busy window draws later still).
    (void)real_window::comes_to_rest(sevo.display, sevo.main_window, real_window::kSettles);
    return ::testing::AssertionSuccess();
}

// The real program, signed in to its own team server of `options` and
// trusting the mail servers' authority, on its mail place once the cache
// holds what `wanted` asks (`ready` says whether it got there).
struct RealMailPlace {
    struct Trusted {
        test_peer::EnvGuard env;
        Trusted() { env.set("SSL_CERT_FILE", mail_helpers::ca().cert_file); }
    } trusted;
    test_team::TeamServer server;
    real_window::SignedInProgram sevo;
    real_window::Driver drive{sevo};
    ::testing::AssertionResult ready = ::testing::AssertionFailure();

    RealMailPlace(const test_team::Options& options, const char* folder,
                  const core_mail::account::Saved& saved, const gui::Bounds& mail_place,
                  const Holds& wanted)
        : server(options), sevo(server, folder, prefs(), "1280x940") {
        ready = sevo.shown();
        if (ready)
            ready = open_mail_place(sevo, drive, server, trusted.env, saved, mail_place, wanted);
    }
};

// The first key a test presses on the mail place. On a busy machine the
// window may not list the inbox yet when the cache first holds it, and a key
// for the list then acts on nothing: it is pressed again while `done`, which
// the key acting makes true, does not hold (real_window::until_acted). The
// mail window has the keyboard from its start: no click gives it.
inline bool first_key(const real_window::Driver& drive, const std::string& key,
                      const std::function<bool()>& done) {
    return real_window::until_acted([&] { drive.key(key); }, done);
}

// The compose window whose title matches, focused and drawn at rest, ready
// for what is typed next; empty when none shows.
inline std::string focus_compose(const real_window::VirtualDisplay& d, const std::string& title) {
    const std::string id = real_window::find_window(d, title, real_window::kWindowShows);
    if (!id.empty()) {
        real_window::on_display(d, "xdotool windowfocus --sync " + id);
        (void)real_window::comes_to_rest(d, id, real_window::kSettles);
    }
    return id;
}

// The compose window `key` opens from the main window, focused; the key is
// pressed again while none shows (a busy window may not have taken it).
inline std::string compose_by_key(const real_window::SignedInProgram& sevo,
                                  const real_window::Driver& drive, const std::string& key,
                                  const std::string& title) {
    (void)real_window::until_acted(
        [&] {
            real_window::on_display(sevo.display, "xdotool windowfocus --sync " + sevo.main_window);
            drive.key(key);
        },
        [&] { return !real_window::find_window(sevo.display, title, std::chrono::seconds(0)).empty(); },
        std::chrono::seconds(30));
    return focus_compose(sevo.display, title);
}

} // namespace jana_mail
