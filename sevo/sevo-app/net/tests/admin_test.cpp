// The team, domain, people and space administration kinds against the
// loopback server: what reached the server and what came back.
#include "support.hpp"
#include "test_peer/rows.hpp"
#include "sevo_app/net/worker.hpp"
#include "test_peer/server.hpp"

namespace admin_test {

namespace net = sevo_app::net;
using net::Outcome;
using net::Reply;
using net::Request;
using test_peer::Response;

// Fixture for these tests. GoogleTest builds a fresh object for each test, so handlers registered
// on the server and the requests it has logged do not carry over from one test to the next.
class Admin : public ::testing::Test {
protected:
    test_peer::Server server;
    net::Api api{std::string("t")};
    // Runs one request straight through run_request and hands back its outcome. The user name
    // holds a space and a letter outside ASCII on purpose: wherever it travels in a header it has
    // to show up percent-encoded, as jan%20nov%C3%A1k. The request is taken by value and moved on,
    // so a caller that passes a table row by std::move must not use that row's request again.
    Outcome run(Request r) {
        return net::run_request(api, server.base_url(), "jan novák", std::move(r));
    }
    // The newest request in the server's log, returned as a copy. back() needs a log with
    // something in it, so call this after a run that reached the server and not right after
    // clear_requests().
    test_peer::Request last() { return server.requests().back(); }
};

// Runs table rows against a server that answers {} to whatever it gets, then checks method, target
// and exact body text. Because bodies are compared as strings, member order and the handling of
// unset fields count: SetTeamMember writes an unset person or role as null, while UpdateTab leaves
// an unset field out, down to {} when none of the three is given.
TEST_F(Admin, ChangesSendTheirBodiesAndReplyChanged) {
    server.otherwise([](const test_peer::Request&) { return Response::json(200, "{}"); });
    enum Expect { Nothing, Changed };
    // A row without a fourth value expects Changed; SetTopic and the UpdateTab rows name Nothing.
    // In the SetTeamSettings row b stands before a, so the expected text also pins that a caller's
    // object keeps its insertion order instead of being sorted.
    struct Case {
        Request request;
        const char* target;
        const char* body;
        Expect expect = Changed;
    } cases[] = {
        {Request::CreateTeam{2, "Vývoj", true}, "/api/domains/2/teams",
         R"({"name":"Vývoj","private":true})"},
        {Request::CreateChannel{5, "novinky", false}, "/api/teams/5/channels",
         R"({"name":"novinky","private":false})"},
        {Request::RenameTeam{5, "Tým"}, "/api/teams/5/name", R"({"name":"Tým"})"},
        {Request::DeleteTeam{5}, "/api/teams/5/delete", "{}"},
        {Request::ArchiveTeam{5, true}, "/api/teams/5/archive", R"({"archived":true})"},
        {Request::HideTeam{5, false}, "/api/teams/5/hide", R"({"on":false})"},
        {Request::SetTeamSettings{5, jsonkit::Object{{"b", 1}, {"a", true}}}, "/api/teams/5/settings",
         R"({"b":1,"a":true})"},
        {Request::SetTeamCode{5, true}, "/api/teams/5/code", R"({"off":true})"},
        {Request::SetTeamMember{5, std::nullopt, false, std::nullopt}, "/api/teams/5/members",
         R"({"person":null,"remove":false,"role":null})"},
        {Request::SetTeamMember{5, 9, true, "owner"}, "/api/teams/5/members",
         R"({"person":9,"remove":true,"role":"owner"})"},
        {Request::SetLoudness{3, "quiet"}, "/api/spaces/3/loudness", R"({"loudness":"quiet"})"},
        {Request::SetModeration{3, jsonkit::Object{{"posting", "moderators"}}},
         "/api/spaces/3/moderation", R"({"posting":"moderators"})"},
        {Request::SetSpaceMember{3, std::nullopt, false}, "/api/spaces/3/members",
         R"({"person":null,"remove":false})"},
        {Request::RenameSpace{3, "Nový"}, "/api/spaces/3/name", R"({"name":"Nový"})"},
        {Request::SetTopic{3, "téma"}, "/api/spaces/3/topic", R"({"topic":"téma"})", Nothing},
        {Request::ArchiveSpace{3, false}, "/api/spaces/3/archive", R"({"archived":false})"},
        {Request::DeleteSpace{3}, "/api/spaces/3/delete", "{}"},
        {Request::RestoreSpace{3}, "/api/spaces/3/restore", "{}"},
        {Request::UpdateTab{8, std::nullopt, "https://x", std::nullopt}, "/api/tabs/8",
         R"({"url":"https://x"})", Nothing},
        {Request::UpdateTab{8, "a", "u", "b"}, "/api/tabs/8", R"({"name":"a","url":"u","body":"b"})",
         Nothing},
        {Request::UpdateTab{8, std::nullopt, std::nullopt, std::nullopt}, "/api/tabs/8", "{}",
         Nothing},
    };
    // The loop variable is a non-const reference because the request is moved out of the row. The
    // checks afterwards read target, body and expect, which the move leaves alone.
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        auto out = run(std::move(c.request));
        EXPECT_EQ(last().method, "POST");
        EXPECT_EQ(last().target, c.target);
        EXPECT_EQ(last().body, c.body);
        // The two successes differ in what comes back: Nothing carries no reply to look into,
        // while Changed is a reply whose type is checked. The reply is tested before it is
        // dereferenced, so a failed run reports its failure text instead of crashing.
        if (c.expect == Nothing)
            EXPECT_EQ(out.kind, Outcome::Kind::Nothing) << c.target << out.failure;
        else
            EXPECT_TRUE(out.reply && out.reply->as<Reply::Changed>()) << c.target << out.failure;
    }
    // Replaces the catch-all handler, so the same kinds now meet a 409. The failure is the
    // program's own sentence and not the server's "Obsazeno", both for a kind that ends in Changed
    // and for one that ends in Nothing.
    server.otherwise([](const test_peer::Request&) { return Response::text(409, "Obsazeno"); });
    EXPECT_EQ(run(Request::CreateTeam{2, "x", false}).failure, "server požadavek odmítl");
    EXPECT_EQ(run(Request::SetTopic{3, "x"}).failure, "server požadavek odmítl");
}

// Loads six listings and checks what each reply holds. The handlers mix two spellings of a record
// on purpose, a bare array read by position and an object read by name, and both have to end in
// the same type. Handlers are matched by path without the query, which is why /api/people also
// answers /api/people?domain=7.
TEST_F(Admin, ListingsCarryTheirIds) {
    server.on("GET", "/api/people", [](const test_peer::Request&) {
        return Response::json(200, R"([{"name":"Eva","status":"online","label":"","note":"","is_bot":false}])");
    });
    // The first team is an array of four values that stops before members, the second names its
    // fields. The missing count reads as 0, and the private flag of the second comes from its
    // name.
    server.on("GET", "/api/domains/2/teams", [](const test_peer::Request&) {
        return Response::json(200, R"([[1,"Vývoj",false,true],{"id":2,"name":"Tajný","inside":false,"private":true,"members":3}])");
    });
    // By position the moderator flag comes first, then the id and the name; the role at the end
    // may be missing and reads as an empty string. The object form leaves the flag out instead,
    // which reads as false.
    server.on("GET", "/api/teams/5/members", [](const test_peer::Request&) {
        return Response::json(200, R"([[true,1,"Eva"],{"id":2,"name":"Jan","role":"owner"}])");
    });
    // Here a record of four values is enough for a channel, and the fields after them take their
    // defaults. An explicit null for last_at is accepted too.
    server.on("GET", "/api/teams/5/channels", [](const test_peer::Request&) {
        return Response::json(200, R"([[1,"obecné","",true],{"id":2,"name":"x","inside":false,"last_at":null,"general":true}])");
    });
    server.on("GET", "/api/teams/5/activity", [](const test_peer::Request&) {
        return Response::json(200, R"([["obecné",[1,0,4]]])");
    });
    server.on("GET", "/api/teams/5/deleted", [](const test_peer::Request&) {
        return Response::json(200, R"([[7,"staré",false,1700000000]])");
    });

    auto people = run(Request::LoadPeople{7});
    ASSERT_EQ(people.kind, Outcome::Kind::Reply) << people.failure;
    // The answer says nothing about domain 7. The id comes from the request, so that a listing can
    // be matched to the domain it was asked for.
    EXPECT_EQ(people.reply->as<Reply::People>()->domain, 7);
    EXPECT_EQ(last().target, "/api/people?domain=7");

    auto teams = run(Request::LoadDomainTeams{2});
    ASSERT_EQ(teams.kind, Outcome::Kind::Reply) << teams.failure;
    const auto* dt = teams.reply->as<Reply::DomainTeams>();
    EXPECT_EQ(dt->domain, 2);
    // ASSERT instead of EXPECT, because the next lines index into the vector and would read past
    // its end if a record had been dropped.
    ASSERT_EQ(dt->teams.size(), 2u);
    EXPECT_EQ(dt->teams[0].members, 0);
    EXPECT_TRUE(dt->teams[1].is_private);

    auto members = run(Request::LoadTeamMembers{5});
    ASSERT_EQ(members.kind, Outcome::Kind::Reply) << members.failure;
    // A reference into the reply held by members, so that variable has to stay alive while m is
    // used.
    const auto& m = members.reply->as<Reply::TeamMembers>()->members;
    EXPECT_TRUE(m.at(0).moderator);
    EXPECT_EQ(m.at(0).role, "");
    EXPECT_FALSE(m.at(1).moderator);
    EXPECT_EQ(m.at(1).role, "owner");

    auto channels = run(Request::LoadTeamChannels{5});
    ASSERT_EQ(channels.kind, Outcome::Kind::Reply) << channels.failure;
    const auto& tc = channels.reply->as<Reply::TeamChannels>()->channels;
    EXPECT_FALSE(tc.at(0).last_at);
    EXPECT_TRUE(tc.at(1).general);

    auto activity = run(Request::LoadTeamActivity{5});
    ASSERT_EQ(activity.kind, Outcome::Kind::Reply) << activity.failure;
    EXPECT_EQ(activity.reply->as<Reply::TeamActivity>()->channels.at(0).weeks,
              (std::vector<std::int64_t>{1, 0, 4}));

    auto deleted = run(Request::LoadDeletedChannels{5});
    ASSERT_EQ(deleted.kind, Outcome::Kind::Reply) << deleted.failure;
    // The time is the fourth value of the positional record, passed on as the number the server
    // sent.
    EXPECT_EQ(deleted.reply->as<Reply::DeletedChannels>()->channels.at(0).deleted_at, 1700000000);
}

// The counterpart to the defaults above: an array that ends before a required field fails the
// whole listing. A member needs three of its four values, so [true,1] without a name is refused
// although [true,1,"Eva"] reads. The message gives the full length of the record, not the least
// that would do.
TEST_F(Admin, ShortListingRecordsAreRefusedWithTheirLength) {
    struct Case {
        const char* path;
        const char* body;
        Request request;
        const char* expected;
    } cases[] = {
        {"/api/teams/5/members", R"([[true,1]])", Request::LoadTeamMembers{5},
         "struct Member with 4 elements"},
        {"/api/teams/5/channels", R"([[1,"a",""]])", Request::LoadTeamChannels{5},
         "struct TeamChannel with 10 elements"},
        {"/api/spaces/3/tabs", R"([[1,"web"]])", Request::LoadTabs{3}, "struct Tab with 5 elements"},
    };
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        // The text is copied into a string that the handler captures by value, because the handler
        // stays registered after this iteration's locals are gone.
        std::string body = c.body;
        server.on("GET", c.path, [body](const test_peer::Request&) { return Response::json(200, body); });
        auto out = run(std::move(c.request));
        EXPECT_EQ(out.kind, Outcome::Kind::Failure) << c.path;
        // Searches for the expected words instead of comparing the whole failure, since the
        // message may say more around them.
        EXPECT_NE(out.failure.find(c.expected), std::string::npos) << out.failure;
    }
}

