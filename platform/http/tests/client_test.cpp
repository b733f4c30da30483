// The HTTP client against the loopback server.
#include "test_peer/rows.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "http/client.hpp"
#include "http/tls_config.hpp"
#include "http/url.hpp"
#include "test_peer/server.hpp"

namespace {

using namespace std::chrono_literals;
using test_peer::Request;
using test_peer::Response;

// Leaves everything but the address at its default, so each test sets only what it is about.
http::Request get(std::string url) {
    http::Request r;
    r.url = std::move(url);
    return r;
}

// Each refusal must come back as an error of the right kind, and the server's connection count at
// the end shows that it was made before a connection was opened.
TEST(HttpClient, NothingIsSentForBrokenHeadersOrAddresses) {
    test_peer::Server server;
    server.otherwise([](const Request&) { return Response::text(200, "ok"); });
    const std::string base = server.base_url();
    http::Client client(nullptr);

    // Texts with a zero byte are built with their length; otherwise they would end at that byte
    // and become valid input. The ftp row gets through url::parse, which takes any well-formed
    // scheme, so the client has to refuse it itself.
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
        TEST_ROW(cases, c);
        http::Request r = get(c.url);
        r.headers = c.headers;
        auto reply = client.perform(r);
        ASSERT_FALSE(reply.ok()) << c.url;
        EXPECT_EQ(reply.error().kind, c.kind) << c.url;
    }
    // Not even a connection was opened, so the bad values were refused up front and not by the
    // server.
    EXPECT_EQ(server.connections(), 0u);

    // The same client then sends a clean request as usual.
    auto fine = client.perform(get(base + "/x?q=a%20b"));
    ASSERT_TRUE(fine.ok()) << fine.error().text();
    EXPECT_EQ(fine->body, "ok");
    // Exactly one request in all, with its percent escape passed on as written, neither decoded
    // nor escaped again.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/x?q=a%20b");
}

// The target of the redirect answers any method with 200, so a client that followed it would show
// a different status and a second request.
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
    // The server sent the relative "/ok"; the reply holds it resolved against the address of the
    // request.
    EXPECT_EQ(reply->location, server.base_url() + "/ok");
    EXPECT_EQ(server.requests().size(), 1u);
}

// Tells apart three ways to fail: a body that is too long, a connection dropped without a reply,
// and a port where nothing listens.
TEST(HttpClient, BodiesOverTheLimitAndDeadServers) {
    test_peer::Server server;
    server.on("GET", "/big",
              [](const Request&) { return Response::text(200, std::string(100, 'x')); });
    Response dropped;
    dropped.mode = Response::Mode::Drop;
    server.on("GET", "/drop", [dropped](const Request&) { return dropped; });
    http::Client client(nullptr);

    http::Request big = get(server.base_url() + "/big");
    // The body has 100 bytes, so 99 is one too few, and the limit of 100 set below must let it
    // through: the limit itself is still allowed.
    big.body_limit = 99;
    auto reply = client.perform(big);
    // A body over the limit does not undo the reply. The request counts as answered, and the
    // failure is kept beside it in body_error.
    ASSERT_TRUE(reply.ok());
    ASSERT_TRUE(reply->body_error);
    EXPECT_EQ(reply->body_error->kind, http::Error::TooLarge);
    big.body_limit = 100;
    EXPECT_EQ(client.perform(big).value().body, std::string(100, 'x'));

    auto gone = client.perform(get(server.base_url() + "/drop"));
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().kind, http::Error::Broken) << gone.error().text();

    // The port of a server that has just been shut down is one nobody should be listening on,
    // which gives a refused connection without a hard-coded port number.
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
    // The reply announces itself properly and then goes quiet within its 2000 bytes, so the head
    // arrives and only the body stalls.
    Response half = Response::text(200, std::string(2000, 'x'));
    half.mode = Response::Mode::StallMidBody;
    server.on("GET", "/half", [half](const Request&) { return half; });

    const auto stall = 300ms;
    http::Client client(nullptr, http::Limits{2000ms, stall});
    for (const char* path : {"/silent", "/half"}) {
        auto started = std::chrono::steady_clock::now();
        auto reply = client.perform(get(server.base_url() + path));
        auto took = std::chrono::steady_clock::now() - started;
        // The failure sits in one of two places: silence before the head fails the whole request,
        // silence inside the body leaves a reply with a body_error. Both must be of the same kind.
        std::optional<http::Failure> failure;
        if (!reply.ok())
            failure = reply.error();
        else
            failure = reply->body_error;
        ASSERT_TRUE(failure) << path;
        EXPECT_EQ(failure->kind, http::Error::Stalled) << path << ": " << failure->text();
        // The lower bound catches a limit that fires early, the upper one a limit that fires late:
        // the wait must end between 300 ms and about 1.3 s.
        EXPECT_GE(took, stall) << path;
        test_peer::expect_within(took, stall + 1s, "the stall of " + std::string(path));
    }
}

