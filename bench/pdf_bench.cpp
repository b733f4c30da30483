// PDF export of a long document and PNG rendering of text pages, each against
// the outside program that does the same work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "long_document.hpp"
#include "peak_memory.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/page.hpp"
#include "scribola_pdf/export.hpp"
#include "scribola_render/render.hpp"

namespace fs = std::filesystem;

namespace {

fs::path scratch() {
    auto p = fs::temp_directory_path() / ("sevo-pdf-bench-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

bool run_quiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

const std::string& long_pdf() {
    static const std::string bytes = [] {
        auto r = scribola_pdf::export_document(long_document(), {});
        return r ? *r : std::string();
    }();
    return bytes;
}

} // namespace

// The whole road: lay the document out, export it, hold the bytes.
static void BM_PdfExportLongDocument(benchmark::State& state) {
    auto doc = long_document();
    std::size_t size = 0, pages = 0;
    for (auto _ : state) {
        auto pdf = scribola_pdf::export_document(doc, {});
        if (!pdf) state.SkipWithError(pdf.error().display().c_str());
        size = pdf ? pdf->size() : 0;
        benchmark::DoNotOptimize(size);
    }
    scribola_layout::LayoutCache cache;
    pages = scribola_layout::layout(doc, cache, {}).pages.size();
    state.counters["bytes"] = double(size);
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_PdfExportLongDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

// The layout alone, the part of the road above that is not the export's.
static void BM_LayoutLongDocument(benchmark::State& state) {
    auto doc = long_document();
    for (auto _ : state) {
        scribola_layout::LayoutCache cache;
        benchmark::DoNotOptimize(scribola_layout::layout(doc, cache, {}).pages.size());
    }
}
BENCHMARK(BM_LayoutLongDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same text converted by the office suite, as a whole process.
static void BM_OfficeSuiteConvertLongDocument(benchmark::State& state) {
    auto dir = scratch();
    std::string text;
    auto doc = long_document();
    for (const auto& path : doc.para_paths(scribola_doc::StoryRef::body()))
        if (const auto* b = doc.block(scribola_doc::StoryRef::body(), path); b && b->para())
            text += b->para()->text + "\n";
    std::ofstream(dir / "long.txt") << text;
    for (auto _ : state)
        if (!run_quiet("cd '" + dir.string() + "' && HOME='" + dir.string() +
                       "' soffice --headless --convert-to pdf long.txt"))
            state.SkipWithError("soffice is not available");
    std::error_code ec;
    state.counters["bytes"] = double(fs::file_size(dir / "long.pdf", ec));
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_OfficeSuiteConvertLongDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

// Twenty text pages at 2 pixels per point (1224 × 1584), rendered; the PNG
// encoding is timed apart.
static void BM_RenderTwentyPages(benchmark::State& state) {
    auto doc = long_document();
    scribola_layout::LayoutCache cache;
    auto layout = scribola_layout::layout(doc, cache, {});
    double encode = 0, peak = 0;
    for (auto _ : state) {
        for (std::size_t p = 0; p < 20 && p < layout.pages.size(); ++p) {
            state.PauseTiming();
            reset_peak();
            const long start = status_kib("VmRSS");
            state.ResumeTiming();
            auto r = scribola_render::render_page(doc, layout.pages[p], {}, 2);
            state.PauseTiming();
            auto t0 = std::chrono::steady_clock::now();
            auto png = r.to_png();
            peak = std::max(peak, double(status_kib("VmHWM") - start));
            encode += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize(png.data());
            state.ResumeTiming();
        }
    }
    const double raster = 1224.0 * 1584 * 4;
    state.counters["encode_ms_per_page"] = encode / (20.0 * state.iterations());
    state.counters["peak_over_raster"] = peak * 1024.0 / raster;
}
BENCHMARK(BM_RenderTwentyPages)->Unit(benchmark::kMillisecond)->Iterations(3);

// One page at 8 pixels per point (4896 × 6336, 124 MB of pixels), as the
// largest renders are, encoded to PNG: how far the encoding raises the peak
// over the raster it reads, on the road the program takes (straight alpha
// made row by row while encoding) and with one whole straight-alpha copy
// made first and encoded after (`whole_copy_peak_over_raster`).
static void BM_PngEncodeLargeRender(benchmark::State& state) {
    auto doc = long_document();
    scribola_layout::LayoutCache cache;
    auto layout = scribola_layout::layout(doc, cache, {});
    const auto r = scribola_render::render_page(doc, layout.pages.front(), {}, 8);
    const double raster = double(r.pixels.size());
    double rows = 0, whole = 0;
    for (auto _ : state) {
        reset_peak();
        long start = status_kib("VmRSS");
        {
            auto png = r.to_png();
            benchmark::DoNotOptimize(png.data());
            rows = std::max(rows, double(status_kib("VmHWM") - start));
        }
        reset_peak();
        start = status_kib("VmRSS");
        {
            std::vector<std::uint8_t> copy(r.pixels.begin(), r.pixels.begin() + r.pixels.size() / 4 * 4);
            for (std::size_t i = 0; i < copy.size(); i += 4) {
                const unsigned a = copy[i + 3];
                if (a == 0 || a == 255)
                    continue;
                for (int c = 0; c < 3; ++c)
                    copy[i + c] = std::uint8_t(std::min(255u, (copy[i + c] * 255u + a / 2) / a));
            }
            auto png = scribola_render::encode_png({r.width, r.height, 4, 8, copy.data(), copy.size()});
            benchmark::DoNotOptimize(png);
            whole = std::max(whole, double(status_kib("VmHWM") - start));
        }
    }
    state.counters["raster_MB"] = raster / 1e6;
    state.counters["peak_over_raster"] = rows * 1024.0 / raster;
    state.counters["whole_copy_peak_over_raster"] = whole * 1024.0 / raster;
}
BENCHMARK(BM_PngEncodeLargeRender)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same twenty pages of our PDF rasterised by the PDF library's tool in one call.
static void BM_PdftoppmTwentyPages(benchmark::State& state) {
    auto dir = scratch();
    std::ofstream(dir / "long.pdf", std::ios::binary) << long_pdf();
    for (auto _ : state)
        if (!run_quiet("pdftoppm -r 144 -png -f 1 -l 20 '" + (dir / "long.pdf").string() + "' '" +
                       (dir / "page").string() + "'"))
            state.SkipWithError("pdftoppm is not available");
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_PdftoppmTwentyPages)->Unit(benchmark::kMillisecond)->Iterations(3);
