// The team page's requests against the loopback team server, as the app's
// request runner sends them: an owner changes the team and the user record
// shows it, anyone else is refused where a real server would refuse them,
// and channels are joined and brought back.
#include "served_demo.hpp"
#include "sevo_app/net/worker.hpp"
#include "test_team/team_server.hpp"

#include <gtest/gtest.h>

namespace {

namespace net = sevo_app::net;
using R = net::Request;

struct Served : served_demo::DemoRequests {
    // Asks the server again on each call and keeps nothing, so team() below shows the state after
    // the latest request.
    net::Me me() {
        auto o = run(R::LoadMe{});
        EXPECT_TRUE(o.reply && o.reply->as<net::Reply::Me>()) << o.failure;
        return *o.reply->as<net::Reply::Me>()->me;
    }
    // Searches the teams of all the user's domains. The result is a copy, so a caller can hold it
    // as a snapshot while later requests change the server. An unknown id fails the test and gives
    // an empty team.
    net::Team team(std::int64_t id) {
        for (const auto& dom : me().domains)
            for (const auto& t : dom.teams)
                if (t.id == id)
                    return t;
        ADD_FAILURE() << "no team " << id;
        return {};
    }
    // A run without a reply is recorded as a failure and gives an empty list, so the caller's loop
    // can still go on.
    std::vector<net::TeamChannel> channels(std::int64_t team) {
        auto o = run(R::LoadTeamChannels{team});
        EXPECT_TRUE(o.reply && o.reply->as<net::Reply::TeamChannels>()) << o.failure;
        return o.reply ? o.reply->as<net::Reply::TeamChannels>()->channels
                       : std::vector<net::TeamChannel>{};
    }
};

bool failed(const net::Outcome& o) {
    return o.kind == net::Outcome::Kind::Failure;
}

TEST(TeamPageServer, AnOwnersChangesReachTheUserRecord) {
    Served h;
    const std::int64_t t = h.d.team;
    // Counted before the first change, since the server may already have events from setting up;
    // the check below looks only at the difference.
    const auto events = h.server.live_events().size();
    EXPECT_FALSE(failed(h.run(R::RenameTeam{t, "Vývoj a provoz"})));
    EXPECT_FALSE(failed(h.run(R::SetTeamSettings{t, jsonkit::Object{{"description", "Popis"}}})));
    EXPECT_FALSE(failed(h.run(R::SetTeamSettings{t, jsonkit::Object{{"may_add", true}}})));
    // The flag says whether to remove the code: false makes a new one, true takes it away.
    EXPECT_FALSE(failed(h.run(R::SetTeamCode{t, false})));
    // A snapshot from before the code is replaced. Its code is needed further down to show that
    // the second request produced another one.
    net::Team now = h.team(t);
    EXPECT_EQ(now.name, "Vývoj a provoz");
    EXPECT_EQ(now.description, "Popis");
    EXPECT_TRUE(now.may_add);
    ASSERT_TRUE(now.code);
    EXPECT_EQ(now.code->size(), 8u);
    // A new code replaces the old; then the code goes.
    EXPECT_FALSE(failed(h.run(R::SetTeamCode{t, false})));
    EXPECT_NE(h.team(t).code, now.code);
    EXPECT_FALSE(failed(h.run(R::SetTeamCode{t, true})));
    EXPECT_FALSE(h.team(t).code);
    // Six requests have succeeded so far: one rename, two settings and three code changes. The
    // reads in between add no events.
    EXPECT_EQ(h.server.live_events().size(), events + 6) << "each change tells the client";

    // Settings the server does not know, and wrong types, change nothing.
    EXPECT_TRUE(failed(h.run(R::SetTeamSettings{t, jsonkit::Object{{"may_add", false}, {"colour", true}}})));
    EXPECT_TRUE(failed(h.run(R::SetTeamSettings{t, jsonkit::Object{{"may_add", "no"}}})));
    EXPECT_TRUE(h.team(t).may_add);

    // An archived team takes no new code and comes back on request.
    EXPECT_FALSE(failed(h.run(R::ArchiveTeam{t, true})));
    EXPECT_TRUE(h.team(t).archived);
    EXPECT_TRUE(failed(h.run(R::SetTeamCode{t, false})));
    EXPECT_FALSE(failed(h.run(R::ArchiveTeam{t, false})));
    EXPECT_FALSE(h.team(t).archived);
    // The team is active again by now, so the refusal comes from the blank name and not from the
    // archived state.
    EXPECT_TRUE(failed(h.run(R::RenameTeam{t, "  "})));
}

TEST(TeamPageServer, AMemberIsRefusedTheOwnersChangesButMayHideTheTeam) {
    Served h;
    const std::int64_t me = h.me().id;
    // A new team is used because the user owns the demo team. The role is set explicitly, so the
    // refusals below are those for a plain member.
    const std::int64_t t = h.server.add_team(h.d.domain, "Podpora");
    h.server.set_role(t, me, "member");
    // The list also holds two loads, deleted channels and team activity: a member may not even
    // read those. The request's index is printed to tell which one got through.
    for (net::Request r : std::vector<net::Request>{
             R::RenameTeam{t, "Moje"}, R::ArchiveTeam{t, true},
             R::SetTeamSettings{t, jsonkit::Object{{"may_add", true}}}, R::SetTeamCode{t, false},
             R::DeleteTeam{t}, R::LoadDeletedChannels{t}, R::LoadTeamActivity{t}}) {
        EXPECT_TRUE(failed(h.run(r))) << r.index();
    }
    // Read after all the refusals, to show that none of them changed the team before failing.
    const net::Team after = h.team(t);
    EXPECT_EQ(after.name, "Podpora");
    EXPECT_FALSE(after.archived || after.may_add || after.code);
    EXPECT_FALSE(failed(h.run(R::HideTeam{t, true})));
    EXPECT_TRUE(h.team(t).hidden);
}

TEST(TeamPageServer, AChannelIsJoinedFromTheTableAndADeletedOneComesBack) {
    Served h;
    const std::int64_t me = h.me().id;
    const std::int64_t t = h.d.team;
    // The user has to be outside the channel first, both for the refusal and for the join that
    // follows.
    h.server.leave_channel(h.d.second, me);
    // Loads the table again on each call, so the same lambda serves before and after each change.
    // Empty means that the channel is not in the table at all, which differs from being listed
    // with inside false.
    auto listed = [&](std::int64_t id) {
        for (const auto& c : h.channels(t))
            if (c.id == id)
                return std::optional<net::TeamChannel>(c);
        return std::optional<net::TeamChannel>();
    };
    ASSERT_TRUE(listed(h.d.second));
    EXPECT_FALSE(listed(h.d.second)->inside);
    // Joining for someone else is still a member's change, refused from outside.
    EXPECT_TRUE(failed(h.run(R::SetSpaceMember{h.d.second, h.d.petr, false})));
    // No user id means the person who sends the request.
    EXPECT_FALSE(failed(h.run(R::SetSpaceMember{h.d.second, std::nullopt, false})));
    EXPECT_TRUE(listed(h.d.second)->inside);

    h.server.delete_channel(h.d.second, 1766131200);
    EXPECT_FALSE(listed(h.d.second));
    auto gone = h.run(R::LoadDeletedChannels{t});
    ASSERT_TRUE(gone.reply && gone.reply->as<net::Reply::DeletedChannels>()) << gone.failure;
    // Exactly one entry, so the channel just deleted is the only one waiting to be restored.
    ASSERT_EQ(gone.reply->as<net::Reply::DeletedChannels>()->channels.size(), 1u);
    EXPECT_FALSE(failed(h.run(R::RestoreSpace{h.d.second})));
    EXPECT_TRUE(listed(h.d.second));
    // A second restore fails because the channel is no longer deleted.
    EXPECT_TRUE(failed(h.run(R::RestoreSpace{h.d.second})));
}

} // namespace