// One client, many requests: the handle keeps its fixed options and its
// connection, and nothing a request set (method, body, headers, bearer, time
// or size limit) reaches the next one.
TEST(HttpClient, NothingOfOneRequestReachesTheNext) {
    test_peer::Server server;
    server.otherwise([](const Request&) { return Response::text(200, "ok"); });
    // Answers after 300 ms, so the row with a limit of 100 ms gives up, and the next row, with 0
    // ms, has to wait for "late". That second row would fail if the old limit were still set, and
    // it shows that 0 sets no limit.
    server.on("GET", "/slow", [](const Request&) {
        std::this_thread::sleep_for(300ms);
        return Response::text(200, "late");
    });
    server.on("GET", "/big",
              [](const Request&) { return Response::text(200, std::string(100, 'x')); });
    // All rows share this client. The first connection lasts until the /slow row that times out,
    // the second until the /big row cut off at 10 bytes, and the third carries the rest, which
    // makes the three counted at the end.
    http::Client client(nullptr);

    // The order of the rows matters: rows with a body, headers or a limit come before rows without
    // them, so that anything left over shows up in the row after.
    struct Case {
        const char* method;
        const char* path;
        http::Headers headers;
        std::string_view body;
        std::chrono::milliseconds time_limit;
        std::size_t body_limit;
        // What came back and what the server saw.
        std::optional<http::Error> failure;
        std::string answer;
        const char* content_type; // nullptr: none sent
    } cases[] = {
        {"POST",
         "/a",
         {{"authorization", "Bearer first"}, {"x-one", "1"}, {"content-type", "application/json"}},
         "{\"password\":\"secret\"}",
         0ms,
         1000,
         {},
         "ok",
         "application/json"},
        // The same headers again, then the same names with another bearer:
        // the client keeps the lines of the last request for the next.
        {"POST",
         "/a",
         {{"authorization", "Bearer first"}, {"x-one", "1"}, {"content-type", "application/json"}},
         "{}",
         0ms,
         1000,
         {},
         "ok",
         "application/json"},
        {"POST",
         "/a",
         {{"authorization", "Bearer again"}, {"x-one", "1"}, {"content-type", "application/json"}},
         "{}",
         0ms,
         1000,
         {},
         "ok",
         "application/json"},
        {"GET", "/b", {}, {}, 0ms, 1000, {}, "ok", nullptr},
        {"PUT",
         "/c",
         {{"authorization", "Bearer second"}},
         "put body",
         0ms,
         1000,
         {},
         "ok",
         nullptr},
        {"DELETE", "/d", {}, {}, 0ms, 1000, {}, "ok", nullptr},
        {"POST", "/e", {}, {}, 0ms, 1000, {}, "ok", nullptr},
        {"GET", "/slow", {}, {}, 100ms, 1000, http::Error::TimedOut, "", nullptr},
        {"GET", "/slow", {}, {}, 0ms, 1000, {}, "late", nullptr},
        {"GET", "/big", {}, {}, 0ms, 10, {}, "", nullptr},
        {"GET", "/big", {}, {}, 0ms, 1000, {}, std::string(100, 'x'), nullptr},
        {"GET", "/f", {{"authorization", "Bearer third"}}, {}, 0ms, 1000, {}, "ok", nullptr},
        {"GET", "/g", {}, {}, 0ms, 1000, {}, "ok", nullptr},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // The server's list grows over the whole test, so each row is judged by what it adds.
        const std::size_t seen = server.requests().size();
        http::Request r = get(server.base_url() + c.path);
        r.method = c.method;
        r.headers = c.headers;
        r.body = c.body;
        r.time_limit = c.time_limit;
        r.body_limit = c.body_limit;
        auto reply = client.perform(r);
        const std::string name = std::string(c.method) + " " + c.path;
        if (c.failure) {
            ASSERT_FALSE(reply.ok()) << name;
            EXPECT_EQ(reply.error().kind, *c.failure) << name << ": " << reply.error().text();
        } else {
            ASSERT_TRUE(reply.ok()) << name << ": " << reply.error().text();
            // Only the row with a limit of 10 bytes is below 100, and it is the one whose 100-byte
            // body must be cut off. For the others the body must be whole.
            if (c.body_limit < 100) {
                ASSERT_TRUE(reply->body_error) << name;
                EXPECT_EQ(reply->body_error->kind, http::Error::TooLarge) << name;
            } else {
                EXPECT_FALSE(reply->body_error) << name;
                EXPECT_EQ(reply->body, c.answer) << name;
            }
        }
        auto requests = server.requests();
        // One new request for each row, also for the one that timed out: it had reached the
        // server, and it was not sent a second time.
        ASSERT_EQ(requests.size(), seen + 1) << name;
        const auto& got = requests.back();
        EXPECT_EQ(got.method, c.method) << name;
        EXPECT_EQ(got.path, c.path) << name;
        EXPECT_EQ(got.body, std::string(c.body)) << name;
        // Stays empty when the row sends no authorization, and the check below turns a missing
        // header into an empty text as well, so a bearer left from an earlier row is a mismatch.
        std::string bearer;
        for (const auto& [k, v] : c.headers)
            if (k == "authorization")
                bearer = v;
        EXPECT_EQ(got.header("authorization").value_or(""), bearer) << name;
        // Only the /a rows send x-one. The comparison goes through std::string because two char
        // pointers would be compared by address.
        EXPECT_EQ(got.header("x-one").has_value(), c.path == std::string("/a")) << name;
        // Rows that name no content type must send none, although libcurl adds a form type of its
        // own to a POST with a body unless told otherwise.
        EXPECT_EQ(got.header("content-type"),
                  c.content_type ? std::optional<std::string>(c.content_type) : std::nullopt)
            << name;
        // With this header a client may hold its body back until the server answers with an
        // interim 100 reply, so it must not be added on the client's own account.
        EXPECT_FALSE(got.header("expect")) << name;
    }
    // All of it over the connection the first request made, but for the two
    // requests abandoned at their limits, each of which closes its own.
    EXPECT_EQ(server.connections(), 3u);
}

