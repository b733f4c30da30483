// A reply written and sent as the user does it, against Dovecot and
// aiosmtpd on loopback: the keys format and send it, aiosmtpd gets the
// threaded multipart message, Dovecot keeps the copy in Sent and marks the
// original answered.
#include <gtest/gtest.h>

#include <span>

#include <kit/kit.hpp>

#include "core_base/credentials.hpp"
#include "core_mail/account.hpp"
#include "core_mail/cache.hpp"
#include "durad_ui/accounts.hpp"
#include "durad_ui/compose.hpp"
#include "durad_ui/messages.hpp"
#include "durad_ui/reading.hpp"
#include "durad_ui/window.hpp"
#include "gui/headless.hpp"
#include "test_ca.hpp"
#include "test_mail/dovecot.hpp"
#include "test_mail/smtpd.hpp"
#include "test_peer/relay.hpp"
#include "test_peer/support.hpp"

namespace compose_road {

using namespace std::chrono_literals;

constexpr const char* kService = "sevo-durad";

class ComposeRoad : public ::testing::Test {
protected:
    core_mail::account::Saved saved() const {
        core_mail::account::Settings s;
        s.address = "jana@example.org";
        s.name = "Jana";
        s.imap = {"localhost", imap_relay_.port(), core_mail::account::Security::Tls, "jana"};
        s.smtp = {"localhost", smtp_relay_.port(), core_mail::account::Security::StartTls, "jana"};
        auto endpoint = core_mail::account::Endpoint::imap(s);
        return {core_mail::account::mailbox_key("jana@example.org", endpoint), "", "jana@example.org",
                core_mail::account::Mailbox{endpoint, "jana"}};
    }

    test_mail::Dovecot dovecot_{mail_test_ca()};
    test_mail::Smtpd smtpd_{mail_test_ca()};
    test_peer::Relay imap_relay_{dovecot_.tls_port()}, smtp_relay_{smtpd_.starttls_port()};
    test_peer::TempDir home_{"sevo-compose-road"};
};

TEST_F(ComposeRoad, AReplyTypedWithKeysGoesOutThreadedAndIsFiled) {
    ASSERT_TRUE(dovecot_.running()) << dovecot_.why();
    ASSERT_TRUE(smtpd_.running()) << smtpd_.why();
    const std::string password = "heslo";
    ASSERT_TRUE(core_base::credentials::put(kService, saved().server,
                                            std::span(reinterpret_cast<const std::uint8_t*>(password.data()),
                                                      password.size()))
                    .ok());
    ASSERT_TRUE(dovecot_.python("jana", "msg = ('From: Petr <petr@example.test>\\r\\nTo: jana@example.org\\r\\n"
                                        "Subject: Plan\\r\\nMessage-ID: <plan-1@example.test>\\r\\n"
                                        "References: <start@example.test>\\r\\n"
                                        "Date: Mon, 1 Jan 2024 10:00:00 +0100\\r\\n\\r\\nJak to vidis?\\r\\n')\n"
                                        "imap.append('INBOX', None, None, msg.encode())\n"))
        << dovecot_.why();

    gui::TestApp test;
    kit::init(test.app());
    test.app().set_asset_source([](std::string_view) -> std::optional<std::string> {
        return std::string("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'/>");
    });
    durad_ui::window::init(test.app());
    auto& rt = durad_ui::runtime::Runtime::global(test.app());
    auto cache = core_mail::cache::open(home_.path() / "data");
    ASSERT_TRUE(cache.ok()) << cache.error().text();
    auto account = durad_ui::accounts::open(saved(), kService, *cache, test.app());
    ASSERT_TRUE(test.run_until([&] { return account.read(test.app()).backend.has_value(); }, 30s));
    const durad_ui::account::Account& a = account.read(test.app());
    std::string inbox;
    for (const auto& m : a.mailboxes)
        if (m.role == "inbox")
            inbox = m.id;
    // Both run on the mail runtime alone, so this thread may wait for them.
    auto page = durad_ui::messages::refresh_task(rt, *a.backend, *cache, a.id, inbox, 60).wait();
    ASSERT_TRUE(page.ok()) << page.error();
    ASSERT_EQ(page->entries.size(), 1u);
    auto opened = durad_ui::reading::load_message_task(rt, a.backend, *cache, a.id, page->entries[0].id).wait();
    ASSERT_TRUE(opened.ok()) << opened.error();

    durad_ui::compose::open(account, durad_ui::compose::Kind::Reply, opened->message, std::nullopt, test.app());
    test.run_until_parked();
    std::optional<gui::WindowId> id;
    for (gui::WindowId w : test.app().windows())
        if (test.app().window(w)->title() == "Odpověď - Zpráva (HTML)")
            id = w;
    ASSERT_TRUE(id);
    gui::TestWindow window(test, *id);
    window.window().set_active(true);
    window.draw();
    window.type_text("Souhlasím, ");
    window.keystrokes("ctrl-b");
    window.type_text("určitě");
    window.keystrokes("ctrl-b");
    window.type_text(" ano.");
    window.keystrokes("alt-s");
    ASSERT_TRUE(test.run_until([&] { return test.app().window(*id) == nullptr; }, 30s));

    ASSERT_EQ(smtpd_.received().size(), 1u);
    const auto got = smtpd_.received()[0];
    EXPECT_EQ(got.to, (std::vector<std::string>{"petr@example.test"}));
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
                               "print(msg.get_body(('plain',)).get_content().splitlines()[0])\n";
    const auto read = test_peer::python(script, {got.path});
    EXPECT_TRUE(read.ok) << read.out;
    EXPECT_EQ(read.out, "RE: Plan\n<plan-1@example.test>\n<start@example.test> <plan-1@example.test>\n"
                        "multipart/alternative ['text/plain', 'text/html']\nTrue True\nTrue\nSouhlasím, určitě ano.\n")
        << read.out;

    const auto folders = dovecot_.python("jana", "imap.select('Sent')\nprint(imap.search(None, 'ALL')[1][0].decode())\n"
                                                 "imap.select('INBOX')\n"
                                                 "print(b'\\\\Answered' in imap.fetch('1', '(FLAGS)')[1][0])\n");
    ASSERT_TRUE(folders) << dovecot_.why();
    EXPECT_EQ(*folders, "1\nTrue\n");
    (void)core_base::credentials::remove(kService, saved().server);
}

} // namespace compose_road
