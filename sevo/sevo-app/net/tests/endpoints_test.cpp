// The request kinds of the account and conversation page families against
// the loopback server: what reached the server and what came back.
#include <chrono>
#include <fstream>
#include <functional>
#include "test_peer/locale.hpp"
#include "test_peer/rows.hpp"

#include "support.hpp"
#include "sevo_app/net/worker.hpp"
#include "sevo_app/release.hpp"
#include "test_peer/server.hpp"

namespace endpoints_test {

namespace net = sevo_app::net;
using net::Outcome;
using net::Reply;
using net::Request;
using test_peer::Response;

// The same record in both forms, shared by the thread list tests. The object carries an escaped
// quote and a draft flag. The row stops after its ninth element, last_at, so its draft must read
// as false.
constexpr const char* kRows =
    R"([{"thread":7,"reason":"unread","title":"Porada","preview":"Ahoj \"všichni\"","domain":1,)"
    R"("domain_name":"Firma","space":3,"space_name":"Obecné","last_at":1700000000,"draft":true},)"
    R"([8,"open","T","p",1,"F",3,"S",1700000001]])";

// GoogleTest builds a new fixture for each test, so the handlers, the recorded requests and the
// token "t" never carry over from one test to the next.
class Endpoints : public ::testing::Test {
protected:
    test_peer::Server server;
    net::Api api{std::string("t")};
    // Runs one request to its end on the calling thread, with the fixture's own Api unless another
    // is passed. The user name holds a space and an accented letter on purpose of the checks
    // below: where it is sent it must arrive as jan%20nov%C3%A1k.
    Outcome run(Request r, net::Api* with = nullptr) {
        return net::run_request(with ? *with : api, server.base_url(), "jan novák", std::move(r));
    }
    // Returns a copy of the newest request the server recorded. Call it only after a run that
    // reached the server, since back() on an empty list is undefined.
    test_peer::Request last() { return server.requests().back(); }
};

TEST_F(Endpoints, SettingsChangesSendTheirBodiesAndReplyWithTheSettings) {
    // The answer is the same for every change and its status "away" stands in none of the
    // requests, so a reply that carries it must have been decoded from the answer and not echoed
    // from what was sent.
    server.otherwise([](const test_peer::Request&) {
        return Response::json(200, R"({"status":"away","receipts":false})");
    });
    // Bodies are compared as whole strings, so the order of keys and the absence of spaces count
    // too. Clearing the out-of-office period is an empty object, not an object of nulls.
    struct Case {
        Request request;
        const char* path;
        const char* body;
    } cases[] = {
        {Request::SetNotify{"mentions", "all"}, "/api/settings",
         R"({"notify":{"mentions":"all"}})"},
        {Request::SetReceipts{false}, "/api/settings", R"({"receipts":false})"},
        {Request::SetSwitch{"sound", true}, "/api/settings", R"({"sound":true})"},
        {Request::SetApps{{{"calendar", true}, {"drive", false}}}, "/api/settings",
         R"({"apps":[{"key":"calendar","pinned":true},{"key":"drive","pinned":false}]})"},
        {Request::SetPriorityPerson{-4, true}, "/api/settings",
         R"({"priority":[{"who":-4,"on":true}]})"},
        {Request::SetWorkHours{31, 540, 1020}, "/api/settings", R"({"work":[31,540,1020]})"},
        {Request::SetOutOfOffice{Request::OooPeriod{10, 20, "dovolená"}}, "/api/ooo",
         R"({"from":10,"to":20,"note":"dovolená"})"},
        {Request::SetOutOfOffice{std::nullopt}, "/api/ooo", "{}"},
    };
    // The loop variable is not const because run takes the request by value and it is moved out of
    // the row. After that only the path and the body of the row may be read.
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        auto out = run(std::move(c.request));
        ASSERT_EQ(out.kind, Outcome::Kind::Reply) << c.body << ": " << out.failure;
        const auto* s = out.reply->as<Reply::Settings>();
        // as<> gives a null pointer when the reply is of another kind, so both the kind and the
        // settings inside it are checked before they are read.
        ASSERT_TRUE(s && s->settings) << c.body;
        EXPECT_EQ(s->settings->status, "away");
        EXPECT_FALSE(s->settings->receipts);
        EXPECT_EQ(last().method, "POST");
        EXPECT_EQ(last().target, c.path);
        EXPECT_EQ(last().body, c.body);
    }
}

// The bodies the client builds, and the answers it reads, are the same under
// the users' Czech locale, whose C library writes and reads a decimal comma.
TEST_F(Endpoints, RequestsAndAnswersAreAlikeUnderTheUsersLocale) {
    server.otherwise([](const test_peer::Request&) {
        return Response::json(200, R"({"status":"away","receipts":false,"work":[31,540,1020]})");
    });
    std::vector<std::vector<std::string>> sent;
    // The callback runs once for each locale and appends one list of sent requests, so sent[0] and
    // sent[1] hold the same four requests in the same order.
    test_peer::in_c_and_users_locale([&](const char*) {
        // The requests are built inside the callback because run consumes them; built outside,
        // they would already be moved from in the second pass. The "2,5" is plain text inside a
        // note and must travel unchanged.
        Request requests[] = {Request::SetWorkHours{31, 540, 1020},
                              Request::SetOutOfOffice{Request::OooPeriod{10, 20, "dovolená 2,5 dne"}},
                              Request::SetStatusNote{"v terénu", 1700000000}, Request::SetReceipts{false}};
        sent.emplace_back();
        for (auto& r : requests) {
            const auto out = run(std::move(r));
            // The requests do not all end alike: the two kinds that answer with settings give a
            // Reply, while the status note gives Nothing. The check therefore only rules out a
            // Failure.
            EXPECT_NE(out.kind, Outcome::Kind::Failure) << out.failure;
            sent.back().push_back(last().target + " " + last().body);
        }
    });
    // The count is asserted first, because the comparison below indexes both passes.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], sent[0]);
}

