// The code highlighter: loading the syntax set (done once, off the UI
// thread; goal under 500 ms) and the first highlight of a 1,000-line C++
// block with a freshly loaded set, so that the grammar's rules and patterns
// are compiled inside the measured time (goal under 100 ms).
#include "cpp_sample.hpp"
#include "highlight/highlight.hpp"

#include <benchmark/benchmark.h>


namespace {

highlight::SyntaxSet load_set() {
    auto b = highlight::SyntaxSetBuilder::builtin();
    (void)b.add(highlight::own_powershell_grammar());
    return std::move(b).build();
}

const std::vector<highlight::ClassRow<std::uint8_t>>& table() {
    static const auto rows = [] {
        std::vector<highlight::ClassRow<std::uint8_t>> t;
        const std::pair<const char*, std::uint8_t> spec[] = {
            {"comment", 2}, {"string", 1}, {"constant.numeric", 3}, {"constant.language", 0},
            {"keyword.operator", 0}, {"keyword", 0}, {"storage", 0}, {"entity.name.function", 4},
            {"support.function", 4}, {"entity.name.type", 4}, {"support.type", 4},
            {"entity.name.tag", 0}, {"variable.other.readwrite", 4}};
        for (const auto& [sel, kind] : spec)
            t.push_back({*highlight::Scope::parse(sel), kind});
        return t;
    }();
    return rows;
}

std::string thousand_lines() {
    return cpp_sample::lines(1000);
}

void BM_LoadSyntaxSet(benchmark::State& state) {
    for (auto _ : state) {
        highlight::SyntaxSet set = load_set();
        benchmark::DoNotOptimize(set.find_by_token("cpp"));
    }
    state.SetLabel("goal < 500 ms");
}
BENCHMARK(BM_LoadSyntaxSet)->Unit(benchmark::kMillisecond);

void BM_FirstHighlightCpp1000Lines(benchmark::State& state) {
    const std::string code = thousand_lines();
    std::size_t spans = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto set = std::make_unique<highlight::SyntaxSet>(load_set());
        const highlight::Syntax* cpp = set->find_by_token("cpp");
        state.ResumeTiming();
        spans = highlight::highlight_text(*cpp, code, table()).size();
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
    state.counters["spans"] = static_cast<double>(spans);
    state.SetLabel("goal < 100 ms");
}
BENCHMARK(BM_FirstHighlightCpp1000Lines)->Unit(benchmark::kMillisecond);

// The same block again with the grammar already compiled: what a cache
// miss costs once the language has been seen.
void BM_HighlightCpp1000LinesWarm(benchmark::State& state) {
    const std::string code = thousand_lines();
    const highlight::SyntaxSet set = load_set();
    const highlight::Syntax* cpp = set.find_by_token("cpp");
    (void)highlight::highlight_text(*cpp, code, table());
    for (auto _ : state)
        benchmark::DoNotOptimize(highlight::highlight_text(*cpp, code, table()));
}
BENCHMARK(BM_HighlightCpp1000LinesWarm)->Unit(benchmark::kMillisecond);

} // namespace
