// The editing commands on a long document: a typed script of 1,000 mixed
// commands (each with its undo snapshot and change detection, layout
// excluded), the whole-document commands select-all, bold and their undo,
// and Replace All, Find and Sort beside sed, grep and sort on the same text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "child_process.hpp"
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
        for (const auto& step : steps) {
            const std::string& id = step.first;
            const double us = command_micros([&] { return s.run(id, step.second); });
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

// ---- find, replace and sort beside the text tools ----

namespace {

namespace fs = std::filesystem;
using bench_child::run;

// The long document's text in a file, one paragraph a line, for the tools.
fs::path long_text_file(const Document& d) {
    const fs::path file = fs::temp_directory_path() / ("sevo-bench-find-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file) << d.plain_text(scribola_doc::StoryRef::body()) << '\n';
    return file;
}

// Replace All of a wildcard pattern that swaps two words (model edits and the
// undo step; no layout), beside `sed -E` doing the same substitution on the
// document's text in the same run ("sed_ms").
void BM_ReplaceAllWildcardSwap(benchmark::State& state) {
    const Document doc = long_document();
    const fs::path file = long_text_file(doc);
    const jsonkit::Value args = obj({{"text", jsonkit::Value("(lorem) (ipsum)")},
                                     {"with", jsonkit::Value("\\2 \\1")},
                                     {"wildcards", jsonkit::Value(true)}});
    double sed = 0;
    // The session is made and dropped outside the timed part.
    std::optional<Session> s;
    for (auto _ : state) {
        state.PauseTiming();
        s.reset();
        s.emplace(doc);
        state.ResumeTiming();
        auto r = s->run("edit.replaceAll", args);
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        sed += run({"sed", "-E", "s/(lorem) (ipsum)/\\2 \\1/g", file.string()}).seconds;
        state.ResumeTiming();
    }
    state.counters["sed_ms"] = 1000.0 * sed / static_cast<double>(state.iterations());
    fs::remove(file);
}
BENCHMARK(BM_ReplaceAllWildcardSwap)->Unit(benchmark::kMillisecond)->Iterations(5);

// Counting every match of a wildcard pattern with Advanced Find, beside
// `grep -E -c` on the same text ("grep_ms"). grep's output goes to a file:
// with its output on /dev/null GNU grep stops at the first match, so it
// counts nothing; that figure is kept as "grep_null_ms", what this benchmark
// reported before. grep -c counts the lines that hold a match and stops at
// each line's first, so it finds 3,000 where the find lists its cap of
// 100,000; `grep -E -o`, which lists every match (all 240,000), is timed in
// the same runs as the peer doing the same work ("grep_o_ms").
void BM_FindCountAll(benchmark::State& state) {
    const Document doc = long_document();
    const fs::path file = long_text_file(doc);
    Session s(doc);
    const jsonkit::Value args = obj({{"text", jsonkit::Value("<ips[a-z]@>")}, {"wildcards", jsonkit::Value(true)}});
    const std::string pattern = "\\bips[a-z]+\\b";
    double grep = 0, grep_null = 0, grep_o = 0;
    for (auto _ : state) {
        auto r = s.run("edit.advancedFind", args);
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        grep += run({"grep", "-E", "-c", pattern, file.string()}, {}, true).seconds;
        grep_null += run({"grep", "-E", "-c", pattern, file.string()}).seconds;
        grep_o += run({"grep", "-E", "-o", pattern, file.string()}, {}, true).seconds;
        state.ResumeTiming();
    }
    const auto per_run = [&](double seconds) { return 1000.0 * seconds / static_cast<double>(state.iterations()); };
    state.counters["grep_ms"] = per_run(grep);
    state.counters["grep_null_ms"] = per_run(grep_null);
    state.counters["grep_o_ms"] = per_run(grep_o);
    fs::remove(file);
}
BENCHMARK(BM_FindCountAll)->Unit(benchmark::kMillisecond)->Iterations(5);

// Sorting 100,000 one-line paragraphs, beside GNU `sort` in the same locale
// on the same lines ("sort_ms").
void BM_SortParagraphs100k(benchmark::State& state) {
    std::string text;
    ScriptRandom rnd{777u};
    for (int i = 0; i < 100000; ++i) {
        if (i)
            text += '\n';
        text += "line " + std::to_string(rnd.next() % 1000000) + " of the list";
    }
    const Document doc = Document::from_text(text);
    const fs::path file = long_text_file(doc);
    double sort = 0;
    // As above, the session is made and dropped outside the timed part.
    std::optional<Session> s;
    for (auto _ : state) {
        state.PauseTiming();
        s.reset();
        s.emplace(doc);
        s->selection = {Pos::body(0, 0), Pos::body(99999, 1)};
        state.ResumeTiming();
        auto r = s->run("para.sort", jsonkit::Value(jsonkit::Object{}));
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        sort += run({"sort", file.string()}, {}, false, {"LC_ALL=en_US.UTF-8"}).seconds;
        state.ResumeTiming();
    }
    state.counters["sort_ms"] = 1000.0 * sort / static_cast<double>(state.iterations());
    fs::remove(file);
}
BENCHMARK(BM_SortParagraphs100k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
