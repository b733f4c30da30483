// Keystrokes through the full command dispatch on a long document, and the
// memory that undo history keeps for many small edits.
#include <benchmark/benchmark.h>

#include <string>

#include "long_document.hpp"
#include "scribola_engine/session.hpp"

using scribola_doc::Document;
using scribola_doc::Pos;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

namespace {

void BM_TypeKeystroke(benchmark::State& state) {
    Session s(long_document());
    s.selection = Selection::caret(Pos::body(1500, 10));
    // Words of five letters and a space, as typed.
    const json::Value keys[] = {
        json::Value(json::Object{{"text", "w"}}), json::Value(json::Object{{"text", "o"}}),
        json::Value(json::Object{{"text", "r"}}), json::Value(json::Object{{"text", "d"}}),
        json::Value(json::Object{{"text", "s"}}), json::Value(json::Object{{"text", " "}})};
    std::size_t k = 0;
    for (auto _ : state) {
        auto r = s.run("text.insert", keys[k]);
        k = (k + 1) % 6;
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TypeKeystroke);

// 500 separate steps and 500 redos: each step shares every untouched block, so
// the history grows with the edited paragraphs, not with the document.
void BM_UndoRedo500(benchmark::State& state) {
    Session s(long_document());
    const json::Value args(json::Object{{"text", "x"}});
    const json::Value none(json::Object{});
    for (auto _ : state) {
        for (int i = 0; i < 500; ++i) {
            s.selection = Selection::caret(Pos::body(static_cast<std::uint32_t>(i * 6), 0));
            (void)s.run("caret.set", json::Value(json::Object{
                                         {"pos", json::Value(json::Object{{"block", i * 6}})}}));
            (void)s.run("text.insert", args);
        }
        std::size_t shared = 0;
        for (const auto& step : s.undo_stack)
            for (std::size_t b = 0; b < step->document.body.size(); ++b)
                shared += step->document.body[b].same(s.document.body[b]);
        state.counters["shared_blocks_per_step"] =
            static_cast<double>(shared) / static_cast<double>(s.undo_stack.size());
        for (int i = 0; i < 500; ++i)
            (void)s.run("edit.undo", none);
        for (int i = 0; i < 500; ++i)
            (void)s.run("edit.redo", none);
        s.reset_history();
    }
}
BENCHMARK(BM_UndoRedo500)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
