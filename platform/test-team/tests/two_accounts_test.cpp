// The two accounts of the test team server acting as themselves: what one
// posts, reacts or plans is the other's news on the other's own socket, as
// is each one's coming online and going; the routes of deleting, new teams, share links, typing, declining calls and a
// real call's end.
#include "test_team/team_server.hpp"

#include "http/client.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "websocket/websocket.hpp"

#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using jsonkit::Value;

// The seconds of the clock the server dates by: std::time reads a coarser
// one, which may still show the last second when the server's has turned.
std::int64_t wall_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t int_of(const Value* v) {
    return v && v->as_number() && v->as_number()->is_i64() ? v->as_number()->i64() : -1;
}

bool flag(const Value* v) {
    return v && v->as_bool() && *v->as_bool();
}

std::string text_of(const Value* v) {
    return v && v->as_string() ? *v->as_string() : std::string();
}

// One account's client: its requests with its ticket, and its realtime socket.
struct Client {
    std::string base{};
    std::string ticket{};
    http::Client http{nullptr};
    std::unique_ptr<websocket::Connection> live{};

    struct Answer {
        long status = 0;
        Value body;
    };

    Answer call(const std::string& method, const std::string& path, const std::string& body = {}) {
        http::Request r;
        r.method = method;
        r.url = base + path;
        r.headers = {{"authorization", "Bearer " + ticket}, {"content-type", "application/json"}};
        r.body = body;
        auto got = http.perform(r);
        EXPECT_TRUE(got) << method << " " << path;
        if (!got)
            return {};
        auto parsed = jsonkit::parse(got->body);
        return {got->status, parsed ? std::move(*parsed) : Value()};
    }
    Answer get(const std::string& path) { return call("GET", path); }
    // The answer's list (empty when it is none).
    jsonkit::Array list(const std::string& path) {
        auto got = get(path);
        return got.body.as_array() ? *got.body.as_array() : jsonkit::Array{};
    }
    Answer post(const std::string& path, const Value& body) {
        return call("POST", path, jsonkit::to_string(body));
    }

    void open_live() {
        auto opening = websocket::opening_request("ws" + base.substr(4) + "/ws");
        ASSERT_TRUE(opening);
        opening->headers.emplace_back("authorization", "Bearer " + ticket);
        auto dialled = websocket::dial(*opening, {}, nullptr);
        ASSERT_TRUE(dialled);
        live = std::move(*dialled);
    }

    // The next realtime event that `wanted` takes, within the test's time
    // (a busy machine may send it late); the events before it are passed over.
    Value await(const std::function<bool(const Value&)>& wanted) {
        const auto until = test_peer::test_deadline();
        while (std::chrono::steady_clock::now() < until) {
            auto msg = live->read(200ms);
            if (msg.kind != websocket::Connection::Kind::Text)
                continue;
            auto event = jsonkit::parse(msg.data);
            if (event && wanted(*event))
                return std::move(*event);
        }
        ADD_FAILURE() << "no such realtime event came";
        return Value();
    }
    Value await_kind(const std::string& kind) {
        return await([&](const Value& e) { return text_of(e.get("t")) == kind; });
    }
    void send(const std::string& text) { ASSERT_TRUE(live->send_text(text)); }
};

jsonkit::Value id(std::int64_t n) {
    return jsonkit::Number::from_i64(n);
}

struct TwoAccounts : ::testing::Test {
    test_team::Options options() {
        test_team::Options o;
        o.demo = true;
        return o;
    }
    test_team::TeamServer server{options()};
    test_team::Demo d = server.demo();
    std::int64_t jana_id = server.options().account.id;
    Client jana{server.base_url(), server.issue_ticket()};
    Client petr{server.base_url(), server.issue_second_ticket()};

