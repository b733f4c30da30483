// A folder's list read from the cache page by page: its order is a total
// one (arrival time, then UID, newest first), so that no row repeats or is
// lost between pages, whatever order the rows were written in.
#include "core_mail/cache.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cache/cache_rows.hpp"
#include "test_peer/support.hpp"

namespace {

using namespace core_mail;

TEST(CachePaging, NoRowRepeatsOrIsLostOverTwoThousandWithSixtyInOneSecond) {
    test_peer::TempDir dir{"sevo-paging"};
    auto opened = cache::open(dir.path());
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    cache::Cache& cache = *opened;
    ASSERT_TRUE(cache::run(cache, cache::statements::kUpsertAccount, {"a", "Účet", "imap://x", "jana"}).ok());
    // UIDs 1 to 2,000 arrive a minute apart, except 1,000 to 1,059, which
    // arrive in the same second.
    std::vector<mail::Summary> all;
    for (int uid = 1; uid <= 2000; ++uid) {
        mail::Summary s;
        s.id = "5:" + std::to_string(uid) + ":INBOX";
        s.thread_id = s.id;
        const int minute = uid >= 1000 && uid < 1060 ? 1000 : uid;
        char at[32];
        std::snprintf(at, sizeof at, "2026-%02d-%02dT%02d:%02d:00Z", 1 + minute / 1440 / 28, 1 + minute / 1440 % 28,
                      minute / 60 % 24, minute % 60);
        s.received_at = at;
        s.mailbox_ids = {{"INBOX", true}};
        s.subject = "Zprava " + std::to_string(uid);
        all.push_back(std::move(s));
    }
    // Written in no particular order, in batches, as pages and passes do.
    std::vector<mail::Summary> shuffled = all;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (std::size_t at = 0; at < shuffled.size(); at += 150) {
        std::vector<mail::Summary> batch(shuffled.begin() + static_cast<long>(at),
                                         shuffled.begin() + static_cast<long>(std::min(at + 150, shuffled.size())));
        ASSERT_TRUE(cache.apply_emails("a", batch, {}, std::string("s1")).ok());
    }

    std::vector<std::string> listed;
    for (std::uint64_t offset = 0;; offset += 60) {
        auto page = cache.page("a", "INBOX", offset, 60);
        ASSERT_TRUE(page.ok()) << page.error().text();
        for (const mail::Summary& s : *page)
            listed.push_back(s.id);
        if (page->size() < 60)
            break;
    }
    std::vector<std::string> want;
    for (int uid = 2000; uid >= 1; --uid)
        want.push_back("5:" + std::to_string(uid) + ":INBOX");
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size()) << "a row repeats";
    EXPECT_EQ(listed.size(), want.size());
    EXPECT_EQ(listed, want);
}

} // namespace
