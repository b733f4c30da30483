// The real program writing mail in real windows, on an IMAP account kept
// from before (its record in the accounts file, its password in the
// keyring; the team mailbox hidden): on the opened message Ctrl+R shows
// "Odpověď - Zpráva (HTML)", a reply typed with a bold word leaves with
// Alt+S for the sender, threaded, in an HTML and a text part; the window
// closes, Dovecot keeps the copy in Sent and marks the original answered.
// Then Ctrl+N, "petr" in To, Ctrl+K makes Petr's chip, and Ctrl+Enter
// sends to his address. A forward carries the original's file; an unsent
// message is not closed unasked; the file chooser of a compose window goes
// with it. Compose windows are found by their titles.
#include "core_base/credentials.hpp"
#include "durad_ui/window.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>

// Xlib's macros come last.
#include "jana_mail_place.hpp"

namespace {

using namespace real_window;
namespace account = core_mail::account;
namespace durad = sevo_app::durad;

// What imaplib sees in a folder: each message's subject and flags.
std::string flags_in(const test_mail::Dovecot& dovecot, const std::string& folder) {
    auto out = dovecot.python("jana", "imap.select('" + folder + "')\n"
                                      "for n in imap.search(None, 'ALL')[1][0].split():\n"
                                      "    t, f = imap.fetch(n, '(FLAGS BODY.PEEK[HEADER.FIELDS (SUBJECT)])')\n"
                                      "    kept = [k for k in ('\\\\Seen', '\\\\Answered') if k in f[0][0].decode()]\n"
                                      "    print(f[0][1].decode().strip(), ' '.join(kept))\n");
    return out.value_or("imaplib failed: " + dovecot.why());
}



// Jana's mail servers, her inbox holding what `append` puts there (imaplib's
// Python with `imap` logged in) beside a Sent folder, and her account kept
// from before, its password in the keyring. `failed` says what is not in place.
struct SeededMail {
    jana_mail::Servers mail;
    account::Saved saved;
    test_team::Options options = demo_options();
    std::string failed;
    explicit SeededMail(const std::string& append) {
        if (const auto up = mail.running(); !up)
            failed = up.message();
        else if (!mail.dovecot.python("jana", "imap.create('Sent')\n" + append))
            failed = mail.dovecot.why();
        else if (saved = mail.jana(); !seeded_mail_account::keep_password(saved))
            failed = "the keyring did not keep the password";
    }
};

struct Places {
    gui::Bounds mail_place, sent;
    bool unread = false; // the message the headless window opened is unread again
};

// Where the mail place's button and the Sent folder lie, from the same
// window drawn headless. The headless window opened the message too: it is
// made unread again, so that its opening in the real window shows.
Places learn_places(const SeededMail& seeded) {
    jana_mail::Headless headless(seeded.options, seeded.saved, "sevo-compose");
    Places at;
    at.mail_place = headless.mail_place;
    EXPECT_TRUE(headless.until([&] { return jana_mail::connected(headless.h) && headless.rows() == 1; }))
        << "the inbox did not show headless";
    at.sent = headless.h.learn("folders-" + seeded.saved.server + "/Sent", headless.png);
    headless.h.t.app().quit();
    at.unread = seeded.mail.dovecot
                    .python("jana", "imap.select('INBOX')\nimap.store('1:*', '-FLAGS', '\\\\Seen')\n")
                    .has_value();
    return at;
}


TEST(RealWindow, RepliesAndNewMailAreWrittenInComposeWindowsAndSent) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const SeededMail seeded("msg = ('From: Petr Novák <petr@example.test>\\r\\nTo: jana@example.org\\r\\n"
                            "Subject: Plan\\r\\nMessage-ID: <plan-1@example.test>\\r\\n"
                            "References: <start@example.test>\\r\\nMIME-Version: 1.0\\r\\n"
                            "Content-Type: text/plain; charset=utf-8\\r\\n\\r\\nJak to vidis?\\r\\n')\n"
                            "imap.append('INBOX', None, None, msg.encode())\n");
    ASSERT_TRUE(seeded.failed.empty()) << seeded.failed;
    const test_mail::Dovecot& dovecot = seeded.mail.dovecot;
    const test_mail::Smtpd& smtpd = seeded.mail.smtpd;
    const account::Saved& saved = seeded.saved;
    const test_team::Options& options = seeded.options;
    const Places at = learn_places(seeded);
    ASSERT_TRUE(at.unread) << dovecot.why();

