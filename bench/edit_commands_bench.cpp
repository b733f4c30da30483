// The editing commands on a long document: a typed script of 1,000 mixed
// commands (each with its undo snapshot and change detection, layout
// excluded), and the whole-document commands select-all, bold and their undo.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "command_times.hpp"
#include "long_document.hpp"
#include "scribola_engine/session.hpp"

using scribola_doc::Document;
using scribola_doc::Pos;
using scribola_engine::session::Session;

namespace {

// The long document with every 50th paragraph a heading and a 4×4 table
// every 300 paragraphs.
Document mixed_long_document() {
    Document d = long_document();
    for (std::uint32_t i = 0; i < 3000; i += 50)
        if (auto p = d.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{i}); p.ok()) {
            p.value()->props.style = "Heading1";
            p.value()->touch();
        }
    for (std::uint32_t i = 2700; i > 0; i -= 300)
        (void)d.insert_block(scribola_doc::StoryRef::body(), scribola_doc::Path{i},
                             scribola_doc::Block(scribola_doc::Table::new_(4, 4, 400)));
    return d;
}

// The script: mostly typing, with caret moves, Enter, Tab, selections,
// formatting, paragraph, list and style commands, copy and paste, undo and redo.
std::vector<std::pair<std::string, jsonkit::Value>> script() {
    std::vector<std::pair<std::string, jsonkit::Value>> out;
    const jsonkit::Value none(jsonkit::Object{});
    ScriptRandom rnd{12345u};
    auto next = [&] { return rnd.next(); };
    while (out.size() < 1000) {
        const std::uint32_t block = 1 + next() % 2900;
        out.emplace_back("caret.set", at(block, next() % 40));
        for (int k = 0; k < 6; ++k)
            out.emplace_back("text.insert", obj({{"text", jsonkit::Value(std::string(1, "abcde "[k]))}}));
        switch (next() % 12) {
        case 0: out.emplace_back("text.newParagraph", none); break;
        case 1: out.emplace_back("text.tab", none); break;
        case 2: out.emplace_back("select.word", none); out.emplace_back("format.bold", none); break;
        case 3: out.emplace_back("select.sentence", none); out.emplace_back("format.italic", none); break;
        case 4: out.emplace_back("select.paragraph", none); out.emplace_back("para.alignCenter", none); break;
        case 5: out.emplace_back("para.bullets", none); break;
        case 6: out.emplace_back("para.style", obj({{"id", jsonkit::Value("Heading2")}})); break;
        case 7:
            out.emplace_back("select.word", none);
            out.emplace_back("edit.copy", none);
            out.emplace_back("edit.paste", none);
            break;
        case 8: out.emplace_back("edit.undo", none); break;
        case 9: out.emplace_back("edit.undo", none); out.emplace_back("edit.redo", none); break;
        case 10: out.emplace_back("format.size", obj({{"size", jsonkit::Value(14)}})); break;
        default: out.emplace_back("para.indent", none); break;
        }
    }
    out.resize(1000);
    return out;
}

// Every command's time, sorted; reported as the median and the 90th and
// 99th percentiles in microseconds, and the median of text.insert alone.
void BM_MixedScript1000(benchmark::State& state) {
    const Document doc = mixed_long_document();
    const auto steps = script();
    std::vector<double> all, typing;
    for (auto _ : state) {
        state.PauseTiming();
        Session s(doc);
        state.ResumeTiming();
        for (const auto& [id, args] : steps) {
            const double us = command_micros([&] { return s.run(id, args); });
            all.push_back(us);
            if (id == "text.insert")
                typing.push_back(us);
        }
    }
    state.counters["median_us"] = percentile(all, 0.5);
    state.counters["p90_us"] = percentile(all, 0.9);
    state.counters["p99_us"] = percentile(all, 0.99);
    state.counters["insert_median_us"] = percentile(typing, 0.5);
}
BENCHMARK(BM_MixedScript1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectAllBold(benchmark::State& state) {
    const Document doc = mixed_long_document();
    const jsonkit::Value none(jsonkit::Object{});
    // The session is made and dropped outside the timed part: dropping it
    // frees the whole formatted document.
    std::optional<Session> s;
    for (auto _ : state) {
        state.PauseTiming();
        s.reset();
        s.emplace(doc);
        state.ResumeTiming();
        (void)s->run("select.all", none);
        auto r = s->run("format.bold", none);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_SelectAllBold)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_UndoSelectAllBold(benchmark::State& state) {
    const Document doc = mixed_long_document();
    const jsonkit::Value none(jsonkit::Object{});
    std::optional<Session> s;
    for (auto _ : state) {
        state.PauseTiming();
        s.reset();
        s.emplace(doc);
        (void)s->run("select.all", none);
        (void)s->run("format.bold", none);
        state.ResumeTiming();
        auto r = s->run("edit.undo", none);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_UndoSelectAllBold)->Unit(benchmark::kMicrosecond)->Iterations(40);

} // namespace
