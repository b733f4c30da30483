// Page layout: a generated 300-page document (prose in Czech and English with
// bold and italic stretches, two-column sections, numbered and bulleted
// lists) laid out with a fresh cache (fonts loaded), again with the same cache
// unchanged, and after one keystroke into a paragraph on page 150 through the
// editing session.
#include "scribola_doc/document.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/page.hpp"

#include <benchmark/benchmark.h>

#include "layout_document.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using scribola_doc::Paragraph;

namespace {

using bench_layout::prose;

void use_fonts() {
    bench_layout::use_fonts("scribola-page-bench",
                            {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                             "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
                             "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
}

// About 300 Letter pages: every tenth page-sized stretch is a two-column
// section, and every page has a short list; with `floats`, the first
// paragraph of every page-sized stretch holds a picture of 120 × 90 pt that
// the text wraps around.
scribola_doc::Document make_document(bool floats = false) {
    auto doc = scribola_doc::Document::new_();
    doc.body = {};
    using scribola_doc::numbering::ListKind;
    const auto numbered =
        doc.numbering.mut().try_add_levels(std::nullopt, levels_for(ListKind(ListKind::Numbered)));
    const auto bullets =
        doc.numbering.mut().try_add_levels(std::nullopt, levels_for(ListKind(ListKind::Bullet)));
    for (unsigned page = 0; page < 300; ++page) {
        for (unsigned k = 0; k < 8; ++k) {
            Paragraph p = prose(page * 10 + k, 60);
            if (floats && k == 0) {
                scribola_doc::InlineObject::Image picture;
                picture.media = "media/none.png";
                picture.w = 120, picture.h = 90;
                picture.float_.wrap = scribola_doc::para::WrapMode::Square;
                (void)p.insert_object(0, scribola_doc::InlineObject(picture), p.runs[0].props);
            }
            doc.body.push_back(scribola_doc::BlockRef(scribola_doc::Block(std::move(p))));
        }
        for (unsigned k = 0; k < 3; ++k) {
            Paragraph item = prose(page * 10 + 6 + k, 8);
            item.props.numbering =
                scribola_doc::props::NumRef{page % 2 ? *bullets : *numbered, std::uint8_t(k % 2)};
            doc.body.push_back(scribola_doc::BlockRef(scribola_doc::Block(std::move(item))));
        }
        if (page % 10 == 9) {
            Paragraph last = *doc.body[doc.body.size() - 1]->para();
            scribola_doc::SectionProps s;
            if (page % 20 == 9)
                s.columns.count = 2;
            last.section = s;
            doc.body[doc.body.size() - 1] =
                scribola_doc::BlockRef(scribola_doc::Block(std::move(last)));
        }
    }
    return doc;
}

// With the paragraphs laid out ahead by as many helper threads as the
// argument says (0: the page loop lays out every paragraph itself; 3: the
// cache's default).
void BM_PageLayoutCold(benchmark::State& state) {
    use_fonts();
    const auto doc = make_document();
    scribola_layout::LayoutOptions o;
    {
        scribola_layout::LayoutCache warmup;
        benchmark::DoNotOptimize(scribola_layout::layout(doc, warmup, o)); // fonts loaded
    }
    std::size_t pages = 0;
    for (auto _ : state) {
        scribola_layout::LayoutCache cache;
        cache.helpers = std::uint8_t(state.range(0));
        pages = scribola_layout::layout(doc, cache, o).pages.size();
    }
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_PageLayoutCold)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

// The same pages with a picture on each that the text wraps around, laid out
// with a fresh cache and no helper threads.
void BM_PageLayoutAroundFloatsCold(benchmark::State& state) {
    use_fonts();
    const auto doc = make_document(true);
    scribola_layout::LayoutOptions o;
    {
        scribola_layout::LayoutCache warmup;
        benchmark::DoNotOptimize(scribola_layout::layout(doc, warmup, o));
    }
    std::size_t pages = 0;
    for (auto _ : state) {
        scribola_layout::LayoutCache cache;
        cache.helpers = 0;
        pages = scribola_layout::layout(doc, cache, o).pages.size();
    }
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_PageLayoutAroundFloatsCold)->Unit(benchmark::kMillisecond);

void BM_PageLayoutWarm(benchmark::State& state) {
    use_fonts();
    const auto doc = make_document();
    scribola_layout::LayoutOptions o;
    scribola_layout::LayoutCache cache;
    benchmark::DoNotOptimize(scribola_layout::layout(doc, cache, o));
    const auto misses = cache.misses, hits = cache.hits;
    for (auto _ : state)
        benchmark::DoNotOptimize(scribola_layout::layout(doc, cache, o));
    state.counters["misses"] =
        benchmark::Counter(double(cache.misses - misses), benchmark::Counter::kAvgIterations);
    state.counters["hits"] =
        benchmark::Counter(double(cache.hits - hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PageLayoutWarm)->Unit(benchmark::kMillisecond);

// One letter typed into a paragraph on page 150, then the session's layout.
void BM_KeystrokeOnPage150(benchmark::State& state) {
    use_fonts();
    scribola_engine::session::Session s(make_document());
    s.layout();
    s.selection =
        scribola_engine::session::Selection::caret(scribola_doc::Pos::body(150 * 9 + 2, 20));
    for (auto _ : state) {
        auto r = s.run("text.insert", jsonkit::Value(jsonkit::Object{{"text", "x"}}));
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(s.fresh_layout(std::nullopt));
    }
}
BENCHMARK(BM_KeystrokeOnPage150)->Unit(benchmark::kMillisecond);

} // namespace
