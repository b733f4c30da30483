// Decoding a conversation page of about 10 MiB into message records, beside
// a well-known fast DOM parser reading the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <malloc.h>
#include <string>

#include <rapidjson/document.h>

#include "sevo_app/net/decode.hpp"

namespace {

const std::string& page() {
    static const std::string doc = [] {
        std::uint64_t seed = 7;
        auto next = [&seed] {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return seed >> 33;
        };
        auto who = [&](std::uint64_t id) {
            return "{\"id\":" + std::to_string(id) + ",\"name\":\"Petr Dvo\\u0159\\u00e1k\"}";
        };
        auto msg = [&](bool with_tail) {
            std::string m = "{\"id\":" + std::to_string(1'000'000 + next());
            m += ",\"author\":" + who(next() % 5000);
            m += ",\"body\":\"Ahoj t\xc3\xbdme, pos\xc3\xadl\xc3\xa1m **n\xc3\xa1vrh** k bodu " +
                 std::to_string(next() % 100) + "\\n- jedna\\n- dv\xc4\x9b \\\"uvozovky\\\"\"";
            m += ",\"at\":" + std::to_string(1'700'000'000 + next() % 1'000'000);
            m += ",\"edited_at\":null,\"deleted\":false";
            m += ",\"reactions\":[{\"emoji\":\"\xf0\x9f\x91\x8d\",\"count\":2,\"mine\":true,"
                 "\"who\":[" +
                 who(1) + "," + who(2) + "]}]";
            m += ",\"files\":[{\"id\":" + std::to_string(next()) +
                 ",\"name\":\"zprava.pdf\",\"bytes\":" + std::to_string(next() % 100000) + "}]";
            m += ",\"thread\":" + std::to_string(next() % 1000) + ",\"replies\":3,\"repliers\":[" +
                 who(3) + "],\"unread\":1,\"priority\":\"\"";
            if (with_tail) {
                m += ",\"tail\":[";
                for (int i = 0; i < 2; ++i) {
                    if (i)
                        m += ",";
                    m += "{\"id\":" + std::to_string(next()) + ",\"author\":" + who(4) +
                         ",\"body\":\"odpov\xc4\x9b\xc4\x8f\",\"at\":1700000000,\"deleted\":false}";
                }
                m += "]";
            }
            return m + "}";
        };
        std::string out = "{\"space\":12,\"more\":true,\"seen_by\":[" + who(1) + "],\"messages\":[";
        for (int i = 0; out.size() < 10 * 1024 * 1024; ++i) {
            if (i)
                out += ",\n";
            out += msg(i % 3 == 0);
        }
        return out + "]}";
    }();
    return doc;
}

// Freed memory stays with the process for the whole run, so that neither
// side pays for faulting its memory in afresh on every iteration: with the
// C heap's defaults the page of records (one vector of some ten megabytes)
// goes back to the system after each decode, and whether the yardstick's
// does depends on what ran before it. The cost of a first decode into fresh
// memory is not what these measure.
const bool kHeapKept = [] {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    return true;
}();

void BM_DecodeChat(benchmark::State& state) {
    const std::string& doc = page();
    for (auto _ : state) {
        auto chat = sevo_app::net::decode_chat(doc);
        if (!chat)
            state.SkipWithError(chat.error().c_str());
        benchmark::DoNotOptimize(chat);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_DecodeChat)->Unit(benchmark::kMillisecond);

void BM_RapidJsonDomPage(benchmark::State& state) {
    const std::string& doc = page();
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(doc.c_str(), doc.size());
        if (d.HasParseError())
            state.SkipWithError("rapidjson parse error");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_RapidJsonDomPage)->Unit(benchmark::kMillisecond);

} // namespace
