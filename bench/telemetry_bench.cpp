// The journal's costs: an event dropped by the filter, an event emitted on
// the calling thread, and events per second from 8 threads through to the
// synced day file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "core_telemetry/filter.hpp"
#include "core_telemetry/journal.hpp"
#include "core_telemetry/line.hpp"
#include "core_telemetry/log.hpp"
#include "core_telemetry/pipeline.hpp"
#include "scratch_dir.hpp"

namespace ct = core_telemetry;

namespace {

// One journal in a temporary folder behind the process-wide pipeline with
// the filter "info,core_mail=debug".
ct::journal::Sink& journal() {
    // The folder goes at the program's end.
    static const ScratchDir scratch("sevo-bench");
    static ct::journal::Sink sink = [] {
        auto started = ct::journal::start(scratch.dir, "bench", false);
        started->second.detach();
        auto sink = started->first;
        std::vector<std::unique_ptr<ct::pipeline::Layer>> layers;
        layers.push_back(std::make_unique<ct::line::JournalLayer>("sevo", "bench-host", sink));
        auto filter = ct::filter::Filter::parse("info,core_mail=debug").value();
        ct::pipeline::install_global(std::make_shared<ct::pipeline::Pipeline>(
            std::make_shared<ct::filter::Reloadable>(std::move(filter)), std::move(layers)));
        return sink;
    }();
    return sink;
}

void emit_one(std::uint64_t i) {
    SEVO_INFO("core_kit::search", "query answered",
              {{"hits", i}, {"query", "meeting notes"}, {"elapsed_ms", 1.25}});
}

} // namespace

// Below the most verbose level of any directive: the macro's first test.
static void FilteredOutByLevel(benchmark::State& state) {
    journal();
    for (auto _ : state)
        SEVO_TRACE("core_kit", "never recorded", {{"n", 1}});
}
BENCHMARK(FilteredOutByLevel);

// Debug passes the first test (core_mail lets debug through) but not the
// filter for this target.
static void FilteredOutByTarget(benchmark::State& state) {
    journal();
    for (auto _ : state)
        SEVO_DEBUG("core_kit", "never recorded", {{"n", 1}});
}
BENCHMARK(FilteredOutByTarget);

// The calling thread's cost: build the line and hand it over.
static void EmittedEvent(benchmark::State& state) {
    auto& sink = journal();
    std::uint64_t i = 0;
    for (auto _ : state)
        emit_one(i++);
    sink.flush();
}
BENCHMARK(EmittedEvent);

// 8 threads log at once; the time runs until the last line is synced.
static void EightThreadsToDisk(benchmark::State& state) {
    auto& sink = journal();
    constexpr int threads = 8, per_thread = 50000;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([] {
                for (int i = 0; i < per_thread; ++i)
                    emit_one(static_cast<std::uint64_t>(i));
            });
        for (auto& t : pool)
            t.join();
        sink.flush();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * threads * per_thread);
}
BENCHMARK(EightThreadsToDisk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The line alone, without the hand-over.
static void LineText(benchmark::State& state) {
    ct::line::JournalLayer layer("sevo", "bench-host", ct::journal::Sink());
    std::uint64_t i = 0;
    for (auto _ : state) {
        ct::log::FieldList fields = {
            {"hits", i++}, {"query", "meeting notes"}, {"elapsed_ms", 1.25}};
        ct::pipeline::Event e{ct::log::Level::Info,
                              "core_kit::search",
                              __FILE__,
                              __LINE__,
                              "query answered",
                              fields,
                              nullptr};
        benchmark::DoNotOptimize(layer.line_for(e, "2026-12-16T09:15:02.041Z"));
    }
}
BENCHMARK(LineText);
