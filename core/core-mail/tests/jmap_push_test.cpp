// The JMAP push listener's reading of the event stream: the blocks as the
// network cuts them, the state events for the account, and the listener
// against a server that refuses it.
#include "core_mail/jmap_push.hpp"

#include <unistd.h>

#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "core_mail/cache.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/server.hpp"
#include "test_peer/support.hpp"

#include <filesystem>
#include <fstream>

namespace {

using namespace core_mail;
using namespace std::chrono_literals;

// The StateChange example of the JMAP core standard.
constexpr std::string_view kStateChange =
    R"({"@type":"StateChange","changed":{"a3123":{"Email":"d35ecb040aab","EmailDelivery":"428d565f2440",)"
    R"("CalendarEvent":"87accfac587a"},"a43461d":{"Mailbox":"0af7a512ce70","Email":"7b2a4c8d0e5f"}}})";

TEST(JmapPush, StateEvents) {
    const std::string state = "event: state\ndata: " + std::string(kStateChange) + "\n\n";
    struct {
        std::string block;
        std::string account;
        std::optional<push::Changed> notice;
    } cases[] = {
        {state, "a43461d", push::Changed{true, true}},
        {state, "a3123", push::Changed{false, true}}, // EmailDelivery counts as mail
        {state, "A3123", std::nullopt},
        {"event:state\r\ndata: {\"changed\":{\"a\":{\"EmailDelivery\":\"1\"}}}\r\n", "a", push::Changed{false, true}},
        {"event: state\ndata: {\"changed\":{\"a\":{\"Thread\":\"1\"}}}\n\n", "a", std::nullopt},
        {"event: ping\ndata: {\"interval\":60}\n\n", "a", std::nullopt},
        {"data: " + std::string(kStateChange) + "\n\n", "a3123", std::nullopt}, // no event line
        {"event: state\ndata: {\"changed\":{\"a\":\ndata:   {\"Mailbox\":\"1\"}}}\n\n", "a", push::Changed{true, false}},
        {": a comment\nid: 7\nevent: other\nevent: state\nretry: 10\ndata: {\"changed\":{\"a\":{\"Email\":\"2\"}}}\n",
         "a", push::Changed{false, true}},
        {"event: state\ndata: {\"changed\":{\"a\":{\"Email\":\"2\"}}\n\n", "a", std::nullopt}, // bad JSON
        {"event: state\ndata: {\"changed\":{\"a\":[\"Email\"]}}\n\n", "a", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(push::parse(c.block, c.account), c.notice) << c.block;
}

TEST(JmapPush, BlocksAsTheNetworkCutsThem) {
    auto cut = [](std::initializer_list<std::string_view> pieces) {
        push::Blocks blocks;
        std::vector<std::string> out;
        for (std::string_view p : pieces) {
            EXPECT_TRUE(blocks.add(p));
            while (auto b = blocks.next())
                out.push_back(*b);
        }
        return out;
    };
    using Blocks = std::vector<std::string>;
    // A character split between two pieces stays whole.
    EXPECT_EQ(cut({"data: zm\xC4", "\x9B" "na\n\n"}), (Blocks{"data: změna\n\n"}));
    EXPECT_EQ(cut({"data: \xF0\x9F", "\x98", "\x80!\n\n"}), (Blocks{"data: \xF0\x9F\x98\x80!\n\n"}));
    // So does a CR LF, also the one that ends an event.
    EXPECT_EQ(cut({"event: a\r\n\r", "\nevent: b\r\n\r\n"}), (Blocks{"event: a\n\n", "event: b\n\n"}));
    // Two events in one piece, one event over three.
    EXPECT_EQ(cut({"a\n\nb\n\nc", "\n", "\n"}), (Blocks{"a\n\n", "b\n\n", "c\n\n"}));
    // Invalid bytes become replacement characters; a lone CR ends nothing.
    EXPECT_EQ(cut({"x\xFF\n\n"}), (Blocks{"x\xEF\xBF\xBD\n\n"}));
    EXPECT_EQ(cut({"a\r\r", "b\r\r"}), Blocks{});

    push::Blocks endless;
    const std::string kib(1024, 'x');
    bool kept = true;
    for (int i = 0; i < 1025 && kept; ++i)
        kept = endless.add(kib);
    EXPECT_FALSE(kept); // an event past 1 MiB ends the stream
}

TEST(JmapPush, ARefusedStreamIsToldByItsStatusAndStandardPhrase) {
    const std::pair<long, std::string> cases[] = {
        {401, "the server answered 401 Unauthorized"},
        {302, "the server answered 302 Found"},
        {307, "the server answered 307 Temporary Redirect"},
        {410, "the server answered 410 Gone"},
        {413, "the server answered 413 Content Too Large"},
        {422, "the server answered 422 Unprocessable Content"},
        {500, "the server answered 500 Internal Server Error"},
        {511, "the server answered 511 Network Authentication Required"},
        {599, "the server answered 599"}, // no standard phrase
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(push::refusal(status), text) << status;
}

TEST(JmapPush, ARefusedStreamIsTriedAgainAndTheListenerEndsWithItsReceiver) {
    test_peer::Server server;
    server.on("GET", "/.well-known/jmap", [&](const test_peer::Request&) {
        return test_peer::Response::json(
            200, R"({"username":"u","apiUrl":"a","downloadUrl":"d","uploadUrl":"u","state":"s",)"
                 R"("eventSourceUrl":")" + server.base_url() + R"(/events?types={types}&closeafter={closeafter}&ping={ping}"})");
    });
    server.on("GET", "/events", [](const test_peer::Request&) { return test_peer::Response::text(401, "no"); });
    auto client = jmap::Client::session(jmap::Auth::bearer("t"), server.base_url());
    ASSERT_TRUE(client.ok()) << client.error().text();
    {
        push::Receiver notices = push::listen(*client, "A");
        ASSERT_TRUE(server.wait_requests(3, test_peer::time_left())); // the session, then 2 s later the second try
        EXPECT_FALSE(notices.next_for(0ms));
    }
    std::vector<test_peer::Request> got = server.requests();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[1].target, "/events?types=Email,Mailbox&closeafter=no&ping=60");
    EXPECT_EQ(got[1].header("accept"), "text/event-stream");
    EXPECT_EQ(got[1].header("authorization"), "Bearer t");
    // Gone with its receiver: no further attempt after the pause (the span
    // over which none may come).
    std::this_thread::sleep_for(4500ms);
    EXPECT_EQ(server.requests().size(), got.size());
}

using test_peer::threads_named;

int push_threads() { return threads_named("durad-push"); }

// Whether the listener waits for a stream that never answers or in the
// pause after a refusal, its thread has ended once its receiver has gone.
TEST(JmapPush, NothingOfTheListenerOutlivesItsReceiver) {
    for (const bool refused : {false, true}) {
        test_peer::Server server;
        server.on("GET", "/.well-known/jmap", [&](const test_peer::Request&) {
            return test_peer::Response::json(
                200, R"({"username":"u","apiUrl":"a","downloadUrl":"d","uploadUrl":"u","state":"s",)"
                     R"("eventSourceUrl":")" + server.base_url() + R"(/events"})");
        });
        server.on("GET", "/events", [refused](const test_peer::Request&) {
            return refused ? test_peer::Response::text(503, "later") : test_peer::Response::never();
        });
        auto client = jmap::Client::session(jmap::Auth::bearer("t"), server.base_url());
        ASSERT_TRUE(client.ok()) << client.error().text();
        const int before = push_threads();
        {
            push::Receiver notices = push::listen(*client, "A");
            ASSERT_TRUE(server.wait_requests(2, test_peer::time_left())) << refused;
            EXPECT_EQ(push_threads(), before + 1) << refused;
        }
        // A joined thread is told done by the kernel a moment before its
        // entry leaves the process's task list.
        for (int i = 0; i < 100 && push_threads() != before; ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(push_threads(), before) << refused;
    }
}

// The mail runtime's network threads end and are joined as the process
// ends, before OpenSSL's own exit clean-up (a thread that ran OpenSSL's thread
// clean-up after it would crash): a thread still running then would keep
// its own storage, which nothing frees. A handler that runs after the
// statics registered later finds none of them.
TEST(MailRuntimeDeathTest, ItsThreadsEndBeforeTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit([] {
                if (threads_named("durad-net") != 0)
                    std::_Exit(3);
            });
            const auto folder = std::filesystem::temp_directory_path() / ("sevo-runtime-exit-" + std::to_string(::getpid()));
            (void)cache::open(folder);
            std::filesystem::remove_all(folder);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
