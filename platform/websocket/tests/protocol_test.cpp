// The WebSocket client against the loopback server's WebSocket endpoint:
// the handshake, frames both ways and the protocol's refusals.
#include "test_peer/rows.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "test_peer/server.hpp"
#include "websocket/websocket.hpp"

namespace {

using Kind = websocket::Connection::Kind;
using test_peer::Frame;
using test_peer::Request;
using test_peer::WebSocket;
using namespace std::chrono_literals;

// A failed parse is recorded by EXPECT and an empty Opening returned, which dial then refuses for
// its missing host, so the test fails without a crash.
websocket::Opening opening_for(const test_peer::Server& s, const std::string& path = "/ws") {
    std::string base = s.base_url();
    base.replace(0, 4, "ws"); // http -> ws
    auto o = websocket::opening_request(base + path);
    EXPECT_TRUE(o.ok());
    return o.value_or(websocket::Opening{});
}

// Reads until a message other than a time-out arrives.
websocket::Connection::Message next(websocket::Connection& c) {
    // With the default read limit of 120 ms, fifty rounds give a slow server about six seconds
    // before the test gets the TimedOut below.
    for (int i = 0; i < 50; ++i) {
        auto m = c.read();
        if (m.kind != Kind::TimedOut)
            return m;
    }
    return {Kind::TimedOut, {}};
}

// The rows cover a port that is given, the default of each scheme, a target whose double slash and
// percent escape must stay as written, and an IPv6 host that loses its brackets.
TEST(OpeningRequest, PortsHostsAndSchemes) {
    struct Case {
        const char* address;
        const char* host;
        std::uint16_t port;
        const char* target;
    } cases[] = {
        {"wss://host:9443/ws?who=x", "host", 9443, "/ws?who=x"},
        {"wss://host/ws", "host", 443, "/ws"},
        {"ws://host/p//ws?who=a%20b", "host", 80, "/p//ws?who=a%20b"},
        {"ws://[::1]:8080/ws", "::1", 8080, "/ws"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto o = websocket::opening_request(c.address);
        ASSERT_TRUE(o.ok()) << c.address;
        EXPECT_EQ(o->host, c.host);
        EXPECT_EQ(o->port, c.port);
        EXPECT_EQ(o->target, c.target);
    }
    // In order: no scheme, no host, a scheme other than ws or wss, and a port above 65535.
    for (const char* bad : {"host/ws", "ws:///ws", "http://host/ws", "wss://host:99999/"})
        EXPECT_FALSE(websocket::opening_request(bad).ok()) << bad;
}

TEST(WebSocketClient, HandshakeHeadersMaskingAndTextBothWays) {
    test_peer::Server server;
    std::promise<Frame> got;
    server.on_websocket("/ws", [&](const Request&, WebSocket& ws) {
        ws.send_text("{\"t\":\"hello\"}");
        auto f = ws.recv(2s);
        // Set even when nothing came, with an empty Frame, so that the test fails on its checks
        // instead of waiting on the future for ever.
        got.set_value(f.value_or(Frame{}));
        ws.recv(2s); // the client's close
    });
    auto o = opening_for(server, "/ws?who=jan");
    o.headers = {{"authorization", "Bearer t"}, {"x-core-client", "sevo/1"}};
    auto c = websocket::dial(o, {}, nullptr);
    ASSERT_TRUE(c.ok()) << c.error().text();
    auto m = next(**c);
    EXPECT_EQ(m.kind, Kind::Text);
    EXPECT_EQ(m.data, "{\"t\":\"hello\"}");
    // Above 65535, so send_frame must use its eight-byte length; the a's also show that the mask
    // was applied evenly over many bytes.
    std::string big(70000, 'a'); // a 64-bit length
    ASSERT_TRUE((*c)->send_text(big));
    auto f = got.get_future().get();
    EXPECT_TRUE(f.masked);
    EXPECT_EQ(f.opcode, 1);
    EXPECT_EQ(f.payload, big);
    (*c)->close();

    auto r = server.requests().at(0);
    EXPECT_EQ(r.target, "/ws?who=jan");
    std::vector<std::string> names;
    for (const auto& h : r.headers)
        names.push_back(h.name);
    auto at = [&](const char* n) {
        return std::find(names.begin(), names.end(), n) - names.begin();
    };
    // A missing name yields the list's size. The order check alone would therefore pass without
    // x-core-client, which the next check rules out.
    EXPECT_LT(at("authorization"), at("x-core-client"));
    EXPECT_EQ(r.header("x-core-client").value_or(""), "sevo/1");
}

TEST(WebSocketClient, FragmentsPingsBinaryAndClose) {
    test_peer::Server server;
    std::promise<std::vector<Frame>> replies;
    server.on_websocket("/ws", [&](const Request&, WebSocket& ws) {
        // The fields are the final flag, the opcode, the masked flag and the payload. The text is
        // spread over three frames, with a ping after the first.
        ws.send_frame({false, 1, false, "{\"t\":"});
        ws.ping("p1");
        ws.send_frame({false, 0, false, "\"frag"});
        ws.send_frame({true, 0, false, "\"}"});
        ws.send_binary("\x01\x02");
        ws.close(4000, "bye");
        std::vector<Frame> seen;
        // Runs until the client ends the connection or two seconds pass without a frame, and so
        // gathers all the client sent.
        while (auto f = ws.recv(2s))
            seen.push_back(*f);
        replies.set_value(seen);
    });
    auto c = websocket::dial(opening_for(server), {}, nullptr);
    ASSERT_TRUE(c.ok()) << c.error().text();
    // The ping is returned before the text, although the text's first fragment came earlier:
    // control frames do not wait for the message to be whole.
    auto ping = next(**c);
    EXPECT_EQ(ping.kind, Kind::Ping);
    auto text = next(**c);
    EXPECT_EQ(text.kind, Kind::Text);
    EXPECT_EQ(text.data, "{\"t\":\"frag\"}");
    EXPECT_EQ(next(**c).kind, Kind::Binary);
    EXPECT_EQ(next(**c).kind, Kind::Close);
    (*c)->close();
    auto seen = replies.get_future().get();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].opcode, 10);
    EXPECT_EQ(seen[0].payload, "p1");
    EXPECT_TRUE(seen[0].masked);
    EXPECT_EQ(seen[1].opcode, 8);
    // The echo went out while the Close was being read. The later close() with its default 1000
    // adds no second close frame, as one had been sent.
    EXPECT_EQ(seen[1].payload.substr(0, 2), "\x0F\xA0"); // 4000 echoed
}