    void SetUp() override {
        jana.open_live();
        petr.open_live();
        // Both sockets are served before anything happens.
        const auto until = test_peer::test_deadline();
        while (server.live_sockets() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(server.live_sockets(), 2u);
    }

    // The last message of the space's chat.
    Value last_chat_message(Client& who, std::int64_t space) {
        auto chat = who.get("/api/spaces/" + std::to_string(space) + "/chat");
        const auto* list = chat.body.get("messages");
        if (!list || !list->as_array() || list->as_array()->empty())
            return Value();
        return list->as_array()->back();
    }
};

// A chat's message alerts its other people as a mention does, as far as
// each one's choices let it: the choice for chat messages, and while the
// status says not to disturb, only from the people given priority access.
TEST_F(TwoAccounts, AChatMessageAlertsTheOthersAsTheirChoicesLet) {
    struct Case {
        const char* name;
        Value settings; // posted to "/api/settings" first; null: none
        const char* status;
        bool alerted;
    };
    const Case cases[] = {
        {"a new account's choices", Value(), "available", true},
        {"chat messages to the feed only", jsonkit::Object{{"notify", jsonkit::Object{{"chat", "feed"}}}},
         "available", false},
        {"chat messages back to a banner", jsonkit::Object{{"notify", jsonkit::Object{{"chat", "banner"}}}},
         "available", true},
        {"do not disturb", Value(), "do-not-disturb", false},
        {"do not disturb, Petr given priority access",
         jsonkit::Object{{"priority", jsonkit::Array{jsonkit::Object{{"who", id(d.petr)}, {"on", true}}}}},
         "do-not-disturb", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.settings.is_null()) {
            ASSERT_EQ(jana.post("/api/settings", c.settings).status, 200);
        }
        ASSERT_EQ(jana.post("/api/status", jsonkit::Object{{"status", c.status}}).status, 200);
        const std::string text = "oběd v " + std::to_string(11 + n++);
        auto sent = petr.post("/api/spaces/" + std::to_string(d.chat) + "/chat",
                              jsonkit::Object{{"body", text}});
        ASSERT_EQ(sent.status, 200);
        auto to_jana = jana.await([&](const Value& e) {
            return text_of(e.get("t")) == "message" && text_of(e.get("body")) == text;
        });
        EXPECT_EQ(text_of(to_jana.get("notify")), c.alerted ? "interrupt" : "");
        auto to_petr = petr.await([&](const Value& e) {
            return text_of(e.get("t")) == "message" && text_of(e.get("body")) == text;
        });
        EXPECT_EQ(to_petr.get("notify"), nullptr) << "the author's own copy is quiet";
    }
}

// What the accounts write and another member says live is dated by the
// time of day, as the calls are; the seeded records keep the model's clock,
// and once a test sets that clock, new messages follow it instead.
TEST_F(TwoAccounts, MessagesAreDatedByTheTimeOfDayUntilATestSetsTheClock) {
    const std::string chat = "/api/spaces/" + std::to_string(d.chat) + "/chat";
    const std::int64_t seeded = int_of(last_chat_message(jana, d.chat).get("at"));
    const std::int64_t before = wall_seconds();
    ASSERT_EQ(petr.post(chat, jsonkit::Object{{"body", "první"}}).status, 200);
    const std::int64_t first = int_of(last_chat_message(jana, d.chat).get("at"));
    ASSERT_EQ(jana.post("/api/threads/" + std::to_string(d.welcome) + "/messages",
                        jsonkit::Object{{"body", "odpověď"}})
                  .status,
              200);
    auto thread = jana.get("/api/threads/" + std::to_string(d.welcome));
    const std::int64_t reply = int_of(thread.body.get("messages")->as_array()->back().get("at"));
    (void)server.post_as(d.eva, d.chat, "živě");
    const std::int64_t live = int_of(last_chat_message(jana, d.chat).get("at"));
    const std::int64_t after = wall_seconds() + 3;
    for (const auto& [what, at] : {std::pair{"Petr's chat message", first}, std::pair{"Jana's reply", reply},
                                   std::pair{"Eva's live message", live}}) {
        EXPECT_GE(at, before) << what;
        EXPECT_LE(at, after) << what;
    }
    EXPECT_LE(first, reply) << "a later message is never dated earlier";
    EXPECT_LE(reply, live);
    EXPECT_LT(seeded, before - 86400) << "the seeded chat keeps the model's clock";

    // A flood of messages in a few seconds leaves the next one dated now,
    // not a second later for each message before it.
    for (int i = 0; i < 2300; ++i)
        (void)server.post_as(d.eva, d.chat, "záplava " + std::to_string(i));
    ASSERT_EQ(petr.post(chat, jsonkit::Object{{"body", "po záplavě"}}).status, 200);
    EXPECT_LE(int_of(last_chat_message(jana, d.chat).get("at")), wall_seconds() + 1)
        << "a message after the flood is dated by the clock";
    // An entry of the activity feed made through the server is dated as its
    // message is.
    ASSERT_EQ(petr.post("/api/threads/" + std::to_string(d.welcome) + "/messages",
                        jsonkit::Object{{"body", "@Jana Nováková podívej se"}})
                  .status,
              200);
    const auto feed = jana.get("/api/activity");
    const auto* items = feed.body.get("items");
    ASSERT_TRUE(items && items->as_array() && !items->as_array()->empty()) << jsonkit::to_string(feed.body);
    EXPECT_GE(int_of(items->as_array()->front().get("at")), before) << "the mention's entry";
    // So is a file uploaded to the drive.
    http::Request up;
    up.method = "POST";
    up.url = server.base_url() + "/api/spaces/me/drive/upload";
    up.headers = {{"authorization", "Bearer " + jana.ticket}, {"x-sevo-name", "dnes.txt"}, {"x-sevo-parent", ""}};
    up.body = "dnes";
    auto uploaded = jana.http.perform(up);
    ASSERT_TRUE(uploaded && uploaded->status == 200);
    const auto drive = jana.get("/api/spaces/me/drive");
    const auto* listed = drive.body.get("items");
    ASSERT_TRUE(listed && listed->as_array()) << jsonkit::to_string(drive.body);
    bool found = false;
    for (const auto& item : *listed->as_array())
        if (text_of(item.get("name")) == "dnes.txt") {
            found = true;
            EXPECT_GE(int_of(item.get("at")), before) << "the uploaded file";
        }
    EXPECT_TRUE(found) << jsonkit::to_string(drive.body);

    server.set_clock(1766131200);
    ASSERT_EQ(petr.post(chat, jsonkit::Object{{"body", "podle hodin modelu"}}).status, 200);
    EXPECT_EQ(int_of(last_chat_message(jana, d.chat).get("at")), 1766131260);
}

// A post sent to be posted later is nobody's to see before its time, in a
// channel or in a chat; at its time it comes to the others as a new post
// does, as its author's.
TEST_F(TwoAccounts, APostSentLaterIsHeldUntilItsTime) {
    const std::int64_t at = wall_seconds() + 3;
    for (const std::int64_t space : {d.general, d.chat}) {
        const auto sent = jana.post("/api/spaces/" + std::to_string(space) + "/threads",
                                    jsonkit::Object{{"body", "později " + std::to_string(space)},
                                                    {"title", ""},
                                                    {"announcement", false},
                                                    {"at", id(at)}});
        ASSERT_EQ(sent.status, 200) << space;
    }
    const std::string listed = jsonkit::to_string(petr.get("/api/spaces/" + std::to_string(d.general) + "/threads").body) +
                               jsonkit::to_string(petr.get("/api/spaces/" + std::to_string(d.chat) + "/chat").body);
    // Listed before its time (a machine slow enough to list it later shows it rightly).
    if (wall_seconds() < at) {
        EXPECT_EQ(listed.find("později"), std::string::npos) << "a post sent later shows at once";
    }
    for (const std::int64_t space : {d.general, d.chat}) {
        const std::string body = "později " + std::to_string(space);
        (void)petr.await([&](const Value& e) { return jsonkit::to_string(e).find(body) != std::string::npos; });
        EXPECT_GE(wall_seconds(), at) << "the post in " << space << " came before its time";
    }
    const auto last = last_chat_message(petr, d.chat);
    EXPECT_EQ(text_of(last.get("body")), "později " + std::to_string(d.chat)) << jsonkit::to_string(last);
    EXPECT_EQ(int_of(last.get("author") ? last.get("author")->get("id") : nullptr), jana_id)
        << jsonkit::to_string(last);
}

// Each account keeps its own unsent text in a thread and its own settings:
// what Jana leaves half written never shows in Petr's composer (nor in his
// inbox), and her switching the message preview off leaves Petr's on.
TEST_F(TwoAccounts, DraftsAndSettingsAreEachAccountsOwn) {
    const std::int64_t lunch = server.chat_thread(d.chat);
    const std::string draft = "/api/threads/" + std::to_string(lunch) + "/draft";
    ASSERT_EQ(jana.post(draft, jsonkit::Object{{"body", "abc"}}).status, 200);
    const std::string chat = "/api/spaces/" + std::to_string(d.chat) + "/chat";
    EXPECT_EQ(text_of(jana.get(chat).body.get("draft")), "abc");
    EXPECT_EQ(text_of(petr.get(chat).body.get("draft")), "") << "Jana's draft in Petr's chat";
    const std::string thread = "/api/threads/" + std::to_string(lunch);
    EXPECT_EQ(text_of(petr.get(thread).body.get("draft")), "");
    ASSERT_EQ(petr.post(draft, jsonkit::Object{{"body", "xyz"}}).status, 200);
    EXPECT_EQ(text_of(jana.get(thread).body.get("draft")), "abc") << "Petr's draft over Jana's";
    // A chat that holds nothing but Jana's draft is in her inbox as her
    // unfinished work, named as she sees it, and not in Petr's.
    const std::int64_t quiet = server.add_chat(d.domain, {d.eva});
    const std::int64_t quiet_thread = server.chat_thread(quiet);
    ASSERT_EQ(jana.post("/api/threads/" + std::to_string(quiet_thread) + "/draft",
                        jsonkit::Object{{"body", "Ahoj Evo"}})
                  .status,
              200);
    auto row_in = [&](Client& who) -> std::optional<Value> {
        for (const auto& r : who.list("/api/inbox"))
            if (int_of(r.get("thread")) == quiet_thread)
                return r;
        return std::nullopt;
    };
    const auto row = row_in(jana);
    ASSERT_TRUE(row) << jsonkit::to_string(jana.get("/api/inbox").body);
    EXPECT_EQ(text_of(row->get("reason")), "draft");
    EXPECT_TRUE(flag(row->get("draft")));
    EXPECT_EQ(text_of(row->get("space_name")), "Eva Dvořáková");
    EXPECT_EQ(text_of(row->get("preview")), "Ahoj Evo");
    EXPECT_FALSE(row_in(petr));

    ASSERT_EQ(jana.post("/api/settings", jsonkit::Object{{"preview", false}}).status, 200);
    const auto janas_me = jana.get("/api/me");
    const auto* janas = janas_me.body.get("settings");
    ASSERT_TRUE(janas) << "Jana's settings are kept";
    EXPECT_FALSE(flag(janas->get("preview")));
    const auto petrs = petr.get("/api/me");
    const auto* his = petrs.body.get("settings");
    EXPECT_TRUE(!his || !his->get("preview") || flag(his->get("preview")))
        << "Jana's switch in Petr's settings: " << jsonkit::to_string(petrs.body);
}

// A chat already listed in the inbox (the demo's "Oběd") comes back as
// unread, first and counted, once the other member writes in it.
TEST_F(TwoAccounts, AListedChatWithNewsIsUnreadInTheInbox) {
    const std::int64_t lunch = server.chat_thread(d.chat);
    auto row_of = [&](const jsonkit::Array& rows) -> const Value* {
        for (const auto& r : rows)
            if (int_of(r.get("thread")) == lunch)
                return &r;
        return nullptr;
    };
    auto before = jana.list("/api/inbox");
    ASSERT_TRUE(row_of(before)) << "the chat is listed";
    EXPECT_EQ(text_of(row_of(before)->get("reason")), "open");
    ASSERT_EQ(petr.post("/api/spaces/" + std::to_string(d.chat) + "/chat",
                        jsonkit::Object{{"body", "Kdo jde?"}})
                  .status,
              200);
    auto after = jana.list("/api/inbox");
    const Value* row = row_of(after);
    ASSERT_TRUE(row);
    EXPECT_EQ(text_of(row->get("reason")), "unread");
    EXPECT_TRUE(flag(row->get("counts")));
    EXPECT_EQ(row, &after.front()) << "the chat with news comes first";
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [&](const Value& r) { return int_of(r.get("thread")) == lunch; }),
              1)
        << "listed once";
}

