// Reading and writing the body of a long generated document in the form's
// JSON text, beside a well-known fast DOM parser and pretty writer working
// on the same bytes as the yardstick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <malloc.h>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "scribola_doc/document.hpp"
#include "scribola_engine/json/blocks.hpp"
#include "scribola_engine/json/pretty.hpp"

namespace {

namespace doc = scribola_doc;
using IO = doc::InlineObject;

// About 300 pages: paragraphs with formatted runs, paragraph properties,
// fields, bookmarks, notes and rubies, and a small table every tenth block.
// Drawings, placements and equations are written by their own families.
const doc::Blocks& body() {
    static const doc::Blocks blocks = [] {
        doc::Blocks out;
        std::uint64_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return seed >> 33;
        };
        for (int i = 0; i < 3000; ++i) {
            if (i % 10 == 9) {
                doc::Table t;
                t.grid = {120.5f, 240.25f};
                for (int r = 0; r < 3; ++r) {
                    doc::Row row;
                    for (int c = 0; c < 2; ++c) {
                        doc::Cell cell;
                        doc::Paragraph p;
                        p.text = "Bu\xC5\x88ka " + std::to_string(next() % 1000);
                        p.runs = {doc::Run{p.text.size(), {}}};
                        cell.blocks.push_back(doc::para_block(std::move(p)));
                        row.cells.push_back(std::move(cell));
                    }
                    t.rows.push_back(std::move(row));
                }
                out.push_back(doc::table_block(std::move(t)));
                continue;
            }
            doc::Paragraph p;
            p.text = "P\xC5\x99\xC3\xadli\xC5\xa1 \xC5\xbelu\xC5\xa5ou\xC4\x8Dk\xC3\xbd k\xC5\xAF\xC5\x88 "
                     "\\\"\xC3\xBA\xC5\xA1p\xC4\x9Bl\\\" " +
                     std::to_string(next()) + " \xEF\xBF\xBC and more words to fill a line of text.";
            const std::size_t half = p.text.size() / 2;
            p.runs = {doc::Run{half, {}}, doc::Run{p.text.size() - half, {}}};
            p.runs[1].props.bold = true;
            p.runs[1].props.size = 10.5f + static_cast<float>(next() % 10);
            p.props.space_after = 6;
            if (i % 3 == 0)
                p.props.keep_next = true;
            switch (i % 4) {
            case 0:
                p.objects.push_back(IO(IO::Field{"PAGE", std::to_string(i), false, false, false, ""}));
                break;
            case 1:
                p.objects.push_back(IO(IO::BookmarkStart{"b" + std::to_string(i)}));
                break;
            case 2:
                p.objects.push_back(IO(IO::NoteRef{doc::para::NoteKind::Footnote,
                                                   static_cast<std::uint32_t>(i), ""}));
                break;
            default: {
                IO::Ruby r;
                r.base = "\xE6\xBC\xA2";
                r.ruby = "\xE3\x81\x8B\xE3\x82\x93";
                r.size = 5;
                r.raise = 10;
                p.objects.push_back(IO(std::move(r)));
            }
            }
            out.push_back(doc::para_block(std::move(p)));
        }
        return out;
    }();
    return blocks;
}

const std::string& text() {
    static const std::string t = *scribola_engine::json::to_pretty_text(body());
    return t;
}

const bool kHeapKept = [] {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    return true;
}();

void BM_FormReadBlocks(benchmark::State& state) {
    const std::string& t = text();
    for (auto _ : state) {
        auto blocks = scribola_engine::json::from_text<doc::Blocks>(t);
        if (!blocks)
            state.SkipWithError("read error");
        benchmark::DoNotOptimize(blocks);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_FormReadBlocks)->Unit(benchmark::kMillisecond);

void BM_FormRapidJsonDom(benchmark::State& state) {
    const std::string& t = text();
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag>(
            t.c_str(), t.size());
        if (d.HasParseError())
            state.SkipWithError("rapidjson parse error");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_FormRapidJsonDom)->Unit(benchmark::kMillisecond);

void BM_FormWritePretty(benchmark::State& state) {
    const doc::Blocks& b = body();
    for (auto _ : state) {
        auto t = scribola_engine::json::to_pretty_text(b);
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_FormWritePretty)->Unit(benchmark::kMillisecond);

void BM_FormRapidJsonPretty(benchmark::State& state) {
    rapidjson::Document d;
    d.Parse(text().c_str(), text().size());
    for (auto _ : state) {
        rapidjson::StringBuffer out;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(out);
        w.SetIndent(' ', 2);
        d.Accept(w);
        benchmark::DoNotOptimize(out.GetString());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_FormRapidJsonPretty)->Unit(benchmark::kMillisecond);

} // namespace
