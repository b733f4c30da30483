// Voice both ways against a real sound server: the voice thread's packets
// (decoded here with the library's own decoder) and a peer's voice track
// played on a speaker that PulseAudio's recorder listens to.
#include "sevo_app_call_testing/audio_world.hpp"
#include "test_peer/deadline.hpp"

#include "rtc/rtc.hpp"

#include <opus.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

namespace {

using namespace sevo_app::call;
using namespace sevo_app::call::media;
using namespace std::chrono_literals;
using audio_world::record_async;
using capture_testing::peak_frequency;
using capture_testing::SoundServer;

struct Sent {
    std::mutex mu;
    std::vector<std::vector<std::uint8_t>> packets;
    std::vector<std::chrono::microseconds> durations;
    std::size_t count() {
        std::lock_guard lock(mu);
        return packets.size();
    }
};

// The voice thread on its own thread, with a sink that keeps every packet.
struct VoiceRun {
    EventSender events = std::make_shared<EventChannel>();
    Flag call_over = std::make_shared<std::atomic<bool>>(false);
    Flag mic_off = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<Sent> sent = std::make_shared<Sent>();
    std::future<void> done;

    explicit VoiceRun(bool muted) {
        mic_off->store(muted);
        done = std::async(std::launch::async, [events = events, over = call_over, off = mic_off, sent = sent] {
            opus_thread(events, over, off, [sent](std::span<const std::uint8_t> p, std::chrono::microseconds d) {
                std::lock_guard lock(sent->mu);
                sent->packets.emplace_back(p.begin(), p.end());
                sent->durations.push_back(d);
                return true;
            });
        });
    }
    ~VoiceRun() {
        call_over->store(true);
        if (done.valid())
            done.wait();
    }
    std::vector<Event> drain() {
        std::vector<Event> out;
        while (auto e = events->try_recv())
            out.push_back(std::move(*e));
        return out;
    }
};

std::vector<std::int16_t> decode_all(const std::vector<std::vector<std::uint8_t>>& packets) {
    int code = 0;
    OpusDecoder* d = opus_decoder_create(48000, 1, &code);
    EXPECT_EQ(code, OPUS_OK);
    std::vector<std::int16_t> out;
    std::vector<std::int16_t> frame(5760);
    for (const auto& p : packets) {
        const int n = opus_decode(d, p.data(), opus_int32(p.size()), frame.data(), 5760, 0);
        EXPECT_GT(n, 0);
        if (n > 0)
            out.insert(out.end(), frame.begin(), frame.begin() + n);
    }
    opus_decoder_destroy(d);
    return out;
}

TEST(VoiceThread, SendsTheMicrophoneOrSilenceAndItsLevelEither) {
    AUDIO_WORLD(server);
    NOISE_SUPPRESSION.store(0);
    for (const bool muted : {false, true}) {
        VoiceRun run(muted);
        const auto until = test_peer::test_deadline();
        while (run.sent->count() < 50 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        run.call_over->store(true);
        ASSERT_EQ(run.done.wait_for(2s), std::future_status::ready);
        std::lock_guard lock(run.sent->mu);
        ASSERT_GE(run.sent->packets.size(), 50u) << "muted " << muted;
        for (const auto d : run.sent->durations)
            ASSERT_EQ(d, 20ms);
        for (const auto& p : run.sent->packets)
            ASSERT_LE(p.size(), 4000u);
        // The decoder settles within a few frames; past them the sound is
        // the microphone's 440 Hz, or nothing.
        const auto decoded = decode_all(run.sent->packets);
        const std::span tail(decoded.begin() + 960 * 10, decoded.end());
        if (muted) {
            EXPECT_LT(capture_testing::loudness(tail), 0.001);
        } else {
            EXPECT_NEAR(peak_frequency(tail, 48000).hz, 440, 4);
            EXPECT_GT(capture_testing::loudness(tail), 0.1);
        }
        std::size_t levels = 0;
        for (const auto& e : run.drain())
            if (const auto* l = std::get_if<event::Level>(&e)) {
                ++levels;
                EXPECT_EQ(l->peer, kLocalPeer);
                EXPECT_GT(l->level, 0.1f) << "the meter follows the microphone, muted or not";
            }
        EXPECT_GE(levels, run.sent->packets.size() / 5 - 1);
        EXPECT_LE(levels, run.sent->packets.size() / 5 + 1);
    }
}

// Nobody has said yet whether to suppress noise: the first block reads the
// device choice, and only "off" turns it off.
TEST(VoiceThread, ReadsNoiseSuppressionOnceFromTheDeviceChoice) {
    AUDIO_WORLD(server);
    for (const bool off : {true, false}) {
        sevo_app::ui::devices::DeviceChoice c;
        c.noise_off = off;
        c.save();
        NOISE_SUPPRESSION.store(255);
        VoiceRun run(false);
        const auto until = test_peer::test_deadline();
        while (run.sent->count() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        ASSERT_GE(run.sent->count(), 2u);
        EXPECT_EQ(NOISE_SUPPRESSION.load(), off ? 0 : 1);
    }
    NOISE_SUPPRESSION.store(0);
}

// An unplugged microphone gives way to the one that is left, and the user
// is told which; with none left the call says so and turns the microphone
// off, and the end of the call still ends the thread.
TEST(VoiceThread, AnUnpluggedMicrophoneGivesWayToTheOneLeftElseTheMicrophoneIsOff) {
    AUDIO_WORLD(server);
    NOISE_SUPPRESSION.store(0);
    choice_folder.choose("Mikrofon A", std::nullopt);
    // Mikrofon B is the one left once A goes.
    ASSERT_TRUE(SoundServer::unplug("c440"));
    VoiceRun run(false);
    std::vector<Event> events;
    auto wait_for = [&](auto found) {
        const auto until = test_peer::test_deadline();
        for (;;) {
            for (auto& e : run.drain())
                events.push_back(std::move(e));
            if (found() || std::chrono::steady_clock::now() > until)
                return found();
            std::this_thread::sleep_for(20ms);
        }
    };
    auto notices = [&] {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (const auto* n = std::get_if<event::Notice>(&e))
                out.push_back(n->text);
        return out;
    };
    ASSERT_TRUE(wait_for([&] { return run.sent->count() >= 5; }));

    ASSERT_TRUE(SoundServer::unplug("a440"));
    ASSERT_TRUE(wait_for([&] { return !notices().empty(); })) << "the loss is not told";
    EXPECT_EQ(notices()[0], "Mikrofon byl odpojen, hovor teď slyší Mikrofon B") << "the word said twice";
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const Event& e) {
        const auto* in_use = std::get_if<event::MicInUse>(&e);
        return in_use && in_use->name == "Mikrofon B";
    })) << "the call is not told which microphone it hears";
    const std::size_t after = run.sent->count();
    ASSERT_TRUE(wait_for([&] { return run.sent->count() >= after + 40; })) << "the call fell silent";
    {
        std::lock_guard lock(run.sent->mu);
        const std::vector<std::vector<std::uint8_t>> since(run.sent->packets.begin() + std::ptrdiff_t(after),
                                                           run.sent->packets.end());
        const auto decoded = decode_all(since);
        const std::span tail(decoded.begin() + 960 * 10, decoded.end());
        EXPECT_NEAR(peak_frequency(tail, 48000).hz, 880, 4) << "Mikrofon B is not what the call sends";
    }

