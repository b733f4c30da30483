// The shared sign-in requests against a loopback server playing the team server.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core_base/time.hpp"
#include "core_clients/sign_in.hpp"
#include "http/client.hpp"
#include "test_peer/server.hpp"

namespace {

namespace native = core_clients::native;
using Kind = native::Failure::Kind;
using test_peer::Request;
using test_peer::Response;

class Requests : public ::testing::Test {
protected:
    void answer(const char* method, const char* path, Response r) {
        server.on(method, path, [r](const Request&) { return r; });
    }
    std::size_t asked(const std::string& path) {
        auto sent = server.requests();
        return std::count_if(sent.begin(), sent.end(),
                             [&](const Request& r) { return r.path == path; });
    }
    std::string base() const { return server.base_url() + "/core"; }
    test_peer::Server server;
    http::Client client{nullptr};
};

TEST_F(Requests, OptionsTakeTheFirstPrefixThatAnswers) {
    answer("GET", "/core/login/native", Response::json(404, "{}"));
    answer("GET", "/api/login/native", Response::json(200, "{\"password\":true}"));
    auto o = native::options(client, server.base_url());
    ASSERT_TRUE(o.ok()) << o.error().to_text();
    EXPECT_EQ(o->first, server.base_url() + "/api");
    EXPECT_TRUE(o->second.password);
    EXPECT_TRUE(o->second.providers.empty());

    // An HTML page, or an object with a key twice, is no options answer.
    answer("GET", "/core/login/native", Response::json(200, "{\"password\":true,\"password\":true}"));
    answer("GET", "/api/login/native", Response::text(200, "<html><body>sign in</body></html>"));
    EXPECT_EQ(native::options(client, server.base_url()).error().kind, Kind::NotOffered);

    // A server that cannot be reached is not asked under the second prefix.
    std::string gone;
    {
        test_peer::Server closed;
        gone = closed.base_url();
    }
    EXPECT_EQ(native::options(client, gone).error().kind, Kind::Unreachable);
}

TEST_F(Requests, PostTurnsStatusesIntoFailures) {
    const auto until = [](const char* rfc3339) {
        auto t = core_base::time::parse_rfc3339(rfc3339);
        return std::chrono::duration_cast<std::chrono::seconds>(t->time_since_epoch()).count();
    };
    struct Case {
        Response reply;
        Kind kind;
        std::optional<std::int64_t> locked_until;
        std::string text;
    } cases[] = {
        {Response::json(401, "{}"), Kind::WrongPassword, {}, ""},
        {Response::json(403, "{}"), Kind::WrongPassword, {}, ""},
        {Response::json(429, "{}"), Kind::TooManyAttempts, {}, ""},
        {Response::json(423, "{\"detail\":\"locked until 2030-01-01T10:00:00+01:00\"}"),
         Kind::Locked, until("2030-01-01T09:00:00Z"), ""},
        {Response::json(423, "{\"detail\":\"locked until soon\"}"), Kind::Locked, {}, ""},
        {Response::json(423, "{\"detail\":\"Locked until 2030-01-01T09:00:00Z\"}"), Kind::Locked,
         {}, ""},
        {Response::json(500, "{}"), Kind::Other, {}, "the server answered 500"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        answer("POST", "/core/login/device", c.reply);
        auto r = native::post(client, base(), "/login/device", jsonkit::Object{{"a", "b"}});
        ASSERT_FALSE(r.ok()) << c.reply.body;
        EXPECT_EQ(r.error().kind, c.kind) << c.reply.body;
        EXPECT_EQ(r.error().locked_until, c.locked_until) << c.reply.body;
        if (!c.text.empty()) {
            EXPECT_EQ(r.error().text, c.text);
        }
    }
    answer("POST", "/core/login/device", Response::json(200, "not json"));
    auto bad = native::post(client, base(), "/login/device", jsonkit::Object{});
    EXPECT_EQ(bad.error().kind, Kind::Other);
    EXPECT_FALSE(bad.error().text.empty());
    auto sent = server.requests().back();
    EXPECT_EQ(sent.header("content-type").value_or(""), "application/json");
    EXPECT_FALSE(sent.header("authorization"));
}

TEST_F(Requests, PasswordGivesASecondFactorOrATokenWithTheName) {
    struct Case {
        const char* sign_in;
        const char* me;
        std::string result; // "second:<ticket>", "done:<token>/<name>" or the failure's text
    } cases[] = {
        {"{\"second_factor\":\"\"}", "{}", "second:"},
        {"{\"second_factor\":5,\"token\":\"t\"}", "{\"name\":\"top\"}", "done:t/top"},
        {"{\"token\":\"t\"}", "{\"account\":{\"name\":\"in\"},\"name\":\"top\"}", "done:t/in"},
        {"{\"token\":\"t\"}", "{\"account\":{},\"name\":\"top\"}", "done:t/top"},
        {"{\"token\":\"t\"}", "{\"account\":{\"name\":\"\"},\"name\":\"top\"}", "no name"},
        {"{\"token\":\"\"}", "{\"name\":\"top\"}", "no token"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        answer("POST", "/core/login/device", Response::json(200, c.sign_in));
        answer("GET", "/core/me", Response::json(200, c.me));
        auto r = native::password(client, base(), "jana", "heslo");
        std::string got;
        if (!r)
            got = r.error().text;
        else if (auto* s = std::get_if<native::Signed::SecondFactor>(&r->step))
            got = "second:" + s->ticket;
        else {
            auto& d = std::get<native::Signed::Done>(r->step);
            got = "done:" + d.token + "/" + d.name;
        }
        EXPECT_EQ(got, c.result) << c.sign_in << " " << c.me;
    }
    // No token: "/me" was not asked for it.
    EXPECT_EQ(server.requests().back().path, "/core/login/device");

    // The status of "/me" is not examined: a refusal without a name is "no name".
    answer("POST", "/core/login/device", Response::json(200, "{\"token\":\"t\"}"));
    answer("GET", "/core/me", Response::json(401, "{}"));
    EXPECT_EQ(native::password(client, base(), "a", "b").error().text, "no name");
    EXPECT_EQ(server.requests().back().header("authorization").value_or(""), "Bearer t");
}

TEST_F(Requests, SecondFactorSendsTheTrimmedCode) {
    answer("POST", "/core/login/second-factor", Response::json(200, "{\"token\":\"t\"}"));
    answer("GET", "/core/me", Response::json(200, "{\"name\":\"Jana\"}"));
    auto r = native::second_factor(client, base(), "p", " 123456\t");
    ASSERT_TRUE(r.ok()) << r.error().to_text();
    EXPECT_EQ(r->first, "t");
    EXPECT_EQ(r->second, "Jana");
    EXPECT_EQ(server.requests().at(0).body, "{\"pending\":\"p\",\"code\":\"123456\"}");
}

TEST_F(Requests, CredentialsNeverGoInTheClearToAnotherComputer) {
    const std::string plain = "http://team.example.invalid/core";
    EXPECT_FALSE(native::secure(plain));
    EXPECT_TRUE(native::secure("https://team.example.invalid"));
    EXPECT_TRUE(native::secure(base()));
    auto r = native::password(client, plain, "jana", "heslo");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, Kind::Other);
    EXPECT_EQ(native::options(client, "http://team.example.invalid").error().kind, Kind::Other);
    std::atomic<bool> cancel{false};
    native::Provider p{"idp", "IdP", "https://idp.example/auth", "c", "openid"};
    EXPECT_EQ(native::browser(client, plain, p, cancel, "ok", "no").error().kind, Kind::Other);
}

} // namespace

namespace {

// The providers of an options answer, by the record's rules: objects with
// keys in any order and others skipped, or arrays of the five texts.
TEST(ProviderList, ObjectsOrArraysOfTheFiveTexts) {
    struct Case {
        const char* providers;
        std::size_t count;
        const char* error_names; // a part of the reader's error, when it fails
    } cases[] = {
        {"[]", 0, nullptr},
        {"[{\"scopes\":\"s\",\"client_id\":\"c\",\"authorization_endpoint\":\"https://a\","
         "\"display_name\":\"D\",\"name\":\"n\",\"icon\":{\"big\":[1]}}]",
         1, nullptr},
        {"[[\"n\",\"D\",\"https://a\",\"c\",\"s\"],[\"m\",\"E\",\"https://b\",\"d\",\"t\"]]", 2, nullptr},
        {"[{\"name\":\"n\",\"display_name\":\"D\",\"authorization_endpoint\":\"https://a\",\"client_id\":\"c\"}]", 0,
         "scopes"},
        {"[{\"name\":\"n\",\"name\":\"m\",\"display_name\":\"D\",\"authorization_endpoint\":\"a\","
         "\"client_id\":\"c\",\"scopes\":\"s\"}]",
         0, "name"},
        {"[[\"n\",\"D\",\"https://a\",\"c\"]]", 0, "4"},
        {"null", 0, ""},
        {"{}", 0, ""},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto o = native::read_options(std::string("{\"providers\":") + c.providers + "}");
        if (!c.error_names) {
            ASSERT_TRUE(o.ok()) << c.providers << ": " << o.error();
            EXPECT_EQ(o->providers.size(), c.count) << c.providers;
        } else {
            ASSERT_FALSE(o.ok()) << c.providers;
            EXPECT_NE(o.error().find(c.error_names), std::string::npos) << o.error();
        }
    }
    auto o = native::read_options("{\"providers\":[{\"icon\":1,\"scopes\":\"openid email\",\"client_id\":\"c\","
                                  "\"authorization_endpoint\":\"https://a\",\"display_name\":\"D\",\"name\":\"n\"}]}");
    ASSERT_TRUE(o.ok());
    EXPECT_EQ(o->providers[0].scopes, "openid email");
    EXPECT_EQ(o->providers[0].display_name, "D");
}

} // namespace