// A join succeeds when both id and domain are integers. The handler captures answer and status by
// reference, so assigning to them changes the next response without registering it again.
TEST_F(Admin, JoiningNeedsBothIntegerIds) {
    std::string answer;
    long status = 200;
    server.on("POST", "/api/teams/join",
              [&](const test_peer::Request&) { return Response::json(status, answer); });
    // A negative id is as good as a positive one: -4 has to arrive in the reply unchanged.
    answer = R"({"id":-4,"domain":2})";
    auto joined = run(Request::JoinTeam{"ABC 1"});
    ASSERT_EQ(joined.kind, Outcome::Kind::Reply) << joined.failure;
    EXPECT_EQ(joined.reply->as<Reply::TeamJoined>()->team, -4);
    EXPECT_EQ(joined.reply->as<Reply::TeamJoined>()->domain, 2);
    EXPECT_EQ(last().body, R"({"code":"ABC 1"})");
    // Three ways to miss an integer: no domain at all, an id written as text, and an id with a
    // fraction. Neither "4" nor 4.5 is converted, and each ends in the same failure even though
    // the status is 200.
    for (const char* bad : {R"({"id":4})", R"({"id":"4","domain":2})", R"({"id":4.5,"domain":2})"}) {
        answer = bad;
        EXPECT_EQ(run(Request::JoinTeam{"x"}).failure, "server neřekl, do kterého sevou") << bad;
    }
    // A code no team has is refused as any request is, in the program's own
    // words whatever the server wrote.
    status = 404;
    // A JSON error, an empty body and plain text with stray whitespace, so the words for a 404 are
    // shown not to depend on how the body reads.
    struct Refusal {
        const char* body;
        const char* failure;
    } refusals[] = {{R"({"error":"not found"})", "na serveru to není"},
                    {"", "na serveru to není"},
                    {" Unknown code\n", "na serveru to není"}};
    for (const auto& c : refusals) {
        answer = c.body;
        EXPECT_EQ(run(Request::JoinTeam{"x"}).failure, c.failure) << c.body;
    }
}

