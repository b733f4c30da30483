#include <arpa/inet.h>
#include "core_base/system_error.hpp"
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "core_base/text.hpp"
#include "core_clients/native.hpp"
#include "core_clients/percent.hpp"
#include "test_peer/support.hpp"

namespace {

using core_clients::native::Error;

TEST(PercentEncode, KeepsUnreservedAndEscapesTheRestByte) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a b/\xC4\x8D~", "a%20b%2F%C4%8D~"},
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"&?=+", "%26%3F%3D%2B"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(core_clients::percent_encode(c.in), c.out) << c.in;
    }
}

TEST(Unescape, DecodesQueryValues) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a+b%2Fc", "a b/c"},    {"100%", "100%"}, {"%zz1", "%zz1"},  {"%C4%8D", "\xC4\x8D"},
        {"%FF", "\xEF\xBF\xBD"}, {"%4", "%4"},     {"%+5x", "\x05x"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(core_clients::native::unescape(c.in), c.out) << c.in;
    }
}

TEST(ServerAddress, NormalisedOrRefused) {
    struct Case {
        const char* typed;
        const char* want; // nullptr: refused
    } cases[] = {
        {"  host/ \t", "https://host"},
        {"http://host//", "http://host"},
        {"https://host/sub/", "https://host/sub"},
        {"host:8080", "https://host:8080"},
        {"https://host:9443/a/b?x=1", "https://host:9443/a/b?x=1"},
        {"\xE2\x80\x83host\xC2\xA0", "https://host"}, // Unicode spaces around
        {"HTTPS://host", "https://HTTPS://host"},     // only lower-case schemes count
        {"ftp://host", "https://ftp://host"},
        {"ho st", nullptr},
        {"host\xE3\x80\x80x", nullptr}, // an ideographic space inside
        {"ho\xE2\x80\x87st", nullptr},   // a figure space inside
        {"ho\xE2\x81\x9Fst", nullptr},   // a medium mathematical space inside
        {"", nullptr},
        {" \n\t ", nullptr},
        {"https://", nullptr},
        {"http:///", nullptr},
        {"https:///x", nullptr},
        {"/", nullptr},
        {"//host", nullptr},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto got = core_clients::native::address(c.typed);
        if (c.want) {
            EXPECT_EQ(got.value_or("(refused)"), c.want) << c.typed;
        } else {
            EXPECT_FALSE(got) << c.typed << " gave " << got.value_or("");
        }
    }
}

TEST(Utf8Lossy, ReplacesEachInvalidSequence) {
    EXPECT_EQ(core_base::text::utf8_lossy("ok \xC4\x8D"), "ok \xC4\x8D");
    EXPECT_EQ(core_base::text::utf8_lossy("a\xFF"
                                          "b"),
              "a\xEF\xBF\xBD"
              "b");
    // A truncated three-byte sequence is one replacement, then the next byte.
    EXPECT_EQ(core_base::text::utf8_lossy("\xE2\x82"
                                          "A"),
              "\xEF\xBF\xBD"
              "A");
    EXPECT_EQ(core_base::text::utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Random, FortyThreeUrlSafeCharactersEachTimeNew) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        std::string r = core_clients::native::random();
        ASSERT_EQ(r.size(), 43u);
        EXPECT_EQ(
            r.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 20u);
}

TEST(Unreachable, LooksForCertificateMarksCaseSensitively) {
    using K = Error::Kind;
    EXPECT_EQ(core_clients::native::unreachable("SSL certificate problem: self-signed").kind,
              K::Certificate);
    EXPECT_EQ(core_clients::native::unreachable("invalid peer Certificate: UnknownIssuer").kind,
              K::Certificate);
    EXPECT_EQ(core_clients::native::unreachable("CERTIFICATE expired").kind, K::Unreachable);
    EXPECT_EQ(core_clients::native::unreachable("Connection refused").kind, K::Unreachable);
}

