// The authorised transport against a real loopback server.
#include <sys/resource.h>
#include "core_base/env.hpp"
#include <sys/stat.h>

#include <csignal>
#include "test_peer/rows.hpp"
#include "test_peer/deadline.hpp"
#include <fstream>
#include <thread>

#include "core_base/build.hpp"
#include "support.hpp"
#include "sevo_app/net/realtime.hpp"
#include "sevo_app/net/transport.hpp"
#include "http/tls_testing.hpp"
#include "jsonkit/write.hpp"
#include "test_peer/server.hpp"

namespace {

namespace net = sevo_app::net;
using test_peer::Request;
using test_peer::Response;

// gtest builds a new fixture object for each test, so routes, the request log and the connection
// count start empty every time. Tests that need another token, other limits or a second origin
// make their own Api or Server beside these.
class Transport : public ::testing::Test {
protected:
    // The result is thrown away on purpose: reading the warnings also empties them, which the
    // tests that expect exactly one warning after a request rely on. Without this call a warning
    // left by an earlier test would be counted in the next.
    void SetUp() override { support::warnings(); }
    // Declared before api, so it is destroyed after it: the client goes away while the server
    // still exists.
    test_peer::Server server;
    net::Api api{std::string("tok-1")};
    std::string url(const std::string& path) const { return server.base_url() + path; }
};

// Three calls through one Api, then the server's log is read back. The log is in order of arrival,
// so index 1 is the PUT and index 2 the POST.
TEST_F(Transport, SendsClientHeaderThenBearerTokenAndReusesTheConnection) {
    server.on("GET", "/a", [](const Request&) { return Response::json(200, "[1]"); });
    server.on("PUT", "/b", [](const Request& r) { return Response::json(200, r.body); });
    server.on("POST", "/c", [](const Request& r) { return Response::json(200, r.body); });

    EXPECT_EQ(net::get(api, url("/a")).value_or("failed"), "[1]");
    jsonkit::Object body{{"x", 1}, {"a", "č"}};
    EXPECT_EQ(net::put_json(api, url("/b"), body).value_or("failed"), "{\"x\":1,\"a\":\"č\"}");
    // An empty object still has a body, the two characters {}.
    EXPECT_EQ(net::post_json(api, url("/c"), jsonkit::Object{}).value_or("failed"), "{}");

    auto log = server.requests();
    // An ASSERT and not an EXPECT, because the lines below index into the log.
    ASSERT_EQ(log.size(), 3u);
    for (const auto& r : log) {
        // Collects the app's own headers in the order they came and passes over what HTTP itself
        // adds. Demanding exactly two also catches a header sent twice.
        std::vector<std::string> ours;
        for (const auto& h : r.headers)
            if (h.name == "x-core-client" || h.name == "authorization")
                ours.push_back(h.name);
        ASSERT_EQ(ours.size(), 2u);
        EXPECT_EQ(ours[0], "x-core-client");
        EXPECT_EQ(r.header("authorization").value_or(""), "Bearer tok-1");
        EXPECT_FALSE(r.header("x-core-client").value_or("").empty());
    }
    EXPECT_EQ(log[1].method, "PUT");
    EXPECT_EQ(log[2].header("content-type").value_or(""), "application/json; charset=utf-8");
    // One connection for three requests: the Api keeps it open between calls, across different
    // methods.
    EXPECT_EQ(server.connections(), 1u);
}

// Nothing is sent here. The builders return a plain Outgoing value, and its header list is
// compared whole, so a changed order fails just as a missing header does.
TEST(Authorized, IdentityFirstThenTheTokenThenTheCallersHeaders) {
    using Headers = std::vector<std::pair<std::string, std::string>>;
    const std::pair<std::string, std::string> client{"x-core-client",
                                                     core_base::build::current().client_header()};
    // An empty token and no token are different states. The empty one still produces an
    // authorization header, "Bearer " with nothing after it; only nullopt leaves the header out.
    // The space inside "tok 1" is carried unchanged.
    net::ApiClient signed_in{std::string("tok 1")}, empty_token{std::string()},
        anonymous{std::nullopt};
    const std::string u = "https://host/api/profile/photo";
    // Each row holds a request already built, so the builders run while the table is initialised
    // and the loop only compares. The nested calls show how headers pile up: the inner builder
    // puts in the identity and token, and each wrapper appends its header at the end.
    struct Case {
        const char* what;
        net::Outgoing built;
        const char* method;
        Headers want;
    } cases[] = {
        {"profile photo",
         net::with_jpeg_type(net::with_who_header(net::authorized_post(signed_in, u), "7")),
         "POST",
         {client,
          {"authorization", "Bearer tok 1"},
          {"x-sevo-who", "7"},
          {"content-type", "image/jpeg"}}},
        {"photo removal",
         net::with_who_header(net::authorized_delete(signed_in, u), "7"),
         "DELETE",
         {client, {"authorization", "Bearer tok 1"}, {"x-sevo-who", "7"}}},
        {"team picture without a token",
         net::with_jpeg_type(net::authorized_post(anonymous, u)),
         "POST",
         {client, {"content-type", "image/jpeg"}}},
        {"empty token",
         net::authorized_get(empty_token, u),
         "GET",
         {client, {"authorization", "Bearer "}}},
        {"no token", net::authorized_get(anonymous, u), "GET", {client}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(c.built.method, c.method) << c.what;
        EXPECT_EQ(c.built.url, u) << c.what;
        EXPECT_EQ(c.built.headers, c.want) << c.what;
        // Builders leave the body empty; whoever sends a picture fills it in afterwards.
        EXPECT_TRUE(c.built.body.empty()) << c.what;
    }

    // A copy to move from, since u is const and is needed again in the same comparison. An address
    // passed as an lvalue and one moved in must give equal requests.
    std::string owned = u;
    EXPECT_EQ(net::authorized_get(signed_in, u), net::authorized_get(signed_in, std::move(owned)));
}

// Two clients on two threads may ask for the identity at the same moment, and both must get the
// complete value.
TEST(Authorized, EveryThreadSendsTheSameIdentity) {
    net::ApiClient a{std::nullopt}, b{std::nullopt};
    std::string first, second;
    // Each thread writes only its own string, and both are joined before the strings are read, so
    // the test itself has no data race. With no token the identity is the sole header, hence
    // at(0).
    std::thread t1([&] { first = net::authorized_get(a, "http://h/").headers.at(0).second; });
    std::thread t2([&] { second = net::authorized_post(b, "http://h/").headers.at(0).second; });
    t1.join();
    t2.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, core_base::build::current().client_header());
    // The realtime handshake carries the very same value.
    auto live = net::live_headers("wss://h/ws", std::nullopt);
    // Without a token the handshake list has just the identity, so index 0 below is that header.
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].second, first);
}