// Each of these changes is followed by a GET of the list it touched, and the reply is that fresh
// list. The test counts and indexes the server's log, so the order of the runs matters: every
// successful change adds two entries, the change first and the reload second.
TEST_F(Admin, ChangesThatReloadFetchTheListOnlyAfterSuccess) {
    bool refuse = false;
    server.on("POST", "/api/spaces/3/moderators", [&](const test_peer::Request&) {
        return refuse ? Response::text(403, "Jen správce") : Response::json(200, "{}");
    });
    server.on("POST", "/api/spaces/3/tabs",
              [](const test_peer::Request&) { return Response::json(200, "{}"); });
    server.on("POST", "/api/spaces/3/hooks",
              [](const test_peer::Request&) { return Response::json(200, "{}"); });
    // Success here has an empty body, which is not valid JSON. The removal must therefore go by
    // the status and not insist on reading the answer.
    server.on("DELETE", "/api/tabs/8", [&](const test_peer::Request&) {
        return refuse ? Response::text(404, "Karta není") : Response::json(200, "");
    });
    server.on("GET", "/api/spaces/3/members",
              [](const test_peer::Request&) { return Response::json(200, R"([[true,1,"Eva"]])"); });
    server.on("GET", "/api/spaces/3/tabs", [](const test_peer::Request&) {
        return Response::json(200, R"([[8,"web","Web","https://x"]])");
    });
    server.on("GET", "/api/spaces/3/hooks",
              [](const test_peer::Request&) { return Response::json(200, R"([["ci","tok"]])"); });

    auto moderated = run(Request::SetModerator{3, 1, true});
    ASSERT_EQ(moderated.kind, Outcome::Kind::Reply) << moderated.failure;
    EXPECT_EQ(moderated.reply->as<Reply::SpaceMembers>()->space, 3);
    // A snapshot of the log after the first change: entry 0 is the POST, entry 1 the reload.
    auto sent = server.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body, R"({"person":1,"on":true})");
    EXPECT_EQ(sent[1].method, "GET");

    auto tab = run(Request::AddTab{3, "web", "Web", "https://x"});
    ASSERT_EQ(tab.kind, Outcome::Kind::Reply) << tab.failure;
    EXPECT_EQ(tab.reply->as<Reply::Tabs>()->tabs.at(0).url, "https://x");
    // Entries 0 and 1 belong to the moderator change, so the POST for the tab is entry 2 and its
    // reload entry 3.
    EXPECT_EQ(server.requests()[2].body, R"({"kind":"web","name":"Web","url":"https://x"})");

    auto hook = run(Request::AddHook{3, "ci"});
    ASSERT_EQ(hook.kind, Outcome::Kind::Reply) << hook.failure;
    EXPECT_EQ(hook.reply->as<Reply::Hooks>()->hooks.at(0).token, "tok");

    // The path /api/tabs/8 names just the tab, so the request also carries space 3 to know which
    // list to load afterwards.
    auto removed = run(Request::RemoveTab{8, 3});
    ASSERT_EQ(removed.kind, Outcome::Kind::Reply) << removed.failure;
    EXPECT_EQ(removed.reply->as<Reply::Tabs>()->space, 3);
    // Three earlier changes with two requests each fill entries 0 to 5, which puts the DELETE at
    // 6.
    EXPECT_EQ(server.requests()[6].method, "DELETE");
    EXPECT_EQ(server.requests()[6].header("authorization"), "Bearer t");

    // From here the POST for moderators answers 403 and the DELETE 404. The log is cleared first
    // so that the count at the end covers these two runs alone: one request each, where a reload
    // would have made it more.
    refuse = true;
    server.clear_requests();
    EXPECT_EQ(run(Request::SetModerator{3, 1, false}).failure, "k tomu nemáte oprávnění");
    EXPECT_EQ(run(Request::RemoveTab{8, 3}).failure, "na serveru to není");
    EXPECT_EQ(server.requests().size(), 2u); // no reloads
}

// Pictures go out as raw bytes under a JPEG content type, not as JSON. The answer is plain text
// even on 200 and still counts as Changed, so success is judged by the status.
TEST_F(Admin, PictureUploadsCarryTheirHeadersAndFailOutsideSuccess) {
    int status = 200;
    server.otherwise([&](const test_peer::Request&) { return Response::text(status, "Příliš velké"); });
    auto team = run(Request::SetTeamPicture{5, "jpeg"});
    EXPECT_TRUE(team.reply && team.reply->as<Reply::Changed>()) << team.failure;
    EXPECT_EQ(last().target, "/api/teams/5/picture");
    EXPECT_EQ(last().header("content-type"), "image/jpeg");
    // The user name header belongs to the space upload and must be absent from the team upload. In
    // the space upload it is percent-encoded, since the name has a letter outside ASCII.
    EXPECT_FALSE(last().header("x-sevo-who"));
    EXPECT_EQ(last().body, "jpeg");
    auto space = run(Request::SetSpacePicture{3, "jpeg"});
    EXPECT_TRUE(space.reply && space.reply->as<Reply::Changed>()) << space.failure;
    EXPECT_EQ(last().target, "/api/spaces/3/picture");
    EXPECT_EQ(last().header("x-sevo-who"), "jan%20nov%C3%A1k");
    status = 413;
    EXPECT_EQ(run(Request::SetTeamPicture{5, "x"}).failure, "na server je to příliš velké");
    EXPECT_EQ(run(Request::SetSpacePicture{3, "x"}).failure, "na server je to příliš velké");
}

} // namespace admin_test

