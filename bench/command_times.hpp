#pragma once
// Timing the commands of a scripted run one by one and reporting their spread.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

// The microseconds one call of `run` takes; its result is kept from the optimiser.
template <class F> double command_micros(F&& run) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = run();
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(r);
    return us;
}

// The q-quantile of the times (sorted in place); 0 for none.
inline double percentile(std::vector<double>& v, double q) {
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
}