    jana_mail::RealMailPlace real(options, "sevo-compose", saved, at.mail_place, jana_mail::emails(saved, "1"));
    ASSERT_TRUE(real.ready);
    const SignedInProgram& sevo = real.sevo;
    const Driver& drive = real.drive;

    // The reply, typed with a bold word and sent with Alt+S.
    EXPECT_TRUE(jana_mail::first_key(drive, "ctrl+period", [&] {
        return flags_in(dovecot, "INBOX").find("\\Seen") != std::string::npos;
    })) << "the message did not open: " << flags_in(dovecot, "INBOX");
    // Patterns of xdotool's search: the titles up to their brackets.
    const std::string reply = "^Odpověď - Zpráva ";
    ASSERT_FALSE(jana_mail::compose_by_key(sevo, drive, "ctrl+r", reply).empty()) << "no reply window";
    (void)drive.shot("sevo-compose-reply.png");
    drive.type("Souhlasím, ");
    drive.key("ctrl+b");
    drive.type("určitě");
    drive.key("ctrl+b");
    drive.key("alt+s");
    ASSERT_TRUE(soon([&] { return smtpd.received().size() == 1; })) << "the reply did not reach aiosmtpd";
    EXPECT_TRUE(window_gone(sevo.display, reply)) << "the reply window stayed";
    const auto got = smtpd.received()[0];
    EXPECT_EQ(got.to, (std::vector<std::string>{"petr@example.test"}));
    const auto read = test_peer::python(
        "import sys, re, email, email.policy\n"
        "msg = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
        "print(msg['Subject'], msg['In-Reply-To'], msg['References'])\n"
        "html = msg.get_body(('html',)).get_content()\n"
        "print(bool(re.search(r'(<b>|<strong>|font-weight: *(bold|700))[^<]*(<[^>]*>)*[^<]*určitě', html)), 'Od:' in html)\n"
        "print(msg.get_body(('plain',)).get_content().splitlines()[0])\n",
        {got.path});
    EXPECT_TRUE(read.ok) << read.out;
    EXPECT_EQ(read.out, "RE: Plan <plan-1@example.test> <start@example.test> <plan-1@example.test>\n"
                        "True True\nSouhlasím, určitě\n");
    EXPECT_TRUE(soon([&] { return flags_in(dovecot, "INBOX") == "Subject: Plan \\Seen \\Answered\n"; })) << flags_in(dovecot, "INBOX");
    EXPECT_TRUE(soon([&] { return flags_in(dovecot, "Sent") == "Subject: RE: Plan \\Seen\n"; })) << flags_in(dovecot, "Sent");

    // The copy opened in "Odeslaná pošta" and made unread there.
    // The folder shown, its one message opened (the reading pane shows it),
    // then made unread: Ctrl+U again while Dovecot does not have it so.
    on_display(sevo.display, "xdotool windowfocus --sync " + sevo.main_window);
    EXPECT_TRUE(changes_after(sevo.display, sevo.main_window, [&] { drive.click(at.sent); }))
        << "the Sent folder does not show";
    EXPECT_TRUE(comes_to_rest(sevo.display, sevo.main_window));
    EXPECT_TRUE(changes_after(sevo.display, sevo.main_window, [&] { drive.key("ctrl+period"); }))
        << "Ctrl+. opens nothing in Sent";
    EXPECT_TRUE(comes_to_rest(sevo.display, sevo.main_window));
    EXPECT_TRUE(until_acted([&] { drive.key("ctrl+u"); },
                            [&] { return flags_in(dovecot, "Sent") == "Subject: RE: Plan \n"; }))
        << flags_in(dovecot, "Sent");

    // A new message to a name the account's mail knows, checked with Ctrl+K.
    const std::string fresh = "^Nepojmenovaná - Zpráva ";
    const std::string fresh_id = jana_mail::compose_by_key(sevo, drive, "ctrl+n", fresh);
    ASSERT_FALSE(fresh_id.empty()) << "no new message window";
    drive.type("petr");
    EXPECT_TRUE(changes_after(sevo.display, fresh_id, [&] { drive.key("ctrl+k"); }))
        << "Ctrl+K makes no chip";
    (void)drive.shot("sevo-compose-chip.png");
    drive.key("ctrl+Return");
    ASSERT_TRUE(soon([&] { return smtpd.received().size() == 2; })) << "the new message did not reach aiosmtpd";
    EXPECT_EQ(smtpd.received()[1].to, (std::vector<std::string>{"petr@example.test"}));
    const auto named = test_peer::python("import sys, email, email.policy\n"
                                         "msg = email.message_from_binary_file(open(sys.argv[1], 'rb'), "
                                         "policy=email.policy.default)\nprint(msg['To'])\n",
                                         {smtpd.received()[1].path});
    EXPECT_EQ(named.out, "Petr Novák <petr@example.test>\n");
    EXPECT_TRUE(window_gone(sevo.display, fresh)) << "the new message window stayed";
    (void)core_base::credentials::remove(std::string(durad::kService), saved.server);
}