TEST(WebSocketClient, ProtocolViolationsEndTheConnectionWithTheirCloseCode) {
    // Each row holds what the server sends and the close code the client must answer with. The
    // reserved bit is written as raw bytes: 0xC1 is the final bit 0x80, the reserved bit 0x40 and
    // opcode 1.
    struct Case {
        const char* what;
        std::vector<Frame> frames;
        std::string raw;
        std::uint16_t code;
    } cases[] = {
        {"masked server frame", {{true, 1, true, "x"}}, "", 1002},
        {"invalid UTF-8 text", {{true, 1, false, "a\xFF"}}, "", 1007},
        {"unknown opcode", {{true, 3, false, "x"}}, "", 1002},
        {"continuation first", {{true, 0, false, "x"}}, "", 1002},
        {"new message inside a fragmented one",
         {{false, 1, false, "a"}, {true, 1, false, "b"}},
         "",
         1002},
        {"fragmented ping", {{false, 9, false, "x"}}, "", 1002},
        {"reserved bit", {}, std::string("\xC1\x01x", 3), 1002},
        {"over the size cap", {{true, 2, false, std::string(2000, 'x')}}, "", 1009},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // A fresh server for each row, because every violation ends its connection.
        test_peer::Server server;
        std::promise<std::optional<Frame>> close;
        server.on_websocket("/ws", [&](const Request&, WebSocket& ws) {
            for (const auto& f : c.frames)
                ws.send_frame(f);
            if (!c.raw.empty())
                ws.send_raw(c.raw);
            // The client has sent nothing since the handshake, so the first frame received here
            // must be its close.
            close.set_value(ws.recv(2s));
        });
        websocket::DialLimits limits;
        // Small enough for the 2000-byte row to break it, while the other rows stay far below and
        // fail for their own reasons.
        limits.max_message = 1000;
        auto conn = websocket::dial(opening_for(server), limits, nullptr);
        ASSERT_TRUE(conn.ok()) << c.what;
        EXPECT_EQ(next(**conn).kind, Kind::Error) << c.what;
        auto f = close.get_future().get();
        ASSERT_TRUE(f) << c.what;
        EXPECT_EQ(f->opcode, 8) << c.what;
        ASSERT_GE(f->payload.size(), 2u);
        // The cast to unsigned matters: 1002 is 0x03 0xEA, and 0xEA as a signed char would be
        // negative and spoil the sum.
        EXPECT_EQ((static_cast<unsigned char>(f->payload[0]) << 8) |
                      static_cast<unsigned char>(f->payload[1]),
                  c.code)
            << c.what;
    }
}

