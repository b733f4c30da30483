// A 1,000-line C++ code block drawn the first time (goal under 100 ms): the
// block as a message shows it, folded to its first lines, and the same block
// opened whole. Each iteration draws code the cache has not seen, with the
// grammar already compiled by an earlier one; the highlighter's own figure
// with a freshly compiled grammar is highlight_bench's.
#include "cpp_sample.hpp"
#include "sevo_app/ui/chat/code_block.hpp"
#include "sevo_app/ui/chat/syntaxes.hpp"

#include <benchmark/benchmark.h>

namespace {

namespace sui = sevo_app::ui;

std::string thousand_lines(int variant) {
    return cpp_sample::lines(1000, "// variant " + std::to_string(variant) + "\n");
}

// What the block computes before it builds its elements: the colouring
// (through the cache), the fold state and the runs of the shown text.
void first_draw(benchmark::State& state, bool opened) {
    (void)sui::syntax_set();
    // One count for every run of both benchmarks: the framework calls this
    // several times (to find the iteration count, then to measure), and a
    // variant drawn by an earlier call would come from the cache.
    static int variant = 0;
    (void)sui::cached_highlight("cpp", thousand_lines(variant++)); // compiles the grammar
    std::size_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string code = thousand_lines(variant++);
        state.ResumeTiming();
        const std::uint64_t key = sui::fold_key(code);
        benchmark::DoNotOptimize(sui::code_unfolded(key));
        const std::string_view shown =
            opened ? std::string_view(code) : sui::first_lines(code, sui::kFoldedLines);
        auto result = sui::cached_highlight("cpp", code);
        runs = sui::code_runs(shown.size(), result->spans).size();
    }
    state.counters["runs"] = double(runs);
    state.SetLabel("goal < 100 ms");
}

void BM_CodeBlockFirstDrawFolded(benchmark::State& state) {
    first_draw(state, false);
}
BENCHMARK(BM_CodeBlockFirstDrawFolded)->Unit(benchmark::kMillisecond);

void BM_CodeBlockFirstDrawOpened(benchmark::State& state) {
    first_draw(state, true);
}
BENCHMARK(BM_CodeBlockFirstDrawOpened)->Unit(benchmark::kMillisecond);

} // namespace
