// A reply written and sent as the user does it, against Dovecot and
// aiosmtpd on loopback: the keys format and send it, aiosmtpd gets the
// threaded multipart message, Dovecot keeps the copy in Sent and marks the
// original answered.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <span>
#include <thread>

#include <gui/img.hpp>
#include <richtext/editor.hpp>

#include <kit/kit.hpp>

#include "core_base/credentials.hpp"
#include "core_mail/account.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/imap_testing.hpp"
#include "durad_ui/accounts.hpp"
#include "durad_ui/compose.hpp"
#include "durad_ui/messages.hpp"
#include "durad_ui/reading.hpp"
#include "durad_ui/window.hpp"
#include "gui/headless.hpp"
#include "test_ca.hpp"
#include "core_clients/native.hpp"
#include "durad_ui/recipients.hpp"
#include "kit/input.hpp"
#include "test_mail/dovecot.hpp"
#include "test_mail/jmap.hpp"
#include "test_peer/deadline.hpp"
#include "test_team/team_server.hpp"
#include "test_mail/smtpd.hpp"
#include "test_peer/relay.hpp"
#include "test_peer/support.hpp"

namespace compose_road {

using namespace std::chrono_literals;

// The keyring service name. Storing, opening the account and the clean-up must all use the same
// one, or the account finds no password and the entry stays behind.
constexpr const char* kService = "sevo-durad";

// Runs the real client against real servers, with a relay in front of each one so a test can break
// the network without stopping the server. Tests call start() themselves, because some cut the
// relays or shorten the time limits first.
class ComposeRoad : public ::testing::Test {
protected:
    // Built anew on each call, yet the same throughout a test, because it depends just on the
    // fixed address and the relays' ports. That lets start() and the destructor name the same
    // keyring entry through saved().server.
    core_mail::account::Saved saved() const {
        core_mail::account::Settings s;
        s.address = "jana@example.org";
        s.name = "Jana";
        // Both ports are the relays', not the servers', so all of the account's traffic can be cut
        // or silenced.
        s.imap = {"localhost", imap_relay_.port(), core_mail::account::Security::Tls, "jana"};
        s.smtp = {"localhost", smtp_relay_.port(), core_mail::account::Security::StartTls, "jana"};
        auto endpoint = core_mail::account::Endpoint::imap(s);
        return {core_mail::account::mailbox_key("jana@example.org", endpoint), "", "jana@example.org",
                core_mail::account::Mailbox{endpoint, "jana"}};
    }

    // The password in the keyring, the app with the kit and the mail client,
    // and the account opened on a cache of its own.
    void start() {
        // A fatal failure here returns from start() alone, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
        ASSERT_TRUE(smtpd_.running()) << smtpd_.why();
        // A named variable, because the span below just points into its bytes and they must last
        // until put() returns.
        const std::string password = "heslo";
        ASSERT_TRUE(core_base::credentials::put(kService, saved().server,
                                                std::span(reinterpret_cast<const std::uint8_t*>(password.data()),
                                                          password.size()))
                        .ok());
        kit::init(test.app());
        // Every asset is the same blank picture, so no icon files are needed.
        test.app().set_asset_source([](std::string_view) -> std::optional<std::string> {
            return std::string("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'/>");
        });
        durad_ui::window::init(test.app());
        // The cache lies in the fixture's temporary directory, so tests share no messages and no
        // outbox.
        auto opened = core_mail::cache::open(home_.path() / "data");
        ASSERT_TRUE(opened.ok()) << opened.error().text();
        cache.emplace(std::move(*opened));
        // Last, because opening the account needs the password stored above, the initialised
        // client and the cache.
        account = durad_ui::accounts::open(saved(), kService, *cache, test.app());
    }
    // The account goes before the servers, as on the JMAP road below.
    ~ComposeRoad() override {
        // The limits are set for the whole process, not for one account, so they go back to their
        // defaults here and the short ones of one test do not reach the next.
        core_mail::imap::testing::set_time_limits({});
        account.reset();
        // The app first finishes what letting go of the account set off; the pause then leaves the
        // mail runtime, which works outside this thread, time to wind up while the servers still
        // run.
        test.run_until_parked();
        std::this_thread::sleep_for(200ms);
        (void)core_base::credentials::remove(kService, saved().server);
    }

