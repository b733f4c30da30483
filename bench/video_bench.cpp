// The call's pictures against the media framework's own pipelines on the
// same input, in the same run:
// - 720p MJPEG camera frames to H.264 at 1.8 Mbit/s (JPEG to I420 as the
//   camera thread takes it, encoded) against `jpegdec ! videoconvert ! openh264enc`;
// - a recorded 720p RTP stream to BGRA pictures (the whole peer road:
//   depacketizing, decoding, conversion) against
//   `rtpstreamdepay ! rtph264depay ! h264parse ! openh264dec ! videoconvert`
//   (the parser only puts the depayloader's output into the form the
//   decoder element takes).
// Each benchmark reports its frames per second (items_per_second); the framework's runs are whole
// processes, so they carry its start-up too.
#include "child_process.hpp"
#include "scratch_dir.hpp"

#include "rtc/rtc.hpp"
#include "sevo_app/call/h264.hpp"
#include "sevo_app/call/video.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>

namespace {

using namespace sevo_app::call;
using namespace sevo_app::call::media;

constexpr unsigned kFrames = 150;

// A benchmark that cannot measure says why before it stops.
[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "video_bench: %s\n", why.c_str());
    std::abort();
}

struct Inputs {
    ScratchDir scratch{"sevo-video-bench"};
    std::filesystem::path mjpeg = scratch.dir / "bars.mjpeg";
    std::filesystem::path rtp = scratch.dir / "bars.rtp";
    std::vector<std::string> jpegs;
    std::vector<std::vector<std::uint8_t>> packets;

    Inputs() {
        const std::string src = "gst-launch-1.0 -q videotestsrc pattern=smpte num-buffers=" + std::to_string(kFrames) +
                                " ! video/x-raw,format=";
        const std::string geometry = ",width=1280,height=720,framerate=30/1";
        if (std::system((src + "RGB" + geometry + " ! jpegenc quality=85 ! filesink location=" + mjpeg.string()).c_str()) != 0 ||
            std::system((src + "I420" + geometry + " ! openh264enc bitrate=1800000 ! rtph264pay mtu=1200 "
                         "config-interval=-1 ! rtpstreampay ! filesink location=" + rtp.string() + " 2>/dev/null")
                            .c_str()) != 0)
            fail("gst-launch-1.0 could not make the test streams (videotestsrc, jpegenc, openh264enc, rtph264pay)");
        const std::string all = whole_file(mjpeg);
        // The JPEG pictures back to back, each ending at its end marker
        // (the encoder's pictures carry no thumbnails).
        for (std::size_t at = 0; at < all.size();) {
            const auto end = all.find("\xFF\xD9", at);
            if (end == std::string::npos) break;
            jpegs.push_back(all.substr(at, end + 2 - at));
            at = end + 2;
        }
        const std::string stream = whole_file(rtp);
        for (std::size_t at = 0; at + 2 <= stream.size();) {
            const std::size_t n = std::size_t(std::uint8_t(stream[at])) << 8 | std::uint8_t(stream[at + 1]);
            packets.emplace_back(stream.begin() + std::ptrdiff_t(at + 2), stream.begin() + std::ptrdiff_t(at + 2 + n));
            at += 2 + n;
        }
    }
};

Inputs& inputs() {
    static Inputs in;
    return in;
}

void report(benchmark::State& state, double seconds, std::size_t frames) {
    state.SetIterationTime(seconds);
    state.SetItemsProcessed(state.items_processed() + std::int64_t(frames));
}

