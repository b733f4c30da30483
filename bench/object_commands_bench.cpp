// Object commands against outside programs in the same run: "table.sort" of a
// 10,000-row table against GNU sort on the same column of the same rows, and
// the icon library drawing all 61 icons at 256 px into PNGs against
// rsvg-convert drawing the same polylines from SVG files. The outside
// programs are timed as whole processes, the only way to ask them.
#include <benchmark/benchmark.h>

#include "child_process.hpp"
#include "scratch_dir.hpp"

#include "scribola_doc/table.hpp"
#include "scribola_engine/cmd.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_render/icon_lib.hpp"

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

constexpr std::uint32_t kRows = 10000;

// Rows of (word, number) with the words in no order.
std::vector<std::pair<std::string, std::string>> rows() {
    // The fixed seed makes every call return the same rows, which is what lets the table and the
    // file for GNU sort be filled by separate calls. The standard fixes the output of mt19937, and
    // the plain remainders below keep the rows independent of the library's distributions. Drawing
    // the values in another order would change the data.
    std::mt19937 rng(7);
    std::vector<std::pair<std::string, std::string>> out;
    for (std::uint32_t i = 0; i < kRows; ++i) {
        std::string w;
        for (int k = 0; k < 8; ++k)
            w += char('a' + rng() % 26);
        out.push_back({w, std::to_string(rng() % 100000)});
    }
    return out;
}

Document table_doc() {
    auto t = scribola_doc::Table::new_(kRows, 2, 400);
    const auto data = rows();
    for (std::uint32_t r = 0; r < kRows; ++r) {
        t.rows[r].cells[0].blocks = {scribola_doc::para_block(scribola_doc::Paragraph::with_text(data[r].first, {}))};
        t.rows[r].cells[1].blocks = {scribola_doc::para_block(scribola_doc::Paragraph::with_text(data[r].second, {}))};
    }
    // Two paragraphs with the table put between them, at block 1. The callers' caret path {1, 0,
    // 0, 0} relies on that place: block 1, row 0, cell 0, first paragraph of the cell.
    Document d = Document::from_text("Before\nAfter");
    (void)d.insert_block(StoryRef::body(), Path{1}, scribola_doc::Block(std::move(t)));
    return d;
}

// Times the whole command as a session runs it. Sorting changes the session's document, so each
// iteration starts a new session from the untouched doc; otherwise the second pass would sort rows
// already in order. The clock is read around run() alone, which leaves the session's setup out.
void table_sort(benchmark::State& state) {
    const Document doc = table_doc();
    const jsonkit::Value args(jsonkit::Object{{"column", 0}, {"header", false}});
    for (auto _ : state) {
        Session s(doc);
        s.selection = Selection::caret(Pos{StoryRef::body(), Path{1, 0, 0, 0}, 0});
        const auto start = std::chrono::steady_clock::now();
        auto r = s.run("table.sort", args);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!r.ok()) {
            state.SkipWithError(r.error().text().c_str());
            return;
        }
        benchmark::DoNotOptimize(s.document.body.size());
    }
    state.counters["rows"] = kRows;
}

