// Opening a message for the reading pane against Dovecot: fetched and
// cached, its inline picture as a data address, marked read on the server;
// offline only the cache answers, and a queued message opens from the outbox.
#include "durad_ui/reading.hpp"
#include "reading_fixture.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "core_mail/html.hpp"
#include "gui/headless.hpp"
#include "test_mail/dovecot.hpp"
#include "test_peer/support.hpp"
#include "test_ca.hpp"

namespace {

using namespace core_mail;

// One message of Jana's inbox on a Dovecot of its own, an empty cache and
// the IMAP account that reads it.
class Reading : public ::testing::Test {
protected:
    void SetUp() override {
        durad_ui::runtime::init(test.app());
        ASSERT_TRUE(server.running()) << server.why();
        auto opened = cache::open(dir.path());
        ASSERT_TRUE(opened.ok()) << opened.error().text();
        c.emplace(*opened);
        ASSERT_EQ(test_peer::sqlite_shell(dir.path() / "durad.db",
                                          "INSERT INTO accounts (id, label, url, username) VALUES ('a', 'Účet', 'x', 'jana');"),
                  "");
        account::ImapSettings s;
        s.address = "jana@example.org";
        s.name = "jana";
        s.imap = {"localhost", server.tls_port(), account::Security::Tls, "jana"};
        s.smtp = {"localhost", 1, account::Security::StartTls, "jana"};
        backend.emplace(imap::Imap(s, test_mail::Dovecot::kPassword));
    }

    // Appends the message whose MIME text the Python expression `msg` makes;
    // its id, or the empty text when the inbox does not show it alone.
    std::string deliver(const std::string& msg) {
        if (!server.python("jana", "msg = " + msg + "\nimap.append('INBOX', None, None, msg.encode())\n"))
            return {};
        mail::ListQuery q;
        q.mailbox = "INBOX";
        auto page = std::get<imap::Imap>(*backend).page(q, 0, 10);
        return page.ok() && page->ids.size() == 1 ? page->ids.front() : std::string();
    }

    durad_ui::runtime::Runtime& rt() { return durad_ui::runtime::Runtime::global(test.app()); }

    gui::TestApp test;
    test_mail::Dovecot server{mail_test_ca()};
    test_peer::TempDir dir{"sevo-reading"};
    std::optional<cache::Cache> c;
    std::optional<mail::Backend> backend;
};

TEST_F(Reading, OpenedFromTheServerCachedPicturedAndMarkedRead) {
    const std::string id =
        deliver("('From: Petr <petr@example.org>\\r\\nTo: jana@example.org\\r\\nSubject: obrazek\\r\\n'\n"
                "       'MIME-Version: 1.0\\r\\nContent-Type: multipart/related; boundary=\"b1\"\\r\\n\\r\\n'\n"
                "       '--b1\\r\\nContent-Type: text/html\\r\\n\\r\\n'\n"
                "       '<p>Ahoj<img src=\"cid:logo@x\"><img src=\"https://tracker.test/p.gif\"></p>\\r\\n'\n"
                "       '--b1\\r\\nContent-Type: image/png\\r\\nContent-ID: <logo@x>\\r\\n'\n"
                "       'Content-Transfer-Encoding: base64\\r\\n\\r\\niVBORw0K\\r\\n--b1--\\r\\n')");
    ASSERT_FALSE(id.empty());
    auto& rt = this->rt();
    mail::Backend& backend = *this->backend;
    cache::Cache& c = *this->c;

    // Offline and not cached yet.
    EXPECT_EQ(durad_ui::reading::load_message_task(rt, std::nullopt, c, "a", id).wait().error(),
              "Zpráva není k dispozici offline.");

    auto opened = durad_ui::reading::load_message_task(rt, backend, c, "a", id).wait();
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_TRUE(opened->was_unseen);
    ASSERT_EQ(opened->pictures.count("logo@x"), 1u);
    EXPECT_EQ(opened->pictures.at("logo@x"), "data:image/png;base64,iVBORw0K");
    auto shown = html::shown(opened->message, false, opened->pictures);
    EXPECT_TRUE(shown.blocked);
    EXPECT_NE(shown.html.find("<img src=\"data:image/png;base64,iVBORw0K\">"), std::string::npos) << shown.html;
    EXPECT_EQ(shown.html.find("tracker.test"), std::string::npos);
    auto flags = server.python("jana", "imap.select('INBOX')\nprint(imap.fetch('1', '(FLAGS)')[1][0].decode())\n");
    ASSERT_TRUE(flags);
    EXPECT_NE(flags->find("\\Seen"), std::string::npos) << *flags;

    // Cached now: the picture is fetched on its own.
    auto again = durad_ui::reading::load_message_task(rt, backend, c, "a", id).wait();
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again->pictures, opened->pictures);

    // Offline now: the cache answers, nothing is downloaded.
    auto offline = durad_ui::reading::load_message_task(rt, std::nullopt, c, "a", id).wait();
    ASSERT_TRUE(offline.ok()) << offline.error();
    EXPECT_EQ(offline->message, opened->message);
    EXPECT_TRUE(offline->pictures.empty());

    // Online, a message the server no longer holds is not an offline one.
    const std::size_t uid_at = id.find(':') + 1;
    const std::string gone = id.substr(0, uid_at) + "999" + id.substr(id.find(':', uid_at));
    EXPECT_EQ(durad_ui::reading::load_message_task(rt, backend, c, "a", gone).wait().error(),
              "Zpráva na serveru už není.");

    EXPECT_EQ(durad_ui::reading::load_message_task(rt, backend, c, "a", "outbox:none").wait().error(),
              "Zpráva není k dispozici offline.");
    // Too short to name a queued message: the server is asked, and has none.
    EXPECT_EQ(durad_ui::reading::load_message_task(rt, backend, c, "a", "outbox").wait().error(),
              "Zpráva na serveru už není.");
}

// Two pictures under one content id: the later one is the one shown.
TEST_F(Reading, TheLaterOfTwoPicturesOfOneIdIsShown) {
    const std::string id =
        deliver("('From: Petr <petr@example.org>\\r\\nTo: jana@example.org\\r\\nSubject: dvakrat\\r\\n'\n"
                "       'MIME-Version: 1.0\\r\\nContent-Type: multipart/related; boundary=\"b1\"\\r\\n\\r\\n'\n"
                "       '--b1\\r\\nContent-Type: text/html\\r\\n\\r\\n<p><img src=\"cid:logo@x\"></p>\\r\\n'\n"
                "       '--b1\\r\\nContent-Type: image/png\\r\\nContent-ID: <logo@x>\\r\\n'\n"
                "       'Content-Transfer-Encoding: base64\\r\\n\\r\\niVBORw0K\\r\\n'\n"
                "       '--b1\\r\\nContent-Type: image/gif\\r\\nContent-ID: <logo@x>\\r\\n'\n"
                "       'Content-Transfer-Encoding: base64\\r\\n\\r\\nR0lGODlh\\r\\n--b1--\\r\\n')");
    ASSERT_FALSE(id.empty());
    auto opened = durad_ui::reading::load_message_task(rt(), *backend, *c, "a", id).wait();
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(opened->pictures, (std::map<std::string, std::string>{{"logo@x", "data:image/gif;base64,R0lGODlh"}}));
}

} // namespace