// A client given back goes on, with its open connection, to the next one
// taken with the same TLS set-up, whatever that one's limits, and to no
// other; of those given back only the last few are kept.
TEST(HttpClient, AClientGivenBackGoesOnWithItsConnection) {
    // One server serves every client in this test, so its connection count tells whether a client
    // reused its connection or opened a new one.
    test_peer::Server server;
    server.otherwise([](const Request&) { return Response::text(200, "ok"); });
    Response half = Response::text(200, std::string(2000, 'x'));
    half.mode = Response::Mode::StallMidBody;
    server.on("GET", "/half", [half](const Request&) { return half; });
    const http::Limits limits{1234ms, 4321ms};
    // An ASSERT in here leaves only the lambda; the test itself goes on after it.
    auto fetch = [&](http::Client& client) {
        auto reply = client.perform(get(server.base_url() + "/a"));
        ASSERT_TRUE(reply.ok()) << reply.error().text();
        EXPECT_EQ(reply->body, "ok");
    };
    auto first = http::take_client(nullptr, limits);
    fetch(*first);
    // Kept only to compare identities. The object may be closed once it has been given back, so
    // this pointer must not be used to reach it.
    const http::Client* was = first.get();
    http::give_back(std::move(first));

    auto again = http::take_client(nullptr, limits);
    EXPECT_EQ(again.get(), was);
    fetch(*again);
    // Two fetches and still one connection: the client came back together with its open
    // connection, not just as the same object.
    EXPECT_EQ(server.connections(), 1u);
    http::give_back(std::move(again));

    // At this moment the client for the null set-up is waiting, and it must not be handed to a
    // taker with another one. The client taken here is a temporary, destroyed at the end of the
    // statement without being given back.
    EXPECT_NE(http::take_client(http::tls::sign_in_tls_config(), limits).get(), was)
        << "another TLS set-up";

    // Taken with other limits, it keeps its connection and keeps the taker's
    // limits: its stall limit is the new one.
    auto quick = http::take_client(nullptr, {1234ms, 300ms});
    EXPECT_EQ(quick.get(), was);
    fetch(*quick);
    // Still the first connection, so changing the limits did not close it.
    EXPECT_EQ(server.connections(), 1u);
    const auto started = std::chrono::steady_clock::now();
    auto stalled = quick->perform(get(server.base_url() + "/half"));
    ASSERT_TRUE(stalled.ok()) << stalled.error().text();
    ASSERT_TRUE(stalled->body_error);
    EXPECT_EQ(stalled->body_error->kind, http::Error::Stalled);
    // The bound of 3.3 s lies below the 4321 ms the client was first taken with, so a stall limit
    // left over from then would miss it.
    test_peer::expect_within(std::chrono::steady_clock::now() - started, 300ms + 3s,
                             "the taker's stall limit");
    http::give_back(std::move(quick));

    // Three given back: the first is closed, the two others wait.
    auto a = http::take_client(nullptr, limits);
    auto b = http::take_client(nullptr, limits);
    auto c = http::take_client(nullptr, limits);
    // The client whose last transfer stalled is handed out again: a failed body does not make it
    // unfit for reuse.
    EXPECT_EQ(a.get(), was);
    const http::Client* kept_b = b.get();
    const http::Client* kept_c = c.get();
    // The order counts here. With room for two, giving back the third pushes out the one that has
    // waited longest, which is the first.
    http::give_back(std::move(a));
    http::give_back(std::move(b));
    http::give_back(std::move(c));
    auto last = http::take_client(nullptr, limits);
    auto before = http::take_client(nullptr, limits);
    auto fresh = http::take_client(nullptr, limits);
    // The client given back last comes out first, then the one before it; the third take finds
    // nobody waiting and gets a new client.
    EXPECT_EQ(last.get(), kept_c);
    EXPECT_EQ(before.get(), kept_b);
    // The new client is compared only with the two that are still alive. The closed one has freed
    // its memory, and a new object may get the same address.
    EXPECT_NE(fresh.get(), kept_b);
    EXPECT_NE(fresh.get(), kept_c);
}

