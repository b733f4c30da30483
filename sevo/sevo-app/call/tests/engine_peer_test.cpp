// A peer connection's set-up, the payloads of its peer, the user's
// commands to every peer, and the link grades with the video target.
#include "call_log.hpp"
#include "fake_rtc.hpp"
#include "call_json.hpp"
#include "jsonkit/write.hpp"
#include "peer/engine.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

namespace {

using namespace sevo_app::call;
using namespace sevo_app::call::peer;

using call_json::json;

// Stands in for the engine's surroundings: a PeerContext filled by hand around a fake stack named
// "A", which is why offers read "offer from A". Nothing runs the io_context on its own, so
// whatever the engine posts waits until a test calls io.poll().
struct PeerFixture {
    explicit PeerFixture(fake_rtc::Faults faults = {}) : stack("A", faults) {
        ctx.audio = rtc::LocalTrack::create(rtc::Codec::Opus);
        ctx.video = rtc::LocalTrack::create(rtc::Codec::H264);
        ctx.signals = std::make_shared<Outgoing>();
        ctx.events = std::make_shared<EventChannel>();
        ctx.factory = stack.factory();
        ctx.poster = std::make_shared<Poster>(io);
        ctx.call_over = std::make_shared<std::atomic<bool>>(false);
        ctx.ice = {{{"stun:s.example", "turn:t.example"}, "user", "heslo"}, {{"stun:u.example"}, "", ""}};
    }
    ~PeerFixture() {
        ctx.call_over->store(true);
        // Closing a fake connection also closes its video sender, so a thread waiting there for a
        // key-frame request wakes with Ended instead of sitting out its timeout.
        for (auto& [id, e] : peers)
            e.connection->close();
        ctx.poster->stop();
    }

    // What went out, as text, addressed "to:data".
    std::vector<std::string> sent() {
        // Reading empties the queue, so each call returns what was sent since the last one. Tests
        // also call it just to throw away the messages of the set-up.
        std::vector<std::string> out;
        while (auto m = ctx.signals->next()) {
            // Messages that are not addressed to a peer keep their encoded form, as in
            // {"t":"admit","id":8}.
            if (auto* s = std::get_if<signal::client_msg::Signal>(&*m))
                out.push_back(std::to_string(s->to) + ":" + jsonkit::to_string(s->data));
            else
                out.push_back(signal::encode(*m));
        }
        return out;
    }
    // Drains the channel like sent(), so an event is seen by one call only.
    std::vector<Event> events() {
        std::vector<Event> out;
        while (auto e = ctx.events->try_recv())
            out.push_back(std::move(*e));
        return out;
    }
    // The index is the order of creation, not the peer's id: peer 9 set up first is conn(0). An
    // index with no connection throws.
    std::shared_ptr<fake_rtc::Connection> conn(std::size_t i) { return stack.made().at(i); }

