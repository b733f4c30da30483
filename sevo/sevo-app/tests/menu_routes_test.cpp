// The loopback team server's answers to what the channel menus send, read
// through the app's own requests: the account's choices of a channel come
// back in its user record with "spaces-changed", a channel is archived or
// deleted only where that may be done, and the account leaves a team.
#include "sevo_app/net/worker.hpp"
#include "test_team/team_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace net = sevo_app::net;
using R = net::Request;

// A fresh server with one team, two channels and a chat for each test. The members are initialised
// in the order they are declared and each builds on earlier ones (api on server, team on domain,
// chat on petr), so they must not be reordered.
struct MenuServer {
    test_team::TeamServer server;
    net::Api api{server.issue_ticket()};
    std::int64_t domain = server.add_domain("Firma");
    std::int64_t team = server.add_team(domain, "Vývoj");
    std::int64_t general = server.add_channel(team, "Obecné");
    std::int64_t channel = server.add_channel(team, "Návrhy");
    std::int64_t petr = server.add_person(domain, "Petr");
    std::int64_t chat = server.add_chat(domain, {petr});
    net::Outcome run(net::Request r) {
        return net::run_request(api, server.base_url(), "jana", std::move(r));
    }
    // Loads the user record anew on each call, so it shows what the server holds now. The result
    // is a copy that later requests do not update. Nullopt means the space is absent or the
    // request failed.
    std::optional<net::Space> space(std::int64_t id) {
        auto me = run(R::LoadMe{});
        if (!me.reply || !me.reply->as<net::Reply::Me>())
            return std::nullopt;
        for (const auto& d : me.reply->as<net::Reply::Me>()->me->domains)
            for (const auto& s : d.spaces)
                if (s.id == id)
                    return s;
        return std::nullopt;
    }
    // Counts in the server's whole event list, so the number is a total for the test, not the
    // events since the last call.
    std::size_t changes() {
        const auto events = server.live_events();
        return std::size_t(std::count_if(events.begin(), events.end(), [](const std::string& e) {
            return e.find("\"t\":\"spaces-changed\"") != std::string::npos;
        }));
    }
};

TEST(MenuRoutes, TheAccountsChoicesComeBackInItsRecord) {
    MenuServer t;
    // The explicit net::Request gives the list a single element type; the loop variable is a copy,
    // so it may be moved from.
    for (net::Request r : {net::Request(R::PinSpace{t.channel, true}),
                           net::Request(R::HideSpace{t.channel, true}),
                           net::Request(R::SetLoudness{t.channel, "mentions"})})
        EXPECT_EQ(t.run(std::move(r)).kind, net::Outcome::Kind::Reply);
    // One event for each of the three accepted requests.
    EXPECT_EQ(t.changes(), 3u);
    auto s = t.space(t.channel);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->pinned);
    EXPECT_TRUE(s->hidden);
    EXPECT_EQ(s->loudness, "mentions");

    EXPECT_EQ(t.run(R::PinSpace{t.channel, false}).kind, net::Outcome::Kind::Reply);
    EXPECT_EQ(t.run(R::SetLoudness{t.channel, "normal"}).kind, net::Outcome::Kind::Reply);
    // Read again, because s still holds the values from before the two requests.
    s = t.space(t.channel);
    EXPECT_FALSE(s->pinned);
    EXPECT_EQ(s->loudness, "normal");
    // A level the server does not know changes nothing.
    EXPECT_EQ(t.run(R::SetLoudness{t.channel, "Muted"}).kind, net::Outcome::Kind::Failure);
    EXPECT_EQ(t.space(t.channel)->loudness, "normal");
}

TEST(MenuRoutes, OnlyATeamsOtherChannelsAreArchivedOrDeleted) {
    MenuServer t;
    for (std::int64_t kept : {t.general, t.chat}) {
        EXPECT_EQ(t.run(R::ArchiveSpace{kept, true}).kind, net::Outcome::Kind::Failure) << kept;
        EXPECT_EQ(t.run(R::DeleteSpace{kept}).kind, net::Outcome::Kind::Failure) << kept;
        // Still being in the record shows that the refused delete removed nothing.
        ASSERT_TRUE(t.space(kept)) << kept;
        EXPECT_FALSE(t.space(kept)->archived) << kept;
    }
    // Neither the refused requests nor the setting up of the team and its channels raised an
    // event, so the total of 2 below belongs to the archive and the delete.
    EXPECT_EQ(t.changes(), 0u);

    EXPECT_EQ(t.run(R::ArchiveSpace{t.channel, true}).kind, net::Outcome::Kind::Reply);
    // An archived channel stays in the record with its flag set; only deleting takes it out.
    EXPECT_TRUE(t.space(t.channel)->archived);
    EXPECT_EQ(t.run(R::DeleteSpace{t.channel}).kind, net::Outcome::Kind::Reply);
    EXPECT_FALSE(t.space(t.channel)) << "a deleted channel leaves the record";
    EXPECT_EQ(t.changes(), 2u);
}

TEST(MenuRoutes, TheAccountLeavesATeamWithItsChannels) {
    MenuServer t;
    // Asks the server each time. The teams reference points into the reply held by me, so it must
    // not leave the lambda.
    const auto in_team = [&] {
        auto me = t.run(R::LoadMe{});
        const auto& teams = me.reply->as<net::Reply::Me>()->me->domains.at(0).teams;
        return std::any_of(teams.begin(), teams.end(), [&](const auto& x) { return x.id == t.team; });
    };
    // Checked first, so that the later absence is known to come from leaving.
    ASSERT_TRUE(in_team());
    // No person is named, and it is the account itself that leaves, as the record then shows.
    EXPECT_EQ(t.run(R::SetTeamMember{t.team, std::nullopt, true, std::nullopt}).kind,
              net::Outcome::Kind::Reply);
    EXPECT_FALSE(in_team());
    EXPECT_FALSE(t.space(t.channel)) << "its channels go with it";
    // A single event covers the team and its channels together.
    EXPECT_EQ(t.changes(), 1u);
}

} // namespace