// Scheme and host come out in lower case, while the path and query keep theirs and the fragment is
// dropped.
TEST(Url, PartsAndRefusals) {
    auto p = http::url::parse("HTTPS://Host.Example:8443/a/b?c=d#frag");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->scheme, "https");
    EXPECT_EQ(p->host, "host.example");
    EXPECT_EQ(p->port, 8443);
    EXPECT_EQ(p->target, "/a/b?c=d");
    // In turn: no "://", no host, no closing bracket, a port above 65535, and then a space, a line
    // break and a tab, which are refused before anything is split.
    for (const char* bad : {"host/x", "http:///x", "http://[::1/x", "http://h:99999/",
                            "http://h/a b", "http://h/\r\nx: y", "http://h\t/"})
        EXPECT_FALSE(http::url::parse(bad)) << bad;
    for (const char* home : {"localhost", "127.0.0.1", "127.9.9.9", "::1"})
        EXPECT_TRUE(http::url::is_loopback(home)) << home;
    for (const char* away : {"128.0.0.1", "example.com", "::2", "localhost.example"})
        EXPECT_FALSE(http::url::is_loopback(away)) << away;
}

TEST(TlsServerName, NamesAndAddressLiteralsOnly) {
    // The longest label allowed; the row that adds one more letter to it has 64 and must fail.
    const std::string label63(63, 'a');
    struct Case {
        std::string host;
        bool usable;
    } cases[] = {
        {"imap.example.cz", true},   {"localhost", true},       {"127.0.0.1", true},  {"::1", true},
        {"fe80::1", true},           {"mail_1.example", true},  {"example.cz.", true}, {label63 + ".cz", true},
        {"xn--ml-6ka.cz", true},     {"a1.2b", true},           {"", false},           {".", false},
        {"127.1", false},            {"1.2.3.300", false},      {"0x7f.1", false},     {"bad host", false},
        {"-a.example", false},       {"a-.example", false},     {"a..example", false}, {label63 + "a.cz", false},
        {"mail.example.cz:993", false}, {"[::1]", false},       {"pošta.cz", false},   {"a\nb", false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(http::tls::usable_server_name(c.host), c.usable);
    }
    // 64 times 4 characters plus "cz" makes 258, over the limit of 253, while each label has at
    // most 3. Only the rule on the total length can refuse it.
    std::string long_name;
    for (int i = 0; i < 64; ++i)
        long_name += "abc.";
    EXPECT_FALSE(http::tls::usable_server_name(long_name + "cz"));
}

TEST(Url, RedirectHopsKeepWhatWasGivenForTheFirstOrigin) {
    // From https://mail.example/x: each chain of hops, whether every hop is
    // taken, and whether the request is still at home after the last.
    struct Case {
        std::vector<const char*> hops;
        bool taken;
        bool home;
    } cases[] = {
        {{"https://MAIL.example:443/y"}, true, true},
        {{"https://mail.example:8443/y"}, true, false},
        {{"https://other.example/y"}, true, false},
        {{"http://mail.example/y"}, false, true},
        {{"http://127.0.0.1:8080/y"}, false, true},
        // Once away, never home again, not even back at the first origin.
        {{"https://other.example/y", "https://mail.example/z"}, true, false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        http::url::Hops hops(*http::url::parse("https://mail.example/x"));
        bool taken = true;
        // The && stops at the first refused hop, so later ones are not tried on a chain that is
        // already broken.
        for (const char* next : c.hops)
            taken = taken && hops.follow(*http::url::parse(next));
        EXPECT_EQ(taken, c.taken) << c.hops.back();
        EXPECT_EQ(hops.home(), c.home) << c.hops.back();
    }
    // Plain http on loopback may go to another port, or up to https.
    http::url::Hops local(*http::url::parse("http://127.0.0.1:1000/"));
    EXPECT_TRUE(local.follow(*http::url::parse("http://127.0.0.1:1001/")));
    // Another port on the same address is another origin, so the request has left home even though
    // the hop was allowed.
    EXPECT_FALSE(local.home());
    EXPECT_TRUE(local.follow(*http::url::parse("https://127.0.0.1:1002/")));
    // The rule against leaving https looks at where the request is now, not where it began: going
    // back to its own first address is refused as well.
    EXPECT_FALSE(local.follow(*http::url::parse("http://127.0.0.1:1000/")));
    // The refused hop has not moved it; it is still at the https address.
    EXPECT_EQ(local.here().port, 1002);
}

} // namespace

namespace {

// Covers both ends of streaming: pieces going to the receiver, and replies whose body must not go
// there.
TEST(HttpClient, StreamedBodiesComeInPiecesUntilTheReceiverStopsOrThePeerFallsSilent) {
    test_peer::Server server;
    server.on("GET", "/events", [](const Request&) {
        return Response::streamed(200, {{"content-type", "text/event-stream"}}, [](test_peer::BodyStream& out) {
            // The pieces are 50 ms apart, well within the stall limit of 300 ms, and the silence
            // of 10 s afterwards is far beyond it. A send or pause that reports false ends the
            // handler.
            for (int i = 0; i < 3; ++i)
                if (!out.send("piece " + std::to_string(i) + "\n") || !out.pause(50ms))
                    return;
            out.pause(10s); // then silence
        });
    });
    server.on("GET", "/refused", [](const Request&) { return Response::text(401, std::string(5000, 'x')); });
    http::Client client(nullptr);

    // Every piece reaches the receiver; the stall limit of the request ends
    // the silence after them.
    std::string got;
    int calls = 0;
    http::Request r = get(server.base_url() + "/events");
    r.stall = 300ms;
    // Returning true asks for more. The pieces are joined because the receiver may not count on
    // getting them cut the way the server sent them.
    r.on_chunk = [&](std::string_view piece) {
        got += piece;
        ++calls;
        return true;
    };
    auto reply = client.perform(r);
    ASSERT_TRUE(reply.ok()) << reply.error().text();
    EXPECT_EQ(reply->status, 200);
    ASSERT_TRUE(reply->body_error.has_value());
    EXPECT_EQ(reply->body_error->kind, http::Error::Stalled);
    EXPECT_EQ(got, "piece 0\npiece 1\npiece 2\n");
    // At least three, as the transport may split a piece further.
    EXPECT_GE(calls, 3);
    // What went to the receiver is not collected in the reply as well.
    EXPECT_TRUE(reply->body.empty());

    // A receiver that has what it wants ends the transfer without a failure.
    got.clear();
    // Returning false after the first piece stops the transfer, so the stall that ended the run
    // above does not come up, and no body_error is set.
    r.on_chunk = [&](std::string_view piece) {
        got += piece;
        return false;
    };
    reply = client.perform(r);
    ASSERT_TRUE(reply.ok()) << reply.error().text();
    EXPECT_FALSE(reply->body_error.has_value());
    EXPECT_EQ(got, "piece 0\n");

    // A refusal is collected as usual, within the limit on error bodies.
    http::Request refused = get(server.base_url() + "/refused");
    // A receiver is set here too, but a 401 body is gathered into the reply under
    // error_body_limit: 5000 bytes against 1000 gives TooLarge.
    refused.on_chunk = [](std::string_view) { return true; };
    refused.error_body_limit = 1000;
    reply = client.perform(refused);
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply->status, 401);
    ASSERT_TRUE(reply->body_error.has_value());
    EXPECT_EQ(reply->body_error->kind, http::Error::TooLarge);

    // A bound given for a streamed body refuses a longer announced one at
    // once, before anything reaches the receiver.
    server.on("GET", "/announced", [](const Request&) {
        // Announces 5000 bytes but has only one to send, so a client that ignored the announced
        // length would wait for the rest.
        Response big = Response::text(200, "x");
        big.headers.push_back({"content-length", "5000"});
        return big;
    });
    http::Request announced = get(server.base_url() + "/announced");
    announced.on_chunk = [&](std::string_view) {
        ADD_FAILURE() << "a piece of a refused body";
        return true;
    };
    announced.chunk_limit = 1000;
    // Set well above the 2 s allowed below, so a refusal that merely came from the stall limit
    // would be too late to pass.
    announced.stall = 5s;
    const auto asked = std::chrono::steady_clock::now();
    reply = client.perform(announced);
    test_peer::expect_within(std::chrono::steady_clock::now() - asked, 2s, "refusing an announced body too large, not left to stall");
    // The refusal may end the whole request or come as a body_error beside the reply; both count,
    // as long as the kind is TooLarge.
    const bool too_large = !reply.ok() ? reply.error().kind == http::Error::TooLarge
                                       : reply->body_error && reply->body_error->kind == http::Error::TooLarge;
    EXPECT_TRUE(too_large);
}

// The client's stall limit is 0, which switches it off, so the 200 ms for the head must end the
// wait. The kind is TimedOut, not Stalled.
TEST(HttpClient, AHeadThatComesTooLateEndsTheRequest) {
    test_peer::Server server;
    server.on("GET", "/never", [](const Request&) { return Response::never(); });
    http::Client client(nullptr, http::Limits{15'000ms, 0ms});
    http::Request r = get(server.base_url() + "/never");
    r.head_limit = 200ms;
    auto reply = client.perform(r);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().kind, http::Error::TimedOut);
}

// Another thread ends a request through its handle: one waiting for its
// head, one inside a streamed body, and one that has not started yet, which
// sends nothing. No limit would end them otherwise.
TEST(HttpClient, AnAbandonedRequestEndsAtOnce) {
    test_peer::Server server;
    server.on("GET", "/silent", [](const Request&) { return Response::never(); });
    Response half = Response::text(200, std::string(2000, 'x'));
    half.mode = Response::Mode::StallMidBody;
    server.on("GET", "/half", [half](const Request&) { return half; });
    http::Client client(nullptr, http::Limits{15'000ms, 0ms});
    for (const char* path : {"/silent", "/half"}) {
        http::Request r = get(server.base_url() + path);
        r.on_chunk = [](std::string_view) { return true; };
        r.abandon.emplace();
        // The thread takes its own copy of the handle. It waits for the request to reach the
        // server and then a little longer, so that the /half body has begun when the request is
        // abandoned.
        std::thread ender([abandon = *r.abandon, &server] {
            (void)server.wait_requests(1, 5s);
            std::this_thread::sleep_for(100ms);
            abandon.abandon();
        });
        auto reply = client.perform(r);
        // Joined before the checks: a failed ASSERT returns from the test, and destroying a thread
        // that is still joinable ends the program.
        ender.join();
        // Unlike a stall inside the body, being abandoned there fails the whole request instead of
        // leaving a reply with a body_error.
        ASSERT_FALSE(reply.ok()) << path;
        EXPECT_EQ(reply.error().text(), "abandoned") << path;
        // Without this the next round's wait would be satisfied by the request of this one, and
        // the check for no requests at the end could not hold.
        server.clear_requests();
    }
    http::Request late = get(server.base_url() + "/silent");
    late.abandon.emplace();
    // Abandoned before perform is called, so the handle has to remember it; a signal that only
    // reached a running request would be lost here.
    late.abandon->abandon();
    auto reply = client.perform(late);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().text(), "abandoned");
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
