// What the stack refuses: candidates before a remote description, SDP and
// candidate lines that do not read, operations on a closed connection.
#include "peers.hpp"

#include "test_peer/support.hpp"

namespace {

using namespace rtc_test;

// Takes b through its states in order: no remote description, refused descriptions, an applied
// offer, closed. Peer a serves only as the source of a real offer, and the two never connect.
TEST(Refusals, CandidatesWaitForARemoteDescriptionAndMustRead) {
    test_peer::EnvGuard env{{"SEVO_ICE_LOOPBACK", "1"}};
    Peer a, b;
    a.add_tracks();
    b.add_tracks();
    // Used three times: refused here, taken once the offer is applied, refused again after close.
    // Only the connection's state differs, so that must decide the result.
    rtc::Candidate early{"candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host", "0", 0, std::nullopt};
    EXPECT_FALSE(b.pc->add_ice_candidate(early));
    EXPECT_FALSE(b.pc->create_answer());

    // The last text has the session lines but no media section. After each refusal b must still
    // report no remote description, so a failed attempt leaves nothing half applied.
    for (const char* sdp : {"", "hello", "v=0\r\n", "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"}) {
        SCOPED_TRACE(sdp);
        EXPECT_FALSE(b.pc->set_remote_description({rtc::SdpType::Offer, sdp}));
        EXPECT_FALSE(b.pc->has_remote_description());
    }
    auto offer = a.pc->create_offer();
    ASSERT_TRUE(offer) << offer.error();
    // The text is the one accepted on the next line, so the type alone causes the refusal.
    EXPECT_FALSE(b.pc->set_remote_description({rtc::SdpType::Unspecified, offer.value().sdp}));
    ASSERT_TRUE(b.pc->set_remote_description(offer.value()));
    EXPECT_TRUE(b.pc->has_remote_description());
    EXPECT_FALSE(b.pc->has_local_offer());

    auto at = offer.value().sdp.find("a=mid:");
    ASSERT_NE(at, std::string::npos);
    // Skips the six characters of "a=mid:" and stops before the line end: "a=mid:0" gives "0".
    std::string mid = offer.value().sdp.substr(at + 6, offer.value().sdp.find_first_of("\r\n", at) - at - 6);
    struct Case {
        rtc::Candidate candidate;
        bool taken;
    };
    // The accepted entries show that the "candidate:" prefix may be absent and that either the mid
    // or the index is enough to place a candidate. Of the refused ones, one has no port and
    // another names an unknown mid with no index to fall back on.
    const std::vector<Case> cases = {
        {early, true},
        {{"1 1 UDP 2015363327 127.0.0.1 40001 typ host", std::nullopt, 0, std::nullopt}, true},
        {{"candidate:1 1 UDP 2015363327 127.0.0.1 40002 typ host", mid, std::nullopt, std::nullopt}, true},
        {{"candidate:garbage", "0", 0, std::nullopt}, false},
        {{"candidate:1 1 UDP 2015363327 127.0.0.1 typ host", "0", 0, std::nullopt}, false},
        {{"candidate:1 1 UDP 2015363327 127.0.0.1 40003 typ host", "no-such-mid", std::nullopt, std::nullopt}, false},
        // The end of the peer's candidates.
        {{"", "0", 0, std::nullopt}, true},
        {{"candidate:", "0", 0, std::nullopt}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.candidate.candidate);
        EXPECT_EQ(static_cast<bool>(b.pc->add_ice_candidate(c.candidate)), c.taken);
    }
    // The same call failed at the start; it works now, and the refused candidates above have not
    // spoiled the applied offer.
    EXPECT_TRUE(b.pc->create_answer());

    b.pc->close();
    // Closing a second time must do no harm and leave the state Closed.
    b.pc->close();
    EXPECT_EQ(b.pc->state(), rtc::State::Closed);
    EXPECT_FALSE(b.pc->add_ice_candidate(early));
    EXPECT_FALSE(b.pc->create_offer());
    EXPECT_FALSE(b.pc->stats());
    EXPECT_FALSE(b.pc->add_track(rtc::LocalTrack::create(rtc::Codec::Opus)));
    // The sender was obtained before the close and outlives it here; its wait must report the end,
    // not just run out of time.
    EXPECT_EQ(b.video_sender->wait_keyframe_request(10ms), rtc::Read::Ended);
}

// A peer that numbers Opus and H.264 otherwise (109 and 100 here) is
// answered in its numbers, with NACK, PLI and the congestion feedback kept.
TEST(Negotiation, AnOfferInOtherPayloadTypesKeepsTheFeedback) {
    test_peer::EnvGuard env{{"SEVO_ICE_LOOPBACK", "1"}};
    Peer a, b;
    a.add_tracks();
    b.add_tracks();
    auto offer = a.pc->create_offer();
    ASSERT_TRUE(offer);
    // Rewrites only the lines that carry payload types, so the same digits elsewhere in the SDP
    // stay as they are. With it "a=rtpmap:111" becomes "a=rtpmap:109".
    auto renumber = [](std::string text) {
        std::string out;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find('\n', at);
            // The line end stays with its line, so the pieces join up to the same text; a last
            // line without one runs to the end.
            end = end == std::string::npos ? text.size() : end + 1;
            std::string line = text.substr(at, end - at);
            if (line.starts_with("m=") || line.starts_with("a=rtpmap") || line.starts_with("a=rtcp-fb") ||
                line.starts_with("a=fmtp"))
                for (auto [from, to] : {std::pair{"111", "109"}, std::pair{"102", "100"}})
                    for (std::size_t p = 0; (p = line.find(from, p)) != std::string::npos;)
                        line.replace(p, 3, to);
            out += line;
            at = end;
        }
        return out;
    };
    rtc::Description other{rtc::SdpType::Offer, renumber(offer.value().sdp)};
    // Fails if the offer held none of the expected numbers, as the rest would then prove nothing
    // about renumbering.
    ASSERT_NE(other.sdp, offer.value().sdp);
    ASSERT_TRUE(b.pc->set_remote_description(other));
    auto answer = b.pc->create_answer();
    ASSERT_TRUE(answer) << answer.error();
    const std::string& sdp = answer.value().sdp;
    // The carriage return after "nack" matters: without it "nack pli" would match too, and a
    // missing plain NACK line would go unnoticed.
    for (const char* line : {"m=audio 9 ", "a=rtpmap:109 OPUS/48000/2", "a=rtcp-fb:109 transport-cc", "m=video 9 ",
                             "a=rtpmap:100 H264/90000", "a=rtcp-fb:100 nack\r", "a=rtcp-fb:100 nack pli",
                             "a=rtcp-fb:100 transport-cc", "transport-wide-cc-extensions"})
        EXPECT_NE(sdp.find(line), std::string::npos) << line << "\n" << sdp;
}

