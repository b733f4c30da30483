// The realtime connection loop against the loopback WebSocket, with a clock
// driven by the test so that the reconnect waits take no time.
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "core_base/thread.hpp"
#include "http/tls_testing.hpp"

#include "sevo_app/net/realtime.hpp"
#include "support.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/server.hpp"
#include "test_peer/sockets.hpp"
#include "test_peer/wakeups.hpp"

namespace {

namespace net = sevo_app::net;
using net::Reply;
using test_peer::Request;
using test_peer::WebSocket;
using namespace std::chrono_literals;

TEST(LiveAddress, SchemeSwappedAndWhoEncodedNothingElseTouched) {
    EXPECT_EQ(net::live_address("http://host:8080", "jan novák"),
              "ws://host:8080/ws?who=jan%20nov%C3%A1k");
    EXPECT_EQ(net::live_address("https://host/", "x"), "wss://host//ws?who=x");
    EXPECT_EQ(net::live_address("https://host:9443/prefix", "a/b"),
              "wss://host:9443/prefix/ws?who=a%2Fb");
}

TEST(LiveHeaders, TokenOnlyWhenSafe) {
    auto names = [](const std::vector<std::pair<std::string, std::string>>& h) {
        std::string out;
        for (const auto& [n, v] : h)
            out += n + ";";
        return out;
    };
    EXPECT_EQ(names(net::live_headers("wss://host/ws", std::string("t"))),
              "authorization;x-core-client;");
    EXPECT_EQ(net::live_headers("wss://host/ws", std::string("t"))[0].second, "Bearer t");
    EXPECT_EQ(names(net::live_headers("wss://host/ws", std::nullopt)), "x-core-client;");
    EXPECT_EQ(names(net::live_headers("wss://host/ws", std::string("a\nb"))), "x-core-client;");
    EXPECT_EQ(names(net::live_headers("wss://host/ws", std::string("a\x7f"))), "x-core-client;");
    EXPECT_EQ(names(net::live_headers("ws://host/ws", std::string("t"))), "x-core-client;");
    EXPECT_EQ(names(net::live_headers("ws://127.0.0.1:80/ws", std::string("t"))),
              "authorization;x-core-client;");
}

// A clock that moves only when the loop sleeps or the test says so.
struct FakeClock {
    std::mutex mu;
    std::chrono::steady_clock::time_point t{};
    std::vector<std::chrono::nanoseconds> sleeps;
    std::function<void(std::size_t)> on_sleep; // told the number of sleeps so far

    net::LiveOptions options() {
        net::LiveOptions o;
        o.limits.handshake = 2s;
        o.sleep = [this](std::chrono::nanoseconds d) {
            std::size_t n;
            {
                std::lock_guard lock(mu);
                sleeps.push_back(d);
                t += d;
                n = sleeps.size();
            }
            if (on_sleep)
                on_sleep(n);
        };
        o.now = [this] {
            std::lock_guard lock(mu);
            return t;
        };
        return o;
    }
    void advance(std::chrono::nanoseconds d) {
        std::lock_guard lock(mu);
        t += d;
    }
};

// The server answers every upgrade to a websocket with 503.
void refuse_upgrades(test_peer::Server& server) {
    server.on_websocket(
        "/ws", [](const Request&, WebSocket&) {},
        [](const Request&) { return std::optional(test_peer::Response::text(503, "")); });
}

std::vector<bool> connection_notices(net::ReplyChannel& replies) {
    std::vector<bool> out;
    while (auto r = replies.try_recv())
        if (auto c = r->as<Reply::Connection>())
            out.push_back(c->up);
    return out;
}

TEST(RunLive, RefusedUpgradesAreRetriedOnTheDoublingSchedule) {
    test_peer::Server server;
    refuse_upgrades(server);
    auto replies = net::ReplyChannel::unbounded();
    auto outgoing = net::OutgoingQueue::unbounded();
    FakeClock clock;
    clock.on_sleep = [&](std::size_t n) {
        if (n == 7)
            replies->close();
    };
    net::run_live(server.base_url(), "jan", std::string("t"), *outgoing, *replies, clock.options());
    std::vector<std::chrono::nanoseconds> want = {400ms, 800ms, 1600ms, 3200ms, 5s, 5s, 5s};
    EXPECT_EQ(clock.sleeps, want);
    EXPECT_EQ(server.requests().size(), 8u); // the eighth attempt finds no one listening
    EXPECT_EQ(server.requests()[0].target, "/ws?who=jan");
    EXPECT_EQ(server.requests()[0].header("authorization").value_or(""), "Bearer t");
}

// A server that no longer knows the token (it was restarted, the session
// was revoked) refuses it with 401: the session is over at once, and the
// worker stops dialling. Without a token a 401 is only a refused attempt.
TEST(RunLive, ATokenRefusedWith401EndsTheSession) {
    test_peer::Server server;
    server.on_websocket(
        "/ws", [](const Request&, WebSocket&) {},
        [](const Request&) { return std::optional(test_peer::Response::text(401, "")); });
    auto replies = net::ReplyChannel::unbounded();
    auto outgoing = net::OutgoingQueue::unbounded();
    FakeClock clock;
    net::run_live(server.base_url(), "jan", std::string("t"), *outgoing, *replies, clock.options());
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(server.requests().size(), 1u);
    auto first = replies->try_recv();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->as<Reply::SignedOut>());
    EXPECT_FALSE(replies->try_recv());

