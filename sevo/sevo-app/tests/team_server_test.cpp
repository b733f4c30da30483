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

// The search page's tabs over the sample team: each answers in its shape,
// and the messages tab narrows by author.
TEST(TeamServer, SearchTabsFindTheSampleTeam) {
    test_team::TeamServer server;
    server.seed_demo();
    net::Api api{server.issue_ticket()};
    auto found = [&](const char* q, const char* tab, std::optional<std::string> from = {}) {
        auto out = net::run_request(api, server.base_url(), "jana",
                                    net::Request::SearchTab{{{}, {}, from, false, false, q, tab}});
        EXPECT_EQ(out.kind, net::Outcome::Kind::Reply) << out.failure;
        return out.reply ? out.reply->as<net::Reply::SearchResults>()->results : net::SearchResults{};
    };
    const auto lunch = std::get<net::search::Messages>(found("mě FUNGUJE", "messages")).hits;
    ASSERT_EQ(lunch.size(), 1u) << "ASCII letters in any case";
    EXPECT_EQ(lunch[0].author.name, "Petr Svoboda");
    EXPECT_TRUE(std::get<net::search::Messages>(found("funguje", "messages", "Eva Dvořáková")).hits.empty());
    const auto people = std::get<net::search::People>(found("petr", "people")).people;
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].name, "Petr Svoboda");
    EXPECT_TRUE(std::holds_alternative<net::search::Files>(found("zz", "files")));
    EXPECT_TRUE(std::holds_alternative<net::search::Places>(found("zz", "places")));
}

} // namespace
