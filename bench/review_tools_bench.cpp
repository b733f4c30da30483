// Comparing two 300-page documents with "review.compare" (the revised text
// differs in every tenth paragraph: a word changed, a paragraph dropped or
// added) against the word diff program wdiff on the same two plain texts,
// as a whole process. The goal: the command takes no longer than wdiff.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "jsonkit/value.hpp"
#include "scratch_dir.hpp"
#include "scribola_engine/session.hpp"

namespace {

// About 20 paragraphs of 12 to 20 words make a page.
constexpr int kParagraphs = 300 * 20;

const char* const kWords[] = {"margin", "reader", "note",    "book",  "library", "chapter",
                              "question", "page",  "thesis", "study", "printed", "annotated",
                              "short",   "longer", "near",   "end",   "collected", "coded"};

std::string paragraph(int i, bool revised) {
    std::string p;
    const int words = 12 + i % 9;
    for (int w = 0; w < words; ++w) {
        if (w)
            p += ' ';
        const char* word = kWords[(i * 7 + w * 3) % 18];
        p += revised && i % 10 == 3 && w == 4 ? "changed" : word;
    }
    p += '.';
    return p;
}

struct Texts {
    std::string original, revised;
};

const Texts& texts() {
    static const Texts t = [] {
        Texts out;
        for (int i = 0; i < kParagraphs; ++i) {
            out.original += paragraph(i, false) + "\n";
            if (i % 10 == 7)
                continue; // dropped in the revision
            out.revised += paragraph(i, true) + "\n";
            if (i % 10 == 5)
                out.revised += "An added paragraph of the revision.\n";
        }
        return out;
    }();
    return t;
}

void BM_CompareCommand(benchmark::State& state) {
    const Texts& t = texts();
    jsonkit::Object args;
    args.push("text", jsonkit::Value(t.revised));
    const jsonkit::Value a(std::move(args));
    std::uint64_t changes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scribola_engine::session::Session s(scribola_doc::Document::from_text(t.original));
        state.ResumeTiming();
        auto r = s.run("review.compare", a);
        if (!r.ok()) {
            state.SkipWithError(r.error().text().c_str());
            return;
        }
        changes = r.value().get("changes")->as_number()->u64();
    }
    state.counters["changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_CompareCommand)->Unit(benchmark::kMillisecond);

void BM_WdiffProcess(benchmark::State& state) {
    static ScratchDir dir("sevo-review-bench");
    const Texts& t = texts();
    const auto a = dir.dir / "original.txt", b = dir.dir / "revised.txt";
    std::ofstream(a) << t.original;
    std::ofstream(b) << t.revised;
    for (auto _ : state) {
        // wdiff ends with status 1 when the texts differ: the time is what counts.
        auto ran = bench_child::run({"wdiff", a.string(), b.string()});
        if (ran.seconds == 0) {
            state.SkipWithError("wdiff (Debian wdiff) could not be run");
            return;
        }
        state.SetIterationTime(ran.seconds);
    }
}
BENCHMARK(BM_WdiffProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
