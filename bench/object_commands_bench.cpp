// The object, link and bookmark commands on the long document: scripts of
// 1,000 commands (each with its undo snapshot and change detection, layout
// excluded) inserting pictures, tables, shapes, fields, links and bookmarks,
// sizing and cropping the pictures, and typing with AutoCorrect.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "command_times.hpp"
#include "long_document.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"

using scribola_doc::Document;
using scribola_engine::session::Session;

namespace {

// A 1 × 1 grey PNG.
const char* const DOT_PNG =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGNoAAAAggCBd81ytgAAAABJRU5ErkJggg==";

std::vector<std::pair<std::string, jsonkit::Value>> script() {
    std::vector<std::pair<std::string, jsonkit::Value>> out;
    const jsonkit::Value none(jsonkit::Object{});
    ScriptRandom rnd{4242u};
    auto next = [&] { return rnd.next(); };
    int bookmark = 0;
    while (out.size() < 1000) {
        const std::uint32_t block = 1 + next() % 2900;
        out.emplace_back("caret.set", at(block, next() % 20));
        switch (next() % 7) {
        case 0:
            out.emplace_back("insert.picture",
                             obj({{"data", jsonkit::Value(DOT_PNG)}, {"width", jsonkit::Value(120)}}));
            out.emplace_back("picture.size", obj({{"scale", jsonkit::Value(150)}}));
            out.emplace_back("picture.crop", obj({{"left", jsonkit::Value(0.1)}}));
            break;
        case 1:
            out.emplace_back("insert.table",
                             obj({{"rows", jsonkit::Value(3)}, {"cols", jsonkit::Value(3)}}));
            break;
        case 2:
            out.emplace_back("insert.shape", obj({{"kind", jsonkit::Value("ellipse")}}));
            break;
        case 3:
            out.emplace_back("select.word", none);
            out.emplace_back("insert.link", obj({{"url", jsonkit::Value("https://example.test/")}}));
            break;
        case 4:
            out.emplace_back("select.word", none);
            out.emplace_back(
                "insert.bookmark",
                obj({{"name", jsonkit::Value("mark" + std::to_string(bookmark++ % 50))}}));
            break;
        case 5:
            out.emplace_back("insert.link", obj({{"top", jsonkit::Value(true)}}));
            break;
        default:
            out.emplace_back("edit.undo", none);
            break;
        }
    }
    out.resize(1000);
    return out;
}

// The median and 90th percentile of every command, and the median per command id.
void BM_ObjectScript1000(benchmark::State& state) {
    const Document doc = long_document();
    const auto steps = script();
    std::vector<double> all;
    std::map<std::string, std::vector<double>> by_id;
    for (auto _ : state) {
        state.PauseTiming();
        Session s(doc);
        state.ResumeTiming();
        for (const auto& [id, args] : steps) {
            const double us = command_micros([&] { return s.run(id, args); });
            all.push_back(us);
            by_id[id].push_back(us);
        }
    }
    state.counters["median_us"] = percentile(all, 0.5);
    state.counters["p90_us"] = percentile(all, 0.9);
    for (auto& [id, v] : by_id)
        if (id != "caret.set" && id != "select.word" && id != "edit.undo")
            state.counters[id + "_us"] = percentile(v, 0.5);
}
BENCHMARK(BM_ObjectScript1000)->Unit(benchmark::kMillisecond)->Iterations(3);


// The mix of this group of commands with typing: tables (inserted, a row
// added, cells merged), fields, links, pictures and typed words that
// AutoCorrect corrects, with 10,000 user AutoCorrect entries.
std::vector<std::pair<std::string, jsonkit::Value>> mixed_script() {
    std::vector<std::pair<std::string, jsonkit::Value>> out;
    const jsonkit::Value none(jsonkit::Object{});
    ScriptRandom rnd{777u};
    auto next = [&] { return rnd.next(); };
    auto type = [&](std::string_view word) {
        for (char c : word)
            out.emplace_back("text.insert", obj({{"text", jsonkit::Value(std::string(1, c))}}));
    };
    while (out.size() < 1000) {
        const std::uint32_t block = 1 + next() % 2900;
        out.emplace_back("caret.set", at(block, next() % 20));
        switch (next() % 6) {
        case 0:
            out.emplace_back("insert.table", obj({{"rows", jsonkit::Value(3)}, {"cols", jsonkit::Value(3)}}));
            out.emplace_back("table.insertRowBelow", none);
            out.emplace_back("select.all", none);
            break;
        case 1:
            out.emplace_back("insert.field",
                             obj({{"instr", jsonkit::Value("DATE \\@ \"d MMMM yyyy\"")}, {"result", jsonkit::Value("")}}));
            break;
        case 2:
            out.emplace_back("select.word", none);
            out.emplace_back("insert.link", obj({{"url", jsonkit::Value("https://example.test/")}}));
            break;
        case 3:
            out.emplace_back("insert.picture", obj({{"data", jsonkit::Value(DOT_PNG)}}));
            out.emplace_back("picture.size", obj({{"width", jsonkit::Value(90)}}));
            break;
        default:
            type(" teh w17 abc ");
            break;
        }
    }
    out.resize(1000);
    return out;
}

void BM_MixedScriptWithAutoCorrect1000(benchmark::State& state) {
    const Document doc = long_document();
    const auto steps = mixed_script();
    std::vector<double> all, spaces;
    for (auto _ : state) {
        state.PauseTiming();
        Session s(doc);
        for (int i = 0; i < 10000; ++i)
            (void)s.autocorrect.add_entry('w' + std::to_string(i), "word " + std::to_string(i));
        state.ResumeTiming();
        std::string_view before;
        for (const auto& [id, args] : steps) {
            const double us = command_micros([&] { return s.run(id, args); });
            all.push_back(us);
            // A space that ends a typed word (the one after a caret move opens
            // an undo step and ends no word).
            if (const jsonkit::Value* t = args.get("text");
                before == "text.insert" && t && t->is_string() && t->get_string() == " ")
                spaces.push_back(us);
            before = id;
        }
    }
    state.counters["median_us"] = percentile(all, 0.5);
    state.counters["p90_us"] = percentile(all, 0.9);
    state.counters["space_median_us"] = percentile(spaces, 0.5);
}
BENCHMARK(BM_MixedScriptWithAutoCorrect1000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