// A message with a PDF forwarded with Ctrl+F: the window shows the file and
// what reaches aiosmtpd carries it byte for byte. A new message with a
// word typed in it is not closed by Ctrl+W without a question.
TEST(RealWindow, AForwardCarriesItsFileAndAnUnsentMessageIsNotClosedUnasked) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const SeededMail seeded("from email.mime.multipart import MIMEMultipart\n"
                            "from email.mime.text import MIMEText\n"
                            "from email.mime.application import MIMEApplication\n"
                            "m = MIMEMultipart('mixed')\n"
                            "m['From'] = 'Petr <petr@example.test>'\nm['To'] = 'jana@example.org'\n"
                            "m['Subject'] = 'Program'\n"
                            "m.attach(MIMEText('Posilam program.', 'plain'))\n"
                            "pdf = MIMEApplication(b'%PDF-1.4 program ' * 100, 'pdf')\n"
                            "pdf.add_header('Content-Disposition', 'attachment', filename='program.pdf')\n"
                            "m.attach(pdf)\n"
                            "imap.append('INBOX', None, None, m.as_bytes())\n");
    ASSERT_TRUE(seeded.failed.empty()) << seeded.failed;
    const test_mail::Dovecot& dovecot = seeded.mail.dovecot;
    const test_mail::Smtpd& smtpd = seeded.mail.smtpd;
    const account::Saved& saved = seeded.saved;
    const test_team::Options& options = seeded.options;
    const Places at = learn_places(seeded);
    ASSERT_TRUE(at.unread) << dovecot.why();

    jana_mail::RealMailPlace real(options, "sevo-forward", saved, at.mail_place, jana_mail::emails(saved, "1"));
    ASSERT_TRUE(real.ready);
    const SignedInProgram& sevo = real.sevo;
    const Driver& drive = real.drive;

    // Ctrl+F forwards the open message: the test waits until it is open
    // (a key a busy window did not take is pressed again).
    EXPECT_TRUE(jana_mail::first_key(drive, "ctrl+period", [&] {
        return flags_in(dovecot, "INBOX").find("\\Seen") != std::string::npos;
    })) << "the message did not open: " << flags_in(dovecot, "INBOX");
    const std::string forward = "^Přeposlání - Zpráva ";
    ASSERT_FALSE(jana_mail::compose_by_key(sevo, drive, "ctrl+f", forward).empty()) << "no forward window";
    (void)drive.shot("sevo-compose-forward.png");
    drive.type("eva@example.test");
    drive.key("alt+s");
    ASSERT_TRUE(soon([&] { return smtpd.received().size() == 1; })) << "the forward did not reach aiosmtpd";
    EXPECT_TRUE(window_gone(sevo.display, forward)) << "the forward window stayed";
    const auto got = smtpd.received()[0];
    EXPECT_EQ(got.to, (std::vector<std::string>{"eva@example.test"}));
    const auto read = test_peer::python("import sys, email, email.policy\n"
                                        "msg = email.message_from_binary_file(open(sys.argv[1], 'rb'), "
                                        "policy=email.policy.default)\n"
                                        "print(msg['Subject'])\n"
                                        "for part in msg.iter_attachments():\n"
                                        "    print(part.get_filename(), part.get_content_type(), "
                                        "part.get_content() == b'%PDF-1.4 program ' * 100)\n",
                                        {got.path});
    EXPECT_TRUE(read.ok) << read.out;
    EXPECT_EQ(read.out, "FW: Program\nprogram.pdf application/pdf True\n");

    // A new message with text in it: Ctrl+W asks, and the window stays.
    const std::string fresh = "^Nepojmenovaná - Zpráva ";
    const std::string fresh_id = jana_mail::compose_by_key(sevo, drive, "ctrl+n", fresh);
    ASSERT_FALSE(fresh_id.empty()) << "no new message window";
    drive.type("petr@example.test");
    EXPECT_TRUE(changes_after(sevo.display, fresh_id, [&] { drive.key("ctrl+w"); }))
        << "Ctrl+W shows no question";
    (void)drive.shot("sevo-compose-close-asked.png");
    EXPECT_FALSE(on_display(sevo.display, "xdotool search --onlyvisible --name '" + fresh + "'").second.empty())
        << "the unsent message was closed without a question";
    (void)core_base::credentials::remove(std::string(durad::kService), saved.server);
}