    // The inbox's messages, newest first, once the account has connected
    // (both steps run on the mail runtime alone, so this thread may wait
    // for them).
    void inbox_messages(std::size_t count, std::vector<core_mail::mail::Message>& out) {
        // Each failed step stops this helper, so it returns nothing and fills `out`; callers wrap
        // it in ASSERT_NO_FATAL_FAILURE.
        auto& rt = durad_ui::runtime::Runtime::global(test.app());
        ASSERT_TRUE(test.run_until([&] { return account->read(test.app()).backend.has_value(); }, test_peer::time_left()));
        const durad_ui::account::Account& a = account->read(test.app());
        // Found by its role and not by its name or place in the list.
        const auto* inbox = durad_ui::account::first_with_role(a.mailboxes, "inbox");
        ASSERT_TRUE(inbox);
        auto page = durad_ui::messages::refresh_task(rt, *a.backend, *cache, a.id, inbox->id, 60).wait();
        ASSERT_TRUE(page.ok()) << page.error();
        // Exact: a message too many fails as well as one too few.
        ASSERT_EQ(page->entries.size(), count);
        for (const auto& entry : page->entries) {
            // The list's entries carry just a summary, so each message is loaded in full before it
            // can be replied to or forwarded.
            auto opened = durad_ui::reading::load_message_task(rt, a.backend, *cache, a.id, entry.id).wait();
            ASSERT_TRUE(opened.ok()) << opened.error();
            out.push_back(std::move(opened->message));
        }
    }

    // The compose window with this title, once it is open.
    std::optional<gui::TestWindow> compose_window(const std::string& title) {
        // Opening a window may leave work waiting, and the title can be looked for once that is
        // done.
        test.run_until_parked();
        for (gui::WindowId w : test.app().windows())
            if (test.app().window(w)->title() == title) {
                gui::TestWindow shown(test, w);
                shown.window().set_inspecting(true);
                // Callers type into the window at once, so it is made active and drawn before it
                // is handed over.
                shown.window().set_active(true);
                shown.draw();
                return shown;
            }
        // No window has the title. Callers assert on the result before they use it.
        return std::nullopt;
    }

    // A new message to Petr sent as the network goes silent while the
    // account still counts as connected. Commands that get no answer give
    // up within seconds here; the quiet push connection alone would not
    // notice for minutes.
    void send_into_a_silent_network(std::optional<gui::TestWindow>& window,
                                    std::optional<gui::Entity<durad_ui::compose::Compose>>& compose) {
        // The results come back through the parameters because the assertions inside need a
        // function that returns nothing.
        core_mail::imap::TimeLimits quick;
        quick.command = quick.silence = 3s;
        // Set before start(), so the connections are made under the short limits.
        core_mail::imap::testing::set_time_limits(quick);
        ASSERT_NO_FATAL_FAILURE(start());
        // Waits for Ready, which is more than having a backend: the account must believe in its
        // connection for the silence to catch it unawares.
        ASSERT_TRUE(test.run_until([&] {
            return account->read(test.app()).status.kind == core_mail::session::Status::Kind::Ready;
        }, test_peer::time_left()));
        // Silent and not cut: no error comes back, so the client can learn of the trouble just by
        // waiting in vain.
        imap_relay_.fall_silent();
        smtp_relay_.fall_silent();
        durad_ui::compose::open(*account, durad_ui::compose::Kind::New, std::nullopt, std::nullopt, test.app());
        window = compose_window("Nepojmenovaná - Zpráva (HTML)");
        ASSERT_TRUE(window);
        // A new message starts with the caret in the recipients, so the address can be typed
        // straight away.
        window->type_text("petr@example.test");
        // The window keeps its root view without its type. The cast back is not checked, so the
        // type named here must be the one compose windows are opened with.
        compose = *std::static_pointer_cast<gui::Entity<durad_ui::compose::Compose>>(window->window().root_holder());
        // Sends the message. The outcome comes later, and each caller waits for the part it is
        // about.
        window->keystrokes("ctrl-enter");
    }