    auto anonymous = net::ReplyChannel::unbounded();
    auto more = net::OutgoingQueue::unbounded();
    FakeClock retried;
    retried.on_sleep = [&](std::size_t n) {
        if (n == 2)
            anonymous->close();
    };
    net::run_live(server.base_url(), "jan", std::nullopt, *more, *anonymous, retried.options());
    EXPECT_EQ(retried.sleeps.size(), 2u);
}

TEST(RunLive, ALongConnectionResetsTheWaitAndAShortOneKeepsIt) {
    test_peer::Server server;
    std::atomic<int> sessions{0};
    FakeClock clock;
    server.on_websocket("/ws", [&](const Request&, WebSocket& ws) {
        int n = ++sessions;
        // The first connection lasts 45 s, the second 10 s.
        clock.advance(n == 1 ? 45s : 10s);
        ws.close(1000);
        ws.recv(1s);
    });
    auto replies = net::ReplyChannel::unbounded();
    auto outgoing = net::OutgoingQueue::unbounded();
    clock.on_sleep = [&](std::size_t n) {
        if (n == 2)
            server.stop(); // the next attempts fail
        if (n == 3)
            replies->close();
    };
    net::run_live(server.base_url(), "u", std::nullopt, *outgoing, *replies, clock.options());
    std::vector<std::chrono::nanoseconds> want = {400ms, 800ms, 1600ms};
    EXPECT_EQ(clock.sleeps, want);
    EXPECT_EQ(connection_notices(*replies), (std::vector<bool>{true, false, true, false, false}));
}

