// The main window of the test server's second account, with its real
// workers and realtime socket, while the first account acts through the
// app's own requests: a 1:1 chat the first one starts appears in the
// second one's chat list, and its last message's preview follows each new
// message (the server's "chat-last" events), without a reload; and the
// first account, online, is online on the second one's person card.
#include "main_window_harness.hpp"
#include "sevo_app/net/worker.hpp"
#include "test_peer/deadline.hpp"
#include "websocket/websocket.hpp"

namespace {

using namespace main_window_harness;
using namespace std::chrono_literals;

struct TwoPeople {
    test_team::TeamServer server{[] {
        test_team::Options o;
        o.demo = true;
        return o;
    }()};
    test_team::Demo demo = server.demo();
    net::Api jana{server.issue_ticket()};
    RailWindow petr{server.base_url(), "petr", server.issue_second_ticket(), std::nullopt,
                    {1200, 800}};
    net::Outcome say(std::int64_t space, std::string text) {
        net::Request::SendChatMessage send;
        send.space = space;
        send.body = std::move(text);
        return as_jana(std::move(send));
    }
    net::Outcome as_jana(net::Request r) {
        return net::run_request(jana, server.base_url(), "jana", std::move(r));
    }
    // What Petr's chat list shows of the space, drawn again until `wanted`
    // holds (5 s at most).
    std::string row(std::int64_t space, const std::function<bool(const std::string&)>& wanted) {
        std::string text;
        (void)petr.t.run_until(
            [&] {
                petr.w->draw();
                const std::string id = "space-" + std::to_string(space);
                text = petr.w->find(id) ? petr.w->text(id) : std::string();
                return wanted(text);
            },
            5s);
        return text;
    }
};

TEST(TwoPeople, TheOtherOnlineIsOnlineOnTheCard) {
    TwoPeople p;
    auto opening = websocket::opening_request("ws" + p.server.base_url().substr(4) + "/ws");
    ASSERT_TRUE(opening);
    opening->headers.emplace_back("authorization", "Bearer " + *p.jana.token());
    auto jana_live = websocket::dial(*opening, {}, nullptr);
    ASSERT_TRUE(jana_live);
    const std::int64_t jana = p.server.options().account.id;
    p.petr.edit([&](Sevo& s, auto&) { s.open_person_card(p.server.options().account.name, jana); });
    EXPECT_TRUE(p.petr.t.run_until(
        [&] { return p.petr.s().is_online(jana) && p.petr.s().presence_label(jana) != "Offline"; },
        test_peer::time_left()))
        << "Jana, signed in, reads \"" << p.petr.s().presence_label(jana) << "\" on Petr's card";
}

TEST(TwoPeople, AChatStartedByTheOtherAndItsNewestMessageShowLive) {
    TwoPeople p;
    ASSERT_TRUE(p.petr.t.run_until(
        [&] { return p.petr.s().loaded.me.has_value() && p.server.live_sockets() == 1; }, test_peer::time_left()));
    // The chats, not the teams.
    p.petr.edit([](Sevo& s, auto&) { s.set_section(false); });

    auto opened = p.as_jana(net::Request::OpenDirect{p.demo.petr, p.demo.domain});
    ASSERT_TRUE(opened.reply) << opened.failure;
    const auto* direct = opened.reply->as<net::Reply::DirectOpened>();
    ASSERT_TRUE(direct);
    const std::int64_t space = direct->space;
    // A chat without a message is not among the recent ones yet; its first
    // message brings it.
    (void)p.say(space, "první zpráva");
    EXPECT_NE(p.row(space, [](const std::string& t) { return t.find("první zpráva") != t.npos; })
                  .find("první zpráva"),
              std::string::npos)
        << "the chat Jana started is not in Petr's list with her message";
    (void)p.say(space, "druhá zpráva");
    EXPECT_NE(p.row(space, [](const std::string& t) { return t.find("druhá zpráva") != t.npos; })
                  .find("druhá zpráva"),
              std::string::npos)
        << "the preview does not follow the newest message";
}

} // namespace