namespace admin_test {

// Of the four entries one survives: the second has a number for its kind, the third is not an
// object and the fourth has no title. A bad entry is skipped without losing the good ones.
TEST_F(Admin, GameKindsKeepOnlyWellFormedPairsAndNeverFail) {
    int status = 200;
    std::string body = R"([{"kind":"quiz","title":"Kvíz"},{"kind":1,"title":"x"},"y",{"kind":"k"}])";
    server.on("GET", "/api/games/kinds",
              [&](const test_peer::Request&) { return Response::json(status, body); });
    auto out = run(Request::LoadGameKinds{});
    ASSERT_EQ(out.kind, Outcome::Kind::Reply);
    EXPECT_EQ(out.reply->as<Reply::GameKinds>()->kinds,
              (std::vector<std::pair<std::string, std::string>>{{"quiz", "Kvíz"}}));
    // An object where a list belongs, a server error and broken JSON. Each still ends in a reply
    // with an empty list, so a caller has no failure to handle for this kind.
    for (auto [s, b] : {std::pair{200, std::string("{}")}, std::pair{500, std::string("[]")},
                        std::pair{200, std::string("[")}}) {
        status = s;
        body = b;
        auto quiet = run(Request::LoadGameKinds{});
        ASSERT_EQ(quiet.kind, Outcome::Kind::Reply) << b;
        EXPECT_TRUE(quiet.reply->as<Reply::GameKinds>()->kinds.empty());
    }
}

// Poll changes end in Nothing, and an unset thread is sent as null. The vote includes
// 18446744073709551615, the largest unsigned 64-bit value: passing it through a signed integer or
// a double would change its digits, so the body shows it stays unsigned all the way.
TEST_F(Admin, PollsAndGamesSendTheirBodies) {
    server.otherwise([](const test_peer::Request&) { return Response::json(200, "{}"); });
    struct Case {
        Request request;
        const char* target;
        const char* body;
    } cases[] = {
        {Request::CreatePoll{3, std::nullopt, "Kdy?", {"po", "út"}, true}, "/api/polls",
         R"({"space":3,"thread":null,"question":"Kdy?","options":["po","út"],"multiple":true})"},
        {Request::VotePoll{4, {0, 18446744073709551615ull}}, "/api/polls/4/vote",
         R"({"options":[0,18446744073709551615]})"},
        {Request::ClosePoll{4}, "/api/polls/4/close", "{}"},
    };
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(run(std::move(c.request)).kind, Outcome::Kind::Nothing) << c.target;
        EXPECT_EQ(last().target, c.target);
        EXPECT_EQ(last().body, c.body);
    }
    // A game answer that is not a game card is unreadable.
    auto game = run(Request::StartGame{"quiz", 3});
    EXPECT_EQ(last().body, R"({"space":3,"kind":"quiz"})");
    // rfind with position 0 can match just at the start, so a result of 0 means the failure begins
    // with this prefix. What follows it is left open.
    EXPECT_EQ(game.failure.rfind("nečitelná odpověď: ", 0), 0u) << game.failure;
    // The outcome is ignored, because the {} the server gives is no game card; what matters here
    // is the request that was sent.
    run(Request::AnswerGame{9, false});
    EXPECT_EQ(last().target, "/api/games/9/answer");
    EXPECT_EQ(last().body, R"({"accept":false})");
}

