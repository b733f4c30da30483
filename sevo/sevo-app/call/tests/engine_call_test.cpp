// Whole calls: call workers with the WebRTC stack faked, against the test
// team's call server on loopback.
#include "call_log.hpp"
#include "fake_rtc.hpp"
#include "peer/engine.hpp"
#include "sevo_app/call/call.hpp"
#include "sevo_app/call/ticket.hpp"
#include "sevo_app/net/websocket.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/server.hpp"
#include "test_peer/support.hpp"
#include "test_team/team_server.hpp"
#include "http/client.hpp"
#include "jsonkit/read.hpp"
#include "websocket/websocket.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using namespace sevo_app::call;
using namespace std::chrono_literals;

// One participant: a call worker on its own thread, its events kept as
// they come.
class Worker {
public:
    Worker(std::string name, std::string url, std::optional<TicketSource> ticket = std::nullopt, Timing timing = {},
           TicketFetch fetch = {})
        : stack(name) {
        WorkerArgs args;
        args.fetch_ticket = std::move(fetch);
        args.url = std::move(url);
        args.name = std::move(name);
        args.ticket = std::move(ticket);
        args.commands = commands;
        args.events = events;
        args.video = true;
        args.peers = stack.factory();
        args.timing = timing;
        thread_ = std::thread([args = std::move(args)] { worker_thread(args); });
    }
    ~Worker() {
        send_command(*commands, command::Leave{});
        thread_.join();
    }

    // Waits for the next event of kind T that `ok` accepts, past those
    // seen before; nothing after the time limit (by default, what is left
    // of the test's budget: a busy machine may run the call late).
    template <class T, class P>
    std::optional<T> wait(P ok, std::chrono::milliseconds limit = test_peer::time_left()) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            for (; cursor_ < seen_.size(); ++cursor_) {
                if (auto* e = std::get_if<T>(&seen_[cursor_]); e && ok(*e)) {
                    ++cursor_;
                    return *e;
                }
            }
            if (auto e = events->try_recv()) {
                seen_.push_back(std::move(*e));
                continue;
            }
            if (std::chrono::steady_clock::now() > end)
                return std::nullopt;
            std::this_thread::sleep_for(5ms);
        }
    }
    // The notice with this text (the media threads may have told others
    // before it, a missing microphone or camera).
    std::optional<event::Notice> notice(const std::string& text,
                                        std::chrono::milliseconds limit = test_peer::time_left()) {
        return wait<event::Notice>([&](const event::Notice& n) { return n.text == text; }, limit);
    }
    template <class T> std::optional<T> next(std::chrono::milliseconds limit = test_peer::time_left()) {
        return wait<T>([](const T&) { return true; }, limit);
    }
    // Whether the thread has ended (after Ended).
    bool ended(std::chrono::milliseconds limit = test_peer::time_left()) {
        return next<event::Ended>(limit).has_value();
    }

    fake_rtc::Stack stack;
    std::shared_ptr<CommandChannel> commands = std::make_shared<CommandChannel>();
    EventSender events = std::make_shared<EventChannel>();

private:
    std::thread thread_;
    std::vector<Event> seen_;
    std::size_t cursor_ = 0;
};

bool lists(const std::vector<PeerInfo>& peers, std::uint64_t id) {
    return std::any_of(peers.begin(), peers.end(), [&](const PeerInfo& p) { return p.id == id; });
}

// Waits until `done` holds, within the test's budget.
template <class F> bool eventually(F done) {
    return test_peer::eventually(done, test_peer::test_deadline(), 5ms);
}

std::string ws_of(const std::string& link) { return *signalling_url(link); }

