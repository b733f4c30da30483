// Updating a table of contents of 1,000 headings in the long document: both
// layout passes, the page of every entry, the entries rebuilt (fonts loaded,
// the layout cache warm from the previous update).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "layout_document.hpp"
#include "long_document.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"

using scribola_doc::Document;
using scribola_engine::session::Session;

namespace {

// The long document with every third paragraph a heading of level 1 to 3.
Document headed_long_document() {
    Document d = long_document();
    for (std::uint32_t i = 0; i < 3000; i += 3)
        if (auto p = d.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{i}); p.ok()) {
            p.value()->props.style = "Heading" + std::to_string(1 + (i / 3) % 3);
            p.value()->touch();
        }
    return d;
}

// The fonts in place, the table inserted and updated once (fonts loaded,
// layout cache warm).
void warm_toc(Session& s, benchmark::State& state, const jsonkit::Value& none) {
    bench_layout::use_fonts("scribola-toc-bench",
                            {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                             "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
    if (!s.run("references.toc", none).ok()) state.SkipWithError("no table of contents");
    (void)s.run("references.updateToc", none);
}

void BM_UpdateToc1000Headings(benchmark::State& state) {
    Session s(headed_long_document());
    const jsonkit::Value none(jsonkit::Object{});
    warm_toc(s, state, none);
    auto* cache = dynamic_cast<scribola_engine::session::PageLayoutCache*>(s.layout_cache.get());
    const std::uint64_t misses = cache ? cache->cache.misses : 0;
    for (auto _ : state) {
        auto r = s.run("references.updateToc", none);
        benchmark::DoNotOptimize(r);
    }
    // Paragraphs laid out anew per update (the rest come from the cache).
    if (cache)
        state.counters["laid_out_per_update"] =
            double(cache->cache.misses - misses) / double(state.iterations());
}
BENCHMARK(BM_UpdateToc1000Headings)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same after a heading was renamed: an entry changes.
void BM_UpdateToc1000HeadingsAfterRename(benchmark::State& state) {
    Session s(headed_long_document());
    const jsonkit::Value none(jsonkit::Object{});
    warm_toc(s, state, none);
    std::uint32_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A heading far down the document, one letter longer each time.
        const std::size_t at = s.document.body.size() - 3 - (n++ % 50) * 3;
        (void)s.document.insert_text(scribola_doc::Pos::body(std::uint32_t(at), 0), "x", {});
        state.ResumeTiming();
        auto r = s.run("references.updateToc", none);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_UpdateToc1000HeadingsAfterRename)->Unit(benchmark::kMillisecond)->Iterations(5);

// For scale: one fresh layout of the same document with its table, cache warm
// (an update makes two).
void BM_WarmLayoutWithToc(benchmark::State& state) {
    Session s(headed_long_document());
    const jsonkit::Value none(jsonkit::Object{});
    if (!s.run("references.toc", none).ok()) state.SkipWithError("no table of contents");
    (void)s.layout();
    for (auto _ : state) {
        ++s.generation;
        s.cached_layout.reset();
        benchmark::DoNotOptimize(s.layout());
    }
}
BENCHMARK(BM_WarmLayoutWithToc)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