TEST_F(Endpoints, StatusNotesAndReportsActWithoutReadingTheAnswer) {
    // The answer is no JSON at all. If any of these three requests tried to decode it, the outcome
    // would be a Failure instead of the ones expected here.
    server.otherwise([](const test_peer::Request&) { return Response::text(200, "ne JSON"); });
    auto status = run(Request::SetStatus{"busy", std::nullopt});
    EXPECT_EQ(status.kind, Outcome::Kind::Nothing);
    EXPECT_EQ(last().target, "/api/status");
    // A status without an end sends until as an explicit null; the key is not left out.
    EXPECT_EQ(last().body, R"({"status":"busy","until":null})");
    auto note = run(Request::SetStatusNote{"v terénu", 1700000000});
    EXPECT_EQ(note.kind, Outcome::Kind::Nothing);
    EXPECT_EQ(last().body, R"({"note":"v terénu","note_until":1700000000})");
    // The report's object is sent as it was filled, "what" before "n", without sorting the keys.
    // The text of the notice comes from the client, as the server sent no such words.
    auto report = run(Request::SendReport{jsonkit::Object{{"what", "pád"}, {"n", 1}}});
    ASSERT_EQ(report.kind, Outcome::Kind::Reply);
    EXPECT_EQ(report.reply->as<Reply::Notice>()->text, "Hlášení odesláno");
    EXPECT_EQ(last().target, "/api/reports");
    EXPECT_EQ(last().body, R"({"what":"pád","n":1})");
}

TEST_F(Endpoints, SettingsFailuresAndUnreadableAnswersAreFailures) {
    // Two ways to fail: an error status, whose own text is replaced by the client's wording, and a
    // success status with JSON that is cut off after "[1,", which fails in the decoder.
    server.on("POST", "/api/settings",
              [](const test_peer::Request&) { return Response::text(500, "Chyba serveru"); });
    server.on("POST", "/api/ooo",
              [](const test_peer::Request&) { return Response::json(200, "[1,"); });
    auto refused = run(Request::SetReceipts{true});
    EXPECT_EQ(refused.kind, Outcome::Kind::Failure);
    EXPECT_EQ(refused.failure, "server má potíže, zkuste to za chvíli");
    auto unreadable = run(Request::SetOutOfOffice{std::nullopt});
    EXPECT_EQ(unreadable.kind, Outcome::Kind::Failure);
    // Only the prefix is fixed here; what follows it is the detail of the fault.
    EXPECT_EQ(unreadable.failure.rfind("nečitelná odpověď: ", 0), 0u) << unreadable.failure;
}

TEST_F(Endpoints, LoadMeSignsOutOnlyWhenATokenWasRefused) {
    // Both halves of the test get this same 401. Only the presence of a token decides whether the
    // reply is SignedOut or a failed user load.
    server.on("GET", "/api/me",
              [](const test_peer::Request&) { return Response::text(401, "Přihlaste se"); });
    auto with_token = run(Request::LoadMe{});
    ASSERT_EQ(with_token.kind, Outcome::Kind::Reply);
    EXPECT_TRUE(with_token.reply->as<Reply::SignedOut>());
    EXPECT_EQ(last().header("authorization"), "Bearer t");

    // An Api without a token sends no authorization header. A 401 then ends no session, so it is
    // reported as Failed with user_load set, which tells it from the failure of another request.
    net::Api anonymous{std::nullopt};
    auto without = run(Request::LoadMe{}, &anonymous);
    ASSERT_EQ(without.kind, Outcome::Kind::Reply);
    const auto* failed = without.reply->as<Reply::Failed>();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->text, "přihlášení už neplatí");
    EXPECT_TRUE(failed->user_load);
    EXPECT_FALSE(last().header("authorization"));
}

TEST_F(Endpoints, LoadMeDecodesTheUser) {
    server.on("GET", "/api/me", [](const test_peer::Request&) {
        return Response::json(200, R"({"id":4,"domains":[],"editor":true})");
    });
    auto out = run(Request::LoadMe{});
    ASSERT_EQ(out.kind, Outcome::Kind::Reply) << out.failure;
    const auto* me = out.reply->as<Reply::Me>();
    ASSERT_TRUE(me && me->me);
    EXPECT_EQ(me->me->id, 4);
    EXPECT_TRUE(me->me->editor);
}

