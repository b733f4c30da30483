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

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.hpp"
#include "scratch_dir.hpp"
#include "scribola_engine/session.hpp"

namespace {

namespace fs = std::filesystem;
using bench_child::Ran;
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

std::string self() { return fs::read_symlink("/proc/self/exe").string(); }

// The office suite's conversion as one whole process, timed, and the peak
// resident size of it and its children, measured in a child of this program
// that does nothing else.
struct Office {
    double seconds = -1, cpu_seconds = -1;
    long peak_kib = 0;
};
const Office& office() {
    static const Office o = [] {
        Office out;
        const std::vector<std::string> args = {self(), "--peak-of", "soffice",
                                               "-env:UserInstallation=file://" + (scratch() / "profile").string(),
                                               "--headless", "--convert-to", "pdf", "--outdir",
                                               (scratch() / "office").string(), fixture().string()};
        run(args, {}, true); // makes the profile and warms the page cache
        Ran r = run(args, {}, true);
        if (!r.ok) return out;
        out.seconds = r.seconds, out.cpu_seconds = r.cpu_seconds;
        out.peak_kib = std::atol(r.out.c_str());
        return out;
    }();
    return o;
}

void BM_TablePagesToPdfFreshProcess(benchmark::State& state) {
    if (fixture().empty()) {
        state.SkipWithError("the office suite could not make the document");
        return;
    }
    const fs::path out = scratch() / "ours.pdf";
    double seconds = 0, cpu = 0;
    long peak = 0;
    for (auto _ : state) {
        Ran r = run({self(), "--pdf-road", fixture().string(), out.string()});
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
    const Office& o = office();
    if (o.seconds > 0) {
        // Goals: at least 10 times faster (wall time), at most a quarter of
        // the office suite's peak memory.
        state.counters["soffice_over_ours"] = o.seconds / mean;
        state.counters["soffice_over_ours_cpu"] = o.cpu_seconds / mean_cpu;
        state.counters["soffice_peak_KiB"] = double(o.peak_kib);
        state.counters["peak_over_soffice"] = o.peak_kib > 0 ? double(peak) / double(o.peak_kib) : 0.0;
    }
}
BENCHMARK(BM_TablePagesToPdfFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The road of one fresh process: open, lay out, save as PDF.
int pdf_road_child(const char* in, const char* out) {
    scribola_engine::session::Session s(scribola_doc::Document::from_text(""));
    auto path = [](const char* p) { return jsonkit::Value(jsonkit::Object{{"path", std::string(p)}}); };
    if (!s.run("file.open", path(in)).ok()) return 1;
    return s.run("file.saveAs", path(out)).ok() ? 0 : 1;
}

// Runs a command and prints the largest peak resident size among it and the
// children it waited for (KiB).
int peak_of(int argc, char** argv) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp(argv[0], argv);
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return 1;
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    (void)argc;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--pdf-road") return pdf_road_child(argv[2], argv[3]);
    if (argc >= 3 && std::string_view(argv[1]) == "--peak-of") return peak_of(argc - 2, argv + 2);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
