// The real program with a new user's mail: the team server offers no mail
// of its own and Jana's IMAP account at Dovecot is connected, so the status
// bar says "Připojeno"; a message keeps its blank line and its red line; a
// web link clicked in it reaches the desktop's opener as one argument, and
// a link of another kind does not.
// Where to click is learnt from the same window drawn headless beforehand.
#include "main_window_harness.hpp"

#include "../src/durad/durad.hpp"
#include "core_base/credentials.hpp"
#include "core_mail/account.hpp"
#include "durad_ui/actions.hpp"
#include "durad_ui/window.hpp"
#include "mail_helpers.hpp"
#include "shown_mail_window.hpp"
#include "seeded_mail_account.hpp"
#include "test_mail/dovecot.hpp"
#include "test_mail/smtpd.hpp"

#include <gtest/gtest.h>

#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;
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

// The account kept as the mail sign-in keeps it, the team mailbox shown:
// a new user's team server offers no mail.
void remember(const test_team::TeamServer& server, const account::Saved& saved) {
    EXPECT_TRUE(account::remember(durad::accounts_file(server.options().account.name), saved).ok());
}

struct LinkPlaces {
    gui::Bounds mail_place, web_link, file_link, red_line;
    std::string status;
};

LinkPlaces learn_link_places(const test_team::Options& options, const sevo_app::ui::WindowPrefs& prefs,
                             const account::Saved& saved) {
    LinkPlaces at;
    SignedIn h(options, nullptr, prefs, true);
    test_peer::TempDir data("sevo-mail-link-headless");
    h.env.set("XDG_DATA_HOME", data.path().string());
    remember(h.server, saved);
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    const fs::path png = artifact_folder() / "sevo-mail-link-headless.png";
    at.mail_place = h.learn("place-menu-mail", png);
    w.click("place-menu-mail");
    const auto listed = [&] {
        const auto* mail = mail_helpers::shown_mail_window(h);
        return mail ? mail->list.read(h.t.app()).rows.size() : std::size_t(0);
    };
    EXPECT_TRUE(h.t.run_until([&] { return listed() == 1; }, std::chrono::seconds(20)))
        << "the inbox did not fill headless";
    if (listed() != 1)
        return at;
    // Both accounts are shown, and the team one has no mail to connect to.
    EXPECT_EQ(mail_helpers::shown_mail_window(h)->accounts.size(), 2u);
    EXPECT_TRUE(h.t.run_until(
        [&] {
            w.draw();
            return w.find("status-link") && w.text("status-link") == "Připojeno";
        },
        std::chrono::seconds(20)));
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

TEST(RealWindow, MailLinksReachTheOpenerAndTheStatusSaysConnected) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_peer::TestCa& ca = mail_helpers::ca();
    test_mail::Dovecot dovecot(ca);
    ASSERT_TRUE(dovecot.running()) << dovecot.why();
    test_mail::Smtpd smtpd(ca);
    ASSERT_TRUE(smtpd.running()) << smtpd.why();
    ASSERT_TRUE(dovecot.python("jana", link_fixture())) << dovecot.why();

    const account::Saved saved = seeded_mail_account::jana(dovecot, smtpd);
    const test_team::Options options = demo_options();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 900;
    ASSERT_TRUE(
        core_base::credentials::put(std::string(durad::kService), saved.server, mail_helpers::secret("heslo")).ok());
    const LinkPlaces at = learn_link_places(options, prefs, saved);
    EXPECT_EQ(at.status, "Připojeno");

    // The desktop's opener writes down what it was given.
    test_peer::TempDir home("sevo-mail-link-home");
    test_peer::EnvGuard env;
    const fs::path opened = mail_helpers::home_with_opener(home.path(), env);

    test_team::TeamServer server(options);
    std::optional<SignedInProgram> sevo;
    sevo.emplace(server, "sevo-mail-link", prefs, "1280x940");
    ASSERT_TRUE(sevo->shown());
    env.set("XDG_CONFIG_HOME", (sevo->home.path() / "config").string());
    remember(server, saved);
    const Driver drive(*sevo);
    ASSERT_TRUE(drive.ready(server)) << "the window is not ready";
    const fs::path db = sevo->home.path() / "data" / "sevo" / "durad.db";
    drive.click(at.mail_place);
    const std::string cached = "SELECT count(*) FROM emails WHERE account = '" + saved.server + "'";
    ASSERT_TRUE(soon([&] { return mail_helpers::sqlite(db, cached) == "1"; }))
        << "the inbox was not read: " << mail_helpers::sqlite(db, cached);
    std::this_thread::sleep_for(1s);
    drive.key("ctrl+period");
    std::this_thread::sleep_for(1500ms);
    const fs::path shown = drive.shot("sevo-mail-link-message.png");
    EXPECT_TRUE(colours(shown, at.red_line).count(0xc00000)) << "the red line is not red";

    // The file link first: nothing reaches the opener. Then the web link,
    // as one argument.
    drive.click(at.file_link);
    std::this_thread::sleep_for(1s);
    drive.click(at.web_link);
    EXPECT_TRUE(soon([&] { return !mail_helpers::read_file(opened).empty(); })) << "nothing reached the opener";
    std::this_thread::sleep_for(500ms);
    // One argument, the whole address.
    EXPECT_EQ(mail_helpers::read_file(opened), std::string(kWebLink) + "\n");
    (void)core_base::credentials::remove(std::string(durad::kService), saved.server);
}

} // namespace