// The handler alone, without the dispatcher's undo step and checks.
void table_sort_handler(benchmark::State& state) {
    const Document doc = table_doc();
    const jsonkit::Value args(jsonkit::Object{{"column", 0}, {"header", false}});
    // Looked up once before the loop, so finding the command by name is not part of the handler's
    // time.
    const auto* spec = scribola_engine::cmd::shared_registry()->get("table.sort");
    for (auto _ : state) {
        Session s(doc);
        s.selection = Selection::caret(Pos{StoryRef::body(), Path{1, 0, 0, 0}, 0});
        const auto start = std::chrono::steady_clock::now();
        auto r = spec->run(s, args);
        benchmark::DoNotOptimize(r.ok());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void gnu_sort(benchmark::State& state) {
    // Holds both the input and the sorted output, so it has to outlive the loop.
    ScratchDir dir("sevo-object-bench");
    const fs::path data = dir.dir / "rows.tsv";
    {
        std::ofstream out(data);
        for (const auto& [w, n] : rows())
            out << w << '\t' << n << '\n';
    }
    for (auto _ : state) {
        // Sort counts columns from 1, so -k1,1 is the command's column 0; the ",1" ends the key
        // there instead of at the end of the line. -s drops the final comparison of whole lines,
        // so rows with equal words keep their order. The time includes starting the process,
        // reading the rows and writing the output file.
        const auto ran = bench_child::run({"sort", "-t", "\t", "-k1,1", "-s", "-o", (dir.dir / "out.tsv").string(),
                                           data.string()});
        if (!ran.ok) {
            state.SkipWithError("sort did not run");
            return;
        }
        state.SetIterationTime(ran.seconds);
    }
    state.counters["rows"] = kRows;
}

void icons_ours(benchmark::State& state) {
    const auto table = scribola_render::icon_lib::table();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Cleared on each pass, so png_bytes is the size of one full set of icons however many
        // iterations run.
        bytes = 0;
        for (const auto& icon : table)
            bytes += scribola_render::icon_lib::render(icon, 256, 0x9A572B).to_png().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["icons"] = double(table.size());
    state.counters["png_bytes"] = double(bytes);
}

// The same polylines as SVG files at 256 px.
std::vector<fs::path> icon_svgs(const ScratchDir& dir) {
    std::vector<fs::path> out;
    const auto table = scribola_render::icon_lib::table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Files are named by id, so the ids must differ or one icon would overwrite another.
        const fs::path file = dir.dir / (std::string(table[i].id) + ".svg");
        std::ofstream svg(file);
        svg << "<svg xmlns='http://www.w3.org/2000/svg' width='256' height='256' viewBox='0 0 24 24'>";
        // Pieces are found by position, so i has to be the icon's index in table().
        for (const auto& p : scribola_render::icon_lib::pieces(i)) {
            svg << "<path d='";
            // The first point moves and the others draw lines: (4, 4) and (20, 4) become "M4 4 L20
            // 4".
            for (std::size_t k = 0; k < p.points.size(); ++k)
                svg << (k ? " L" : "M") << p.points[k].first << ' ' << p.points[k].second;
            if (p.closed)
                svg << " Z";
            // Both branches begin by closing the quote of the d attribute opened above, so a new
            // branch must do so as well. Lengths are in the 24-unit view box: a stroke of 2 comes
            // out about 21 pixels wide at 256.
            if (p.fill)
                svg << "' fill='#2B579A' stroke='none'/>";
            else
                svg << "' fill='none' stroke='#2B579A' stroke-width='2' stroke-linecap='round' "
                       "stroke-linejoin='round'/>";
        }
        svg << "</svg>";
        out.push_back(file);
    }
    return out;
}

// Runs one process for each icon and reports their sum as one iteration, against one pass of
// icons_ours over the same table. The SVG files are written before the loop and not timed; each
// run overwrites the same out.png.
void icons_rsvg(benchmark::State& state) {
    ScratchDir dir("sevo-icon-bench");
    const auto svgs = icon_svgs(dir);
    for (auto _ : state) {
        double seconds = 0;
        for (const auto& svg : svgs) {
            const auto ran = bench_child::run({"rsvg-convert", "-o", (dir.dir / "out.png").string(), svg.string()});
            if (!ran.ok) {
                state.SkipWithError("rsvg-convert did not run (scripts/setup installs librsvg2-bin)");
                return;
            }
            seconds += ran.seconds;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["icons"] = double(svgs.size());
}

// Manual time is needed for SetIterationTime to count. The library picks the number of iterations
// from it, so the untimed copying of the document lengthens the run but not the result.
BENCHMARK(table_sort)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(table_sort_handler)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(gnu_sort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
// Uses the library's own clock, as this loop has no setup to leave out.
BENCHMARK(icons_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(icons_rsvg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
