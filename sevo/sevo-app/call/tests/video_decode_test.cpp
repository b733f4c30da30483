// A peer's camera: RTP made from the encoder's own access units, through a
// remote track the test feeds, back to pictures.
#include "sevo_app_call_testing/video_support.hpp"
#include "test_peer/rows.hpp"

#include "sevo_app/call/h264.hpp"

namespace {

using namespace video_test;
using namespace std::chrono_literals;

// Colour bars as the camera thread would give them.
I420 bars_frame(const fs::path& dir, unsigned w, unsigned h) {
    // One frame of YUY2, two bytes a pixel. The string must stay alive through the next call,
    // which only looks at its bytes through a span.
    const std::string raw = test_peer::read_file(gst_frames(dir, "smpte", "YUY2", w, h, 1, false));
    auto rgb = camera_rgb({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()}, w, h, Pixels::Yuyv);
    EXPECT_TRUE(rgb.ok());
    return rgb_to_i420(*rgb);
}

// One encoder takes the whole run, so the units depend on each other: the first is the key frame,
// and later ones refer back to what came before.
std::vector<std::vector<std::uint8_t>> encode(const I420& frame, int count, std::uint32_t bitrate = 1800000) {
    auto encoder = H264Encoder::create(frame.width, frame.height, bitrate);
    EXPECT_TRUE(encoder.ok());
    std::vector<std::vector<std::uint8_t>> out;
    for (int i = 0; i < count; ++i) {
        auto unit = (*encoder)->encode(frame);
        EXPECT_TRUE(unit.ok());
        // The encoder may answer with an empty unit, which is left out. The result can thus be
        // shorter than count, and tests that index into it check its size first.
        if (!unit->empty()) out.push_back(std::move(*unit));
    }
    return out;
}

std::vector<event::Frame> frames_of(std::vector<Event> events) {
    std::vector<event::Frame> out;
    for (auto& e : events)
        if (auto* f = std::get_if<event::Frame>(&e)) out.push_back(std::move(*f));
    return out;
}

// Runs decode_video on the packets until the track has given them all.
std::vector<event::Frame> decode_all(FakeTrack& track, const std::vector<std::vector<std::uint8_t>>& packets,
                                     EventChannel& events, std::uint64_t peer = 7) {
    // The packets are queued and the track ended before decoding starts, so decode_video can run
    // on the test's own thread and return once the queue is empty.
    for (auto& p : packets) track.push(p);
    track.end();
    // The channel keeps only the newest waiting picture of a peer. The collector has to be in
    // place before decoding; otherwise a run of ten frames would leave just the last one to look
    // at.
    KeepAll kept(events);
    // The track and the channel belong to the test. The deleters do nothing, so these pointers do
    // not free objects that live on the stack.
    decode_video(std::shared_ptr<rtc::RemoteTrack>(&track, [](auto*) {}),
                 std::shared_ptr<EventChannel>(&events, [](auto*) {}), peer);
    return frames_of(kept.drain());
}

TEST(DecodeVideo, ShowsThePeersBars) {
    test_peer::TempDir dir("sevo-video");
    const auto frame = bars_frame(dir.path(), 640, 360);
    // One counter serves all the units, so the packets form a single run without gaps, and the
    // decoder has no cause to ask for a key frame.
    std::uint16_t seq = 40000;
    std::vector<std::vector<std::uint8_t>> packets;
    bool fragmented = false;
    for (auto& unit : encode(frame, 10))
        for (auto& p : packetize(unit, seq)) {
            // Byte 12 is the first after the fixed RTP header. Its low five bits are the NAL type,
            // and 28 is FU-A, a fragment. It must be read before the packet is moved away.
            fragmented = fragmented || (p[12] & 0x1F) == 28;
            packets.push_back(std::move(p));
        }
    ASSERT_TRUE(fragmented) << "the key frame goes in fragments";
    FakeTrack track;
    EventChannel events;
    const auto frames = decode_all(track, packets, events);
    ASSERT_EQ(frames.size(), 10u);
    for (auto& f : frames) {
        EXPECT_EQ(f.peer, 7u);
        EXPECT_EQ(f.width, 640u);
        EXPECT_EQ(f.height, 360u);
        ASSERT_EQ(f.bgra.size(), 640u * 360 * 4);
    }
    // H.264 loses detail, so the last picture is compared bar by bar and not byte by byte.
    expect_bars(bgra_bars(frames.back()), reference_bars(dir.path(), 640, 360));
    EXPECT_EQ(track.requests(), 0);
}

TEST(DecodeVideo, AsksForAKeyFrameAtMostTwiceASecondWhenPacketsGoMissing) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> sequence;
        int requests;
    };
    // A loss is a small step forward in the sequence numbers: from 11 to 15 packets 12, 13 and 14
    // are missing, and from 65535 to 1 packet 0 is. A repeat or an older number is no loss, and a
    // step of 1000 counts as a new start. Since the packets are all queued beforehand, the second
    // gap follows the first at once and falls within the same half second.
    const Case cases[] = {
        {"three lost", {10, 11, 15}, 1},
        {"a second gap soon after", {10, 11, 15, 16, 20}, 1},
        {"across the wrap", {65535, 1}, 1},
        {"a repeat", {5, 5, 6}, 0},
        {"an older packet", {100, 99, 100}, 0},
        {"a far jump", {100, 1100}, 0},
    };
    // A slice of a picture that is no key frame, with no parameter sets sent before it, so no
    // picture can come of it. The rows that expect 0 show that this alone makes no request.
    const std::uint8_t slice[] = {0x41, 0x9A, 0x00, 0x11};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        std::vector<std::vector<std::uint8_t>> packets;
        for (auto s : c.sequence) packets.push_back(rtp(s, true, slice));
        FakeTrack track;
        EventChannel events;
        decode_all(track, packets, events);
        EXPECT_EQ(track.requests(), c.requests) << c.name;
    }
}