    // Declared first and so destroyed last, because the poster held by ctx works on it.
    asio::io_context io;
    // Its factory captures the stack's address, so the stack has to outlive ctx, which keeps that
    // factory.
    fake_rtc::Stack stack;
    PeerContext ctx;
    PeerTable peers;
};

TEST(EnginePeer, SetUpAsAnswererAndAsOfferer) {
    PeerFixture f;
    // Drops lines logged earlier, so the check below sees those of this set-up alone.
    call_log::take();
    peer_task(9, f.peers, f.ctx, false);
    ASSERT_EQ(f.stack.made().size(), 1u);
    // The order counts too: voice is added before video.
    EXPECT_EQ(f.conn(0)->tracks(), (std::vector<rtc::Codec>{rtc::Codec::Opus, rtc::Codec::H264}));
    EXPECT_EQ(f.conn(0)->ice().size(), 2u);
    EXPECT_EQ(f.conn(0)->ice()[0].credential, "heslo");
    EXPECT_TRUE(f.sent().empty()); // no state to tell, no offer
    EXPECT_FALSE(f.peers.at(9).offer_pending->load());
    auto lines = call_log::take();
    EXPECT_TRUE(call_log::has(lines, "call · peer 9 ice: stun:s.example, turn:t.example, stun:u.example"));
    // The log names the servers' addresses but must never show the credential.
    EXPECT_FALSE(call_log::has(lines, "heslo"));

    // A second set-up of the same peer changes nothing.
    peer_task(9, f.peers, f.ctx, true);
    // The offer asked for by the second call is not made either, as the existing entry ends the
    // set-up early.
    EXPECT_EQ(f.stack.made().size(), 1u);

    // Every flag set: four state payloads in order, then the offer; the
    // candidate found on the local description comes after it.
    for (auto* flag : {&f.ctx.flags.mic_off, &f.ctx.flags.camera_off, &f.ctx.flags.sharing, &f.ctx.flags.hand_raised})
        (*flag)->store(true);
    peer_task(3, f.peers, f.ctx, true);
    // The fake reports its candidate during the local description, but the engine only posts it
    // onto io. Without this poll the sixth message would be missing.
    f.io.poll();
    auto out = f.sent();
    // Four states, one offer and one candidate make six; the end of gathering, which the fake also
    // reports, sends nothing.
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0], R"(3:{"state":{"mic":false}})");
    EXPECT_EQ(out[1], R"(3:{"state":{"cam":false}})");
    EXPECT_EQ(out[2], R"(3:{"state":{"sharing":true}})");
    EXPECT_EQ(out[3], R"(3:{"state":{"hand":true}})");
    EXPECT_EQ(out[4], R"(3:{"description":{"type":"offer","sdp":"offer from A"}})");
    // Fifteen characters are exactly the peer's prefix and the key, so the candidate's own fields
    // are left open here.
    EXPECT_EQ(out[5].substr(0, 15), R"(3:{"candidate":)");
    EXPECT_TRUE(f.peers.at(3).offer_pending->load());
}

TEST(EnginePeer, FailuresOfTheStack) {
    {
        // create_offer fails, so nothing can be sent and no answer is awaited, yet the peer is not
        // dropped.
        PeerFixture f({.offer = true});
        peer_task(1, f.peers, f.ctx, true);
        ASSERT_TRUE(f.peers.contains(1)); // the entry stays with its connection
        EXPECT_FALSE(f.peers.at(1).offer_pending->load());
        EXPECT_TRUE(f.sent().empty());
    }
    {
        // The offer is created but the connection refuses it as its local description. The fake
        // then reports no candidate, which leaves the offer as the only message.
        PeerFixture f({.local = true});
        peer_task(1, f.peers, f.ctx, true);
        EXPECT_FALSE(f.peers.at(1).offer_pending->load());
        EXPECT_EQ(f.sent().size(), 1u); // the offer went before it was refused here
    }
    {
        // The voice track has been added by the time video is refused. Unlike a failed offer, this
        // undoes the set-up: the connection is closed and the table gets no entry.
        PeerFixture f({.video_track = true});
        peer_task(1, f.peers, f.ctx, true);
        EXPECT_TRUE(f.peers.empty());
        EXPECT_TRUE(f.conn(0)->closed());
        EXPECT_TRUE(f.sent().empty());
    }
}

TEST(EnginePeer, TheSeventhPeerIsRefused) {
    PeerFixture f;
    // These set-ups fill the table to its limit without a notice; the seventh id is the first to
    // meet it.
    for (std::uint64_t id = 1; id <= 6; ++id)
        peer_task(id, f.peers, f.ctx, false);
    EXPECT_EQ(f.peers.size(), 6u);
    EXPECT_TRUE(f.events().empty());
    peer_task(7, f.peers, f.ctx, true);
    EXPECT_EQ(f.peers.size(), 6u);
    // The limit is checked before the factory is called, so no connection is made just to be
    // thrown away.
    EXPECT_EQ(f.stack.made().size(), 6u);
    auto events = f.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<event::Notice>(events[0]).text, "v hovoru už je maximum lidí");
}

TEST(EnginePeer, StatesAndMuteRequestsGoToTheUserInterface) {
    PeerFixture f;
    // The payload holds both a state and an offer. The state is taken and the offer beside it
    // ignored, or the table would hold peer 5 afterwards. The numbers after the payload are the
    // sender's id and the user's own.
    handle_signal(json(R"({"state":{"mic":false,"react":"👍"},"description":{"type":"offer","sdp":"x"}})"), 5, 1,
                  f.peers, f.ctx);
    handle_signal(json(R"({"ask":"mute"})"), 6, 1, f.peers, f.ctx);
    EXPECT_TRUE(f.peers.empty()); // neither makes a connection
    auto events = f.events();
    ASSERT_EQ(events.size(), 2u);
    auto& state = std::get<event::PeerState>(events[0]);
    EXPECT_EQ(state.peer, 5u);
    EXPECT_EQ(state.mic, false);
    EXPECT_EQ(state.react, "👍");
    EXPECT_EQ(std::get<event::AskedToMute>(events[1]).peer, 6u);

    // Anything else makes sure the sender has a connection, and no more.
    for (const char* other : {R"({"ask":"MUTE"})", R"("hello")", R"({})", "null"}) {
        // A new table for each payload, so the entry found can only come from this one. "MUTE" is
        // among them because the request is matched by exact case.
        PeerTable peers;
        handle_signal(json(other), 8, 1, peers, f.ctx);
        EXPECT_TRUE(peers.contains(8)) << other;
    }
    EXPECT_TRUE(f.events().empty());
}

TEST(EnginePeer, OffersAnswersAndCrossingOffers) {
    // A pending offer to peer 9 meets peer 9's offer: the greater id wins.
    struct Case {
        // The user's own id, set against sender 9. Only an own id above the sender's takes the
        // sender's offer: 12 does, while 4 and the equal 9 ignore it and let their own offer
        // stand.
        std::uint64_t own;
        bool applied;
    } cases[] = {{4, false}, {9, false}, {12, true}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        PeerFixture f;
        // Set up with an offer, so that one is pending when the peer's arrives.
        peer_task(9, f.peers, f.ctx, true);
        f.sent();
        handle_signal(json(R"({"description":{"type":"offer","sdp":"offer from 9"}})"), 9, c.own, f.peers, f.ctx);
        // The fake records a remote description only when it accepts one, so the count tells
        // whether the engine applied the offer.
        EXPECT_EQ(f.conn(0)->remote().size(), c.applied ? 1u : 0u) << c.own;
        auto out = f.sent();
        if (c.applied) {
            // Stops the test before out[0] would read from an empty list.
            ASSERT_FALSE(out.empty());
            EXPECT_EQ(out[0], R"(9:{"description":{"type":"answer","sdp":"answer from A"}})");
            EXPECT_TRUE(f.peers.at(9).offer_pending->load()); // an applied offer leaves it as it was
        } else {
            // An ignored offer gets no reply at all, not even a refusal.
            EXPECT_TRUE(out.empty());
        }
    }

    // An answer ends the pending offer; a refused one leaves it.
    {
        PeerFixture f;
        peer_task(2, f.peers, f.ctx, true);
        // Accepting the answer is what clears offer_pending, which peer_task raised one line
        // above.
        handle_signal(json(R"({"description":{"type":"answer","sdp":"a"}})"), 2, 1, f.peers, f.ctx);
        EXPECT_FALSE(f.peers.at(2).offer_pending->load());
    }
    {
        PeerFixture f({.remote = true});
        peer_task(2, f.peers, f.ctx, true);
        handle_signal(json(R"({"description":{"type":"answer","sdp":"a"}})"), 2, 1, f.peers, f.ctx);
        EXPECT_TRUE(f.peers.at(2).offer_pending->load());
    }
    // The answer leaves even when applying it here fails.
    {
        PeerFixture f({.local = true});
        // Peer 2 is unknown until now: the offer itself makes the connection, which then takes the
        // remote description and creates an answer.
        handle_signal(json(R"({"description":{"type":"offer","sdp":"o"}})"), 2, 1, f.peers, f.ctx);
        auto out = f.sent();
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], R"(2:{"description":{"type":"answer","sdp":"answer from A"}})");
        // Proves that the local description really was refused, so the answer above was sent in
        // spite of it.
        EXPECT_TRUE(f.conn(0)->local().empty());
    }
}

TEST(EnginePeer, CandidatesNeedTheRemoteDescriptionFirst) {
    PeerFixture f;
    const auto candidate = json(R"({"candidate":{"candidate":"candidate:1 1 udp 1 127.0.0.1 9 typ host","sdpMid":"0"}})");
    // This early candidate still creates the connection, which is why conn(0) exists on the next
    // line.
    handle_signal(candidate, 2, 1, f.peers, f.ctx);
    EXPECT_TRUE(f.conn(0)->candidates().empty()); // lost, not kept for later
    handle_signal(json(R"({"description":{"type":"offer","sdp":"o"}})"), 2, 1, f.peers, f.ctx);
    handle_signal(candidate, 2, 1, f.peers, f.ctx);
    // A candidate whose text is a number is dropped without harm to the one already added.
    handle_signal(json(R"({"candidate":{"candidate":7}})"), 2, 1, f.peers, f.ctx);
    EXPECT_EQ(f.conn(0)->candidates(), (std::vector<std::string>{"candidate:1 1 udp 1 127.0.0.1 9 typ host"}));
}

TEST(EnginePeer, TheTrackLineNamesTheNegotiatedMediaType) {
    PeerFixture f;
    // A codec the engine takes as voice still shows what the peer sent.
    for (const char* mime : {"audio/OPUS", "video/VP8"}) {
        call_log::take();
        // The fake track calls itself Opus whatever type it is given, so "video/VP8" takes the
        // voice path as well. There is no poll before the check: the line has to be logged by the
        // time the call returns.
        on_remote_track(std::make_shared<fake_rtc::Track>(mime), f.ctx.events, 4);
        EXPECT_TRUE(call_log::has(call_log::take(), std::string("call · track from 4: ") + mime));
    }
}

