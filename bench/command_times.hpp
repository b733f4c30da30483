#pragma once
// Scripted command runs: building their arguments, a repeatable choice of
// places, timing the commands one by one and reporting their spread.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <benchmark/benchmark.h>

#include "jsonkit/value.hpp"

// A command's argument object.
inline jsonkit::Value obj(std::initializer_list<jsonkit::Object::Member> m) {
    return jsonkit::Value(jsonkit::Object(m));
}

// The arguments of "caret.set" at a top-level block and offset.
inline jsonkit::Value at(std::uint32_t block, std::uint32_t off) {
    return obj({{"pos", obj({{"block", jsonkit::Value(block)}, {"off", jsonkit::Value(off)}})}});
}

// The same pseudo-random choices on every run, so scripts repeat exactly.
struct ScriptRandom {
    std::uint32_t seed;
    std::uint32_t next() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    }
};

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