// Bits of a parameter set written by hand.
class BitWriter {
public:
    // Writes the low n bits of v, the highest of them first.
    void u(int n, std::uint32_t v) {
        for (int i = n - 1; i >= 0; --i) bit((v >> i) & 1);
    }
    // Exp-Golomb code: v + 1 in binary, preceded by one zero fewer than it has digits. For v = 3,
    // x is 4, or 100 in binary, so len is 2 and the bits written are 00100; for v = 0 it is a
    // single 1.
    void ue(std::uint32_t v) {
        const std::uint64_t x = std::uint64_t(v) + 1;
        int len = 0;
        while ((x >> len) > 1) ++len;
        u(len, 0);
        u(len + 1, std::uint32_t(x));
    }
    std::vector<std::uint8_t> finish() {
        // A set ends with a one bit and then zeros up to the next whole byte, so the reader can
        // find where the data stop.
        bit(1);
        while (n_ % 8) bit(0);
        return bytes_;
    }

private:
    void bit(std::uint32_t b) {
        // A new byte is started on each eighth bit and filled from its top bit down.
        if (n_ % 8 == 0) bytes_.push_back(0);
        bytes_.back() |= std::uint8_t(b << (7 - n_ % 8));
        ++n_;
    }
    std::vector<std::uint8_t> bytes_;
    // Counts bits, not bytes.
    std::size_t n_ = 0;
};

// A baseline parameter set for a picture of `mbs_w` × `mbs_h` macroblocks.
std::vector<std::uint8_t> sps(std::uint32_t mbs_w, std::uint32_t mbs_h) {
    BitWriter b;
    // Profile 66 is baseline; the 51 below is level 5.1.
    b.u(8, 66);
    b.u(8, 0);
    b.u(8, 51);
    b.ue(0);          // id
    b.ue(0);          // frame numbers
    b.ue(2);          // picture order type 2
    b.ue(1);          // reference frames
    b.u(1, 0);
    // The format stores the sides less one, in macroblocks of 16 pixels: 250 is written as 249 and
    // means 4000 pixels.
    b.ue(mbs_w - 1);
    b.ue(mbs_h - 1);
    b.u(1, 1);        // frames only
    b.u(1, 1);
    b.u(1, 0);        // no cropping
    b.u(1, 0);        // no usability information
    auto body = b.finish();
    // The NAL header, type 7 for a sequence parameter set. The start code is not part of the
    // result; the caller puts it in front.
    body.insert(body.begin(), 0x67);
    return body;
}

TEST(DecodeVideo, DropsPicturesTooLargeToShowAndTakesTheNextThatFit) {
    test_peer::TempDir dir("sevo-video");
    auto units = encode(bars_frame(dir.path(), 64, 48), 2);
    ASSERT_EQ(units.size(), 2u);
    // The key frame with its parameter set swapped for one of 4000 × 4000.
    std::vector<std::uint8_t> huge;
    for (auto& nal : nal_units(units[0])) {
        // Type 7 is the parameter set that states the size. The other NAL units of the key frame
        // go in as they are.
        const auto& body = (nal[0] & 0x1F) == 7 ? sps(250, 250) : nal;
        huge.insert(huge.end(), {0, 0, 0, 1});
        huge.insert(huge.end(), body.begin(), body.end());
    }
    // Makes sure that the hand-written set really reads as 4000 × 4000; otherwise the frame could
    // be dropped for being broken and not for its size.
    const auto stated = sps_picture_size(huge);
    ASSERT_TRUE(stated.has_value());
    EXPECT_EQ(stated->width, 4000u);
    EXPECT_EQ(stated->height, 4000u);

    std::uint16_t seq = 1;
    std::vector<std::vector<std::uint8_t>> packets;
    // The second unit is sent twice: after the dropped picture it has nothing to refer to, after
    // the real key frame it has. Four units go in and two pictures come out.
    for (const auto* unit : {&huge, &units[1], &units[0], &units[1]})
        for (auto& p : packetize(*unit, seq)) packets.push_back(std::move(p));
    FakeTrack track;
    EventChannel events;
    const auto frames = decode_all(track, packets, events);
    // Neither the large picture nor the frame that refers to it is shown;
    // the real key frame and its follower are.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].width, 64u);
}

