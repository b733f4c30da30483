// A space that sets off AutoCorrect in the long document while the user has
// 10,000 entries of their own: the whole "text.insert" command with its undo
// snapshot and the "AutoFormat" step, layout excluded. Timed per space; the
// word is typed and the space undone outside the timed part. A run with
// AutoCorrect off gives the cost of the command without it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "long_document.hpp"
#include "scribola_engine/session.hpp"

using scribola_doc::Pos;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

namespace {

jsonkit::Value typed(const char* text) {
    return jsonkit::Value(jsonkit::Object{{"text", jsonkit::Value(text)}});
}

void fill_entries(Session& s) {
    for (int i = 0; i < 10000; ++i)
        s.autocorrect.add_entry('w' + std::to_string(i), "word " + std::to_string(i));
}

// Types `word` in the middle of a paragraph, then times the space after it.
void space_after(benchmark::State& state, const char* word, const char* expected_start,
                 bool enabled = true) {
    Session s(long_document());
    fill_entries(s);
    s.autocorrect.enabled = enabled;
    const jsonkit::Value space = typed(" ");
    const jsonkit::Value text = typed(word);
    std::uint32_t block = 1;
    std::vector<double> samples;
    for (auto _ : state) {
        block = block % 2900 + 1;
        s.selection = Selection::caret(Pos::body(block, 12));
        (void)s.run("text.insert", text);
        const auto t0 = std::chrono::steady_clock::now();
        auto r = s.run("text.insert", space);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(r);
        const double secs = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(secs);
        samples.push_back(secs * 1e6);
        if (s.document.para_at(Pos::body(block, 0))
                ->text.compare(12, std::strlen(expected_start), expected_start) != 0)
            state.SkipWithError("the word was not corrected");
        // Back to the plain document: the correction, the space and the word,
        // without teaching the exception lists.
        s.autocorrect_undo.reset();
        s.undo_steps(3);
    }
    std::sort(samples.begin(), samples.end());
    if (!samples.empty())
        state.counters["median_us"] = samples[samples.size() / 2];
}

void BM_SpaceCorrectsBuiltInEntry(benchmark::State& state) {
    space_after(state, "teh", "the ");
}

void BM_SpaceCorrectsUserEntry(benchmark::State& state) {
    space_after(state, "w5000", "word 5000 ");
}

void BM_SpaceAfterSentenceCapital(benchmark::State& state) {
    space_after(state, "end. next", "end. Next ");
}

// The same space with AutoCorrect off: what the command costs without it.
void BM_SpaceWithAutoCorrectOff(benchmark::State& state) {
    space_after(state, "teh", "teh ", false);
}

} // namespace

BENCHMARK(BM_SpaceWithAutoCorrectOff)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);
BENCHMARK(BM_SpaceCorrectsBuiltInEntry)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);
BENCHMARK(BM_SpaceCorrectsUserEntry)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);
BENCHMARK(BM_SpaceAfterSentenceCapital)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);