TEST(RunLive, EventsAreDeliveredAndTypingNoticesGoOut) {
    test_peer::Server server;
    std::promise<std::string> typed;
    std::promise<void> may_close;
    std::atomic<int> sessions{0};
    server.on_websocket("/ws", [&](const Request&, WebSocket& ws) {
        if (++sessions > 1)
            return; // the reconnect after the test is done
        ws.send_text("{\"t\":\"typing\",\"thread\":5,\"who\":[1,\"A\"]}\r\n");
        ws.send_text("{\"t\":\"typing\",\"thread\":6,\"who\":[1,\"A\"]}x"); // dropped
        ws.send_text("{\"t\":\"no-such-kind\"}");                           // dropped
        ws.send_text("not json");                                           // dropped
        ws.send_binary("\x00\x01");                                         // ignored
        ws.send_text("{\"t\":\"tabs-changed\",\"space\":7}");
        auto f = ws.recv(3s);
        typed.set_value(f ? f->payload : "nothing");
        may_close.get_future().wait();
        ws.close(1000);
        ws.recv(1s);
    });
    auto replies = net::ReplyChannel::unbounded();
    auto outgoing = net::OutgoingQueue::unbounded();
    FakeClock clock;
    clock.on_sleep = [&](std::size_t) { replies->close(); };
    std::thread loop([&] {
        net::run_live(server.base_url(), "u", std::nullopt, *outgoing, *replies, clock.options());
    });
    // Ends the session and the loop however the test leaves.
    struct JoinAtEnd {
        std::thread& t;
        std::promise<void>& release;
        std::shared_ptr<net::ReplyChannel> replies;
        bool released = false;
        ~JoinAtEnd() {
            if (!released)
                release.set_value();
            replies->close();
            t.join();
        }
    } join_at_end{loop, may_close, replies};

    auto first = replies->recv_for(3s);
    ASSERT_TRUE(first && first->as<Reply::Connection>() && first->as<Reply::Connection>()->up);
    auto typing = replies->recv_for(3s);
    ASSERT_TRUE(typing && typing->as<Reply::Live>());
    EXPECT_EQ(std::get<net::live::Typing>(typing->as<Reply::Live>()->event).thread, 5);
    auto tabs = replies->recv_for(3s);
    ASSERT_TRUE(tabs && tabs->as<Reply::Live>());
    EXPECT_EQ(std::get<net::live::TabsChanged>(tabs->as<Reply::Live>()->event).space, 7);
    auto queued = std::chrono::steady_clock::now();
    outgoing->send("{\"t\":\"typing\",\"thread\":5}");
    auto fut = typed.get_future();
    ASSERT_EQ(fut.wait_for(2s), std::future_status::ready);
    test_peer::expect_within(std::chrono::steady_clock::now() - queued, 500ms, "a queued text to reach the server");
    EXPECT_EQ(fut.get(), "{\"t\":\"typing\",\"thread\":5}");
    join_at_end.released = true;
    may_close.set_value();
    auto down = replies->recv_for(3s);
    ASSERT_TRUE(down && down->as<Reply::Connection>());
    EXPECT_FALSE(down->as<Reply::Connection>()->up);
}

// The server's socket ends without a close frame, over plain TCP and over
// TLS: the connection is over at once, and the worker dials again after its
// first wait.
TEST(RunLive, AServerThatClosesItsSocketIsLeftAtOnceAndDialledAgain) {
    auto ca = test_peer::TestCa::make();
    ::http::tls::testing::trust_for_tests(ca.cert_pem);
    for (bool tls : {false, true}) {
        test_peer::Server::Options options;
        if (tls)
            options.tls = ca.issue({"localhost"});
        test_peer::Server server(options);
        std::atomic<int> sessions{0};
        server.on_websocket("/ws", [&](const Request&, WebSocket& ws) {
            if (++sessions == 1) {
                std::this_thread::sleep_for(300ms);
                ws.drop();
                return;
            }
            ws.recv(2s);
        });
        auto replies = net::ReplyChannel::unbounded();
        auto outgoing = net::OutgoingQueue::unbounded();
        std::thread loop(
            [&] { net::run_live(server.base_url(), "u", std::nullopt, *outgoing, *replies); });
        auto notice = [&](std::chrono::milliseconds within) -> std::optional<bool> {
            auto r = replies->recv_for(within);
            if (!r || !r->as<Reply::Connection>())
                return std::nullopt;
            return r->as<Reply::Connection>()->up;
        };
        EXPECT_EQ(notice(3s), true) << tls;
        const auto up = std::chrono::steady_clock::now();
        EXPECT_EQ(notice(3s), false) << tls;
        test_peer::expect_within(std::chrono::steady_clock::now() - up, 1500ms, "noticing the end");
        EXPECT_EQ(notice(3s), true) << "no second connection";
        replies->close();
        outgoing->close();
        loop.join();
        // The server counts a session when its handler starts, which may
        // come just after the client has seen the upgrade answered.
        for (int i = 0; i < 40 && sessions.load() < 2; ++i)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(sessions.load(), 2) << tls;
    }
    ::http::tls::testing::trust_for_tests("");
}

