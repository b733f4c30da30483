// Framing a photo: loading a 6000 × 4000 camera JPEG for the photo dialog
// against the command-line thumbnailer in the same run, and preparing the
// upload of a 1600 × 1200 picture against the imaging library's own crop,
// Lanczos resize and JPEG save. The loader's peak is the most the C++ heap
// held at once while it ran (the JPEG codec's own working memory, a few
// hundred kilobytes, comes on top); the full-size RGBA is what a decode
// without the reduced scale would hold for the pixels alone.
#include "sevo_app/ui/photo/photo.hpp"

#include "gui/img.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "child_process.hpp"
#include "scratch_dir.hpp"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>

namespace {

std::atomic<std::size_t> g_live{0}, g_peak{0};

void note(std::size_t bytes) {
    const std::size_t now = g_live.fetch_add(bytes) + bytes;
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

} // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    note(malloc_usable_size(p));
    return p;
}
void operator delete(void* p) noexcept {
    if (p)
        g_live.fetch_sub(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

namespace photo = sevo_app::ui::photo;
namespace fs = std::filesystem;

const std::string kTools = SEVO_SOURCE_DIR "/bench/photo_tools.py";

struct Fixture {
    ScratchDir dir{"sevo-photo-bench"};
    fs::path big = dir.dir / "camera.jpg";
    Fixture() {
        auto made =
            bench_child::run({"/usr/bin/python3", kTools, "make", big.string(), "6000", "4000"});
        if (!made.ok)
            std::abort();
    }
};

const Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_LoadPhoto6000x4000(benchmark::State& state) {
    const auto& f = fixture();
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = g_live.load();
        g_peak = before;
        auto out = photo::load_photo({1, 1}, f.big);
        peak = std::max(peak, g_peak.load() - before);
        if (!std::holds_alternative<photo::Photo>(out))
            state.SkipWithError("the photo did not load");
        benchmark::DoNotOptimize(out);
    }
    state.counters["peak_MiB"] = double(peak) / (1 << 20);
    state.counters["full_rgba_MiB"] = 6000.0 * 4000 * 4 / (1 << 20);
    state.counters["file_MB"] = double(fs::file_size(f.big)) / 1e6;
}
BENCHMARK(BM_LoadPhoto6000x4000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole thumbnailer process to 1600 on the longer side: its decode,
// shrink and the saving of its result.
void BM_VipsThumbnail1600(benchmark::State& state) {
    const auto& f = fixture();
    if (::access("/usr/bin/vipsthumbnail", X_OK) != 0) {
        state.SkipWithError("vipsthumbnail is not installed (libvips-tools)");
        return;
    }
    long rss = 0;
    for (auto _ : state) {
        auto ran = bench_child::run({"/usr/bin/vipsthumbnail", f.big.string(), "--size", "1600",
                                     "-o", (f.dir.dir / "thumb.jpg").string()});
        if (!ran.ok)
            state.SkipWithError("vipsthumbnail failed");
        rss = std::max(rss, ran.maxrss_kib);
        state.SetIterationTime(ran.seconds);
    }
    state.counters["maxrss_MiB"] = double(rss) / 1024;
}
BENCHMARK(BM_VipsThumbnail1600)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A 1600 × 1200 picture framed at zoom 1.3 off its middle: a 923-pixel
// square shrunk to 512.
photo::Photo framed_1600x1200() {
    auto image = std::make_shared<gui::ImageData>();
    image->width = 1600, image->height = 1200;
    image->pixels.resize(std::size_t(1600) * 1200 * 4);
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < image->pixels.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        image->pixels[i] = std::uint8_t((i / 4 % 1600) / 7 + (seed >> 28));
    }
    photo::Photo p;
    p.picture = std::move(image);
    p.zoom = 1.3f;
    p.offset_x = 700, p.offset_y = 650;
    p.clamp_offset();
    return p;
}

void BM_PrepareUpload1600x1200(benchmark::State& state) {
    const auto p = framed_1600x1200();
    for (auto _ : state) {
        auto jpeg = photo::upload_jpeg(p);
        if (!jpeg)
            state.SkipWithError("not encoded");
        benchmark::DoNotOptimize(jpeg);
    }
    state.counters["frame_60hz_ms"] = 1000.0 / 60;
}
BENCHMARK(BM_PrepareUpload1600x1200)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The imaging library on the same pixels and square, timed inside its own
// process (the interpreter's start is left out).
void BM_PilPrepare1600x1200(benchmark::State& state) {
    const auto p = framed_1600x1200();
    ScratchDir dir("sevo-photo-pil");
    std::string rgb;
    for (std::size_t i = 0; i < p.picture->pixels.size(); i += 4)
        rgb.append(reinterpret_cast<const char*>(&p.picture->pixels[i]), 3);
    const fs::path raw = dir.dir / "in.raw";
    std::ofstream(raw, std::ios::binary) << rgb;
    const float s = 1200 / p.zoom;
    const int left = int(p.offset_x - s / 2), top = int(p.offset_y - s / 2), side = int(s);
    for (auto _ : state) {
        auto ran = bench_child::run({"/usr/bin/python3", kTools, "prepare", raw.string(), "1600",
                                     "1200", std::to_string(left), std::to_string(top),
                                     std::to_string(side), "20"},
                                    {}, true);
        if (!ran.ok)
            state.SkipWithError("the imaging library's run failed");
        state.SetIterationTime(std::stod(ran.out));
    }
}
BENCHMARK(BM_PilPrepare1600x1200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