TEST_F(Transport, WithoutATokenOnlyTheClientHeaderGoes) {
    net::Api anonymous{std::nullopt};
    server.on("GET", "/a", [](const Request&) { return Response::json(200, "{}"); });
    // Must hold before the log is read: at(0) would throw if no request had arrived.
    ASSERT_TRUE(net::get(anonymous, url("/a")).ok());
    auto r = server.requests().at(0);
    EXPECT_FALSE(r.header("authorization"));
    EXPECT_TRUE(r.header("x-core-client"));
}

// An error status reads as the program's own Czech words for it, whatever
// the server wrote (in English, say); the server's text goes to the journal.
TEST_F(Transport, StatusesBecomeTextsOrFailureTexts) {
    // The field text is the expected value when ok is true and the expected error when it is
    // false. In the row with a broken byte the literal is split after \xFF, because a following b
    // would be read as another hex digit. That lone byte becomes U+FFFD, so the three bytes sent
    // are read back as five.
    struct Case {
        Response answer;
        bool ok;
        std::string text;
        bool warned;
    } cases[] = {
        {Response::text(403, "  Nemáte přístup.\n"), false, "k tomu nemáte oprávnění", true},
        {Response::text(404, "No such file"), false, "na serveru to není", true},
        {Response::text(410, "Gone"), false, "na serveru to není", true},
        {Response::text(400, "bad request"), false, net::kRefused, true},
        {Response::text(409, "conflict"), false, net::kRefused, true},
        {Response::text(423, "the item is held"), false, "je to zamčené, teď to nejde změnit", true},
        {Response::text(429, "slow down"), false, "server je přetížený, zkuste to za chvíli", true},
        {Response::text(500, ""), false, "server má potíže, zkuste to za chvíli", true},
        {Response::json(500, "{\"error\":\"x\"}"), false, "server má potíže, zkuste to za chvíli",
         true},
        {Response::text(503, "Service Unavailable"), false, "server má potíže, zkuste to za chvíli",
         true},
        {Response::text(404, " \n "), false, "na serveru to není", true},
        {Response::text(200, ""), true, "", false},
        {Response::text(204, ""), true, "", false},
        {Response::text(200, "a\xFF"
                             "b"),
         true,
         "a\xEF\xBF\xBD"
         "b",
         false},
        {Response::text(413, "Příliš velké"), false, "na server je to příliš velké", true},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // Registering the same path again replaces the previous answer, so one route serves the
        // whole table. The answer is copied into the handler.
        server.on("GET", "/s", [answer = c.answer](const Request&) { return answer; });
        auto r = net::get(api, url("/s"));
        ASSERT_EQ(r.ok(), c.ok) << c.text;
        // Success and failure share one comparison, since error() is read only when there is no
        // value.
        EXPECT_EQ(r.ok() ? r.value() : r.error(), c.text);
        // Read after each request, so the count below belongs to this row alone. Plain successes
        // must leave the journal silent.
        auto w = support::warnings();
        if (c.warned) {
            ASSERT_EQ(w.size(), 1u) << c.text;
            EXPECT_EQ(w[0].message, "request refused");
            // The order of the fields is checked too: status first, the server's text second.
            EXPECT_EQ(w[0].fields.at(0).first, "status");
            EXPECT_EQ(w[0].fields.at(0).second, std::to_string(c.answer.status));
            // The server's own words, for whoever reads the journal.
            EXPECT_EQ(w[0].fields.at(1).first, "text");
        } else {
            EXPECT_TRUE(w.empty()) << c.text;
        }
    }
}

