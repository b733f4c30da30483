// The sign-in protocol against a loopback server that plays the team server.
#include "test_peer/rows.hpp"
#include "core_base/env.hpp"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core_clients/native.hpp"
#include "soubory/place.hpp"
#include "soubory/sign_in.hpp"
#include "http/tls_testing.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/server.hpp"
#include "test_peer/sockets.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"

namespace {

namespace si = soubory::sign_in;
using test_peer::Request;
using test_peer::Response;
using namespace std::chrono_literals;

// The answer is an object, or an array of the providers and then password; what is left out is an
// empty list or false, and unknown members are passed over. Providers may mix both forms in one
// list. The text fails as a whole on null for the list, a provider without client_id, a repeated
// member, a third array element, a password that is no boolean, or text after the value.
TEST(ReadOptions, ObjectOrArrayByTheRecordRules) {
    struct Case {
        // For a text that must fail, the two values after ok are not looked at.
        const char* text;
        bool ok;
        std::size_t providers;
        bool password;
    } cases[] = {
        {"{}", true, 0, false},
        {"[[],true]", true, 0, true},
        {"{\"password\":true,\"extra\":[1,{\"a\":2}]}", true, 0, true},
        {"{\"providers\":[{\"name\":\"g\",\"display_name\":\"G\",\"authorization_endpoint\":"
         "\"https://i\","
         "\"client_id\":\"c\",\"scopes\":\"openid "
         "email\"},[\"n\",\"N\",\"https://j\",\"d\",\"s\"]]}",
         true, 2, false},
        {"{\"providers\":null}", false, 0, false},
        {"{\"providers\":[{\"name\":\"g\",\"display_name\":\"G\",\"authorization_endpoint\":\"a\","
         "\"scopes\":\"s\"}]}",
         false, 0, false},
        {"{} x", false, 0, false},
        {"{\"password\":true,\"password\":false}", false, 0, false},
        {"[[]]", true, 0, false},
        {"[]", true, 0, false},
        {"[[],true,1]", false, 0, false},
        {"{\"password\":\"yes\"}", false, 0, false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto o = si::read_options(c.text);
        ASSERT_EQ(o.ok(), c.ok) << c.text;
        // A failed result has no value to look into, so the row ends here.
        if (!o)
            continue;
        EXPECT_EQ(o->providers.size(), c.providers) << c.text;
        EXPECT_EQ(o->password, c.password) << c.text;
    }
    // In the array form a provider is name, display_name, authorization_endpoint, client_id,
    // scopes; distinct values show that none has slipped into a neighbour's place.
    auto o =
        si::read_options("{\"providers\":[[\"n\",\"N\",\"https://j\",\"d\",\"openid email\"]]}");
    ASSERT_TRUE(o.ok());
    EXPECT_EQ(o->providers[0].scopes, "openid email");
    EXPECT_EQ(o->providers[0].authorization_endpoint, "https://j");
}

// The team server's sign-in endpoints with answers the test can change.
class SignIn : public ::testing::Test {
protected:
    void SetUp() override {
        // Lock times are shown in local time, so the zone is fixed: 10:00+01:00 must read as 9:00.
        core_base::env::set("TZ", "UTC");
        ::tzset();
        // This name must never end up in a ticket: a test that gets "first" has taken the name
        // from the sign-in base and not from the server's root.
        server.on("GET", "/core/me",
                  [](const Request&) { return Response::json(200, "{\"name\":\"first\"}"); });
        // Only the token "tok" is known here. Any other gets a 401 without a name, which is how
        // the tests play a token that the root refuses.
        server.on("GET", "/api/me", [](const Request& r) {
            if (r.header("authorization").value_or("") != "Bearer tok")
                return Response::json(401, "{}");
            return Response::json(200, "{\"account\":{\"name\":\"Jana Nováková\"}}");
        });
        // Throws away warnings from earlier tests, so that a test that counts them sees its own.
        test_peer::take_warnings();
    }
    // Sets the answer for a method and path, in place of an earlier one. The response is captured
    // by value, because the handler is called after this function has returned.
    void answer(const char* method, const char* path, Response r) {
        server.on(method, path, [r](const Request&) { return r; });
    }
    std::string base() const { return server.base_url(); }
    test_peer::Server server;
};

TEST_F(SignIn, OptionsAnswersAndFailures) {
    answer("GET", "/core/login/native", Response::json(200, "[[],true]"));
    auto o = si::options(base());
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_TRUE(o->password);
    // Both a missing address and a failing server read as a sign-in that is not offered; the
    // status does not reach the user.
    for (int status : {404, 500}) {
        answer("GET", "/core/login/native", Response::json(status, "{}"));
        EXPECT_EQ(si::options(base()).error(), "Tento server přihlášení nenabízí.");
    }
    // A 200 whose body breaks the record rules counts the same as no offer.
    answer("GET", "/core/login/native", Response::json(200, "{\"providers\":null}"));
    EXPECT_EQ(si::options(base()).error(), "Tento server přihlášení nenabízí.");
    // Options under "/api" alone are not offered: every sign-in request of
    // the app goes under "/core".
    answer("GET", "/core/login/native", Response::json(404, "{}"));
    answer("GET", "/api/login/native", Response::json(200, "[[],true]"));
    EXPECT_EQ(si::options(base()).error(), "Tento server přihlášení nenabízí.");
    // The sentence alone would not tell whether "/api" had been tried, so the recorded requests
    // are searched.
    for (const auto& r : server.requests())
        EXPECT_NE(r.path, "/api/login/native") << "the app asked under /api";

    std::uint16_t closed;
    {
        // The server lives just long enough to get a port; after the block nobody listens there
        // and a connection is refused.
        test_peer::Server gone;
        closed = gone.port();
    }
    // The plain address gets as far as a connection attempt because it is loopback; the host
    // further down is stopped before that with kPlainHttp.
    EXPECT_EQ(si::options("http://127.0.0.1:" + std::to_string(closed)).error(),
              "Server neodpovídá.");
    // Credentials never travel in the clear to another computer.
    EXPECT_EQ(si::options("http://sevo.example.invalid").error(), si::kPlainHttp);
    EXPECT_EQ(si::password("http://sevo.example.invalid", "a", "b").error(), si::kPlainHttp);
}

TEST_F(SignIn, UntrustedCertificatesHaveTheirOwnSentence) {
    auto ca = test_peer::TestCa::make();
    // Its certificate is signed by itself, so no authority vouches for it and the handshake fails.
    test_peer::Server stranger({test_peer::self_signed({"localhost"})});
    EXPECT_EQ(si::options(stranger.base_url()).error(), "Certifikát serveru není důvěryhodný.");
    ::http::tls::testing::trust_for_tests(ca.cert_pem);
    // The same kind of request now passes, since the certificate comes from the authority just
    // trusted. The sentence above was thus about trust and not about TLS as such.
    test_peer::Server trusted({ca.issue({"localhost"})});
    trusted.on("GET", "/core/login/native",
               [](const Request&) { return Response::json(200, "{}"); });
    EXPECT_TRUE(si::options(trusted.base_url()).ok());
    ::http::tls::testing::trust_for_tests("");
}

// A loopback port that takes a connection and carries it to `target` only
// after `delay`: a server that is slow to come to the TLS handshake.
class LateRelay {
public:
    // The listener is open before the thread starts, so a client can connect as soon as the object
    // exists. The thread uses this object, which therefore must not move.
    LateRelay(std::uint16_t target, std::chrono::milliseconds delay)
        : listen_(test_peer::loopback_listener(port_, 4)),
          thread_([this, target, delay] { run(target, delay); }) {}
    // The thread is joined before the listener is closed; otherwise it could poll a descriptor
    // number that is gone or already belongs to something else.
    ~LateRelay() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    std::uint16_t port() const { return port_; }

private:
    // Waits in steps of 100 ms so that stop_ is noticed soon. False means only that the relay is
    // ending, never that time ran out.
    bool wait_readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        while (!stop_)
            if (::poll(&p, 1, 100) == 1)
                return true;
        return false;
    }
    // Serves one connection after another, and each pays the delay anew. The client's connect
    // succeeds at once; it is the answer to its handshake that is held back, as no byte moves
    // before the delay is over.
    void run(std::uint16_t target, std::chrono::milliseconds delay) {
        while (wait_readable(listen_)) {
            const int in = ::accept(listen_, nullptr, nullptr);
            // Sleeps in short slices, so that a test that ends early does not wait out the whole
            // delay in the destructor.
            for (auto until = std::chrono::steady_clock::now() + delay;
                 !stop_ && std::chrono::steady_clock::now() < until;)
                std::this_thread::sleep_for(20ms);
            const int out = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(target);
            if (in >= 0 && out >= 0 &&
                ::connect(out, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                pump(in, out);
            ::close(out);
            ::close(in);
        }
    }
    // Carries bytes both ways until one side ends, a write falls short or the relay stops. The
    // bytes are not looked at, so TLS runs between the client and the target itself. The caller
    // closes both sockets.
    void pump(int a, int b) {
        pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        char buf[16384];
        while (!stop_) {
            if (::poll(p, 2, 100) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                // A hang-up or an error also sets revents; the read below then gives zero or less
                // and ends the relay.
                if (!p[i].revents)
                    continue;
                const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
                if (n <= 0 || ::write(p[1 - i].fd, buf, std::size_t(n)) != n)
                    return;
            }
        }
    }

    // The order of these members matters, as they are set up in it: port_ gets its zero before the
    // listener fills it in, and the thread comes last, when the listener and stop_ it reads are
    // ready. With port_ after listen_, the zero would wipe out the port.
    std::uint16_t port_ = 0;
    int listen_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The sign-in has no connect limit of its own: a server that takes longer
// than the usual connect limit to come to its handshake is still signed in
// to, within the request's own 30 s.
TEST_F(SignIn, ASlowHandshakeIsWaitedForWithinTheRequestsLimit) {
    // The handshake must succeed once it comes, so the server behind the relay has a certificate
    // from an authority trusted for this test.
    auto ca = test_peer::TestCa::make();
    ::http::tls::testing::trust_for_tests(ca.cert_pem);
    test_peer::Server trusted({ca.issue({"localhost"})});
    trusted.on("POST", "/core/login/device",
               [](const Request&) { return Response::json(200, "{\"token\":\"tok\"}"); });
    trusted.on("GET", "/core/me",
               [](const Request&) { return Response::json(200, "{\"name\":\"first\"}"); });
    trusted.on("GET", "/api/me", [](const Request&) {
        return Response::json(200, "{\"account\":{\"name\":\"Jana Nováková\"}}");
    });
    // 17 s lies under the request's 30 s. The delay counts per connection, and the sign-in sends
    // its three requests on one, so it is paid once.
    LateRelay late(trusted.port(), 17s);
    // The address says localhost, the name in the certificate; the relay's port does not matter to
    // that check.
    auto signed_in = si::password("https://localhost:" + std::to_string(late.port()), "jana", "heslo");
    ::http::tls::testing::trust_for_tests("");
    // The trust is set back before this line, because a failed ASSERT leaves the test at once and
    // would skip it.
    ASSERT_TRUE(signed_in.ok()) << signed_in.error();
    ASSERT_TRUE(std::holds_alternative<si::SignInStep::Signed>(signed_in->step));
    EXPECT_EQ(std::get<si::SignInStep::Signed>(signed_in->step).ticket.name, "Jana Nováková");
}

TEST_F(SignIn, PasswordAnswersByStatusAndBody) {
    // A second_factor that is a string wins over a token, even when it is empty; null counts as
    // absent. An empty token is a failed sign-in, not a ticket. The time of a lock is read only
    // after the exact words "locked until", so a capital L gives the sentence without a time.
    struct Case {
        Response answer;
        std::string result; // "second:<pending>", "signed:<name>" or the sentence
    } cases[] = {
        {Response::json(200, "{\"token\":\"tok\",\"second_factor\":\"p1\"}"), "second:p1"},
        {Response::json(200, "{\"second_factor\":\"\"}"), "second:"},
        {Response::json(200, "{\"second_factor\":null,\"token\":\"tok\"}"), "signed:Jana Nováková"},
        {Response::json(200, "{\"token\":\"\"}"), "Přihlášení se nepovedlo."},
        // /api/me refuses the token with no name: no wrong password.
        {Response::json(200, "{\"token\":\"other\"}"), "Přihlášení se nepovedlo."},
        {Response::json(200, "not json"), "Přihlášení se nepovedlo."},
        {Response::json(401, "{}"), "Jméno nebo heslo nesedí."},
        {Response::json(403, "{}"), "Jméno nebo heslo nesedí."},
        {Response::json(429, "{}"), "Z tohoto místa je příliš mnoho pokusů."},
        {Response::json(423, "{\"detail\":\"locked until 2030-01-01T10:00:00+01:00\"}"),
         "Účet je zamčený do 9:00."},
        {Response::json(423, "{\"detail\":\"Locked until 2030-01-01T10:00:00+01:00\"}"),
         "Účet je zamčený."},
        {Response::json(423, "nonsense"), "Účet je zamčený."},
        {Response::json(422, "{}"), "Přihlášení se nepovedlo."},
        {Response::redirect(307, "/elsewhere"), "Přihlášení se nepovedlo."},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        answer("POST", "/core/login/device", c.answer);
        // The spaces around the name and the password are deliberate: they belong to what the user
        // typed and must reach the server, as the body below shows.
        auto r = si::password(base(), " jana ", " heslo ");
        std::string got;
        if (!r)
            got = r.error();
        else if (auto* s = std::get_if<si::SignInStep::SecondFactor>(&r->step))
            got = "second:" + s->pending;
        else
            got = "signed:" + std::get<si::SignInStep::Signed>(r->step).ticket.name;
        EXPECT_EQ(got, c.result) << c.answer.body;
    }
    auto sent = server.requests();
    // The path was asked once for each row; the first request stands for all, since the same name
    // and password were sent each time.
    auto device = std::find_if(sent.begin(), sent.end(),
                               [](const Request& r) { return r.path == "/core/login/device"; });
    ASSERT_NE(device, sent.end());
    // Compared as a whole text, so the order of the members and the device kind are fixed too.
    EXPECT_EQ(device->body,
              "{\"name\":\" jana \",\"password\":\" heslo \",\"device\":\"desktop\"}");
    EXPECT_EQ(device->header("content-type").value_or(""), "application/json");
    EXPECT_FALSE(device->header("x-core-client"));
    // A 307 asks for the same method and body at the new address, so following it would hand the
    // password to wherever the answer points.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const Request& r) { return r.path == "/elsewhere"; }),
              0);
}

TEST_F(SignIn, NamesComeFromTheServerRoot) {
    answer("POST", "/core/login/device", Response::json(200, "{\"token\":\"tok\"}"));
    // The base's "/me" must give a usable name before the root is asked, though that name is then
    // not used. An account that is an object decides alone: its empty name fails despite the "top"
    // beside it. An account of 5 is passed over and the name beside it counts.
    struct Case {
        const char* me;
        const char* result;
    } cases[] = {
        {"{\"account\":{\"name\":\"\"},\"name\":\"top\"}", "Přihlášení se nepovedlo."},
        {"{\"name\":5}", "Přihlášení se nepovedlo."},
        {"[]", "Přihlášení se nepovedlo."},
        {"{\"account\":5,\"name\":\"top\"}", "Jana Nováková"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        answer("GET", "/core/me", Response::json(200, c.me));
        auto r = si::password(base(), "a", "b");
        std::string got = r ? std::get<si::SignInStep::Signed>(r->step).ticket.name : r.error();
        EXPECT_EQ(got, c.result) << c.me;
    }
    // The last row succeeded, so the last request is the one that fetched the name, sent with the
    // token just received.
    auto me = server.requests().back();
    EXPECT_EQ(me.path, "/api/me");
    EXPECT_EQ(me.header("authorization").value_or(""), "Bearer tok");

    // The name becomes the window's title and the "who" of every address: a
    // NUL escaped into it is dropped, not kept to cut the title short.
    answer("GET", "/api/me", Response::json(200, "{\"account\":{\"name\":\"Ja\\u0000na\"}}"));
    auto r = si::password(base(), "a", "b");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(std::get<si::SignInStep::Signed>(r->step).ticket.name, "Jana");

    // The status of /api/me is not looked at: the body decides.
    answer("GET", "/api/me", Response::json(401, "{\"name\":\"Petr\"}"));
    // The 401 would be a failure anywhere else in the sign-in; here a name in the body is enough.
    r = si::password(base(), "a", "b");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(std::get<si::SignInStep::Signed>(r->step).ticket.name, "Petr");
}

TEST_F(SignIn, SecondFactorTrimsTheCodeOnly) {
    answer("POST", "/core/login/second-factor",
           Response::json(200, "{\"token\":\"tok\",\"second_factor\":\"x\"}"));
    // The code starts with a no-break space, as pasted text may. The literal is split after it,
    // since "\xA0" followed directly by 12 would be read as one longer hex escape.
    auto t = si::second_factor(base(), " p ",
                               "\xC2\xA0"
                               "12 34 ");
    ASSERT_TRUE(t.ok()) << t.error();
    // After the second factor no third step can follow, so the second_factor in this answer is
    // ignored and the token counts. The password step treats the same body the other way round.
    EXPECT_EQ(t->token, "tok");
    EXPECT_EQ(t->name, "Jana Nováková");
    // The pending value goes back exactly as given, spaces included; in the code the ends are cut
    // and the inner space stays.
    EXPECT_EQ(server.requests().at(0).body, "{\"pending\":\" p \",\"code\":\"12 34\"}");
    answer("POST", "/core/login/second-factor", Response::json(401, "{}"));
    // A 401 gets its own sentence here, as at this step it speaks of the code and not of the name
    // or password.
    EXPECT_EQ(si::second_factor(base(), "p", "1").error(), "Kód nesedí, zkuste ho znovu.");
    answer("POST", "/core/login/second-factor", Response::json(429, "{}"));
    EXPECT_EQ(si::second_factor(base(), "p", "1").error(),
              "Z tohoto místa je příliš mnoho pokusů.");
    // A right code whose token the server's root then refuses is no wrong code.
    answer("POST", "/core/login/second-factor",
           Response::json(200, "{\"token\":\"tok\",\"second_factor\":\"x\"}"));
    answer("GET", "/api/me", Response::json(401, "{}"));
    EXPECT_EQ(si::second_factor(base(), "p", "1").error(), "Přihlášení se nepovedlo.");
}

// Each operation builds a client of its own and keeps nothing after it: it
// connects once for all its requests, and the next operation connects anew.
TEST_F(SignIn, TheStepsOfASignInConnectOnce) {
    answer("GET", "/core/login/native", Response::json(200, "{\"password\":true}"));
    answer("POST", "/core/login/device", Response::json(200, "{\"second_factor\":\"p\"}"));
    answer("POST", "/core/login/second-factor", Response::json(200, "{\"token\":\"tok\"}"));
    ASSERT_TRUE(si::options(base()).ok());
    // The server counts connections over the whole test, so the expected numbers grow by one with
    // each operation.
    EXPECT_EQ(server.connections(), 1u);
    // The answer asks for a second factor, so there is no token yet and no name is fetched: this
    // step is a single request.
    ASSERT_TRUE(si::password(base(), "jana", "heslo").ok());
    EXPECT_EQ(server.connections(), 2u);
    // The code, the base's "/me" and the root's "/api/me" on one connection.
    auto ticket = si::second_factor(base(), "p", "1");
    ASSERT_TRUE(ticket.ok()) << ticket.error();
    EXPECT_EQ(ticket->name, "Jana Nováková");
    // One request for the options, one for the password and three for the second factor make five.
    EXPECT_EQ(server.requests().size(), 5u);
    EXPECT_EQ(server.connections(), 3u);
}

TEST_F(SignIn, RememberedServerFile) {
    // The file is reached by its real place, so that the test can put in texts which
    // remember_server would not have written.
    auto file = soubory::place::dir() / "server.txt";
    struct Case {
        const char* content;
        std::optional<std::string> server;
    } cases[] = {
        {"  https://team.example//  \n", "https://team.example"},
        {"///", std::nullopt},
        // Spaces and control characters inside would reach request lines.
        {"https://a/ /", std::nullopt},
        {"http://127.0.0.1:1/x HTTP/1.1\r\nauthorization: Bearer injected\r\nfoo: bar\n",
         std::nullopt},
        {"https://a\tb", std::nullopt},
        {" \n", std::nullopt},
        {"https://a\xFF", std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // The stream is a temporary that ends with this statement, so the text is in the file
        // before the next line reads it.
        std::ofstream(file, std::ios::binary) << c.content;
        EXPECT_EQ(si::remembered_server(), c.server) << c.content;
    }
    std::filesystem::remove(file);
    // A file that is not there means no server, not an error.
    EXPECT_EQ(si::remembered_server(), std::nullopt);
    si::remember_server("https://x.example");
    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    // The newline belongs to the file only; reading cuts it off again.
    EXPECT_EQ(content, "https://x.example\n");
    EXPECT_EQ(si::remembered_server(), "https://x.example");

    // The same server again leaves the file alone; another one, or one the
    // kept text only begins with, replaces it.
    const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // The time is set an hour back, so that a rewrite would show even where the file system keeps
    // coarse times.
    std::filesystem::last_write_time(file, old_time);
    si::remember_server("https://x.example");
    EXPECT_EQ(std::filesystem::last_write_time(file), old_time);
    // Each address is compared with the one before it: the first is the kept one less a letter,
    // and the second begins with the first. A comparison of beginnings alone would take them for
    // the same server and leave the old text.
    for (const std::string next : {"https://x.exampl", "https://x.example.cz", "https://y"}) {
        si::remember_server(next);
        std::ifstream again(file);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), next + "\n");
    }
}

TEST_F(SignIn, KeptTicketAndSignOut) {
    si::save("sevo", base(), {"tok", "Jana"});
    // Read through the shared store and not through this client, which shows that the ticket lies
    // under the application's name and the server's address.
    auto kept = core_clients::native::load("sevo", base());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->first, "tok");
    si::forget("sevo", base());
    EXPECT_FALSE(core_clients::native::load("sevo", base()));
    si::forget("sevo", base()); // forgetting twice is no error

    si::sign_out("sevo", base()); // nothing kept: nothing sent
    // The span over which nothing may be sent.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(server.requests().empty());

    answer("POST", "/auth/out", Response::json(200, ""));
    si::save("sevo", base(), {"tok", "Jana"});
    si::sign_out("sevo", base());
    // The ticket is gone as soon as sign_out returns, whatever the server answers later.
    EXPECT_FALSE(core_clients::native::load("sevo", base()));
    // The request may still be on its way when sign_out returns, so the test waits for it before
    // it looks.
    ASSERT_TRUE(server.wait_requests(1, test_peer::time_left()));
    auto out = server.requests().at(0);
    EXPECT_EQ(out.path, "/auth/out");
    EXPECT_EQ(out.header("authorization").value_or(""), "Bearer tok");

    answer("POST", "/auth/out", Response::json(404, ""));
    si::save("sevo", base(), {"tok", "Jana"});
    si::sign_out("sevo", base());
    // The count runs over the whole test: the first request was the earlier sign-out, this is the
    // second.
    ASSERT_TRUE(server.wait_requests(2, test_peer::time_left()));
    std::vector<test_peer::Warning> w;
    // The warning can come only after the server's answer, so it is looked for up to 100 times
    // with 10 ms between, about a second in all.
    for (int i = 0; i < 100 && w.empty(); ++i) {
        std::this_thread::sleep_for(10ms);
        w = test_peer::take_warnings();
    }
    ASSERT_EQ(w.size(), 1u);
    // A server that refuses to end the token does not bring the ticket back; the refusal shows
    // only in this warning with its status.
    EXPECT_EQ(w[0].message, "the server did not end the device token");
    EXPECT_EQ(w[0].fields.at(0).second, "HTTP 404");
}

// The sign-out's request goes on a client of its own, not on a connection a
// sign-in left open.
TEST_F(SignIn, SignOutConnectsAnew) {
    answer("GET", "/core/login/native", Response::json(200, "{\"password\":true}"));
    answer("POST", "/auth/out", Response::json(200, ""));
    ASSERT_TRUE(si::options(base()).ok());
    si::save("sevo", base(), {"tok", "Jana"});
    si::sign_out("sevo", base());
    // The options request is the first of the two, so the sign-out stands at index 1.
    ASSERT_TRUE(server.wait_requests(2, test_peer::time_left()));
    EXPECT_EQ(server.requests().at(1).path, "/auth/out");
    EXPECT_EQ(server.connections(), 2u);
}

// A ticket kept in the background cannot come back after a forget or a
// sign-out that followed it.
TEST_F(SignIn, TicketKeptInTheBackground) {
    // The ticket may still be waiting to be written when forget is called; forget must win all the
    // same, or the user would find himself signed in again.
    si::keep("sevo", base(), {"tok", "Jana"});
    si::forget("sevo", base());
    EXPECT_FALSE(core_clients::native::load("sevo", base()));

    answer("POST", "/auth/out", Response::json(200, ""));
    // Here the sign-out needs the token itself for its request, so the waiting ticket may not
    // simply be dropped.
    si::keep("sevo", base(), {"tok", "Jana"});
    si::sign_out("sevo", base());
    EXPECT_FALSE(core_clients::native::load("sevo", base()));
    ASSERT_TRUE(server.wait_requests(1, test_peer::time_left())); // the sign-out found the ticket

    // Tickets handed over in a row are kept in that order: the last one stays.
    si::keep("sevo", base(), {"tok1", "Jana"});
    si::keep("sevo", base(), {"tok2", "Jana"});
    // Returns true once the tickets handed over so far are written; without it the load below
    // could come too early.
    ASSERT_TRUE(si::settle_keeping());
    auto kept = core_clients::native::load("sevo", base());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->first, "tok2");
    // Keeping a ticket also remembers its server for the next start.
    EXPECT_EQ(si::remembered_server(), base());
    si::forget("sevo", base());
}

// The thread that keeps tickets ends and is joined as the process ends, also
// while it waits for the next ticket: a thread still running then keeps its
// own storage, which nothing frees. A handler that runs after the statics
// registered later finds it gone.
TEST_F(SignIn, TheKeepingThreadEndsBeforeTheProcess) {
    // In this style the child runs the program anew for this test, so it does not begin as a copy
    // of a process whose threads are missing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The handler is registered before the first keep, and exit runs handlers and destructors of
    // statics in reverse order of registration. It thus comes after the end of the statics that
    // keep created, when the thread must be gone. The exit codes tell the cases apart: 3 is a
    // thread still running, 4 a ticket that was not settled.
    EXPECT_EXIT(
        {
            std::atexit([] {
                // _Exit ends the process from inside the handler with the verdict as its code; a
                // plain exit may not be called again here.
                std::_Exit(test_peer::threads_named("sevo-keep") == 0 ? 0 : 3);
            });
            si::keep("sevo", base(), {"tok", "Jana"});
            if (!si::settle_keeping())
                std::_Exit(4);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    si::forget("sevo", base());
}

// --- the browser sign-in ---------------------------------------------------------

TEST(Pkce, ChallengeAndAuthorizationAddress) {
    // The challenge is the SHA-256 of the verifier in base64url without padding, so its 32 bytes
    // make 43 characters.
    EXPECT_EQ(si::challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    si::Provider p{"g", "G", "https://idp.example/auth", "client 1", "openid email"};
    // A space in a value becomes %20 and not a plus, and the redirect address is escaped whole, so
    // its own colon and slashes cannot be taken for parts of the outer address.
    EXPECT_EQ(
        si::authorization_address(p, "http://localhost:5/", "st", "no", "ch"),
        "https://idp.example/"
        "auth?response_type=code&client_id=client%201&redirect_uri=http%3A%2F%2Flocalhost%3A5%2F"
        "&scope=openid%20email&state=st&nonce=no&code_challenge=ch&code_challenge_method=S256");
    // The endpoint already has a query, so the parameters must go on with & and not with a second
    // question mark.
    p.authorization_endpoint = "https://idp.example/auth?tenant=x";
    // rfind with position 0 looks only at the start, so this is a test of the beginning.
    EXPECT_EQ(si::authorization_address(p, "r", "s", "n", "c")
                  .rfind("https://idp.example/auth?tenant=x&response_type=code&", 0),
              0u);
}

// A browser that follows the authorization address like a provider would:
// it sends the browser back to the redirect with a code, or with an error.
class Browser : public SignIn {
protected:
    // The base class goes first, as it sets up the root's answers that confirm the name after the
    // exchange.
    void SetUp() override {
        SignIn::SetUp();
        dir_ = tmp_.path().string();
        script_ = dir_ + "/browser";
        // The script writes down the address it was started with, then calls redirect_uri with the
        // state it was given and either a code or an error. In the mode "wait" it leaves without
        // calling back, so the walk goes on waiting. The tests steer it through the environment,
        // which it inherits.
        std::ofstream(script_) << R"(#!/usr/bin/python3
import os, sys, urllib.parse, urllib.request
q = urllib.parse.parse_qs(urllib.parse.urlsplit(sys.argv[1]).query)
open(os.environ["SEVO_TEST_SEEN"], "w").write(sys.argv[1])
mode = os.environ.get("SEVO_TEST_MODE", "code")
if mode == "wait":
    sys.exit(0)
back = q["redirect_uri"][0] + "?" + ("code=the%2Bcode" if mode == "code" else "error=denied") + "&state=" + urllib.parse.quote(q["state"][0])
try:
    urllib.request.urlopen(back, timeout=5).read()
except Exception:
    pass
)";
        // The program is started as a file of its own, so it needs the right to execute.
        std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
        env_.set("CORE_BROWSER", script_);
        env_.set("SEVO_TEST_SEEN", dir_ + "/seen");
        env_.set("SEVO_TEST_MODE", "code");
        answer("POST", "/core/login/native", Response::json(200, "{\"token\":\"tok\"}"));
    }
    si::Provider provider{"idp", "IdP", "https://idp.example/authorize", "cid", "openid profile"};
    // Shared, because the cancel test sets the flag from a second thread while the walk reads it.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    test_peer::TempDir tmp_{"sevo-browser"};
    test_peer::EnvGuard env_;
    std::string dir_, script_;
};

TEST_F(Browser, TheCodeIsExchangedWithTheVerifier) {
    // The walk returns only after the browser has called back and the token has been exchanged, so
    // the files and requests below are complete.
    auto t = si::walk(base(), provider, cancel);
    ASSERT_TRUE(t.ok()) << t.error();
    EXPECT_EQ(t->token, "tok");
    EXPECT_EQ(t->name, "Jana Nováková");

    std::ifstream seen(dir_ + "/seen");
    std::string address((std::istreambuf_iterator<char>(seen)), {});
    // Compared only up to the host of the redirect, as the port after it differs from run to run.
    EXPECT_EQ(
        address.rfind(
            "https://idp.example/"
            "authorize?response_type=code&client_id=cid&redirect_uri=http%3A%2F%2Flocalhost%3A",
            0),
        0u);
    EXPECT_NE(address.find("&scope=openid%20profile&state="), std::string::npos);

    auto exchange = server.requests().at(0);
    EXPECT_EQ(exchange.path, "/core/login/native");
    auto body = exchange.body;
    // The redirect carried the%2Bcode; the server must get the decoded the+code.
    EXPECT_EQ(body.rfind("{\"provider\":\"idp\",\"code\":\"the+code\",\"verifier\":\"", 0), 0u)
        << body;
    // The challenge in the address is the S256 of the verifier sent to the server.
    std::size_t v = body.find("\"verifier\":\"") + 12;
    // The verifier is 43 characters long. With another length the cut text would give another
    // challenge and the check below would fail.
    std::string verifier = body.substr(v, 43);
    EXPECT_NE(
        address.find("&code_challenge=" + si::challenge(verifier) + "&code_challenge_method=S256"),
        std::string::npos);
    // The exchange repeats the redirect address, which lets the provider's side compare it with
    // the one the code was issued for.
    EXPECT_NE(body.find("\"redirect_uri\":\"http://localhost:"), std::string::npos);
    EXPECT_NE(body.find("\"device\":\"desktop\"}"), std::string::npos);
}

TEST_F(Browser, FailuresEachHaveTheirSentence) {
    env_.set("SEVO_TEST_MODE", "error");
    EXPECT_EQ(si::walk(base(), provider, cancel).error(),
              "Přihlášení u poskytovatele se nepovedlo.");

    env_.set("SEVO_TEST_MODE", "code");
    // The provider has let the user in and the server has not. No password was typed here, so the
    // sentence for a wrong name or password would mislead.
    answer("POST", "/core/login/native", Response::json(401, "{}"));
    EXPECT_EQ(si::walk(base(), provider, cancel).error(), "Tento účet se přihlásit nemůže.");
    answer("POST", "/core/login/native", Response::json(200, "{}"));
    EXPECT_EQ(si::walk(base(), provider, cancel).error(), "Tento účet se přihlásit nemůže.");
    // Too many attempts keep their own sentence and are not folded into the refusal of the
    // account.
    answer("POST", "/core/login/native", Response::json(429, "{}"));
    EXPECT_EQ(si::walk(base(), provider, cancel).error(), "Z tohoto místa je příliš mnoho pokusů.");
    answer("POST", "/core/login/native", Response::json(200, "{\"token\":\"other\"}"));
    // The user typed no password: a refusal of /api/me is a failed sign-in.
    EXPECT_EQ(si::walk(base(), provider, cancel).error(), "Přihlášení se nepovedlo.");

    env_.set("CORE_BROWSER", "/nonexistent/browser");
    EXPECT_EQ(si::walk(base(), provider, cancel).error(), "Prohlížeč se nepodařilo otevřít.");
    // The working script is put back, so that the next failures cannot come from a browser that
    // does not start.
    env_.set("CORE_BROWSER", script_);

    // The endpoint comes from the server's answer and is handed to a program: the first would be
    // read as an option, the second is not encrypted and the third names a local file. The script
    // would have sent a code for any of them, and the token "other" would then give a different
    // sentence, so this one shows that the walk stopped earlier.
    for (const char* endpoint :
         {"-new-window https://x", "http://idp.example/auth", "file:///etc/passwd"}) {
        auto p = provider;
        p.authorization_endpoint = endpoint;
        EXPECT_EQ(si::walk(base(), p, cancel).error(), "Přihlášení u poskytovatele se nepovedlo.")
            << endpoint;
    }
}

TEST_F(Browser, CancelEndsTheWaitSilently) {
    env_.set("SEVO_TEST_MODE", "wait");
    // Cancelled while the walk waits: once the browser has had the address
    // (or the walk has ended without it).
    std::atomic<bool> walked{false};
    // The flag and the path are copied into the thread, the rest is by reference and lives until
    // the join. The check of walked lets the thread end when the walk fails before the browser
    // starts.
    std::thread stop([&, c = cancel, seen = dir_ + "/seen"] {
        (void)test_peer::eventually([&] { return walked || std::filesystem::exists(seen); });
        *c = true;
    });
    auto started = std::chrono::steady_clock::now();
    auto r = si::walk(base(), provider, cancel);
    // Set before the join, as the thread may still be waiting for it.
    walked = true;
    stop.join();
    ASSERT_FALSE(r.ok());
    // A cancelled walk is still an error, but with no words: the user ended it and needs no
    // message.
    EXPECT_EQ(r.error(), "");
    // The time includes the start of the script, so the bound is wide; a walk that did not see the
    // flag would go on waiting for the browser.
    test_peer::expect_within(std::chrono::steady_clock::now() - started, 3s, "the cancelled walk");
}

} // namespace
