// The rich-text HTML writer on a long reply: 2,000 formatted paragraphs with
// lists and links, 10 tables and 20 pictures. Goal: under 20 ms per write.
#include <benchmark/benchmark.h>

#include "core_base/text.hpp"
#include "richtext_model/export.hpp"
#include "richtext_model/html.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_formats/model.hpp"

namespace {

namespace fm = scribola_formats::model;

// The reply is built in the formats model and turned into a Document once at the end. Its content
// depends on the loop counter alone, so both benchmarks below work on the same reply.
scribola_doc::Document long_reply() {
    auto png = core_base::text::base64_decode(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");
    std::vector<std::uint8_t> bytes(png->begin(), png->end());
    // Zeros pad the short decoded image up to 4,096 bytes; they come after its own data, which
    // stays as it was.
    bytes.resize(4096, 0); // a picture of a few kilobytes
    fm::FDoc d;
    for (int i = 0; i < 2000; ++i) {
        fm::Para p;
        fm::Fmt plain, strong, link;
        strong.bold = true;
        strong.color = fm::Rgb{200, 30, 30};
        link.link = "https://example.org/thread/" + std::to_string(i);
        p.push_text("Paragraph " + std::to_string(i) + " of the quoted reply, with some words ", plain);
        // The ampersand here and the angle brackets in the next run are characters that HTML text
        // has to escape.
        p.push_text("in bold & colour", strong);
        p.push_text(" and <a link> ", plain);
        p.push_text("here", link);
        // Every seventh paragraph is a list item whose other two values vary with i: 7 gives 1 and
        // false, 14 gives 2 and true. The cast is there because braces refuse a narrowing int.
        if (i % 7 == 0)
            p.list = fm::ListInfo{1, static_cast<std::uint8_t>(i % 3), i % 2 == 0};
        if (i % 100 == 50) {
            fm::Picture pic;
            pic.format = "png";
            pic.alt = "picture " + std::to_string(i);
            // Not moved from, as the later pictures take the same bytes.
            pic.data = bytes;
            pic.width = 300;
            pic.height = 200;
            p.inlines.push_back(std::move(pic));
        }
        d.blocks.emplace_back(std::move(p));
        // True for 100, 300 and so on up to 1900, which makes the ten tables. The paragraph is
        // already in the document here, so a table follows it.
        if (i % 200 == 100) {
            fm::FTable t;
            for (int r = 0; r < 5; ++r) {
                std::vector<fm::Cell> row;
                for (int c = 0; c < 4; ++c) {
                    fm::Cell cell;
                    fm::Para cp;
                    cp.push_text("cell " + std::to_string(r) + "," + std::to_string(c), plain);
                    cell.blocks.emplace_back(std::move(cp));
                    row.push_back(std::move(cell));
                }
                t.rows.push_back(std::move(row));
            }
            d.blocks.emplace_back(std::move(t));
        }
    }
    fm::SectionProps section;
    section.page_w = 612;
    section.page_h = 792;
    return fm::to_doc_in(d, section);
}

void BM_HtmlWriteReply(benchmark::State &state) {
    // Built before the loop, so that only the writing is timed.
    const auto doc = long_reply();
    const bool cid = state.range(0) != 0;
    for (auto _ : state) {
        auto out = richtext_model::html::write(doc, cid);
        benchmark::DoNotOptimize(out);
    }
    state.SetLabel(cid ? "content-id pictures" : "data URI pictures");
}
BENCHMARK(BM_HtmlWriteReply)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The shared writer preparation alone (mentions spelled out, then the
// side-format conversion), the part of a write that the writer builds on.
void BM_ExportReply(benchmark::State &state) {
    const auto doc = long_reply();
    for (auto _ : state) {
        auto out = richtext_model::export_doc(doc);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ExportReply)->Unit(benchmark::kMillisecond);

} // namespace
