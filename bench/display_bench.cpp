// Display lists: one dense Letter page (about 25 paragraphs of prose in Czech
// and English, every tenth word underlined, highlighted or struck through,
// tracked insertions and deletions by three authors with marks shown, a
// comment range, and an inline picture in every third paragraph) turned into
// its display list by `page_display`, without and with formatting marks.
// Goal: under 1 ms per page.
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/display.hpp"
#include "scribola_layout/page.hpp"

#include <benchmark/benchmark.h>

#include "layout_document.hpp"

#include <string>

using scribola_doc::Paragraph;

namespace {

using bench_layout::char_props;
using bench_layout::czech;
using bench_layout::english;

Paragraph dense_prose(unsigned seed, int words) {
    Paragraph p;
    const bool cz = seed % 2 == 0;
    for (int i = 0; i < words; ++i) {
        const char* w = cz ? czech[(seed * 7 + i * 3) % 16] : english[(seed * 5 + i * 7) % 18];
        const std::string word = std::string(w) + (i + 1 < words ? " " : ".");
        p.text += word;
        auto props = char_props(i % 13 == 3, i % 17 == 5);
        switch ((seed + unsigned(i)) % 10) {
        case 1: props.underline = scribola_doc::props::Underline::Single; break;
        case 3: props.highlight = scribola_doc::props::Highlight::Yellow; break;
        case 5: props.ins = std::uint32_t((seed + unsigned(i)) % 3); break;
        case 7: props.del = std::uint32_t(3 + (seed + unsigned(i)) % 3); break;
        case 8: props.strike = true; break;
        default: break;
        }
        p.runs.push_back({word.size(), props});
    }
    p.normalize();
    p.mark = char_props(false, false);
    if (seed % 3 == 0) {
        scribola_doc::InlineObject::Image im;
        im.media = "media/image" + std::to_string(seed) + ".png";
        im.w = 40, im.h = 30;
        (void)p.insert_object(p.text.size() / 2, scribola_doc::InlineObject(im), char_props(false, false));
    }
    if (seed % 4 == 1) {
        (void)p.insert_object(10, scribola_doc::InlineObject(scribola_doc::InlineObject::CommentStart{seed}),
                              char_props(false, false));
        (void)p.insert_object(40, scribola_doc::InlineObject(scribola_doc::InlineObject::CommentEnd{seed}),
                              char_props(false, false));
    }
    return p;
}

struct DensePage {
    scribola_doc::Document doc = scribola_doc::Document::new_();
    scribola_layout::LayoutCache cache;
    scribola_layout::DocLayout layout;
    DensePage() {
        bench_layout::use_fonts("scribola-display-bench",
                                {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                 "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
                                 "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
        doc.body = {};
        for (const char* author : {"Ana", "Ben", "Cy", "Ana", "Ben", "Cy"}) {
            scribola_doc::Revision r;
            r.author = author;
            r.kind = doc.revisions.size() < 3 ? scribola_doc::Revision::Kind::Insert
                                              : scribola_doc::Revision::Kind::Delete;
            doc.revisions.push_back(r);
        }
        for (unsigned k = 0; k < 40; ++k)
            doc.body.push_back(scribola_doc::BlockRef(scribola_doc::Block(dense_prose(k, 45))));
        layout = scribola_layout::layout(doc, cache, scribola_layout::LayoutOptions{});
    }
};

// `marks`: formatting marks shown, as on screen; PDF export shows none.
void BM_PageDisplayDense(benchmark::State& state) {
    static DensePage page;
    scribola_layout::display::DisplayOptions options;
    options.show_comments = true;
    options.show_all_marks = state.range(0) != 0;
    std::size_t items = 0;
    for (auto _ : state) {
        auto list = scribola_layout::display::page_display(page.doc, page.layout.pages[0], options);
        items = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["items"] = double(items);
    state.counters["pages"] = double(page.layout.pages.size());
}
BENCHMARK(BM_PageDisplayDense)->ArgName("marks")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