    ASSERT_TRUE(SoundServer::unplug("b880"));
    ASSERT_TRUE(wait_for([&] {
        return std::any_of(events.begin(), events.end(),
                           [](const Event& e) { return std::holds_alternative<event::MicFailed>(e); });
    })) << "no microphone is left, and the call is not told";
    ASSERT_EQ(notices().size(), 2u);
    EXPECT_EQ(notices()[1], "Mikrofon byl odpojen a žádný jiný tu není");
    ASSERT_EQ(run.done.wait_for(300ms), std::future_status::timeout) << "the voice ends with the microphone";
    run.call_over->store(true);
    EXPECT_EQ(run.done.wait_for(1s), std::future_status::ready);
}

TEST(VoiceThread, AMicrophoneIsNamedWithoutSayingTheWordTwice) {
    const std::pair<const char*, const char*> cases[] = {
        {"Mikrofon A", "Mikrofon A"},
        {"MIKROFON", "MIKROFON"},
        {"USB Audio", "mikrofon USB Audio"},
        {"Mikrofonní pole", "mikrofon Mikrofonní pole"},
    };
    for (auto [name, said] : cases)
        EXPECT_EQ(named_mic(name), said) << name;
}

TEST(VoiceThread, NoMicrophoneIsANotice) {
    AUDIO_SERVER(speakers_only, audio_world::kSpeakerOnly);
    VoiceRun run(false);
    ASSERT_EQ(run.done.wait_for(5s), std::future_status::ready);
    const auto events = run.drain();
    ASSERT_EQ(events.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<event::Notice>(events[0]));
    EXPECT_EQ(std::get<event::Notice>(events[0]).text, "není žádný mikrofon");
    EXPECT_EQ(run.sent->count(), 0u);
}

