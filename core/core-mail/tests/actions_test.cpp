// Labels kept in the cache while the server refuses them, moves, deletion
// for good and queued messages removed, against the test JMAP server and a
// Dovecot of this file's own, read back by the SQLite shell and imaplib.
#include "core_mail/actions.hpp"

#include <gtest/gtest.h>

#include "core_mail/cache.hpp"
#include "core_mail/imap_text.hpp"
#include "core_mail/outbox.hpp"
#include "jsonkit/readers.hpp"
#include "jsonkit/write.hpp"
#include "mail_peers.hpp"
#include "test_mail/jmap.hpp"
#include "test_peer/support.hpp"

namespace {

using namespace core_mail;
using test_mail::JmapServer;

// Runs label changes, moves, final deletion and the removal of queued messages against live test
// servers and a real cache file, then looks at both sides: what the server holds or was sent, and
// what rows the cache kept. Db opens the cache and reads the same file through a separate SQLite
// shell, so the checks do not lean on the cache's own reading. Its folder is declared before the
// cache, since members are built in that order and destroyed in reverse: the cache is gone before
// its folder is. The JMAP tests take their backend from one helper and read the server's request
// log through another.
struct Db {
    test_peer::TempDir dir{"sevo-actions"};
    cache::Cache cache = cache::open(dir.path()).value();
    // The shell is a second user of a file the cache has open, so it waits up to two seconds for a
    // lock instead of failing at once. Sorting by the first three columns gives the expected texts
    // a fixed order whatever the order of insertion.
    std::string rows(const std::string& table = "local_labels") const {
        return test_peer::sqlite_shell(dir.path() / "durad.db",
                                       ".timeout 2000\nSELECT * FROM " + table + " ORDER BY 1, 2, 3;");
    }
};

// The session is opened here against the server's own endpoint, so the server must be running
// before this is called.
mail::Backend jmap_of(const JmapServer& server) {
    auto client = jmap::Client::session(jmap::Auth::basic(JmapServer::kUser, JmapServer::kPassword), server.endpoint());
    EXPECT_TRUE(client.ok()) << client.error().text();
    return mail::Backend(*mail::Jmap::make(std::move(*client)));
}

// The arguments of the last Email/set the server received.
std::string last_set(const JmapServer& server) {
    // The search goes from the newest request back. Only the first method call of a request is
    // read, and of its parts the second, the arguments, so the Email/set has to lead its request.
    // With none found the result is an empty string.
    auto requests = server.requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
        if (it->body.find("Email/set") == std::string::npos)
            continue;
        auto v = jsonkit::from_text<jsonkit::Value>(it->body).value();
        return jsonkit::to_string(*v.get("methodCalls")->get_array()[0].get_array()[1].as_object());
    }
    return "";
}

// A keyword that is missing, or whose value is not a boolean, counts as not set.
bool has_keyword(const JmapServer& server, const std::string& id, const std::string& keyword) {
    const jsonkit::Value email = server.email(id);
    const jsonkit::Value* k = email.get("keywords");
    return k && k->get(keyword) && k->get(keyword)->is_bool() && k->get(keyword)->get_bool();
}

TEST(Labels, ServerFirstElseKeptHere) {
    JmapServer server(mail_peers::ca());
    mail::Backend backend = jmap_of(server);
    Db db;
    std::string id = server.deliver({.subject = "Faktura", .keywords = {"$flagged"}});

    // An empty list of changes succeeds and leaves no row.
    EXPECT_TRUE(labels::label(backend, db.cache, "a1", id, {}).ok());
    EXPECT_EQ(db.rows(), "");

    // No connection: upserts, one row per keyword, the later choice standing.
    ASSERT_TRUE(labels::label(std::nullopt, db.cache, "a1", id, {{"$seen", true}, {"$flagged", false}}).ok());
    ASSERT_TRUE(labels::label(std::nullopt, db.cache, "a1", id, {{"$seen", false}}).ok());
    // Clearing a keyword is kept as a row with 0, not as a missing row: only so can the local
    // choice outweigh a flag the server still has.
    EXPECT_EQ(db.rows(), "a1|" + id + "|$flagged|0\na1|" + id + "|$seen|0\n");

    // The server refuses a clear: the message shows unflagged here although
    // the server still holds the flag.
    server.refuse_all(true);
    // The refusal is not an error for the caller: the call succeeds, and both choices are kept as
    // rows, the clear as 0 and the new label as 1.
    ASSERT_TRUE(labels::label(backend, db.cache, "a1", id, {{"$flagged", false}, {"$category_red", true}}).ok());
    server.refuse_all(false);
    EXPECT_TRUE(has_keyword(server, id, "$flagged"));
    EXPECT_EQ(db.rows(), "a1|" + id + "|$category_red|1\na1|" + id + "|$flagged|0\na1|" + id + "|$seen|0\n");

    // Taken by the server: its rows go, and a keyword without a row is fine.
    ASSERT_TRUE(labels::label(backend, db.cache, "a1", id,
                              {{"$flagged", false}, {"$category_red", true}, {"$completed", true}})
                    .ok());
    EXPECT_FALSE(has_keyword(server, id, "$flagged"));
    EXPECT_TRUE(has_keyword(server, id, "$category_red"));
    EXPECT_TRUE(has_keyword(server, id, "$completed"));
    // Only the keywords named in the call lose their rows. $seen was not among them, so its
    // earlier choice waits on.
    EXPECT_EQ(db.rows(), "a1|" + id + "|$seen|0\n");
    // Three keywords were changed, yet the last Email/set holds just the third: they go out one by
    // one in the order of the list, which is why a failure can stop the list halfway.
    EXPECT_EQ(last_set(server), "{\"accountId\":\"" + std::string(JmapServer::kAccount) + "\",\"update\":{\"" + id +
                                    "\":{\"keywords/$completed\":true}}}");
}

TEST(Labels, ACacheFailureStopsTheList) {
    JmapServer server(mail_peers::ca());
    mail::Backend backend = jmap_of(server);
    Db db;
    std::string id = server.deliver({.subject = "Faktura"});
    // The table is dropped from outside while the cache is open, so its next statement on that
    // table fails although the server still works.
    test_peer::sqlite_shell(db.dir.path() / "durad.db", ".timeout 2000\nDROP TABLE local_labels;");

    auto r = labels::label(backend, db.cache, "a1", id, {{"$flagged", true}, {"$completed", false}});
    ASSERT_FALSE(r.ok());
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix and leaves the rest of the database's message open.
    EXPECT_EQ(r.error().rfind("the local copy: ", 0), 0u) << r.error();
    // The first went to the server; the second was never sent.
    EXPECT_TRUE(has_keyword(server, id, "$flagged"));
    EXPECT_EQ(last_set(server).find("$completed"), std::string::npos);
    EXPECT_EQ(labels::label(std::nullopt, db.cache, "a1", id, {{"$seen", true}}).error().rfind("the local copy: ", 0),
              0u);
}

TEST(MoveAndDestroy, Jmap) {
    JmapServer server(mail_peers::ca());
    mail::Backend backend = jmap_of(server);
    const std::string inbox = server.mailbox("inbox"), archive = server.mailbox("archive"),
                      trash = server.mailbox("trash");
    std::string a = server.deliver({.subject = "A"}), b = server.deliver({.subject = "B"});

    // A membership in a third mailbox stays; only the two named ones change.
    ASSERT_TRUE(mail::move_messages(backend, {a}, inbox, trash).ok());
    // By now message a is only in the trash, so taking it out of the inbox changes nothing for it,
    // and it ends in both trash and archive. Message b really moves.
    ASSERT_TRUE(mail::move_messages(backend, {a, b}, inbox, archive).ok());
    EXPECT_EQ(jsonkit::to_string(*server.email(a).get("mailboxIds")),
              "{\"" + trash + "\":true,\"" + archive + "\":true}");
    // The change is sent as a patch, null taking a membership away and true adding one. Sending
    // the whole mailboxIds object instead would drop the trash that a is also in.
    EXPECT_EQ(last_set(server), "{\"accountId\":\"" + std::string(JmapServer::kAccount) + "\",\"update\":{\"" + a +
                                    "\":{\"mailboxIds/" + inbox + "\":null,\"mailboxIds/" + archive + "\":true},\"" +
                                    b + "\":{\"mailboxIds/" + inbox + "\":null,\"mailboxIds/" + archive + "\":true}}}");
    // The same mailbox on both sides keeps the message there.
    ASSERT_TRUE(mail::move_messages(backend, {b}, archive, archive).ok());
    // Source and target share one patch key here, which cannot be both null and true. The true has
    // to stand, or the message would lose its only mailbox.
    EXPECT_EQ(jsonkit::to_string(*server.email(b).get("mailboxIds")), "{\"" + archive + "\":true}");
    // No ids: the call still goes, with an empty update.
    ASSERT_TRUE(mail::move_messages(backend, {}, inbox, archive).ok());
    EXPECT_EQ(last_set(server), "{\"accountId\":\"" + std::string(JmapServer::kAccount) + "\",\"update\":{}}");
    EXPECT_EQ(mail::move_messages(backend, {"nic"}, inbox, archive).error().text(),
              "the mail server: notFound nic: no such Email");

    ASSERT_TRUE(mail::destroy(backend, {a}).ok());
    EXPECT_EQ(last_set(server),
              "{\"accountId\":\"" + std::string(JmapServer::kAccount) + "\",\"destroy\":[\"" + a + "\"]}");
    // The test server answers with something other than an object for a message it no longer has.
    EXPECT_FALSE(server.email(a).is_object());
    // Already gone (another client removed it): the server's refusal.
    EXPECT_EQ(mail::destroy(backend, {a}).error().text(), "the mail server: notFound " + a + ": no such Email");
}

TEST(MoveAndDestroy, ImapAcrossFolders) {
    test_mail::Dovecot server(mail_peers::ca());
    ASSERT_TRUE(server.running()) << server.why();
    account::ImapSettings s;
    s.address = "jana@example.org";
    s.imap = {"localhost", server.tls_port(), account::Security::Tls, "jana"};
    mail::Backend backend = imap::Imap(s, test_mail::Dovecot::kPassword);
    mail_peers::append(server, "jana", 1, 3);
    // The script creates only Archive; Junk takes a message without being created first.
    mail_peers::py(server, "jana",
                   "imap.create('Archive')\n"
                   "imap.append('Junk', None, None, b'Subject: spam\\r\\n\\r\\nspam\\r\\n')\n");
    // An id is made of the folder's validity, the uid and the folder name. Uid 1 exists in both
    // INBOX and Junk, so the uid alone would not say which message is meant.
    auto id = [&](const std::string& folder, std::uint32_t uid) {
        return imap::id(mail_peers::validity(server, "jana", folder), uid, folder);
    };
    // Each id moves from the folder it names.
    ASSERT_TRUE(mail::move_messages(backend, {id("INBOX", 1), id("Junk", 1)}, "ignored", "Archive").ok());
    // The subjects are fetched with PEEK, so looking at them does not mark the messages as read.
    auto subjects = [&](const std::string& folder) {
        return mail_peers::py(server, "jana",
                              "imap.select('" + folder +
                                  "')\n"
                                  "t, d = imap.uid('SEARCH', 'ALL')\n"
                                  "for u in d[0].split():\n"
                                  "    t, f = imap.uid('FETCH', u, '(BODY.PEEK[HEADER.FIELDS (SUBJECT)])')\n"
                                  "    print(f[0][1].decode().strip())\n");
    };
    // Both messages arrived though the source was given as "ignored": over IMAP the folder comes
    // from the id, not from that argument.
    EXPECT_EQ(subjects("Archive"), "Subject: zprava 1\nSubject: spam\n");
    EXPECT_EQ(subjects("Junk"), "");

    // For good: gone from the folder, nothing left in Trash.
    ASSERT_TRUE(mail::destroy(backend, {id("INBOX", 2)}).ok());
    // Of the three messages the first was moved and the second destroyed, so the third alone is
    // left; the others in the folder must not go with the one destroyed.
    EXPECT_EQ(subjects("INBOX"), "Subject: zprava 3\n");
    EXPECT_EQ(subjects("Trash"), "");
    // A text that does not read as an id gives the same error as a message that is not there.
    EXPECT_EQ(mail::destroy(backend, {"not an id"}).error(), Error::no_such_message());
}

TEST(Outbox, RemoveTakesOnlyItsRow) {
    Db db;
    // Two rows are queued so that a removal reaching too far would show.
    for (const char* id : {"outbox:1", "outbox:2"}) {
        outbox::Pending p;
        p.id = id;
        p.queued_at = "2026-12-19T10:00:00+00:00";
        ASSERT_TRUE(outbox::queue(db.cache, "a1", p).ok());
    }
    ASSERT_TRUE(outbox::remove(db.cache, "a1", "outbox:1").ok());
    // Removing an unknown id succeeds, and so does naming the wrong account: the row outbox:2
    // belongs to a1 and must survive the call for a2.
    EXPECT_TRUE(outbox::remove(db.cache, "a1", "outbox:9").ok());
    EXPECT_TRUE(outbox::remove(db.cache, "a2", "outbox:2").ok());
    auto left = db.cache.outbox("a1").value();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, "outbox:2");
    test_peer::sqlite_shell(db.dir.path() / "durad.db", ".timeout 2000\nDROP TABLE outbox;");
    // Finding no row is a success, but a failing database is not, and it is told with the same
    // prefix as in the label calls.
    EXPECT_EQ(outbox::remove(db.cache, "a1", "outbox:2").error().rfind("the local copy: ", 0), 0u);
}

} // namespace
