// The request queue, the HTTP worker and the posting kinds against the
// loopback server.
#include <sched.h>
#include "test_peer/rows.hpp"
#include "test_peer/deadline.hpp"

#include <atomic>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "core_base/thread.hpp"
#include "sevo_app/net/decode.hpp"
#include "sevo_app/net/realtime.hpp"
#include "sevo_app/net/detached.hpp"
#include "sevo_app/net/worker.hpp"
#include "support.hpp"
#include "test_peer/server.hpp"

namespace worker_test {

namespace net = sevo_app::net;
using net::Reply;
using test_peer::Response;
using namespace std::chrono_literals;

class Worker : public ::testing::Test {
protected:
    test_peer::Server server;
    std::shared_ptr<net::RequestQueue> queue = net::RequestQueue::unbounded();
    std::shared_ptr<net::ReplyChannel> replies = net::ReplyChannel::unbounded();
    std::thread worker;

    void start(net::Limits limits = {}) {
        worker = core_base::thread::spawn("sevo-http", [this, limits] {
            net::http_thread(server.base_url(), "jan", std::string("t"), queue, replies, limits);
        });
    }
    void TearDown() override {
        queue->close();
        if (worker.joinable())
            worker.join();
    }
    // Once the server has the request to `path`, a span past the worker's
    // `hold`, the time it gives a request before the next goes to another
    // lane: the span the worker counts, not a wait for it.
    void held_past(const std::string& path, std::chrono::milliseconds hold) {
        (void)test_peer::eventually([&] {
            for (const auto& r : server.requests())
                if (r.path == path)
                    return true;
            return false;
        });
        std::this_thread::sleep_for(2 * hold);
    }
    Reply next() {
        auto r = replies->recv_for(5s);
        EXPECT_TRUE(r.has_value());
        return r ? std::move(*r) : Reply(Reply::Failed{"no reply"});
    }
};

// A request whose answer holds nothing to apply is said to have been
// answered, in its place among the others.
TEST_F(Worker, RepliesFollowTheQueueOrderAndAnAnswerWithNothingToApplyIsSaid) {
    server.on("POST", "/api/spaces/1/threads", [](const test_peer::Request&) {
        std::this_thread::sleep_for(150ms);
        return Response::json(200, "{}");
    });
    server.on("POST", "/api/spaces/2/threads",
              [](const test_peer::Request&) { return Response::json(200, "{}"); });
    server.on("POST", "/api/threads/3/seen",
              [](const test_peer::Request&) { return Response::json(200, ""); });
    server.on("POST", "/api/spaces/4/threads",
              [](const test_peer::Request&) { return Response::text(500, ""); });
    server.on("POST", "/api/spaces/5/threads",
              [](const test_peer::Request&) { return Response::text(404, "Prostor není"); });
    start();
    net::send_request(*queue, net::Request::StartThread{1, "a", "", false, {}});
    net::send_request(*queue, net::Request::StartThread{2, "b", "", false, {}});
    net::send_request(*queue, net::Request::MarkThreadSeen{3});
    net::send_request(*queue, net::Request::StartThread{4, "c", "", false, {}});
    net::send_request(*queue, net::Request::StartThread{5, "d", "", false, {}});
    EXPECT_EQ(next().as<Reply::ThreadStarted>()->space, 1);
    EXPECT_EQ(next().as<Reply::ThreadStarted>()->space, 2);
    const Reply seen = next();
    ASSERT_TRUE(seen.as<Reply::Answered>());
    EXPECT_EQ(seen.as<Reply::Answered>()->request,
              std::size_t(net::Request::index_of<net::Request::MarkThreadSeen>));
    EXPECT_EQ(next().as<Reply::Failed>()->text, "server má potíže, zkuste to za chvíli");
    EXPECT_EQ(next().as<Reply::Failed>()->text, "na serveru to není");
    EXPECT_FALSE(replies->try_recv());
    EXPECT_EQ(server.requests().size(), 5u);
}

TEST_F(Worker, QueuedRequestsStillRunAfterTheQueueClosesAndLateOnesAreDropped) {
    server.on("POST", "/api/spaces/7/threads",
              [](const test_peer::Request&) { return Response::json(200, "{}"); });
    for (int i = 0; i < 3; ++i)
        net::send_request(*queue, net::Request::StartThread{7, "x", "", false, {}});
    queue->close();
    net::send_request(*queue,
                      net::Request::StartThread{7, "late", "", false, {}}); // no error, no effect
    start();
    worker.join();
    EXPECT_EQ(replies->size(), 3u);
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(Worker, AnUndeliverableReplyEndsTheWorkerButAFailureDoesNot) {
    server.on("POST", "/api/spaces/1/threads",
              [](const test_peer::Request&) { return Response::text(500, ""); });
    server.on("POST", "/api/spaces/2/threads",
              [](const test_peer::Request&) { return Response::json(200, "{}"); });
    replies->close();
    net::send_request(*queue, net::Request::StartThread{1, "", "", false, {}});
    net::send_request(*queue, net::Request::StartThread{2, "", "", false, {}});
    net::send_request(*queue, net::Request::StartThread{2, "", "", false, {}});
    start();
    worker.join(); // ends although the queue stays open
    EXPECT_EQ(server.requests().size(), 2u);
}

// Once the window has gone, a fetch would only bring an answer nobody takes:
// the window's opening loads are not sent, what changes the server still is.
TEST_F(Worker, AfterTheWindowWentItsFetchesAreDroppedAndItsChangesStillGo) {
    server.on("POST", "/api/clock", [](const test_peer::Request&) { return Response::json(200, "{}"); });
    replies->close();
    net::send_request(*queue, net::Request::LoadMe{});
    net::send_request(*queue, net::Request::LoadInbox{});
    net::send_request(*queue, net::Request::SetClock{60});
    net::send_request(*queue, net::Request::LoadActivity{std::nullopt});
    queue->close();
    start();
    worker.join();
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method + " " + sent[0].path, "POST /api/clock");
}

// At the program's end the closed window's worker is waited for: the clock
// it still had queued reaches the server, and the wait ends with the worker.
TEST(SettleWorkers, TheClosedWindowsClockIsSentBeforeTheWaitEnds) {
    test_peer::Server server;
    std::atomic<bool> answered{false};
    server.on("POST", "/api/clock", [&](const test_peer::Request&) {
        std::this_thread::sleep_for(100ms);
        answered = true;
        return Response::json(200, "{}");
    });
    auto queue = net::RequestQueue::unbounded();
    auto replies = net::ReplyChannel::unbounded();
    net::send_request(*queue, net::Request::SetClock{60});
    ASSERT_TRUE(net::start_http_worker(server.base_url(), "jan", std::string("t"), queue, replies));
    // The window has gone: its channels close with it.
    queue->close();
    replies->close();
    EXPECT_TRUE(net::settle_detached(5s));
    EXPECT_TRUE(answered);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/api/clock");
}

// A reply that comes a byte a second ends at the request's deadline as a
// failed request, and the request queued after it is answered meanwhile.
TEST_F(Worker, ADrippingReplyEndsAtItsDeadlineAndHoldsNoOneBehindIt) {
    server.on("GET", "/api/me", [](const test_peer::Request&) {
        return Response::dripping(Response::json(200, "{\"id\":1,\"domains\":[]}"), 1s);
    });
    server.on("GET", "/core/branding", [](const test_peer::Request&) {
        return Response::json(200, "{\"branding\":{\"logo\":\"L\"}}");
    });
    net::Limits limits;
    limits.whole = 3s;
    limits.hold = 200ms;
    start(limits);
    const auto queued = std::chrono::steady_clock::now();
    net::send_request(*queue, net::Request::LoadMe{});
    net::send_request(*queue, net::Request::LoadBranding{});

    auto first = replies->recv_for(2s);
    ASSERT_TRUE(first && first->as<Reply::Branding>()) << "the second request waits";
    EXPECT_EQ(first->as<Reply::Branding>()->logo, "L");
    auto second = replies->recv_for(10s);
    const auto took = std::chrono::steady_clock::now() - queued;
    ASSERT_TRUE(second && second->as<Reply::Failed>());
    EXPECT_EQ(second->as<Reply::Failed>()->text, net::kNoAnswer);
    // At its deadline: the transfer's timer, on a clock of its own, may end
    // it a hair before 3 s of the test's clock.
    EXPECT_GE(took, 3s - 5ms);
    test_peer::expect_within(took, 8s, "giving the second request up");
}

// A slow fetch left on its lane ends after a later fetch of the same address
// has been answered: its older answer is dropped rather than shown over the
// newer one. A fetch of another address is delivered whatever its order.
TEST_F(Worker, AStaleFetchNeverOvertakesALaterOneOfTheSameAddress) {
    // A whole answer sent after a pause.
    const auto late = [](std::string body, std::chrono::milliseconds after) {
        return Response::streamed(200, {{"Content-Type", "application/json"}},
                                  [body, after](test_peer::BodyStream& out) {
                                      if (out.pause(after))
                                          (void)out.send(body);
                                  });
    };
    std::atomic<int> asked{0};
    server.on("GET", "/api/me", [&](const test_peer::Request&) {
        if (++asked == 1)
            return late("{\"id\":1,\"domains\":[]}", 1500ms);
        return Response::json(200, "{\"id\":2,\"domains\":[]}");
    });
    server.on("GET", "/core/branding", [&](const test_peer::Request&) {
        return late("{\"branding\":{\"logo\":\"L\"}}", 1500ms);
    });
    net::Limits limits;
    limits.hold = 100ms;
    start(limits);
    net::send_request(*queue, net::Request::LoadBranding{});
    net::send_request(*queue, net::Request::LoadMe{});
    // Both slow ones are past their hold time before the second fetch of
    // the same address goes.
    const auto until = std::chrono::steady_clock::now() + 120s;
    while (asked.load() < 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(asked.load(), 1) << "the first fetch never reached the server";
    // The span past the hold time (100 ms) that the worker counts.
    std::this_thread::sleep_for(300ms);
    net::send_request(*queue, net::Request::LoadMe{});
    queue->close();
    worker.join();
    std::vector<std::int64_t> me;
    bool branding = false;
    while (auto r = replies->try_recv()) {
        if (const auto* m = r->as<Reply::Me>())
            me.push_back(m->me->id);
        branding = branding || r->as<Reply::Branding>() != nullptr;
    }
    EXPECT_EQ(asked.load(), 2);
    EXPECT_EQ(me, std::vector<std::int64_t>{2}) << "the older answer came after the newer one";
    EXPECT_TRUE(branding) << "a fetch of another address was dropped";
}

// After a quiet moment, longer than the worker looks for the next request,
// the requests that follow are still answered in their order, also while the
// lane that ran the first one is held by a slow request; closing the queue
// then ends the worker.
TEST_F(Worker, RequestsAfterAQuietMomentKeepTheirOrderAndTheCloseEndsTheWorker) {
    // The slow one is answered once the quick ones after it have been.
    auto answer_slow = std::make_shared<std::atomic<bool>>(false);
    server.on("POST", "/api/spaces/1/threads", [answer_slow](const test_peer::Request&) {
        (void)test_peer::eventually([&] { return answer_slow->load(); });
        return Response::json(200, "{}");
    });
    for (int space = 2; space <= 5; ++space)
        server.on("POST", "/api/spaces/" + std::to_string(space) + "/threads",
                  [](const test_peer::Request&) { return Response::json(200, "{}"); });
    net::Limits limits;
    limits.hold = 100ms;
    start(limits);
    net::send_request(*queue, net::Request::StartThread{2, "a", "", false, {}});
    EXPECT_EQ(next().as<Reply::ThreadStarted>()->space, 2);
    std::this_thread::sleep_for(20ms); // the quiet moment
    net::send_request(*queue, net::Request::StartThread{1, "slow", "", false, {}});
    held_past("/api/spaces/1/threads", limits.hold);
    for (int space = 3; space <= 5; ++space)
        net::send_request(*queue, net::Request::StartThread{space, "b", "", false, {}});
    for (int space = 3; space <= 5; ++space)
        EXPECT_EQ(next().as<Reply::ThreadStarted>()->space, space);
    *answer_slow = true;
    EXPECT_EQ(next().as<Reply::ThreadStarted>()->space, 1);
    std::this_thread::sleep_for(20ms); // the quiet moment
    net::send_request(*queue, net::Request::StartThread{4, "c", "", false, {}});
    EXPECT_EQ(next().as<Reply::ThreadStarted>()->space, 4);
    std::this_thread::sleep_for(20ms); // the quiet moment before the close
    queue->close();
    worker.join();
    EXPECT_EQ(server.requests().size(), 6u);
}

// On one processor a lane looks for the next request without spinning:
// requests sent as each reply comes, and one after a pause, all run in
// order, and the close still ends the worker.
TEST_F(Worker, OnOneProcessorRequestsOnEachReplyAndAfterAPauseAllRun) {
    struct Restore {
        cpu_set_t set;
        ~Restore() { sched_setaffinity(0, sizeof set, &set); }
    } before{};
    ASSERT_EQ(sched_getaffinity(0, sizeof before.set, &before.set), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    for (int space = 1; space <= 20; ++space)
        server.on("POST", "/api/spaces/" + std::to_string(space) + "/threads",
                  [](const test_peer::Request&) { return Response::json(200, "{}"); });
    start(); // the worker and its lanes share the one processor
    for (int space = 1; space <= 19; ++space) {
        net::send_request(*queue, net::Request::StartThread{space, "a", "", false, {}});
        auto reply = next();
        ASSERT_TRUE(reply.as<Reply::ThreadStarted>());
        EXPECT_EQ(reply.as<Reply::ThreadStarted>()->space, space);
    }
    std::this_thread::sleep_for(20ms); // the quiet moment
    net::send_request(*queue, net::Request::StartThread{20, "b", "", false, {}});
    EXPECT_EQ(next().as<Reply::ThreadStarted>()->space, 20);
    queue->close();
    worker.join();
    EXPECT_EQ(server.requests().size(), 20u);
}

// A held request whose reply finds no receiver ends the worker while the
// next lane waits on the open queue for more.
TEST_F(Worker, AnUndeliverableHeldReplyEndsTheWorkerWhileTheQueueIsQuiet) {
    // The slow one is answered once nothing receives its reply.
    auto answer_slow = std::make_shared<std::atomic<bool>>(false);
    server.on("POST", "/api/spaces/1/threads", [answer_slow](const test_peer::Request&) {
        (void)test_peer::eventually([&] { return answer_slow->load(); });
        return Response::json(200, "{}");
    });
    server.on("POST", "/api/spaces/2/threads",
              [](const test_peer::Request&) { return Response::json(200, "{}"); });
    net::Limits limits;
    limits.hold = 100ms;
    std::promise<void> ended;
    auto done = ended.get_future();
    worker = core_base::thread::spawn("sevo-http", [&, limits] {
        net::http_thread(server.base_url(), "jan", std::string("t"), queue, replies, limits);
        ended.set_value();
    });
    net::send_request(*queue, net::Request::StartThread{1, "slow", "", false, {}});
    held_past("/api/spaces/1/threads", limits.hold);
    net::send_request(*queue, net::Request::StartThread{2, "quick", "", false, {}});
    EXPECT_EQ(next().as<Reply::ThreadStarted>()->space, 2);
    replies->close();
    *answer_slow = true;
    const bool ends = done.wait_for(5s) == std::future_status::ready;
    EXPECT_TRUE(ends) << "the worker still waits on the queue";
    if (!ends)
        queue->close();
    worker.join();
    EXPECT_EQ(server.requests().size(), 2u);
}

// One posting kind: what reached the server and what came back.
struct Sent {
    std::string method, path, body;
};

class Posting : public ::testing::Test {
protected:
    test_peer::Server server;
    net::Api api{std::string("t")};
    net::Outcome run(net::Request r) {
        return net::run_request(api, server.base_url(), "jan novák", std::move(r));
    }
    Sent last() {
        auto r = server.requests().back();
        return {r.method, r.target, r.body};
    }
};

TEST_F(Posting, BodiesAndPathsOfEachKind) {
    server.otherwise([](const test_peer::Request&) { return Response::json(200, "{}"); });
    struct Case {
        net::Request request;
        const char* path;
        const char* body;
    } cases[] = {
        {net::Request::StartThread{3, "tělo", "Název", true, {1, -2}}, "/api/spaces/3/threads",
         "{\"body\":\"tělo\",\"title\":\"Název\",\"announcement\":true,\"mentions\":[1,-2]}"},
        {net::Request::StartThreadAt{3, "b", "t", false, 1700000000}, "/api/spaces/3/threads",
         "{\"body\":\"b\",\"title\":\"t\",\"announcement\":false,\"at\":1700000000}"},
        {net::Request::SendChatMessage{-1, "ahoj", std::nullopt, "normal", std::nullopt, {}, 9},
         "/api/spaces/-1/chat",
         "{\"body\":\"ahoj\",\"reply_to\":null,\"priority\":\"normal\",\"consent\":null,"
         "\"mentions\":[]}"},
        {net::Request::SendMessage{0, "x", 5, "urgent", "ano", {7}, 1}, "/api/threads/0/messages",
         "{\"body\":\"x\",\"reply_to\":5,\"priority\":\"urgent\",\"consent\":\"ano\",\"mentions\":["
         "7]}"},
        {net::Request::MarkThreadSeen{4}, "/api/threads/4/seen", "{}"},
        {net::Request::PinMessage{8}, "/api/messages/8/pin", "{}"},
        {net::Request::SaveMessage{8}, "/api/messages/8/save", "{}"},
        {net::Request::MarkMessageUnread{8}, "/api/messages/8/unread", "{}"},
        {net::Request::DeleteMessage{8}, "/api/messages/8/delete", "{}"},
        {net::Request::EditMessage{8, "nové", {2}}, "/api/messages/8/edit",
         "{\"body\":\"nové\",\"mentions\":[2]}"},
        {net::Request::CreateThread{3, "T", "B"}, "/api/spaces/3/threads",
         "{\"title\":\"T\",\"body\":\"B\"}"},
        {net::Request::ActOnCard{
             8, "vote", {{"z", 1}, {"a", jsonkit::Array{true}}}, {{"b", "2"}, {"a", "1"}}},
         "/api/messages/8/act",
         "{\"name\":\"vote\",\"args\":{\"a\":[true],\"z\":1},\"fields\":{\"a\":\"1\",\"b\":\"2\"}"
         "}"},
        {net::Request::ActOnCard{8, "ok", {}, {}}, "/api/messages/8/act",
         "{\"name\":\"ok\",\"args\":{},\"fields\":{}}"},
    };
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        (void)run(c.request);
        auto s = last();
        EXPECT_EQ(s.method, "POST") << c.path;
        EXPECT_EQ(s.path, c.path);
        EXPECT_EQ(s.body, c.body) << c.path;
    }
}

TEST_F(Posting, MessageSendsAnswerWithTheirLocalNumber) {
    auto answer = [&](Response r) {
        server.on("POST", "/api/spaces/1/chat", [r](const test_peer::Request&) { return r; });
        server.on("POST", "/api/threads/1/messages", [r](const test_peer::Request&) { return r; });
    };
    auto chat = [&] {
        return run(
            net::Request::SendChatMessage{1, "m", std::nullopt, "normal", std::nullopt, {}, 42});
    };
    auto thread = [&](std::optional<std::int64_t> local) {
        return run(
            net::Request::SendMessage{1, "m", std::nullopt, "normal", std::nullopt, {}, local});
    };

    answer(Response::json(200, "{\"said\":\"Připomínka uložena\"}"));
    auto said = thread(42);
    ASSERT_TRUE(said.reply);
    EXPECT_EQ(said.reply->as<Reply::Notice>()->text, "Připomínka uložena");
    EXPECT_EQ(chat().reply->as<Reply::MessageSent>()->local, 42);

    answer(Response::json(200, "not json"));
    EXPECT_EQ(thread(42).reply->as<Reply::MessageSent>()->local, 42);
    EXPECT_EQ(thread(std::nullopt).kind, net::Outcome::Kind::Nothing);

    answer(Response::json(403, "{\"policy\":\"DLP\"}"));
    auto refused = chat();
    EXPECT_EQ(refused.reply->as<Reply::MessageRefused>()->policy, "DLP");
    EXPECT_EQ(refused.reply->as<Reply::MessageRefused>()->local, 42);
    auto bare = thread(std::nullopt);
    EXPECT_EQ(bare.kind, net::Outcome::Kind::Failure);
    EXPECT_EQ(bare.failure, "");

    answer(Response::text(500, ""));
    auto failed = chat();
    EXPECT_EQ(failed.reply->as<Reply::MessageNotSent>()->text, "server má potíže, zkuste to za chvíli");
    EXPECT_EQ(failed.reply->as<Reply::MessageNotSent>()->local, 42);
    EXPECT_EQ(thread(std::nullopt).failure, "server má potíže, zkuste to za chvíli");
}

TEST_F(Posting, StartThreadWithFilesTitlesAndUploads) {
    support::TempHome home;
    auto file = home.path() / "zprava.pdf";
    std::ofstream(file) << "pdf";
    auto second = home.path() / "b.png";
    std::ofstream(second) << "png";
    server.on("POST", "/api/spaces/2/threads",
              [](const test_peer::Request&) { return Response::json(200, "{\"id\":77}"); });
    server.on("POST", "/api/threads/77/attach",
              [](const test_peer::Request&) { return Response::text(200, ""); });

    auto blank = run(net::Request::StartThreadWithFiles{2, "  ", {file, second}});
    EXPECT_EQ(blank.reply->as<Reply::ThreadStarted>()->space, 2);
    auto log = server.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].body, "{\"title\":\"zprava.pdf\",\"body\":null}");
    EXPECT_EQ(log[1].header("x-sevo-body").value_or("?"), "%20%20");
    EXPECT_EQ(log[2].header("x-sevo-body").value_or("?"), "");
    EXPECT_EQ(log[2].header("x-sevo-who").value_or(""), "jan%20nov%C3%A1k");