TEST(OpenBrowser, StartsTheChosenProgramOnlyForWebAddresses) {
    test_peer::TempDir dir("sevo-browser");
    std::string out = (dir.path() / "seen").string();
    std::string script =
        dir.file("browser", "#!/bin/sh\nprintf '%s' \"$1\" > " + out + "\n").string();
    ::chmod(script.c_str(), 0755);
    test_peer::EnvGuard env;
    env.set("CORE_BROWSER", script);

    auto seen = [&] {
        std::string got;
        for (int i = 0; i < 200 && got.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (FILE* r = std::fopen(out.c_str(), "r")) {
                char buf[256] = {};
                std::fread(buf, 1, sizeof buf - 1, r);
                std::fclose(r);
                got = buf;
            }
        }
        std::filesystem::remove(out);
        return got;
    };
    EXPECT_TRUE(core_clients::native::open_browser("https://idp.example/auth?x=1").ok());
    EXPECT_EQ(seen(), "https://idp.example/auth?x=1");

    // A choice that is not UTF-8 text names no program: the system's opener
    // (here a stand-in first on the search path) takes its place.
    std::filesystem::create_symlink(script, dir.path() / "xdg-open");
    env.set("PATH", dir.path().string() + ":" + std::getenv("PATH"));
    env.set("CORE_BROWSER", "\xFF" + script);
    EXPECT_TRUE(core_clients::native::open_browser("https://idp.example/b").ok());
    EXPECT_EQ(seen(), "https://idp.example/b");
    env.set("CORE_BROWSER", script);

    for (const char* bad : {"-x https://a", "file:///etc/passwd", "javascript:alert(1)"}) {
        auto r = core_clients::native::open_browser(bad);
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_EQ(r.error().kind, Error::Kind::NoBrowser);
    }
    env.set("CORE_BROWSER", "/nonexistent/browser");
    auto missing = core_clients::native::open_browser("https://a");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, Error::Kind::NoBrowser);
    EXPECT_EQ(missing.error().text, "");
    // A program that starts and fails at once did not open the page either.
    env.set("CORE_BROWSER", "/bin/false");
    auto failing = core_clients::native::open_browser("https://a");
    ASSERT_FALSE(failing.ok());
    EXPECT_EQ(failing.error().kind, Error::Kind::NoBrowser);
}

// The redirect receiver, driven by a real client socket.
class Receiver : public ::testing::Test {
protected:
    static std::string visit(std::uint16_t port, const std::string& raw, bool send = true) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return "connect failed";
        if (send)
            ::send(fd, raw.data(), raw.size(), 0);
        else
            ::shutdown(fd, SHUT_WR);
        std::string out;
        char buf[1024];
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
            out.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
        return out;
    }
    static std::string get(const std::string& target) {
        return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
    }

    core_clients::native::WaitLimits fast{std::chrono::milliseconds(5000),
                                          std::chrono::milliseconds(200),
                                          std::chrono::milliseconds(20)};
    std::atomic<bool> cancel{false};
};

TEST_F(Receiver, AnswersEveryRequestAndEndsOnTheMatchingRedirect) {
    auto l = core_clients::native::listen();
    ASSERT_TRUE(l.ok());
    auto port = l->port();
    auto waiting = std::async(std::launch::async, [&] {
        return core_clients::native::wait_for_code(*l, "st+1", "ok text", "bad text", cancel, fast);
    });
    struct Case {
        std::string request;
        const char* head;
    } misses[] = {
        {get("/favicon.ico"), "HTTP/1.1 404 Not Found\r\n"},
        {get("/"), "HTTP/1.1 404 Not Found\r\n"},
        {get("/cb?code=c&state=st%2B1"), "HTTP/1.1 404 Not Found\r\n"}, // other path
        {get("/?code=c&state=other"), "HTTP/1.1 404 Not Found\r\n"},
        {get("/?code=c"), "HTTP/1.1 404 Not Found\r\n"},
        {get("/?codex=c&state=st%2B1"), "HTTP/1.1 404 Not Found\r\n"},
    };
    for (const auto& m : misses) {
        TEST_ROW(misses, m);
        std::string reply = visit(port, m.request);
        EXPECT_EQ(reply.rfind(m.head, 0), 0u) << m.request;
        EXPECT_EQ(reply.substr(reply.size() - 5), "\r\n\r\n\n")
            << m.request; // empty body, one line feed
    }
    // An empty request (closed at once) is answered 404 too, and the wait goes on.
    EXPECT_EQ(visit(port, "", false).rfind("HTTP/1.1 404", 0), 0u);

    // The request line is split at any Unicode white space (here a
    // no-break space), as the redirect's words are.
    std::string ok = visit(port, "GET\xC2\xA0/?code=a+b%21&code=second&state=st%2B1&error=x HTTP/1.1\r\n\r\n");
    EXPECT_EQ(
        ok,
        "HTTP/1.1 200 OK\r\ncontent-type: text/plain; charset=utf-8\r\ncache-control: no-store\r\n"
        "connection: close\r\n\r\nok text\n");
    auto code = waiting.get();
    ASSERT_TRUE(code.ok());
    EXPECT_EQ(*code, "a b!");
}

