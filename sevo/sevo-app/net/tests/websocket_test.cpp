// The realtime connection's WebSocket client with the process's TLS trust.
#include <future>

#include "support.hpp"
#include "sevo_app/net/websocket.hpp"
#include "http/tls_testing.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/server.hpp"

namespace {

namespace net = sevo_app::net;
using Kind = net::WsConnection::Kind;
using test_peer::Frame;
using test_peer::WebSocket;
using namespace std::chrono_literals;

// A URL that fails to parse is recorded as a test failure and yields a default Opening, so the
// calling test still runs on to its own checks.
net::Opening opening_for(const test_peer::Server& s, const std::string& path = "/ws") {
    std::string base = s.base_url();
    base.replace(0, 4, "ws"); // http -> ws, https -> wss
    auto o = net::opening_request(base + path);
    EXPECT_TRUE(o.ok());
    return o.value_or(net::Opening{});
}

// Reads until a message other than a time-out arrives.
net::WsConnection::Message next(net::WsConnection& c) {
    // At most 50 reads, so a peer that stays quiet ends in a TimedOut message with empty data
    // instead of a hung test.
    for (int i = 0; i < 50; ++i) {
        auto m = c.read();
        if (m.kind != Kind::TimedOut)
            return m;
    }
    return {Kind::TimedOut, {}};
}

TEST(WebSocketClient, RefusedSilentAndUntrustedPeersFailToDial) {
    test_peer::Server server;
    // The last callback answers the upgrade request with a plain 401, and the dial error has to
    // carry that status.
    server.on_websocket(
        "/ws", [](const test_peer::Request&, WebSocket&) {},
        [](const test_peer::Request&) { return std::optional(test_peer::Response::text(401, "no")); });
    auto refused = net::dial(opening_for(server));
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("401"), std::string::npos);

    test_peer::Server silent;
    // The request is taken but never answered, so the handshake limit has to end the dial.
    silent.otherwise([](const test_peer::Request&) { return test_peer::Response::never(); });
    net::DialLimits quick;
    quick.handshake = 300ms;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(net::dial(opening_for(silent), quick).ok());
    // The bound is far looser than the 300 ms limit, leaving room for a slow machine.
    test_peer::expect_within(std::chrono::steady_clock::now() - start, 2s, "leaving a silent server");

    auto ca = test_peer::TestCa::make();
    ::http::tls::testing::trust_for_tests(ca.cert_pem);
    test_peer::Server trusted({ca.issue({"localhost"})});
    trusted.on_websocket("/ws", [](const test_peer::Request&, WebSocket& ws) {
        ws.send_text("{}");
        // Waiting here keeps the handler from returning while the client reads the text and
        // closes.
        ws.recv(2s);
    });
    auto ok = net::dial(opening_for(trusted));
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(next(**ok).data, "{}");
    (*ok)->close();

    // The certificate names the same host as the trusted one, so what differs is its issuer:
    // itself, not the test CA.
    test_peer::Server stranger({test_peer::self_signed({"localhost"})});
    auto bad = net::dial(opening_for(stranger));
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("certificate"), std::string::npos) << bad.error();
    ::http::tls::testing::trust_for_tests("");
}

} // namespace
