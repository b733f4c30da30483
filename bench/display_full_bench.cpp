// A picture document on the display road against the office suite, in one
// run on one machine: about 100 pages with 300 photos (JPEG and PNG), 20
// metafiles, shapes, WordArt and emoji, made by the office suite from a
// generated flat ODF document (bench/make_display_fixture.py).
// - `file.open` plus layout plus PDF export, timed beside the office suite's
//   conversion of the same file to PDF (goal: at least 10 times faster), and
//   the two PDFs' sizes (goal: ours no larger).
// - 20 pages rendered to PNG at scale 2, timed beside poppler's
//   `pdftoppm -r 144` of the same pages of our PDF (goal: no slower), and the
//   peak memory of that rendering in a fresh child process, above its start,
//   beside one raster plus the pictures decoded for the pages (goal: at most
//   1.5 times).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "peak_memory.hpp"
#include "scratch_dir.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_geom/picture.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/display.hpp"
#include "scribola_layout/page.hpp"
#include "scribola_render/render.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench_child::Ran;
using bench_child::run;

constexpr std::size_t kPngPages = 20;

const fs::path& scratch() {
    static ScratchDir s("sevo-display-full");
    return s.dir;
}

jsonkit::Value path_args(const fs::path& p) { return jsonkit::Value(jsonkit::Object{{"path", jsonkit::Value(p.string())}}); }

struct Fixture {
    fs::path docx;
    std::string error;
};

const Fixture& fixture() {
    static const Fixture f = [] {
        Fixture out;
        out.docx = fs::path(SEVO_BINARY_DIR) / "bench-data" / "display.docx";
        if (!run({"/usr/bin/python3", SEVO_SOURCE_DIR "/bench/make_display_fixture.py", out.docx.string()}).ok)
            out.error = "the office suite could not make the document";
        return out;
    }();
    return f;
}

bool ready(benchmark::State& state) {
    if (!fixture().error.empty()) {
        state.SkipWithError(fixture().error.c_str());
        return false;
    }
    return true;
}

// Opens the file and saves it as PDF, as a user's session does.
bool open_and_export(const fs::path& docx, const fs::path& pdf, std::string& error) {
    scribola_engine::session::Session s(scribola_doc::Document::from_text(""));
    if (auto r = s.run("file.open", path_args(docx)); !r.ok()) {
        error = "file.open: " + r.error().text();
        return false;
    }
    if (auto r = s.run("file.saveAs", path_args(pdf)); !r.ok()) {
        error = "file.saveAs: " + r.error().text();
        return false;
    }
    return true;
}

fs::path our_pdf() { return scratch() / "ours.pdf"; }