// A peer's voice track: RTP packets around Opus frames, each handed out
// when its 20 ms are due, then the end.
class FakeVoiceTrack final : public rtc::RemoteTrack {
public:
    explicit FakeVoiceTrack(std::deque<std::vector<std::uint8_t>> packets) : packets_(std::move(packets)) {}
    rtc::Codec codec() const override { return rtc::Codec::Opus; }
    std::uint32_t ssrc() const override { return 0x5e0; }
    rtc::Read read(std::vector<std::uint8_t>& packet, std::chrono::milliseconds timeout) override {
        if (packets_.empty())
            return rtc::Read::Ended;
        const auto now = std::chrono::steady_clock::now();
        if (now + timeout < due_) {
            std::this_thread::sleep_for(timeout);
            return rtc::Read::Timeout;
        }
        std::this_thread::sleep_until(due_);
        due_ = std::max(due_, now) + 20ms;
        packet = std::move(packets_.front());
        packets_.pop_front();
        return rtc::Read::Got;
    }
    void request_keyframe() override {}

private:
    std::deque<std::vector<std::uint8_t>> packets_;
    std::chrono::steady_clock::time_point due_ = std::chrono::steady_clock::now();
};

// `seconds` of a tone as RTP packets; some carry contributing sources, an
// extension or padding, and some are no voice at all.
std::deque<std::vector<std::uint8_t>> voice_packets(double hz, double seconds) {
    int code = 0;
    OpusEncoder* e = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &code);
    EXPECT_EQ(code, OPUS_OK);
    std::deque<std::vector<std::uint8_t>> out;
    std::uint64_t n = 0;
    const auto count = std::size_t(seconds * 50);
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<std::int16_t> pcm(960);
        for (auto& s : pcm)
            s = std::int16_t(12000 * std::sin(2 * M_PI * hz * double(n++) / 48000));
        std::vector<std::uint8_t> opus(4000);
        const int len = opus_encode(e, pcm.data(), 960, opus.data(), 4000);
        EXPECT_GT(len, 0);
        opus.resize(std::size_t(len));
        const std::uint16_t seq = std::uint16_t(i);
        const std::uint32_t ts = std::uint32_t(i * 960);
        std::vector<std::uint8_t> p = {0x80, 111, std::uint8_t(seq >> 8), std::uint8_t(seq), std::uint8_t(ts >> 24),
                                       std::uint8_t(ts >> 16), std::uint8_t(ts >> 8), std::uint8_t(ts), 0, 0, 5, 0xe0};
        switch (i % 4) {
        case 1: // one contributing source
            p[0] |= 1;
            p.insert(p.end(), {1, 2, 3, 4});
            break;
        case 2: // a one-word header extension
            p[0] |= 0x10;
            p.insert(p.end(), {0xbe, 0xde, 0, 1, 0x10, 0xff, 0, 0});
            break;
        default:
            break;
        }
        p.insert(p.end(), opus.begin(), opus.end());
        if (i % 4 == 3) { // three bytes of padding
            p[0] |= 0x20;
            p.insert(p.end(), {0, 0, 3});
        }
        out.push_back(std::move(p));
        if (i % 10 == 5) {
            out.push_back({0x80, 111, 0}); // cut short
            out.push_back({0x40, 111, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}); // not RTP
        }
    }
    opus_encoder_destroy(e);
    return out;
}