TEST(EngineCall, TwoMembersMeetNegotiateAndHearEachOther) {
    test_peer::EnvGuard env{{"SEVO_CALL_LOG", ""}};
    call_log::take();
    test_team::TeamServer team;
    const std::string link = team.open_room("pokoj");
    TicketSource ticket{team.base_url(), team.issue_ticket(), 77, std::nullopt};

    Worker a("Jana", ws_of(link), ticket);
    auto a_joined = a.next<event::Joined>();
    ASSERT_TRUE(a_joined);
    Worker b("Petr", ws_of(link));
    auto b_joined = b.next<event::Joined>();
    ASSERT_TRUE(b_joined);

    // Each sees the other: B from its welcome, A from the newcomer's news.
    auto b_peers = b.next<event::Peers>();
    ASSERT_TRUE(b_peers);
    ASSERT_EQ(b_peers->peers.size(), 1u);
    EXPECT_EQ(b_peers->peers[0].id, a_joined->you);
    EXPECT_EQ(b_peers->peers[0].name, "Jana Nováková"); // the ticket's name
    EXPECT_EQ(b_peers->peers[0].tag, "4");
    auto a_peers = a.wait<event::Peers>([&](const event::Peers& p) { return lists(p.peers, b_joined->you); });
    ASSERT_TRUE(a_peers);

    // A offers to the newcomer; B answers; the candidates cross.
    ASSERT_TRUE(eventually([&] { return !b.stack.made().empty() && !b.stack.made()[0]->candidates().empty(); }));
    auto b_conn = b.stack.made()[0];
    ASSERT_TRUE(eventually([&] { return a.stack.made().size() == 1 && !a.stack.made()[0]->candidates().empty(); }));
    auto a_conn = a.stack.made()[0];
    ASSERT_EQ(b_conn->remote().size(), 1u);
    EXPECT_EQ(b_conn->remote()[0].type, rtc::SdpType::Offer);
    EXPECT_EQ(b_conn->remote()[0].sdp, "offer from Jana");
    EXPECT_EQ(a_conn->remote()[0].sdp, "answer from Petr");
    EXPECT_EQ(a_conn->candidates()[0], "candidate:1 1 udp 2122260223 127.0.0.1 5000 typ host");
    EXPECT_EQ(a_conn->state(), rtc::State::Connected);

    // What A switches reaches B as A's state.
    send_command(*a.commands, command::Mic{true});
    auto state = b.wait<event::PeerState>([&](const event::PeerState& s) { return s.mic.has_value(); });
    ASSERT_TRUE(state);
    EXPECT_EQ(state->peer, a_joined->you);
    EXPECT_EQ(state->mic, false);
    send_command(*b.commands, command::AskMute{});
    auto asked = a.next<event::AskedToMute>();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->peer, b_joined->you);

    // The ticket went in A's join only, and no log line shows it.
    auto joins = team.room_joins("pokoj");
    ASSERT_EQ(joins.size(), 2u);
    const auto issued = team.call_tickets();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_NE(joins[0].find(R"("ticket":")" + issued[0] + "\""), std::string::npos);
    EXPECT_EQ(joins[1], R"({"t":"join","name":"Petr"})");
    auto lines = call_log::take();
    EXPECT_TRUE(call_log::has(lines, R"(call → {"t":"join","name":"Jana Nováková","tag":"4","ticket":"[redacted]"})"));
    EXPECT_TRUE(call_log::has(lines, "call ← {\"t\":\"welcome\""));
    for (const auto& l : lines)
        EXPECT_EQ(l.message.find("vstupenka"), std::string::npos) << l.message;

    // A leaves: its worker ends, and B's participants lose it.
    send_command(*a.commands, command::Leave{});
    EXPECT_TRUE(a.ended());
    EXPECT_TRUE(a_conn->closed());
    auto after = b.wait<event::Peers>([&](const event::Peers& p) { return !lists(p.peers, a_joined->you); });
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->peers.empty());
    EXPECT_TRUE(eventually([&] { return b_conn->closed(); }));
}

