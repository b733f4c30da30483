// The theme mapping runs for every coloured element of every frame: each call
// must be a few comparisons and allocate nothing. The "allocs" counter reports
// heap allocations per call.
#include "core_kit/theme.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
} // namespace

// Counting replacements of the global allocation functions; GCC cannot see
// that they pair with each other.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace core_kit;

// Known surfaces, text, accents and a colour in no table.
constexpr std::uint32_t COLOURS[] = {0xFFFFFF, 0xF4F4F3, 0x1D1C1D, 0x5F7434,
                                     0xEDF2E1, 0xD13438, 0x6F6A52, 0xFDFDFC};
constexpr std::size_t N = sizeof COLOURS / sizeof COLOURS[0];

// The themes to measure under, as RAIL flags.
void set_theme(benchmark::State &state) {
    switch (state.range(0)) {
    case 0:
        RAIL = {0, 0, 0, 0};
        state.SetLabel("light");
        break;
    case 1:
        RAIL = {0, 1, 0, 0};
        state.SetLabel("dark");
        break;
    case 2:
        RAIL = {0, 1, 7, 0};
        state.SetLabel("palette");
        break;
    default:
        RAIL = {0, 0, 0, 1};
        state.SetLabel("high contrast");
        break;
    }
}

template <class F> void run(benchmark::State &state, F call) {
    set_theme(state);
    long before = allocations.load();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(call(COLOURS[i]));
        i = (i + 1) % N;
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations.load() - before) /
                                                  static_cast<double>(state.iterations()));
    RAIL = {0, 0, 0, 0};
}

void BM_c(benchmark::State &state) {
    run(state, [](std::uint32_t x) { return c(x); });
}
void BM_fade(benchmark::State &state) {
    run(state, [](std::uint32_t x) { return fade(x, 0.4f); });
}
void BM_rail_colour(benchmark::State &state) {
    run(state, [](std::uint32_t x) { return rail_colour(x); });
}
void BM_c_rail_mode(benchmark::State &state) {
    run(state, [](std::uint32_t x) {
        RAIL[0] = 1;
        return c(x);
    });
}

} // namespace

BENCHMARK(BM_c)->DenseRange(0, 3);
BENCHMARK(BM_fade)->DenseRange(0, 3);
BENCHMARK(BM_rail_colour)->DenseRange(0, 3);
BENCHMARK(BM_c_rail_mode)->DenseRange(0, 3);
