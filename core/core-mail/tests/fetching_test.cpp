// One message fetched whole into the cache from a real JMAP server and from
// Dovecot, then answered from the cache alone.
#include "core_mail/fetching.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core_mail/cache.hpp"
#include "core_mail/text.hpp"
#include "mail_peers.hpp"
#include "test_mail/jmap.hpp"
#include "test_peer/support.hpp"

namespace {

using namespace core_mail;
using test_mail::JmapServer;

// The repeated part is 15 characters, so 3000 turns make 45,000 before the last word. A search for
// that word succeeds only if the text was stored to its very end.
std::string long_text(const std::string& last_word) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "obycejne slovo ";
    return text + last_word + "\n";
}

// The session writes the account's row before anything of it is cached.
void add_account(const test_peer::TempDir& dir, const std::string& id) {
    // The row goes straight into the database file, so the cache must have been opened in this
    // directory first. The id is placed in the SQL and in the shell command unquoted; the tests
    // pass plain ones such as a1.
    std::string command = "sqlite3 " + (dir.path() / "durad.db").string() +
                          " \"INSERT INTO accounts (id, label, url, username) VALUES ('" + id +
                          "', 'Účet', 'https://x', 'jana')\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// Ids of the messages whose cached text matches, without their accounts. A failed search marks the
// test as failed and gives an empty list.
std::vector<std::string> found(const cache::Cache& cache, const std::string& word) {
    auto hits = text::search(cache, word, std::nullopt, std::nullopt);
    EXPECT_TRUE(hits.ok()) << hits.error().text();
    std::vector<std::string> ids;
    if (hits.ok())
        for (const auto& [account, summary] : *hits) ids.push_back(summary.id);
    return ids;
}

TEST(Fetching, JmapMessageIsCachedWholeAndThenReadLocally) {
    test_peer::TempDir dir("sevo-fetch");
    auto opened = cache::open(dir.path());
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    const cache::Cache& c = *opened;
    add_account(dir, "a1");
    JmapServer server(mail_peers::ca());
    auto client = jmap::Client::session(jmap::Auth::basic(JmapServer::kUser, JmapServer::kPassword), server.endpoint());
    ASSERT_TRUE(client.ok()) << client.error().text();
    mail::Backend backend(*mail::Jmap::make(std::move(*client)));

    std::string id = server.deliver({.subject = "Zápis", .text = long_text("hlubokoukryte"),
                                     .received_at = "2026-12-01T10:00:00Z"});
    // An id the server does not know gives the error for a missing message and must leave no entry
    // behind in the cache.
    auto missing = sync::message(backend, c, "a1", "no-such-id");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), Error::no_such_message());
    EXPECT_FALSE(c.entry("a1", "no-such-id").value());

    auto fetched = sync::message(backend, c, "a1", id);
    ASSERT_TRUE(fetched.ok()) << fetched.error().text();
    EXPECT_EQ(fetched->summary.subject, "Zápis");
    // What the caller received and what the cache holds must be equal, since later readers see
    // only the cached one.
    EXPECT_EQ(c.message("a1", id).value(), *fetched);
    EXPECT_TRUE(c.entry("a1", id).value());
    EXPECT_EQ(found(c, "hlubokoukryte"), std::vector<std::string>{id});

    // The number of requests so far. It must be unchanged after the second call, which proves that
    // the answer came from the cache without even a check at the server.
    std::size_t asked = server.requests().size();
    auto again = sync::message(backend, c, "a1", id);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *fetched);
    EXPECT_EQ(server.requests().size(), asked);
}