// Where a new message window's "Připojit soubor" lies: the headless window
// opens one with Ctrl+N, as the real one is opened below.
gui::Bounds learn_attach(const test_team::Options& options, const account::Saved& saved, gui::Bounds& mail_place) {
    jana_mail::Headless headless(options, saved, "sevo-compose-chooser");
    mail_place = headless.mail_place;
    EXPECT_TRUE(headless.until([&] { return jana_mail::connected(headless.h) && headless.rows() == 1; }))
        << "the inbox did not show headless";
    gui::App& app = headless.h.t.app();
    const gui::WindowId main = headless.window().id();
    std::optional<gui::WindowId> compose;
    headless.window().keystrokes("ctrl-n");
    EXPECT_TRUE(headless.until([&] {
        for (gui::WindowId id : app.windows())
            if (id != main)
                compose = id;
        return compose.has_value();
    })) << "Ctrl+N opens no compose window headless";
    gui::Bounds attach;
    if (compose) {
        gui::TestWindow window(headless.h.t, *compose);
        window.window().set_inspecting(true);
        EXPECT_TRUE(headless.until([&] {
            window.draw();
            return window.find("attach").has_value();
        })) << "headless: the compose window shows no \"attach\"";
        if (window.find("attach"))
            attach = window.bounds("attach");
        else
            (void)window.save_png(artifact_folder() / "sevo-compose-chooser-headless.png");
    }
    app.quit();
    return attach;
}

// The file chooser opened from a new message window stands over that window
// and goes with it: the message sent while the chooser is open closes both.
TEST(RealWindow, TheFileChooserOfAComposeWindowGoesWithIt) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const SeededMail seeded("msg = ('From: Petr <petr@example.test>\\r\\nTo: jana@example.org\\r\\n"
                            "Subject: Plan\\r\\nMIME-Version: 1.0\\r\\n"
                            "Content-Type: text/plain; charset=utf-8\\r\\n\\r\\nAhoj\\r\\n')\n"
                            "imap.append('INBOX', None, None, msg.encode())\n");
    ASSERT_TRUE(seeded.failed.empty()) << seeded.failed;
    const test_mail::Smtpd& smtpd = seeded.mail.smtpd;
    const account::Saved& saved = seeded.saved;
    const test_team::Options& options = seeded.options;
    gui::Bounds mail_place;
    const gui::Bounds attach = learn_attach(options, saved, mail_place);
    ASSERT_GT(attach.size.width, 0) << "no place learnt for \"attach\"";

    jana_mail::RealMailPlace real(options, "sevo-compose-chooser", saved, mail_place, jana_mail::emails(saved, "1"));
    ASSERT_TRUE(real.ready);
    SignedInProgram& sevo = real.sevo;
    const std::string fresh = "^Nepojmenovaná - Zpráva ";
    const std::string compose = jana_mail::compose_by_key(sevo, real.drive, "ctrl+n", fresh);
    ASSERT_FALSE(compose.empty()) << "no new message window";
    real.drive.type("petr@example.test");
    Driver in_compose = real.drive;
    in_compose.window = compose;
    const std::string chooser_title = "^Vybrat soubor$";
    std::string chooser;
    ASSERT_TRUE(in_compose.click_until(attach, [&] {
        return !(chooser = find_window(sevo.display, chooser_title, 0s)).empty();
    })) << "\"Připojit soubor\" shows no chooser; the display shows \""
        << on_display(sevo.display, "xdotool search --onlyvisible --name . getwindowname %@").second << "\"";
    (void)comes_to_rest(sevo.display, chooser);
    (void)in_compose.shot("sevo-compose-chooser.png");

    // The message sent from its window while the chooser is open.
    on_display(sevo.display, "xdotool windowfocus --sync " + compose);
    in_compose.key("ctrl+Return");
    ASSERT_TRUE(soon([&] { return smtpd.received().size() == 1; })) << "the message did not reach aiosmtpd";
    EXPECT_TRUE(window_gone(sevo.display, fresh)) << "the new message window stayed";
    EXPECT_TRUE(window_gone(sevo.display, chooser_title))
        << "the chooser outlives its compose window; the display shows \""
        << on_display(sevo.display, "xdotool search --onlyvisible --name . getwindowname %@").second << "\"";
    (void)in_compose.shot("sevo-compose-chooser-gone.png");
    // Closed, not crashed: the program still ends as asked.
    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
    (void)core_base::credentials::remove(std::string(durad::kService), saved.server);
}

} // namespace