// Three ways a reply can go wrong, each with its own outcome: a body cut off, a length over the
// limit, and no reply at all. A port where nobody listens must then read the same as no reply.
TEST_F(Transport, BrokenBodiesAndDeadServers) {
    Response mid = Response::text(200, std::string(1000, 'x'));
    mid.mode = Response::Mode::CloseMidBody;
    server.on("GET", "/mid", [mid](const Request&) { return mid; });
    Response huge = Response::text(200, "x");
    // Only the declared length is too big; the body itself is one byte. The refusal therefore has
    // to come from the header, with no need to receive kTextLimit + 1 bytes.
    huge.headers.push_back({"content-length", std::to_string(net::kTextLimit + 1)});
    server.on("GET", "/huge", [huge](const Request&) { return huge; });
    Response dropped;
    dropped.mode = Response::Mode::Drop;
    server.on("GET", "/drop", [dropped](const Request&) { return dropped; });

    // A 2xx whose body broke off reads as an empty text (what decodes it
    // then finds nothing to read); one longer than the limit is refused for
    // its size, in words of its own.
    auto cut = net::get(api, url("/mid"));
    ASSERT_TRUE(cut.ok()) << cut.error();
    EXPECT_EQ(cut.value(), "");
    EXPECT_TRUE(support::warnings().empty());
    auto huge_reply = net::get(api, url("/huge"));
    ASSERT_FALSE(huge_reply.ok());
    EXPECT_EQ(huge_reply.error(), net::kTooLarge);
    // Taking the warnings here also clears them, so the list read after the dropped request does
    // not contain this one.
    auto too_large = support::warnings();
    ASSERT_EQ(too_large.size(), 1u);
    EXPECT_EQ(too_large[0].message, "reply refused for its size");
    // No reply at all: the server does not answer.
    auto r = net::get(api, url("/drop"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), net::kNoAnswer);
    auto w = support::warnings();
    // Only the last warning is checked and the number is left open. The check for a non-empty list
    // has to come first, because back() on an empty vector is undefined.
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.back().message, "request failed");

    // The port number outlives the server that held it. The server is gone at the end of the inner
    // block, so the connection below meets a closed port.
    std::uint16_t closed_port;
    {
        test_peer::Server gone;
        closed_port = gone.port();
    }
    auto refused = net::get(api, "http://127.0.0.1:" + std::to_string(closed_port) + "/x");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), net::kNoAnswer);
}

TEST_F(Transport, ASilentServerIsLeftAfterTheStallLimit) {
    // Limits of two seconds and one second replace the defaults, so that the test ends quickly.
    // The bound of five seconds checked below leaves room above both for a slow machine.
    net::Api quick{std::string("t"),
                   net::Limits{std::chrono::milliseconds(2000), std::chrono::milliseconds(1000)}};
    server.on("GET", "/silent", [](const Request&) { return Response::never(); });
    // The steady clock is not moved by changes of the system time, so the measured span is the
    // real wait.
    auto started = std::chrono::steady_clock::now();
    auto r = net::get(quick, url("/silent"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), net::kNoAnswer);
    test_peer::expect_within(std::chrono::steady_clock::now() - started, std::chrono::seconds(5), "leaving a silent server");
}

TEST_F(Transport, RedirectsStopAtTenAndKeepTheTokenAtHome) {
    // A countdown: /r/10 redirects to /r/9 and so on until /r/0 answers. This handler is the
    // fallback, and routes set with on() go before it; /away must not get here, since "ay" is not
    // a number and stoi would throw.
    server.otherwise([&](const Request& r) {
        int n = std::stoi(r.path.substr(3)); // "/r/N"
        if (n == 0)
            return Response::json(200, "\"home\"");
        return Response::redirect(302, "/r/" + std::to_string(n - 1));
    });
    // Ten redirects are still followed, eleven requests in all.
    EXPECT_EQ(net::get(api, url("/r/10")).value_or("failed"), "\"home\"");
    // The first chain left its requests in the log, and the count below is for the second one
    // only.
    server.clear_requests();
    auto eleven = net::get(api, url("/r/11"));
    ASSERT_FALSE(eleven.ok());
    EXPECT_EQ(eleven.error(), net::kNoAnswer);
    // From /r/11 down to /r/1 there are eleven requests and ten followed redirects. The eleventh
    // redirect, to /r/0, is not followed, and the call fails as if nothing had answered.
    EXPECT_EQ(server.requests().size(), 11u);

    // The same host on another port is another origin, which is enough to make the transport drop
    // its headers.
    test_peer::Server other;
    other.on("GET", "/there", [](const Request&) { return Response::json(200, "1"); });
    server.on("GET", "/away",
              [&](const Request&) { return Response::redirect(302, other.base_url() + "/there"); });
    server.on("GET", "/ftp",
              [](const Request&) { return Response::redirect(302, "ftp://127.0.0.1/x"); });
    server.on("GET", "/file",
              [](const Request&) { return Response::redirect(302, "file:///etc/passwd"); });
    EXPECT_EQ(net::get(api, url("/away")).value_or("failed"), "1");
    auto seen = other.requests().at(0);
    EXPECT_FALSE(seen.header("authorization")) << "the token left its origin";
    EXPECT_FALSE(seen.header("x-core-client"));
    // A redirect may lead only to a scheme the transport speaks. Following the second one would
    // turn a server's reply into a read of a local file.
    EXPECT_FALSE(net::get(api, url("/ftp")).ok());
    EXPECT_FALSE(net::get(api, url("/file")).ok());

    // A 303 changes the POST into a GET. The target is on the same origin, so the token goes
    // along, unlike in the case above.
    server.on("POST", "/post", [](const Request&) { return Response::redirect(303, "/r/0"); });
    server.clear_requests();
    EXPECT_TRUE(net::post_json(api, url("/post"), jsonkit::Object{}).ok());
    auto log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].method, "GET");
    EXPECT_EQ(log[1].header("authorization").value_or(""), "Bearer tok-1");
}

