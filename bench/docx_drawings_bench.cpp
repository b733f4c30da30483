// A drawing-heavy .docx against the office suite, in one run on one machine:
// 300 pictures and 100 shapes and text boxes saved by the office suite from a
// generated flat ODF document (bench/make_drawings_fixture.py), with 20
// charts and 5 SmartArt diagrams of our own added to it. Our open plus save is timed beside the
// office suite's conversion of the same file to .docx, and the peak memory of
// our open, measured in a fresh child process, is set beside the package's
// XML and media bytes: once for an open in a process that has opened the
// document before (the reader's code already paged in, the heap of that open
// given back), and once for the first open of the process, where some 2.7 MB
// of the program's code and tables paged in during the open count as well.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "peak_memory.hpp"
#include "scratch_dir.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_docx/package.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"

namespace {

// A paragraph holding one graphic at its own size.
scribola_doc::BlockRef graphic_paragraph(scribola_doc::drawing::Graphic g) {
    scribola_doc::InlineObject::Graphic obj;
    obj.w = g.w;
    obj.h = g.h;
    obj.graphic = std::move(g);
    scribola_doc::Paragraph p;
    p.text = scribola_doc::para::OBJ;
    p.objects.emplace_back(std::move(obj));
    p.runs.push_back({p.text.size(), {}});
    return scribola_doc::para_block(std::move(p));
}

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench_child::Ran;
using bench_child::run;

const fs::path& scratch() {
    static ScratchDir s("sevo-docx-drawings");
    return s.dir;
}

struct Fixture {
    fs::path path;   // the package with the charts added
    std::string bytes;
    std::uint64_t xml_bytes = 0, media_bytes = 0;
    std::string error;
};

// The office suite's package, opened once, 20 charts and 5 diagrams
// appended and saved.
const Fixture& fixture() {
    static const Fixture f = [] {
        Fixture out;
        const fs::path made = fs::path(SEVO_BINARY_DIR) / "bench-data" / "drawings.docx";
        if (!run({"/usr/bin/python3", SEVO_SOURCE_DIR "/bench/make_drawings_fixture.py", made.string()}).ok) {
            out.error = "the office suite could not make the document";
            return out;
        }
        auto doc = scribola_docx::read::read(whole_file(made));
        if (!doc) {
            out.error = "the benchmark document does not open: " + doc.error().text();
            return out;
        }
        for (int i = 0; i < 20; ++i) {
            scribola_doc::chart::ChartSpec spec;
            spec.kind = i % 2 ? scribola_doc::chart::ChartType::Pie : scribola_doc::chart::ChartType::Column;
            spec.categories = {"North", "South", "East", "West"};
            spec.series = {{"This year", {1.0 + i, 2, 3, 4}}, {"Last year", {2, 3.0 + i, 1, 5}}};
            spec.title = "Chart " + std::to_string(i);
            spec.legend = scribola_doc::chart::LegendPos::Bottom;
            scribola_doc::drawing::Graphic g;
            g.kind = scribola_doc::graphic::GraphicKind::Chart;
            g.chart = std::move(spec);
            g.w = 300;
            g.h = 200;
            doc->body.push_back(graphic_paragraph(std::move(g)));
        }
        using scribola_doc::smart_art::SmartArtLayout;
        const SmartArtLayout layouts[5] = {SmartArtLayout::Process, SmartArtLayout::Cycle, SmartArtLayout::Hierarchy,
                                           SmartArtLayout::BasicList, SmartArtLayout::Radial};
        for (int i = 0; i < 5; ++i) {
            scribola_doc::smart_art::SmartArtSpec spec;
            spec.layout = layouts[i];
            spec.items = {{"Plan", 0}, {"Draft", 1}, {"Build", 0}, {"Test", 1}, {"Ship", 0}};
            scribola_doc::drawing::Graphic g;
            g.kind = scribola_doc::graphic::GraphicKind::Diagram;
            g.smart_art = std::move(spec);
            g.w = 400;
            g.h = 200;
            doc->body.push_back(graphic_paragraph(std::move(g)));
        }
        auto saved = scribola_docx::write::write_as(*doc, scribola_docx::Flavor::Document);
        if (!saved) {
            out.error = "the benchmark document does not save: " + saved.error().text();
            return out;
        }
        out.path = scratch() / "drawings.docx";
        std::ofstream(out.path, std::ios::binary) << *saved;
        out.bytes = std::move(*saved);
        auto pkg = scribola_docx::package::open_zip(out.bytes);
        if (pkg)
            for (const auto& [name, part] : pkg->parts)
                (name.find("media/") != std::string::npos ? out.media_bytes : out.xml_bytes) += part->size();
        return out;
    }();
    return f;
}

bool ready(benchmark::State& state) {
    if (fixture().bytes.empty()) {
        state.SkipWithError(fixture().error.c_str());
        return false;
    }
    return true;
}

// The office suite converting the document to .docx as one whole process,
// after one untimed conversion that makes its profile.
double soffice_seconds() {
    static const double s = [] {
        const fs::path out_dir = scratch() / "soffice";
        fs::create_directories(out_dir);
        const std::vector<std::string> args = {"soffice", "-env:UserInstallation=file://" + (scratch() / "profile").string(),
                                               "--headless", "--convert-to", "docx:MS Word 2007 XML", "--outdir",
                                               out_dir.string(), fixture().path.string()};
        run(args, out_dir);
        Ran r = run(args, out_dir);
        return r.ok ? r.seconds : -1.0;
    }();
    return s;
}

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void BM_DrawingsOpenSave(benchmark::State& state) {
    if (!ready(state))
        return;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        auto doc = scribola_docx::read::read(fixture().bytes);
        if (!doc) {
            state.SkipWithError(doc.error().text().c_str());
            return;
        }
        auto saved = scribola_docx::write::write_as(*doc, scribola_docx::Flavor::Document);
        benchmark::DoNotOptimize(saved);
    }
    const double mean = seconds_since(t0) / double(state.iterations());
    state.counters["package_bytes"] = double(fixture().bytes.size());
    if (soffice_seconds() > 0)
        state.counters["soffice_over_ours"] = soffice_seconds() / mean;
}
BENCHMARK(BM_DrawingsOpenSave)->Unit(benchmark::kMillisecond);

