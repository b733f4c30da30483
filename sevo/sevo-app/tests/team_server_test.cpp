// The loopback team server as the app's requests and realtime socket see it:
// the account requests answer with the issued ticket, and a revoked ticket
// gets 401 everywhere.
#include "sevo_app/net/worker.hpp"
#include "sevo_app/release.hpp"
#include "test_team/team_server.hpp"

#include <websocket/websocket.hpp>

#include <gtest/gtest.h>

namespace {

namespace net = sevo_app::net;

TEST(TeamServer, AnswersTheAppUntilTheTicketIsRevoked) {
    test_team::TeamServer server;
    const std::string ticket = server.issue_ticket();
    net::Api api{ticket};
    auto run = [&](net::Request r) {
        return net::run_request(api, server.base_url(), "jana", std::move(r));
    };
    auto live = [&] {
        auto opening =
            websocket::opening_request("ws" + server.base_url().substr(4) + "/ws?who=jana");
        EXPECT_TRUE(opening.ok());
        opening->headers.emplace_back("authorization", "Bearer " + ticket);
        return websocket::dial(*opening, {}, nullptr);
    };

    auto me = run(net::Request::LoadMe{});
    ASSERT_EQ(me.kind, net::Outcome::Kind::Reply) << me.failure;
    ASSERT_TRUE(me.reply->as<net::Reply::Me>());
    EXPECT_EQ(me.reply->as<net::Reply::Me>()->me->id, 4);
    auto branding = run(net::Request::LoadBranding{});
    ASSERT_TRUE(branding.reply && branding.reply->as<net::Reply::Branding>());
    EXPECT_EQ(branding.reply->as<net::Reply::Branding>()->logo, "sevo");
    run(net::Request::LoadUpdateRing{});
    EXPECT_EQ(sevo_app::release::ring(), "stable");
    {
        auto socket = live();
        ASSERT_TRUE(socket.ok()) << socket.error().text();
        (*socket)->close();
    }

    server.revoke(ticket);
    auto refused = run(net::Request::LoadMe{});
    ASSERT_TRUE(refused.reply && refused.reply->as<net::Reply::SignedOut>()) << refused.failure;
    EXPECT_FALSE(live().ok());
    EXPECT_EQ(server.requests_to("/api/me").size(), 2u);
}

} // namespace