TEST(Fetching, ImapMessageIsCachedAndOutlivesItsDeletionOnTheServer) {
    test_peer::TempDir dir("sevo-fetch");
    auto opened = cache::open(dir.path());
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    const cache::Cache& c = *opened;
    add_account(dir, "a2");
    auto& server = mail_peers::dovecot();
    ASSERT_TRUE(server.running()) << server.why();
    // The script makes its own folder with one message in it, so the listing below can expect a
    // single id. The body is again 45,000 characters with the searched word at the end.
    mail_peers::py(server, "olga",
                   "body = 'obycejne slovo ' * 3000 + 'zapadlyvyraz'\n"
                   "msg = ('From: Petr <petr@example.org>\\r\\nTo: olga@example.org\\r\\nSubject: dlouha\\r\\n'\n"
                   "       'Date: Mon, 1 Jan 2024 10:00:00 +0100\\r\\n\\r\\n' + body + '\\r\\n')\n"
                   "imap.create('Cteni')\n"
                   "imap.append('Cteni', None, None, msg.encode())\n");
    mail::Backend backend = mail_peers::imap_backend(server, "olga");

    // An id that is not in the form this backend uses gives the same error as an unknown one, so
    // callers have one case to handle.
    EXPECT_EQ(sync::message(backend, c, "a2", "not an id").error(), Error::no_such_message());
    auto ids = mail_peers::folder_ids(backend, "Cteni");
    ASSERT_EQ(ids.size(), 1u);
    const std::string id = ids.front();

    auto fetched = sync::message(backend, c, "a2", id);
    ASSERT_TRUE(fetched.ok()) << fetched.error().text();
    EXPECT_EQ(fetched->summary.subject, "dlouha");
    EXPECT_EQ(found(c, "zapadlyvyraz"), std::vector<std::string>{id});

    // Marking a message as deleted only flags it in IMAP; the expunge removes it. After that only
    // the cache can supply the message.
    mail_peers::py(server, "olga",
                   "imap.select('Cteni')\nimap.store('1:*', '+FLAGS', '\\\\Deleted')\nimap.expunge()\n");
    auto cached = sync::message(backend, c, "a2", id);
    ASSERT_TRUE(cached.ok()) << cached.error().text();
    EXPECT_EQ(*cached, *fetched);
}

// A message the cache cannot keep is not handed on: the write's failure is
// the operation's, and the next open asks the server again.
TEST(Fetching, AMessageTheCacheCannotKeepIsTheFailure) {
    test_peer::TempDir dir("sevo-fetch");
    auto opened = cache::open(dir.path());
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    const cache::Cache& c = *opened;
    add_account(dir, "a3");
    JmapServer server(mail_peers::ca());
    auto client = jmap::Client::session(jmap::Auth::basic(JmapServer::kUser, JmapServer::kPassword), server.endpoint());
    ASSERT_TRUE(client.ok()) << client.error().text();
    mail::Backend backend(*mail::Jmap::make(std::move(*client)));
    const std::string id = server.deliver({.subject = "Plno", .text = "text", .received_at = "2026-12-01T10:00:00Z"});
    // Runs SQL on the same database file while the cache has it open. The timeout of 5000
    // milliseconds lets the shell wait for a lock, and an empty result is what the tests take as
    // success.
    const auto shell = [&](const std::string& sql) {
        return test_peer::sqlite_shell(dir.path() / "durad.db", ".timeout 5000\n" + sql);
    };
    // The trigger aborts each insert into messages with a text of its own, which stands in for a
    // full disk. The fetch from the server still works, so the failure can only come from the
    // write.
    EXPECT_EQ(shell("CREATE TRIGGER full BEFORE INSERT ON messages BEGIN SELECT RAISE(ABORT, 'disk full'); END;"), "");
    auto refused = sync::message(backend, c, "a3", id);
    ASSERT_FALSE(refused.ok()) << "a message the cache did not keep was handed on";
    // The kind tells a failed local write apart from a failure at the server, and the words of the
    // database stay in the error.
    EXPECT_EQ(refused.error().kind, Error::Kind::LocalCopy);
    EXPECT_NE(refused.error().first.find("disk full"), std::string::npos) << refused.error().text();
    EXPECT_FALSE(c.message("a3", id).value());

    // With the trigger gone, the same cache and backend succeed, so a failed write leaves nothing
    // behind that blocks a later try.
    EXPECT_EQ(shell("DROP TRIGGER full;"), "");
    auto fetched = sync::message(backend, c, "a3", id);
    ASSERT_TRUE(fetched.ok()) << fetched.error().text();
    EXPECT_EQ(c.message("a3", id).value(), *fetched);
}

} // namespace
