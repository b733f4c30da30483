// Mouth to ear on loopback: the time from the capture callback that hands
// over a burst of a voice-like sound after silence to the playback callback
// that is given it, through the whole voice road of a call: the voice thread (with and
// without noise suppression), Opus, a local track on one real connection,
// the other real connection on 127.0.0.1, its remote track, decode_voice
// and the call output. A private sound server gives the devices: the
// microphone is the monitor of a null sink that the benchmark itself plays
// the bursts into, the speaker a null sink. Each burst's delay is one
// iteration's time; the median and the 90th percentile come as counters,
// with the medians up to the voice thread's packet and up to its arrival
// from the other connection (both heard by decoding the packets on the way,
// a twentieth of a millisecond each). The level of each burst at the
// microphone and at the speaker comes too, with what the road takes of it.
#include "scratch_dir.hpp"
#include "core_base/env.hpp"

#include "capture/sound.hpp"
#include "capture_testing/sound_server.hpp"
#include "rtc/rtc.hpp"
#include "sevo_app/call/media.hpp"

#include <benchmark/benchmark.h>
#include <opus.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace media = sevo_app::call::media;

// The speaker as a stereo card at 48 kHz, the microphone mono.
constexpr const char* kDevices =
    "load-module module-null-sink sink_name=ear rate=48000 channels=2 "
    "sink_properties=device.description=Reproduktory\n"
    "load-module module-null-sink sink_name=mouth rate=48000 channels=1\n"
    "load-module module-remap-source source_name=mic master=mouth.monitor channels=1 "
    "source_properties=device.description=Mikrofon\n"
    "set-default-source mic\n"
    "set-default-sink ear\n";

constexpr float kThreshold = 0.1f;
constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kBurst = kRate / 10;  // 100 ms of a voice-like sound at half scale
constexpr std::size_t kQuiet = kRate / 10;  // what re-arms a detector
constexpr int kWarmUp = 5;                  // bursts before the timed ones
constexpr auto kLost = 1s;                  // a burst not heard by then is lost

// The first sample above the threshold after a tenth of a second below it,
// on one stream's thread, as the moment of that stream's callback.
// Beside it, the loudest 20 ms (root mean square, full scale 1) since the
// last reset: the burst's level at that point of the road.
struct Detector {
    std::size_t quiet = 0;
    std::atomic<std::int64_t> at{0}; // steady clock nanoseconds, 0 none yet
    double window = 0;               // the sum of squares of the window so far
    std::size_t in_window = 0;
    std::atomic<float> loudest{0};

    void reset() {
        at.store(0);
        loudest.store(0);
    }

    void look(std::span<const float> samples, std::uint16_t channels) {
        const std::size_t step = channels ? channels : 1;
        for (std::size_t i = 0; i < samples.size(); i += step) {
            bool loud = false;
            window += double(samples[i]) * samples[i];
            if (++in_window == kRate / 50) {
                const auto level = float(std::sqrt(window / double(in_window)));
                if (level > loudest.load(std::memory_order_relaxed))
                    loudest.store(level, std::memory_order_relaxed);
                window = 0;
                in_window = 0;
            }
            for (std::size_t k = i; k < std::min(i + step, samples.size()); ++k)
                loud = loud || std::abs(samples[k]) > kThreshold;
            if (!loud) {
                ++quiet;
                continue;
            }
            if (quiet >= kQuiet && at.load(std::memory_order_relaxed) == 0)
                at.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
            quiet = 0;
        }
    }
};

Detector captured; // the microphone stream of the voice thread
Detector sent;     // the voice thread's packets, decoded
Detector arrived;  // the remote track's packets, decoded
Detector played;   // the call output's stream