// Another origin (another port on loopback) gets no header of the app's and
// no body: a 307 or 308 that would carry a post's text there is refused, one
// that turns the request into a GET is followed bare, as a GET is.
TEST_F(Transport, ARedirectElsewhereCarriesNothingOfTheRequest) {
    test_peer::Server other;
    other.otherwise([](const Request&) { return Response::json(200, "\"there\""); });
    // The path names the status to answer with: /307 gives a 307 that points at the other server.
    server.otherwise([&](const Request& r) {
        return Response::redirect(std::stoi(r.path.substr(1)), other.base_url() + "/landed");
    });
    const jsonkit::Object post{{"body", "tajný text příspěvku"}};
    // A null method marks the rows where the other origin must see no request at all. 307 and 308
    // keep the method and body, so they cannot be followed without handing over the post; the
    // other three become a GET.
    struct Case {
        int status;
        const char* method; // what the other origin sees; none when refused
    } cases[] = {{307, nullptr}, {308, nullptr}, {301, "GET"}, {302, "GET"}, {303, "GET"}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // Cleared for each row, so that the counts of zero and one below concern this redirect
        // only.
        other.clear_requests();
        auto r = net::post_json(api, url("/" + std::to_string(c.status)), post);
        if (!c.method) {
            EXPECT_EQ(r.error(), net::kNoAnswer) << c.status;
            EXPECT_TRUE(other.requests().empty()) << c.status;
            continue;
        }
        EXPECT_EQ(r.value_or("failed"), "\"there\"") << c.status;
        ASSERT_EQ(other.requests().size(), 1u) << c.status;
        const auto seen = other.requests()[0];
        EXPECT_EQ(seen.method, c.method);
        EXPECT_TRUE(seen.body.empty()) << c.status;
        // The content type is on the list as well: it described a body that no longer goes along.
        for (const char* ours : {"authorization", "x-core-client", "content-type"})
            EXPECT_FALSE(seen.header(ours)) << c.status << " " << ours;
    }
    // The upload of a picture, with its own headers, the same way.
    other.clear_requests();
    // Built by hand and given to send() directly, because the JSON helpers would not add the
    // x-sevo-who header that has to be dropped on the way.
    net::Outgoing photo = net::with_jpeg_type(
        net::with_who_header(net::authorized_post(api, url("/303")), "jana"));
    photo.body = "\xFF\xD8 jpeg";
    ASSERT_TRUE(net::send(api, std::move(photo), net::kTextLimit).ok());
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_FALSE(other.requests()[0].header("x-sevo-who"));
    EXPECT_TRUE(other.requests()[0].body.empty());

    // The same redirects within the origin keep the request whole.
    server.on("POST", "/home", [](const Request&) { return Response::redirect(307, "/echo"); });
    server.on("POST", "/echo", [](const Request& r) { return Response::json(200, r.body); });
    server.clear_requests();
    // The second route echoes what it got, so equality with the serialised post proves that the
    // body was sent again in full after the 307.
    EXPECT_EQ(net::post_json(api, url("/home"), post).value_or("failed"),
              jsonkit::to_string(jsonkit::Value(post)));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].header("authorization").value_or(""), "Bearer tok-1");
    EXPECT_TRUE(server.requests()[1].header("x-core-client"));
}