// Where the connection carries many senders' messages, one unfit to be
// read is passed over and what follows comes as before: a message too large
// in one frame, one that grows too large from a fragment under the limit (a
// ping between its fragments answered), one whose first fragment is already
// too large, and a text that is not UTF-8.
TEST(WebSocketClient, UnfitMessagesPassOverWhenAskedAndTheConnectionGoesOn) {
    test_peer::Server server;
    std::promise<std::vector<Frame>> replies;
    // Against the limit of 1000, `big` is too large by itself, while `part` fits once and two of
    // them make 1200.
    const std::string big(2000, 'x'), part(600, 'x');
    server.on_websocket("/ws", [&](const Request&, WebSocket& ws) {
        ws.send_text("a");
        ws.send_text(big);
        ws.send_frame({false, 1, false, part});
        ws.ping("p1");
        ws.send_frame({false, 0, false, part});
        // A single byte would fit the limit, but it belongs to a message already given up, so it
        // must go with it and not come out as a text.
        ws.send_frame({true, 0, false, "y"});
        ws.send_frame({false, 1, false, big});
        ws.send_frame({true, 0, false, "z"});
        ws.send_text("a\xFF");
        ws.send_text("b");
        std::vector<Frame> seen;
        // Stops at the client's text, which the test sends last, so the list holds everything sent
        // before it as well.
        while (auto f = ws.recv(2s)) {
            seen.push_back(*f);
            if (f->opcode == 1)
                break;
        }
        replies.set_value(seen);
    });
    websocket::DialLimits limits;
    limits.max_message = 1000;
    limits.skip_unfit = true;
    auto c = websocket::dial(opening_for(server), limits, nullptr);
    ASSERT_TRUE(c.ok()) << c.error().text();
    EXPECT_EQ(next(**c).data, "a");
    EXPECT_EQ(next(**c).kind, Kind::Skipped);
    EXPECT_EQ(next(**c).kind, Kind::Ping);
    // One for the message that grew too large, one for the one too large from its first fragment,
    // one for the invalid UTF-8. Fragments are not reported one by one.
    for (int skipped = 0; skipped < 3; ++skipped)
        EXPECT_EQ(next(**c).kind, Kind::Skipped) << skipped;
    auto b = next(**c);
    EXPECT_EQ(b.kind, Kind::Text);
    EXPECT_EQ(b.data, "b");
    ASSERT_TRUE((*c)->send_text("still here"));
    auto seen = replies.get_future().get();
    // Exactly the pong and the text: a close frame among them would mean that a skipped message
    // had been treated as a fault.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].opcode, 10);
    EXPECT_EQ(seen[1].payload, "still here");
}

TEST(WebSocketClient, IdleReadsReturnAfterTheReadLimit) {
    test_peer::Server server;
    std::promise<void> done;
    // Stays silent but holds the connection open, since its end would make the read an Error
    // instead of a time-out.
    server.on_websocket("/ws", [&](const Request&, WebSocket& ws) { ws.recv(3s); });
    auto c = websocket::dial(opening_for(server), {}, nullptr);
    ASSERT_TRUE(c.ok());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ((*c)->read().kind, Kind::TimedOut);
    auto took = std::chrono::steady_clock::now() - start;
    // A little under the default limit of 120 ms, to show that the read really waited and did not
    // return at once.
    EXPECT_GE(took, 100ms);
    test_peer::expect_within(took, 1s, "a read timing out");
    (*c)->close();
}

} // namespace