// A started call needs a url that is a string; the other fields are optional. The handler answers
// /api/direct with space 12 and everything else with the current answer, so the two steps of
// CallPerson can be told apart.
TEST_F(Admin, CallAnswersNeedAStringUrl) {
    std::string answer;
    server.otherwise([&](const test_peer::Request& r) {
        if (r.path == "/api/direct")
            return Response::json(200, R"({"space":12})");
        return Response::json(200, answer);
    });
    answer = R"({"url":"https://hovory/x","call":5,"kind":"audio","thread":7})";
    auto started = run(Request::StartCall{3, "audio"});
    ASSERT_EQ(started.kind, Outcome::Kind::Reply) << started.failure;
    const auto* c = started.reply->as<Reply::CallStarted>();
    EXPECT_EQ(c->url, "https://hovory/x");
    EXPECT_EQ(c->call, 5);
    EXPECT_EQ(c->kind, "audio");
    EXPECT_EQ(c->thread, 7);
    EXPECT_EQ(last().body, R"({"kind":"audio"})");

    // Fields of the wrong type fall back instead of failing the call: "5" gives call 0, the number
    // 1 gives the kind "video", and 1.5 leaves the thread unset.
    answer = R"({"url":"u","call":"5","kind":1,"thread":1.5})";
    auto loose = run(Request::JoinMeeting{4});
    ASSERT_EQ(loose.kind, Outcome::Kind::Reply);
    EXPECT_EQ(loose.reply->as<Reply::CallStarted>()->call, 0);
    EXPECT_EQ(loose.reply->as<Reply::CallStarted>()->kind, "video");
    EXPECT_FALSE(loose.reply->as<Reply::CallStarted>()->thread);
    EXPECT_EQ(last().target, "/api/meetings/4/join");
    EXPECT_EQ(last().body, "{}");

    answer = R"({"url":5})";
    EXPECT_EQ(run(Request::StartCall{3, "video"}).kind, Outcome::Kind::Nothing);
    // Text that is not JSON separates the two kinds: JoinMeeting ends in Nothing, while StartCall
    // reports an unreadable answer.
    answer = "nic";
    EXPECT_EQ(run(Request::JoinMeeting{4}).kind, Outcome::Kind::Nothing);
    EXPECT_EQ(run(Request::StartCall{3, "video"}).failure.rfind("nečitelná odpověď: ", 0), 0u);

    answer = R"({"url":"u"})";
    server.clear_requests();
    // Calling a person takes two requests. The first opens the direct chat with person 8 in domain
    // 1, and the space it returns, 12, goes into the path of the second.
    auto person = run(Request::CallPerson{8, 1, "video"});
    ASSERT_EQ(person.kind, Outcome::Kind::Reply) << person.failure;
    auto sent = server.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body, R"({"with":8,"domain":1})");
    EXPECT_EQ(sent[1].target, "/api/spaces/12/call");
}