void BM_Mjpeg720pToH264(benchmark::State& state) {
    auto& in = inputs();
    for (auto _ : state) {
        const auto start = bench_child::Clock::now();
        auto encoder = H264Encoder::create(1280, 720, 1800000);
        std::size_t bytes = 0;
        for (const auto& jpeg : in.jpegs) {
            auto frame = camera_i420({reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()}, 1280, 720,
                                     Pixels::Mjpeg);
            if (!frame) fail("a camera picture did not decode");
            auto unit = (*encoder)->encode(*frame);
            bytes += unit ? unit->size() : 0;
        }
        benchmark::DoNotOptimize(bytes);
        report(state, std::chrono::duration<double>(bench_child::Clock::now() - start).count(), in.jpegs.size());
    }
}
BENCHMARK(BM_Mjpeg720pToH264)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GstMjpeg720pToH264(benchmark::State& state) {
    auto& in = inputs();
    for (auto _ : state) {
        const auto r = bench_child::run({"gst-launch-1.0", "-q", "filesrc", "location=" + in.mjpeg.string(), "!",
                                         "jpegparse", "!", "jpegdec", "!", "videoconvert", "!",
                                         "video/x-raw,format=I420", "!", "openh264enc", "bitrate=1800000",
                                         "gop-size=60", "!", "fakesink"});
        if (!r.ok) fail("the framework's MJPEG to H.264 pipeline failed");
        report(state, r.seconds, in.jpegs.size());
    }
}
BENCHMARK(BM_GstMjpeg720pToH264)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The recorded stream as a peer's track delivers it.
class Recorded final : public rtc::RemoteTrack {
public:
    explicit Recorded(const std::vector<std::vector<std::uint8_t>>& packets) : packets_(packets) {}
    rtc::Codec codec() const override { return rtc::Codec::H264; }
    std::uint32_t ssrc() const override { return 1; }
    rtc::Read read(std::vector<std::uint8_t>& packet, std::chrono::milliseconds) override {
        if (next_ == packets_.size()) return rtc::Read::Ended;
        packet = packets_[next_++];
        return rtc::Read::Got;
    }
    void request_keyframe() override {}

private:
    const std::vector<std::vector<std::uint8_t>>& packets_;
    std::size_t next_ = 0;
};

void BM_Rtp720pToBgra(benchmark::State& state) {
    auto& in = inputs();
    for (auto _ : state) {
        auto events = std::make_shared<EventChannel>();
        // Every picture made is counted as it is sent: a picture the user
        // interface has not taken yet is replaced by the next one (it shows
        // the newest), so what the user interface takes may be fewer.
        std::atomic<std::size_t> made{0};
        events->set_waker([&made] { made.fetch_add(1, std::memory_order_relaxed); });
        // The user interface's side, taking the pictures as they come.
        std::atomic<bool> done{false};
        std::size_t pictures = 0;
        std::thread ui([&] {
            while (!done.load() || !events->closed()) {
                while (auto e = events->try_recv()) pictures += std::holds_alternative<event::Frame>(*e);
                if (done.load()) break;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            while (auto e = events->try_recv()) pictures += std::holds_alternative<event::Frame>(*e);
        });
        const auto start = bench_child::Clock::now();
        decode_video(std::make_shared<Recorded>(in.packets), events, 1);
        const double seconds = std::chrono::duration<double>(bench_child::Clock::now() - start).count();
        done.store(true);
        ui.join();
        benchmark::DoNotOptimize(pictures);
        if (made.load() != kFrames)
            fail("the road made " + std::to_string(made.load()) + " of " + std::to_string(kFrames) + " pictures");
        report(state, seconds, made.load());
    }
}
BENCHMARK(BM_Rtp720pToBgra)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GstRtp720pToBgra(benchmark::State& state) {
    auto& in = inputs();
    for (auto _ : state) {
        const auto r = bench_child::run(
            {"gst-launch-1.0", "-q", "filesrc", "location=" + in.rtp.string(), "!",
             "application/x-rtp-stream,media=video,clock-rate=90000,encoding-name=H264,payload=96", "!",
             "rtpstreamdepay", "!", "rtph264depay", "!", "h264parse", "!", "openh264dec", "!", "videoconvert", "!",
             "video/x-raw,format=BGRA", "!", "fakesink"});
        if (!r.ok) fail("the framework's RTP to BGRA pipeline failed");
        report(state, r.seconds, kFrames);
    }
}
BENCHMARK(BM_GstRtp720pToBgra)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