TEST(DecodeVoice, PlaysAPeersVoiceOnTheSpeakerAndReportsItsLevel) {
    AUDIO_WORLD(server);
    auto events = std::make_shared<EventChannel>();
    auto heard = record_async("repro.monitor", 1.2);
    decode_voice(std::make_shared<FakeVoiceTrack>(voice_packets(440, 2.0)), events, 7);
    const auto got = heard.get();
    ASSERT_GT(got.size(), 48000u);
    EXPECT_NEAR(peak_frequency(got, 48000).hz, 440, 4);
    EXPECT_GT(capture_testing::loudness(got), 0.15);
    std::size_t levels = 0;
    while (auto e = events->try_recv()) {
        ASSERT_TRUE(std::holds_alternative<event::Level>(*e));
        const auto& l = std::get<event::Level>(*e);
        EXPECT_EQ(l.peer, 7u);
        EXPECT_GT(l.level, 0.2f);
        ++levels;
    }
    // A level per five voice packets; the broken ones count for nothing.
    EXPECT_EQ(levels, 20u);
}

// The user picks another speaker during the call: the voice moves there at
// its next packet.
TEST(DecodeVoice, FollowsASpeakerChange) {
    AUDIO_WORLD(server);
    auto events = std::make_shared<EventChannel>();
    auto decoding = std::async(std::launch::async, [events] {
        decode_voice(std::make_shared<FakeVoiceTrack>(voice_packets(660, 3.0)), events, 9);
    });
    // The level the decoder reports every five packets: the voice plays.
    auto next_level = [&] {
        return test_peer::eventually([&] {
            while (auto e = events->try_recv()) {
                EXPECT_FALSE(std::holds_alternative<event::Notice>(*e));
                if (std::holds_alternative<event::Level>(*e))
                    return true;
            }
            return false;
        }, test_peer::test_deadline(), 5ms);
    };
    ASSERT_TRUE(next_level()) << "the voice does not play";
    choice_folder.choose(std::nullopt, "Sluchátka");
    SPEAKER_GENERATION.fetch_add(1);
    // Packets decoded since the choice: the voice has moved.
    ASSERT_TRUE(next_level()) << "the voice stops at the choice";
    auto moved = record_async("sluch.monitor", 1.0);
    auto left = record_async("repro.monitor", 0.8);
    const auto there = moved.get();
    const auto here = left.get();
    decoding.wait();
    // The new output starts up within the recording, at another rate: its
    // first fragments smear the peak by a few hertz.
    EXPECT_NEAR(peak_frequency(there, 48000).hz, 660, 15);
    EXPECT_GT(capture_testing::loudness(there), 0.15);
    EXPECT_LT(capture_testing::loudness(here), 0.001) << "the old speaker fell silent";
    while (auto e = events->try_recv())
        EXPECT_FALSE(std::holds_alternative<event::Notice>(*e));
}

TEST(DecodeVoice, NoSpeakerIsANotice) {
    AUDIO_SERVER(mics_only, audio_world::kMicrophoneOnly);
    auto events = std::make_shared<EventChannel>();
    decode_voice(std::make_shared<FakeVoiceTrack>(voice_packets(440, 0.2)), events, 3);
    auto e = events->try_recv();
    ASSERT_TRUE(e);
    ASSERT_TRUE(std::holds_alternative<event::Notice>(*e));
    EXPECT_EQ(std::get<event::Notice>(*e).text, "není žádný výstup");
    EXPECT_FALSE(events->try_recv());
}

} // namespace

