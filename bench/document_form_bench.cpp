// Reading and writing a long generated document in the form's JSON text (its
// body alone, and the whole document with every document-level record),
// beside a well-known fast DOM parser and pretty writer working on the same
// bytes as the yardstick; and the form's round trip of a long real .docx
// beside opening that .docx.
//
// Goals: reading the whole document into the model at least the DOM parse's
// MB/s, writing it at least the pretty writer's (indent 2) writing its DOM;
// writing plus reading the real document's model at most half the time its
// .docx takes to open.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "child_process.hpp"
#include "heap_kept.hpp"
#include "jsonkit/pull.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_engine/json/blocks.hpp"
#include "scribola_engine/json/document.hpp"
#include "scribola_engine/json/pretty.hpp"
#include "scribola_engine/json/testing/generate.hpp"

// Heap blocks taken on this thread, to count what one read of the document
// allocates (a plain per-thread count: the timed loops pay no atomic).
namespace {
thread_local std::uint64_t t_news = 0;
thread_local std::uint64_t t_new_bytes = 0;
} // namespace

// Counting replacements of the global allocation functions; GCC cannot see
// that they pair with each other.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    ++t_news;
    t_new_bytes += n;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

namespace doc = scribola_doc;

// About 300 pages of every record kind: formatted runs, paragraph
// properties, inline objects of every kind, sections, and tables with merged
// and nested cells (the generator the form's tests use).
const doc::Blocks& body() {
    static const doc::Blocks blocks = scribola_engine::json::testing::generated_body(3000);
    return blocks;
}

const std::string& text() {
    static const std::string t = *scribola_engine::json::to_pretty_text(body());
    return t;
}

// What a timed pass made is freed with the timing paused: a read is timed
// up to its result, as the DOM parse beside it is (BM_FormFreeDocument times
// the freeing of the model on its own).
template <class T> void free_untimed(benchmark::State& state, T& made) {
    state.PauseTiming();
    { T gone = std::move(made); }
    state.ResumeTiming();
}