TEST(EngineCall, HostsAdmitAndDeclineAtTheDoor) {
    test_peer::EnvGuard env{{"SEVO_CALL_LOG", std::nullopt}};
    call_log::take();
    test_team::TeamServer team;
    test_team::RoomOptions door;
    door.door = true;
    const std::string link = team.open_room("porada", door);
    Worker host("Jana", ws_of(link), TicketSource{team.base_url(), team.issue_ticket(), 5, std::nullopt});
    ASSERT_TRUE(host.next<event::Joined>());

    Worker guest("Host", ws_of(link));
    auto waiting = host.next<event::Waiting>();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->peer.name, "Host");
    EXPECT_FALSE(guest.next<event::Joined>(300ms));
    send_command(*host.commands, command::Door{waiting->peer.id, true});
    auto in = guest.next<event::Joined>();
    ASSERT_TRUE(in);
    EXPECT_EQ(in->you, waiting->peer.id);

    Worker other("Cizí", ws_of(link));
    auto knocks = host.next<event::Waiting>();
    ASSERT_TRUE(knocks);
    send_command(*host.commands, command::Door{knocks->peer.id, false});
    auto notice = other.notice("Do hovoru vás nepustili.");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, "Do hovoru vás nepustili.");
    EXPECT_TRUE(other.ended());
    EXPECT_FALSE(other.next<event::Joined>(0ms));
    // Without the switch the messages are not logged.
    auto lines = call_log::take();
    EXPECT_FALSE(call_log::has(lines, "call →"));
    EXPECT_FALSE(call_log::has(lines, "call ←"));
}

TEST(EngineCall, ALostOrSilentConnectionComesBack) {
    test_team::TeamServer team;
    const std::string link = team.open_room("spojeni");
    Timing quick;
    quick.silence = 2s;
    Worker a("A", ws_of(link), std::nullopt, quick);
    ASSERT_TRUE(a.next<event::Joined>());
    Worker b("B", ws_of(link), std::nullopt, quick);
    auto b_joined = b.next<event::Joined>();
    ASSERT_TRUE(b_joined);
    ASSERT_TRUE(a.wait<event::Peers>([&](const event::Peers& p) { return lists(p.peers, b_joined->you); }));

    // The drop cue: the call says it reconnects before the peers go (so
    // that the empty room is not taken for the others' leave), and comes
    // back.
    team.drop_room("spojeni");
    ASSERT_TRUE(a.wait<event::Reconnecting>([](const event::Reconnecting& r) { return r.on; }));
    ASSERT_TRUE(a.wait<event::Peers>([](const event::Peers& p) { return p.peers.empty(); }));
    ASSERT_TRUE(a.wait<event::Reconnecting>([](const event::Reconnecting& r) { return !r.on; }));
    auto again = a.next<event::Joined>();
    ASSERT_TRUE(again);
    ASSERT_TRUE(eventually([&] { return team.room_size("spojeni") == 2; }));
    EXPECT_TRUE(a.wait<event::Peers>([&](const event::Peers& p) { return p.peers.size() == 1; }));

    // A server that says nothing for the silence limit is left for a new
    // connection, which goes in once the server speaks again.
    team.silence_room("spojeni", true);
    ASSERT_TRUE(a.wait<event::Reconnecting>([](const event::Reconnecting& r) { return r.on; }));
    team.silence_room("spojeni", false);
    ASSERT_TRUE(a.wait<event::Reconnecting>([](const event::Reconnecting& r) { return !r.on; }));
    EXPECT_TRUE(a.next<event::Joined>());
}

TEST(EngineCall, AShareWithoutAScreenIsTakenBackFromThePeersAndTheUser) {
    test_team::TeamServer team;
    const std::string link = team.open_room("sdileni");
    Worker a("A", ws_of(link));
    auto a_joined = a.next<event::Joined>();
    ASSERT_TRUE(a_joined);
    Worker b("B", ws_of(link));
    ASSERT_TRUE(b.next<event::Joined>());
    ASSERT_TRUE(a.wait<event::Peers>([](const event::Peers& p) { return p.peers.size() == 1; }));
    ASSERT_TRUE(eventually([&] { return !a.stack.made().empty() && !b.stack.made().empty(); }));

    send_command(*a.commands, command::Share{true});
    EXPECT_TRUE(a.notice("sdílení obrazovky je zatím jen na Windows"));
    EXPECT_TRUE(a.wait<event::PeerState>([](const event::PeerState& s) {
        return s.peer == kLocalPeer && s.sharing == false;
    })) << "the user is not told the share is over";
    // B heard of the share, then of its end.
    const auto from_a = [&](bool on) {
        return [&, on](const event::PeerState& s) { return s.peer == a_joined->you && s.sharing == on; };
    };
    EXPECT_TRUE(b.wait<event::PeerState>(from_a(true)));
    EXPECT_TRUE(b.wait<event::PeerState>(from_a(false))) << "the peer's tile goes on claiming a share";
}

TEST(EngineCall, SixPeersAtMost) {
    test_team::TeamServer team;
    const std::string link = team.open_room("plno");
    auto member = [&](int n) {
        auto opening = websocket::opening_request(ws_of(link));
        auto conn = websocket::dial(*opening, {}, nullptr);
        EXPECT_TRUE(conn);
        (*conn)->send_text(R"({"t":"join","name":"Člen )" + std::to_string(n) + "\"}");
        return std::move(conn).value();
    };
    std::vector<std::unique_ptr<websocket::Connection>> others;
    for (int n = 1; n <= 6; ++n)
        others.push_back(member(n));
    ASSERT_TRUE(eventually([&] { return team.room_size("plno") == 6; }));

    Worker a("A", ws_of(link));
    auto peers = a.next<event::Peers>();
    ASSERT_TRUE(peers);
    EXPECT_EQ(peers->peers.size(), 6u);
    ASSERT_TRUE(eventually([&] { return a.stack.made().size() == 6; }));
    others.push_back(member(7));
    auto notice = a.notice("v hovoru už je maximum lidí");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, "v hovoru už je maximum lidí");
    EXPECT_EQ(a.stack.made().size(), 6u);
}

// The first line of what dialling `url` fails with: what the user is told
// when the first connection of a call fails.
std::string dial_failure(const std::string& url) {
    auto opening = sevo_app::net::opening_request(url);
    if (!opening)
        return peer::failure_line(opening.error());
    auto dialled = sevo_app::net::dial(*opening);
    return dialled ? "(connected)" : peer::failure_line(dialled.error());
}

TEST(EngineCall, FirstConnectionsThatFailAndAReconnectionGivenUp) {
    // Nobody listens: the call ends with the failure's text.
    int port = 0;
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        socklen_t len = sizeof at;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len);
        port = ntohs(at.sin_port);
        ::close(fd);
    }
    {
        Worker a("A", "ws://127.0.0.1:" + std::to_string(port) + "/ws/r");
        auto notice = a.next<event::Notice>();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->text, dial_failure("ws://127.0.0.1:" + std::to_string(port) + "/ws/r"));
        EXPECT_TRUE(a.ended());
    }
    // A room the server does not know: its refusal.
    {
        test_team::TeamServer team;
        Worker a("A", ws_of(team.base_url() + "/nikde-neni"));
        auto notice = a.next<event::Notice>();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->text, dial_failure(ws_of(team.base_url() + "/nikde-neni")));
        EXPECT_NE(notice->text.find("404"), std::string::npos) << notice->text;
        EXPECT_TRUE(a.ended());
    }
    // A server that takes the connection and never answers the upgrade
    // holds the call no longer than the dial limit: the bound leaves a busy
    // machine twenty times that, and stays under the limit a call dials
    // with by default.
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        ASSERT_EQ(::listen(fd, 4), 0);
        socklen_t len = sizeof at;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len);
        Timing quick;
        quick.dial = 500ms;
        Worker a("A", "ws://127.0.0.1:" + std::to_string(ntohs(at.sin_port)) + "/ws/r", std::nullopt, quick);
        EXPECT_TRUE(a.next<event::Notice>(10s)) << "the dial limit did not end the call";
        EXPECT_TRUE(a.ended());
        ::close(fd);
    }
    // After joining, four failed attempts give the call up.
    {
        auto team = std::make_unique<test_team::TeamServer>();
        const std::string link = team->open_room("konec");
        Timing quick;
        quick.retry = {1s, 1s, 1s, 1s};
        Worker a("A", ws_of(link), std::nullopt, quick);
        ASSERT_TRUE(a.next<event::Joined>());
        team.reset();
        ASSERT_TRUE(a.wait<event::Reconnecting>([](const event::Reconnecting& r) { return r.on; }));
        auto notice = a.notice("Spojení s hovorem se nepodařilo obnovit.");
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->text, "Spojení s hovorem se nepodařilo obnovit.");
        EXPECT_TRUE(a.ended());
    }
}

