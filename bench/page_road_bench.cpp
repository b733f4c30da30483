// Long documents of laid-out pages against the office suite, in one run on
// one machine: a fresh process of this program opens a 300-page .docx (every
// page with a header, a "Page N of M" footer, two footnotes and a floating
// picture, a text box every tenth page, half the sections in two columns)
// with `file.open`, lays it out and saves it as PDF with `file.saveAs`; the
// office suite converts the same file to PDF as a whole process. Beside the
// times: the peak resident size of our process and of the office suite with
// its children.
//
// The document is made by bench/make_page_road_fixture.py (flat ODF saved as
// .docx by the office suite) on first use and cached in the build folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include "office_road.hpp"
#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& scratch() {
    static ScratchDir s("sevo-page-road");
    return s.dir;
}

const fs::path& fixture() {
    static const fs::path p = [] {
        const fs::path out = fs::path(SEVO_BINARY_DIR) / "bench-data" / "page-road-long.docx";
        if (!bench_child::run({"/usr/bin/python3", SEVO_SOURCE_DIR "/bench/make_page_road_fixture.py", out.string()})
                 .ok)
            return fs::path();
        return out;
    }();
    return p;
}

void BM_PageRoadToPdfFreshProcess(benchmark::State& state) {
    if (fixture().empty()) {
        state.SkipWithError("the office suite could not make the document");
        return;
    }
    const fs::path out = scratch() / "ours.pdf";
    double seconds = 0, cpu = 0;
    long peak = 0;
    for (auto _ : state) {
        const bench_child::Ran r = office_road::our_road(fixture(), out);
        if (!r.ok) {
            state.SkipWithError("the child export failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        seconds += r.seconds, cpu += r.cpu_seconds;
        peak = std::max(peak, r.maxrss_kib);
    }
    const double mean = seconds / double(state.iterations()), mean_cpu = cpu / double(state.iterations());
    state.counters["peak_KiB"] = double(peak);
    state.counters["cpu_s"] = mean_cpu;
    static const office_road::Office o = office_road::office_to_pdf(scratch(), fixture());
    if (o.seconds > 0) {
        // Goals: at least 10 times faster (wall time), at most a quarter of
        // the office suite's peak memory.
        state.counters["soffice_over_ours"] = o.seconds / mean;
        state.counters["soffice_over_ours_cpu"] = o.cpu_seconds / mean_cpu;
        state.counters["soffice_peak_KiB"] = double(o.peak_kib);
        state.counters["peak_over_soffice"] = o.peak_kib > 0 ? double(peak) / double(o.peak_kib) : 0.0;
    }
}
BENCHMARK(BM_PageRoadToPdfFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) { return office_road::main(argc, argv); }
