#pragma once
// What the benchmarks share that race a document's whole road (open, lay
// out, save as PDF in a fresh process of the engine's road program
// bench/pdf_road) against the office suite's conversion of the same file: the
// office suite's run with its peak (its children included), our road, and
// the main that hands the peak flag to them.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "child_process.hpp"
#include "peak_memory.hpp"

namespace office_road {

// The office suite's conversion of `file` to PDF as one whole process, timed,
// and the peak resident size of it and its children, measured in a child of
// this program that does nothing else. The first run makes the profile in
// `scratch` and warms the page cache; the second is the one measured.
struct Office {
    double seconds = -1, cpu_seconds = -1;
    long peak_kib = 0;
};
inline Office office_to_pdf(const std::filesystem::path& scratch, const std::filesystem::path& file) {
    Office out;
    const std::vector<std::string> args = {std::filesystem::read_symlink("/proc/self/exe").string(), "--peak-of",
                                           "soffice", "-env:UserInstallation=file://" + (scratch / "profile").string(),
                                           "--headless", "--convert-to", "pdf", "--outdir",
                                           (scratch / "office").string(), file.string()};
    bench_child::run(args, {}, true);
    const bench_child::Ran r = bench_child::run(args, {}, true);
    if (!r.ok) return out;
    out.seconds = r.seconds, out.cpu_seconds = r.cpu_seconds;
    out.peak_kib = std::atol(r.out.c_str());
    return out;
}

// Our road in a fresh process of the road program, which links only the
// engine: `file.open`, then `file.saveAs` of a PDF, which lays the document
// out.
inline bench_child::Ran our_road(const std::filesystem::path& in, const std::filesystem::path& out) {
    return bench_child::run({SEVO_PDF_ROAD, in.string(), out.string()});
}

// One benchmark of the road: our fresh process `Iterations` times on
// `fixture`, then the office suite once on the same file, with the ratios of
// the goals (at least 10 times faster in wall time, at most a quarter of the
// office suite's peak memory) as counters.
inline void race(benchmark::State& state, const std::filesystem::path& fixture,
                 const std::filesystem::path& scratch) {
    if (fixture.empty()) {
        state.SkipWithError("the office suite could not make the document");
        return;
    }
    const std::filesystem::path out = scratch / "ours.pdf";
    double seconds = 0, cpu = 0;
    long peak = 0;
    for (auto _ : state) {
        const bench_child::Ran r = our_road(fixture, out);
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
    // Once per program, however many repetitions ask.
    static const Office o = office_to_pdf(scratch, fixture);
    if (o.seconds > 0) {
        state.counters["soffice_over_ours"] = o.seconds / mean;
        state.counters["soffice_over_ours_cpu"] = o.cpu_seconds / mean_cpu;
        state.counters["soffice_peak_KiB"] = double(o.peak_kib);
        state.counters["peak_over_soffice"] = o.peak_kib > 0 ? double(peak) / double(o.peak_kib) : 0.0;
    }
}

// Runs a command and prints the largest peak resident size among it and the
// children it waited for (KiB).
inline int peak_of(char** argv) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The command's own output would come before the figure.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 1);
        ::execvp(argv[0], argv);
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return 1;
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

// The whole main of such a benchmark program.
inline int main(int argc, char** argv) {
    if (argc >= 3 && std::string_view(argv[1]) == "--peak-of") return peak_of(argv + 2);
    return run_benchmarks(argc, argv);
}

} // namespace office_road