TEST(EngineCall, ALeaveWhileReconnectingEndsTheCallAtOnce) {
    auto team = std::make_unique<test_team::TeamServer>();
    const std::string link = team->open_room("odchod");
    // A minute before each attempt: a call that ends only after its wait
    // stays far past the bound below, however busy the machine.
    Timing slow;
    slow.retry = {60s, 60s, 60s, 60s};
    Worker a("A", ws_of(link), std::nullopt, slow);
    ASSERT_TRUE(a.next<event::Joined>());
    team.reset();
    ASSERT_TRUE(a.wait<event::Reconnecting>([](const event::Reconnecting& r) { return r.on; }));
    // Mid-wait, a command still changes the call; Leave ends it.
    send_command(*a.commands, command::Mic{true});
    send_command(*a.commands, command::Leave{});
    EXPECT_TRUE(a.ended(20s)) << "the call waited out its retry";
}

} // namespace

namespace {

// One request to the team server, the answer's body parsed.
struct Answered {
    long status = 0;
    jsonkit::Value body;
};
Answered post(const std::string& url, const std::string& token, const std::string& body) {
    http::Client client(nullptr);
    http::Request r;
    r.method = "POST";
    r.url = url;
    r.body = body;
    if (!token.empty())
        r.headers.emplace_back("authorization", "Bearer " + token);
    r.headers.emplace_back("content-type", "application/json");
    auto reply = client.perform(r);
    if (!reply)
        return {};
    auto parsed = jsonkit::parse(reply->body);
    return {reply->status, parsed ? std::move(*parsed) : jsonkit::Value()};
}

TEST(EngineCall, AStartedCallRingsTheOtherAccountWhoJoinsWithItsOwnTicket) {
    test_team::Options options;
    options.demo = true;
    test_team::TeamServer team(options);
    const auto demo = team.demo();

    // Petr signs in with his password and listens on his realtime socket.
    auto signed_in = post(team.base_url() + "/core/login/device", "", R"({"name":"petr","password":"heslo"})");
    ASSERT_EQ(signed_in.status, 200);
    const std::string petr = signed_in.body.get("token")->get_string();
    auto opening = websocket::opening_request("ws" + team.base_url().substr(4) + "/ws");
    opening->headers.emplace_back("authorization", "Bearer " + petr);
    auto live = websocket::dial(*opening, {}, nullptr);
    ASSERT_TRUE(live);

    // Jana calls the chat she shares with Petr.
    auto started = post(team.base_url() + "/api/spaces/" + std::to_string(demo.chat) + "/call", team.issue_ticket(),
                        R"({"kind":"video"})");
    ASSERT_EQ(started.status, 200);
    const std::string link = started.body.get("url")->get_string();
    const auto call = started.body.get("call")->get_number().i64();

    std::string ringing;
    const auto until = test_peer::test_deadline();
    while (ringing.empty() && std::chrono::steady_clock::now() < until) {
        auto m = (*live)->read(100ms);
        if (m.kind == websocket::Connection::Kind::Text && m.data.find("call-ringing") != std::string::npos)
            ringing = m.data;
    }
    ASSERT_FALSE(ringing.empty()) << "Petr's socket heard no ring";
    auto ring = *jsonkit::parse(ringing);
    EXPECT_EQ(ring.get("url")->get_string(), link);
    EXPECT_EQ(ring.get("call")->get_number().i64(), call);
    EXPECT_EQ(ring.get("from")->get("name")->get_string(), "Jana Nováková");

    // Petr answers: he is here, and joins with a ticket of his own.
    EXPECT_EQ(post(team.base_url() + "/api/calls/" + std::to_string(call) + "/presence", petr, R"({"here":true})").status,
              200);
    Worker b("Petr", ws_of(link), TicketSource{team.base_url(), petr, team.chat_thread(demo.chat), std::nullopt});
    ASSERT_TRUE(b.next<event::Joined>());
    auto joins = team.room_joins("calls/" + std::to_string(call));
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_NE(joins[0].find(R"("name":"Petr Svoboda","tag":")" + std::to_string(demo.petr) + "\""), std::string::npos);
    auto here = team.presence();
    ASSERT_EQ(here.size(), 1u);
    EXPECT_EQ(here[0].call, call);
    EXPECT_TRUE(here[0].here);
    EXPECT_EQ(here[0].account, demo.petr);
}

} // namespace

