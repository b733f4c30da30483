// Blocking work of the mail engine (statements of the cache, HTTP
// exchanges) while other such work is held: none waits for another's turn.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "blocking.hpp"
#include "core_mail/cache.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"

namespace {

using namespace core_mail;

// Two slow exchanges (attachments downloading for minutes) hold their
// threads; a read of the cache started after them answers all the same.
TEST(MailBlockingWork, ACacheReadDoesNotWaitBehindSlowExchanges) {
    test_peer::TempDir dir("sevo-blocking");
    auto opened = cache::open(dir.path());
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    cache::Cache c = std::move(*opened);

    std::mutex mu;
    std::condition_variable changed;
    int held = 0;
    bool release = false, read = false;
    std::vector<std::thread> slow;
    for (int i = 0; i < 2; ++i)
        slow.emplace_back([&] {
            net::run_blocking([&] {
                std::unique_lock lock(mu);
                ++held;
                changed.notify_all();
                changed.wait(lock, [&] { return release; });
            });
        });
    {
        std::unique_lock lock(mu);
        ASSERT_TRUE(changed.wait_for(lock, test_peer::time_left(), [&] { return held == 2; }));
    }
    std::thread reader([&] {
        auto page = c.page("a", "in", 0, 60);
        EXPECT_TRUE(page.ok());
        std::lock_guard lock(mu);
        read = true;
        changed.notify_all();
    });
    bool answered = false;
    {
        std::unique_lock lock(mu);
        answered = changed.wait_for(lock, test_peer::time_left(), [&] { return read; });
        release = true;
        changed.notify_all();
    }
    for (auto& t : slow)
        t.join();
    reader.join();
    EXPECT_TRUE(answered) << "the read waited for the slow exchanges";
}

} // namespace
