#pragma once
// The yardstick of the decoding benchmarks: a well-known fast DOM parser
// reading the same bytes into its tree.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

inline void rapidjson_dom(benchmark::State& state, const std::string& doc) {
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(doc.c_str(), doc.size());
        if (d.HasParseError())
            state.SkipWithError("rapidjson parse error");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
