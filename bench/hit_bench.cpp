// Hit testing on a dense page of a 300-page document: the position under a
// point and the caret of that position, for points spread over page 150
// (prose in Czech and English with bold and italic stretches, laid out in
// Liberation Sans). Goal: under 50 µs for the pair.
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/hit.hpp"
#include "scribola_layout/page.hpp"

#include <benchmark/benchmark.h>

#include "layout_document.hpp"

#include <string>
#include <utility>
#include <vector>

namespace {

// About 300 Letter pages of dense prose.
const scribola_layout::DocLayout& hit_layout() {
    static const scribola_layout::DocLayout layout = [] {
        bench_layout::use_fonts("scribola-hit-bench",
                                {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                 "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
                                 "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
        auto doc = scribola_doc::Document::new_();
        doc.body = {};
        for (unsigned k = 0; k < 300 * 9; ++k)
            doc.body.push_back(scribola_doc::BlockRef(scribola_doc::Block(bench_layout::prose(k, 70))));
        scribola_layout::LayoutCache cache;
        return scribola_layout::layout(doc, cache, scribola_layout::LayoutOptions{});
    }();
    return layout;
}

void BM_HitAndCaretOnDensePage(benchmark::State& state) {
    const auto& d = hit_layout();
    const std::size_t page = d.pages.size() / 2;
    const auto& p = d.pages[page];
    // A grid of points over the page, margins included.
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) points.emplace_back(p.width * (i + 0.5f) / 16, p.height * (j + 0.5f) / 16);
    std::size_t k = 0, carets = 0;
    for (auto _ : state) {
        const auto [x, y] = points[k++ % points.size()];
        const auto pos = d.hit(page, scribola_doc::StoryRef::body(), x, y);
        if (pos) {
            const auto c = d.caret_on(*pos, page);
            carets += c.has_value();
            benchmark::DoNotOptimize(c);
        }
    }
    state.counters["pages"] = double(d.pages.size());
    state.counters["lines"] = double(scribola_layout::hit::page_lines(p, scribola_doc::StoryRef::body()).size());
    state.counters["carets"] = benchmark::Counter(double(carets), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HitAndCaretOnDensePage)->Unit(benchmark::kMicrosecond);

// The vertical move down from a line in the middle of the dense page.
void BM_VerticalOnDensePage(benchmark::State& state) {
    const auto& d = hit_layout();
    const std::size_t page = d.pages.size() / 2;
    const auto& p = d.pages[page];
    const auto start = d.hit(page, scribola_doc::StoryRef::body(), p.width / 2, p.height / 2);
    if (!start) {
        state.SkipWithError("no text on the page");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(d.vertical(*start, true, 1, page, p.width / 2));
}
BENCHMARK(BM_VerticalOnDensePage)->Unit(benchmark::kMicrosecond);

} // namespace