// Peak memory of one open in a fresh process of this program, beside the
// package's XML and its media counted once: after an earlier open of the same
// document in that process, and as the process's first open.
void BM_DrawingsOpenPeakMemory(benchmark::State& state) {
    if (!ready(state))
        return;
    long warm_kib = 0, first_kib = 0;
    for (auto _ : state) {
        const auto warm = child_peak_kib("--open-peak", fixture().path.string());
        const auto first = child_peak_kib("--first-open-peak", fixture().path.string());
        if (!warm || !first) {
            state.SkipWithError("the child open failed");
            return;
        }
        warm_kib = *warm;
        first_kib = *first;
    }
    const double budget = double(fixture().xml_bytes + fixture().media_bytes);
    state.counters["open_peak_KiB"] = double(warm_kib);
    state.counters["peak_over_xml_and_media"] = double(warm_kib) * 1024 / budget;
    state.counters["first_open_peak_KiB"] = double(first_kib);
    state.counters["first_open_peak_over_xml_and_media"] = double(first_kib) * 1024 / budget;
}
BENCHMARK(BM_DrawingsOpenPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The rise of the peak over one open. With `warm`, the document is opened
// and dropped first and the freed heap handed back to the system, so that
// what rises is the memory of the open itself, not the code it pages in.
int open_peak_child(const char* path, bool warm) {
    const std::string bytes = whole_file(path);
    if (warm) {
        if (!scribola_docx::read::read(bytes).ok())
            return 1;
        malloc_trim(0);
    }
    return print_peak_rise([&] { return scribola_docx::read::read(bytes).ok(); });
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--open-peak")
        return open_peak_child(argv[2], true);
    if (argc == 3 && std::string_view(argv[1]) == "--first-open-peak")
        return open_peak_child(argv[2], false);
    return run_benchmarks(argc, argv);
}
