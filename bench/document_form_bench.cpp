// Reading and writing the body of a long generated document in the form's
// JSON text, beside a well-known fast DOM parser and pretty writer working
// on the same bytes as the yardstick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "heap_kept.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_engine/json/blocks.hpp"
#include "scribola_engine/json/pretty.hpp"
#include "scribola_engine/json/testing/generate.hpp"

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
