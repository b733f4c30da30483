// Two real connections in one process, negotiated through the interface and
// joined on 127.0.0.1.
#include "peers.hpp"

#include "test_peer/support.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <thread>

namespace {

using namespace rtc_test;

// Writes to a local track from a thread of its own at the track's pace.
class Writer {
public:
    Writer(std::shared_ptr<rtc::LocalTrack> track, std::chrono::microseconds every,
           std::function<std::vector<std::uint8_t>(unsigned)> make)
        : thread_([this, track, every, make] {
              // Paced by a clock, as a device would be, not by the sleeps.
              auto next = std::chrono::steady_clock::now();
              for (unsigned n = 0; !stop_; ++n) {
                  track->write_sample(make(n), every);
                  next += every;
                  std::this_thread::sleep_until(next);
              }
          }) {}
    ~Writer() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// An Opus-looking packet (a 20 ms CELT frame's TOC byte) that carries its number.
std::vector<std::uint8_t> opus_packet(unsigned n) {
    std::vector<std::uint8_t> p = {0xfc, static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                                   static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    for (unsigned i = 0; i < 60; ++i)
        p.push_back(static_cast<std::uint8_t>(n * 7 + i));
    return p;
}

// The number of the opus_packet() an RTP packet carries whole, if it does.
std::optional<unsigned> written_number(const Rtp& rtp) {
    const auto& p = rtp.payload;
    if (p.size() < 5)
        return std::nullopt;
    unsigned n = static_cast<unsigned>(p[1]) << 24 | p[2] << 16 | p[3] << 8 | p[4];
    if (p != opus_packet(n))
        return std::nullopt;
    return n;
}

const rtc::StatsEntry* find_entry(const rtc::Stats& s, std::string_view type, std::string_view id = {}) {
    for (const auto& e : s)
        if (e.type == type && (id.empty() || e.id == id))
            return &e;
    return nullptr;
}

// Writes the committed key frame to a video track at 30 pictures a second.
Writer keyframes(const std::shared_ptr<rtc::LocalTrack>& video) {
    return Writer(video, 33333us, [au = keyframe()](unsigned) { return au; });
}

// Reads `to`'s video track until the NAL units of one access unit that
// keyframes() writes on `from` came back out of its packets.
bool sees_pictures(Peer& from, Peer& to, std::shared_ptr<rtc::RemoteTrack>& seen) {
    auto expected = nal_units(keyframe());
    EXPECT_GE(expected.size(), 3u);
    if (!pump(from, to, [&] { return (seen = to.track(rtc::Codec::H264)) != nullptr; })) {
        ADD_FAILURE() << "no video track arrived";
        return false;
    }
    std::vector<std::uint8_t> packet;
    std::map<std::uint32_t, std::vector<std::vector<std::uint8_t>>> units;
    for (int i = 0; i < 2000; ++i) {
        if (seen->read(packet, 1s) != rtc::Read::Got)
            continue;
        auto r = read_rtp(packet);
        if (!r) {
            ADD_FAILURE() << "a packet that is not RTP";
            return false;
        }
        depacketize(r->payload, units[r->timestamp]);
        if (!r->marker)
            continue;
        auto got = std::move(units[r->timestamp]);
        units.erase(r->timestamp);
        // The payloader may put the parameter sets in front once more.
        std::vector<std::vector<std::uint8_t>> unique;
        for (auto& nal : got)
            if (unique.empty() || unique.back() != nal)
                unique.push_back(std::move(nal));
        if (unique.size() > expected.size())
            unique.erase(unique.begin(), unique.end() - static_cast<long>(expected.size()));
        if (unique == expected)
            return true;
    }
    return false;
}

class Loopback : public ::testing::Test {
protected:
    void SetUp() override {
        a.add_tracks();
        b.add_tracks();
        negotiate(a, b);
        connected = pump(a, b, [&] {
            return a.pc->state() == rtc::State::Connected && b.pc->state() == rtc::State::Connected;
        });
    }

    test_peer::EnvGuard env{{"SEVO_ICE_LOOPBACK", "1"}};
    Peer a;
    Peer b;
    bool connected = false;
};

TEST_F(Loopback, ConnectsAndCarriesVoiceAndPicturesAndKeyframeRequests) {
    ASSERT_TRUE(connected);
    {
        std::lock_guard lock(a.m);
        EXPECT_NE(std::find(a.states.begin(), a.states.end(), rtc::State::Connected), a.states.end());
        ASSERT_FALSE(a.all_candidates.empty());
        for (const auto& c : a.all_candidates) {
            EXPECT_TRUE(c.candidate.starts_with("candidate:")) << c.candidate;
            EXPECT_NE(c.candidate.find(" 127.0.0.1 "), std::string::npos) << c.candidate;
            EXPECT_TRUE(c.sdp_mid.has_value());
        }
    }

    // Voice: the payload bytes arrive as they were written.
    Writer voice(a.audio, 20ms, opus_packet);
    std::shared_ptr<rtc::RemoteTrack> heard;
    ASSERT_TRUE(pump(a, b, [&] { return (heard = b.track(rtc::Codec::Opus)) != nullptr; }));
    std::vector<std::uint8_t> packet;
    std::optional<Rtp> rtp;
    for (int i = 0; i < 50 && !rtp; ++i)
        if (heard->read(packet, 1s) == rtc::Read::Got)
            rtp = read_rtp(packet);
    ASSERT_TRUE(rtp);
    EXPECT_TRUE(written_number(*rtp));
    EXPECT_EQ(rtp->ssrc, heard->ssrc());
    // The transport-wide sequence number travels as header extension 1.
    EXPECT_TRUE(std::any_of(rtp->extensions.begin(), rtp->extensions.end(), [](auto& e) { return e.first == 1; }));

    // Pictures: one access unit's NAL units come back out of its packets.
    Writer picture = keyframes(a.video);
    std::shared_ptr<rtc::RemoteTrack> seen;
    EXPECT_TRUE(sees_pictures(a, b, seen));

    // B's key-frame request reaches A's video sender.
    while (a.video_sender->wait_keyframe_request(0ms) == rtc::Read::Got) {
    }
    bool asked = false;
    for (int i = 0; i < 10 && !asked; ++i) {
        seen->request_keyframe();
        asked = a.video_sender->wait_keyframe_request(1s) == rtc::Read::Got;
    }
    EXPECT_TRUE(asked);
    EXPECT_NE(a.audio_sender->wait_keyframe_request(10ms), rtc::Read::Ended);

    // Statistics: the nominated pair joins two host candidates, and the
    // peer's receiver reports come back.
    bool reported = false;
    rtc::Stats stats;
    auto until = std::chrono::steady_clock::now() + 20s;
    while (!reported && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(500ms);
        auto s = a.pc->stats();
        ASSERT_TRUE(s) << s.error();
        stats = s.value();
        reported = find_entry(stats, "remote-inbound-rtp") != nullptr;
    }
    ASSERT_TRUE(reported);
    const rtc::StatsEntry* pair = nullptr;
    for (const auto& e : stats)
        if (e.type == "candidate-pair" && e.flag("nominated") && *e.flag("nominated"))
            pair = &e;
    ASSERT_NE(pair, nullptr);
    ASSERT_NE(pair->text("localCandidateId"), nullptr);
    ASSERT_NE(pair->text("remoteCandidateId"), nullptr);
    const auto* local = find_entry(stats, "local-candidate", *pair->text("localCandidateId"));
    const auto* remote = find_entry(stats, "remote-candidate", *pair->text("remoteCandidateId"));
    ASSERT_NE(local, nullptr);
    ASSERT_NE(remote, nullptr);
    ASSERT_NE(local->text("candidateType"), nullptr);
    EXPECT_EQ(*local->text("candidateType"), "Host");
    EXPECT_EQ(*remote->text("candidateType"), "Host");
    const auto* ri = find_entry(stats, "remote-inbound-rtp");
    EXPECT_NE(ri->number("fractionLost"), nullptr);
    bool kinds[2] = {false, false};
    for (const auto& e : stats)
        if (e.type == "outbound-rtp" && e.text("kind"))
            kinds[*e.text("kind") == "video"] = true;
    EXPECT_TRUE(kinds[0] && kinds[1]);

    // Closing ends the reads of the remote tracks, and nothing is reported after.
    b.pc->close();
    EXPECT_EQ(b.pc->state(), rtc::State::Closed);
    std::size_t reports;
    {
        std::lock_guard lock(b.m);
        reports = b.states.size();
    }
    // What had arrived is still read first.
    for (auto& track : {heard, seen}) {
        rtc::Read last = rtc::Read::Got;
        for (int i = 0; i < 5000 && last == rtc::Read::Got; ++i)
            last = track->read(packet, 1s);
        EXPECT_EQ(last, rtc::Read::Ended);
    }
    EXPECT_EQ(b.video_sender->wait_keyframe_request(1s), rtc::Read::Ended);
    // The span over which no state may be reported after the end.
    std::this_thread::sleep_for(200ms);
    std::lock_guard lock(b.m);
    EXPECT_EQ(b.states.size(), reports);
}

TEST_F(Loopback, TheAnsweringSidesPicturesReachTheOfferingSide) {
    ASSERT_TRUE(connected);
    Writer picture = keyframes(b.video);
    std::shared_ptr<rtc::RemoteTrack> seen;
    EXPECT_TRUE(sees_pictures(b, a, seen));
    // And its key-frame requests reach the answerer's video sender.
    ASSERT_TRUE(seen);
    bool asked = false;
    for (int i = 0; i < 10 && !asked; ++i) {
        seen->request_keyframe();
        asked = b.video_sender->wait_keyframe_request(1s) == rtc::Read::Got;
    }
    EXPECT_TRUE(asked);
}

} // namespace

namespace {

// Waits for the track of `peer` and reads until a whole written packet came.
bool hears(Peer& peer) {
    std::vector<std::uint8_t> packet;
    auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
        auto track = peer.track(rtc::Codec::Opus);
        if (!track) {
            std::this_thread::sleep_for(20ms);
            continue;
        }
        if (track->read(packet, 1s) != rtc::Read::Got)
            continue;
        if (auto rtp = read_rtp(packet); rtp && written_number(*rtp))
            return true;
    }
    return false;
}

TEST(FanOut, OneTrackFeedsEveryConnectionItWasAddedTo) {
    test_peer::EnvGuard env{{"SEVO_ICE_LOOPBACK", "1"}};
    auto shared = rtc::LocalTrack::create(rtc::Codec::Opus);
    Peer a1, a2, b1, b2;
    a1.audio = shared;
    a2.audio = shared;
    for (Peer* p : {&a1, &a2, &b1, &b2})
        p->add_tracks();
    negotiate(a1, b1);
    negotiate(a2, b2);
    auto both = [](Peer& x, Peer& y) {
        return x.pc->state() == rtc::State::Connected && y.pc->state() == rtc::State::Connected;
    };
    ASSERT_TRUE(pump(a1, b1, [&] { return both(a1, b1); }));
    ASSERT_TRUE(pump(a2, b2, [&] { return both(a2, b2); }));
    Writer voice(shared, 20ms, opus_packet);
    EXPECT_TRUE(hears(b1));
    EXPECT_TRUE(hears(b2));
    // One connection closed, the other goes on.
    a1.pc->close();
    std::vector<std::uint8_t> packet;
    auto track = b2.track(rtc::Codec::Opus);
    ASSERT_TRUE(track);
    for (int i = 0; i < 100; ++i)
        (void)track->read(packet, 0ms);
    EXPECT_TRUE(hears(b2));
}

} // namespace

namespace {

// A picture written less often than its duration says (an encoder that
// skips the frames of a picture that does not move): every packet still
// arrives, none is taken for a late one by the peer's jitter buffer.
TEST_F(Loopback, PicturesWrittenSeldomArriveWhole) {
    ASSERT_TRUE(connected);
    std::shared_ptr<rtc::RemoteTrack> seen;
    {
        Writer picture = keyframes(b.video);
        ASSERT_TRUE(sees_pictures(b, a, seen));
    }
    ASSERT_TRUE(seen);
    std::vector<std::uint8_t> packet;
    while (seen->read(packet, 200ms) == rtc::Read::Got) {
    }
    // Now one picture every 150 ms, each said to last 33 ms.
    std::atomic<bool> stop{false};
    std::thread seldom([&, au = keyframe()] {
        while (!stop) {
            b.video->write_sample(au, 33333us);
            std::this_thread::sleep_for(150ms);
        }
    });
    std::optional<std::uint16_t> last;
    std::size_t got = 0, missing = 0;
    const auto end = std::chrono::steady_clock::now() + 6s;
    while (std::chrono::steady_clock::now() < end) {
        if (seen->read(packet, 500ms) != rtc::Read::Got)
            continue;
        const auto r = read_rtp(packet);
        if (!r)
            continue;
        ++got;
        if (last) {
            const std::uint16_t gap = std::uint16_t(r->seq - *last);
            if (gap >= 2 && gap < 1000)
                missing += gap - 1u;
        }
        last = r->seq;
    }
    stop = true;
    seldom.join();
    EXPECT_GT(got, 100u);
    EXPECT_EQ(missing, 0u) << "of " << got << " packets";
}

} // namespace
