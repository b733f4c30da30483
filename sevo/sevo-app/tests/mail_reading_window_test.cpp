// The real program reading mail in a real window, on an IMAP account kept
// from before (its record in the accounts file, its password in the
// keyring; the team mailbox hidden): Ctrl+. opens the newest message, a
// newsletter, read at Dovecot with nothing fetched from its picture server
// until "Zobrazit obrázky"; its PDF card writes the file to the downloads
// folder and hands it to the desktop's opener; Insert, Ctrl+U and Delete
// reach Dovecot; Ctrl+E finds a body word and Ctrl+. opens that hit only;
// an invitation's "Přijmout" reaches the organizer as an accepting REPLY
// and the invitation goes to the Trash. Where to click is learnt from the
// same window drawn headless beforehand.
#include "core_base/credentials.hpp"
#include "core_base/text.hpp"
#include "durad_ui/actions.hpp"
#include "durad_ui/window.hpp"
#include "test_peer/server.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <sstream>
#include <string>

// Xlib's macros come last.
#include "jana_mail_place.hpp"

namespace {

using namespace real_window;
namespace account = core_mail::account;
namespace durad = sevo_app::durad;

constexpr const char* kPdf = "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";

const std::string& png_bytes() {
    static const std::string made = [] {
        gui::ImageData image;
        image.width = image.height = 4;
        image.pixels.assign(64, 0xC0);
        return gui::encode_png(image);
    }();
    return made;
}

// The mailbox: the newsletter newest, an invitation an hour older, a
// message with a body word from yesterday, one from last year.
std::string fixture(const std::string& pictures) {
    return "import base64, time\n"
           "from email.mime.multipart import MIMEMultipart\n"
           "from email.mime.text import MIMEText\n"
           "from email.mime.image import MIMEImage\n"
           "from email.mime.application import MIMEApplication\n"
           "now = time.time()\n"
           "def put(msg, ago):\n"
           "    imap.append('INBOX', None, now - ago, msg.as_bytes())\n"
           "imap.create('Trash')\n"
           "m = MIMEText('Loni', 'plain')\n"
           "m['From'] = 'Eva <eva@example.org>'\nm['To'] = 'jana@example.org'\nm['Subject'] = 'Stare'\n"
           "put(m, 400 * 86400)\n"
           "m = MIMEText('Dnes budou knedliky.', 'plain')\n"
           "m['From'] = 'Eva <eva@example.org>'\nm['To'] = 'jana@example.org'\nm['Subject'] = 'Obed'\n"
           "put(m, 86400 + 600)\n"
           "m = MIMEMultipart('mixed')\n"
           "m['From'] = 'Petr <petr@example.org>'\nm['To'] = 'jana@example.org'\nm['Subject'] = 'Porada'\n"
           "m.attach(MIMEText('Pozvánka', 'plain'))\n"
           "m.attach(MIMEText('BEGIN:VCALENDAR\\r\\nMETHOD:REQUEST\\r\\nBEGIN:VEVENT\\r\\nUID:porada-7\\r\\n"
           "SUMMARY:Porada\\r\\nDTSTART:20261221T080000Z\\r\\nDTEND:20261221T090000Z\\r\\n"
           "ORGANIZER;CN=Petr:mailto:petr@example.org\\r\\nATTENDEE;PARTSTAT=NEEDS-ACTION:mailto:jana@example.org\\r\\n"
           "END:VEVENT\\r\\nEND:VCALENDAR\\r\\n', 'calendar'))\n"
           "m.get_payload()[1].set_param('method', 'REQUEST')\n"
           "put(m, 3600)\n"
           "m = MIMEMultipart('mixed')\n"
           "m['From'] = 'Zpravodaj <news@example.org>'\nm['To'] = 'jana@example.org'\nm['Subject'] = 'Novinky'\n"
           "rel = MIMEMultipart('related')\n"
           "rel.attach(MIMEText('<p>Ahoj <img src=\"cid:logo@x\" alt=\"logo\"></p><p><img src=\"" +
           pictures + "/pic.png\" alt=\"foto\"></p><script>fetch(\"" + pictures +
           "/script\")</script><p>konec</p>', 'html'))\n"
           "img = MIMEImage(base64.b64decode('" + core_base::text::base64(png_bytes()) + "'), 'png')\n"
           "img['Content-ID'] = '<logo@x>'\nrel.attach(img)\nm.attach(rel)\n"
           "pdf = MIMEApplication(b'%PDF-1.4\\n1 0 obj<<>>endobj\\ntrailer<<>>\\n%%EOF\\n', 'pdf')\n"
           "pdf.add_header('Content-Disposition', 'attachment', filename='program.pdf')\nm.attach(pdf)\n"
           "put(m, 60)\n";
}

std::string held(const test_mail::Dovecot& dovecot, const std::string& folder) {
    return dovecot.held("jana", folder);
}



struct Places {
    gui::Bounds mail_place, show_pictures, pdf, accept;
};

// The same window headless, on the same servers: the newsletter and then
// the invitation opened, and where their controls lie. What that marked
// read at Dovecot is unmarked afterwards.
Places learn_places(const test_team::Options& options, const account::Saved& saved,
                    const test_mail::Dovecot& dovecot) {
    Places at;
    jana_mail::Headless headless(options, saved, "sevo-mail-reading");
    auto& h = headless.h;
    gui::TestWindow& w = headless.window();
    const fs::path& png = headless.png;
    at.mail_place = headless.mail_place;
    EXPECT_TRUE(headless.until([&] { return jana_mail::connected(h); })) << "the account did not connect headless";
    EXPECT_TRUE(headless.until([&] { return headless.rows() == 4; })) << "the inbox did not fill headless";
    if (headless.rows() != 4)
        return at;
    const auto& rows = mail_helpers::shown_mail_window(h)->list.read(h.t.app()).rows;
    const std::string newsletter = rows[0].id;
    EXPECT_EQ(rows[0].subject, "Novinky");
    EXPECT_TRUE(w.dispatch(durad_ui::window::NextMessage{}));
    at.show_pictures = h.learn("show-pictures", png);
    at.pdf = h.learn("att-" + newsletter + "-1-name", png);
    EXPECT_TRUE(w.dispatch(durad_ui::window::NextMessage{}));
    // The invitation's load may fail on a loaded machine (its server slow
    // to answer): the row is opened again, as a user's click on it does,
    // which asks again for a load that failed.
    std::string failed;
    EXPECT_TRUE(headless.until([&] {
        const auto& s = mail_helpers::shown_mail_window(h)->reading.read(h.t.app());
        if (s.invitation)
            return true;
        if (s.error && !s.message) {
            failed = *s.error;
            auto mail = h.s().mail->read(h.t.app()).window;
            mail.update(h.t.app(), [](durad_ui::window::MailWindow& m, durad_ui::window::MailWindow::Cx& cx) {
                m.open_selected(cx);
            });
        }
        return false;
    })) << "headless: the invitation did not open" << (failed.empty() ? "" : ": its load failed: " + failed);
    at.accept = h.learn("accept", png);
    // The two searches of the test, typed as there, each hit opened: the
    // invitation's controls where the real window has them.
    auto search = [&](const char* words, const char* subject) {
        w.keystrokes("ctrl-e ctrl-a");
        w.type_text(words);
        w.keystrokes("enter");
        EXPECT_TRUE(headless.until([&] {
            const auto& hits = mail_helpers::shown_mail_window(h)->list.read(h.t.app()).rows;
            return hits.size() == 1 && hits[0].subject == subject;
        })) << "headless: the search for " << words << " does not list " << subject << " alone";
        EXPECT_TRUE(w.dispatch(durad_ui::window::NextMessage{}));
    };
    search("knedliky", "Obed");
    search("porada", "Porada");
    at.accept = h.learn("accept", png);
    h.t.app().quit();
    EXPECT_TRUE(dovecot.python("jana", "imap.select('INBOX')\nimap.store('1:*', '-FLAGS', '\\\\Seen')\n"))
        << dovecot.why();
    return at;
}

TEST(RealWindow, MailIsReadFlaggedMovedFoundOpenedAndAnswered) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const jana_mail::Servers mail;
    ASSERT_TRUE(mail.running());
    const test_mail::Dovecot& dovecot = mail.dovecot;
    const test_mail::Smtpd& smtpd = mail.smtpd;
    test_peer::Server pictures;
    pictures.on("GET", "/pic.png", [](const test_peer::Request&) {
        test_peer::Response r = test_peer::Response::text(200, png_bytes());
        r.headers = {{"Content-Type", "image/png"}};
        return r;
    });
    ASSERT_TRUE(dovecot.python("jana", fixture(pictures.base_url()))) << dovecot.why();

