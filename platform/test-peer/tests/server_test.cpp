// The test server's own checks: what it records and how it answers, so that
// the tests built on it can trust it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "test_peer/relay.hpp"
#include "test_peer/server.hpp"

namespace {

// Sends one request on a new connection and returns the raw reply, status line and headers
// included. It reads until the other side closes, so the requests here ask for "Connection:
// close"; with a connection kept open the loop would go on waiting.
std::string exchange(std::uint16_t port, const std::string& request) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::send(fd, request.data(), request.size(), 0);
    std::string out;
    char buf[4096];
    ssize_t n;
    // Zero is an orderly close and a negative value an error; both end the loop, and what came
    // before is still returned.
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

TEST(Relay, CarriesUntilCutAndAgainWhenRestored) {
    test_peer::Server server;
    server.on("GET", "/", [](const test_peer::Request&) { return test_peer::Response::text(200, "hello"); });
    test_peer::Relay relay(server.port());
    const std::string get = "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    EXPECT_NE(exchange(relay.port(), get).find("hello"), std::string::npos);
    relay.cut();
    // The connect inside exchange must still succeed while the relay is cut; only the reply has to
    // be empty.
    EXPECT_EQ(exchange(relay.port(), get), "");
    relay.restore();
    EXPECT_NE(exchange(relay.port(), get).find("hello"), std::string::npos);
}

TEST(TestServer, RecordsRequestsAndAnswersRoutes) {
    test_peer::Server server;
    server.on("POST", "/echo",
              [](const test_peer::Request& r) { return test_peer::Response::text(201, r.body); });
    std::string reply =
        exchange(server.port(), "POST /echo?a=1 HTTP/1.1\r\nHost: x\r\nX-B: 2\r\n"
                                "Content-Length: 3\r\nConnection: close\r\n\r\nabc");
    EXPECT_NE(reply.find("HTTP/1.1 201"), std::string::npos);
    EXPECT_NE(reply.find("\r\n\r\nabc"), std::string::npos);
    auto log = server.requests();
    ASSERT_EQ(log.size(), 1u);
    // The target "/echo?a=1" is split at the question mark, and the route registered as "/echo"
    // matches without the query.
    EXPECT_EQ(log[0].path, "/echo");
    EXPECT_EQ(log[0].query, "a=1");
    // Host, X-B, Content-Length and Connection, in the order sent, so index 1 is X-B with its
    // spelling kept, while the lookup below ignores case.
    ASSERT_EQ(log[0].headers.size(), 4u);
    EXPECT_EQ(log[0].headers[1].name, "X-B");
    EXPECT_EQ(log[0].header("x-b").value_or(""), "2");

    reply = exchange(server.port(), "GET /none HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_NE(reply.find("HTTP/1.1 404"), std::string::npos);
}

TEST(TestServer, RefusesABadWebSocketHandshake) {
    test_peer::Server server;
    server.on_websocket("/ws", [](const test_peer::Request&, test_peer::WebSocket&) {});
    // The request has no Sec-WebSocket-Key, which a handshake needs, so it must get 400 and no
    // upgrade.
    std::string reply = exchange(server.port(), "GET /ws HTTP/1.1\r\nUpgrade: websocket\r\n"
                                                "Connection: Upgrade\r\nConnection: close\r\n\r\n");
    EXPECT_NE(reply.find("HTTP/1.1 400"), std::string::npos);
}

} // namespace