TEST_F(TwoAccounts, PetrsPostIsHisAndItsMentionIsJanasNewsOnHerSocket) {
    auto sent = petr.post("/api/threads/" + std::to_string(d.welcome) + "/messages",
                          jsonkit::Object{{"body", "@Jana Nováková mrkni na to"}});
    ASSERT_EQ(sent.status, 200);
    const std::int64_t message = int_of(sent.body.get("id"));

    // Jana's socket is alerted; Petr's own copy is quiet.
    auto to_jana = jana.await([&](const Value& e) { return int_of(e.get("id")) == message; });
    EXPECT_EQ(int_of(to_jana.get("author")->get("id")), d.petr);
    EXPECT_EQ(text_of(to_jana.get("notify")), "interrupt");
    auto to_petr = petr.await([&](const Value& e) { return int_of(e.get("id")) == message; });
    EXPECT_EQ(to_petr.get("notify"), nullptr);

    // Both read the reply as Petr's; only Jana's copy names her.
    auto thread = jana.get("/api/threads/" + std::to_string(d.welcome));
    const auto& last = thread.body.get("messages")->as_array()->back();
    EXPECT_EQ(int_of(last.get("author")->get("id")), d.petr);
    EXPECT_TRUE(flag(last.get("mentions_me")));
    auto petrs = petr.get("/api/threads/" + std::to_string(d.welcome));
    EXPECT_FALSE(flag(petrs.body.get("messages")->as_array()->back().get("mentions_me")));

    // The mention is in Jana's feed, by Petr, and not in Petr's.
    auto feed = jana.get("/api/activity");
    const auto& first = feed.body.get("items")->as_array()->front();
    EXPECT_EQ(text_of(first.get("kind")), "mention");
    EXPECT_EQ(int_of(first.get("message")), message);
    EXPECT_EQ(server.activity().front().who, d.petr);
    auto petrs_feed = petr.get("/api/activity?filter=mentions");
    EXPECT_TRUE(petrs_feed.body.get("items")->as_array()->empty());
}

TEST_F(TwoAccounts, AChatOpenedByOneIsCalledByTheOthersNameForEach) {
    auto opened = jana.post("/api/direct", jsonkit::Object{{"domain", id(d.domain)}, {"with", id(d.petr)}});
    ASSERT_EQ(opened.status, 200);
    const std::int64_t space = int_of(opened.body.get("space"));
    auto name_for = [&](Client& who) {
        auto me = who.get("/api/me");
        for (const auto& domain : *me.body.get("domains")->as_array())
            for (const auto& sp : *domain.get("spaces")->as_array())
                if (int_of(sp.get("id")) == space)
                    return text_of(sp.get("name"));
        return std::string("(not listed)");
    };
    EXPECT_EQ(name_for(petr), server.options().account.name);
    EXPECT_EQ(name_for(jana), server.options().second.name);
}

