// The real program with a new user's mail: the team server offers no mail
// of its own and Jana's IMAP account at Dovecot is connected; the status bar
// counts the team one, which has no mail, as no mail account, so it says
// "Připojeno"; a message keeps its blank line and its red line; a
// web link clicked in it reaches the browser named in CORE_BROWSER as one
// argument, and a link of another kind reaches nothing.
// Where to click is learnt from the same window drawn headless beforehand.
#include "core_base/credentials.hpp"
#include "durad_ui/actions.hpp"
#include "durad_ui/window.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <string>

// Xlib's macros come last.
#include "jana_mail_place.hpp"

namespace {

using namespace real_window;
namespace account = core_mail::account;
namespace durad = sevo_app::durad;

constexpr const char* kWebLink = "https://example.org/akce?kdo=jana&co=porada";

// One message whose body begins with a web link a whole line long, then a
// line that is a link to a local file.
std::string link_fixture() {
    return std::string("from email.mime.text import MIMEText\n"
                       "m = MIMEText('<a href=\"") +
           kWebLink +
           "\">Otevřít pozvánku na webu a podívat se, kdo přijde</a><br>"
           "<a href=\"file:///etc/passwd\">Místní soubor, který se neotevře nikdy</a>"
           "<p>Dobrý den,<br><br><span style=\"color:#c00000\">Červeně psaný řádek o poradě</span></p>', 'html')\n"
           "m['From'] = 'Eva <eva@example.org>'\nm['To'] = 'jana@example.org'\nm['Subject'] = 'Odkaz'\n"
           "imap.append('INBOX', None, None, m.as_bytes())\n";
}

struct LinkPlaces {
    gui::Bounds mail_place, web_link, file_link, red_line;
    std::string status;
};

// The team mailbox is shown beside the account: a new user's team server
// offers no mail.
LinkPlaces learn_link_places(const test_team::Options& options, const account::Saved& saved) {
    LinkPlaces at;
    jana_mail::Headless headless(options, saved, "sevo-mail-link", true);
    auto& h = headless.h;
    gui::TestWindow& w = headless.window();
    const fs::path& png = headless.png;
    at.mail_place = headless.mail_place;
    EXPECT_TRUE(headless.until([&] { return headless.rows() == 1; })) << "the inbox did not fill headless";
    if (headless.rows() != 1)
        return at;
    // Both accounts are shown, and the team one has no mail to connect to:
    // once the other one is connected, the status reads connected, the team
    // one being no mail account.
    const auto* mail = mail_helpers::shown_mail_window(h);
    EXPECT_EQ(mail->accounts.size(), 2u);
    const auto ready = [&] {
        for (const auto& a : mail->accounts) {
            // (X11's headers name a macro after the status type.)
            const auto& status = a.read(h.t.app()).status;
            if (status.kind == std::decay_t<decltype(status)>::Kind::Ready)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(h.t.run_until(
        [&] {
            w.draw();
            return ready() && w.find("status-link") && w.text("status-link") == "Připojeno";
        },
        test_peer::time_left()))
        << "the mail account did not connect, or the status reads \""
        << (w.find("status-link") ? w.text("status-link") : "") << "\"";
    at.status = w.find("status-link") ? w.text("status-link") : "";
    const std::string id = mail_helpers::shown_mail_window(h)->list.read(h.t.app()).rows[0].id;
    EXPECT_TRUE(w.dispatch(durad_ui::window::NextMessage{}));
    const std::string body = "body-" + id;
    // The first line of the body is the web link, the second the file one;
    // then a greeting, a blank line and a red line.
    const gui::Bounds web = h.learn(body + "-block-0", png), file = h.learn(body + "-block-1", png);
    at.web_link = {web.origin, {160.f, web.size.height}};
    at.file_link = {file.origin, {160.f, file.size.height}};
    at.red_line = h.learn(body + "-block-4", png);
    EXPECT_GT(w.bounds(body + "-block-3").size.height, 15.f) << "no blank line";
    EXPECT_GT(at.red_line.top() - w.bounds(body + "-block-2").bottom(), 15.f) << "no blank line";
    (void)w.save_png(png);
    h.t.app().quit();
    return at;
}

TEST(RealWindow, MailLinksReachTheOpenerAndTheStatusCountsEveryAccount) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const jana_mail::Servers mail;
    ASSERT_TRUE(mail.running());
    ASSERT_TRUE(mail.dovecot.python("jana", link_fixture())) << mail.dovecot.why();

    const account::Saved saved = mail.jana();
    const test_team::Options options = demo_options();
    ASSERT_TRUE(seeded_mail_account::keep_password(saved));
    const LinkPlaces at = learn_link_places(options, saved);
    EXPECT_EQ(at.status, "Připojeno");

    // The browser the user named writes down what it was given, and so does
    // the desktop's opener, which no web link reaches.
    test_peer::TempDir home("sevo-mail-link-home");
    test_peer::EnvGuard env;
    const fs::path desktop = mail_helpers::home_with_opener(home.path(), env);
    const fs::path browser = home.path() / "bin" / "browser", opened = home.path() / "browsed.txt";
    test_peer::write_recorder(browser, opened);

    test_team::TeamServer server(options);
    std::optional<SignedInProgram> sevo;
    sevo.emplace(server, "sevo-mail-link",
                 SignedInProgram::As{server.issue_ticket(), server.options().account.name, {},
                                     {{"CORE_BROWSER", browser.string()}}},
                 jana_mail::prefs(), "1280x940");
    ASSERT_TRUE(sevo->shown());
    const Driver drive(*sevo);
    ASSERT_TRUE(jana_mail::open_mail_place(*sevo, drive, server, env, saved, at.mail_place,
                                           jana_mail::emails(saved, "1"), true));
    EXPECT_TRUE(jana_mail::first_key(drive, "ctrl+period", [&] {
        return colours(drive.shot("sevo-mail-link-message.png"), at.red_line).count(0xc00000) > 0;
    })) << "the red line is not red";

    // The file link first: nothing reaches the browser. Then the web link,
    // as one argument.
    drive.click(at.file_link);
    // The span over which the file link may send nothing to the browser.
    std::this_thread::sleep_for(1s);
    drive.click(at.web_link);
    EXPECT_TRUE(soon([&] { return !mail_helpers::read_file(opened).empty(); })) << "nothing reached the browser";
    // One argument, the whole address, once the browser has written it all.
    EXPECT_TRUE(soon([&] { return mail_helpers::read_file(opened) == std::string(kWebLink) + "\n"; },
                     test_peer::within(10s)));
    EXPECT_EQ(mail_helpers::read_file(opened), std::string(kWebLink) + "\n");
    EXPECT_EQ(mail_helpers::read_file(desktop), "");
    (void)core_base::credentials::remove(std::string(durad::kService), saved.server);
}

} // namespace
