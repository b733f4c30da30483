// The call ticket: its fetch from the app's server, and where it may go.
#include "sevo_app/call/ticket.hpp"
#include "test_peer/server.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

namespace {

using namespace sevo_app::call;
using test_peer::Response;

// A ticket needs a success status and a JSON object with all three fields as strings. An empty tag
// is a string and passes, null does not. Unknown fields and white space at the end are ignored,
// but other text after the object refuses the reply, and a complete body under 401 counts for
// nothing.
TEST(CallTicket, TheRepliesThatGiveATicketAndThoseThatDoNot) {
    struct Case {
        Response reply;
        // The three fields are joined into one string so that a single comparison covers them;
        // empty stands for no ticket.
        std::optional<std::string> ticket; // "ticket|tag|name"
    } cases[] = {
        {Response::json(200, R"({"ticket":"t1","tag":"4","name":"Jana","extra":[1]})"), "t1|4|Jana"},
        {Response::json(201, R"({"name":"N","tag":"","ticket":"t"} )" "\n"), "t||N"},
        {Response::text(204, ""), std::nullopt},
        {Response::json(401, R"({"ticket":"t1","tag":"4","name":"Jana"})"), std::nullopt},
        {Response::json(200, R"({"ticket":"t1","tag":null,"name":"Jana"})"), std::nullopt},
        {Response::json(200, R"({"ticket":"t1","name":"Jana"})"), std::nullopt},
        {Response::json(200, R"([{"ticket":"t1","tag":"4","name":"Jana"}])"), std::nullopt},
        {Response::json(200, R"("t1")"), std::nullopt},
        {Response::json(200, R"({"ticket":"t1","tag":"4","name":"Jana"} x)"), std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // Each row has a server of its own. The handler holds the row by reference, which is sound
        // because the server goes out of scope before the loop moves on.
        test_peer::Server server;
        server.on("POST", "/api/threads/42/call/ticket", [&](const test_peer::Request&) { return c.reply; });
        auto got = fetch_ticket({server.base_url(), "tok", 42, std::nullopt});
        std::optional<std::string> flat;
        if (got)
            flat = got->ticket + "|" + got->tag + "|" + got->name;
        EXPECT_EQ(flat, c.ticket) << c.reply.body;
    }
}

// The thread's number is negative here to show that its sign is kept in the path: -3 asks for
// /api/threads/-3/call/ticket.
TEST(CallTicket, TheRequestCarriesTheTokenOnlyWhenThereIsOne) {
    test_peer::Server server;
    server.on("POST", "/api/threads/-3/call/ticket",
              [](const test_peer::Request&) { return Response::json(200, R"({"ticket":"t","tag":"g","name":"n"})"); });
    ASSERT_TRUE(fetch_ticket({server.base_url(), "tajne", -3, std::nullopt}));
    ASSERT_TRUE(fetch_ticket({server.base_url(), std::nullopt, -3, std::nullopt}));
    auto sent = server.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].body, "");
    EXPECT_EQ(sent[0].header("authorization"), "Bearer tajne");
    // Without a token the header is left out, not sent with an empty value.
    EXPECT_FALSE(sent[1].header("authorization"));

    // Nobody answering is no ticket, not a wait without end.
    server.stop();
    EXPECT_FALSE(fetch_ticket({server.base_url(), "tajne", -3, std::nullopt}));
}

TEST(CallTicket, OnlyTheServersOwnHostsGetIt) {
    // The last field names a second host that may get the ticket besides the app's server. Its
    // path plays no part: /ws/abc passes although the address given ends in /call/.
    const TicketSource source{"https://team.example", "tok", 1, "https://hovory.example/call/"};
    const TicketSource local{"http://127.0.0.1:8080", "tok", 1, std::nullopt};
    struct Case {
        // A pointer, so that the rows can share the two sources.
        const TicketSource* source;
        const char* url;
        bool goes;
    } cases[] = {
        {&source, "wss://team.example/ws/room", true},
        {&source, "wss://TEAM.example:443/ws/room", true},
        {&source, "wss://hovory.example/ws/abc?x=1", true},
        {&source, "ws://team.example/ws/room", false},       // plain, and not loopback
        {&source, "wss://team.example:8443/ws/room", false}, // another port
        {&source, "wss://elsewhere.example/ws/room", false},
        {&source, "wss://team.example.evil/ws/room", false},
        {&source, "wss://evil@team.example@evil.example/ws/room", false},
        {&local, "ws://127.0.0.1:8080/ws/room", true},
        {&local, "ws://127.0.0.1:8081/ws/room", false},
        {&local, "ws://localhost:8080/ws/room", false},
        {&local, "not a url", false},
    };
    // Scheme, host and port decide. Host names match in any case, and a missing port means the
    // scheme's usual one, so TEAM.example:443 is the same server. Names are not resolved:
    // localhost is not 127.0.0.1. The address with two @ signs is refused although the server's
    // name stands in it.
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(ticket_may_go(c.url, *c.source), c.goes) << c.url;
    }
}

} // namespace