// Decodes the packets that pass a point of the road for a detector.
class Listener {
public:
    explicit Listener(Detector& d) : detector_(d) {
        int code = 0;
        decoder_ = opus_decoder_create(kRate, 1, &code);
    }
    ~Listener() { opus_decoder_destroy(decoder_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    void hear(std::span<const std::uint8_t> opus) {
        std::vector<float> pcm(5760);
        const int n = opus_decode_float(decoder_, opus.data(), opus_int32(opus.size()), pcm.data(), 5760, 0);
        if (n > 0)
            detector_.look(std::span(pcm).first(std::size_t(n)), 1);
    }

private:
    Detector& detector_;
    OpusDecoder* decoder_ = nullptr;
};

// The remote track as decode_voice reads it, each packet heard on its way.
class HeardTrack final : public rtc::RemoteTrack {
public:
    explicit HeardTrack(std::shared_ptr<rtc::RemoteTrack> track) : track_(std::move(track)) {}
    rtc::Codec codec() const override { return track_->codec(); }
    std::uint32_t ssrc() const override { return track_->ssrc(); }
    void request_keyframe() override { track_->request_keyframe(); }
    rtc::Read read(std::vector<std::uint8_t>& packet, std::chrono::milliseconds timeout) override {
        const auto got = track_->read(packet, timeout);
        // Past the fixed header, the contributing sources and an extension.
        if (got == rtc::Read::Got && packet.size() > 12) {
            std::size_t at = 12 + 4 * std::size_t(packet[0] & 0x0f);
            if ((packet[0] & 0x10) && at + 4 <= packet.size())
                at += 4 + 4 * (std::size_t(packet[at + 2]) << 8 | packet[at + 3]);
            if (at < packet.size())
                listener_.hear(std::span(packet).subspan(at));
        }
        return got;
    }

private:
    std::shared_ptr<rtc::RemoteTrack> track_;
    Listener listener_{arrived};
};

void watch(const capture::StreamData& d) {
    if (d.recording && d.id == "mic")
        captured.look(d.samples, d.channels);
    else if (!d.recording && d.id == "ear")
        played.look(d.samples, d.channels);
}

// One end of the call: a connection with its voice track, and what its
// handlers saw.
struct Member {
    std::shared_ptr<rtc::PeerConnection> pc;
    std::shared_ptr<rtc::LocalTrack> voice = rtc::LocalTrack::create(rtc::Codec::Opus);
    std::mutex m;
    std::condition_variable cv;
    std::vector<rtc::Candidate> candidates; // not yet handed over
    std::shared_ptr<rtc::RemoteTrack> track;
    rtc::State state = rtc::State::New;

    Member() {
        auto made = rtc::PeerConnection::create({});
        if (!made)
            return;
        pc = *made;
        rtc::PeerConnection::Handlers h;
        h.on_candidate = [this](std::optional<rtc::Candidate> c) {
            std::lock_guard lock(m);
            if (c)
                candidates.push_back(std::move(*c));
        };
        h.on_state = [this](rtc::State s) {
            std::lock_guard lock(m);
            state = s;
            cv.notify_all();
        };
        h.on_track = [this](std::shared_ptr<rtc::RemoteTrack> t) {
            std::lock_guard lock(m);
            if (t->codec() == rtc::Codec::Opus)
                track = std::move(t);
            cv.notify_all();
        };
        pc->set_handlers(std::move(h));
        if (!pc->add_track(voice))
            pc.reset();
    }
    std::vector<rtc::Candidate> take() {
        std::lock_guard lock(m);
        return std::exchange(candidates, {});
    }
};

// Offer, answer and candidates until the connections are up; false when
// they are not within 20 s.
bool connect(Member& a, Member& b) {
    auto offer = a.pc->create_offer();
    if (!offer || !a.pc->set_local_description(*offer) || !b.pc->set_remote_description(*offer))
        return false;
    auto answer = b.pc->create_answer();
    if (!answer || !b.pc->set_local_description(*answer) || !a.pc->set_remote_description(*answer))
        return false;
    const auto until = Clock::now() + 20s;
    while (Clock::now() < until) {
        for (auto [from, to] : {std::pair{&a, &b}, std::pair{&b, &a}})
            for (auto& c : from->take())
                (void)to->pc->add_ice_candidate(c);
        if (a.pc->state() == rtc::State::Connected && b.pc->state() == rtc::State::Connected)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// The bench's own mouth: silence, and a burst whenever one is asked for.
struct Mouth {
    std::atomic<bool> fire{false};
    std::size_t left = 0; // of the burst under way, on the stream's thread
    std::size_t phase = 0;
    double pitch = 150;

    void fill(std::span<float> out, std::uint16_t channels) {
        const std::size_t step = channels ? channels : 1;
        for (std::size_t i = 0; i < out.size(); i += step) {
            if (left == 0 && fire.exchange(false)) {
                left = kBurst;
                phase = 0;
                // Each burst at another pitch, so that the noise suppressor
                // takes none of them for the room's noise.
                pitch = pitch >= 250 ? 150 : pitch + 13;
            }
            float v = 0.0f;
            if (left > 0) {
                // Its first ten harmonics, the loudest first.
                const double t = double(phase++) / kRate;
                double sum = 0;
                for (int h = 1; h <= 10; ++h)
                    sum += std::cos(2 * M_PI * pitch * h * t) / h;
                v = float(0.5 * sum / 2.93);
                --left;
            }
            std::fill(out.begin() + std::ptrdiff_t(i), out.begin() + std::ptrdiff_t(std::min(i + step, out.size())), v);
        }
    }
};

// One burst through the road: when it was written to the local track,
// read from the remote one and played, in milliseconds from its capture;
// nothing when it was lost.
struct Burst {
    double sent = 0;
    double arrived = 0;
    double played = 0;
    double level_in = 0;  // dB full scale, at the microphone
    double level_out = 0; // at the speaker
};

double dbfs(float level) { return 20 * std::log10(std::max(double(level), 1e-9)); }

std::optional<Burst> one_burst(Mouth& mouth) {
    for (auto* d : {&captured, &sent, &arrived, &played})
        d->reset();
    mouth.fire.store(true);
    const auto until = Clock::now() + kLost;
    while (Clock::now() < until && played.at.load(std::memory_order_acquire) == 0)
        std::this_thread::sleep_for(1ms);
    // Room for the tail of the burst and the decoder's ringing to die away.
    std::this_thread::sleep_for(300ms);
    const auto from = captured.at.load(std::memory_order_acquire);
    auto since = [from](const Detector& d) { return double(d.at.load(std::memory_order_acquire) - from) / 1e6; };
    if (from == 0 || played.at.load() <= from)
        return std::nullopt;
    return Burst{since(sent), since(arrived), since(played), dbfs(captured.loudest.load()),
                 dbfs(played.loudest.load())};
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

void BM_MouthToEar(benchmark::State& state) {
    if (!capture_testing::SoundServer::available()) {
        state.SkipWithError("pulseaudio is not installed (scripts/setup installs it)");
        return;
    }
    core_base::env::set("SEVO_ICE_LOOPBACK", "1");
    ScratchDir config("sevo-latency-bench");
    core_base::env::set("XDG_CONFIG_HOME", config.dir);
    core_base::env::unset("APPDATA");
    capture_testing::SoundServer server(kDevices);
    if (!server.up()) {
        state.SkipWithError("the sound server did not start");
        return;
    }
    media::NOISE_SUPPRESSION.store(state.range(0) ? 1 : 0);

    Mouth mouth;
    auto mouth_stream = capture::play(
        "mouth", {kRate, 1}, [&mouth](std::span<float> out, std::uint16_t ch) { mouth.fill(out, ch); }, nullptr);
    if (!mouth_stream) {
        state.SkipWithError(("the mouth: " + mouth_stream.error()).c_str());
        return;
    }
    // A null sink that nobody listens to renders two seconds at a time, and
    // a stream joining it waits for that round to end; one listening from
    // the start keeps it at a small latency, as a sound card runs.
    auto listening = capture::record("ear.monitor", {kRate, 2}, [](std::span<const float>, std::uint16_t) {}, nullptr);
    if (!listening) {
        state.SkipWithError(("the ear: " + listening.error()).c_str());
        return;
    }
    Member a, b;
    if (!a.pc || !b.pc || !connect(a, b)) {
        state.SkipWithError("the connections did not come up");
        return;
    }
    capture::watch_streams(&watch);

    auto events = std::make_shared<sevo_app::call::EventChannel>();
    auto over = std::make_shared<std::atomic<bool>>(false);
    auto muted = std::make_shared<std::atomic<bool>>(false);
    std::thread voice([&] {
        Listener listener(sent);
        media::opus_thread(events, over, muted, [&, track = a.voice](std::span<const std::uint8_t> p, auto d) {
            const bool written = track->write_sample(p, d);
            listener.hear(p);
            return written;
        });
    });
    std::shared_ptr<rtc::RemoteTrack> track;
    {
        std::unique_lock lock(b.m);
        b.cv.wait_for(lock, 10s, [&] { return b.track != nullptr; });
        if (b.track)
            track = std::make_shared<HeardTrack>(b.track);
    }
    std::thread ear;
    if (track)
        ear = std::thread([&] { media::decode_voice(track, events, 1); });

    std::vector<double> ms, sent_ms, arrived_ms, level_in, level_out, drop;
    std::int64_t lost = 0;
    if (!track) {
        state.SkipWithError("no voice arrived");
    } else {
        for (int i = 0; i < kWarmUp; ++i)
            (void)one_burst(mouth);
        for (auto _ : state) {
            const auto burst = one_burst(mouth);
            while (events->try_recv()) {
            }
            if (!burst) {
                ++lost;
                state.SetIterationTime(std::chrono::duration<double>(kLost).count());
                continue;
            }
            ms.push_back(burst->played);
            sent_ms.push_back(burst->sent);
            arrived_ms.push_back(burst->arrived);
            level_in.push_back(burst->level_in);
            level_out.push_back(burst->level_out);
            drop.push_back(burst->level_in - burst->level_out);
            state.SetIterationTime(burst->played / 1000.0);
        }
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p90_ms"] = percentile(ms, 0.9);
    // Where the time goes: the medians up to the voice thread's packet and
    // up to its arrival at decode_voice.
    state.counters["sent_ms"] = percentile(sent_ms, 0.5);
    state.counters["arrived_ms"] = percentile(arrived_ms, 0.5);
    state.counters["lost"] = double(lost);
    // The voice's level at the microphone and at the speaker (dB full
    // scale) and what the road takes of it.
    state.counters["level_in_db"] = percentile(level_in, 0.5);
    state.counters["level_out_db"] = percentile(level_out, 0.5);
    state.counters["level_drop_db"] = percentile(drop, 0.5);
    state.SetLabel("goal: level_drop_db within 1 dB");

    capture::watch_streams(nullptr);
    over->store(true);
    voice.join();
    a.pc->close();
    b.pc->close();
    if (ear.joinable())
        ear.join();
    (*mouth_stream)->stop();
    (*listening)->stop();
}

} // namespace

// 60 bursts each, noise suppression off and on.
BENCHMARK(BM_MouthToEar)->ArgName("suppression")->Arg(0)->Arg(1)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