    server.clear_requests();
    (void)run(net::Request::StartThreadWithFiles{2, "Text", {file}});
    EXPECT_EQ(server.requests()[0].body, "{\"title\":\"\",\"body\":null}");
    EXPECT_EQ(server.requests()[1].header("x-sevo-body").value_or(""), "Text");

    server.clear_requests();
    EXPECT_EQ(
        run(net::Request::StartThreadWithFiles{2, "", {}}).reply->as<Reply::ThreadStarted>()->space,
        2);
    EXPECT_EQ(server.requests()[0].body, "{\"title\":\"soubor\",\"body\":null}");

    server.on("POST", "/api/spaces/2/threads",
              [](const test_peer::Request&) { return Response::json(200, "{\"id\":\"x\"}"); });
    server.clear_requests();
    auto lost = run(net::Request::StartThreadWithFiles{2, "", {file}});
    EXPECT_EQ(lost.failure, "server neřekl, kam soubor patří");
    EXPECT_EQ(server.requests().size(), 1u);

    server.on("POST", "/api/spaces/2/threads",
              [](const test_peer::Request&) { return Response::json(200, "{\"id\":77}"); });
    server.on("POST", "/api/threads/77/attach",
              [](const test_peer::Request&) { return Response::text(413, "Moc velké"); });
    server.clear_requests();
    auto partial = run(net::Request::StartThreadWithFiles{2, "", {file, second}});
    EXPECT_EQ(partial.failure, "na server je to příliš velké");
    EXPECT_EQ(server.requests().size(), 2u); // the second file is not sent
}

