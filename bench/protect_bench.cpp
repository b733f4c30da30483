// A keystroke in the editable range of a read-only 300-page document: the
// protection check, the handler with its undo snapshot, and the guard that
// compares everything outside the range with the document before.
#include <benchmark/benchmark.h>

#include "long_document.hpp"
#include "scribola_engine/protect.hpp"
#include "scribola_engine/session.hpp"

using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Pos;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

namespace {

// The long document protected read-only, with a range open to everyone
// around paragraph 1500.
Document protected_long_document() {
    Document d = long_document();
    (void)d.insert_object(Pos::body(1500, 0), InlineObject{InlineObject::PermStart{1, "everyone", ""}},
                          {});
    const std::size_t end = d.para_at(Pos::body(1500, 0))->text.size();
    (void)d.insert_object(Pos::body(1500, end), InlineObject{InlineObject::PermEnd{1}}, {});
    d.settings.mut().protection = "readOnly";
    return d;
}

void BM_ProtectedKeystroke(benchmark::State& state) {
    Session s(protected_long_document());
    const jsonkit::Value args(jsonkit::Object{{"text", jsonkit::Value("a")}});
    s.selection = Selection::caret(Pos::body(1500, 10));
    for (auto _ : state) {
        // A fresh caret each time: consecutive typing would join one undo step.
        state.PauseTiming();
        s.selection = Selection::caret(Pos::body(1500, 10));
        s.typing_merge_selection.reset();
        state.ResumeTiming();
        auto r = s.run("text.insert", args);
        if (!r)
            state.SkipWithError(r.error().text().c_str());
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ProtectedKeystroke)->Unit(benchmark::kMillisecond)->Iterations(200);

// The guard alone on the same document after one keystroke.
void BM_RegionGuard(benchmark::State& state) {
    Session s(protected_long_document());
    const Document before = s.document;
    (void)s.document.insert_text(Pos::body(1500, 10), "a", {});
    for (auto _ : state)
        benchmark::DoNotOptimize(scribola_engine::cmd::protect::regions_kept(s, before));
}
BENCHMARK(BM_RegionGuard)->Unit(benchmark::kMillisecond);

} // namespace
