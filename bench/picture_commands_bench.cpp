// Picture corrections on a 24-megapixel photo by command (decoding, the
// brightness, contrast and sharpen steps, PNG encoding) beside ImageMagick's
// convert doing the same to the same file as a whole process; and the
// recognition of a 2,000-point ink stroke, which has to finish within the
// pen's sample period (4 ms at 240 Hz).
#include <benchmark/benchmark.h>

#include <cmath>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "scribola_engine/ink_shapes.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_render/render.hpp"
#include "jsonkit/read.hpp"

namespace {

namespace fs = std::filesystem;
using scribola_engine::session::Session;

constexpr std::uint32_t W = 6000, H = 4000;

// A photo-like picture: smooth gradients with fine noise, as a PNG.
const std::vector<std::uint8_t>& photo() {
    static const std::vector<std::uint8_t> png = [] {
        std::vector<std::uint8_t> pixels(std::size_t(W) * H * 4);
        std::uint32_t seed = 12345;
        for (std::uint32_t y = 0; y < H; ++y)
            for (std::uint32_t x = 0; x < W; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 28) - 8;
                std::uint8_t* p = pixels.data() + (std::size_t(y) * W + x) * 4;
                p[0] = std::uint8_t(std::clamp(int(x * 255 / W) + noise, 0, 255));
                p[1] = std::uint8_t(std::clamp(int(y * 255 / H) + noise, 0, 255));
                p[2] = std::uint8_t(std::clamp(int(128 + 100 * std::sin(x / 300.0 + y / 200.0)) + noise, 0, 255));
                p[3] = 255;
            }
        auto encoded = scribola_render::encode_png({W, H, 4, 8, pixels.data(), pixels.size()});
        return encoded.ok() ? std::move(encoded).value() : std::vector<std::uint8_t>{};
    }();
    return png;
}

// The photo written once to the temporary folder for the command-line
// yardstick. The file owns its removal: a handler registered with atexit
// while the path was being made would run after the path was destroyed.
struct PhotoFile {
    fs::path path;
    PhotoFile() : path(fs::temp_directory_path() / ("picture-bench-" + std::to_string(::getpid()) + ".png")) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(photo().data()), std::streamsize(photo().size()));
    }
    PhotoFile(const PhotoFile&) = delete;
    PhotoFile& operator=(const PhotoFile&) = delete;
    ~PhotoFile() {
        std::error_code ec;
        fs::remove(path, ec);
        fs::remove(fs::path(path).replace_extension(".out.png"), ec);
    }
};

const fs::path& photo_file() {
    static const PhotoFile file;
    return file.path;
}

void BM_PictureCorrectionsCommand(benchmark::State& state) {
    scribola_doc::Document d = scribola_doc::Document::from_text("photo");
    scribola_doc::InlineObject::Image img;
    img.media = d.add_media(photo(), "png");
    img.w = 450, img.h = 300;
    (void)d.insert_object(scribola_doc::Pos::body(0, 0), img, {});
    Session s(std::move(d));
    const auto args = jsonkit::parse(R"({"brightness": 10, "contrast": 10, "sharpen": 20})").value();
    for (auto _ : state) {
        scribola_engine::cmd::objects::select_object(s, scribola_doc::Pos::body(0, 0));
        auto r = s.run("picture.corrections", args);
        if (!r.ok())
            state.SkipWithError(r.error().text().c_str());
        (void)s.run("edit.undo", jsonkit::parse("{}").value());
    }
    state.counters["megapixels"] = double(W) * H / 1e6;
}
BENCHMARK(BM_PictureCorrectionsCommand)->Unit(benchmark::kMillisecond)->Iterations(2);

// The yardstick: brightness, contrast and an unsharp mask in one process.
void BM_ImageMagickCorrections(benchmark::State& state) {
    const fs::path in = photo_file(), out = fs::path(in).replace_extension(".out.png");
    for (auto _ : state) {
        const auto ran = bench_child::run({"/usr/bin/convert", in.string(), "-brightness-contrast", "10x10",
                                           "-unsharp", "0x1.4", out.string()});
        if (!ran.ok)
            state.SkipWithError("convert failed (is ImageMagick installed?)");
        state.SetIterationTime(ran.seconds);
    }
}
BENCHMARK(BM_ImageMagickCorrections)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// A 2,000-point stroke drawn round an ellipse with a little tremor.
void BM_InkRecognition2000Points(benchmark::State& state) {
    std::vector<scribola_engine::cmd::ink_shape::InkPoint> pts;
    for (int i = 0; i < 2000; ++i) {
        const float a = float(i) * 2 * 3.14159265f / 1999;
        const float tremor = 0.4f * std::sin(float(i) * 1.7f);
        pts.push_back({300 + (120 + tremor) * std::cos(a), 300 + (80 + tremor) * std::sin(a)});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(scribola_engine::cmd::ink_shape::recognise(pts));
}
BENCHMARK(BM_InkRecognition2000Points)->Unit(benchmark::kMicrosecond);

} // namespace
