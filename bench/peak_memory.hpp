#pragma once
// The process's own memory as the kernel reports it, for the benchmarks that
// measure how far one piece of work raises the peak.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "child_process.hpp"

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
inline long status_kib(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::atol(line.c_str() + field.size() + 1);
    return 0;
}

// Starts a new peak: the kernel sets the high-water mark to the present size.
inline void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The body of a benchmark's child process that measures one piece of work:
// starts a new peak, runs `work` (false when it failed) and prints how far
// the peak rose above the size at the start, in KiB. Its exit status.
template <class Work> int print_peak_rise(Work&& work) {
    reset_peak();
    const long start = status_kib("VmRSS");
    if (!work())
        return 1;
    std::printf("%ld\n", status_kib("VmHWM") - start);
    return 0;
}

// Runs this benchmark program again as a fresh child with `flag` and `path`,
// whose main hands them to a `print_peak_rise` body: the peak rise it
// printed, in KiB, or nothing when the child failed. `child_maxrss_kib`, when
// given, receives the child's own peak resident size.
inline std::optional<long> child_peak_kib(const char* flag, const std::string& path,
                                          long* child_maxrss_kib = nullptr) {
    const bench_child::Ran r =
        bench_child::run({std::filesystem::read_symlink("/proc/self/exe").string(), flag, path}, {}, true);
    if (!r.ok)
        return std::nullopt;
    if (child_maxrss_kib)
        *child_maxrss_kib = r.maxrss_kib;
    return std::atol(r.out.c_str());
}

// The main of a benchmark program whose children measure a peak: after its
// own child flags are handled, the benchmarks run with Google Benchmark's
// flags.
inline int run_benchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