// The office suite converting the document to PDF as one whole process,
// after one untimed conversion that makes its profile.
struct Peer {
    double seconds = -1;
    std::uintmax_t bytes = 0;
};
const Peer& soffice() {
    static const Peer p = [] {
        Peer out;
        const fs::path dir = scratch() / "soffice";
        fs::create_directories(dir);
        const std::vector<std::string> args = {"soffice", "-env:UserInstallation=file://" + (scratch() / "profile").string(),
                                               "--headless", "--convert-to", "pdf", "--outdir", dir.string(),
                                               fixture().docx.string()};
        run(args, dir);
        const Ran r = run(args, dir);
        std::error_code ec;
        if (r.ok) out.seconds = r.seconds, out.bytes = fs::file_size(dir / "display.pdf", ec);
        return out;
    }();
    return p;
}

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void BM_OpenLayoutPdf(benchmark::State& state) {
    if (!ready(state)) return;
    std::string error;
    const auto t0 = Clock::now();
    for (auto _ : state)
        if (!open_and_export(fixture().docx, our_pdf(), error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    const double mean = seconds_since(t0) / double(state.iterations());
    std::error_code ec;
    const double ours = double(fs::file_size(our_pdf(), ec));
    state.counters["our_pdf_bytes"] = ours;
    if (soffice().seconds > 0) {
        state.counters["soffice_over_ours"] = soffice().seconds / mean;
        state.counters["our_pdf_over_theirs"] = ours / double(std::max<std::uintmax_t>(soffice().bytes, 1));
    }
}
BENCHMARK(BM_OpenLayoutPdf)->Unit(benchmark::kMillisecond);

// The document opened and laid out as printed pages, once.
struct Laid {
    scribola_doc::Document doc = scribola_doc::Document::from_text("");
    scribola_layout::LayoutCache cache;
    scribola_layout::DocLayout layout;
    std::string error;
};
const Laid& laid() {
    static const Laid* l = [] {
        auto* out = new Laid;
        scribola_engine::session::Session s(scribola_doc::Document::from_text(""));
        if (auto r = s.run("file.open", path_args(fixture().docx)); !r.ok()) {
            out->error = r.error().text();
            return out;
        }
        out->doc = s.document;
        out->layout = scribola_layout::layout(out->doc, out->cache, {});
        return out;
    }();
    return *l;
}

std::size_t png_pages(const Laid& l) { return std::min(kPngPages, l.layout.pages.size()); }

bool render_pngs(const Laid& l) {
    for (std::size_t i = 0; i < png_pages(l); ++i) {
        auto png = scribola_render::render_page(l.doc, l.layout.pages[i], {}, 2.0f).to_png();
        if (png.empty()) return false;
        benchmark::DoNotOptimize(png);
    }
    return true;
}

// poppler rendering the same pages of our PDF at 144 dots an inch.
double pdftoppm_seconds() {
    static const double s = [] {
        std::string error;
        if (!fs::exists(our_pdf()) && !open_and_export(fixture().docx, our_pdf(), error)) return -1.0;
        const fs::path dir = scratch() / "pdftoppm";
        fs::create_directories(dir);
        const std::vector<std::string> args = {"pdftoppm", "-r", "144", "-png", "-f", "1", "-l",
                                               std::to_string(kPngPages), our_pdf().string(), (dir / "page").string()};
        run(args, dir);
        const Ran r = run(args, dir);
        return r.ok ? r.seconds : -1.0;
    }();
    return s;
}

void BM_Png20Pages(benchmark::State& state) {
    if (!ready(state)) return;
    const auto& l = laid();
    if (!l.error.empty()) {
        state.SkipWithError(l.error.c_str());
        return;
    }
    render_pngs(l); // the pictures decoded once, as the PDF road leaves them
    const auto t0 = Clock::now();
    for (auto _ : state)
        if (!render_pngs(l)) {
            state.SkipWithError("a page did not render");
            return;
        }
    const double mean = seconds_since(t0) / double(state.iterations());
    state.counters["pages"] = double(png_pages(l));
    if (pdftoppm_seconds() > 0) state.counters["pdftoppm_over_ours"] = pdftoppm_seconds() / mean;
}
BENCHMARK(BM_Png20Pages)->Unit(benchmark::kMillisecond);

// The bytes one raster of a page at scale 2 holds, and those of the pictures
// the pages show, each decoded once.
std::pair<double, double> raster_and_pictures(const Laid& l) {
    double raster = 0, pictures = 0;
    std::set<std::string> seen;
    auto walk = [&](auto&& self, const std::vector<scribola_layout::display::Draw>& items) -> void {
        for (const auto& d : items) {
            if (const auto* g = d.as<scribola_layout::display::Draw::Group>()) self(self, g->children);
            const auto* p = d.as<scribola_layout::display::Draw::Picture>();
            if (!p || !seen.insert(p->data).second) continue;
            const auto it = l.doc.media.find(p->data);
            if (it == l.doc.media.end()) continue;
            const auto& b = *it->second;
            if (auto probe = scribola_geom::picture::probe({reinterpret_cast<const char*>(b.data()), b.size()}))
                pictures += 4.0 * probe.value().width * probe.value().height;
        }
    };
    for (std::size_t i = 0; i < png_pages(l); ++i) {
        const auto& page = l.layout.pages[i];
        raster = std::max(raster, 4.0 * std::ceil(page.width * 2) * std::ceil(page.height * 2));
        walk(walk, scribola_layout::display::page_display(l.doc, page, {}));
    }
    return {raster, pictures};
}

void BM_Png20PagesPeakMemory(benchmark::State& state) {
    if (!ready(state)) return;
    long used_kib = 0;
    for (auto _ : state) {
        const auto peak = child_peak_kib("--png-peak", fixture().docx.string());
        if (!peak) {
            state.SkipWithError("the child rendering failed");
            return;
        }
        used_kib = *peak;
    }
    const auto [raster, pictures] = raster_and_pictures(laid());
    state.counters["peak_KiB"] = double(used_kib);
    state.counters["raster_KiB"] = raster / 1024;
    state.counters["pictures_KiB"] = pictures / 1024;
    state.counters["peak_over_raster_and_pictures"] = double(used_kib) * 1024 / (raster + pictures);
}
BENCHMARK(BM_Png20PagesPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

int png_peak_child() {
    const auto& l = laid();
    if (!l.error.empty()) return 1;
    return print_peak_rise([&] { return render_pngs(l); });
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--png-peak") return png_peak_child();
    return run_benchmarks(argc, argv);
}