// The status and note each account set come back in its own user record,
// so a reload of it keeps them.
TEST_F(TwoAccounts, EachUserRecordCarriesTheStatusItsAccountSet) {
    ASSERT_EQ(jana.post("/api/status", jsonkit::Object{{"status", "do-not-disturb"}, {"until", 2'000'000'000}}).status,
              200);
    ASSERT_EQ(jana.post("/api/status", jsonkit::Object{{"note", "Na obědě"}, {"note_until", Value()}}).status, 200);
    ASSERT_EQ(petr.post("/api/status", jsonkit::Object{{"status", "busy"}}).status, 200);
    const auto jana_me = jana.get("/api/me"), petr_me = petr.get("/api/me");
    const Value* jana_settings = jana_me.body.get("settings");
    const Value* petr_settings = petr_me.body.get("settings");
    ASSERT_TRUE(jana_settings && petr_settings);
    EXPECT_EQ(text_of(jana_settings->get("status")), "do-not-disturb");
    EXPECT_EQ(int_of(jana_settings->get("status_until")), 2'000'000'000);
    EXPECT_EQ(text_of(jana_settings->get("note")), "Na obědě");
    EXPECT_TRUE(jana_settings->get("note_until") && jana_settings->get("note_until")->is_null());
    EXPECT_EQ(text_of(petr_settings->get("status")), "busy");
    EXPECT_TRUE(petr_settings->get("status_until") && petr_settings->get("status_until")->is_null());
    EXPECT_EQ(text_of(petr_settings->get("note")), "");
}

TEST_F(TwoAccounts, ReactionToJanasPostIsHerNewsByPetr) {
    // Jana's own post; Petr reacts to it.
    auto posted = jana.post("/api/spaces/" + std::to_string(d.general) + "/threads",
                            jsonkit::Object{{"title", "Plán"}, {"body", "Pondělí v devět"}});
    ASSERT_EQ(posted.status, 200);
    const std::int64_t head = server.head_of(int_of(posted.body.get("id")));
    ASSERT_EQ(petr.post("/api/messages/" + std::to_string(head) + "/react",
                        jsonkit::Object{{"emoji", "👍"}})
                  .status,
              200);
    auto reacted = jana.await_kind("reacted");
    EXPECT_EQ(int_of(reacted.get("who")->get("id")), d.petr);
    EXPECT_EQ(text_of(reacted.get("notify")), "interrupt");
    EXPECT_EQ(petr.await_kind("reacted").get("notify"), nullptr);
    EXPECT_EQ(server.activity().front().kind, "reaction");
    EXPECT_EQ(server.activity().front().who, d.petr);

    // Jana's own reaction is no news to her.
    ASSERT_EQ(jana.post("/api/messages/" + std::to_string(head) + "/react",
                        jsonkit::Object{{"emoji", "🎉"}})
                  .status,
              200);
    EXPECT_EQ(jana.await_kind("reacted").get("notify"), nullptr);
    const auto feed = server.activity();
    EXPECT_EQ(std::count_if(feed.begin(), feed.end(), [](const auto& a) { return a.kind == "reaction"; }),
              1);
}

TEST_F(TwoAccounts, ReadMarksAreOfTheAccountThatRead) {
    const std::int64_t thread = server.chat_thread(d.chat);
    const std::string path = "/api/threads/" + std::to_string(thread);
    server.set_first_unread(thread, server.head_of(thread));
    ASSERT_EQ(petr.post(path + "/seen", jsonkit::Object{}).status, 200);
    auto seen = jana.await_kind("seen");
    EXPECT_EQ(int_of(seen.get("space")), d.chat);
    EXPECT_EQ(int_of(seen.get("who")->get("id")), d.petr);
    auto janas = jana.get(path).body;
    const std::string read_by = jsonkit::to_string(*janas.get("read_by"));
    EXPECT_NE(read_by.find("Petr Svoboda"), std::string::npos) << read_by;
    EXPECT_EQ(read_by.find(server.options().account.name), std::string::npos) << read_by;
    // The first unread message is Jana's mark, not Petr's.
    EXPECT_EQ(int_of(janas.get("first_unread")), server.head_of(thread));
    EXPECT_TRUE(petr.get(path).body.get("first_unread")->is_null());
}

TEST_F(TwoAccounts, TypingNoticeReachesTheOtherAccountAsTypingEvent) {
    const std::int64_t thread = server.chat_thread(d.chat);
    jana.send(R"({"t":"typing","thread":)" + std::to_string(thread) + "}");
    auto typing = petr.await_kind("typing");
    EXPECT_EQ(int_of(typing.get("thread")), thread);
    EXPECT_EQ(int_of(typing.get("who")->get("id")), jana_id);
    // Not echoed to Jana: her next event is the one after it.
    server.push_live(R"({"t":"files-changed"})");
    EXPECT_EQ(text_of(jana.await([](const Value& e) {
                          return text_of(e.get("t")) == "typing" ||
                                 text_of(e.get("t")) == "files-changed";
                      }).get("t")),
              "files-changed");
}

TEST_F(TwoAccounts, EachSeesTheOtherComeOnlineAndGo) {
    // Jana's socket opened first: Petr's is told she is online, hers that he came.
    auto jana_online = petr.await_kind("presence");
    EXPECT_EQ(int_of(jana_online.get("who")->get("id")), jana_id);
    EXPECT_TRUE(flag(jana_online.get("online")));
    auto petr_online = jana.await_kind("presence");
    EXPECT_EQ(int_of(petr_online.get("who")->get("id")), d.petr);
    EXPECT_TRUE(flag(petr_online.get("online")));
    petr.live.reset();
    auto petr_gone = jana.await_kind("presence");
    EXPECT_EQ(int_of(petr_gone.get("who")->get("id")), d.petr);
    EXPECT_FALSE(flag(petr_gone.get("online")));
}

TEST_F(TwoAccounts, OnlyItsAuthorDeletesAMessage) {
    auto sent = petr.post("/api/spaces/" + std::to_string(d.chat) + "/chat",
                          jsonkit::Object{{"body", "omylem"}});
    const std::string path = "/api/messages/" + std::to_string(int_of(sent.body.get("id")));
    EXPECT_EQ(jana.post(path + "/delete", jsonkit::Object{}).status, 403);
    EXPECT_EQ(jana.post("/api/messages/999999/delete", jsonkit::Object{}).status, 404);
    ASSERT_EQ(petr.post(path + "/delete", jsonkit::Object{}).status, 200);
    EXPECT_EQ(int_of(jana.await_kind("message-deleted").get("id")), int_of(sent.body.get("id")));
    auto last = last_chat_message(jana, d.chat);
    EXPECT_TRUE(flag(last.get("deleted")));
    EXPECT_EQ(text_of(last.get("body")), "");
    // The chat's preview goes back to the message before it.
    auto preview = jana.await_kind("chat-last");
    EXPECT_EQ(int_of(preview.get("space")), d.chat);
    EXPECT_NE(text_of(preview.get("last")->get("text")), "omylem");
}

TEST_F(TwoAccounts, NewTeamIsItsCreatorsWithItsGeneralChannel) {
    const std::string path = "/api/domains/" + std::to_string(d.domain) + "/teams";
    EXPECT_EQ(petr.post(path, jsonkit::Object{{"name", ""}, {"private", true}}).status, 400);
    EXPECT_EQ(petr.post("/api/domains/999999/teams", jsonkit::Object{{"name", "X"}, {"private", true}})
                  .status,
              404);
    auto made = petr.post(path, jsonkit::Object{{"name", "Tajné"}, {"private", true}});
    ASSERT_EQ(made.status, 200);
    const std::string team = std::to_string(int_of(made.body.get("id")));
    auto members = petr.get("/api/teams/" + team + "/members");
    ASSERT_EQ(members.status, 200);
    EXPECT_NE(jsonkit::to_string(members.body).find("\"owner\""), std::string::npos);
    auto channels = petr.get("/api/teams/" + team + "/channels");
    EXPECT_NE(jsonkit::to_string(channels.body).find("Obecné"), std::string::npos);
    // A private team of Petr's is not Jana's to browse.
    EXPECT_EQ(jsonkit::to_string(jana.get(path).body).find("Tajné"), std::string::npos);
    EXPECT_NE(jsonkit::to_string(petr.get(path).body).find("Tajné"), std::string::npos);
}

TEST_F(TwoAccounts, ShareLinkOfAFileAnswersWithoutSignIn) {
    auto linked = jana.post("/api/files/" + std::to_string(d.trip_pictures[0]) + "/link",
                            jsonkit::Object{});
    ASSERT_EQ(linked.status, 200);
    const std::string link = text_of(linked.body.get("link"));
    ASSERT_EQ(link.rfind(server.base_url() + "/", 0), 0u) << link;
    http::Client anyone(nullptr);
    http::Request r;
    r.url = link;
    auto got = anyone.perform(r);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, server.file_body(d.trip_pictures[0]));
    EXPECT_EQ(jana.post("/api/files/999999/link", jsonkit::Object{}).status, 404);
    r.url = server.base_url() + "/s/nic";
    EXPECT_EQ(anyone.perform(r)->status, 404);

    // A drive's link answers with the file's bytes; one with a password asks for it.
    const std::string item = server.add_drive_file("me", "", "plan.txt", "obsah plánu");
    const std::string links = "/api/spaces/me/drive/items/" + item + "/links";
    auto open_link = jana.post(links, jsonkit::Object{{"gives", "read"},
                                                      {"days", Value()},
                                                      {"password", ""},
                                                      {"consent", Value()}});
    ASSERT_EQ(open_link.status, 200);
    r.url = text_of(open_link.body.get("url"));
    got = anyone.perform(r);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200) << r.url;
    EXPECT_EQ(got->body, "obsah plánu");
    auto locked = jana.post(links, jsonkit::Object{{"gives", "read"},
                                                   {"days", Value()},
                                                   {"password", "tajne"},
                                                   {"consent", Value()}});
    r.url = text_of(locked.body.get("url"));
    EXPECT_EQ(anyone.perform(r)->status, 401);
}

TEST_F(TwoAccounts, DeclinedCallTellsTheCallerAndGoesIntoBothHistories) {
    auto started = petr.post("/api/spaces/" + std::to_string(d.chat) + "/call",
                             jsonkit::Object{{"kind", "audio"}});
    const std::int64_t call = int_of(started.body.get("call"));
    auto ringing = jana.await_kind("call-ringing");
    EXPECT_EQ(int_of(ringing.get("call")), call);
    EXPECT_EQ(int_of(ringing.get("from")->get("id")), d.petr);

    EXPECT_EQ(petr.post("/api/calls/" + std::to_string(call) + "/decline", jsonkit::Object{}).status,
              409)
        << "the caller does not decline its own call";
    EXPECT_EQ(jana.post("/api/calls/999999/decline", jsonkit::Object{}).status, 404);
    ASSERT_EQ(jana.post("/api/calls/" + std::to_string(call) + "/decline", jsonkit::Object{}).status,
              200);
    auto changed = petr.await_kind("call-changed");
    EXPECT_EQ(int_of(changed.get("tile")->get("id")), call);
    EXPECT_EQ(text_of(changed.get("tile")->get("state")), "declined");

    auto petrs = petr.list("/api/calls");
    ASSERT_FALSE(petrs.empty());
    EXPECT_EQ(text_of(petrs.front().get("direction")), "out");
    EXPECT_EQ(text_of(petrs.front().get("outcome")), "declined");
    auto janas = jana.list("/api/calls");
    ASSERT_FALSE(janas.empty());
    EXPECT_EQ(text_of(janas.front().get("direction")), "in");
    EXPECT_EQ(int_of(janas.front().get("id")), call);
}

TEST_F(TwoAccounts, RealCallsEndWritesHistoryAndTheChatsCallRecord) {
    const std::string chat = std::to_string(d.chat);
    // Answered: both are in it, then both leave.
    auto call = int_of(jana.post("/api/spaces/" + chat + "/call", jsonkit::Object{{"kind", "video"}})
                           .body.get("call"));
    const std::string presence = "/api/calls/" + std::to_string(call) + "/presence";
    jana.post(presence, jsonkit::Object{{"here", true}});
    petr.post(presence, jsonkit::Object{{"here", true}});
    jana.post(presence, jsonkit::Object{{"here", false}});
    EXPECT_TRUE(jana.list("/api/calls").empty()) << "Petr is still in it";
    petr.post(presence, jsonkit::Object{{"here", false}});
    auto janas = jana.list("/api/calls");
    ASSERT_EQ(janas.size(), 1u);
    EXPECT_EQ(text_of(janas.front().get("outcome")), "answered");
    EXPECT_EQ(text_of(janas.front().get("direction")), "out");
    EXPECT_EQ(text_of(petr.list("/api/calls").front().get("outcome")), "answered");
    auto record = last_chat_message(petr, d.chat);
    ASSERT_TRUE(record.get("call"));
    EXPECT_EQ(int_of(record.get("call")->get("id")), call);
    EXPECT_EQ(text_of(record.get("call")->get("state")), "ended");
    EXPECT_EQ(int_of(record.get("author")->get("id")), jana_id);
    EXPECT_EQ(text_of(petr.await_kind("call-changed").get("tile")->get("state")), "ended");

    // Unanswered: Jana gives up; Petr missed it and finds it in his feed.
    call = int_of(jana.post("/api/spaces/" + chat + "/call", jsonkit::Object{{"kind", "audio"}})
                      .body.get("call"));
    jana.post("/api/calls/" + std::to_string(call) + "/presence", jsonkit::Object{{"here", true}});
    jana.post("/api/calls/" + std::to_string(call) + "/presence", jsonkit::Object{{"here", false}});
    EXPECT_EQ(text_of(jana.list("/api/calls").front().get("outcome")), "unanswered");
    auto missed = petr.list("/api/calls?filter=missed");
    ASSERT_EQ(missed.size(), 1u);
    EXPECT_EQ(int_of(missed.front().get("id")), call);
    EXPECT_EQ(text_of(petr.get("/api/activity").body.get("items")->as_array()->front().get("kind")),
              "call");
    EXPECT_EQ(text_of(last_chat_message(jana, d.chat).get("call")->get("state")), "missed");

    // Ended for everyone from the thread.
    call = int_of(petr.post("/api/spaces/" + chat + "/call", jsonkit::Object{{"kind", "audio"}})
                      .body.get("call"));
    petr.post("/api/calls/" + std::to_string(call) + "/presence", jsonkit::Object{{"here", true}});
    jana.post("/api/calls/" + std::to_string(call) + "/presence", jsonkit::Object{{"here", true}});
    ASSERT_EQ(petr.post("/api/threads/" + std::to_string(server.chat_thread(d.chat)) + "/call",
                        jsonkit::Object{{"end", true}})
                  .status,
              200);
    EXPECT_EQ(int_of(jana.list("/api/calls").front().get("id")), call);
}

TEST_F(TwoAccounts, MeetingsAreEachAccountsOwnViewAndBusyTimes) {
    const std::int64_t start = 1767261600, end = start + 3600;
    auto made = jana.post("/api/meetings", jsonkit::Object{{"title", "Porada"},
                                                           {"start", id(start)},
                                                           {"end", id(end)},
                                                           {"people", jsonkit::Array{id(d.petr)}}});
    ASSERT_EQ(made.status, 200);
    const std::int64_t meeting = int_of(made.body.get("id"));
    auto invited = petr.await_kind("meeting-invited");
    EXPECT_EQ(int_of(invited.get("meeting")), meeting);
    EXPECT_EQ(int_of(invited.get("from")->get("id")), jana_id);

    auto find = [&](Client& who) {
        for (const auto& o : who.list("/api/meetings"))
            if (int_of(o.get("meeting")) == meeting)
                return o;
        ADD_FAILURE() << "the meeting is not listed";
        return Value();
    };
    EXPECT_TRUE(flag(find(jana).get("mine")));
    EXPECT_FALSE(flag(find(petr).get("mine")));
    EXPECT_EQ(text_of(find(petr).get("answer")), "none");

    const std::string busy = "/api/freebusy?people=" + std::to_string(jana_id) + "," +
                             std::to_string(d.petr) + "&from=" + std::to_string(start - 86400) +
                             "&to=" + std::to_string(end + 86400);
    auto spans = jana.get(busy).body;
    ASSERT_EQ(spans.as_array()->size(), 2u);
    for (const auto& person : *spans.as_array()) {
        ASSERT_EQ(person.get("busy")->as_array()->size(), 1u) << jsonkit::to_string(person);
        EXPECT_EQ(int_of(person.get("busy")->as_array()->front().get("start")), start);
    }

    // Petr declines: his answer, shown to Jana, and he is free again.
    ASSERT_EQ(petr.post("/api/meetings/" + std::to_string(meeting) + "/answer",
                        jsonkit::Object{{"answer", "declined"}})
                  .status,
              200);
    EXPECT_EQ(text_of(find(petr).get("answer")), "declined");
    EXPECT_EQ(text_of(find(jana).get("answer")), "accepted");
    EXPECT_NE(jsonkit::to_string(find(jana).get("invitees")->as_array()->front()).find("declined"),
              std::string::npos);
    spans = petr.get(busy).body;
    EXPECT_EQ(spans.as_array()->at(0).get("busy")->as_array()->size(), 1u);
    EXPECT_TRUE(spans.as_array()->at(1).get("busy")->as_array()->empty());
}

TEST_F(TwoAccounts, JoiningAMeetingOpensItsCallRoom) {
    auto made = jana.post("/api/meetings", jsonkit::Object{{"title", "Hovor"},
                                                           {"start", id(1767261600)},
                                                           {"end", id(1767265200)},
                                                           {"people", jsonkit::Array{id(d.petr)}}});
    const std::string meeting = std::to_string(int_of(made.body.get("id")));
    auto joined = petr.post("/api/meetings/" + meeting + "/join", jsonkit::Object{});
    ASSERT_EQ(joined.status, 200);
    EXPECT_EQ(text_of(joined.body.get("url")), server.base_url() + "/meet/" + meeting);
    // Held without a channel, it has a conversation of its own, the same
    // for both and readable by both, and listed among neither's spaces.
    const std::int64_t thread = int_of(joined.body.get("thread"));
    ASSERT_GT(thread, 0) << "a meeting without a channel has nothing to join with";
    for (Client* who : {&jana, &petr}) {
        bool listed = false;
        for (const auto& o : who->list("/api/meetings"))
            if (std::to_string(int_of(o.get("meeting"))) == meeting) {
                listed = true;
                EXPECT_EQ(int_of(o.get("thread")), thread);
            }
        EXPECT_TRUE(listed);
        EXPECT_EQ(who->get("/api/threads/" + std::to_string(thread)).status, 200);
        EXPECT_EQ(jsonkit::to_string(who->get("/api/me").body).find("\"Hovor\""), std::string::npos)
            << "the meeting's conversation is listed as a space";
    }

    auto opening = websocket::opening_request("ws" + server.base_url().substr(4) + "/ws/meet/" + meeting);
    ASSERT_TRUE(opening);
    auto room = websocket::dial(*opening, {}, nullptr);
    ASSERT_TRUE(room);
    ASSERT_TRUE((*room)->send_text(R"({"t":"join","name":"Petr Svoboda"})"));
    auto welcome = (*room)->read(std::chrono::duration_cast<std::chrono::milliseconds>(test_peer::time_left()));
    EXPECT_NE(welcome.data.find("\"welcome\""), std::string::npos) << welcome.data;
    EXPECT_EQ(server.room_size("meet/" + meeting), 1u);
}

// A member's tag says whom it stands for, and only a ticket the server gave
// vouches for it: the tag is the account the ticket was given to, whatever
// the join names (Petr's ticket naming Jana's id stands for Petr), one who
// joins without a ticket is listed with no tag, and a ticket made up after
// the shape of a real one is refused.
TEST_F(TwoAccounts, ACallTagIsTheAccountOfItsTicket) {
    (void)server.open_room("znacky");
    auto join = [&](const std::string& text) {
        auto opening = websocket::opening_request("ws" + server.base_url().substr(4) + "/ws/znacky");
        EXPECT_TRUE(opening);
        auto room = websocket::dial(*opening, {}, nullptr);
        EXPECT_TRUE(room);
        EXPECT_TRUE((*room)->send_text(text));
        return std::move(*room);
    };
    // The next message of `kind` (or of `or_kind`) on `room`, read within
    // the test's time.
    auto next = [](websocket::Connection& room, const std::string& kind,
                   const std::string& or_kind = {}) {
        const auto until = test_peer::test_deadline();
        while (std::chrono::steady_clock::now() < until) {
            auto msg = room.read(200ms);
            if (msg.kind != websocket::Connection::Kind::Text)
                continue;
            auto parsed = jsonkit::parse(msg.data);
            const std::string t = parsed ? text_of(parsed->get("t")) : std::string();
            if (t == kind || (!or_kind.empty() && t == or_kind))
                return std::move(*parsed);
        }
        ADD_FAILURE() << "no " << kind;
        return Value();
    };
    const std::string ticket_path =
        "/api/threads/" + std::to_string(server.chat_thread(d.chat)) + "/call/ticket";
    const auto ticket = petr.post(ticket_path, jsonkit::Object{});
    ASSERT_EQ(ticket.status, 200);
    const std::string petrs_tag = text_of(ticket.body.get("tag"));
    ASSERT_EQ(petrs_tag, std::to_string(server.options().second.id));
    const std::string janas_tag = std::to_string(jana_id);
    auto with_ticket = join(jsonkit::to_string(jsonkit::Object{{"t", "join"},
                                                               {"name", "Petr Svoboda"},
                                                               {"tag", janas_tag},
                                                               {"ticket", text_of(ticket.body.get("ticket"))}}));
    (void)next(*with_ticket, "welcome");
    auto without = join(jsonkit::to_string(jsonkit::Object{
        {"t", "join"}, {"name", "Jana Nováková"}, {"tag", janas_tag}}));
    const Value welcome = next(*without, "welcome");
    const Value* listed = welcome.get("peers");
    ASSERT_TRUE(listed && listed->as_array() && listed->as_array()->size() == 1u)
        << jsonkit::to_string(welcome);
    EXPECT_EQ(text_of(listed->as_array()->front().get("tag")), petrs_tag)
        << "Petr's ticket stands for the account it names";
    const Value joined = next(*with_ticket, "peer-joined");
    const Value* tag = joined.get("peer") ? joined.get("peer")->get("tag") : nullptr;
    EXPECT_TRUE(tag && tag->is_null()) << "the ticketless member is listed as Jana: "
                                       << jsonkit::to_string(joined);

    // Two tickets share no running part, and one guessed after their shape
    // lets nobody in.
    const std::string first = text_of(ticket.body.get("ticket"));
    const std::string second = text_of(jana.post(ticket_path, jsonkit::Object{}).body.get("ticket"));
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    for (const std::string& guess : {std::string("vstupenka-1"), std::string("vstupenka-2")}) {
        SCOPED_TRACE(guess);
        EXPECT_NE(guess, first);
        EXPECT_NE(guess, second);
        auto guessed = join(jsonkit::to_string(jsonkit::Object{
            {"t", "join"}, {"name", "Jana Nováková"}, {"tag", janas_tag}, {"ticket", guess}}));
        const Value answer = next(*guessed, "error", "welcome");
        EXPECT_EQ(text_of(answer.get("t")), "error") << "a guessed ticket is let in";
        EXPECT_EQ(text_of(answer.get("message")), "Vstupenka k hovoru neplatí.");
    }
}

// A ticket is its own call's: it enters that call's room, not the room of
// another call, and once its call is over it enters no room at all, its own
// included. A ticket asked for where no call of the server's runs enters no
// other conversation's call, and goes with the first room it enters.
TEST_F(TwoAccounts, ACallTicketEntersItsOwnCallAlone) {
    const std::string chat_thread = std::to_string(server.chat_thread(d.chat));
    const auto start = [&](std::int64_t space) {
        return int_of(jana.post("/api/spaces/" + std::to_string(space) + "/call", jsonkit::Object{{"kind", "audio"}})
                          .body.get("call"));
    };
    const std::int64_t chat_call = start(d.chat), other_call = start(d.general);
    const auto ticket = [&](const std::string& thread) {
        return text_of(jana.post("/api/threads/" + thread + "/call/ticket", jsonkit::Object{}).body.get("ticket"));
    };
    // The first message in the room after a join with the ticket.
    const auto enter = [&](const std::string& room, const std::string& ticket) {
        auto opening = websocket::opening_request("ws" + server.base_url().substr(4) + "/ws/" + room);
        EXPECT_TRUE(opening);
        auto dialled = websocket::dial(*opening, {}, nullptr);
        EXPECT_TRUE(dialled);
        if (!dialled)
            return std::string();
        EXPECT_TRUE((*dialled)->send_text(
            jsonkit::to_string(jsonkit::Object{{"t", "join"}, {"name", "Jana Nováková"}, {"ticket", ticket}})));
        for (const auto until = test_peer::test_deadline(); std::chrono::steady_clock::now() < until;) {
            auto msg = (*dialled)->read(200ms);
            if (msg.kind == websocket::Connection::Kind::Text)
                return text_of(jsonkit::parse(msg.data)->get("t"));
            if (msg.kind == websocket::Connection::Kind::Error || msg.kind == websocket::Connection::Kind::Close)
                break;
        }
        return std::string();
    };
    const std::string chat_room = "calls/" + std::to_string(chat_call);
    const std::string other_room = "calls/" + std::to_string(other_call);
    const std::string used = ticket(chat_thread), kept = ticket(chat_thread);
    EXPECT_EQ(enter(other_room, kept), "error") << "a ticket of one call enters another";
    EXPECT_EQ(enter(chat_room, used), "welcome");

    ASSERT_EQ(petr.post("/api/threads/" + chat_thread + "/call", jsonkit::Object{{"end", true}}).status, 200);
    for (const auto& [room, what] : {std::pair{chat_room, "its own ended call"}, {other_room, "another call"},
                                     {std::string("volna"), "a room of no call"}}) {
        if (room == "volna")
            (void)server.open_room(room);
        EXPECT_EQ(enter(room, kept), "error") << "an ended call's unused ticket enters " << what;
        EXPECT_EQ(enter(room, used), "error") << "an ended call's ticket enters " << what;
    }

    // Without a call in the conversation: not another conversation's call,
    // and then the first room the ticket enters.
    const std::string loose = ticket(chat_thread);
    EXPECT_EQ(enter(other_room, loose), "error")
        << "a ticket of a conversation without a call enters another conversation's call";
    (void)server.open_room("prvni");
    (void)server.open_room("druha");
    EXPECT_EQ(enter("prvni", loose), "welcome");
    EXPECT_EQ(enter("prvni", loose), "welcome") << "a ticket enters its room again, as a reconnection does";
    EXPECT_EQ(enter("druha", loose), "error");
}

// A member's message over a megabyte, or one that is not UTF-8, reaches
// nobody, and its sender stays in the call: the members go on hearing what
// it says next.
TEST(TestTeamCalls, OversizedOrMalformedMessagesAreDroppedAndTheirSenderStays) {
    test_team::TeamServer server;
    (void)server.open_room("velka");
    const auto member = [&](const std::string& name) {
        auto opening = websocket::opening_request("ws" + server.base_url().substr(4) + "/ws/velka");
        EXPECT_TRUE(opening);
        auto dialled = websocket::dial(*opening, {}, nullptr);
        EXPECT_TRUE(dialled);
        EXPECT_TRUE((*dialled)->send_text(R"({"t":"join","name":")" + name + "\"}"));
        return std::move(*dialled);
    };
    // The next message of `kind` on `room`, its earlier ones passed over.
    const auto next = [](websocket::Connection& room, const std::string& kind) {
        for (const auto until = test_peer::test_deadline(); std::chrono::steady_clock::now() < until;) {
            auto msg = room.read(200ms);
            if (msg.kind == websocket::Connection::Kind::Error)
                break;
            if (msg.kind != websocket::Connection::Kind::Text)
                continue;
            auto parsed = jsonkit::parse(msg.data);
            if (parsed && text_of(parsed->get("t")) == kind)
                return std::move(*parsed);
        }
        ADD_FAILURE() << "no " << kind;
        return Value();
    };
    auto host = member("Jana");
    const auto host_id = std::to_string(int_of(next(*host, "welcome").get("you")));
    auto guest = member("Host");
    (void)next(*guest, "welcome");
    const std::string big = R"({"t":"signal","to":)" + host_id + R"(,"data":{"description":{"type":"offer","sdp":")" +
                            std::string(2 << 20, 'a') + R"("}}})";
    ASSERT_TRUE(guest->send_text(big));
    ASSERT_TRUE(guest->send_text(R"({"t":"signal","to":)" + host_id + R"(,"data":{"state":{"react":")" + "\xFF" + R"("}}})"));
    ASSERT_TRUE(guest->send_text(R"({"t":"signal","to":)" + host_id + R"(,"data":{"state":{"hand":true}}})"));
    const Value heard = next(*host, "signal");
    const Value* state = heard.get("data") ? heard.get("data")->get("state") : nullptr;
    EXPECT_TRUE(state && state->get("hand")) << "an oversized or malformed message was relayed";
    ASSERT_TRUE(guest->send_text(R"({"t":"ping"})"));
    (void)next(*guest, "pong");
    EXPECT_EQ(server.room_size("velka"), 2u);
}

