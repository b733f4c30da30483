// The mail engine's work that blocks a thread while another such work is
// held: a read of the cache while two attachment downloads wait on a server
// that sends nothing.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core_mail/cache.hpp"
#include "core_mail/jmap_client.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/server.hpp"
#include "test_peer/support.hpp"

namespace {

using namespace core_mail;

// Two slow downloads (attachments that take minutes) hold their threads; a
// read of the cache started after them answers all the same.
TEST(MailBlockingWork, ACacheReadDoesNotWaitBehindSlowDownloads) {
    test_peer::Server server;
    server.on("GET", "/.well-known/jmap", [&](const test_peer::Request&) {
        const std::string base = server.base_url();
        return test_peer::Response::json(
            200, R"({"username":"u","apiUrl":")" + base + R"(/api","downloadUrl":")" + base +
                     R"(/download/{accountId}/{blobId}/{name}?type={type}","uploadUrl":")" + base +
                     R"(/upload/{accountId}","state":"s","eventSourceUrl":")" + base + R"(/events"})");
    });
    server.otherwise([](const test_peer::Request&) { return test_peer::Response::never(); });
    auto client = jmap::Client::session(jmap::Auth::bearer("t"), server.base_url());
    ASSERT_TRUE(client.ok()) << client.error().text();
    const std::size_t asked = server.requests().size();

    test_peer::TempDir dir("sevo-blocking");
    auto opened = cache::open(dir.path());
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    cache::Cache c = std::move(*opened);

    std::vector<std::thread> slow;
    for (const char* blob : {"b1", "b2"})
        slow.emplace_back([&client, blob] { (void)client->download("A", blob, "x.pdf", "application/pdf"); });
    ASSERT_TRUE(server.wait_requests(asked + 2, test_peer::time_left())) << "the downloads were not asked for";

    std::mutex mu;
    std::condition_variable changed;
    bool read = false;
    std::thread reader([&] {
        EXPECT_TRUE(c.page("a", "in", 0, 60).ok());
        std::lock_guard lock(mu);
        read = true;
        changed.notify_all();
    });
    bool answered = false;
    {
        std::unique_lock lock(mu);
        answered = changed.wait_for(lock, test_peer::time_left(), [&] { return read; });
    }
    // The silent server goes: the downloads fail and their threads end.
    server.stop();
    for (auto& t : slow)
        t.join();
    reader.join();
    EXPECT_TRUE(answered) << "the read waited for the slow downloads";
}

} // namespace
