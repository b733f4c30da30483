// The IMAP backend against a real Dovecot on loopback; Python's imaplib,
// on a connection of its own, puts messages in and says what the server holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "core_mail/imap.hpp"
#include "core_mail/imap_text.hpp"
#include "mail_peers.hpp"

namespace {

using namespace core_mail;

class ImapDovecot : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dovecot_ = &mail_peers::dovecot(); }
    void SetUp() override { ASSERT_TRUE(dovecot_->running()) << dovecot_->why(); }

    static imap::Imap backend(const std::string& user, account::Security security = account::Security::Tls,
                              std::string password = test_mail::Dovecot::kPassword, std::string host = "localhost") {
        std::uint16_t port = security == account::Security::Tls        ? dovecot_->tls_port()
                             : security == account::Security::StartTls ? dovecot_->starttls_port()
                                                                       : dovecot_->plain_port();
        account::ImapSettings s;
        s.address = user + "@example.org";
        s.name = "";
        s.imap = {host, port, security, user};
        return imap::Imap(s, std::move(password));
    }

    static std::string py(const std::string& user, const std::string& script) {
        return mail_peers::py(*dovecot_, user, script);
    }
    static void append(const std::string& user, int from, int to, bool seen = false) {
        mail_peers::append(*dovecot_, user, from, to, seen);
    }
    static std::vector<std::uint32_t> uids_of(const std::string& text) { return mail_peers::numbers(text); }

    static test_mail::Dovecot* dovecot_;
};

test_mail::Dovecot* ImapDovecot::dovecot_ = nullptr;

TEST_F(ImapDovecot, SignsInOverTlsStartTlsAndLoopbackPlain) {
    for (auto security : {account::Security::Tls, account::Security::StartTls}) {
        auto offers = backend("jana", security).check();
        ASSERT_TRUE(offers.ok()) << offers.error().text();
        EXPECT_TRUE(offers->moves);
        EXPECT_TRUE(offers->uidplus);
        EXPECT_TRUE(offers->literal_plus);
    }
    EXPECT_TRUE(backend("jana", account::Security::Plain, "heslo", "127.0.0.1").check().ok());
}

TEST_F(ImapDovecot, RefusalsAreTold) {
    auto wrong = backend("jana", account::Security::Tls, "spatne").check();
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error(), Error::sign_in_refused());
    EXPECT_EQ(backend("jana", account::Security::StartTls, "spatne").check().error().text(),
              "the mail server refused the sign-in");
    // No password in the clear beyond this machine's own names, as written.
    auto plain = backend("jana", account::Security::Plain, "heslo", "LOCALHOST").check();
    EXPECT_EQ(plain.error().text(), "the mail server: the server offers no encryption");
    // A password with a line break is never sent.
    auto injected = backend("jana", account::Security::Tls, "heslo\r\nA9 LOGOUT").check();
    EXPECT_EQ(injected.error().text(), "the mail server: validate: invalid character in input: '\\r'");
    // A certificate for other names is not trusted: IP literal vs the names issued.
    auto other = backend("jana", account::Security::Tls, "heslo", "127.0.0.2").check();
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(other.error().kind, Error::Kind::Unreachable);
}

TEST_F(ImapDovecot, FoldersWithRolesAndCounts) {
    append("eva", 1, 2, true);
    append("eva", 3, 5);
    auto f = backend("eva").list_folders();
    ASSERT_TRUE(f.ok()) << f.error().text();
    auto find = [&](const std::string& id) -> const mail::Mailbox* {
        for (const auto& m : f->list)
            if (m.id == id)
                return &m;
        return nullptr;
    };
    const mail::Mailbox* inbox = find("INBOX");
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox->name, "Inbox");
    EXPECT_EQ(inbox->role, "inbox");
    EXPECT_EQ(inbox->total_emails, 5u);
    EXPECT_EQ(inbox->unread_emails, 3u);
    for (auto [id, role] : {std::pair{"Sent", "sent"}, {"Drafts", "drafts"}, {"Trash", "trash"}, {"Junk", "junk"}}) {
        const mail::Mailbox* m = find(id);
        ASSERT_TRUE(m) << id;
        EXPECT_EQ(m->role, role);
        EXPECT_EQ(m->total_emails, 0u);
    }
    // This server lists Maildir folders in no fixed order, and the state
    // follows the order; the records themselves stay the same.
    auto forms = [](const imap::Folders& folders) {
        std::vector<std::string> out;
        for (const auto& m : folders.list)
            out.push_back(mail::stored_form(m));
        std::sort(out.begin(), out.end());
        return out;
    };
    auto again = backend("eva").list_folders();
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(forms(*again), forms(*f));
}