// A line break in the token would end the authorization header early and let the rest pass as a
// header of its own. CRLF, a bare LF and a bare CR are each tried, since parsers differ in which
// they accept as the end of a line.
TEST_F(Transport, UnsafeCredentialsAreNeverSent) {
    server.on("GET", "/a", [](const Request&) { return Response::json(200, "1"); });
    for (const char* bad : {"a\r\nx-evil: 1", "a\nb", "a\rb"}) {
        net::Api broken{std::string(bad)};
        auto r = net::get(broken, url("/a"));
        ASSERT_FALSE(r.ok()) << bad;
    }
    // The request must fail before it reaches the server; an error reported after sending would be
    // too late.
    EXPECT_TRUE(server.requests().empty());
    // A bearer token over plain http goes only to loopback; the check comes
    // before any connection, so no network is touched here.
    auto r = net::get(api, "http://sevo.example.invalid/api/me");
    ASSERT_FALSE(r.ok());
    auto w = support::warnings();
    ASSERT_FALSE(w.empty());
    // The reason stands in the first field of the last warning. Looking for "plain http" tells
    // this refusal from a failed name lookup, which would also make the call fail.
    EXPECT_NE(w.back().fields.at(0).second.find("plain http"), std::string::npos);
}

// Three servers that differ only in their certificate: one issued by the trusted CA for the right
// name, one self-signed, and one issued by the same CA for another name. Only the first may be
// talked to, so both the chain and the name have to be checked.
TEST(TransportTls, TrustsTheSystemStoreAndNothingElse) {
    auto ca = test_peer::TestCa::make();
    ::http::tls::testing::trust_for_tests(ca.cert_pem);
    // Issued for the name and for the loopback address, so it matches whichever of the two
    // base_url() uses.
    test_peer::Server trusted({ca.issue({"localhost", "127.0.0.1"})});
    test_peer::Server stranger({test_peer::self_signed({"localhost"})});
    test_peer::Server misnamed({ca.issue({"elsewhere.test"})});
    for (auto* s : {&trusted, &stranger, &misnamed})
        s->on("GET", "/a", [](const Request&) { return Response::json(200, "\"ok\""); });
    net::Api api{std::string("t")};
    EXPECT_EQ(net::get(api, trusted.base_url() + "/a").value_or("failed"), "\"ok\"");
    EXPECT_EQ(net::get(api, stranger.base_url() + "/a").error(), net::kNoAnswer);
    EXPECT_EQ(net::get(api, misnamed.base_url() + "/a").error(), net::kNoAnswer);
    // The handshake fails before any HTTP is written, so the bearer token does not reach either of
    // these servers.
    EXPECT_TRUE(stranger.requests().empty());
    EXPECT_TRUE(misnamed.requests().empty());
    ::http::tls::testing::trust_for_tests("");
}

// The encoder works on bytes, not characters: č is C4 8D in UTF-8 and becomes %C4%8D. Hex digits
// are upper case, a space is %20 and not a plus, and the slash is encoded too, so a value cannot
// add a path segment.
TEST(Encode, PercentEncodesEveryByteButTheUnreserved) {
    EXPECT_EQ(net::encode("a b/\xC4\x8D~"), "a%20b%2F%C4%8D~");
    EXPECT_EQ(net::encode(""), "");
    EXPECT_EQ(net::encode("jan novák&q=1"), "jan%20nov%C3%A1k%26q%3D1");
}

// Only what follows the last dot counts, so archive.tar.gz is looked up as gz and gets the general
// type. A name without a dot is looked up whole, which is why "png" is an image while "README"
// falls through to the default.
TEST(ContentType, ByTheLastExtensionInLowerCase) {
    struct Case {
        const char* name;
        const char* type;
    } cases[] = {
        {"Foto.JPG", "image/jpeg"},
        {"notes.MD", "text/plain; charset=utf-8"},
        {"archive.tar.gz", "application/octet-stream"},
        {"png", "image/png"},
        {"README", "application/octet-stream"},
        {"data.csv", "text/csv; charset=utf-8"},
        {"x.svg", "image/svg+xml"},
        {"a.json", "application/json"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // EXPECT_STREQ compares the characters; EXPECT_EQ on C strings would compare the pointers.
        EXPECT_STREQ(net::content_type_for(c.name), c.type) << c.name;
    }
}

// Numbering begins at 2 and takes the first free number: report.pdf and report (2).pdf exist, so
// the answer is report (3).pdf. The number goes before the last extension, and as .profile is all
// extension, it becomes " (2).profile".
TEST(FreeFileName, NumbersTakenNamesAndStaysInTheFolder) {
    support::TempHome home;
    auto dir = home.path();
    for (const char* taken : {"report.pdf", "report (2).pdf", "LICENSE", ".profile"})
        std::ofstream(dir / taken) << "x";
    // The last rows are about names that point outside the folder. Only the final component is
    // kept, so ../../etc/passwd gives passwd; where that leaves nothing usable, as with a/.. or an
    // empty name, the result is "soubor".
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"report.pdf", "report (3).pdf"},
        {"LICENSE", "LICENSE (2)"},
        {".profile", " (2).profile"},
        {"new.txt", "new.txt"},
        {"../../etc/passwd", "passwd"},
        {"a/..", "soubor"},
        {"", "soubor"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(net::free_file_name(dir, c.in), c.out) << c.in;
    }
}

