// Pasting a 6000 x 4000 PNG of about 2 MB: what the UI thread spends on it
// (copying the bytes, reading the header, handing the job to a worker, taking
// the result back) against the decoding that runs on a worker meanwhile.
#include "gui/headless.hpp"
#include "gui/img.hpp"

#include <benchmark/benchmark.h>
#include "large_png.hpp"

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

using namespace gui;

namespace {

using bench_png::large_png;

const DecodeOptions kDrawn{kMaxImagePixels, Size{800, 600}};

// The UI thread's share: the paste's copy of the bytes, the header, the
// hand-over, and later the finished picture taken in. The decoding itself
// is waited for outside the measured time.
void BM_PasteLargePngUiThread(benchmark::State &state) {
    const std::string &png = large_png();
    TestApp t;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto picture = decode_image(t.app(), std::string(png), kDrawn);
        auto handed = std::chrono::steady_clock::now() - start;
        // The worker's result arrives as posted work; running it is UI time too.
        while (t.app().dispatcher()->pending() == false &&
               picture->state() == PendingImage::State::Decoding)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto taking = std::chrono::steady_clock::now();
        t.run_until_parked();
        auto taken = std::chrono::steady_clock::now() - taking;
        if (!picture->ready())
            state.SkipWithError("the picture was not decoded");
        state.SetIterationTime(std::chrono::duration<double>(handed + taken).count());
    }
    state.counters["png_MB"] = double(png.size()) / 1e6;
}
BENCHMARK(BM_PasteLargePngUiThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// The worker's share, for comparison: decoding to the drawn size.
void BM_DecodeLargePngOnWorker(benchmark::State &state) {
    const std::string &png = large_png();
    for (auto _ : state)
        benchmark::DoNotOptimize(decode_image(png, kDrawn));
}
BENCHMARK(BM_DecodeLargePngOnWorker)->Unit(benchmark::kMillisecond)->Iterations(3);

// A fetched picture at the 512 KiB body cap: a 4500 x 3000 shading, which
// packs to just under the cap, decoded whole as a person photo or a team
// picture is (no box to fit). This is what the UI thread would spend on it
// if the reply were decoded there.
const std::string &capped_png() {
    static const std::string png = bench_png::png_of(bench_png::shaded_surface(4500, 3000));
    return png;
}

void BM_DecodeFetchedPictureAtTheCap(benchmark::State &state) {
    const std::string &png = capped_png();
    if (png.size() > 524'288)
        state.SkipWithError("the picture is over the body cap");
    for (auto _ : state)
        benchmark::DoNotOptimize(decode_image(png, DecodeOptions{kMaxImagePixels, std::nullopt}));
    state.counters["png_KiB"] = double(png.size()) / 1024.0;
}
BENCHMARK(BM_DecodeFetchedPictureAtTheCap)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
