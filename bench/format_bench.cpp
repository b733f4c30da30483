// Character formatting through the full command dispatch on a long document:
// bold over the whole text (toggle decision, application, undo snapshot) and
// bold on the word at a caret.
#include <benchmark/benchmark.h>

#include <string>

#include "long_document.hpp"
#include "scribola_engine/session.hpp"

using scribola_doc::Document;
using scribola_doc::Pos;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

namespace {

void BM_BoldWholeDocument(benchmark::State& state) {
    Session s(long_document());
    const jsonkit::Value none(jsonkit::Object{});
    s.selection = Selection{s.document.start_of(scribola_doc::StoryRef::body()),
                            s.document.end_of(scribola_doc::StoryRef::body())};
    for (auto _ : state) {
        auto r = s.run("format.bold", none);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_BoldWholeDocument)->Unit(benchmark::kMillisecond);

void BM_BoldWordAtCaret(benchmark::State& state) {
    Session s(long_document());
    s.selection = Selection::caret(Pos::body(1500, 2));
    const jsonkit::Value none(jsonkit::Object{});
    for (auto _ : state) {
        auto r = s.run("format.bold", none);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_BoldWordAtCaret);

} // namespace
