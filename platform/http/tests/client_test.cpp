// The HTTP client against the loopback server.
#include <gtest/gtest.h>

#include "http/client.hpp"
#include "http/url.hpp"
#include "test_peer/server.hpp"

namespace {

using namespace std::chrono_literals;
using test_peer::Request;
using test_peer::Response;

http::Request get(std::string url) {
    http::Request r;
    r.url = std::move(url);
    return r;
}

TEST(HttpClient, NothingIsSentForBrokenHeadersOrAddresses) {
    test_peer::Server server;
    server.otherwise([](const Request&) { return Response::text(200, "ok"); });
    const std::string base = server.base_url();
    http::Client client(nullptr);

    struct Case {
        std::string url;
        http::Headers headers;
        http::Error kind;
    } cases[] = {
        {base + "/x HTTP/1.1\r\nauthorization: Bearer injected\r\nfoo: bar",
         {},
         http::Error::BadAddress},
        {base + "/x\nfoo: bar", {}, http::Error::BadAddress},
        {base + "/a b", {}, http::Error::BadAddress},
        {base + "/a\tb", {}, http::Error::BadAddress},
        {base + std::string("/a\0b", 4), {}, http::Error::BadAddress},
        {base + "/a\x7F", {}, http::Error::BadAddress},
        {"ftp://127.0.0.1/x", {}, http::Error::BadAddress},
        {base + "/x", {{"x-a", "v\r\nx-evil: 1"}}, http::Error::BadHeader},
        {base + "/x", {{"x-a", "v\nb"}}, http::Error::BadHeader},
        {base + "/x", {{"x-a", std::string("v\0b", 3)}}, http::Error::BadHeader},
        {base + "/x", {{"x-a\r\nx-evil", "1"}}, http::Error::BadHeader},
        {"https://127.0.0.1:1/x", {}, http::Error::Certificate}, // no TLS set-up given
    };
    for (const auto& c : cases) {
        http::Request r = get(c.url);
        r.headers = c.headers;
        auto reply = client.perform(r);
        ASSERT_FALSE(reply.ok()) << c.url;
        EXPECT_EQ(reply.error().kind, c.kind) << c.url;
    }
    EXPECT_EQ(server.connections(), 0u);

    // The same client then sends a clean request as usual.
    auto fine = client.perform(get(base + "/x?q=a%20b"));
    ASSERT_TRUE(fine.ok()) << fine.error().text();
    EXPECT_EQ(fine->body, "ok");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/x?q=a%20b");
}

TEST(HttpClient, RedirectsAreReportedNotFollowed) {
    test_peer::Server server;
    server.on("POST", "/attach", [](const Request&) { return Response::redirect(302, "/ok"); });
    server.on("*", "/ok", [](const Request&) { return Response::text(200, "fine"); });
    http::Client client(nullptr);
    http::Request r = get(server.base_url() + "/attach");
    r.method = "POST";
    r.body = "file";
    auto reply = client.perform(r);
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply->status, 302);
    EXPECT_EQ(reply->location, server.base_url() + "/ok");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpClient, BodiesOverTheLimitAndDeadServers) {
    test_peer::Server server;
    server.on("GET", "/big",
              [](const Request&) { return Response::text(200, std::string(100, 'x')); });
    Response dropped;
    dropped.mode = Response::Mode::Drop;
    server.on("GET", "/drop", [dropped](const Request&) { return dropped; });
    http::Client client(nullptr);

    http::Request big = get(server.base_url() + "/big");
    big.body_limit = 99;
    auto reply = client.perform(big);
    ASSERT_TRUE(reply.ok());
    ASSERT_TRUE(reply->body_error);
    EXPECT_EQ(reply->body_error->kind, http::Error::TooLarge);
    big.body_limit = 100;
    EXPECT_EQ(client.perform(big).value().body, std::string(100, 'x'));

    auto gone = client.perform(get(server.base_url() + "/drop"));
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().kind, http::Error::Broken) << gone.error().text();

    std::uint16_t closed_port;
    {
        test_peer::Server closed;
        closed_port = closed.port();
    }
    auto refused = client.perform(get("http://127.0.0.1:" + std::to_string(closed_port) + "/"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, http::Error::Unreachable);
}

// The stall limit counts from the last byte that moved and fires at the
// limit, whether the server went silent before its reply or inside its body.
TEST(HttpClient, TheStallLimitFiresAtTheLimit) {
    test_peer::Server server;
    server.on("GET", "/silent", [](const Request&) { return Response::never(); });
    Response half = Response::text(200, std::string(2000, 'x'));
    half.mode = Response::Mode::StallMidBody;
    server.on("GET", "/half", [half](const Request&) { return half; });

    const auto stall = 300ms;
    http::Client client(nullptr, http::Limits{2000ms, stall});
    for (const char* path : {"/silent", "/half"}) {
        auto started = std::chrono::steady_clock::now();
        auto reply = client.perform(get(server.base_url() + path));
        auto took = std::chrono::steady_clock::now() - started;
        std::optional<http::Failure> failure;
        if (!reply.ok())
            failure = reply.error();
        else
            failure = reply->body_error;
        ASSERT_TRUE(failure) << path;
        EXPECT_EQ(failure->kind, http::Error::Stalled) << path << ": " << failure->text();
        EXPECT_GE(took, stall) << path;
        EXPECT_LT(took, stall + 1s) << path;
    }
}

TEST(Url, PartsAndRefusals) {
    auto p = http::url::parse("HTTPS://Host.Example:8443/a/b?c=d#frag");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->scheme, "https");
    EXPECT_EQ(p->host, "host.example");
    EXPECT_EQ(p->port, 8443);
    EXPECT_EQ(p->target, "/a/b?c=d");
    for (const char* bad : {"host/x", "http:///x", "http://[::1/x", "http://h:99999/",
                            "http://h/a b", "http://h/\r\nx: y", "http://h\t/"})
        EXPECT_FALSE(http::url::parse(bad)) << bad;
    for (const char* home : {"localhost", "127.0.0.1", "127.9.9.9", "::1"})
        EXPECT_TRUE(http::url::is_loopback(home)) << home;
    for (const char* away : {"128.0.0.1", "example.com", "::2", "localhost.example"})
        EXPECT_FALSE(http::url::is_loopback(away)) << away;
}

} // namespace