TEST(SpsPictureSize, ReadsTheEncodersCroppedSizes) {
    // H.264 codes whole blocks of 16 × 16 pixels. 64 × 48 fits them, but 1278 × 718 is coded as
    // 1280 × 720 and 350 × 202 as 352 × 208, so the true size comes out only if the cropping is
    // taken off.
    for (auto [w, h] : {std::pair{64u, 48u}, {1278u, 718u}, {350u, 202u}}) {
        I420 f{std::vector<std::uint8_t>(std::size_t(w) * h * 3 / 2, 128), w, h};
        auto units = encode(f, 1);
        ASSERT_EQ(units.size(), 1u);
        const auto size = sps_picture_size(units[0]);
        ASSERT_TRUE(size.has_value()) << w;
        EXPECT_EQ(size->width, w);
        EXPECT_EQ(size->height, h);
    }
    // The limit holds for the sides, in either orientation, and not just for the area: 2200 × 2200
    // has fewer pixels than 3840 × 2160 and is still refused.
    EXPECT_TRUE(peer_size_ok(3840, 2160));
    EXPECT_TRUE(peer_size_ok(2160, 3840));
    EXPECT_FALSE(peer_size_ok(3841, 2160));
    EXPECT_FALSE(peer_size_ok(2200, 2200));
}

using Bytes = std::vector<std::uint8_t>;
// The start code that stands before each NAL unit in the rebuilt stream.
const Bytes kStart = {0, 0, 0, 1};

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A fragment carries the NAL header in two halves. 0x7C has the upper three bits and type 28; 0x85
// has the start flag and type 5. Together they give (0x7C & 0xE0) | 5 = 0x65, written once after
// the start code; 0x05 and 0x45 then add only their data. In a STAP-A, two bytes of length precede
// each unit, and a length past the end stops the reading but keeps the units before it.
TEST(H264Depacketizer, RebuildsNalUnitsFromEachPacketForm) {
    struct Case {
        const char* name;
        std::vector<Bytes> payloads;
        Bytes unit;
    };
    const Case cases[] = {
        {"single", {{0x65, 1, 2}}, cat({kStart, {0x65, 1, 2}})},
        {"FU-A start, middle, end", {{0x7C, 0x85, 1}, {0x7C, 0x05, 2}, {0x7C, 0x45, 3}},
         cat({kStart, {0x65, 1, 2, 3}})},
        {"FU-A without its start", {{0x7C, 0x05, 2}, {0x7C, 0x45, 3}}, {2, 3}},
        {"STAP-A of two", {{0x18, 0, 2, 0x67, 9, 0, 1, 0x68}}, cat({kStart, {0x67, 9}, kStart, {0x68}})},
        {"STAP-A running past its end", {{0x18, 0, 1, 0x67, 0, 9, 0x68}}, cat({kStart, {0x67}})},
        {"STAP-A too short", {{0x18, 0}}, {}},
        {"empty", {{}}, {}},
        {"short FU-A as a single unit", {{0x7C, 0x85}}, cat({kStart, {0x7C, 0x85}})},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        H264Depacketizer d;
        for (auto& p : c.payloads) d.add(p);
        EXPECT_EQ(d.take(), c.unit) << c.name;
        // Taking the unit empties the buffer, so the next one starts afresh.
        EXPECT_EQ(d.size(), 0u);
    }
    // An access unit that never ends is dropped once past the limit.
    H264Depacketizer d;
    const Bytes big(60000, 0x41);
    for (int i = 0; i < 10; ++i) d.add(big);
    // The buffer may pass the limit by one payload and its start code, which is the room allowed
    // here. Ten payloads make 600000 bytes, so the second check shows that something was dropped.
    EXPECT_LE(d.size(), H264Depacketizer::kLimit + big.size() + 4);
    EXPECT_LT(d.size(), 10 * big.size());
}

TEST(ParseRtp, SkipsContributorsExtensionsAndPadding) {
    // Two CSRCs, a one-word extension, two bytes of padding.
    const Bytes p = {0xB2, 0xE0, 0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                     0xBE, 0xDE, 0, 1, 9, 9, 9, 9, 0x65, 0x77, 0, 2};
    // 0xB2 is version 2 with the padding and extension flags and two contributors. The payload
    // starts at 12 + 8 + 4 + 4 = 28, and the last byte, 2, counts itself among the padding, which
    // leaves 0x65 and 0x77.
    const auto v = parse_rtp(p);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->sequence, 0x1234);
    EXPECT_TRUE(v->marker);
    EXPECT_EQ(Bytes(v->payload.begin(), v->payload.end()), (Bytes{0x65, 0x77}));
    // The fixed header has 12 bytes, so 11 are refused. In the next packet the last byte claims 40
    // bytes of padding out of 14 in the whole packet.
    EXPECT_FALSE(parse_rtp(Bytes(11, 0x80)).has_value());
    EXPECT_FALSE(parse_rtp(Bytes{0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40}).has_value()) << "padding past the start";
}

} // namespace
