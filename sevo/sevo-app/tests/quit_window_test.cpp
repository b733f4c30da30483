// Quitting the real program ends its process within seconds, whatever
// place the window shows and whatever it waits on: the chat place by
// Ctrl+Q and by "Ukončit sevo" in the menu bar, a team server that holds
// its answer to the page shown, and on the mail place a focused search
// field, an open compose window with text in it, a message waiting in the
// outbox for an SMTP server that refuses, an SMTP server that takes the
// connection and never greets, and an IMAP server that falls silent. Each
// row is a test of its own (the program started anew, the whole budget
// its own); where to click is learnt from the same window drawn headless.
#include "core_base/credentials.hpp"
#include "durad_ui/window.hpp"
#include "test_peer/relay.hpp"
#include "test_peer/server.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Xlib's macros come last.
#include "jana_mail_place.hpp"

namespace {

using namespace real_window;
namespace account = core_mail::account;
using Clock = std::chrono::steady_clock;

// What a user waits at most for the program to go.
constexpr auto kQuitTarget = 3s;
// A quit key a busy window lost is pressed again after this, while the
// window it went to still shows.
constexpr auto kQuitAgain = 20s;

std::string ms(Clock::duration d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
}

// Whether the window is mapped and shown on the display.
bool viewable(const VirtualDisplay& d, const std::string& window) {
    Display* x = open_display(d.name);
    if (!x)
        return false;
    XWindowAttributes attrs;
    const bool shown = XGetWindowAttributes(x, std::strtoul(window.c_str(), nullptr, 10), &attrs) &&
                       attrs.map_state == IsViewable;
    XCloseDisplay(x);
    return shown;
}

// Whether the program ends within `within`, which counts even when the
// test's budget is spent: a quit after an earlier failure still gets its
// time, so that a program caught on its way out is not taken for one that
// does not end.
bool ends_within(Program& program, Clock::duration within) {
    const auto end = Clock::now() + within;
    for (;;) {
        if (program.wait(0s) != -1)
            return true;
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
}

// Does `quit` and waits for the program to end; gives how long it took
// after the quit that ended it, or nothing when it runs on at the end of
// the test's budget. The quit is done again only while `window` (the main
// window, which stays until the program quits) still shows after a while:
// a key or click that a busy window lost leaves it there, a quit it took
// takes the windows down.
std::optional<Clock::duration> time_to_end(Program& program, const VirtualDisplay& d,
                                           const std::string& window, const std::function<void()>& quit) {
    for (;;) {
        const auto pressed = Clock::now();
        quit();
        if (ends_within(program, kQuitAgain))
            return Clock::now() - pressed;
        if (!viewable(d, window)) {
            if (program.wait(kTestBudget) != -1)
                return Clock::now() - pressed;
            return std::nullopt;
        }
        if (Clock::now() >= test_peer::test_deadline())
            return std::nullopt;
    }
}

// Checks the time the program took to end: over the target the test
// fails, unless the machine is too busy to tell, when it is skipped.
void expect_quick(const std::optional<Clock::duration>& took, const fs::path& home, pid_t pid) {
    if (!took) {
        ADD_FAILURE() << "the program did not end; " << what_the_program_does(pid, home);
        return;
    }
    if (*took <= kQuitTarget)
        return;
    const std::string what = "the end after the quit";
    if (const auto busy = test_peer::too_busy_to_tell())
        GTEST_SKIP() << what << " took " << ms(*took) << ", over " << ms(kQuitTarget) << ", but " << *busy;
    ADD_FAILURE() << what << " took " << ms(*took) << ", over " << ms(kQuitTarget)
                  << "; its journal and last words: " << what_the_program_does(pid, home);
}

// The menu bar's "sevo" menu and its "Ukončit sevo" entry, as a window
// drawn headless shows them; the menu is closed again.
struct QuitMenu {
    gui::Bounds menu, entry;
};
QuitMenu learn_quit_menu(main_window_harness::SignedIn& h, const fs::path& png) {
    QuitMenu at;
    at.menu = h.learn("menu-0-button", png);
    gui::TestWindow& w = *h.main;
    w.click(at.menu.center());
    EXPECT_TRUE(h.t.run_until([&] {
        w.draw();
        for (int i = 0; i < 40; ++i) {
            const std::string id = "menu-0-menu-item-" + std::to_string(i);
            if (const auto e = w.find(id); e && e->text.starts_with("Ukončit sevo")) {
                at.entry = w.bounds(id);
                return true;
            }
        }
        return false;
    }, test_peer::time_left())) << "headless: the menu shows no \"Ukončit sevo\"";
    w.keystrokes("escape");
    h.t.run_until_parked();
    return at;
}

// Opens the menu bar's "sevo" menu (again while its entry does not show)
// and clicks its "Ukončit sevo".
void quit_by_menu(const Driver& drive, const QuitMenu& at) {
    const auto place = window_place(drive.display, drive.window);
    const auto before = grab(drive.display);
    if (place && before) {
        gui::Bounds entry = at.entry;
        entry.origin.x += place->origin.x;
        entry.origin.y += place->origin.y;
        (void)until_acted([&] { drive.click(at.menu); },
                          [&] {
                              const auto now = grab(drive.display);
                              return now && changed_share(*before, *now, entry) > 0.05;
                          },
                          10s);
    }
    drive.click(at.entry);
}

// A rail's button and the menu, from the demo team's window drawn headless.
QuitMenu learn_team_places(const test_team::Options& options) {
    main_window_harness::SignedIn h(options, nullptr, std::nullopt, true);
    h.main->window().set_inspecting(true);
    const QuitMenu at = learn_quit_menu(h, artifact_folder() / "sevo-quit-headless.png");
    h.t.app().quit();
    return at;
}

struct TeamRow {
    const char* name;
    bool menu;         // "Ukončit sevo" in the menu bar, else Ctrl+Q
    bool held = false; // the chat's page is never answered
};
const TeamRow kTeamRows[] = {
    {"ChatPlaceByKey", false},
    {"ChatPlaceByMenu", true},
    {"ServerHoldingThePage", false, true},
};

class QuitFromTheTeamPlaces : public ::testing::TestWithParam<TeamRow> {};

TEST_P(QuitFromTheTeamPlaces, EndsTheProgramWithinSeconds) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const TeamRow& row = GetParam();
    const test_team::Options options = demo_options();
    const QuitMenu at = learn_team_places(options);
    const test_team::Demo demo = test_team::TeamServer(options).demo();
    const std::string chat_path = path_with("/api/spaces/{}/chat", demo.chat);

    test_team::TeamServer server(options);
    if (row.held)
        server.http().on("GET", chat_path,
                         [](const test_peer::Request&) { return test_peer::Response::never(); });
    sevo_app::ui::WindowPrefs prefs = jana_mail::prefs();
    prefs.space = demo.chat;
    SignedInProgram sevo(server, "sevo-quit", prefs);
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server)) << "the window did not connect";
    ASSERT_TRUE(soon([&] { return !server.requests_to(chat_path).empty(); }))
        << "the chat's page was not asked for";
    const auto took = time_to_end(*sevo.program, sevo.display, sevo.main_window, [&] {
        on_display(sevo.display, "xdotool windowfocus --sync " + sevo.main_window);
        if (row.menu)
            quit_by_menu(drive, at);
        else
            on_display(sevo.display, "xdotool key ctrl+q");
    });
    if (took) {
        EXPECT_EQ(sevo.program->wait(0s), 0);
    }
    expect_quick(took, sevo.home.path(), sevo.program->pid);
    // A quit that nothing holds up ends every thread the program started
    // before the program ends (a debug build writes one that still runs).
    if (took && !row.held) {
        EXPECT_EQ(journal_lines(sevo.home.path(), "a thread still runs at the end of the program"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(RealWindow, QuitFromTheTeamPlaces, ::testing::ValuesIn(kTeamRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A port that takes connections and never says a word: the kernel accepts
// them into the queue of a socket nobody reads.
struct SilentPort {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    std::uint16_t port = 0;
    // `listening` false: the port is held but refuses every connection, and
    // no other program can take it meanwhile (a port found free and let go
    // was once taken by another test, whose reset is not a refusal).
    explicit SilentPort(bool listening = true) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && (!listening || ::listen(fd, 16) == 0) &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
    }
    // Whether a connection waits in its queue (the kernel's table of
    // loopback sockets lists it with this port as its own).
    bool taken() const {
        char own[32];
        std::snprintf(own, sizeof own, "0100007F:%04X 0100007F:", unsigned(port));
        return test_peer::read_file("/proc/net/tcp").find(own) != std::string::npos;
    }
    ~SilentPort() { ::close(fd); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
};

// Jana's account with its SMTP and IMAP at the ports given.
account::Saved jana_at(std::uint16_t imap_port, std::uint16_t smtp_port) {
    account::Settings s;
    s.address = "jana@example.org";
    s.name = "Jana";
    s.imap = {"localhost", imap_port, account::Security::Tls, "jana"};
    s.smtp = {"localhost", smtp_port, account::Security::StartTls, "jana"};
    auto endpoint = account::Endpoint::imap(s);
    return {account::mailbox_key("jana@example.org", endpoint), "", "jana@example.org",
            account::Mailbox{endpoint, "jana"}};
}

struct MailPlaces {
    gui::Bounds mail_place;
    QuitMenu quit;
};

MailPlaces learn_mail_places(const test_team::Options& options, const account::Saved& saved) {
    jana_mail::Headless headless(options, saved, "sevo-quit-mail");
    MailPlaces at;
    at.mail_place = headless.mail_place;
    EXPECT_TRUE(headless.until([&] { return jana_mail::connected(headless.h) && headless.rows() == 1; }))
        << "the inbox did not show headless";
    at.quit = learn_quit_menu(headless.h, headless.png);
    headless.h.t.app().quit();
    return at;
}

enum class MailState { Search, Compose, Outbox, HeldSend, FailedSend, SilentImap };
struct MailRow {
    const char* name;
    MailState state;
    bool menu; // "Ukončit sevo" in the menu bar, else Ctrl+Q
};
const MailRow kMailRows[] = {
    {"SearchFieldFocused", MailState::Search, false},
    {"ComposeWindowWithText", MailState::Compose, false},
    // Its own menu bar, where the main window's has its "sevo" menu.
    {"ComposeWindowByItsMenu", MailState::Compose, true},
    {"OutboxWaitingByMenu", MailState::Outbox, true},
    {"OutboxWaitingByKey", MailState::Outbox, false},
    {"SmtpServerThatNeverGreets", MailState::HeldSend, false},
    // The send failed with a reset, which is not queued: the compose window
    // stays with its note, and the quit puts the message in the outbox.
    {"ComposeWindowAfterAFailedSend", MailState::FailedSend, false},
    {"ImapServerFallenSilent", MailState::SilentImap, false},
};

class QuitFromTheMailPlace : public ::testing::TestWithParam<MailRow> {};

TEST_P(QuitFromTheMailPlace, EndsTheProgramWithinSeconds) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const MailRow& row = GetParam();
    const jana_mail::Servers mail;
    ASSERT_TRUE(mail.running());
    const test_mail::Dovecot& dovecot = mail.dovecot;
    ASSERT_TRUE(dovecot.python("jana", "imap.append('INBOX', None, None, b'From: Petr <petr@example.test>\\r\\n"
                                       "Subject: Ahoj\\r\\n\\r\\nJak se mas?\\r\\n')\n"))
        << dovecot.why();
    const test_team::Options options = demo_options();
    {
        const account::Saved saved = mail.jana();
        ASSERT_TRUE(seeded_mail_account::keep_password(saved));
    }
    const MailPlaces at = learn_mail_places(options, mail.jana());
    const SilentPort refusing(false);

    {
        SilentPort silent;
        test_peer::Relay imap(dovecot.tls_port());
        // A server that takes each connection and resets it.
        SilentPort resetting;
        std::atomic<bool> resets{true};
        std::thread resetter;
        if (row.state == MailState::FailedSend)
            resetter = std::thread([&] {
                while (resets) {
                    pollfd p{resetting.fd, POLLIN, 0};
                    if (::poll(&p, 1, 100) <= 0)
                        continue;
                    const int c = ::accept(resetting.fd, nullptr, nullptr);
                    if (c < 0)
                        continue;
                    const linger now{1, 0};
                    ::setsockopt(c, SOL_SOCKET, SO_LINGER, &now, sizeof now);
                    ::close(c);
                }
            });
        struct Join {
            std::atomic<bool>& on;
            std::thread& t;
            ~Join() {
                on = false;
                if (t.joinable())
                    t.join();
            }
        } join{resets, resetter};
        const std::uint16_t smtp = row.state == MailState::HeldSend     ? silent.port
                                   : row.state == MailState::FailedSend ? resetting.port
                                   : row.state == MailState::Outbox ? refusing.port
                                                                : mail.smtpd.starttls_port();
        const account::Saved saved = jana_at(imap.port(), smtp);
        ASSERT_TRUE(seeded_mail_account::keep_password(saved));

        jana_mail::RealMailPlace real(options, "sevo-quit-mail", saved, at.mail_place,
                                      jana_mail::emails(saved, "1"));
        ASSERT_TRUE(real.ready);
        SignedInProgram& sevo = real.sevo;
        const Driver& drive = real.drive;
        const fs::path db = jana_mail::cache_file(sevo);
        std::string target = sevo.main_window;
        // A new message in its own window, with an address typed into it.
        auto compose = [&] {
            const std::string id = jana_mail::compose_by_key(sevo, drive, "ctrl+n", "^Nepojmenovaná - Zpráva ");
            EXPECT_FALSE(id.empty()) << "no new message window";
            drive.type("petr@example.test");
            return id;
        };
        switch (row.state) {
        case MailState::Search:
            drive.key("ctrl+e");
            drive.type("ahoj");
            break;
        case MailState::Compose:
            target = compose();
            break;
        case MailState::Outbox:
            (void)compose();
            drive.key("alt+s");
            EXPECT_TRUE(soon([&] { return mail_helpers::sqlite(db, "SELECT count(*) FROM outbox") == "1"; }))
                << "the message did not wait in the outbox: "
                << mail_helpers::sqlite(db, "SELECT count(*) FROM outbox");
            EXPECT_TRUE(window_gone(sevo.display, "^Nepojmenovaná - Zpráva ")) << "the sent window stayed";
            break;
        case MailState::HeldSend:
            // The quit comes while the send waits for the server's greeting
            // (the compose window may have gone by then).
            (void)compose();
            drive.key("alt+s");
            EXPECT_TRUE(soon([&] { return silent.taken(); })) << "the send did not connect";
            break;
        case MailState::FailedSend: {
            (void)compose();
            drive.key("alt+s");
            // The send's failure is in the journal; the window stays.
            EXPECT_TRUE(soon([&] {
                return what_the_program_does(sevo.program->pid, sevo.home.path()).find("a message was not sent") !=
                       std::string::npos;
            })) << "the send did not fail";
            break;
        }
        case MailState::SilentImap:
            imap.fall_silent();
            on_display(sevo.display, "xdotool windowfocus --sync " + sevo.main_window);
            drive.key("F9");
            break;
        }
        const auto took = time_to_end(*sevo.program, sevo.display, sevo.main_window, [&] {
            on_display(sevo.display, "xdotool windowfocus --sync " + target);
            if (row.menu) {
                Driver in_target = drive;
                in_target.window = target;
                quit_by_menu(in_target, at.quit);
            } else {
                on_display(sevo.display, "xdotool key ctrl+q");
            }
        });
        (void)core_base::credentials::remove(std::string(sevo_app::durad::kService), saved.server);
        expect_quick(took, sevo.home.path(), sevo.program->pid);
        // The message of the send that failed waits in the outbox.
        if (row.state == MailState::FailedSend) {
            EXPECT_NE(mail_helpers::sqlite(db, "SELECT body FROM outbox").find("petr@example.test"), std::string::npos)
                << "the message was lost at the quit: " << mail_helpers::sqlite(db, "SELECT count(*) FROM outbox");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RealWindow, QuitFromTheMailPlace, ::testing::ValuesIn(kMailRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