namespace {

// A call server of the test's own at "/ws/r": it keeps the first message a
// member sends (the join), then says what `say` says and holds the line
// until the test is done.
struct Room {
    std::atomic<bool> done{false};
    std::mutex mu;
    std::string join;
    // Last, so that it stops its handlers before what they write goes.
    test_peer::Server server;

    explicit Room(std::function<void(test_peer::WebSocket&)> say) {
        server.on_websocket("/ws/r", [this, say](const test_peer::Request&, test_peer::WebSocket& ws) {
            auto first = ws.recv(5s);
            {
                std::lock_guard lock(mu);
                join = first ? first->payload : "";
            }
            say(ws);
            while (!done && ws.recv(100ms))
                ;
            while (!done)
                std::this_thread::sleep_for(10ms);
        });
    }
    ~Room() { done = true; }
    std::string url() const { return "ws" + server.base_url().substr(4) + "/ws/r"; }
    std::string joined() {
        std::lock_guard lock(mu);
        return join;
    }
};

TEST(EngineCall, FramesTheCallTakesAndThoseItLeaves) {
    // Things said in a chosen order.
    Room room([](test_peer::WebSocket& ws) {
        std::string eight;
        for (int id = 10; id < 18; ++id)
            eight += std::string(eight.empty() ? "" : ",") + R"({"id":)" + std::to_string(id) + R"(,"name":"P"})";
        ws.send_text(R"({"t":"signal","from":30,"data":{"description":{"type":"offer","sdp":"early"}}})");
        ws.send_binary(R"({"t":"welcome","you":1,"peers":[]})");
        ws.send_text("not json");
        ws.send_text(R"({"t":"mystery","peers":7})");
        ws.send_text(R"({"t":"you-are-host"})");
        ws.send_text(R"({"t":"welcome","you":2,"peers":[)" + eight + "]}");
        ws.send_text(R"({"t":"signal","from":30,"data":{"description":{"type":"offer","sdp":"late"}}})");
    });
    Worker a("Jana", room.url());
    auto joined = a.next<event::Joined>();
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->you, 2u); // the binary frame and the unreadable text were dropped
    auto peers = a.next<event::Peers>();
    ASSERT_TRUE(peers);
    EXPECT_EQ(peers->peers.size(), 8u);
    // Six connections from the welcome, then one for peer 30's later offer
    // is refused: the table is full. The offer before the welcome made none.
    auto notice = a.notice("v hovoru už je maximum lidí");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, "v hovoru už je maximum lidí");
    EXPECT_EQ(a.stack.made().size(), 6u);
    for (const auto& c : a.stack.made())
        EXPECT_TRUE(c->local().empty()); // answerers: no offer of their own
    EXPECT_FALSE(a.next<event::Waiting>(0ms));
    EXPECT_EQ(room.joined(), R"({"t":"join","name":"Jana"})"); // no ticket source: the name alone
}

