// An Email/get answer of 500 list entries (the first page of an inbox) read
// into list-entry records through the value tree, as the program reads it,
// beside a well-known fast DOM parser reading the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core_mail/jmap_client.hpp"
#include "heap_kept.hpp"
#include "rapidjson_dom.hpp"

namespace {

// Built on the first call and kept in a function-local static, so the benchmarks below share the
// same bytes and none rebuilds them inside its timed loop.
const std::string& answer() {
    static const std::string doc = [] {
        // The fixed seed makes the document the same on every run. Each entry draws three numbers
        // in order (thread, subject, size), so an added or moved draw changes all later values.
        std::uint64_t seed = 5;
        auto next = [&seed] {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return seed >> 33;
        };
        std::string out = R"({"methodResponses":[["Email/query",{"accountId":"A1","queryState":"q9",)"
                          R"("canCalculateChanges":true,"position":0,"total":12000,"ids":[)";
        // The ids run from M100000 to M100499, and the second loop gives its entries the same
        // ones.
        for (int i = 0; i < 500; ++i)
            out += (i ? ",\"M" : "\"M") + std::to_string(100000 + i) + "\"";
        out += R"(]},"0"],["Email/get",{"accountId":"A1","state":"s4711","list":[)";
        for (int i = 0; i < 500; ++i) {
            if (i)
                out += ',';
            const std::string id = std::to_string(100000 + i);
            // 500 entries draw from 400 thread numbers, so some entries share a thread.
            out += R"({"id":"M)" + id + R"(","threadId":"T)" + std::to_string(next() % 400) + "\"";
            out += R"(,"mailboxIds":{"MB1":true)" + std::string(i % 7 ? "" : R"(,"MB5":true)") + "}";
            // The comma before $flagged depends on $seen being written: entry 11 has both, entry 0
            // only $flagged, entry 3 an empty object.
            out += R"(,"keywords":{)" + std::string(i % 3 ? R"("$seen":true)" : "") +
                   std::string(i % 11 ? "" : (i % 3 ? R"(,"$flagged":true)" : R"("$flagged":true)")) + "}";
            out += R"(,"from":[{"name":"Petr Dvo\u0159\u00e1k","email":"petr.dvorak@example.cz"}])";
            out += R"(,"to":[{"name":"Jana Nov\u00e1kov\u00e1","email":"jana@example.cz"},)"
                   R"({"name":null,"email":"tym@example.cz"}])";
            out += i % 4 ? R"(,"cc":null)" : R"(,"cc":[{"name":"Eva","email":"eva@example.cz"}])";
            out += ",\"subject\":\"Re: P\xc5\x99\xc3\xadprava rozpo\xc4\x8dtu na \xc4\x8dtvrtlet\xc3\xad " +
                   std::to_string(next() % 12) + "\"";
            // Days run from 10 to 28 and minutes from 10 to 59, so both keep two digits without
            // padding.
            out += ",\"receivedAt\":\"2026-12-" + std::to_string(10 + i % 19) + "T08:" +
                   std::to_string(10 + i % 50) + ":00Z\"";
            out += R"(,"sentAt":"2026-12-)" + std::to_string(10 + i % 19) + "T09:00:00+01:00\"";
            out += ",\"preview\":\"Dobr\xc3\xbd den, pos\xc3\xadl\xc3\xa1m upraven\xc3\xbd n\xc3\xa1vrh "
                   "rozpo\xc4\x8dtu \\\"v2\\\" s p\xc5\x99ipom\xc3\xadnkami z porady; pros\xc3\xadm o kontrolu "
                   "do p\xc3\xa1tku.\\nD\xc4\x9bkuji, Petr\"";
            out += std::string(",\"hasAttachment\":") + (i % 5 ? "false" : "true");
            out += ",\"size\":" + std::to_string(2000 + next() % 900000) + "}";
        }
        out += R"(],"notFound":[]},"1"]],"sessionState":"S1"})";
        return out;
    }();
    return doc;
}

void BM_EmailGetTreeIntoSummaries(benchmark::State& state) {
    const std::string& doc = answer();
    for (auto _ : state) {
        // The tree and the records are built and freed within the iteration, so both count towards
        // the time.
        auto answers = core_mail::jmap::read_response(doc);
        std::vector<core_mail::mail::Summary> list;
        // "1" is the call id that answer() gives Email/get; "0" is the query's.
        if (answers)
            if (auto args = answers->get("1"))
                for (const jsonkit::Value& e : (*args)->get("list")->get_array())
                    if (auto s = core_mail::jmap::summary_from(e))
                        list.push_back(std::move(*s));
        // A failed read leaves the list empty and an unreadable entry is left out, so the count
        // catches both.
        if (list.size() != 500)
            state.SkipWithError("the answer did not read");
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_EmailGetTreeIntoSummaries)->Unit(benchmark::kMicrosecond);

void BM_RapidJsonDomEmailGet(benchmark::State& state) {
    rapidjson_dom(state, answer());
}
BENCHMARK(BM_RapidJsonDomEmailGet)->Unit(benchmark::kMicrosecond);

// The same parse checking the UTF-8 of its strings, the work our readers do.
void BM_RapidJsonDomValidatingEmailGet(benchmark::State& state) {
    rapidjson_dom<rapidjson::kParseValidateEncodingFlag>(state, answer());
}
BENCHMARK(BM_RapidJsonDomValidatingEmailGet)->Unit(benchmark::kMicrosecond);

} // namespace