// The counts of a folder follow what arrives whether or not the folder is
// the one this connection has open: the open one's counts come from the
// connection's own view, which the server may leave as it last showed it.
TEST_F(ImapDovecot, CountsFollowNewMailInTheOpenFolderAndAnother) {
    py("marta", "imap.create('Projekt')\n");
    append("marta", 1, 2, true);
    struct Case {
        const char* open;    // the folder the connection has selected
        const char* arrives; // where the new unread message goes
    };
    const Case cases[] = {{"INBOX", "INBOX"}, {"INBOX", "Projekt"}, {"Projekt", "Projekt"}, {"Projekt", "INBOX"}};
    auto imap = backend("marta");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.open) + " open, new mail in " + c.arrives);
        auto counts = [&](const std::string& id) -> std::pair<std::uint64_t, std::uint64_t> {
            auto f = imap.list_folders();
            EXPECT_TRUE(f.ok()) << f.error().text();
            if (f)
                for (const auto& m : f->list)
                    if (m.id == id)
                        return {m.total_emails, m.unread_emails};
            return {99, 99};
        };
        auto before = counts(c.arrives);
        ASSERT_TRUE(imap.refresh(c.open, {}).ok());
        py("marta", std::string("msg = 'From: Eva <eva@example.org>\\r\\nSubject: nova\\r\\n\\r\\ntext\\r\\n'\n"
                                "imap.append('") + c.arrives + "', None, None, msg.encode())\n");
        auto after = counts(c.arrives);
        EXPECT_EQ(after.first, before.first + 1);
        EXPECT_EQ(after.second, before.second + 1);
    }
}

TEST_F(ImapDovecot, FirstPageIsTheNewestAgreeingWithTheServersSearch) {
    append("jana", 1, 230);
    auto imap = backend("jana");
    auto page = imap.refresh("INBOX", {});
    ASSERT_TRUE(page.ok()) << page.error().text();
    auto all = uids_of(py("jana", "imap.select('INBOX')\nprint(imap.uid('SEARCH', 'ALL')[1][0].decode())"));
    ASSERT_EQ(all.size(), 230u);
    std::sort(all.rbegin(), all.rend());
    all.resize(200);
    const std::uint32_t validity = mail_peers::validity(*dovecot_, "jana", "INBOX");
    ASSERT_EQ(page->fetched.size(), 200u);
    // In the server's answer order; the page shows them newest first.
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(page->fetched[all.size() - 1 - i].id, imap::id(validity, all[i], "INBOX"));
    const mail::Summary& newest = page->fetched.back();
    EXPECT_EQ(newest.subject, "zprava 230");
    EXPECT_EQ(newest.preview, "slovo230 telo");
    EXPECT_FALSE(newest.seen());
    ASSERT_TRUE(newest.from);
    EXPECT_EQ(newest.from->at(0), (mail::Address{"eva@example.org", "Eva"}));

    // The criteria of a search for a body word, as the server reads them:
    // its matches on this page are the entries whose text holds the word.
    mail::ListQuery q;
    q.text = " slovo17 ";
    auto found = uids_of(py("jana", "imap.select('INBOX')\nprint(imap.uid('SEARCH', '" + imap::search(q, false) +
                                        "')[1][0].decode())"));
    EXPECT_EQ(found.size(), 11u); // 17 and 170 to 179
    std::vector<std::string> want, have;
    for (auto u : found)
        if (u >= all.back())
            want.push_back(imap::id(validity, u, "INBOX"));
    for (const auto& s : page->fetched)
        if (s.preview.find("slovo17") != std::string::npos)
            have.push_back(s.id);
    std::sort(want.begin(), want.end());
    std::sort(have.begin(), have.end());
    EXPECT_EQ(have, want);
}

TEST_F(ImapDovecot, RefreshFindsNewFlagsAndGone) {
    append("petr", 1, 5);
    auto imap = backend("petr");
    auto first = imap.refresh("INBOX", {});
    ASSERT_TRUE(first.ok()) << first.error().text();
    ASSERT_EQ(first->fetched.size(), 5u);
    const std::uint32_t validity = mail_peers::validity(*dovecot_, "petr", "INBOX");
    // The cache holds the lowest and the highest only: the three between
    // are older mail, left to the list's pages; only what lies above the
    // highest is new.
    std::vector<std::string> cached = {imap::id(validity, 1, "INBOX"), imap::id(validity, 5, "INBOX")};
    py("petr", "imap.select('INBOX')\nimap.uid('STORE', '1', '+FLAGS', '(\\\\Seen)')\n"
               "imap.uid('STORE', '5', '+FLAGS', '(\\\\Deleted)')\nimap.expunge()");
    append("petr", 6, 6);
    // The pass lists the folders first, which brings the selected folder's
    // view up to date.
    ASSERT_TRUE(imap.list_folders().ok());
    auto r = imap.refresh("INBOX", cached);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_FALSE(r->reset);
    EXPECT_EQ(r->gone, (std::vector<std::string>{imap::id(validity, 5, "INBOX")}));
    ASSERT_EQ(r->flagged.size(), 1u);
    EXPECT_EQ(r->flagged[0].second, (std::map<std::string, bool>{{"$seen", true}}));
    std::vector<std::string> fetched;
    for (const auto& s : r->fetched)
        fetched.push_back(s.id);
    EXPECT_EQ(fetched, (std::vector<std::string>{imap::id(validity, 6, "INBOX")}));

    // Ids of another UIDVALIDITY give everything up without further commands.
    auto reset = imap.refresh("INBOX", {imap::id(validity + 1, 1, "INBOX"), "junk"});
    ASSERT_TRUE(reset.ok());
    EXPECT_TRUE(reset->reset);
    EXPECT_EQ(reset->gone.size(), 2u);
}

TEST_F(ImapDovecot, FailedOperationLeavesTheBackendUsable) {
    auto imap = backend("jana");
    auto missing = imap.refresh("Nowhere", {});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, Error::Kind::Server);
    EXPECT_TRUE(imap.refresh("INBOX", {}).ok());
}

} // namespace