namespace {

// The voice thread's packets as a peer's voice track: each one wrapped in
// a fixed RTP header the moment it is sent, read by decode_voice as it
// would read the connection's.
class LoopTrack final : public rtc::RemoteTrack {
public:
    rtc::Codec codec() const override { return rtc::Codec::Opus; }
    std::uint32_t ssrc() const override { return 0x100b; }
    void request_keyframe() override {}
    void send(std::span<const std::uint8_t> opus) {
        std::vector<std::uint8_t> p = {0x80, 111, std::uint8_t(seq_ >> 8), std::uint8_t(seq_), 0, 0, 0, 0, 0, 0, 0x10,
                                       0x0b};
        ++seq_;
        p.insert(p.end(), opus.begin(), opus.end());
        std::lock_guard lock(mu_);
        packets_.push_back(std::move(p));
        cv_.notify_all();
    }
    void end() {
        std::lock_guard lock(mu_);
        ended_ = true;
        cv_.notify_all();
    }
    rtc::Read read(std::vector<std::uint8_t>& packet, std::chrono::milliseconds timeout) override {
        std::unique_lock lock(mu_);
        if (!cv_.wait_for(lock, timeout, [&] { return ended_ || !packets_.empty(); }))
            return rtc::Read::Timeout;
        if (packets_.empty())
            return rtc::Read::Ended;
        packet = std::move(packets_.front());
        packets_.pop_front();
        return rtc::Read::Got;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::vector<std::uint8_t>> packets_;
    bool ended_ = false;
    std::uint16_t seq_ = 0;
};

double decibels(const std::vector<std::int16_t>& samples) {
    return 20 * std::log10(std::max(capture_testing::loudness(samples), 1e-9));
}

} // namespace

// Mouth to ear through the whole voice road of a call but the network: the
// microphone's tone leaves the speaker as loud as it came in. (The noise
// suppressor, when on, takes a steady tone for noise and lowers it by some
// 19 dB; voice passes it, which call_latency_bench's level counters show.)
TEST(VoiceLoop, AToneArrivesAsLoudAsItsSource) {
    AUDIO_WORLD(server);
    NOISE_SUPPRESSION.store(0);
    auto track = std::make_shared<LoopTrack>();
    auto events = std::make_shared<EventChannel>();
    auto over = std::make_shared<std::atomic<bool>>(false);
    auto off = std::make_shared<std::atomic<bool>>(false);
    auto voice = std::async(std::launch::async, [=] {
        opus_thread(events, over, off, [track](std::span<const std::uint8_t> p, std::chrono::microseconds) {
            track->send(p);
            return true;
        });
    });
    auto ear = std::async(std::launch::async, [=] { decode_voice(track, events, 5); });
    // Past the decoder's first moments: it reports the tone's level.
    EXPECT_TRUE(test_peer::eventually([&] {
        while (auto e = events->try_recv())
            if (const auto* l = std::get_if<event::Level>(&*e); l && l->peer == 5 && l->level > 0)
                return true;
        return false;
    }, test_peer::test_deadline(), 5ms)) << "the decoder reports no level of the tone";
    auto source = record_async("feed_a.monitor", 1.0);
    auto played = record_async("repro.monitor", 1.0);
    const auto in = source.get();
    const auto out = played.get();
    over->store(true);
    voice.wait();
    track->end();
    ear.wait();
    ASSERT_GT(in.size(), 24000u);
    ASSERT_GT(out.size(), 24000u);
    EXPECT_NEAR(peak_frequency(out, 48000).hz, 440, 4);
    EXPECT_NEAR(decibels(out), decibels(in), 1.0);
}