TEST(EnginePeer, ConnectedPeersAskForAKeyFrameAndLogTheirPath) {
    PeerFixture f;
    // Lowered first, so that finding it up later proves the connection raised it.
    f.ctx.flags.keyframe_wanted->store(false);
    call_log::take();
    // One offer is enough to connect: the engine sets it as remote, then its answer as local, and
    // with both the fake reports Connected and hands over a track. The poll below runs what those
    // handlers posted.
    handle_signal(json(R"({"description":{"type":"offer","sdp":"o"}})"), 2, 1, f.peers, f.ctx);
    f.io.poll();
    EXPECT_TRUE(f.ctx.flags.keyframe_wanted->load());
    auto lines = call_log::take();
    EXPECT_TRUE(call_log::has(lines, "call · peer 2 → connected"));
    // The fake has no statistics unless a test sets some, so there is no nominated pair to name.
    EXPECT_TRUE(call_log::has(lines, "call · peer 2 path: unknown"));
    // This track was made without a type of its own and falls back to the name that belongs to its
    // codec.
    EXPECT_TRUE(call_log::has(lines, "call · track from 2: audio/opus"));

    // The peer's key-frame request on the video sender raises the flag.
    f.ctx.flags.keyframe_wanted->store(false);
    f.conn(0)->video_sender().ask();
    // The request is noticed on another thread, so the test looks again every 5 ms, at most 200
    // times or about one second, and stops as soon as the flag is up.
    for (int i = 0; i < 200 && !f.ctx.flags.keyframe_wanted->load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(f.ctx.flags.keyframe_wanted->load());
    // Taken as soon as the flag is seen, so the test counts on the line being logged before the
    // flag is raised.
    EXPECT_TRUE(call_log::has(call_log::take(), "call · peer 2 asks for a keyframe"));
}

TEST(EnginePeer, PathTexts) {
    auto entry = [](std::string id, std::string type,
                    std::vector<std::pair<std::string, std::variant<double, std::string, bool>>> fields) {
        return rtc::StatsEntry{std::move(id), std::move(type), std::move(fields)};
    };
    // The cases below pick from this list by index: 0 to 2 are the pairs, 3 is l1 and 4 is r1.
    const rtc::Stats stats{
        entry("p0", "candidate-pair", {{"nominated", false}, {"localCandidateId", "l1"}, {"remoteCandidateId", "r1"}}),
        entry("p1", "candidate-pair", {{"nominated", true}, {"localCandidateId", "l1"}, {"remoteCandidateId", "r1"}}),
        entry("p2", "candidate-pair", {{"nominated", true}, {"localCandidateId", "r1"}, {"remoteCandidateId", "gone"}}),
        entry("l1", "local-candidate", {{"candidateType", "Relay"}}),
        entry("r1", "remote-candidate", {{"candidateType", "Host"}}),
        entry("x", "inbound-rtp", {}),
    };
    // p0 is passed over because it is not nominated, and p1 comes before p2: the first nominated
    // pair decides.
    EXPECT_EQ(path_text(stats), "Relay → Host");
    // A candidate that is listed but has no type shows as "?". The local id here points to a
    // remote-candidate entry, so ids are looked up whatever the entry's kind.
    EXPECT_EQ(path_text({stats[2], stats[4], entry("gone", "x", {})}), "Host → ?");
    // An id that no entry carries gives an empty text instead of "?".
    EXPECT_EQ(path_text({stats[2], stats[4]}), "Host → ");
    // Both the pair and its local candidate are there, but without a nomination there is no path.
    EXPECT_EQ(path_text({stats[0], stats[3]}), "unknown");
}

TEST(EngineSocket, TheUserSeesTheFirstLineOfAFailure) {
    EXPECT_EQ(failure_line("cannot resolve h: Name or service not known"), "cannot resolve h: Name or service not known");
    // The cut comes before the carriage return as well, so no stray "\r" reaches the user.
    EXPECT_EQ(failure_line("handshake refused\r\nHTTP/1.1 404\r\n"), "handshake refused");
    EXPECT_EQ(failure_line("one\ntwo"), "one");
    EXPECT_EQ(failure_line(""), "hovor se nepodařilo spojit");
    // An empty first line counts as no message: the general text is shown, not the second line.
    EXPECT_EQ(failure_line("\nsecond"), "hovor se nepodařilo spojit");
}

TEST(EngineCommands, FlagsChangeFirstThenEveryPeerHears) {
    PeerFixture f;
    peer_task(2, f.peers, f.ctx, false);
    peer_task(5, f.peers, f.ctx, false);
    f.sent();
    // The rows run in order on one fixture, so the flags checked after the loop are the sum of all
    // of them. Each row lists its messages in the order of the table, peer 2 before peer 5.
    struct Case {
        // Mic and Camera carry "off" while the payload says "on", so Mic{true} sends "mic":false.
        // Share and Hand are sent as they are. Door is one message to the server, however many
        // peers there are.
        Command command;
        std::vector<std::string> sent;
    } cases[] = {
        {command::Mic{true}, {R"(2:{"state":{"mic":false}})", R"(5:{"state":{"mic":false}})"}},
        {command::Mic{false}, {R"(2:{"state":{"mic":true}})", R"(5:{"state":{"mic":true}})"}},
        {command::Camera{true}, {R"(2:{"state":{"cam":false}})", R"(5:{"state":{"cam":false}})"}},
        {command::Share{true}, {R"(2:{"state":{"sharing":true}})", R"(5:{"state":{"sharing":true}})"}},
        {command::Hand{true}, {R"(2:{"state":{"hand":true}})", R"(5:{"state":{"hand":true}})"}},
        {command::React{"👏"}, {R"(2:{"state":{"react":"👏"}})", R"(5:{"state":{"react":"👏"}})"}},
        {command::AskMute{}, {R"(2:{"ask":"mute"})", R"(5:{"ask":"mute"})"}},
        {command::Door{8, true}, {R"({"t":"admit","id":8})"}},
        {command::Door{8, false}, {R"({"t":"decline","id":8})"}},
    };
    // Lowered here and up again after the rows, so one of the commands has to raise it.
    f.ctx.flags.keyframe_wanted->store(false);
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // True means that the call goes on; Leave, at the end of this test, is the command that
        // returns false.
        EXPECT_TRUE(apply_command(c.command, f.ctx.flags, f.peers, f.ctx.signals));
        EXPECT_EQ(f.sent(), c.sent) << c.command.index();
    }
    // The second Mic row took back the first, while camera, sharing and hand were only ever set.
    EXPECT_FALSE(f.ctx.flags.mic_off->load());
    EXPECT_TRUE(f.ctx.flags.camera_off->load());
    EXPECT_TRUE(f.ctx.flags.sharing->load());
    EXPECT_TRUE(f.ctx.flags.keyframe_wanted->load());
    EXPECT_TRUE(f.ctx.flags.hand_raised->load());

    // Without a connection the flags still change and nothing is sent;
    // with no peers, no one is told.
    PeerTable none;
    EXPECT_TRUE(apply_command(command::Mic{true}, f.ctx.flags, f.peers, nullptr));
    EXPECT_TRUE(apply_command(command::Door{8, true}, f.ctx.flags, f.peers, nullptr));
    EXPECT_TRUE(apply_command(command::Hand{false}, f.ctx.flags, none, f.ctx.signals));
    EXPECT_TRUE(f.ctx.flags.mic_off->load());
    EXPECT_FALSE(f.ctx.flags.hand_raised->load());
    EXPECT_TRUE(f.sent().empty());

    // Leaving changes no flag and tells no peer; the result alone carries it to the caller.
    EXPECT_FALSE(apply_command(command::Leave{}, f.ctx.flags, f.peers, f.ctx.signals));
    EXPECT_TRUE(f.ctx.flags.mic_off->load());
    EXPECT_TRUE(f.sent().empty());
}

