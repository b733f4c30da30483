// A folder that the server renumbers (a new UIDVALIDITY), told on the open
// connection or met by a new one: the cache keeps only the messages of the
// new numbering, once each.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cache/cache_rows.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/imap.hpp"
#include "core_mail/sync.hpp"
#include "test_mail/imap_peer.hpp"
#include "test_peer/rows.hpp"
#include "test_peer/support.hpp"

namespace {

using namespace core_mail;

std::vector<test_mail::ImapPeer::Message> three(std::uint32_t first_uid, const std::string& prefix) {
    std::vector<test_mail::ImapPeer::Message> out;
    for (std::uint32_t i = 0; i < 3; ++i)
        out.push_back({first_uid + i, prefix + std::to_string(i + 1), "01-Jan-2024 10:0" + std::to_string(i) + ":00 +0000"});
    return out;
}

imap::Imap backend_at(std::uint16_t port) {
    account::ImapSettings s;
    s.address = "jana@example.org";
    s.imap = {"127.0.0.1", port, account::Security::Plain, "jana"};
    return imap::Imap(s, "heslo");
}

// A cache with one IMAP account, and the account's server.
struct World {
    test_peer::TempDir dir{"sevo-renumbered"};
    std::optional<cache::Cache> cache;
    test_mail::ImapPeer peer;

    World() {
        auto c = cache::open(dir.path());
        EXPECT_TRUE(c.ok()) << c.error().text();
        if (c)
            cache.emplace(std::move(*c));
        EXPECT_TRUE(cache::run(*cache, cache::statements::kUpsertAccount, {"a1", "Účet", "imap://x", "jana"}).ok());
    }
    // The ids and subjects the cache lists for the inbox, newest first.
    std::vector<std::string> listed() {
        auto page = cache->page("a1", "INBOX", 0, 100);
        EXPECT_TRUE(page.ok()) << page.error().text();
        std::vector<std::string> out;
        for (const mail::Summary& s : page.value_or(std::vector<mail::Summary>{}))
            out.push_back(s.id + " " + s.subject.value_or(""));
        return out;
    }
};

TEST(Renumbered, APageKeepsOnlyTheNewNumbering) {
    const std::vector<std::string> renumbered = {"9:13:INBOX nova3", "9:12:INBOX nova2", "9:11:INBOX nova1"};
    struct Case {
        const char* name;
        bool new_connection; // else the open connection is told of the change
    } cases[] = {{"told on the open connection", false}, {"met by a new connection", true}};
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        World w;
        auto& peer = w.peer;
        auto& cache = w.cache;
        auto listed = [&w] { return w.listed(); };
        peer.set_folder(8, three(1, "stara"));
        mail::Backend first(backend_at(peer.port()));
        ASSERT_TRUE(sync::page(first, *cache, "a1", "INBOX", 0, 60).ok());
        ASSERT_EQ(listed(), (std::vector<std::string>{"8:3:INBOX stara3", "8:2:INBOX stara2", "8:1:INBOX stara1"}));

        peer.set_folder(9, three(11, "nova"));
        mail::Backend second = c.new_connection ? mail::Backend(backend_at(peer.port())) : first;
        auto page = sync::page(second, *cache, "a1", "INBOX", 0, 60);
        ASSERT_TRUE(page.ok()) << page.error().text();
        EXPECT_EQ(listed(), renumbered);
        // The sync pass after it finds nothing more to change.
        auto pass = sync::sync(second, *cache, "a1");
        ASSERT_TRUE(pass.ok()) << pass.error().text();
        EXPECT_EQ(listed(), renumbered);
    }
}

TEST(Renumbered, ASyncPassGivesUpTheOldNumberingAndTheNextLoadsTheNew) {
    World w;
    auto& peer = w.peer;
    auto& cache = w.cache;
    auto listed = [&w] { return w.listed(); };
    peer.set_folder(8, three(1, "stara"));
    mail::Backend backend(backend_at(peer.port()));
    ASSERT_TRUE(sync::page(backend, *cache, "a1", "INBOX", 0, 60).ok());
    ASSERT_TRUE(sync::sync(backend, *cache, "a1").ok());
    ASSERT_EQ(listed().size(), 3u);

    // Renumbered under the open SELECT, with one message more.
    auto now = three(11, "nova");
    now.push_back({14, "nova4", "01-Jan-2024 11:00:00 +0000"});
    peer.set_folder(9, now);
    auto reset = sync::sync(backend, *cache, "a1");
    ASSERT_TRUE(reset.ok()) << reset.error().text();
    EXPECT_TRUE(reset->emails_reset);
    EXPECT_TRUE(listed().empty());
    auto loaded = sync::sync(backend, *cache, "a1");
    ASSERT_TRUE(loaded.ok()) << loaded.error().text();
    EXPECT_EQ(listed(), (std::vector<std::string>{"9:14:INBOX nova4", "9:13:INBOX nova3", "9:12:INBOX nova2",
                                                  "9:11:INBOX nova1"}));
}

} // namespace
