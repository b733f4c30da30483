// The WebSocket client's opening checks against the loopback server: nothing
// that could end the upgrade request's lines is ever sent.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "test_peer/server.hpp"
#include "websocket/websocket.hpp"

namespace {

using namespace std::chrono_literals;
using test_peer::Request;
using test_peer::WebSocket;

// Swaps the first four characters whatever they are, so the base must start with "http"; host and
// port stay as they were.
std::string ws_base(const test_peer::Server& s) {
    std::string base = s.base_url();
    base.replace(0, 4, "ws"); // http -> ws
    return base;
}

TEST(WebSocketOpening, AddressesThatCouldInjectHeadersAreRefusedBeforeConnecting) {
    test_peer::Server server;
    // The greeting gives the accepted connection at the end of the test a message to read, so
    // success means more than a finished handshake.
    server.on_websocket("/x", [](const Request&, WebSocket& ws) {
        ws.send_text("hello");
        ws.recv(2s);
    });
    const std::string base = ws_base(server);

    // Through the address.
    for (const std::string& tail : {
             // The zero-byte entry needs its explicit length 4: built from the bare literal, the
             // string would stop at "/x" and be a valid address.
             std::string("/x HTTP/1.1\r\nauthorization: Bearer injected\r\nfoo: bar"),
             std::string("/x\nfoo: bar"),
             std::string("/x\rfoo: bar"),
             std::string("/x y"),
             std::string("/x\ty"),
             std::string("/x\0y", 4),
             std::string("/x\x7F"),
         })
        EXPECT_FALSE(websocket::opening_request(base + tail).ok()) << tail;

    // Through an opening made by hand: the target, the host and the headers.
    auto good = websocket::opening_request(base + "/x");
    ASSERT_TRUE(good.ok());
    // Every row starts as a copy of the good opening and has one field spoiled below, so a refusal
    // can only come from that field.
    struct Case {
        const char* what;
        websocket::Opening opening;
        websocket::Error kind;
    } cases[] = {
        {"target", *good, websocket::Error::BadAddress},
        {"target space", *good, websocket::Error::BadAddress},
        {"target without slash", *good, websocket::Error::BadAddress},
        {"host", *good, websocket::Error::BadAddress},
        {"header value", *good, websocket::Error::BadHeader},
        {"header name", *good, websocket::Error::BadHeader},
    };
    // These indexes follow the row order above; a row inserted there shifts them. Setting fields
    // directly bypasses opening_request, so dial has to do the checking itself.
    cases[0].opening.target = "/x HTTP/1.1\r\nauthorization: Bearer injected\r\nfoo: bar";
    cases[1].opening.target = "/x y";
    cases[2].opening.target = "x";
    cases[3].opening.host = "127.0.0.1\r\nfoo: bar";
    cases[4].opening.headers = {{"x-a", "1\r\nauthorization: Bearer injected"}};
    cases[5].opening.headers = {{"x-a\nfoo", "1"}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto dialled = websocket::dial(c.opening, {}, nullptr);
        ASSERT_FALSE(dialled.ok()) << c.what;
        EXPECT_EQ(dialled.error().kind, c.kind) << c.what << ": " << dialled.error().text();
    }
    // Must run before the good dial below, which adds a connection and a request of its own.
    EXPECT_EQ(server.connections(), 0u);
    EXPECT_TRUE(server.requests().empty());

    // The clean opening goes through, with nothing added.
    auto c = websocket::dial(*good, {}, nullptr);
    ASSERT_TRUE(c.ok()) << c.error().text();
    websocket::Connection::Message m;
    // The bound of 50 reads makes a missing greeting fail the check below instead of looping
    // forever.
    for (int i = 0; i < 50 && m.kind != websocket::Connection::Kind::Text; ++i)
        m = (*c)->read();
    EXPECT_EQ(m.data, "hello");
    (*c)->close();
    // Stops the test before requests()[0] is read from an empty list.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(server.requests()[0].header("authorization"));
    EXPECT_FALSE(server.requests()[0].header("foo"));
}

// The address itself is well formed, so the refusal has to come from dial, called with a null last
// argument.
TEST(WebSocketOpening, WssWithoutATlsSetUpIsRefused) {
    auto o = websocket::opening_request("wss://127.0.0.1:1/x");
    ASSERT_TRUE(o.ok());
    auto dialled = websocket::dial(*o, {}, nullptr);
    ASSERT_FALSE(dialled.ok());
    EXPECT_EQ(dialled.error().kind, websocket::Error::Tls);
}

} // namespace
