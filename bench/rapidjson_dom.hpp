#pragma once
// The yardstick of the decoding benchmarks: a well-known fast DOM parser
// reading the same bytes into its tree.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

// With `flags` the parser's options (rapidjson::kParseValidateEncodingFlag
// makes it check the UTF-8 of strings, as our readers always do).
template <unsigned flags = rapidjson::kParseDefaultFlags>
void rapidjson_dom(benchmark::State& state, const std::string& doc) {
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse<flags>(doc.c_str(), doc.size());
        if (d.HasParseError())
            state.SkipWithError("rapidjson parse error");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