// Builds the statistics of one link. A missing loss or round-trip time leaves its field out, which
// differs from a measured zero: a loss of 0.0 is graded, no loss is not.
rtc::Stats link_report(std::optional<double> loss, std::optional<double> rtt, double pair_rtt = 0) {
    rtc::StatsEntry remote{"ri", "remote-inbound-rtp", {}};
    if (loss)
        remote.fields.emplace_back("fractionLost", *loss);
    if (rtt)
        remote.fields.emplace_back("roundTripTime", *rtt);
    rtc::Stats out{remote};
    // The pair's time is present even when it is 0, and 0 counts as not measured: a link with
    // nothing else gets no grade and leaves the target alone.
    out.push_back({"cp", "candidate-pair", {{"nominated", true}, {"currentRoundTripTime", pair_rtt}}});
    return out;
}

TEST(EngineQuality, GradesAndTargetsOfOneCheck) {
    // In these rows the worst link sets the step. With losses of 0.0 and 0.06 the second decides,
    // and 1,000,000 falls to 670,000.
    struct Case {
        std::vector<rtc::Stats> peers; // each connected
        std::uint32_t before;
        // One grade for each link that could be measured. A time of 0.3 s gives 1 and 0.5 s gives
        // 2; a loss of 0.06 gives 1 and 0.08 gives 2.
        std::vector<std::uint8_t> classes;
        // A good check adds a tenth, a bad one keeps 67 percent, and a loss of 0.03 holds the
        // value. The result stays within limits: 310,000 would fall to 207,700 but stops at
        // 300,000, and 2,400,000 would rise to 2,640,000 but stops at 2,500,000.
        std::uint32_t after;
    } cases[] = {
        {{}, 1'800'000, {}, 1'800'000},
        {{link_report(0.01, std::nullopt)}, 1'800'000, {0}, 1'980'000},
        {{link_report(0.03, 0.3)}, 1'800'000, {1}, 1'800'000},
        {{link_report(0.0, 0.45)}, 1'800'000, {1}, 1'206'000},
        {{link_report(0.0, std::nullopt), link_report(0.06, std::nullopt)}, 1'000'000, {0, 1}, 670'000},
        {{link_report(0.06, std::nullopt)}, 310'000, {1}, 300'000},
        {{link_report(0.0, std::nullopt)}, 2'400'000, {0}, 2'500'000},
        {{link_report(0.0, 0.5)}, 1'000'000, {2}, 670'000},
        {{link_report(0.0, 0.4)}, 1'000'000, {1}, 1'100'000},
        {{link_report(0.08, std::nullopt)}, 1'000'000, {2}, 670'000},
        {{link_report(std::nullopt, std::nullopt)}, 1'000'000, {}, 1'000'000},
        // The pair's round-trip time counts when no report gives one.
        {{link_report(std::nullopt, std::nullopt, 0.3)}, 1'000'000, {1}, 1'100'000},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        PeerFixture f;
        for (std::size_t i = 0; i < c.peers.size(); ++i) {
            // Ids start at 1 and connections at 0, so peer i + 1 owns conn(i).
            peer_task(i + 1, f.peers, f.ctx, false);
            // Sets state and statistics directly and calls no handler, so the engine learns of
            // them only when the check asks.
            f.conn(i)->set_state(rtc::State::Connected, c.peers[i]);
        }
        // A peer that is not connected is left out, whatever it measured.
        peer_task(99, f.peers, f.ctx, false);
        // Peer 99 was made last, so its index equals the number of the row's peers. Half the
        // packets lost and two seconds would spoil every row if it were counted.
        f.conn(c.peers.size())->set_state(rtc::State::Connecting, link_report(0.5, 2.0));
        std::atomic<std::uint32_t> target{c.before};
        quality_check(f.peers, f.ctx.events, target);
        auto events = f.events();
        // One event comes from each check, even when no peer is connected and its list is empty.
        ASSERT_EQ(events.size(), 1u);
        std::vector<std::uint8_t> classes;
        for (const auto& [id, grade] : std::get<event::Quality>(events[0]).peers)
            classes.push_back(grade);
        EXPECT_EQ(classes, c.classes) << c.before;
        EXPECT_EQ(target.load(), c.after) << c.before;
    }
}

TEST(EngineQuality, TheBitrateLineAndTheStatisticsLog) {
    PeerFixture f;
    peer_task(4, f.peers, f.ctx, false);
    // The loss of 6 percent makes the target fall, 1800 × 0.67 = 1206, and the time of 0.1234 s is
    // logged as whole milliseconds.
    auto stats = link_report(0.06, 0.1234);
    // The counters are added out of order on purpose: the line lists audio before video, and in
    // before out. With no entry for video sent, that part is left out.
    stats.push_back({"i", "inbound-rtp", {{"kind", "video"}, {"packetsReceived", 120.0}}});
    stats.push_back({"o", "outbound-rtp", {{"kind", "audio"}, {"packetsSent", 50.0}}});
    stats.push_back({"i2", "inbound-rtp", {{"kind", "audio"}, {"packetsReceived", 7.0}}});
    f.conn(0)->set_state(rtc::State::Connected, stats);
    call_log::take();
    std::atomic<std::uint32_t> target{1'800'000};
    quality_check(f.peers, f.ctx.events, target);
    stats_log(f.peers);
    auto lines = call_log::take();
    EXPECT_TRUE(call_log::has(lines, "call · bitrate 1800 → 1206 kbit/s (loss 6.0 %, rtt 123 ms)"));
    EXPECT_TRUE(call_log::has(lines, "call · peer 4 carries audio in 7, audio out 50, video in 120"));

    // A table outside the fixture, whose destructor closes only its own peers, so this test closes
    // the connection itself. Its statistics are empty, hence "carries nothing".
    PeerTable quiet;
    peer_task(6, quiet, f.ctx, false);
    stats_log(quiet);
    EXPECT_TRUE(call_log::has(call_log::take(), "call · peer 6 carries nothing"));
    for (auto& [id, e] : quiet)
        e.connection->close();
}

} // namespace
