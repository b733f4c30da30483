// Two connections that may only use relayed candidates meet through a TURN
// server on 127.0.0.1.
#include "peers.hpp"
#include "rtc_testing/turn_server.hpp"

namespace {

using namespace rtc_test;
using rtc_testing::TurnServer;

std::string candidate_type(const rtc::Stats& stats, const std::string& id) {
    for (const auto& e : stats)
        if (e.id == id && e.text("candidateType"))
            return *e.text("candidateType");
    return "";
}

TEST(Relay, RelayOnlyConnectionsMeetThroughTheTurnServer) {
    // Characters that mean something in a URI, in the user and the
    // credential (the TURN server's own command line takes no space in a
    // user name and no colon there).
    const std::string user = "se@vo/x%";
    const std::string credential = "p@ss/w?rd#1%x:y";
    TurnServer turn(user, credential);
    if (!turn.ready())
        GTEST_SKIP() << turn.why();
    test_peer::EnvGuard env{{"SEVO_ICE_LOOPBACK", "1"}};
    rtc::PeerConnection::Config config;
    config.ice_servers = {{{"turn:127.0.0.1:" + std::to_string(turn.port()) + "?transport=udp"}, user, credential}};
    config.relay_only = true;
    Peer a(config), b(config);
    a.add_tracks();
    b.add_tracks();
    negotiate(a, b);
    ASSERT_TRUE(pump(a, b, [&] {
        return a.pc->state() == rtc::State::Connected && b.pc->state() == rtc::State::Connected;
    })) << "the two relay-only peers did not connect through the TURN server";
    {
        std::lock_guard lock(a.m);
        for (const auto& c : a.all_candidates)
            EXPECT_NE(c.candidate.find(" typ relay"), std::string::npos) << c.candidate;
    }
    std::string path;
    for (int i = 0; i < 100 && path.empty(); ++i) {
        auto stats = a.pc->stats();
        ASSERT_TRUE(stats) << stats.error();
        for (const auto& e : stats.value())
            if (e.type == "candidate-pair" && e.flag("nominated") && *e.flag("nominated") &&
                e.text("localCandidateId") && e.text("remoteCandidateId"))
                path = candidate_type(stats.value(), *e.text("localCandidateId")) + " → " +
                       candidate_type(stats.value(), *e.text("remoteCandidateId"));
        if (path.empty())
            std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(path, "Relay → Relay");
}

} // namespace
