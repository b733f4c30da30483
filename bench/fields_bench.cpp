// Fields on the long document: inserting a field (with its undo snapshot and
// the update of the caret's story that follows), and updating every field of a
// document that holds one DATE, AUTHOR and REF field every tenth paragraph.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "command_times.hpp"
#include "long_document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_engine/references.hpp"
#include "scribola_engine/session.hpp"

using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_engine::session::Session;

namespace {

Document fielded_long_document() {
    Document d = long_document();
    for (std::uint32_t i = 0; i < 3000; i += 10)
        if (auto p = d.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{i}); p.ok()) {
            auto& para = *p.value();
            if (i == 0) {
                (void)para.insert_object(0, InlineObject::BookmarkStart{"start"}, {});
                (void)para.insert_object(para.text.size(), InlineObject::BookmarkEnd{"start"}, {});
            }
            for (const char* instr : {"DATE \\@ \"dddd, MMMM d, yyyy\"", "AUTHOR \\* Upper", "REF start"})
                (void)para.insert_object(para.text.size(), InlineObject::Field{instr, "old"}, {});
            para.touch();
        }
    return d;
}

// 200 field insertions at places spread over the document, each timed alone.
void BM_InsertField(benchmark::State& state) {
    const Document doc = long_document();
    std::vector<double> times;
    std::optional<Session> s;
    for (auto _ : state) {
        state.PauseTiming();
        s.reset();
        s.emplace(doc);
        state.ResumeTiming();
        for (std::uint32_t k = 0; k < 200; ++k) {
            const std::uint32_t block = (k * 131) % 3000;
            (void)s->run("caret.set", obj({{"pos", obj({{"block", jsonkit::Value(block)},
                                                                       {"off", jsonkit::Value(6)}})}}));
            times.push_back(command_micros([&] {
                return s->run("insert.field", obj({{"instr", jsonkit::Value("DATE \\@ \"d MMMM yyyy\"")}}));
            }));
        }
    }
    state.counters["median_us"] = percentile(times, 0.5);
    state.counters["p90_us"] = percentile(times, 0.9);
}
BENCHMARK(BM_InsertField)->Unit(benchmark::kMillisecond)->Iterations(3);

// The update of 900 fields in 300 paragraphs of the whole document.
void BM_UpdateAllFields(benchmark::State& state) {
    const Document doc = fielded_long_document();
    std::optional<Session> s;
    for (auto _ : state) {
        state.PauseTiming();
        s.reset();
        s.emplace(doc);
        state.ResumeTiming();
        auto r = scribola_engine::cmd::references::update_fields_in(*s, true);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_UpdateAllFields)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