// A call that rings with nobody answering ends when its ring runs out:
// missed for the one rung, unanswered for the caller; calls and the chat's
// record of them are dated and timed by the clock of the day.
TEST(TestTeamCalls, AnUnansweredCallEndsWithItsRingAndCallsKeepTheTimeOfDay) {
    test_team::Options o;
    o.demo = true;
    o.ring_for = 1s;
    test_team::TeamServer server(o);
    const test_team::Demo d = server.demo();
    Client jana{server.base_url(), server.issue_ticket()};
    Client petr{server.base_url(), server.issue_second_ticket()};
    jana.open_live();
    petr.open_live();
    const std::string chat = std::to_string(d.chat);
    const std::int64_t before = wall_seconds();

    const auto call = int_of(jana.post("/api/spaces/" + chat + "/call", jsonkit::Object{{"kind", "audio"}})
                                 .body.get("call"));
    jana.post("/api/calls/" + std::to_string(call) + "/presence", jsonkit::Object{{"here", true}});
    EXPECT_EQ(int_of(petr.await_kind("call-ringing").get("call")), call);
    const Value over = jana.await_kind("call-changed");
    EXPECT_EQ(int_of(over.get("tile")->get("id")), call);
    EXPECT_EQ(text_of(over.get("tile")->get("state")), "missed");
    // The chat's record of it is dated by the same clock.
    const auto chat_answer = jana.get("/api/spaces/" + chat + "/chat");
    const Value* messages = chat_answer.body.get("messages");
    ASSERT_TRUE(messages && messages->as_array() && !messages->as_array()->empty());
    const Value& record = messages->as_array()->back();
    ASSERT_TRUE(record.get("call")) << jsonkit::to_string(record);
    EXPECT_GE(int_of(record.get("at")), before);
    EXPECT_LE(int_of(record.get("at")), wall_seconds());
    auto janas = jana.list("/api/calls");
    ASSERT_FALSE(janas.empty());
    EXPECT_EQ(text_of(janas.front().get("outcome")), "unanswered");
    EXPECT_GE(int_of(janas.front().get("started_at")), before);
    EXPECT_LE(int_of(janas.front().get("started_at")), wall_seconds());
    auto missed = petr.list("/api/calls?filter=missed");
    ASSERT_EQ(missed.size(), 1u);
    EXPECT_EQ(int_of(missed.front().get("id")), call);
    const auto feed_answer = petr.get("/api/activity?filter=missed");
    const Value* feed = feed_answer.body.get("items");
    ASSERT_TRUE(feed && feed->as_array() && !feed->as_array()->empty()) << jsonkit::to_string(feed_answer.body);
    EXPECT_GE(int_of(feed->as_array()->front().get("at")), before);

    // An answered call is as long as it lasted.
    const auto second = int_of(jana.post("/api/spaces/" + chat + "/call", jsonkit::Object{{"kind", "audio"}})
                                   .body.get("call"));
    const std::string presence = "/api/calls/" + std::to_string(second) + "/presence";
    jana.post(presence, jsonkit::Object{{"here", true}});
    petr.post(presence, jsonkit::Object{{"here", true}});
    // The span the call lasts.
    std::this_thread::sleep_for(2100ms);
    jana.post(presence, jsonkit::Object{{"here", false}});
    petr.post(presence, jsonkit::Object{{"here", false}});
    auto both = jana.list("/api/calls");
    ASSERT_FALSE(both.empty());
    EXPECT_EQ(int_of(both.front().get("id")), second);
    EXPECT_EQ(text_of(both.front().get("outcome")), "answered");
    EXPECT_GE(int_of(both.front().get("seconds")), 2);
    EXPECT_LE(int_of(both.front().get("seconds")), 10);
}

} // namespace
