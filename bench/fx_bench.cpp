// The camera and microphone effects.
//
// - Noise suppression: `Denoiser::clean` on the microphone's 20 ms blocks
//   (960 samples) against the suppressor's own two 10 ms calls on the same
//   samples, timed in turns on one thread; goal: at most 1.05 × the direct
//   calls.
// - The portrait blur on a 1280 × 720 frame with the embedded model, run the
//   way the camera thread runs it (the model on every second frame); goal:
//   within one 30 fps frame (33 ms) on one core. The model's run and the
//   blur with a ready mask are timed apart too.
#include "sevo_fx/background.hpp"
#include "sevo_fx/denoise.hpp"

#include <benchmark/benchmark.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace sevo_fx::background;

constexpr int RATE = 48000;

// Speech-like input: a tone in bursts over white noise.
std::vector<std::int16_t> microphone(std::size_t n) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1200.0);
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double tone = (i / 9600) % 2 == 0 ? 6000 * std::sin(2 * std::numbers::pi * 220 * double(i) / RATE) : 0;
        s[i] = std::int16_t(std::lround(std::clamp(tone + noise(random), -32768.0, 32767.0)));
    }
    return s;
}

void BM_DenoiserCleanAgainstDirectCalls(benchmark::State& state) {
    constexpr std::size_t BLOCK = 960, FRAME = 480, BLOCKS = 500;
    const auto input = microphone(BLOCK * BLOCKS);

    sevo_fx::denoise::Denoiser denoiser;
    std::unique_ptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessing::Create());
    apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kHigh);
    apm->noise_suppression()->Enable(true);
    const webrtc::StreamConfig mono(RATE, 1);
    std::vector<float> direct_input(input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        direct_input[i] = float(input[i]) / 32768.0f;

    std::vector<std::int16_t> block(BLOCK);
    std::vector<float> frames(BLOCK);
    double clean_s = 0, direct_s = 0;
    auto clean = [&](std::size_t offset) {
        std::copy_n(input.begin() + std::ptrdiff_t(offset), BLOCK, block.begin());
        const auto t0 = Clock::now();
        denoiser.clean(block);
        clean_s += std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(block.data());
    };
    auto direct = [&](std::size_t offset) {
        std::copy_n(direct_input.begin() + std::ptrdiff_t(offset), BLOCK, frames.begin());
        const auto t0 = Clock::now();
        for (std::size_t f = 0; f < BLOCK; f += FRAME) {
            float* channel = frames.data() + f;
            apm->ProcessStream(&channel, mono, mono, &channel);
        }
        direct_s += std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(frames.data());
    };
    std::size_t at = 0;
    for (auto _ : state) {
        // One block each way, in turns and in alternating order, so that
        // both see the same machine and neither always finds the other's
        // data in the caches.
        const std::size_t offset = (at % BLOCKS) * BLOCK;
        if (at++ % 2 == 0) {
            clean(offset);
            direct(offset);
        } else {
            direct(offset);
            clean(offset);
        }
    }
    const double n = double(state.iterations());
    state.counters["clean_us"] = clean_s / n * 1e6;
    state.counters["direct_us"] = direct_s / n * 1e6;
    state.counters["ratio"] = clean_s / direct_s;
    state.SetLabel("goal: ratio <= 1.05");
}
BENCHMARK(BM_DenoiserCleanAgainstDirectCalls)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A 1280 × 720 picture with a person-like shape: the astronaut is not
// needed for timing, only a frame that gives the mask both regions.
std::vector<std::uint8_t> camera_frame(unsigned w, unsigned h) {
    std::vector<std::uint8_t> f(std::size_t(w) * h * 3);
    std::mt19937 random(3);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const float dx = (float(x) - float(w) / 2) / (float(w) / 5), dy = (float(y) - float(h) * 0.45f) / (float(h) / 3);
            const bool inside = dx * dx + dy * dy < 1 || (y > h * 2 / 3 && std::abs(dx) < 2);
            std::uint8_t* p = &f[(std::size_t(y) * w + x) * 3];
            p[0] = std::uint8_t(inside ? 200 : 60 + random() % 40);
            p[1] = std::uint8_t(inside ? 150 : 90 + random() % 40);
            p[2] = std::uint8_t(inside ? 120 : 140 + random() % 40);
        }
    return f;
}

const Model& loaded_model() {
    static const Model model = [] {
        auto m = Model::load();
        if (!m)
            std::abort();
        return *m;
    }();
    return model;
}

// Each iteration blurs a fresh copy of the same camera frame.
void time_portrait_blur(benchmark::State& state, Background& bg, const std::optional<Model>& model,
                        const std::vector<std::uint8_t>& source, unsigned w, unsigned h) {
    auto frame = source;
    for (auto _ : state) {
        state.PauseTiming();
        frame = source;
        state.ResumeTiming();
        bg.apply(Effect::blur(BlurKind::Portrait), model, frame, w, h);
        benchmark::DoNotOptimize(frame.data());
    }
}

void BM_PortraitBlur720p(benchmark::State& state) {
    const unsigned w = 1280, h = 720;
    Background bg;
    time_portrait_blur(state, bg, loaded_model(), camera_frame(w, h), w, h);
    state.SetLabel("model on every second frame; goal < 33 ms");
}
BENCHMARK(BM_PortraitBlur720p)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PersonMask720p(benchmark::State& state) {
    const unsigned w = 1280, h = 720;
    const auto frame = camera_frame(w, h);
    const Model& model = loaded_model();
    for (auto _ : state) {
        auto mask = model.mask(frame, w, h);
        benchmark::DoNotOptimize(mask);
    }
}
BENCHMARK(BM_PersonMask720p)->Unit(benchmark::kMillisecond);

void BM_PortraitBlurWithReadyMask720p(benchmark::State& state) {
    const unsigned w = 1280, h = 720;
    const auto source = camera_frame(w, h);
    const auto mask = loaded_model().mask(source, w, h);
    const std::optional<Model> fixed =
        Model::from_function([m = *mask](std::span<const std::uint8_t>, unsigned, unsigned) {
            return Model::MaskResult(m);
        });
    Background bg;
    time_portrait_blur(state, bg, fixed, source, w, h);
    state.SetLabel("blur and compositing only (half the frames also smooth a mask)");
}
BENCHMARK(BM_PortraitBlurWithReadyMask720p)->Unit(benchmark::kMillisecond);

} // namespace