TEST(DownloadsFolder, HomeDownloadsWhenItExistsElseAPrivateTemporaryOne) {
    test_peer::TempDir tmp;
    // Points the temporary folder at one this test owns and takes away the XDG settings, so the
    // machine's own configuration cannot decide the result.
    test_peer::EnvGuard env{{"TMPDIR", tmp.path().string()},
                            {"XDG_DOWNLOAD_DIR", std::nullopt},
                            {"XDG_CONFIG_HOME", std::nullopt}};
    support::TempHome home;
    auto fallback = net::downloads_folder();
    EXPECT_EQ(fallback.parent_path(), tmp.path());
    // Mode 0700: the folder for temporary files is commonly shared between users, and downloads
    // must not be readable by the others.
    EXPECT_EQ(std::filesystem::status(fallback).permissions(), std::filesystem::perms::owner_all);
    std::filesystem::create_directory(home.path() / "Downloads");
    // The folder is looked for again on each call, so a Downloads made while the program runs is
    // used at once.
    EXPECT_EQ(net::downloads_folder(), home.path() / "Downloads");
    core_base::env::unset("HOME");
    EXPECT_EQ(net::downloads_folder(), fallback);
}

TEST_F(Transport, DownloadsIntoAFreeNameAndRefusesOversizedFiles) {
    support::TempHome home;
    auto downloads = home.path() / "Downloads";
    std::filesystem::create_directory(downloads);
    // Takes the plain name, so the download has to go to "zprava (2).pdf" instead of overwriting
    // it.
    std::ofstream(downloads / "zprava.pdf") << "old";
    server.on("GET", "/api/files/-7",
              [](const Request&) { return Response::text(200, std::string("PDF\x00\xFF", 5)); });
    Response huge = Response::text(200, "x");
    // As with texts, only the declared length is over the limit; the body is one byte.
    huge.headers.push_back({"content-length", std::to_string(net::kDownloadLimit + 1)});
    server.on("GET", "/api/files/8", [huge](const Request&) { return huge; });
    server.on("GET", "/api/files/9",
              [](const Request&) { return Response::text(404, "No such file"); });

    // A negative id is valid and goes into the path with its sign, /api/files/-7.
    auto saved = net::download(api, server.base_url(), -7, "zprava.pdf");
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(*saved, (downloads / "zprava (2).pdf").string());
    std::ifstream in(*saved, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    // The length 5 is given because the literal contains a zero byte, at which a plain C string
    // would end after "PDF". The bytes must match exactly: a download is not repaired into valid
    // UTF-8 the way a text reply is.
    EXPECT_EQ(content, std::string("PDF\x00\xFF", 5));

    // Unlike net::get, which has words of its own for a reply that is too large, a download over
    // its limit reads as no answer.
    EXPECT_EQ(net::download(api, server.base_url(), 8, "big.bin").error(), net::kNoAnswer);
    EXPECT_FALSE(std::filesystem::exists(downloads / "big.bin"));
    // A 404 also has its own wording here, which names the file, where other requests get the
    // general "na serveru to není".
    EXPECT_EQ(net::download(api, server.base_url(), 9, "x").error(), "soubor na serveru není");
}

// File `file` downloaded on a file system with `room` bytes to spare, for
// this process alone.
core_base::Result<std::string, std::string> download_with_room(net::Api& api, const std::string& base,
                                                               std::int64_t file, rlim_t room) {
    // RLIMIT_FSIZE caps the size a file can be written to. It stands in for a full disk and holds
    // for all threads of the process, the test server's included, so it must be in force only
    // around the download.
    rlimit before{};
    if (::getrlimit(RLIMIT_FSIZE, &before) != 0)
        return core_base::err(std::string("no file size limit to set"));
    // Only the soft limit is lowered. The hard limit stays, which is what lets an unprivileged
    // process raise the soft one again afterwards.
    rlimit small = before;
    small.rlim_cur = room;
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with EFBIG, an ordinary error for the code being tested. This has to
    // be in place before the limit drops.
    auto* was = std::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
        return core_base::err(std::string("no file size limit to set"));
    auto saved = net::download(api, base, file, "velky.bin");
    ::setrlimit(RLIMIT_FSIZE, &before);
    // Put back last, once the old limit is in force again, so no write can meet the low limit with
    // the default action.
    std::signal(SIGXFSZ, was);
    return saved;
}

// Nothing goes to disk before the whole body is in: a transfer that breaks
// on a disk with room for less than it sent reports the broken transfer, not
// a disk that filled while the bytes came.
TEST_F(Transport, ADownloadCutShortWritesNothingWhereverItWouldHaveGone) {
    support::TempHome home;
    auto downloads = home.path() / "Downloads";
    std::filesystem::create_directory(downloads);
    // A body of 2 MiB against room for 512 KiB. If bytes were written as they came, the limit
    // could be hit before the break and the error would be about saving.
    Response cut = Response::text(200, std::string(2 << 20, 'x'));
    cut.mode = Response::Mode::CloseMidBody;
    server.on("GET", "/api/files/3", [cut](const Request&) { return cut; });

    auto saved = download_with_room(api, server.base_url(), 3, 512 << 10);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), net::kNoAnswer);
    // Neither a partial file nor an empty one under the final name may remain.
    EXPECT_TRUE(std::filesystem::is_empty(downloads));
}