TEST_F(Receiver, ProviderErrorWithTheRightStateFails) {
    auto l = core_clients::native::listen();
    ASSERT_TRUE(l.ok());
    auto waiting = std::async(std::launch::async, [&] {
        return core_clients::native::wait_for_code(*l, "s", "ok", "bad", cancel, fast);
    });
    EXPECT_NE(visit(l->port(), get("/?error=denied&state=wrong")).find("404"), std::string::npos);
    std::string reply = visit(l->port(), get("/?error=denied&state=s"));
    EXPECT_NE(reply.find("200 OK"), std::string::npos);
    EXPECT_EQ(reply.substr(reply.size() - 4), "bad\n");
    auto r = waiting.get();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, Error::Kind::ProviderFailed);
}

TEST_F(Receiver, SilentConnectionIsClosedAndCancelAndDeadlineEndTheWait) {
    auto l = core_clients::native::listen();
    ASSERT_TRUE(l.ok());
    auto waiting = std::async(std::launch::async, [&] {
        return core_clients::native::wait_for_code(*l, "s", "ok", "bad", cancel, fast);
    });
    // A client that sends nothing gets the connection closed without an answer.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(l->port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    char buf[16];
    EXPECT_EQ(::recv(fd, buf, sizeof buf, 0), 0);
    ::close(fd);
    cancel = true;
    auto r = waiting.get();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, Error::Kind::Silent);

    cancel = false;
    auto limits = fast;
    limits.deadline = std::chrono::milliseconds(60);
    auto late = core_clients::native::wait_for_code(*l, "s", "ok", "bad", cancel, limits);
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error().kind, Error::Kind::TimedOut);
}

TEST_F(Receiver, ListensOnLoopbackOnly) {
    auto l = core_clients::native::listen();
    ASSERT_TRUE(l.ok());
    for (int fd : l->sockets()) {
        sockaddr_storage s{};
        socklen_t len = sizeof s;
        ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&s), &len), 0);
        if (s.ss_family == AF_INET) {
            EXPECT_EQ(ntohl(reinterpret_cast<sockaddr_in*>(&s)->sin_addr.s_addr), INADDR_LOOPBACK);
        } else {
            EXPECT_TRUE(IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<sockaddr_in6*>(&s)->sin6_addr));
            EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in6*>(&s)->sin6_port), l->port());
        }
    }
}

} // namespace

#include "core_base/credentials.hpp"

namespace {

TEST(CredentialRecord, TwoTrimmedLinesOrNothing) {
    using core_clients::native::load;
    ASSERT_TRUE(core_clients::native::save("sevo-test", "https://a", {"tok", "Jana"}));
    auto back = load("sevo-test", "https://a");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->first, "tok");
    EXPECT_EQ(back->second, "Jana");

    auto put = [](const std::string& secret) {
        ASSERT_TRUE(core_base::credentials::put(
                        "sevo-test", "k",
                        std::span<const std::uint8_t>(
                            reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size()))
                        .ok());
    };
    put("abc  \r\n def\nthird\n");
    back = load("sevo-test", "k");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->first, "abc");
    EXPECT_EQ(back->second, "def");
    put("abc\n\n");
    EXPECT_FALSE(load("sevo-test", "k"));
    put("abc");
    EXPECT_FALSE(load("sevo-test", "k"));
    EXPECT_FALSE(load("sevo-test", "missing"));
    EXPECT_FALSE(core_clients::native::save("sevo-test", "big", {std::string(3000, 'x'), "n"}));
}

} // namespace