    // The order of these members is needed: the relays take their ports from the servers, so the
    // servers come first, and destruction runs the other way, ending the app and the relays before
    // the servers.
    test_mail::Dovecot dovecot_{mail_test_ca()};
    test_mail::Smtpd smtpd_{mail_test_ca()};
    test_peer::Relay imap_relay_{dovecot_.tls_port()}, smtp_relay_{smtpd_.starttls_port()};
    test_peer::TempDir home_{"sevo-compose-road"};
    gui::TestApp test;
    // Opened in start(). It stands before the account, which is opened on it, so it is destroyed
    // after it.
    std::optional<core_mail::cache::Cache> cache;
    std::optional<gui::Entity<durad_ui::account::Account>> account;
};

TEST_F(ComposeRoad, AReplyTypedWithKeysGoesOutThreadedAndIsFiled) {
    ASSERT_NO_FATAL_FAILURE(start());
    // The original is put into the inbox over IMAP. It has a References header of its own, so the
    // reply must extend an existing thread and not just start one.
    ASSERT_TRUE(dovecot_.python("jana", "msg = ('From: Petr <petr@example.test>\\r\\nTo: jana@example.org\\r\\n"
                                        "Subject: Plan\\r\\nMessage-ID: <plan-1@example.test>\\r\\n"
                                        "References: <start@example.test>\\r\\n"
                                        "Date: Mon, 1 Jan 2024 10:00:00 +0100\\r\\n\\r\\nJak to vidis?\\r\\n')\n"
                                        "imap.append('INBOX', None, None, msg.encode())\n"))
        << dovecot_.why();

    std::vector<core_mail::mail::Message> inbox;
    ASSERT_NO_FATAL_FAILURE(inbox_messages(1, inbox));

    durad_ui::compose::open(*account, durad_ui::compose::Kind::Reply, inbox[0], std::nullopt, test.app());
    auto window = compose_window("Odpověď - Zpráva (HTML)");
    ASSERT_TRUE(window);
    // A reply has its recipient already, so the caret starts in the body and the text goes there.
    // Ctrl-B before and after makes just one word bold.
    window->type_text("Souhlasím, ");
    window->keystrokes("ctrl-b");
    window->type_text("určitě");
    window->keystrokes("ctrl-b");
    window->type_text(" ano.");
    // A file and a picture go with it.
    const auto file = home_.path() / "rozpocet.pdf";
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete on disk before it is attached.
    std::ofstream(file, std::ios::binary) << "%PDF-1.4 rozpocet";
    gui::ImageData image;
    image.width = image.height = 4;
    // 4 × 4 pixels of 4 bytes each make 64 bytes.
    image.pixels.assign(64, 0x80);
    const std::string png = gui::encode_png(image);
    auto compose = *std::static_pointer_cast<gui::Entity<durad_ui::compose::Compose>>(window->window().root_holder());
    // The file and the picture are handed over in code where a user would choose or paste them;
    // from there they take the normal road through the window.
    compose.update(test.app(), [&](durad_ui::compose::Compose& c, durad_ui::compose::Compose::Cx& cx) {
        c.attach_paths({file.string()}, cx);
        c.body.update(cx.app, [&](richtext::RichText& rt, richtext::RichText::Cx& rcx) {
            rt.insert_image(std::vector<std::uint8_t>(png.begin(), png.end()), rcx);
        });
    });
    // Attaching a file finishes later, and sending before that could leave it out. The size is 1
    // because the picture belongs to the body and is not listed as an attachment.
    ASSERT_TRUE(test.run_until([&] { return compose.read(test.app()).attachments.size() == 1; }, test_peer::time_left()));
    window->keystrokes("alt-s");
    // Kept because the window is about to go: from here on it is looked up by id, and finding
    // nothing means that the message was sent.
    const gui::WindowId id = window->id();
    ASSERT_TRUE(test.run_until([&] { return test.app().window(id) == nullptr; }, test_peer::time_left()));

    ASSERT_EQ(smtpd_.received().size(), 1u);
    const auto got = smtpd_.received()[0];
    EXPECT_EQ(got.to, (std::vector<std::string>{"petr@example.test"}));
    // Python's own mail parser reads the message, so a mistake shared by the client's writer and
    // reader cannot hide. The pattern accepts <b>, <strong> or a font weight, since any of them is
    // bold, and the picture counts just if the HTML refers to it by its Content-ID.
    const std::string script = "import sys, email, email.policy\n"
                               "msg = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
                               "print(msg['Subject'])\n"
                               "print(msg['In-Reply-To'])\n"
                               "print(msg['References'])\n"
                               "print(msg.get_content_type(), [p.get_content_type() for p in msg.iter_parts()])\n"
                               "html = msg.get_body(('html',)).get_content()\n"
                               "print('Od:' in html, 'určitě' in html)\n"
                               "import re\n"
                               "print(bool(re.search(r'(<b>|<strong>|font-weight: *(bold|700))[^<]*(<[^>]*>)*[^<]*určitě', html)))\n"
                               "print(msg.get_body(('plain',)).get_content().splitlines()[0])\n"
                               "for part in msg.walk():\n"
                               "    if part.get_content_maintype() == 'image':\n"
                               "        cid = part['Content-ID'].strip('<>')\n"
                               "        print('picture', 'cid:' + cid in html, len(part.get_content()))\n"
                               "    elif part.get_filename():\n"
                               "        print('file', part.get_filename(), part.get_content_type(), part.get_content())\n";
    const auto read = test_peer::python(script, {got.path});
    EXPECT_TRUE(read.ok) << read.out;
    // References is the original's own list followed by its Message-ID, <start…> and then
    // <plan-1…>, while In-Reply-To names the original alone. Only the first line of the plain text
    // is compared, as the quoted original follows it. The picture's length equals that of the PNG,
    // so it went out whole.
    EXPECT_EQ(read.out, "RE: Plan\n<plan-1@example.test>\n<start@example.test> <plan-1@example.test>\n"
                        "multipart/mixed ['multipart/alternative', 'image/png', 'application/pdf']\nTrue True\nTrue\nSouhlasím, určitě ano.\n"
                        "picture True " + std::to_string(png.size()) + "\nfile rozpocet.pdf application/pdf b'%PDF-1.4 rozpocet'\n")
        << read.out;

    // Two effects on the server: one message in Sent, and the flag on the original. The backslash
    // before Answered is written four times because C++ halves them and Python halves them again.
    const auto folders = dovecot_.python("jana", "imap.select('Sent')\nprint(imap.search(None, 'ALL')[1][0].decode())\n"
                                                 "imap.select('INBOX')\n"
                                                 "print(b'\\\\Answered' in imap.fetch('1', '(FLAGS)')[1][0])\n");
    ASSERT_TRUE(folders) << dovecot_.why();
    EXPECT_EQ(*folders, "1\nTrue\n");
}

// What an independent reader makes of a sent message: its threading
// headers, its MIME tree, its files, and its calendar as python3-icalendar
// reads it.
constexpr const char* kReadBack =
    "import sys, email, email.policy, icalendar\n"
    "msg = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
    "for h in ('Subject', 'To', 'In-Reply-To', 'References'):\n"
    "    print(h + ':', msg[h])\n"
    "def tree(p):\n"
    "    if not p.is_multipart():\n"
    "        return p.get_content_type()\n"
    "    return p.get_content_type() + '(' + ' '.join(tree(q) for q in p.iter_parts()) + ')'\n"
    "print('Tree:', tree(msg))\n"
    "print('Text:', msg.get_body(('plain',)).get_content().splitlines()[0])\n"
    "for part in msg.walk():\n"
    "    if part.get_filename():\n"
    "        print('File:', part.get_filename(), part.get_content_type(), len(part.get_payload(decode=True)))\n"
    "    if part.get_content_type() == 'text/calendar':\n"
    "        cal = icalendar.Calendar.from_ical(part.get_payload(decode=True))\n"
    "        print('Calendar:', part.get_param('method'), cal['METHOD'], [str(z['TZID']) for z in cal.walk('VTIMEZONE')])\n"
    "        e = cal.walk('VEVENT')[0]\n"
    "        for role in ('ORGANIZER', 'ATTENDEE'):\n"
    "            print(role + ':', e[role], e[role].params.get('CN'), e[role].params.get('PARTSTAT'))\n"
    "        print('When:', e.decoded('DTSTART').isoformat(), e.decoded('DTEND').isoformat())\n";

// The messages the mail client writes for the user, one row each, read
// back by Python's own mail and calendar readers.
TEST_F(ComposeRoad, RepliesAndAnswersReadBackByIndependentReaders) {
    // The messages differ in shape on purpose: a plain text with a file for the reply and the
    // forward, and an invitation for the answer.
    ASSERT_NO_FATAL_FAILURE(start());
    // The first message has no References, so a reply can refer to its Message-ID alone. The
    // invitation names the zone Europe/Prague without a VTIMEZONE block, and its attendee has no
    // name; the answer is expected to supply both.
    ASSERT_TRUE(dovecot_.python(
        "jana",
        "from email.mime.multipart import MIMEMultipart\n"
        "from email.mime.text import MIMEText\n"
        "from email.mime.application import MIMEApplication\n"
        "m = MIMEMultipart('mixed')\n"
        "m['From'] = 'Petr <petr@example.test>'\nm['To'] = 'jana@example.org'\nm['Subject'] = 'Plan'\n"
        "m['Message-ID'] = '<plan-1@example.test>'\nm['Date'] = 'Mon, 1 Jan 2024 10:00:00 +0100'\n"
        "m.attach(MIMEText('Jak to vidis?', 'plain'))\n"
        "pdf = MIMEApplication(b'%PDF-1.4 plan', 'pdf')\n"
        "pdf.add_header('Content-Disposition', 'attachment', filename='plan.pdf')\nm.attach(pdf)\n"
        "imap.append('INBOX', None, None, m.as_bytes())\n"
        "m = MIMEMultipart('mixed')\n"
        "m['From'] = 'Petr <petr@example.test>'\nm['To'] = 'jana@example.org'\nm['Subject'] = 'Porada'\n"
        "m['Date'] = 'Mon, 1 Jan 2024 11:00:00 +0100'\n"
        "m.attach(MIMEText('Pozvánka', 'plain'))\n"
        "m.attach(MIMEText('BEGIN:VCALENDAR\\r\\nMETHOD:REQUEST\\r\\nBEGIN:VEVENT\\r\\nUID:porada-7\\r\\n"
        "SUMMARY:Porada\\r\\nDTSTART;TZID=Europe/Prague:20260701T090000\\r\\n"
        "DTEND;TZID=Europe/Prague:20260701T100000\\r\\n"
        "ORGANIZER;CN=\"Petr Malý\":mailto:petr@example.test\\r\\n"
        "ATTENDEE;PARTSTAT=NEEDS-ACTION:mailto:jana@example.org\\r\\n"
        "END:VEVENT\\r\\nEND:VCALENDAR\\r\\n', 'calendar'))\n"
        "m.get_payload()[1].set_param('method', 'REQUEST')\n"
        "imap.append('INBOX', None, None, m.as_bytes())\n"))
        << dovecot_.why();

    std::vector<core_mail::mail::Message> inbox;
    ASSERT_NO_FATAL_FAILURE(inbox_messages(2, inbox));
    // Keyed by subject, so the rows do not depend on the order in which the inbox lists the two
    // messages.
    std::map<std::string, core_mail::mail::Message> by_subject;
    // Moves the messages out of `inbox`, which is not used after this.
    for (auto& m : inbox)
        by_subject[m.summary.subject.value_or("")] = std::move(m);

    // Each row sends one message and says what the reader must find in it.
    const auto through_compose = [&](durad_ui::compose::Kind kind, const char* subject, const char* title,
                                     const char* typed) {
        // at() throws for a subject that is not there, so a wrong row cannot quietly open an empty
        // message.
        durad_ui::compose::open(*account, kind, by_subject.at(subject), std::nullopt, test.app());
        auto window = compose_window(title);
        ASSERT_TRUE(window) << title;
        // The text goes wherever the caret starts: into the body of a reply, but into the
        // recipients of a forward, which has none yet. That is why the forward row types an
        // address.
        window->type_text(typed);
        window->keystrokes("alt-s");
        const gui::WindowId id = window->id();
        ASSERT_TRUE(test.run_until([&] { return test.app().window(id) == nullptr; }, test_peer::time_left())) << title;
    };
    const auto answered_in_pane = [&] {
        // The pane lives as an entity without a window, which is enough because opening and
        // answering need no drawing.
        auto pane = test.app().new_entity<durad_ui::reading::ReadingPane>(
            [](gui::Context<durad_ui::reading::ReadingPane>&) { return durad_ui::reading::ReadingPane{}; });
        pane.update(test.app(), [&](durad_ui::reading::ReadingPane& p, durad_ui::reading::ReadingPane::Cx& cx) {
            p.open(*account, by_subject.at("Porada").summary.id, cx);
        });
        // The invitation is there once the message has been loaded and its calendar read, and it
        // cannot be answered earlier.
        ASSERT_TRUE(test.run_until([&] { return pane.read(test.app()).invitation.has_value(); }, test_peer::time_left()));
        pane.update(test.app(), [](durad_ui::reading::ReadingPane& p, durad_ui::reading::ReadingPane::Cx& cx) {
            p.send_answer(durad_ui::reading::Answer::Accepted, cx);
        });
        // The answer is set when sending succeeded; otherwise the pane's notice is printed as the
        // reason.
        ASSERT_TRUE(test.run_until([&] { return pane.read(test.app()).answer.has_value(); }, test_peer::time_left()))
            << pane.read(test.app()).notice.value_or("");
    };
    // The name labels failures, `send` sends one message, and `read` is the exact text the Python
    // reader must print for it.
    struct Row {
        const char* name;
        std::function<void()> send;
        std::string read;
    };
    // The reply leaves the original's file behind and so is a plain alternative. The forward keeps
    // the file, 13 bytes for "%PDF-1.4 plan", starts no thread and has an empty first line because
    // nothing was typed in the body. The answer carries the attendee's name from the account, and
    // its times are at +02:00, summer time in Prague in July.
    const std::vector<Row> rows = {
        {"reply",
         [&] { through_compose(durad_ui::compose::Kind::Reply, "Plan", "Odpověď - Zpráva (HTML)", "Dobrý den, platí."); },
         "Subject: RE: Plan\nTo: petr@example.test\nIn-Reply-To: <plan-1@example.test>\n"
         "References: <plan-1@example.test>\nTree: multipart/alternative(text/plain text/html)\n"
         "Text: Dobrý den, platí.\n"},
        {"forward with its file",
         [&] { through_compose(durad_ui::compose::Kind::Forward, "Plan", "Přeposlání - Zpráva (HTML)", "eva@example.test"); },
         "Subject: FW: Plan\nTo: eva@example.test\nIn-Reply-To: None\nReferences: None\n"
         "Tree: multipart/mixed(multipart/alternative(text/plain text/html) application/pdf)\nText: \n"
         "File: plan.pdf application/pdf 13\n"},
        {"invitation answer", answered_in_pane,
         "Subject: Přijato: Porada\nTo: Petr Malý <petr@example.test>\nIn-Reply-To: None\nReferences: None\n"
         "Tree: multipart/alternative(text/plain text/calendar)\nText: Přijato: Porada\n"
         "Calendar: REPLY REPLY ['Europe/Prague']\n"
         "ORGANIZER: mailto:petr@example.test Petr Malý None\n"
         "ATTENDEE: mailto:jana@example.org Jana ACCEPTED\n"
         "When: 2026-07-01T09:00:00+02:00 2026-07-01T10:00:00+02:00\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The server keeps what earlier rows sent, so each row waits for one message more than
        // there was and reads the last.
        const std::size_t before = smtpd_.received().size();
        // A fatal failure inside leaves just the lambda; the wait on the next line then fails for
        // the same row.
        row.send();
        ASSERT_TRUE(test.run_until([&] { return smtpd_.received().size() == before + 1; }, test_peer::time_left()));
        const auto read = test_peer::python(kReadBack, {smtpd_.received().back().path});
        EXPECT_TRUE(read.ok) << read.out;
        EXPECT_EQ(read.out, row.read);
    }
}

// The other kind of failure than silence: here the client knows from the start that it has no
// connection, so it queues the message instead of trying to send it.
TEST_F(ComposeRoad, WrittenWhileTheNetworkIsCutItWaitsInTheOutboxAndGoesWhenBack) {
    // Cut before start(), so the account never connects in this test and has no backend until the
    // relays are restored.
    imap_relay_.cut();
    smtp_relay_.cut();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(test.run_until([&] { return account->read(test.app()).status.kind == core_mail::session::Status::Kind::Trouble; }, test_peer::time_left()));
    ASSERT_FALSE(account->read(test.app()).backend.has_value());

    durad_ui::compose::open(*account, durad_ui::compose::Kind::New, std::nullopt, std::nullopt, test.app());
    auto window = compose_window("Nepojmenovaná - Zpráva (HTML)");
    ASSERT_TRUE(window);
    window->type_text("Petr <petr@example.test>");
    window->keystrokes("ctrl-enter");
    const gui::WindowId id = window->id();
    // The window closes although nothing was sent: once the message is in the outbox, it no longer
    // needs its window.
    ASSERT_TRUE(test.run_until([&] { return test.app().window(id) == nullptr; }, test_peer::time_left()));
    // Queued, and the account's session told: the outbox counts it.
    ASSERT_TRUE(test.run_until([&] { return account->read(test.app()).outbox_count == 1; }, test_peer::time_left()));
    // Nothing has got through, so the message counted above really waits on this side.
    EXPECT_TRUE(smtpd_.received().empty());

    imap_relay_.restore();
    smtp_relay_.restore();
    // Asks for a pass now, so the test does not depend on when the account would next try by
    // itself.
    account->read(test.app()).synchronise();
    ASSERT_TRUE(test.run_until([&] { return account->read(test.app()).outbox_count == 0; }, test_peer::time_left()));
    // Exactly one: the queued message left the outbox and was not sent twice. The envelope has the
    // bare address, without the name typed before it.
    ASSERT_EQ(smtpd_.received().size(), 1u);
    EXPECT_EQ(smtpd_.received()[0].to, (std::vector<std::string>{"petr@example.test"}));
}

// A forward of a message with a PDF: the compose window shows the file, and
// the message that reaches aiosmtpd carries it byte for byte beside the
// quoted original.
TEST_F(ComposeRoad, AForwardSendsTheOriginalsFileOn) {
    ASSERT_NO_FATAL_FAILURE(start());
    // The file is a 16-byte text repeated 100 times, 1600 bytes, long enough for its base64 form
    // to run over many lines, where a broken line would show.
    ASSERT_TRUE(dovecot_.python("jana", "from email.mime.multipart import MIMEMultipart\n"
                                        "from email.mime.text import MIMEText\n"
                                        "from email.mime.application import MIMEApplication\n"
                                        "m = MIMEMultipart('mixed')\n"
                                        "m['From'] = 'Petr <petr@example.test>'\nm['To'] = 'jana@example.org'\n"
                                        "m['Subject'] = 'Program'\n"
                                        "m.attach(MIMEText('Posilam program.', 'plain'))\n"
                                        "pdf = MIMEApplication(b'%PDF-1.4 program' * 100, 'pdf')\n"
                                        "pdf.add_header('Content-Disposition', 'attachment', filename='program.pdf')\n"
                                        "m.attach(pdf)\n"
                                        "imap.append('INBOX', None, None, m.as_bytes())\n"))
        << dovecot_.why();
    // The steps of inbox_messages() for one message, with the folder given by its name and not
    // looked up by its role.
    auto& rt = durad_ui::runtime::Runtime::global(test.app());
    ASSERT_TRUE(test.run_until([&] { return account->read(test.app()).backend.has_value(); }, test_peer::time_left()));
    const durad_ui::account::Account& a = account->read(test.app());
    auto page = durad_ui::messages::refresh_task(rt, *a.backend, *cache, a.id, "INBOX", 60).wait();
    ASSERT_TRUE(page.ok()) << page.error();
    ASSERT_EQ(page->entries.size(), 1u);
    auto opened = durad_ui::reading::load_message_task(rt, a.backend, *cache, a.id, page->entries[0].id).wait();
    ASSERT_TRUE(opened.ok()) << opened.error();

    durad_ui::compose::open(*account, durad_ui::compose::Kind::Forward, opened->message, std::nullopt, test.app());
    auto window = compose_window("Přeposlání - Zpráva (HTML)");
    ASSERT_TRUE(window);
    // The original's file is shown before anything is typed, so the user can see that it goes
    // along.
    EXPECT_NE(window->text("forwarded-0").find("program.pdf"), std::string::npos);
    // A forward starts in the recipients, so this fills in the address.
    window->type_text("eva@example.test");
    window->keystrokes("alt-s");
    const gui::WindowId id = window->id();
    ASSERT_TRUE(test.run_until([&] { return test.app().window(id) == nullptr; }, test_peer::time_left()));

    ASSERT_EQ(smtpd_.received().size(), 1u);
    const auto got = smtpd_.received()[0];
    EXPECT_EQ(got.to, (std::vector<std::string>{"eva@example.test"}));
    // The bytes are compared inside Python against the same expression that made them, so the
    // output needs just True for the whole file.
    const auto read = test_peer::python("import sys, email, email.policy\n"
                                        "msg = email.message_from_binary_file(open(sys.argv[1], 'rb'), "
                                        "policy=email.policy.default)\n"
                                        "print(msg['Subject'])\n"
                                        "print('Posilam program.' in msg.get_body(('html',)).get_content())\n"
                                        "for part in msg.iter_attachments():\n"
                                        "    print(part.get_filename(), part.get_content_type(), "
                                        "part.get_content() == b'%PDF-1.4 program' * 100)\n",
                                        {got.path});
    EXPECT_TRUE(read.ok) << read.out;
    EXPECT_EQ(read.out, "FW: Program\nTrue\nprogram.pdf application/pdf True\n");
}

// The network goes silent while the account still counts as connected: the send
// fails and queues nothing, the message stays in its window with the
// reason, and the account learns that its connection is gone.
TEST_F(ComposeRoad, ASendIntoAnUnnoticedCutStaysInItsWindow) {
    // Empty until the helper has opened the window and started sending; its assertions guard both
    // before they are used here.
    std::optional<gui::TestWindow> window;
    std::optional<gui::Entity<durad_ui::compose::Compose>> sent;
    ASSERT_NO_FATAL_FAILURE(send_into_a_silent_network(window, sent));
    auto compose = *sent;
    // Gives an empty text while there is no note, so the wait below can ask for a non-empty one.
    // It reads the entity afresh on each call.
    const auto note = [&] {
        const auto& n = compose.read(test.app()).note;
        return n ? *n : std::string();
    };
    // The note appears once a command has gone unanswered for the 3 seconds the helper set, well
    // within the test's own deadline.
    ASSERT_TRUE(test.run_until([&] { return !note().empty(); }, test_peer::time_left()));
    EXPECT_EQ(note(), "Zprávu se nepodařilo odeslat: Server neodpovídá: spojení se přerušilo");
    EXPECT_TRUE(test.app().window(window->id())) << "the window closed";
    // Sending is over, so the window can be used again for another try.
    EXPECT_FALSE(compose.read(test.app()).sending);
    // Drawn again so that the note, set since the last frame, can be found in it.
    window->draw();
    EXPECT_EQ(window->text("compose-note"), note());
    // The failed send is what tells the account; the wait allows for the news arriving a little
    // after the note.
    EXPECT_TRUE(test.run_until([&] {
        return account->read(test.app()).status.kind == core_mail::session::Status::Kind::Trouble;
    }, test_peer::time_left())) << "the account did not notice the cut";
    EXPECT_EQ(account->read(test.app()).outbox_count, 0u) << "a failed send was queued";
    // Read from the cache as well, because the count above is just what the account reports, while
    // the cache is what a later pass would send from.
    auto queued = cache->outbox(account->read(test.app()).id);
    ASSERT_TRUE(queued.ok());
    EXPECT_TRUE(queued->empty());
    EXPECT_TRUE(smtpd_.received().empty());
    // The test ends with the window still holding its message. Marked as discarded, the message is
    // given up on purpose; the next test shows what a quit does with one that is not.
    compose.update(test.app(), [](durad_ui::compose::Compose& c, durad_ui::compose::Compose::Cx&) { c.discarded = true; });
}

// A quit while a compose window holds a message whose send failed puts what
// the window holds then into the outbox, to go with the account's next
// pass, rather than close it with its text unsaid.
TEST_F(ComposeRoad, AQuitKeepsTheMessageOfAFailedSendInTheOutbox) {
    std::optional<gui::TestWindow> window;
    std::optional<gui::Entity<durad_ui::compose::Compose>> sent;
    ASSERT_NO_FATAL_FAILURE(send_into_a_silent_network(window, sent));
    auto compose = *sent;
    // The quit has to come after the failure, so the message is back in the window's hands and no
    // longer on its way.
    ASSERT_TRUE(test.run_until([&] { return compose.read(test.app()).note.has_value(); }, test_peer::time_left()));
    ASSERT_TRUE(test.app().window(window->id())) << "the window closed";
    // Written on after the failure.
    compose.update(test.app(), [](durad_ui::compose::Compose& c, durad_ui::compose::Compose::Cx& cx) {
        // The body is changed after the failed send, so finding this text in the outbox proves
        // that the window's content at the quit was kept and not the draft that failed.
        c.load_body("<p>Ahoj Petře, posílám to znovu.</p>", cx);
    });
    test.run_until_parked();
    // Copied, because the id is still needed after the quit.
    const std::string owner = account->read(test.app()).id;
    // Still empty here, so the entry found below can come from the quit alone.
    ASSERT_TRUE(cache->outbox(owner)->empty());

    test.app().quit();
    // Read straight after quit() without running the app any further, so the message has to be
    // stored by the time quit() returns.
    auto queued = cache->outbox(owner);
    ASSERT_TRUE(queued.ok()) << queued.error().text();
    ASSERT_EQ(queued->size(), 1u) << "the message was lost";
    // Refers into `queued`, which must stay in place while the draft is looked at.
    const core_mail::mail::Draft& kept = queued->front().draft;
    ASSERT_EQ(kept.to.size(), 1u);
    EXPECT_EQ(kept.to[0].email, "petr@example.test");
    EXPECT_NE(kept.text.find("Ahoj Petře, posílám to znovu."), std::string::npos) << kept.text;
    // The network is still silent, so the message is kept and not sent.
    EXPECT_TRUE(smtpd_.received().empty());
}

// A team-server account: its mail over JMAP, its people from the team
// server's directory.
class ComposeJmapRoad : public ::testing::Test {
protected:
    // Joins the two servers: the team server tells its clients where their mail is, and the mail
    // server accepts the tokens the team server gives out. The list is fetched again at each
    // request, so a token issued after this constructor works too.
    ComposeJmapRoad() {
        team_.set_mail(jmap_.endpoint());
        jmap_.accept_bearer([team = &team_](const std::string& token) {
            auto tokens = team->mail_tokens();
            return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
        });
    }
    // The account goes before the servers: its push listener then ends with
    // its stream instead of connecting again while the test binary ends.
    ~ComposeJmapRoad() override {
        // The app settles after the account is let go, and the pause leaves its background work
        // time to end before the servers are taken down.
        account.reset();
        test.run_until_parked();
        std::this_thread::sleep_for(200ms);
        (void)core_base::credentials::remove(kService, team_.base_url());
    }

    // Both servers stand before the app and the account, so they are destroyed after them.
    test_mail::JmapServer jmap_{mail_test_ca()};
    test_team::TeamServer team_;
    test_peer::TempDir home_{"sevo-compose-jmap"};
    gui::TestApp test;
    std::optional<gui::Entity<durad_ui::account::Account>> account;
};

TEST_F(ComposeJmapRoad, AColleaguesNameBecomesAChipAndTheMessageIsSubmitted) {
    // No mailbox is given, as the mail's address comes from the team server; its base URL serves
    // as the account's key too, and the clean-up removes the keyring entry by it.
    const core_mail::account::Saved saved{team_.base_url(), team_.base_url(), "Jana", std::nullopt};
    // A ticket takes the place of a password here. It must be in the keyring before the account is
    // opened.
    ASSERT_TRUE(core_clients::native::save(kService, saved.server, {team_.issue_ticket(), "Jana"}));
    // Works from the inside out: a domain, a person in it, then that person's card with the mail
    // address. The person has to be in the directory before the name is looked up.
    team_.set_card(team_.add_person(team_.add_domain("Firma"), "Eva Nováková"), "eva@firma.cz", std::nullopt);
    kit::init(test.app());
    durad_ui::window::init(test.app());
    auto cache = core_mail::cache::open(home_.path() / "data");
    ASSERT_TRUE(cache.ok()) << cache.error().text();
    account = durad_ui::accounts::open(saved, kService, *cache, test.app());
    // With the backend there, the sign-in by ticket and the connection to the mail server have
    // both worked.
    ASSERT_TRUE(test.run_until([&] { return account->read(test.app()).backend.has_value(); }, test_peer::time_left()));

    durad_ui::compose::open(*account, durad_ui::compose::Kind::New, std::nullopt, std::nullopt, test.app());
    test.run_until_parked();
    // The last window in the list is the one just opened, so its title is not needed here.
    gui::TestWindow window(test, test.app().windows().back());
    window.window().set_active(true);
    window.draw();
    // Part of the name, in small letters and not yet a known recipient. Ctrl-K asks the directory
    // for it, and the answer comes later.
    window.type_text("eva nov");
    window.keystrokes("ctrl-k");
    auto compose = *std::static_pointer_cast<gui::Entity<durad_ui::compose::Compose>>(window.window().root_holder());
    // Refers to the recipients' handle inside the compose entity; its content is read again on
    // each pass of the wait.
    const auto& to = compose.read(test.app()).to;
    ASSERT_TRUE(test.run_until([&] { return !to.read(test.app()).tokens().empty(); }, test_peer::time_left()));
    // The field shows the name alone, while the address behind it is what the message is sent to,
    // so both are checked.
    EXPECT_EQ(to.read(test.app()).value(), "Eva Nováková");
    EXPECT_EQ(durad_ui::recipients::addresses(to.read(test.app())),
              (std::vector<core_mail::mail::Address>{{"eva@firma.cz", "Eva Nováková"}}));
    const gui::WindowId id = window.id();
    window.keystrokes("alt-s");
    ASSERT_TRUE(test.run_until([&] { return test.app().window(id) == nullptr; }, test_peer::time_left()));
    // One message was submitted over JMAP, and the window had closed before this is read.
    EXPECT_EQ(jmap_.submissions().size(), 1u);
}

} // namespace compose_road