    const account::Saved saved = mail.jana();
    const test_team::Options options = demo_options();
    ASSERT_TRUE(seeded_mail_account::keep_password(saved));
    const Places at = learn_places(options, saved, dovecot);
    const std::size_t learnt = pictures.requests().size();
    EXPECT_EQ(learnt, 0u) << "the headless window fetched a picture";

    // The program's home: its downloads folder, and a desktop opener that
    // only writes down what it was given.
    test_peer::TempDir home("sevo-mail-reading-home");
    test_peer::EnvGuard env;
    const fs::path opened = mail_helpers::home_with_opener(home.path(), env);

    test_team::TeamServer server(options);
    std::optional<SignedInProgram> sevo;
    sevo.emplace(server, "sevo-mail-reading", jana_mail::prefs(), "1280x940");
    ASSERT_TRUE(sevo->shown());
    const Driver drive(*sevo);
    ASSERT_TRUE(jana_mail::open_mail_place(*sevo, drive, server, env, saved, at.mail_place,
                                           jana_mail::emails(saved, "4")));

    // The newsletter: read, its pictures held back and its script never run.
    EXPECT_TRUE(jana_mail::first_key(drive, "ctrl+period", [&] {
        return held(dovecot, "INBOX").find("Novinky FLAGS (\\Seen)") != std::string::npos;
    })) << held(dovecot, "INBOX");
    // The newsletter drawn (its pictures held back), before the check that
    // none was asked for.
    (void)comes_to_rest(drive.display, drive.window, 5s);
    (void)drive.shot("sevo-mail-reading-newsletter.png");
    EXPECT_TRUE(pictures.requests().empty()) << "a request before the pictures were allowed";
    // The newsletter may be drawn late: the click is made again while no
    // picture is asked for.
    EXPECT_TRUE(until_acted([&] { drive.click(at.show_pictures); },
                            [&] { return !pictures.requests().empty(); }, 30s))
        << "no picture was fetched";
    // The span over which no second picture may be asked for.
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(pictures.requests().size(), 1u);
    EXPECT_EQ(pictures.requests()[0].path, "/pic.png");

