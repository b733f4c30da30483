// Markdown, HTML and LaTeX against the programs that do the same work, in
// one run on one machine: the long .docx benchmark document (about 300
// pages, made by bench/make_docx_fixture.py on first use) written by us as
// Markdown and LaTeX; our Markdown import beside cmark turning the same file
// into HTML, and our HTML, Markdown and LaTeX export and LaTeX import beside
// pandoc's whole-process conversions of the same files. Rates in MB/s of
// the text read or written.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.hpp"
#include "scratch_dir.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_formats/html.hpp"
#include "scribola_formats/latex.hpp"
#include "scribola_formats/markdown.hpp"

namespace {

namespace fs = std::filesystem;
using bench_child::run;

const fs::path &scratch() {
    static ScratchDir s("sevo-markup-formats");
    return s.dir;
}

struct Fixture {
    std::optional<scribola_doc::Document> doc;
    std::string md, tex;
};

// The benchmark document and its Markdown and LaTeX, written by us.
const Fixture &fixture() {
    static const Fixture f = [] {
        Fixture out;
        const fs::path docx = fs::path(SEVO_BINARY_DIR) / "bench-data" / "long.docx";
        if (!run({"/usr/bin/python3", SEVO_SOURCE_DIR "/bench/make_docx_fixture.py", docx.string()}).ok)
            return out;
        auto doc = scribola_docx::read::read(whole_file(docx));
        if (!doc.ok())
            return out;
        out.doc = std::move(doc).value();
        out.md = scribola_formats::markdown::export_(*out.doc);
        out.tex = scribola_formats::latex::export_(*out.doc);
        std::ofstream(scratch() / "long.md", std::ios::binary) << out.md;
        std::ofstream(scratch() / "long.tex", std::ios::binary) << out.tex;
        return out;
    }();
    return f;
}

void BM_MarkdownImport(benchmark::State &state) {
    const auto &f = fixture();
    if (f.md.empty())
        return state.SkipWithError("the benchmark document could not be made");
    for (auto _ : state)
        benchmark::DoNotOptimize(scribola_formats::markdown::import(f.md));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.md.size()));
}
BENCHMARK(BM_MarkdownImport)->Unit(benchmark::kMillisecond);

// The two halves of the import: the Markdown parsed into the readers'
// model, and that model made into a document.
void BM_MarkdownParse(benchmark::State &state) {
    const auto &f = fixture();
    if (f.md.empty())
        return state.SkipWithError("the benchmark document could not be made");
    for (auto _ : state)
        benchmark::DoNotOptimize(scribola_formats::markdown::parse(f.md));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.md.size()));
}
BENCHMARK(BM_MarkdownParse)->Unit(benchmark::kMillisecond);

void BM_MarkdownModelToDocument(benchmark::State &state) {
    const auto &f = fixture();
    if (f.md.empty())
        return state.SkipWithError("the benchmark document could not be made");
    const auto parsed = scribola_formats::markdown::parse(f.md);
    for (auto _ : state)
        benchmark::DoNotOptimize(scribola_formats::model::to_doc_in(parsed, {}));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.md.size()));
}
BENCHMARK(BM_MarkdownModelToDocument)->Unit(benchmark::kMillisecond);

void BM_LatexImport(benchmark::State &state) {
    const auto &f = fixture();
    if (f.tex.empty())
        return state.SkipWithError("the benchmark document could not be made");
    for (auto _ : state)
        benchmark::DoNotOptimize(scribola_formats::latex::import(f.tex));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.tex.size()));
}
BENCHMARK(BM_LatexImport)->Unit(benchmark::kMillisecond);

template <class Write> void export_bench(benchmark::State &state, Write write) {
    const auto &f = fixture();
    if (!f.doc)
        return state.SkipWithError("the benchmark document could not be made");
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = write(*f.doc);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_HtmlExport(benchmark::State &state) { export_bench(state, scribola_formats::html::export_); }
BENCHMARK(BM_HtmlExport)->Unit(benchmark::kMillisecond);
void BM_MarkdownExport(benchmark::State &state) { export_bench(state, scribola_formats::markdown::export_); }
BENCHMARK(BM_MarkdownExport)->Unit(benchmark::kMillisecond);
void BM_LatexExport(benchmark::State &state) { export_bench(state, scribola_formats::latex::export_); }
BENCHMARK(BM_LatexExport)->Unit(benchmark::kMillisecond);

// A peer converting one of our files as one whole process; the first run is
// untimed so the timed one finds the file cached.
void peer(benchmark::State &state, const std::vector<std::string> &args, const std::string &input) {
    if (input.empty())
        return state.SkipWithError("the benchmark document could not be made");
    run(args, scratch());
    for (auto _ : state) {
        auto r = run(args, scratch());
        if (!r.ok)
            return state.SkipWithError("the peer failed");
        state.SetIterationTime(r.seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_CmarkMarkdownToHtml(benchmark::State &state) {
    peer(state, {"cmark", "--to", "html", (scratch() / "long.md").string()}, fixture().md);
}
BENCHMARK(BM_CmarkMarkdownToHtml)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PandocMarkdownToHtml(benchmark::State &state) {
    peer(state, {"pandoc", "-f", "commonmark+pipe_tables", "-t", "html", "-o",
                 (scratch() / "pandoc.html").string(), (scratch() / "long.md").string()},
         fixture().md);
}
BENCHMARK(BM_PandocMarkdownToHtml)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PandocMarkdownToMarkdown(benchmark::State &state) {
    peer(state, {"pandoc", "-f", "commonmark+pipe_tables", "-t", "commonmark+pipe_tables", "-o",
                 (scratch() / "pandoc.md").string(), (scratch() / "long.md").string()},
         fixture().md);
}
BENCHMARK(BM_PandocMarkdownToMarkdown)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PandocLatexToLatex(benchmark::State &state) {
    peer(state, {"pandoc", "-f", "latex", "-t", "latex", "-o", (scratch() / "pandoc.tex").string(),
                 (scratch() / "long.tex").string()},
         fixture().tex);
}
BENCHMARK(BM_PandocLatexToLatex)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