// The server ends mid-session and another comes back on the same port: the
// worker lets its socket go before it waits (none of it is left half-closed
// while it waits), dials again on the doubling schedule while nobody
// listens, and is up again with the new server.
TEST(RunLive, ASocketEndedByTheServerIsClosedBeforeTheWaitAndTheSamePortIsDialledAgain) {
    std::optional<test_peer::Server> first(std::in_place);
    const std::uint16_t port = first->port();
    first->on_websocket("/ws", [](const Request&, WebSocket& ws) {
        std::this_thread::sleep_for(200ms);
        ws.drop();
    });
    std::optional<test_peer::Server> second;
    std::atomic<int> second_sessions{0};
    std::vector<std::size_t> half_closed; // at each wait
    auto replies = net::ReplyChannel::unbounded();
    auto outgoing = net::OutgoingQueue::unbounded();
    FakeClock clock;
    clock.on_sleep = [&](std::size_t n) {
        half_closed.push_back(test_peer::count_state(test_peer::tcp_states_toward(port),
                                                     test_peer::TcpState::CloseWait));
        if (n == 1)
            first.reset(); // nobody listens at the next dial
        if (n == 3) {
            second.emplace(test_peer::Server::Options{{}, port});
            second->on_websocket("/ws", [&](const Request&, WebSocket& ws) {
                ++second_sessions;
                ws.recv(2s);
            });
        }
    };
    std::thread loop([&] {
        net::run_live("http://127.0.0.1:" + std::to_string(port), "u", std::nullopt, *outgoing,
                      *replies, clock.options());
    });
    std::vector<bool> notices;
    while (notices.size() < 5) {
        auto r = replies->recv_for(5s);
        if (!r)
            break;
        if (auto c = r->as<Reply::Connection>())
            notices.push_back(c->up);
    }
    replies->close();
    outgoing->close();
    loop.join();
    EXPECT_EQ(notices, (std::vector<bool>{true, false, false, false, true}));
    const std::vector<std::chrono::nanoseconds> want = {400ms, 800ms, 1600ms};
    EXPECT_EQ(std::vector(clock.sleeps.begin(), clock.sleeps.begin() + 3), want);
    ASSERT_FALSE(half_closed.empty());
    EXPECT_EQ(half_closed.front(), 0u) << "the ended socket waited half-closed";
    // The server counts a session when its handler starts, which may come
    // just after the client has seen the upgrade answered.
    for (int i = 0; i < 40 && second_sessions.load() < 1; ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(second_sessions.load(), 1);
}

// An open connection with nothing to carry lets its reader sleep: it wakes
// for what the server sends and for a text to send, not on a timer.
TEST(RunLive, AnIdleConnectionDoesNotWakeItsReader) {
    test_peer::Server server;
    std::promise<std::string> typed;
    std::atomic<bool> done{false};
    server.on_websocket("/ws", [&](const Request&, WebSocket& ws) {
        while (!done) {
            if (auto f = ws.recv(100ms); f && f->opcode == 1)
                typed.set_value(f->payload);
        }
    });
    auto replies = net::ReplyChannel::unbounded();
    auto outgoing = net::OutgoingQueue::unbounded();
    std::thread loop = core_base::thread::spawn("sevo-ws", [&] {
        net::run_live(server.base_url(), "u", std::nullopt, *outgoing, *replies);
    });
    auto up = replies->recv_for(test_peer::time_left());
    ASSERT_TRUE(up && up->as<Reply::Connection>() && up->as<Reply::Connection>()->up);
    // Not a pause before a step: what follows measures that the reader
    // sleeps, and the connection's start is given a moment to end first.
    std::this_thread::sleep_for(200ms);
    // The reader and its relay of texts to send.
    const auto [woke, who] = test_peer::quietest_spell(0, 3s, 3, 3, "sevo-ws");
    const auto busy = woke > 3 ? test_peer::too_busy_to_tell() : std::nullopt;
    if (!busy) {
        EXPECT_LE(woke, 3u) << "the reader woke while nothing happened: " << who;
    }

    outgoing->send("{\"t\":\"typing\",\"thread\":5}");
    auto text = typed.get_future();
    ASSERT_EQ(text.wait_for(test_peer::time_left()), std::future_status::ready);
    EXPECT_EQ(text.get(), "{\"t\":\"typing\",\"thread\":5}");
    done = true;
    outgoing->close();
    loop.join();
    if (busy)
        GTEST_SKIP() << "the reader woke " << woke << " times at rest, but " << *busy << ": " << who;
}

// A window that went before its worker first ran (closed at once, or the
// program quitting) leaves nobody to connect for: the worker ends undialled,
// whichever of its two channels the window's end closed first.
TEST(RunLive, AWindowGoneBeforeTheWorkerRanIsNeverDialled) {
    test_peer::Server server;
    server.on_websocket("/ws", [](const Request&, WebSocket&) {});
    for (bool replies_closed : {true, false}) {
        auto replies = net::ReplyChannel::unbounded();
        auto outgoing = net::OutgoingQueue::unbounded();
        if (replies_closed)
            replies->close();
        else
            outgoing->close();
        FakeClock clock;
        net::run_live(server.base_url(), "u", std::nullopt, *outgoing, *replies, clock.options());
        EXPECT_TRUE(clock.sleeps.empty()) << replies_closed;
        EXPECT_FALSE(replies->try_recv()) << replies_closed;
    }
    EXPECT_EQ(server.connections(), 0u);
}

// A window that goes while its worker waits to dial again (the server
// refused the last dial) ends the wait: the worker is not dialling again for
// nobody, and the program's end does not wait out the pause.
TEST(RunLive, AWindowGoneDuringTheWaitBeforeTheNextDialEndsTheWorker) {
    test_peer::Server server;
    refuse_upgrades(server);
    auto replies = net::ReplyChannel::unbounded();
    auto outgoing = net::OutgoingQueue::unbounded();
    std::thread loop(
        [&] { net::run_live(server.base_url(), "u", std::nullopt, *outgoing, *replies); });
    auto refused = replies->recv_for(10s);
    ASSERT_TRUE(refused && refused->as<Reply::Connection>());
    outgoing->close();
    replies->close();
    loop.join();
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(RunLive, AnUnusableAddressIsReportedOnceAndEndsTheWorker) {
    auto replies = net::ReplyChannel::unbounded();
    auto outgoing = net::OutgoingQueue::unbounded();
    FakeClock clock;
    net::run_live("nonsense", "u", std::nullopt, *outgoing, *replies, clock.options());
    auto r = replies->try_recv();
    ASSERT_TRUE(r && r->as<Reply::Failed>());
    EXPECT_FALSE(replies->try_recv());
    EXPECT_TRUE(clock.sleeps.empty());
}

// A server address that could end the upgrade request's lines never reaches
// the server: the worker reports it once, as for any unusable address.
TEST(RunLive, AServerAddressWithLineBreaksOrSpacesIsNeverDialled) {
    test_peer::Server server;
    server.on_websocket("/x", [](const Request&, WebSocket&) {});
    const std::string base = server.base_url();
    for (const std::string& address : {
             base + "/x HTTP/1.1\r\nauthorization: Bearer injected\r\nfoo: bar",
             base + "/x\nfoo: bar",
             base + "/x\rfoo: bar",
             base + "/x y",
         }) {
        auto replies = net::ReplyChannel::unbounded();
        auto outgoing = net::OutgoingQueue::unbounded();
        FakeClock clock;
        net::run_live(address, "u", std::string("tok"), *outgoing, *replies, clock.options());
        auto r = replies->try_recv();
        ASSERT_TRUE(r && r->as<Reply::Failed>()) << address;
        EXPECT_FALSE(replies->try_recv());
    }
    EXPECT_EQ(server.connections(), 0u);
}

} // namespace