    // Its PDF, from the downloads folder to the desktop's opener.
    const fs::path pdf = home.path() / "Downloads" / "program.pdf";
    drive.click(at.pdf);
    EXPECT_TRUE(soon([&] { return mail_helpers::read_file(opened) == pdf.string() + "\n"; })) << "the opener got: " << mail_helpers::read_file(opened);
    EXPECT_EQ(mail_helpers::read_file(pdf), kPdf);

    // Flagged, unread again, then deleted to the Trash.
    drive.key("Insert");
    EXPECT_TRUE(soon([&] {
        return held(dovecot, "INBOX").find("Novinky FLAGS (\\Flagged \\Seen)") != std::string::npos;
    })) << held(dovecot, "INBOX");
    drive.key("ctrl+u");
    EXPECT_TRUE(soon([&] { return held(dovecot, "INBOX").find("Novinky FLAGS (\\Flagged)") != std::string::npos; }))
        << held(dovecot, "INBOX");
    drive.key("Delete");
    EXPECT_TRUE(soon([&] { return held(dovecot, "Trash") == "Subject: Novinky FLAGS (\\Flagged)\n"; }))
        << held(dovecot, "Trash");
    // The row that took the selection opened: the invitation, now read.
    EXPECT_TRUE(soon([&] { return held(dovecot, "INBOX").find("Porada FLAGS (\\Seen)") != std::string::npos; }))
        << held(dovecot, "INBOX");

    // A word of a body: its one hit opens, and nothing else is read.
    // The hits shown in place of the folder's rows (the list follows the
    // typing), then at rest.
    EXPECT_TRUE(changes_after(drive.display, drive.window, [&] {
        drive.key("ctrl+e");
        drive.type("knedliky");
        drive.key("Return");
    })) << "the search shows nothing";
    // The server's search may keep its busy line going a while.
    (void)comes_to_rest(drive.display, drive.window, 5s);
    drive.key("ctrl+period");
    EXPECT_TRUE(soon([&] {
        return held(dovecot, "INBOX") ==
               "Subject: Stare FLAGS ()\nSubject: Obed FLAGS (\\Seen)\nSubject: Porada FLAGS (\\Seen)\n";
    })) << held(dovecot, "INBOX");
    (void)drive.shot("sevo-mail-reading-found.png");

    // The invitation found by its subject and accepted.
    EXPECT_TRUE(changes_after(drive.display, drive.window, [&] {
        drive.key("ctrl+e");
        drive.key("ctrl+a");
        drive.type("porada");
        drive.key("Return");
    })) << "the search shows nothing";
    // The server's search may keep its busy line going a while.
    (void)comes_to_rest(drive.display, drive.window, 5s);
    // The invitation opened, its answers drawn.
    EXPECT_TRUE(changes_after(drive.display, drive.window, [&] { drive.key("ctrl+period"); }))
        << "Ctrl+. opens nothing";
    (void)comes_to_rest(drive.display, drive.window, 5s);
    (void)drive.shot("sevo-mail-reading-invitation.png");
    // Pressed again while the window shows nothing of it (a busy window may
    // not have drawn the button yet); an answer taken changes the pane.
    EXPECT_TRUE(drive.click_shows(at.accept)) << "the answer button took no click";
    EXPECT_TRUE(soon([&] { return smtpd.received().size() == 1; })) << "no answer reached the organizer";
    if (smtpd.received().size() == 1) {
        const auto got = smtpd.received()[0];
        EXPECT_EQ(got.to, (std::vector<std::string>{"petr@example.org"}));
        EXPECT_EQ(test_mail::calendar_answer(got.path), "REPLY porada-7 ACCEPTED\n");
    }
    EXPECT_TRUE(soon([&] { return held(dovecot, "Trash").find("Subject: Porada") != std::string::npos; }))
        << held(dovecot, "Trash");
    EXPECT_EQ(held(dovecot, "INBOX").find("Porada"), std::string::npos) << held(dovecot, "INBOX");
    EXPECT_EQ(pictures.requests().size(), 1u) << "the script ran";
    (void)drive.shot("sevo-mail-reading-answered.png");
    (void)core_base::credentials::remove(std::string(durad::kService), saved.server);
}

} // namespace