// A call server that relays whatever a member sends: a 2 MiB offer, a
// hundred messages over the socket's limit, one of them in fragments, and
// a text that is not UTF-8 come between the welcome and what follows. The
// call lets each go, stays on its one connection, and takes the messages
// after them as ever; the oversized offer reaches no peer connection.
TEST(EngineCall, OversizedMessagesAreLetGoAndTheConnectionStays) {
    std::atomic<int> sessions{0};
    Room room([&](test_peer::WebSocket& ws) {
        ++sessions;
        ws.send_text(R"({"t":"welcome","you":2,"peers":[{"id":7,"name":"P"}]})");
        const auto signal = [](const std::string& data) {
            return R"({"t":"signal","from":7,"data":)" + data + "}";
        };
        ws.send_text(signal(R"({"description":{"type":"offer","sdp":"v=0\r\n)" + std::string(2 << 20, 'a') + R"("}})"));
        const std::string over = signal(R"({"candidate":{"candidate":")" + std::string((1 << 20) + 10, 'c') + R"("}})");
        for (int i = 0; i < 99; ++i)
            ws.send_text(over);
        ws.send_frame({false, 1, false, over.substr(0, 1000)});
        ws.send_frame({true, 0, false, over.substr(1000)});
        ws.send_text(signal(std::string(R"({"state":{"react":")") + "\xFF" + R"("}})"));
        ws.send_text(signal(R"({"state":{"hand":true}})"));
        ws.send_text(R"({"t":"peer-joined","peer":{"id":8,"name":"Q"}})");
    });
    Worker a("Jana", room.url());
    ASSERT_TRUE(a.next<event::Joined>());
    // Far more than the messages take on loopback, and less than the test's
    // budget: a call that falls into reconnecting never hears them.
    auto hand = a.wait<event::PeerState>([](const event::PeerState& s) { return s.peer == 7; }, 30s);
    ASSERT_TRUE(hand) << "the messages after the oversized ones did not come";
    EXPECT_EQ(hand->hand, true);
    EXPECT_TRUE(a.wait<event::Peers>([](const event::Peers& p) { return lists(p.peers, 8); }, 30s));
    EXPECT_FALSE(a.next<event::Reconnecting>(0ms));
    EXPECT_EQ(sessions.load(), 1);
    ASSERT_FALSE(a.stack.made().empty());
    EXPECT_TRUE(a.stack.made()[0]->remote().empty()) << "the oversized offer was applied";
    EXPECT_FALSE(a.stack.made()[0]->closed());
}

// A ticket fetch that throws is no ticket: the call joins with the name
// alone, as after any fetch that failed, and goes on.
TEST(EngineCall, AFetchThatThrowsJoinsWithTheNameAlone) {
    Room room([](test_peer::WebSocket& ws) { ws.send_text(R"({"t":"welcome","you":3,"peers":[]})"); });
    TicketSource source{room.server.base_url(), "tajne", 42, std::nullopt};
    ASSERT_TRUE(ticket_may_go(room.url(), source));
    Worker a("Jana", room.url(), source, {}, [](const TicketSource&) -> std::optional<Ticket> {
        throw std::runtime_error("the fetch fell over");
    });
    auto joined = a.next<event::Joined>();
    ASSERT_TRUE(joined) << "the call ended with its fetch";
    EXPECT_EQ(joined->you, 3u);
    EXPECT_EQ(room.joined(), R"({"t":"join","name":"Jana"})");
}

} // namespace