// A user without a downloads folder: a file that cannot be written leaves
// no empty stand-in folder in the temporary folder.
TEST_F(Transport, AFailedSaveLeavesNoTemporaryFolder) {
    support::TempHome home;
    test_peer::TempDir tmp;
    test_peer::EnvGuard env{{"TMPDIR", tmp.path().string()},
                            {"XDG_DOWNLOAD_DIR", std::nullopt},
                            {"XDG_CONFIG_HOME", std::nullopt}};
    // 64 KiB arrive whole, but the caller leaves room for 1 KiB, so it is the saving that fails
    // and not the transfer.
    server.on("GET", "/api/files/3",
              [](const Request&) { return Response::text(200, std::string(64 << 10, 'x')); });
    auto saved = download_with_room(api, server.base_url(), 3, 1 << 10);
    ASSERT_FALSE(saved.ok());
    // rfind with position 0 is a test for a prefix. What follows the prefix is left unchecked and
    // only printed on failure.
    EXPECT_EQ(saved.error().rfind("nelze uložit: ", 0), 0u) << saved.error();
    // Anything found is a failure, a folder as much as a file; in an empty folder the loop body
    // does not run.
    for (const auto& left : std::filesystem::recursive_directory_iterator(tmp.path()))
        ADD_FAILURE() << "left behind: " << left.path();
    // A file that comes is saved there, in a folder made again.
    server.on("GET", "/api/files/4", [](const Request&) { return Response::text(200, "ok"); });
    auto kept = net::download(api, server.base_url(), 4, "maly.txt");
    ASSERT_TRUE(kept.ok()) << kept.error();
    // The file lies in a folder of its own directly under the temporary one, hence two steps up.
    // The folder removed after the failure must not be handed out again as if it still existed.
    EXPECT_EQ(std::filesystem::path(*kept).parent_path().parent_path(), tmp.path());
}

TEST_F(Transport, UploadsWithEncodedHeadersAndTheSizeLimit) {
    support::TempHome home;
    server.on("POST", "/api/threads/5/attach",
              [](const Request&) { return Response::text(200, ""); });
    server.on("POST", "/api/threads/6/attach",
              [](const Request&) { return Response::text(413, ""); });
    // A space and an upper-case extension in one name: the space must be encoded in the header,
    // and the type must still be found as image/jpeg.
    auto photo = home.path() / "Foto dne.JPG";
    std::ofstream(photo, std::ios::binary) << "jpeg-bytes";

    auto r = net::upload_file(api, server.base_url(), "jan novák", 5, photo, "Ahoj, světe");
    ASSERT_TRUE(r.ok()) << r.error();
    auto sent = server.requests().back();
    EXPECT_EQ(sent.body, "jpeg-bytes");
    // Header values are percent-encoded because the names and the message can hold characters
    // outside ASCII. In the message below, ě is C4 9B, so světe becomes sv%C4%9Bte.
    EXPECT_EQ(sent.header("x-sevo-who").value_or(""), "jan%20nov%C3%A1k");
    EXPECT_EQ(sent.header("x-sevo-name").value_or(""), "Foto%20dne.JPG");
    EXPECT_EQ(sent.header("x-sevo-body").value_or(""), "Ahoj%2C%20sv%C4%9Bte");
    EXPECT_EQ(sent.header("content-type").value_or(""), "image/jpeg");

    // The server refusing the file is not a success.
    auto refused = net::upload_file(api, server.base_url(), "u", 6, photo, "");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "na server je to příliš velké");

    auto missing = net::upload_file(api, server.base_url(), "u", 5, home.path() / "none", "");
    ASSERT_FALSE(missing.ok());
    // Only the prefix is compared, as the rest of the message is not fixed by this test.
    EXPECT_EQ(missing.error().rfind("nelze číst soubor: ", 0), 0u);
    // A FIFO is not waited on (its open would block until a writer came),
    // nor is a folder read.
    const auto fifo = home.path() / "roura";
    // Made with no writer on the other end, so an ordinary blocking open for reading would hang
    // the test here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& odd : {fifo, home.path()}) {
        auto refused_kind = net::upload_file(api, server.base_url(), "u", 5, odd, "");
        ASSERT_FALSE(refused_kind.ok()) << odd;
        EXPECT_EQ(refused_kind.error().rfind("nelze číst soubor: ", 0), 0u) << odd;
    }

    auto big = home.path() / "big.bin";
    // The comma expression first creates the file through a temporary stream and then yields its
    // path. resize_file extends it to exactly the limit without the test having to write the
    // bytes, and a file of that size is still accepted.
    std::filesystem::resize_file((std::ofstream(big), big), net::kUploadLimit);
    server.clear_requests();
    EXPECT_TRUE(net::upload_file(api, server.base_url(), "u", 5, big, "").ok());
    EXPECT_EQ(server.requests().at(0).body.size(), net::kUploadLimit);
    // One byte more is refused, which fixes the limit as the largest size allowed.
    std::filesystem::resize_file(big, net::kUploadLimit + 1);
    auto over = net::upload_file(api, server.base_url(), "u", 5, big, "");
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "soubor je větší než 32 MB");
    // Still only the upload from before: the file that is too large is turned down before a
    // request is made.
    EXPECT_EQ(server.requests().size(), 1u);
}