// A user record that stalls, drips past the request's deadline, nests too
// deep or is too big fails as the user load, with the reason: a body that
// did not come whole (too long, endless, cut short or dripping past the
// deadline after its head) reads as none, which is no user record.
TEST_F(Endpoints, LoadMeFailuresAreTheUserLoads) {
    using namespace std::chrono_literals;
    // A pause of 300 ms without data ends a request, and so does a total of 800 ms. A body that
    // drips every 100 ms never reaches the first limit, so only the second can end it.
    net::Limits limits;
    limits.stall = std::chrono::milliseconds(300);
    limits.whole = std::chrono::milliseconds(800);
    net::Api quick{std::string("t"), limits};
    // Shared with the server's handler below, which reads it to pick the answer for the current
    // case.
    std::size_t answer = 0;
    // Builds a response that sends one piece over and over. The callback keeps copies of the piece
    // and the interval because it runs after this lambda has returned. It ends only when send or
    // pause returns false.
    const auto streamed = [](std::vector<test_peer::Header> headers, std::string piece,
                             std::chrono::milliseconds every) {
        return Response::streamed(200, std::move(headers), [piece, every](test_peer::BodyStream& out) {
            while (out.send(piece) && out.pause(every)) {
            }
        });
    };
    // Each answer is a function, so a Response is built only when its case is served. The reasons
    // separate three stages: no answer in time, a body that cannot be read as a user, and a body
    // over the size limit. The 11 MiB body is well-formed JSON, brackets around spaces, so it is
    // its size that is reported. At 1 MiB a piece the endless bodies pass 11 MiB after about a
    // dozen pieces, far from the 800 ms deadline.
    const struct {
        std::function<Response()> answer;
        const char* reason;
    } cases[] = {
        {[] { return Response::never(); }, "server neodpovídá"},
        {[] { return Response::dripping(Response::json(200, R"({"id":4,"domains":[]})"), 100ms); },
         "server neodpovídá"},
        {[] {
             Response me = Response::json(200, R"({"id":4,"domains":[]})");
             me.mode = Response::Mode::StallMidBody;
             return me;
         },
         "nečitelná odpověď"},
        {[&] { return streamed({}, "{", 100ms); }, "nečitelná odpověď"},
        {[] { return Response::json(200, std::string(100'000, '[')); }, "nečitelná odpověď"},
        // An answer over the limit is refused for its size, and said so.
        {[] { return Response::json(200, "[" + std::string(11 << 20, ' ') + "]"); }, net::kTooLarge},
        // These two stream on without end, in pieces large enough that the
        // limit ends them before the deadline even on busy cores (pieces of
        // 64 KiB a millisecond took past it under the sanitizers on loaded
        // cores, and the answer read as cut short).
        {[&] { return streamed({{"content-length", "2147483648"}}, std::string(1 << 20, ' '), 1ms); },
         net::kTooLarge},
        {[&] { return streamed({}, std::string(1 << 20, '['), 1ms); }, net::kTooLarge},
    };
    server.on("GET", "/api/me", [&](const test_peer::Request&) { return cases[answer].answer(); });
    // The loop counts with the shared variable itself, so the server and the checks always speak
    // of the same case. It may move on only after run has returned.
    for (answer = 0; answer < std::size(cases); ++answer) {
        auto out = run(Request::LoadMe{}, &quick);
        ASSERT_EQ(out.kind, Outcome::Kind::Reply) << answer;
        const auto* failed = out.reply->as<Reply::Failed>();
        ASSERT_TRUE(failed) << answer;
        EXPECT_TRUE(failed->user_load);
        // The reason is matched as a prefix, since a decoder's detail may follow it.
        EXPECT_EQ(failed->text.rfind(cases[answer].reason, 0), 0u) << answer << ": " << failed->text;
    }
    support::warnings();
}

TEST_F(Endpoints, BrandingIsQuietAboutEveryFault) {
    // Only a success status with a text under branding.logo yields a logo. A number, a branding
    // that is no object and a body that is no JSON all give an empty one. The last row holds a
    // usable logo under status 503, so the status must be looked at as well as the body.
    struct Case {
        int status;
        const char* body;
        std::optional<std::string> logo;
    } cases[] = {
        {200, R"({"branding":{"logo":"data:image/png;base64,AA=="}})", "data:image/png;base64,AA=="},
        {200, R"({"branding":{"logo":7}})", std::nullopt},
        {200, R"({"branding":"logo"})", std::nullopt},
        {200, "nic", std::nullopt},
        {503, R"({"branding":{"logo":"x"}})", std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // The handler is registered anew for each row and captures that row by reference, which
        // holds because run finishes before the loop moves on.
        server.on("GET", "/core/branding", [&](const test_peer::Request&) {
            return Response::json(c.status, c.body);
        });
        auto out = run(Request::LoadBranding{});
        // Even the faulty answers come back as a Branding reply, not as a Failure; the empty logo
        // is the only sign.
        ASSERT_EQ(out.kind, Outcome::Kind::Reply) << c.body;
        EXPECT_EQ(out.reply->as<Reply::Branding>()->logo, c.logo) << c.body;
    }
}

// The ring is kept in sevo_app::release, outside the Api and the reply, so every load ends in
// Nothing and its effect shows only through ring(). That state outlives a single request, which
// lets each step check against what the step before it left.
TEST_F(Endpoints, TheUpdateRingKeepsOnlyKnownChannelsAndNeverFails) {
    std::string body;
    int status = 200;
    server.on("GET", "/core/updates/ring",
              [&](const test_peer::Request&) { return Response::json(status, body); });
    body = R"({"ring":"preview"})";
    EXPECT_EQ(run(Request::LoadUpdateRing{}).kind, Outcome::Kind::Nothing);
    EXPECT_EQ(sevo_app::release::ring(), "preview");
    // An unknown word, a number, broken JSON and a known word with a capital letter. Each must
    // leave "preview" in place, so a bad answer neither clears the ring nor resets it to a
    // default.
    for (const char* other : {R"({"ring":"nightly"})", R"({"ring":1})", "[", R"({"ring":"Stable"})"}) {
        body = other;
        EXPECT_EQ(run(Request::LoadUpdateRing{}).kind, Outcome::Kind::Nothing) << other;
        EXPECT_EQ(sevo_app::release::ring(), "preview") << other;
    }
    // The body is now a valid change to "stable" and only the status speaks against it. The same
    // body is accepted below once the status is 200 again.
    status = 500;
    body = R"({"ring":"stable"})";
    EXPECT_EQ(run(Request::LoadUpdateRing{}).kind, Outcome::Kind::Nothing);
    EXPECT_EQ(sevo_app::release::ring(), "preview");
    status = 200;
    run(Request::LoadUpdateRing{});
    EXPECT_EQ(sevo_app::release::ring(), "stable");
}

TEST_F(Endpoints, PhotoUploadsCarryTheirHeadersAndFailOutsideSuccess) {
    // Both handlers read the status by reference, so changing this variable switches them between
    // success and error.
    int status = 200;
    server.on("POST", "/api/profile/photo",
              [&](const test_peer::Request&) { return Response::text(status, "Příliš velké"); });
    server.on("DELETE", "/api/profile/photo",
              [&](const test_peer::Request&) { return Response::text(status, "Nelze"); });
    // The three bytes are the opening of a JPEG file and no valid UTF-8. They must arrive
    // unchanged as the raw body, without any text encoding.
    auto set = run(Request::SetPhoto{std::string("\xff\xd8\xff", 3)});
    ASSERT_EQ(set.kind, Outcome::Kind::Reply) << set.failure;
    EXPECT_TRUE(set.reply->as<Reply::Changed>());
    // A header value is percent-encoded as UTF-8 bytes: the space becomes %20 and á becomes
    // %C3%A1.
    EXPECT_EQ(last().header("x-sevo-who"), "jan%20nov%C3%A1k");
    EXPECT_EQ(last().header("content-type"), "image/jpeg");
    EXPECT_EQ(last().body, std::string("\xff\xd8\xff", 3));
    auto removed = run(Request::RemovePhoto{});
    ASSERT_EQ(removed.kind, Outcome::Kind::Reply);
    EXPECT_EQ(last().header("x-sevo-who"), "jan%20nov%C3%A1k");

    // An error status is not a change.
    status = 413;
    auto too_big = run(Request::SetPhoto{"x"});
    EXPECT_EQ(too_big.kind, Outcome::Kind::Failure);
    // The wording follows from status 413, not from the server's own text.
    EXPECT_EQ(too_big.failure, "na server je to příliš velké");
    status = 500;
    auto refused = run(Request::RemovePhoto{});
    EXPECT_EQ(refused.kind, Outcome::Kind::Failure);
    EXPECT_EQ(refused.failure, "server má potíže, zkuste to za chvíli");
}

TEST_F(Endpoints, ThreadListsCarryTheirIdsAndQuery) {
    server.otherwise([](const test_peer::Request&) { return Response::json(200, kRows); });
    auto inbox = run(Request::LoadInbox{});
    ASSERT_EQ(inbox.kind, Outcome::Kind::Reply) << inbox.failure;
    // A reference into the inbox outcome, which has to stay alive because the saved list and the
    // search below are compared with these rows.
    const auto& rows = inbox.reply->as<Reply::Inbox>()->rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].preview, "Ahoj \"všichni\"");
    EXPECT_TRUE(rows[0].draft);
    EXPECT_FALSE(rows[1].draft);
    EXPECT_EQ(rows[1].last_at, 1700000001);
    EXPECT_EQ(last().target, "/api/inbox");

    auto saved = run(Request::LoadSaved{});
    EXPECT_EQ(saved.reply->as<Reply::SavedList>()->rows, rows);
    EXPECT_EQ(last().target, "/api/saved");

    // Space ids may be negative, and the sign goes into the path as it is. The answer holds no id
    // for the list as a whole, so the reply takes it from the request.
    auto space = run(Request::LoadSpaceThreads{-1});
    EXPECT_EQ(space.reply->as<Reply::SpaceThreads>()->space, -1);
    EXPECT_EQ(last().target, "/api/spaces/-1/threads");

    // The reply hands back the query as typed, while the URL carries it encoded: & becomes %26,
    // the space %20, / becomes %2F, č becomes %C4%8D and ? becomes %3F. Left bare, the & would end
    // the parameter after "a".
    auto search = run(Request::Search{"a&b / č?"});
    const auto* found = search.reply->as<Reply::SearchRows>();
    EXPECT_EQ(found->query, "a&b / č?");
    EXPECT_EQ(found->rows, rows);
    EXPECT_EQ(last().target, "/api/search?q=a%26b%20%2F%20%C4%8D%3F");
    EXPECT_EQ(last().method, "GET");
}

TEST_F(Endpoints, PagesGoBackOnlyWhenAsked) {
    // The path is matched without its query, so a page with ?before= gets the same answer as the
    // first one. The older flag therefore cannot come from the server.
    server.otherwise([](const test_peer::Request& r) {
        if (r.path.ends_with("/feed"))
            return Response::json(200, R"({"space":3,"name":"Obecné","items":[]})");
        if (r.path.ends_with("/chat"))
            return Response::json(200, R"({"space":4,"messages":[],"more":true})");
        return Response::json(404, "");
    });
    // A cursor of 0 still counts as one: {3, 0} sends before=0 and is marked older. What matters
    // is whether the optional is set, not whether its value is zero.
    struct Case {
        Request request;
        const char* target;
        bool older;
    } cases[] = {
        {Request::LoadFeed{3, std::nullopt}, "/api/spaces/3/feed", false},
        {Request::LoadFeed{3, 0}, "/api/spaces/3/feed?before=0", true},
        {Request::LoadChat{4, std::nullopt}, "/api/spaces/4/chat", false},
        {Request::LoadChat{4, 99}, "/api/spaces/4/chat?before=99", true},
    };
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        auto out = run(std::move(c.request));
        EXPECT_EQ(last().target, c.target);
        // A wrong outcome is recorded and the loop goes on, so the remaining rows are still
        // checked. The continue is needed because the lines below read the reply.
        if (out.kind != Outcome::Kind::Reply) {
            ADD_FAILURE() << c.target << ": " << out.failure;
            continue;
        }
        if (const auto* feed = out.reply->as<Reply::Feed>())
            EXPECT_EQ(feed->older, c.older);
        else
            EXPECT_EQ(out.reply->as<Reply::Chat>()->older, c.older);
    }
}

TEST_F(Endpoints, ConversationsAnswerInTheKindTheyWereAskedAs) {
    int status = 200;
    std::string body = R"({"id":5,"title":"T","state":"open","space":3,"space_name":"S",)"
                       R"("domain":1,"domain_name":"F","people":[],"messages":[]})";
    server.otherwise([&](const test_peer::Request&) { return Response::json(status, body); });
    // All three requests get the same body. The kind of reply, Thread, ThreadReloaded or
    // OlderMessages, can only come from the kind of request.
    auto load = run(Request::LoadThread{5});
    ASSERT_EQ(load.kind, Outcome::Kind::Reply) << load.failure;
    EXPECT_EQ(load.reply->as<Reply::Thread>()->conversation->id, 5);
    EXPECT_EQ(last().target, "/api/threads/5");
    auto reload = run(Request::ReloadThread{5});
    EXPECT_TRUE(reload.reply->as<Reply::ThreadReloaded>());
    auto older = run(Request::LoadOlderMessages{5, 40});
    EXPECT_TRUE(older.reply->as<Reply::OlderMessages>());
    EXPECT_EQ(last().target, "/api/threads/5?before=40");

    // An empty body with status 200 is an unreadable answer, not an empty conversation.
    body = "";
    auto empty = run(Request::LoadThread{5});
    EXPECT_EQ(empty.kind, Outcome::Kind::Failure);
    EXPECT_EQ(empty.failure.rfind("nečitelná odpověď: ", 0), 0u);
    // With an error status the body is not decoded: "No such thread" is no JSON either, yet the
    // failure speaks of the status and not of an unreadable answer.
    status = 404;
    body = "No such thread";
    auto missing = run(Request::LoadThread{5});
    EXPECT_EQ(missing.failure, "na serveru to není");
}

TEST_F(Endpoints, AnEmptyListIsAListAndAShortRowIsRefused) {
    std::string body = "[]";
    server.otherwise([&](const test_peer::Request&) { return Response::json(200, body); });
    auto empty = run(Request::LoadInbox{});
    ASSERT_EQ(empty.kind, Outcome::Kind::Reply);
    EXPECT_TRUE(empty.reply->as<Reply::Inbox>()->rows.empty());
    // Eight elements, one fewer than the shortest row accepted in kRows. The error gives the full
    // length of twelve, not the least that would do.
    body = R"([[8,"open","T","p",1,"F",3,"S"]])";
    auto short_row = run(Request::LoadInbox{});
    EXPECT_EQ(short_row.kind, Outcome::Kind::Failure);
    EXPECT_NE(short_row.failure.find("struct Row with 12 elements"), std::string::npos)
        << short_row.failure;
}

TEST_F(Endpoints, MessageAndSpaceActionsSendTheirBodies) {
    server.otherwise([](const test_peer::Request&) { return Response::json(200, "{}"); });
    // What a success leads to: Changed for the actions that reply with a change, Nothing for those
    // that end without a reply.
    enum Expect { Nothing, Changed };
    // Empty and negative values are sent as they are: an empty note stays in the body, and the
    // target -9 and the offset -150 keep their sign. Quiet hours that are switched off send two
    // nulls, unlike the out-of-office period, which sends an empty object. A from above its to, as
    // in 1320 and 420, is passed on without being reordered.
    struct Case {
        Request request;
        const char* target;
        const char* body;
        Expect expect;
    } cases[] = {
        {Request::React{5, "👍"}, "/api/messages/5/react", R"({"emoji":"👍"})", Nothing},
        {Request::ForwardMessage{5, -9, ""}, "/api/messages/5/forward", R"({"to":-9,"note":""})",
         Nothing},
        {Request::SaveDraft{6, "koncept"}, "/api/threads/6/draft", R"({"body":"koncept"})", Nothing},
        {Request::SetQuietHours{std::nullopt}, "/api/quiet", R"({"from":null,"to":null})", Changed},
        {Request::SetQuietHours{Request::QuietHours{1320, 420}}, "/api/quiet",
         R"({"from":1320,"to":420})", Changed},
        {Request::MarkDomainRead{2}, "/api/domains/2/read-all", "{}", Changed},
        {Request::PinSpace{3, true}, "/api/spaces/3/pin", R"({"on":true})", Changed},
        {Request::HideSpace{3, false}, "/api/spaces/3/hide", R"({"on":false})", Changed},
        {Request::SetClock{-150}, "/api/clock", R"({"offset":-150})", Nothing},
    };
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        auto out = run(std::move(c.request));
        EXPECT_EQ(last().method, "POST");
        EXPECT_EQ(last().target, c.target);
        EXPECT_EQ(last().body, c.body);
        if (c.expect == Nothing)
            EXPECT_EQ(out.kind, Outcome::Kind::Nothing) << c.target << out.failure;
        else
            EXPECT_TRUE(out.reply && out.reply->as<Reply::Changed>()) << c.target << out.failure;
    }
    // Replaces the handler above. A refusal must surface for both sorts of action, so even one
    // that ends in Nothing on success has its status checked.
    server.otherwise([](const test_peer::Request&) { return Response::text(403, "Zakázáno"); });
    EXPECT_EQ(run(Request::PinSpace{3, true}).failure, "k tomu nemáte oprávnění");
    EXPECT_EQ(run(Request::React{5, "x"}).failure, "k tomu nemáte oprávnění");
}

TEST_F(Endpoints, OpeningAConversationNeedsAnIntegerSpace) {
    std::string answer;
    server.on("POST", "/api/direct",
              [&](const test_peer::Request&) { return Response::json(200, answer); });
    // The space must be a JSON integer that fits 64 signed bits. The value 9223372036854775808 is
    // 2^63, one more than the largest that fits. Wrapped around it would turn negative, and -3
    // shows that a negative id is accepted, so it has to be rejected and not converted.
    struct Case {
        const char* answer;
        std::optional<std::int64_t> space;
    } cases[] = {
        {R"({"space":12})", 12},
        {R"({"space":-3})", -3},
        {R"({"space":"12"})", std::nullopt},
        {R"({"space":1.5})", std::nullopt},
        {R"({"space":9223372036854775808})", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        answer = c.answer;
        auto out = run(Request::OpenDirect{7, 1});
        EXPECT_EQ(last().body, R"({"with":7,"domain":1})");
        if (c.space) {
            ASSERT_EQ(out.kind, Outcome::Kind::Reply) << c.answer << out.failure;
            EXPECT_EQ(out.reply->as<Reply::DirectOpened>()->space, *c.space);
        } else {
            // Readable JSON without a usable space is no error: nothing is opened and no failure
            // is reported.
            EXPECT_EQ(out.kind, Outcome::Kind::Nothing) << c.answer;
        }
    }
    answer = R"({"space":4})";
    // A group without people sends an empty list, so the key is still there.
    auto group = run(Request::OpenGroupChat{{}, 2});
    EXPECT_EQ(last().body, R"({"people":[],"domain":2})");
    EXPECT_EQ(group.reply->as<Reply::DirectOpened>()->space, 4);
    answer = "<html>";
    // An answer that is no JSON is a Failure, in contrast to the Nothing for JSON that lacks the
    // space.
    EXPECT_EQ(run(Request::OpenGroupChat{{1, 2}, 2}).failure.rfind("nečitelná odpověď: ", 0), 0u);
}

TEST_F(Endpoints, FileLinksAreTextsEvenWhenMissing) {
    std::string answer = R"({"link":"https://s/f/1"})";
    server.on("POST", "/api/files/1/link",
              [&](const test_peer::Request&) { return Response::json(200, answer); });
    // The pointer from as<> points into the temporary outcome, which lives to the end of the full
    // expression. It must not be stored for a later line.
    EXPECT_EQ(run(Request::CopyFileLink{1}).reply->as<Reply::FileLink>()->link, "https://s/f/1");
    EXPECT_EQ(last().body, "{}");
    answer = R"({"link":7})";
    // A link of the wrong type reads as an empty text and still gives a reply, so whoever uses the
    // link has to expect an empty one.
    EXPECT_EQ(run(Request::CopyFileLink{1}).reply->as<Reply::FileLink>()->link, "");
}

TEST_F(Endpoints, SpaceListingsCarryTheUserAndTheirIds) {
    server.on("GET", "/api/domains/2/channels", [](const test_peer::Request&) {
        return Response::json(200, R"([[5,"Obecné","",true,12],{"id":6,"name":"Tajné","inside":false,"members":2,"private":true}])");
    });
    server.on("GET", "/api/spaces/3/pinned", [](const test_peer::Request&) {
        return Response::json(200, R"([{"message":1,"thread":2,"title":"T","author":[4,"Eva"],"excerpt":"e","at":9}])");
    });
    server.on("GET", "/api/spaces/3/files", [](const test_peer::Request&) {
        return Response::json(200, R"([[1,"zpráva.pdf",1024,"application/pdf",2,[4,"Eva"],9]])");
    });
    server.on("GET", "/api/threads/8", [](const test_peer::Request&) {
        return Response::json(200, R"({"id":8,"title":"T","state":"open","space":3,"space_name":"S","domain":1,"domain_name":"F","people":[],"messages":[]})");
    });
    server.on("GET", "/api/people/4/card", [](const test_peer::Request&) {
        return Response::json(200, R"({"id":4,"email":"eva@example.org","tz_offset":60})");
    });
    server.on("GET", "/api/messages/5/history", [](const test_peer::Request&) {
        return Response::json(200, R"([{"body":"první","at":1}])");
    });

    // The listing goes out with the user's name in the query. The domain in the reply comes from
    // the request, as the answer does not hold it.
    auto channels = run(Request::LoadDomainChannels{2});
    ASSERT_EQ(channels.kind, Outcome::Kind::Reply) << channels.failure;
    const auto* dc = channels.reply->as<Reply::DomainChannels>();
    EXPECT_EQ(dc->domain, 2);
    ASSERT_EQ(dc->channels.size(), 2u);
    // The row ends after five elements, before the private flag, which then reads as false. The
    // keyed channel sets it.
    EXPECT_FALSE(dc->channels[0].is_private);
    EXPECT_TRUE(dc->channels[1].is_private);
    EXPECT_EQ(last().target, "/api/domains/2/channels?who=jan%20nov%C3%A1k");

    auto pins = run(Request::LoadPinned{3});
    ASSERT_EQ(pins.kind, Outcome::Kind::Reply) << pins.failure;
    EXPECT_EQ(pins.reply->as<Reply::Pinned>()->pins.at(0).author.name, "Eva");
    EXPECT_EQ(last().query, "who=jan%20nov%C3%A1k");

    auto files = run(Request::LoadSpaceFiles{3});
    ASSERT_EQ(files.kind, Outcome::Kind::Reply) << files.failure;
    // This listing gives seven of the nine elements of a file. The space name and id that are left
    // out read as "" and 0, so a 0 here means not given.
    const auto& filed = files.reply->as<Reply::SpaceFiles>()->files.at(0);
    EXPECT_EQ(filed.name, "zpráva.pdf");
    EXPECT_EQ(filed.space, "");
    EXPECT_EQ(filed.space_id, 0);

    auto around = run(Request::LoadThreadAround{8, 77});
    ASSERT_EQ(around.kind, Outcome::Kind::Reply) << around.failure;
    EXPECT_EQ(around.reply->as<Reply::Thread>()->conversation->id, 8);
    // around follows who in the query. The server still finds the handler for /api/threads/8, as
    // it matches the path alone.
    EXPECT_EQ(last().target, "/api/threads/8?who=jan%20nov%C3%A1k&around=77");

    auto card = run(Request::LoadPersonCard{4});
    EXPECT_EQ(card.reply->as<Reply::PersonCard>()->card.tz_offset, 60);
    // The person card is asked for without the user's name, unlike the listings above.
    EXPECT_EQ(last().query, "");

    auto history = run(Request::LoadMessageHistory{5});
    const auto* versions = history.reply->as<Reply::MessageVersions>();
    // The answer lists only versions, so the message id is carried over from the request.
    EXPECT_EQ(versions->message, 5);
    EXPECT_EQ(versions->versions.at(0).body, "první");
}

TEST_F(Endpoints, AShortPostedFileIsRefusedWithItsLength) {
    server.on("GET", "/api/spaces/3/files", [](const test_peer::Request&) {
        // One element fewer than the row accepted in the test above: the time after the author is
        // absent. That makes seven the least length, although the error names nine.
        return Response::json(200, R"([[1,"a",1,"m",2,[4,"Eva"]]])");
    });
    auto out = run(Request::LoadSpaceFiles{3});
    EXPECT_EQ(out.kind, Outcome::Kind::Failure);
    EXPECT_NE(out.failure.find("invalid length 6, expected struct Filed with 9 elements"),
              std::string::npos)
        << out.failure;
}

} // namespace endpoints_test

namespace endpoints_test {

TEST_F(Endpoints, ActivityAndCallsCarryTheirFilter) {
    server.on("GET", "/api/activity", [](const test_peer::Request&) {
        return Response::json(200, R"({"unread":2,"items":[]})");
    });
    server.on("GET", "/api/calls", [](const test_peer::Request&) {
        return Response::json(200, R"([[1,2,3,"Obecné",false,"audio","out",[4,"Eva"],1700000000,65,"missed"],)"
                                   R"({"id":2,"thread":2,"space":3,"space_name":"S","kind":"meeting","direction":"in","by":[4,"Eva"],"started_at":1,"seconds":0,"outcome":"ok"}])");
    });
    // Without a filter the query is left out altogether. The unread count of 2 stands beside an
    // empty list of items, so it is read from the answer and not counted from them.
    auto all = run(Request::LoadActivity{std::nullopt});
    ASSERT_EQ(all.kind, Outcome::Kind::Reply) << all.failure;
    EXPECT_EQ(all.reply->as<Reply::Activity>()->activity.unread, 2u);
    EXPECT_FALSE(all.reply->as<Reply::Activity>()->filter);
    EXPECT_EQ(last().target, "/api/activity");
    auto filtered = run(Request::LoadActivity{"mentions"});
    EXPECT_EQ(filtered.reply->as<Reply::Activity>()->filter, "mentions");
    EXPECT_EQ(last().target, "/api/activity?filter=mentions");
    // A word outside the view's set cannot add query values.
    run(Request::LoadActivity{"a&who=x"});
    // The & and = are encoded, so the whole word stays the value of filter and no second who
    // parameter appears.
    EXPECT_EQ(last().query, "filter=a%26who%3Dx");

    auto calls = run(Request::LoadCalls{"missed"});
    ASSERT_EQ(calls.kind, Outcome::Kind::Reply) << calls.failure;
    const auto* c = calls.reply->as<Reply::Calls>();
    EXPECT_EQ(c->filter, "missed");
    ASSERT_EQ(c->calls.size(), 2u);
    EXPECT_EQ(c->calls[0].seconds, 65);
    // The keyed call leaves out direct, which then reads as false.
    EXPECT_FALSE(c->calls[1].direct);
    EXPECT_EQ(last().target, "/api/calls?filter=missed");
}

TEST_F(Endpoints, MarkingActivityReadNamesItsTargetOrEverything) {
    // The bare word ok is no JSON, so the Nothing below also shows that the answer is not decoded.
    server.otherwise([](const test_peer::Request&) { return Response::json(200, "ok"); });
    // No target means everything and sends all as true. A target sends its kind and id instead,
    // without the all key.
    EXPECT_EQ(run(Request::MarkActivityRead{std::nullopt}).kind, Outcome::Kind::Nothing);
    EXPECT_EQ(last().body, R"({"all":true})");
    EXPECT_EQ(run(Request::MarkActivityRead{Request::ActivityTarget{"message", -5}}).kind,
              Outcome::Kind::Nothing);
    EXPECT_EQ(last().body, R"({"kind":"message","id":-5})");
    EXPECT_EQ(last().target, "/api/activity/read");
}

TEST_F(Endpoints, SearchTabsDecodeByTabAndHandTheQueryBack) {
    server.on("GET", "/api/search", [](const test_peer::Request& r) {
        // Matching "tab=files&" relies on tab being the first parameter with another one after it.
        // Whatever matches none of the three prefixes gets message hits.
        if (r.query.starts_with("tab=files&"))
            return Response::json(200, R"({"library":[{"id":"d1","name":"plán.docx","by":"Eva","folder":"f","place":"Tým"}],"attached":[]})");
        if (r.query.starts_with("tab=people&"))
            return Response::json(200, R"([{"name":"Eva","status":"online","label":"","note":"","is_bot":false}])");
        if (r.query.starts_with("tab=places&"))
            return Response::json(200, R"([["team",1,"Vývoj","",2,false]])");
        return Response::json(200, R"([[1,2,"S",[4,"Eva"],"…a&b…",9,"T",true,false]])");
    });
    // The fields are filled by position, and their order differs from that of the URL: space,
    // after, from, the files and mentions flags, the text and last the tab.
    net::SearchQuery all{3, 1700000000, "eva nová", true, true, "a&b", "messages"};
    auto hits = run(Request::SearchTab{all});
    ASSERT_EQ(hits.kind, Outcome::Kind::Reply) << hits.failure;
    const auto* found = hits.reply->as<Reply::SearchResults>();
    EXPECT_EQ(found->query, all);
    // std::get throws when the results hold another alternative, so this line checks the decoded
    // kind as well as the excerpt.
    EXPECT_EQ(std::get<net::search::Messages>(found->results).hits.at(0).excerpt, "…a&b…");
    EXPECT_EQ(last().query, "tab=messages&q=a%26b&from=eva%20nov%C3%A1&space=3&after=1700000000"
                            "&files=true&mentions=true");

    net::SearchQuery files{std::nullopt, std::nullopt, std::nullopt, false, false, "plán", "files"};
    auto f = run(Request::SearchTab{files});
    ASSERT_EQ(f.kind, Outcome::Kind::Reply) << f.failure;
    EXPECT_EQ(std::get<net::search::Files>(f.reply->as<Reply::SearchResults>()->results)
                  .hits.library.at(0)
                  .name,
              "plán.docx");
    // Unset filters and flags that are false add nothing to the query; only tab and q remain.
    EXPECT_EQ(last().query, "tab=files&q=pl%C3%A1n");

    // The same query is used again with only its tab changed, so the tab alone decides which list
    // the answer is decoded into.
    files.tab = "people";
    auto p = run(Request::SearchTab{files});
    ASSERT_EQ(p.kind, Outcome::Kind::Reply) << p.failure;
    EXPECT_TRUE(std::holds_alternative<net::search::People>(p.reply->as<Reply::SearchResults>()->results));
    files.tab = "places";
    auto pl = run(Request::SearchTab{files});
    ASSERT_EQ(pl.kind, Outcome::Kind::Reply) << pl.failure;
    EXPECT_FALSE(std::get<net::search::Places>(pl.reply->as<Reply::SearchResults>()->results)
                     .places.at(0)
                     .inside);
    // Tab words are compared exactly: "Files" reads message hits.
    files.tab = "Files";
    auto other = run(Request::SearchTab{files});
    ASSERT_EQ(other.kind, Outcome::Kind::Reply) << other.failure;
    EXPECT_TRUE(
        std::holds_alternative<net::search::Messages>(other.reply->as<Reply::SearchResults>()->results));
}

} // namespace endpoints_test

namespace endpoints_test {

TEST_F(Endpoints, ConversationFilesDownloadBesideWhatIsThereAndNeverThroughALink) {
    // Gives the test a temporary home whose Downloads folder receives the files. It is declared
    // first so that it outlives everything that uses its paths.
    support::TempHome home;
    auto downloads = home.path() / "Downloads";
    std::filesystem::create_directory(downloads);
    auto outside = home.path() / "outside.txt";
    // The unnamed stream is closed at the end of the statement, so "keep" is on disk before the
    // link is made.
    std::ofstream(outside) << "keep";
    // The name the download would take is occupied by a link that leads out of the folder. Writing
    // through it would overwrite outside.txt.
    std::filesystem::create_symlink(outside, downloads / "zprava.txt");
    server.on("GET", "/api/files/5",
              [](const test_peer::Request&) { return Response::text(200, "obsah"); });
    server.on("GET", "/api/files/6",
              [](const test_peer::Request&) { return Response::text(404, "Soubor není"); });

    auto opened = run(Request::OpenFile{5, "zprava.txt"});
    ASSERT_EQ(opened.kind, Outcome::Kind::Reply) << opened.failure;
    auto first = opened.reply->as<Reply::Downloaded>()->path;
    // The link counts as a taken name, so the file goes to "(2)". The next download finds that one
    // taken as well and goes to "(3)"; nothing already there is replaced.
    EXPECT_EQ(first, downloads / "zprava (2).txt");
    auto saved = run(Request::DownloadFile{5, "zprava.txt"});
    ASSERT_EQ(saved.kind, Outcome::Kind::Reply) << saved.failure;
    auto second = saved.reply->as<Reply::FileSaved>()->path;
    EXPECT_EQ(second, downloads / "zprava (3).txt");
    std::ifstream in(second);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "obsah");
    std::ifstream kept(outside);
    std::string untouched((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(untouched, "keep");
    // None of the three execute bits may be set on a file that came from the server.
    EXPECT_EQ(std::filesystem::status(second).permissions() &
                  (std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                   std::filesystem::perms::others_exec),
              std::filesystem::perms::none);

    // The 404 has a wording of its own for files. No file may appear under the requested name, so
    // the error text is not saved as if it were the content.
    auto missing = run(Request::DownloadFile{6, "x.txt"});
    EXPECT_EQ(missing.failure, "soubor na serveru není");
    EXPECT_FALSE(std::filesystem::exists(downloads / "x.txt"));
}

TEST_F(Endpoints, AttachingAndListingFiles) {
    support::TempHome home;
    auto file = home.path() / "plán.txt";
    std::ofstream(file) << "data";
    server.on("POST", "/api/threads/4/attach",
              [](const test_peer::Request&) { return Response::json(200, "{}"); });
    server.on("GET", "/api/files", [](const test_peer::Request&) {
        return Response::json(200, R"([[1,"a.pdf",3,"application/pdf",2,[4,"Eva"],9,"Obecné",3]])");
    });
    // The content travels as the raw body, so the file name needs a header, where á is written as
    // %C3%A1. Only the last part of the path is sent.
    EXPECT_EQ(run(Request::AttachFile{4, file, ""}).kind, Outcome::Kind::Nothing);
    EXPECT_EQ(last().body, "data");
    EXPECT_EQ(last().header("x-sevo-name"), "pl%C3%A1n.txt");
    // A local file that does not exist ends in a Failure, not in the attaching of an empty one.
    auto gone = run(Request::AttachFile{4, home.path() / "není.txt", "t"});
    EXPECT_EQ(gone.kind, Outcome::Kind::Failure);
    auto files = run(Request::LoadFiles{});
    ASSERT_EQ(files.kind, Outcome::Kind::Reply) << files.failure;
    // Here the row has all nine elements, so the space id is the 3 that was sent and not the 0 of
    // the shorter listing.
    EXPECT_EQ(files.reply->as<Reply::Files>()->files.at(0).space_id, 3);
}

} // namespace endpoints_test
