// Reading a reply-sized document of server-like records: the project's tree
// parser beside a well-known fast DOM parser as the yardstick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "heap_kept.hpp"
#include "jsonkit/read.hpp"

namespace {

// About 10 MB of message records: nested people, texts with escapes and
// non-ASCII letters, integers of all sizes, floats, flags, lists.
const std::string& document() {
    static const std::string doc = [] {
        std::string out = "[";
        std::uint64_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return seed >> 33;
        };
        for (int i = 0; out.size() < 10'000'000; ++i) {
            if (i)
                out += ",\n";
            out += "{\"id\":" + std::to_string(1'000'000'000'000ULL + next());
            out += ",\"thread\":" + std::to_string(next() % 100000);
            out += ",\"author\":{\"id\":" + std::to_string(next()) +
                   ",\"name\":\"Jana Nov\xc3\xa1kov\xc3\xa1\"}";
            out += ",\"text\":\"Ahoj, pos\xc3\xadl\xc3\xa1m \\\"n\xc3\xa1vrh\\\" k " +
                   std::to_string(next() % 1000) + ". bodu\\nd\xc3\xadky \\u263a\"";
            out += ",\"at\":" + std::to_string(1'700'000'000 + next() % 10'000'000);
            out += ",\"edited\":" + std::string(next() % 2 ? "true" : "false");
            out +=
                ",\"score\":" + std::to_string(next() % 1000) + "." + std::to_string(next() % 100);
            out += ",\"delta\":-" + std::to_string(next() % 5000);
            out += ",\"reactions\":[{\"emoji\":\"\xf0\x9f\x91\x8d\",\"count\":" +
                   std::to_string(next() % 9) +
                   ",\"mine\":false},{\"emoji\":\"\\u2764\",\"count\":1,\"mine\":true}]";
            out += ",\"files\":[],\"reply_to\":null,\"link\":\"https:\\/\\/example.invalid\\/a\\/" +
                   std::to_string(next()) + "\"}";
        }
        out += "]";
        return out;
    }();
    return doc;
}

void BM_SevoParse(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        auto v = jsonkit::parse(doc);
        if (!v)
            state.SkipWithError(v.error().text().c_str());
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_SevoParse)->Unit(benchmark::kMillisecond);

// The yardstick as it comes (no UTF-8 check, faster but less exact float
// reading) and held to what jsonkit::parse guarantees: strings checked for
// valid UTF-8 and correctly rounded doubles. Both parse the same in-memory
// bytes, copying strings out of them, and build and free a whole tree per
// iteration, as BM_SevoParse does.
template <unsigned Flags> void BM_RapidJsonDom(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse<Flags>(doc.c_str(), doc.size());
        if (d.HasParseError())
            state.SkipWithError("rapidjson parse error");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK_TEMPLATE(BM_RapidJsonDom, rapidjson::kParseDefaultFlags)
    ->Name("BM_RapidJsonDom")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RapidJsonDom,
                   rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag)
    ->Name("BM_RapidJsonDomChecked")
    ->Unit(benchmark::kMillisecond);

} // namespace
