// Answers about messages the program never asked for, from an IMAP server
// (a FETCH of another UID, whole or flags alone) and from a JMAP server (a
// record beyond the ids of a /get): the cache stays as it was, and a message
// that is not there opens as no other one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cache/cache_rows.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/fetching.hpp"
#include "core_mail/imap.hpp"
#include "core_mail/sync.hpp"
#include "mail_peers.hpp"
#include "test_mail/imap_peer.hpp"
#include "test_mail/jmap.hpp"
#include "test_peer/rows.hpp"
#include "test_peer/support.hpp"

namespace {

using namespace core_mail;

// A cache with one account "a1".
struct Cached {
    test_peer::TempDir dir{"sevo-unasked"};
    std::optional<cache::Cache> cache;

    Cached() {
        auto c = cache::open(dir.path());
        EXPECT_TRUE(c.ok()) << c.error().text();
        if (c)
            cache.emplace(std::move(*c));
        EXPECT_TRUE(cache::run(*cache, cache::statements::kUpsertAccount, {"a1", "Účet", "imap://x", "jana"}).ok());
    }
    // The subjects the cache lists for the folder, newest first.
    std::vector<std::string> listed(const std::string& folder) {
        auto page = cache->page("a1", folder, 0, 100);
        EXPECT_TRUE(page.ok()) << page.error().text();
        std::vector<std::string> out;
        for (const mail::Summary& s : page.value_or(std::vector<mail::Summary>{}))
            out.push_back(s.subject.value_or("(none) " + s.id));
        return out;
    }
};

TEST(UnaskedAnswers, AnImapAnswerForAnotherUidLeavesTheCacheAsItWas) {
    const std::vector<std::string> three = {"treti", "druha", "prvni"};
    struct Case {
        const char* name;
        bool whole; // else the UID and its flags alone
    } cases[] = {{"the whole entry", true}, {"flags alone", false}};
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Cached w;
        test_mail::ImapPeer peer;
        peer.set_folder(8, {{1, "prvni", "01-Jan-2024 10:00:00 +0000"},
                            {2, "druha", "01-Jan-2024 10:01:00 +0000"},
                            {3, "treti", "01-Jan-2024 10:02:00 +0000"}});
        account::ImapSettings s;
        s.address = "jana@example.org";
        s.imap = {"127.0.0.1", peer.port(), account::Security::Plain, "jana"};
        mail::Backend backend(imap::Imap(s, "heslo"));
        ASSERT_TRUE(sync::page(backend, *w.cache, "a1", "INBOX", 0, 60).ok());
        ASSERT_EQ(w.listed("INBOX"), three);

        peer.answer_unasked(test_mail::ImapPeer::Message{999999, "cizi", "02-Jan-2024 10:00:00 +0000", true},
                            c.whole);
        auto page = sync::page(backend, *w.cache, "a1", "INBOX", 0, 60);
        ASSERT_TRUE(page.ok()) << page.error().text();
        EXPECT_EQ(page->entries.size(), 3u);
        EXPECT_EQ(w.listed("INBOX"), three) << "after a page";
        auto pass = sync::sync(backend, *w.cache, "a1");
        ASSERT_TRUE(pass.ok()) << pass.error().text();
        EXPECT_EQ(w.listed("INBOX"), three) << "after a sync pass";
    }
}

TEST(UnaskedAnswers, AJmapRecordBeyondTheIdsAskedLeavesTheCacheAsItWas) {
    using test_mail::JmapServer;
    Cached w;
    JmapServer server(mail_peers::ca());
    server.deliver({.subject = "prvni", .text = "a", .received_at = "2026-12-01T10:00:00Z"});
    auto client = jmap::Client::session(jmap::Auth::basic(JmapServer::kUser, JmapServer::kPassword), server.endpoint());
    ASSERT_TRUE(client.ok()) << client.error().text();
    mail::Backend backend(*mail::Jmap::make(std::move(*client)));
    const std::string inbox = server.mailbox("inbox");

    server.answer_unasked(true);
    auto page = sync::page(backend, *w.cache, "a1", inbox, 0, 60);
    ASSERT_TRUE(page.ok()) << page.error().text();
    EXPECT_EQ(w.listed(inbox), std::vector<std::string>{"prvni"}) << "after a page";
    // The changes pass: the created message's get answers the stray too.
    server.deliver({.subject = "druha", .text = "b", .received_at = "2026-12-02T10:00:00Z"});
    auto pass = sync::sync(backend, *w.cache, "a1");
    ASSERT_TRUE(pass.ok()) << pass.error().text();
    EXPECT_EQ(w.listed(inbox), (std::vector<std::string>{"druha", "prvni"})) << "after a sync pass";
    auto opened = sync::message(backend, *w.cache, "a1", "M-none");
    ASSERT_FALSE(opened.ok()) << "opened as " << opened->summary.subject.value_or("");
    EXPECT_EQ(opened.error(), Error::no_such_message());
}

} // namespace
