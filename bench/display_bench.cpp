// Display lists: one dense Letter page (a dozen paragraphs, some 50 lines,
// of prose in Czech and English; about half the words underlined,
// highlighted, struck through, or inserted or deleted by one of three
// authors with the marks shown; comment ranges; an inline picture in every
// third paragraph, a filled ellipse and an arrowed connector in every
// fourth) turned into its display list by `page_display`, without and with
// formatting marks.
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

// The shared prose with about half its words formatted or tracked.
Paragraph dense_prose(unsigned seed, int words) {
    // Offsets below index this text, so the words are formatted first and the objects inserted
    // afterwards, when shifting the text no longer matters.
    Paragraph p = bench_layout::prose(seed, words);
    std::size_t at = 0;
    // Walks the text word by word, with i as the word's number. The last word ends at the text's
    // size, which puts the next start past it and ends the loop.
    for (unsigned i = 0; at < p.text.size(); ++i) {
        const std::size_t space = p.text.find(' ', at);
        const std::size_t end = space == std::string::npos ? p.text.size() : space;
        // Five of the ten kinds change something, which gives the half. The seed shifts the
        // pattern between paragraphs: with seed 3, word 0 is highlighted and word 2 is inserted.
        const unsigned kind = (seed + i) % 10;
        const auto mark = [&](scribola_doc::CharProps& c) {
            switch (kind) {
            case 1:
                c.underline = scribola_doc::props::Underline::Single;
                break;
            case 3:
                c.highlight = scribola_doc::props::Highlight::Yellow;
                break;
            case 5:
                // An index into the document's revisions, where 0 to 2 must be the insertions and
                // 3 to 5 the deletions. With seed 0, word 5 gets insertion 2 and word 7 gets
                // deletion 3 + 7 % 3 = 4.
                c.ins = std::uint32_t((seed + i) % 3);
                break;
            case 7:
                c.del = std::uint32_t(3 + (seed + i) % 3);
                break;
            case 8:
                c.strike = true;
                break;
            default:
                break;
            }
        };
        // The other kinds leave the properties alone, so the call is skipped for them. The range
        // stops before the space, which stays unformatted.
        if (kind == 1 || kind == 3 || kind == 5 || kind == 7 || kind == 8)
            (void)p.format(at, end, mark);
        at = end + 1;
    }
    if (seed % 3 == 0) {
        scribola_doc::InlineObject::Image im;
        im.media = "media/image" + std::to_string(seed) + ".png";
        im.w = 40, im.h = 30;
        (void)p.insert_object(p.text.size() / 2, scribola_doc::InlineObject(im),
                              char_props(false, false));
    }
    // Both shapes go in at offset 0, so the arrow, inserted second, ends up before the ellipse.
    // Paragraph 6 meets this test and the picture's, and so carries all three objects.
    if (seed % 4 == 2) {
        namespace dr = scribola_doc::drawing;
        scribola_doc::InlineObject::Shape ellipse;
        ellipse.kind = dr::ShapeKind::Ellipse;
        ellipse.w = 36, ellipse.h = 24;
        ellipse.fill = dr::Fill{dr::Fill::Solid{{30, 90, 200}}};
        ellipse.stroke = scribola_doc::props::Rgb{0, 0, 0};
        ellipse.stroke_width = 1;
        scribola_doc::InlineObject::Shape arrow;
        arrow.kind = dr::ShapeKind::ElbowConnector;
        arrow.w = 48, arrow.h = 18;
        arrow.stroke = scribola_doc::props::Rgb{200, 40, 40};
        arrow.stroke_width = 1.5f;
        arrow.extra.arrow_end = true;
        (void)p.insert_object(0, scribola_doc::InlineObject(ellipse),
                              char_props(false, false));
        (void)p.insert_object(0, scribola_doc::InlineObject(arrow),
                              char_props(false, false));
    }
    // Start and end carry the same seed, which pairs them and keeps the ranges of different
    // paragraphs apart.
    if (seed % 4 == 1) {
        (void)p.insert_object(
            10, scribola_doc::InlineObject(scribola_doc::InlineObject::CommentStart{seed}),
            char_props(false, false));
        (void)p.insert_object(
            40, scribola_doc::InlineObject(scribola_doc::InlineObject::CommentEnd{seed}),
            char_props(false, false));
    }
    return p;
}

// The layout is computed from this document once, and the display list is built from both
// together, so the document must not change after the constructor.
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
        // Emptied first, so that the body holds just the paragraphs added below.
        doc.body = {};
        // The three authors come twice, first for insertions and then for deletions, in the order
        // that the indexes in dense_prose rely on: revision 4 is Ben's deletion.
        for (const char* author : {"Ana", "Ben", "Cy", "Ana", "Ben", "Cy"}) {
            scribola_doc::Revision r;
            r.author = author;
            // The size is read before the push, so it is the index of the revision being built.
            r.kind = doc.revisions->size() < 3 ? scribola_doc::Revision::Kind::Insert
                                              : scribola_doc::Revision::Kind::Delete;
            doc.revisions.mut().push_back(r);
        }
        for (unsigned k = 0; k < 40; ++k)
            doc.body.push_back(scribola_doc::BlockRef(scribola_doc::Block(dense_prose(k, 45))));
        layout = scribola_layout::layout(doc, cache, scribola_layout::LayoutOptions{});
    }
};

// `marks`: formatting marks shown, as on screen; PDF export shows none.
void BM_PageDisplayDense(benchmark::State& state) {
    // Static because the framework calls this function several times, for both arguments and to
    // find the iteration count; the document is laid out on the first call alone, outside the
    // timed loop.
    static DensePage page;
    scribola_layout::display::DisplayOptions options;
    options.show_comments = true;
    options.show_all_marks = state.range(0) != 0;
    std::size_t items = 0, shapes = 0;
    for (auto _ : state) {
        // The list lives for one iteration, so the time covers freeing it as well as building it.
        auto list = scribola_layout::display::page_display(page.doc, page.layout.pages[0], options);
        items = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    using Draw = scribola_layout::display::Draw;
    // Counted on a separate list after the timing. Each top-level item adds 0 or 1; the children
    // of a group are not visited.
    for (const Draw& d : scribola_layout::display::page_display(page.doc, page.layout.pages[0], options))
        shapes += d.as<Draw::Shape>() != nullptr || d.as<Draw::SegPath>() != nullptr;
    state.counters["items"] = double(items);
    state.counters["shapes"] = double(shapes);
    // The pages of the whole layout, though only the first is measured.
    state.counters["pages"] = double(page.layout.pages.size());
}
BENCHMARK(BM_PageDisplayDense)->ArgName("marks")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