// A NUL that the server escapes into a text is dropped where its JSON is
// read: it neither cuts a shown name short nor goes out again as %00.
TEST_F(Posting, ServerTextsLoseTheirNulCharacters) {
    auto people = net::decode_people(
        R"([{"id":1,"name":"Ja\u0000na","status":"","label":"","note":"","is_bot":false},)"
        R"({"id":2,"name":"a\\u0000","status":"","label":"","note":"","is_bot":false}])");
    ASSERT_TRUE(people) << people.error();
    EXPECT_EQ((*people)[0].name, "Jana");
    EXPECT_EQ((*people)[1].name, "a\\u0000") << "an escaped backslash and then text";

    auto typing = net::decode_live(R"({"t":"typing","thread":5,"who":[1,"Ja\u0000na"]})");
    ASSERT_TRUE(typing && typing->as<Reply::Live>());
    EXPECT_EQ(std::get<net::live::Typing>(typing->as<Reply::Live>()->event).who.name, "Jana");

    auto drive = net::decode_drive(
        R"({"folder":"f","top":"t","path":[],"items":[["d\u00001",false,"x"]],"alarm":null})");
    ASSERT_TRUE(drive) << drive.error();
    server.otherwise([](const test_peer::Request&) { return Response::json(200, "{}"); });
    (void)run(net::Request::TrashItem{net::DrivePlace::own(), "f", drive->items.at(0).id});
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests()[0].path, "/api/spaces/me/drive/items/d1/trash");
    for (const auto& r : server.requests())
        EXPECT_EQ(r.target.find("%00"), std::string::npos) << r.target;
}

TEST_F(Posting, CreateThreadTakesOnlyAnIntegerId) {
    struct Case {
        const char* answer;
        net::Outcome::Kind kind;
    } cases[] = {
        {"{\"id\":12}", net::Outcome::Kind::Reply},
        {"{\"id\":1.5}", net::Outcome::Kind::Nothing},
        {"{}", net::Outcome::Kind::Nothing},
        {"{\"id\":18446744073709551615}", net::Outcome::Kind::Nothing},
        {"{\"id\":", net::Outcome::Kind::Failure},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        server.on("POST", "/api/spaces/1/threads",
                  [&](const test_peer::Request&) { return Response::json(200, c.answer); });
        auto o = run(net::Request::CreateThread{1, "t", "b"});
        EXPECT_EQ(o.kind, c.kind) << c.answer;
        if (o.kind == net::Outcome::Kind::Reply) {
            EXPECT_EQ(o.reply->as<Reply::ThreadCreated>()->thread, 12);
        }
        if (o.kind == net::Outcome::Kind::Failure) {
            EXPECT_EQ(o.failure.rfind("nečitelná odpověď: ", 0), 0u);
        }
    }
}

} // namespace worker_test