TEST_F(Admin, CallingAPersonStopsWithoutASpace) {
    // A space given as text is no space to call in; any integer is one.
    struct Case {
        const char* reply;
        bool called;
    } cases[] = {
        {R"({"space":"12"})", false},
        {R"({"space":12.5})", false},
        {R"({"space":-12})", true},
        {R"({"space":0})", true},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        server.clear_requests();
        // Registered again in each round to replace the previous reply. The capture copies a
        // pointer to a string literal, which lives as long as the program, so it does not depend
        // on the row.
        server.on("POST", "/api/direct",
                  [reply = c.reply](const test_peer::Request&) { return Response::json(200, reply); });
        // The paths pin how the id is written: -12 keeps its sign, and 0 is used as an id and not
        // taken for a missing one.
        server.on("POST", "/api/spaces/-12/call",
                  [](const test_peer::Request&) { return Response::json(200, R"({"url":"u"})"); });
        server.on("POST", "/api/spaces/0/call",
                  [](const test_peer::Request&) { return Response::json(200, R"({"url":"u"})"); });
        auto out = run(Request::CallPerson{8, 1, "video"});
        if (c.called) {
            EXPECT_EQ(out.kind, Outcome::Kind::Reply) << out.failure;
            EXPECT_EQ(server.requests().size(), 2u);
        } else {
            EXPECT_EQ(out.failure, "chat se nepodařilo otevřít");
            // One request means the run ended after the chat was opened and no call was attempted.
            EXPECT_EQ(server.requests().size(), 1u);
        }
    }
}

// These kinds end in Nothing even when a 200 has an empty body. EndCall is addressed by its
// thread, so its 7 appears under /api/threads and not under /api/calls.
TEST_F(Admin, CallActionsSendTheirBodies) {
    server.otherwise([](const test_peer::Request&) { return Response::json(200, ""); });
    struct Case {
        Request request;
        const char* target;
        const char* body;
    } cases[] = {
        {Request::SetCallPresence{5, true}, "/api/calls/5/presence", R"({"here":true})"},
        {Request::DeclineCall{5}, "/api/calls/5/decline", "{}"},
        {Request::InviteToCall{5, 9}, "/api/calls/5/invite", R"({"person":9})"},
        {Request::EndCall{7}, "/api/threads/7/call", R"({"end":true})"},
    };
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(run(std::move(c.request)).kind, Outcome::Kind::Nothing) << c.target;
        EXPECT_EQ(last().target, c.target);
        EXPECT_EQ(last().body, c.body);
    }
}

} // namespace admin_test
