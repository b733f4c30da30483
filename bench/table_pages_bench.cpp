// Long tables on the page road against the office suite, in one run on one
// machine: a fresh process of this program opens a 300-page .docx of 40 tables
// of 200 rows (two repeated header rows, merges, a nested table each) and
// 1,000 formulas with `file.open`, lays it out and saves it as PDF with
// `file.saveAs`; the office suite converts the same file to PDF as a whole
// process. Beside the times: the peak resident size of our process and of the
// office suite with its children.
//
// The document is made by bench/make_table_pages_fixture.py (flat ODF saved
// as .docx by the office suite) on first use and cached in the build folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include "office_road.hpp"
#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using bench_child::run;

const fs::path& scratch() {
    static ScratchDir s("sevo-table-pages");
    return s.dir;
}

const fs::path& fixture() {
    static const fs::path p = [] {
        const fs::path out = fs::path(SEVO_BINARY_DIR) / "bench-data" / "tables.docx";
        if (!run({"/usr/bin/python3", SEVO_SOURCE_DIR "/bench/make_table_pages_fixture.py", out.string()}).ok)
            return fs::path();
        return out;
    }();
    return p;
}

void BM_TablePagesToPdfFreshProcess(benchmark::State& state) { office_road::race(state, fixture(), scratch()); }
BENCHMARK(BM_TablePagesToPdfFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) { return office_road::main(argc, argv); }