// The Peer constructor has already installed its own handlers. They are replaced before the local
// description is set, so whatever gathering then reports must reach the new ones alone.
TEST(Handlers, ReplacedHandlersAreNotCalledAgain) {
    test_peer::EnvGuard env{{"SEVO_ICE_LOOPBACK", "1"}};
    Peer a;
    a.add_tracks();
    std::mutex m;
    std::condition_variable cv;
    int candidates = 0;
    bool gathered = false;
    rtc::PeerConnection::Handlers h;
    h.on_candidate = [&](std::optional<rtc::Candidate> c) {
        std::lock_guard lock(m);
        if (c)
            ++candidates;
        else
            gathered = true;
        cv.notify_all();
    };
    a.pc->set_handlers(std::move(h));
    auto offer = a.pc->create_offer();
    ASSERT_TRUE(offer);
    ASSERT_TRUE(a.pc->set_local_description(offer.value()));
    std::unique_lock lock(m);
    // Waits for the empty candidate that ends gathering, so the count is final when it is read;
    // the lock is held again once the wait returns.
    ASSERT_TRUE(cv.wait_for(lock, 20s, [&] { return gathered; }));
    EXPECT_GT(candidates, 0);
    // The replaced handlers would write these fields under this mutex, so it is taken to read
    // them.
    std::lock_guard first(a.m);
    EXPECT_TRUE(a.all_candidates.empty());
    EXPECT_FALSE(a.gathered);
}

TEST(Refusals, AClosedTrackTakesNoSamples) {
    auto track = rtc::LocalTrack::create(rtc::Codec::Opus);
    std::vector<std::uint8_t> packet(40, 1);
    // No connection is needed for a track to take samples; this success shows that the later
    // refusal comes from the close and not from the packet.
    EXPECT_TRUE(track->write_sample(packet, 20ms));
    track->close();
    EXPECT_FALSE(track->write_sample(packet, 20ms));
}

} // namespace
