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

void BM_PageRoadToPdfFreshProcess(benchmark::State& state) { office_road::race(state, fixture(), scratch()); }
BENCHMARK(BM_PageRoadToPdfFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) { return office_road::main(argc, argv); }