// The attach POST answered with a redirect to a page that answers 200: the
// file was never accepted, so the upload fails and nothing else is sent.
TEST_F(Transport, AnUploadAnsweredWithARedirectFails) {
    support::TempHome home;
    server.on("POST", "/api/threads/5/attach",
              [](const Request&) { return Response::redirect(302, "/ok"); });
    server.on("POST", "/api/threads/6/attach",
              [](const Request&) { return Response::redirect(307, "/ok"); });
    // Answers any method, so either redirect would end in a 200 if it were followed, and a wrongly
    // reported success would show.
    server.on("*", "/ok", [](const Request&) { return Response::text(200, ""); });
    auto file = home.path() / "a.txt";
    std::ofstream(file, std::ios::binary) << "bytes";
    // Thread 5 answers 302, which would turn the POST into a GET, and thread 6 answers 307, which
    // would repeat it with its body. Neither may be followed.
    for (std::int64_t thread : {5, 6}) {
        server.clear_requests();
        auto r = net::upload_file(api, server.base_url(), "u", thread, file, "");
        EXPECT_FALSE(r.ok()) << thread;
        ASSERT_EQ(server.requests().size(), 1u) << thread;
        EXPECT_EQ(server.requests()[0].method, "POST");
    }
}

TEST_F(Transport, AddressesWithLineBreaksOrSpacesAreNeverSent) {
    server.otherwise([](const Request&) { return Response::json(200, "1"); });
    // The first address smuggles in a complete header line, the second uses a bare LF, and the
    // third has only a space, which would end the target early in the request line.
    for (const std::string& bad : {
             url("/x HTTP/1.1\r\nauthorization: Bearer injected\r\nfoo: bar"),
             url("/x\nfoo: bar"),
             url("/x y"),
         }) {
        auto r = net::get(api, bad);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), net::kNoAnswer);
    }
    // No connection was even opened, so the address is checked before the transport dials.
    EXPECT_EQ(server.connections(), 0u);
}

} // namespace

namespace {

// A 403 counts as a policy refusal only when its JSON has a "policy" that is a string. Without
// one, or with a number there, it is an ordinary failure with the words for its status.
TEST(PostChecked, PolicyRefusalsCarryTheirReasons) {
    test_peer::Server server;
    net::Api api{std::string("t")};
    struct Case {
        test_peer::Response answer;
        net::CheckedReply::Kind kind;
        // text holds the reply when accepted and the error when failed, and is empty for a
        // refusal, which fills policy and why instead. The reason comes from "why", or from
        // "message" when "why" is absent, and stays empty when neither is given.
        std::string text, policy, why;
    } cases[] = {
        {test_peer::Response::json(200, "{\"id\":1}"), net::CheckedReply::Kind::Accepted,
         "{\"id\":1}", "", ""},
        {test_peer::Response::json(403, "{\"policy\":\"DLP\",\"why\":\"Číslo karty\"}"),
         net::CheckedReply::Kind::Refused, "", "DLP", "Číslo karty"},
        {test_peer::Response::json(403, "{\"policy\":\"DLP\"}"), net::CheckedReply::Kind::Refused,
         "", "DLP", ""},
        {test_peer::Response::json(403, "{\"policy\":\"DLP\",\"message\":\"Jen uvnitř firmy\"}"),
         net::CheckedReply::Kind::Refused, "", "DLP", "Jen uvnitř firmy"},
        {test_peer::Response::text(409, "the space is archived"), net::CheckedReply::Kind::Failed,
         net::kRefused, "", ""},
        {test_peer::Response::json(403, "{\"why\":\"x\"}"), net::CheckedReply::Kind::Failed,
         "k tomu nemáte oprávnění", "", ""},
        {test_peer::Response::json(400, "{\"policy\":5}"), net::CheckedReply::Kind::Failed,
         net::kRefused, "", ""},
        {test_peer::Response::text(500, " Maintenance \n"), net::CheckedReply::Kind::Failed,
         "server má potíže, zkuste to za chvíli", "", ""},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // One path serves all rows; registering it again puts the new row's answer in place of the
        // last.
        server.on("POST", "/p", [answer = c.answer](const test_peer::Request&) { return answer; });
        auto r = net::post_checked(api, server.base_url() + "/p", jsonkit::Object{{"body", "x"}});
        EXPECT_EQ(r.kind, c.kind) << c.answer.body;
        EXPECT_EQ(r.text, c.text) << c.answer.body;
        EXPECT_EQ(r.policy, c.policy);
        EXPECT_EQ(r.why, c.why);
    }
    // What was posted is the same in each row, so checking the last request is enough to see that
    // the object went out as JSON.
    EXPECT_EQ(server.requests().back().body, "{\"body\":\"x\"}");
}

} // namespace