// Reads the text's blocks over and over, freeing each result untimed.
void read_blocks(benchmark::State& state, const std::string& t) {
    for (auto _ : state) {
        auto blocks = scribola_engine::json::from_text<doc::Blocks>(t);
        if (!blocks)
            state.SkipWithError("read error");
        benchmark::DoNotOptimize(blocks);
        free_untimed(state, blocks);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}

void BM_FormReadBlocks(benchmark::State& state) {
    read_blocks(state, text());
}
BENCHMARK(BM_FormReadBlocks)->Unit(benchmark::kMillisecond);

// The yardsticks: RapidJSON's DOM parse of a text, and its pretty writer
// writing the same text's DOM back out. Each parse makes a DOM of its own,
// freed untimed like the form's models.
void rapidjson_dom(benchmark::State& state, const std::string& t) {
    for (auto _ : state) {
        auto d = std::make_unique<rapidjson::Document>();
        d->Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag>(
            t.c_str(), t.size());
        if (d->HasParseError())
            state.SkipWithError("rapidjson parse error");
        benchmark::DoNotOptimize(d);
        free_untimed(state, d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}

void rapidjson_pretty(benchmark::State& state, const std::string& t) {
    rapidjson::Document d;
    d.Parse(t.c_str(), t.size());
    for (auto _ : state) {
        rapidjson::StringBuffer out;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(out);
        w.SetIndent(' ', 2);
        d.Accept(w);
        benchmark::DoNotOptimize(out.GetString());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}

void BM_FormRapidJsonDom(benchmark::State& state) {
    rapidjson_dom(state, text());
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
    rapidjson_pretty(state, text());
}
BENCHMARK(BM_FormRapidJsonPretty)->Unit(benchmark::kMillisecond);

// A table of many rows: the one list of the form that runs to thousands of
// elements read from text (rows), with the DOM parse of the same text.
const std::string& long_table_text() {
    static const std::string t = [] {
        doc::Table table;
        table.grid = {200, 200};
        for (int i = 0; i < 4000; ++i) {
            doc::Row row;
            for (int c = 0; c < 2; ++c) {
                doc::Cell cell;
                cell.blocks.push_back(doc::para_block(doc::Paragraph::with_text(
                    "Buňka " + std::to_string(i) + "/" + std::to_string(c), {})));
                row.cells.push_back(std::move(cell));
            }
            table.rows.push_back(std::move(row));
        }
        doc::Blocks blocks;
        blocks.push_back(doc::table_block(std::move(table)));
        return *scribola_engine::json::to_pretty_text(blocks);
    }();
    return t;
}

void BM_FormReadLongTable(benchmark::State& state) {
    read_blocks(state, long_table_text());
}
BENCHMARK(BM_FormReadLongTable)->Unit(benchmark::kMillisecond);

void BM_FormRapidJsonDomLongTable(benchmark::State& state) {
    rapidjson_dom(state, long_table_text());
}
BENCHMARK(BM_FormRapidJsonDomLongTable)->Unit(benchmark::kMillisecond);

// --- the whole document -------------------------------------------------------

const doc::Document& document() {
    static const doc::Document d = scribola_engine::json::testing::generated_document(3000);
    return d;
}

const std::string& document_text() {
    static const std::string t = *scribola_engine::json::document_to_text(document());
    return t;
}

// What is timed must read the model whole: the model read once writes the
// same text again, byte for byte. That read also counts the heap blocks one
// read takes (and their bytes).
bool reads_back_whole(const std::string& t, std::uint64_t& news, std::uint64_t& bytes) {
    const std::uint64_t news_before = t_news, bytes_before = t_new_bytes;
    jsonkit::Reader r(t);
    auto d = scribola_engine::json::read_document(r);
    news = t_news - news_before;
    bytes = t_new_bytes - bytes_before;
    if (!d)
        return false;
    auto again = scribola_engine::json::document_to_text(*d);
    return again && *again == t;
}

void BM_FormReadDocument(benchmark::State& state) {
    const std::string& t = document_text();
    std::uint64_t news = 0, bytes = 0;
    if (!reads_back_whole(t, news, bytes)) {
        state.SkipWithError("the document read does not write back its text");
        return;
    }
    state.counters["heap_blocks"] = static_cast<double>(news);
    state.counters["heap_bytes"] = static_cast<double>(bytes);
    for (auto _ : state) {
        jsonkit::Reader r(t);
        auto d = scribola_engine::json::read_document(r);
        if (!d)
            state.SkipWithError("read error");
        benchmark::DoNotOptimize(d);
        free_untimed(state, d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_FormReadDocument)->Unit(benchmark::kMillisecond);

// Freeing the model one read made, timed alone.
void BM_FormFreeDocument(benchmark::State& state) {
    const std::string& t = document_text();
    for (auto _ : state) {
        state.PauseTiming();
        jsonkit::Reader r(t);
        auto d = scribola_engine::json::read_document(r);
        if (!d)
            state.SkipWithError("read error");
        state.ResumeTiming();
        { auto gone = std::move(d); }
    }
}
BENCHMARK(BM_FormFreeDocument)->Unit(benchmark::kMillisecond);

void BM_FormRapidJsonDomDocument(benchmark::State& state) {
    rapidjson_dom(state, document_text());
}
BENCHMARK(BM_FormRapidJsonDomDocument)->Unit(benchmark::kMillisecond);

void BM_FormWriteDocument(benchmark::State& state) {
    const doc::Document& d = document();
    for (auto _ : state) {
        auto t = scribola_engine::json::document_to_text(d);
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document_text().size()));
}
BENCHMARK(BM_FormWriteDocument)->Unit(benchmark::kMillisecond);

void BM_FormRapidJsonPrettyDocument(benchmark::State& state) {
    rapidjson_pretty(state, document_text());
}
BENCHMARK(BM_FormRapidJsonPrettyDocument)->Unit(benchmark::kMillisecond);

// --- a long real document ---------------------------------------------------------

// About 300 pages that python-docx writes and the office suite saves again
// (bench/make_docx_fixture.py, cached in the build folder), with its model.
struct LongDocx {
    std::string bytes;
    std::optional<doc::Document> model;
    std::string error;
};

const LongDocx& long_docx() {
    static const LongDocx f = [] {
        LongDocx out;
        const std::filesystem::path path =
            std::filesystem::path(SEVO_BINARY_DIR) / "bench-data" / "long.docx";
        if (!bench_child::run(
                 {"/usr/bin/python3", SEVO_SOURCE_DIR "/bench/make_docx_fixture.py", path.string()})
                 .ok) {
            out.error = "python3-docx and the office suite could not make the document";
            return out;
        }
        out.bytes = whole_file(path);
        auto opened = scribola_docx::read::read(out.bytes);
        if (!opened) {
            out.error = "the benchmark document does not open: " + opened.error().text();
            out.bytes.clear();
            return out;
        }
        out.model = std::move(*opened);
        return out;
    }();
    return f;
}

void BM_FormLongDocxOpen(benchmark::State& state) {
    const LongDocx& f = long_docx();
    if (!f.model) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    for (auto _ : state) {
        auto d = scribola_docx::read::read(f.bytes);
        if (!d)
            state.SkipWithError("open error");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
}
BENCHMARK(BM_FormLongDocxOpen)->Unit(benchmark::kMillisecond);

// The opened model written to the form and read back.
void BM_FormLongDocxRoundTrip(benchmark::State& state) {
    const LongDocx& f = long_docx();
    if (!f.model) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    std::size_t text_bytes = 0;
    for (auto _ : state) {
        auto t = scribola_engine::json::document_to_text(*f.model);
        if (!t) {
            state.SkipWithError("write error");
            break;
        }
        text_bytes = t->size();
        jsonkit::Reader r(*t);
        auto d = scribola_engine::json::read_document(r);
        if (!d)
            state.SkipWithError("read error");
        benchmark::DoNotOptimize(d);
    }
    state.counters["form_bytes"] = static_cast<double>(text_bytes);
}
BENCHMARK(BM_FormLongDocxRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace
