// The whole road of a long real .docx against the programs that do the same
// work, in one run on one machine: our open and save (MB/s), python-docx's
// load of the same file, the office suite's conversion to .docx and to PDF,
// our read + layout + PDF export, and the peak memory of our open measured in
// a fresh child process; and the read of the same document as Word 2003 XML
// against the same yardsticks.
//
// The document (about 300 pages of headings, lists, tables, sections with
// their headers and footers, notes, comments and licence text, saved by the
// office suite as .docx and as Word 2003 XML) is made by
// bench/make_docx_fixture.py on first use and cached in the build folder
// until the script changes.
//
// Goals: the read at least 10 times as fast as the office suite's whole
// conversion to .docx (`soffice_over_ours`) and faster than python-docx's load
// (`python_load_over_ours` above 1); the open's peak at most 4 times the XML
// read (`peak_over_xml`); the same for the Word 2003 XML rows; "review.issues"
// within 10 % of the paragraph proofing it rests on (`BM_ParagraphProofing`
// for the whole document, `BM_ParagraphProofingListed` for the paragraphs
// the list reads before it stops).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "peak_memory.hpp"
#include "scratch_dir.hpp"
#include "scribola_docx/package.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/page.hpp"
#include "scribola_layout/para.hpp"
#include "scribola_layout/proofing.hpp"
#include "scribola_pdf/export.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/session.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench_child::Ran;
using bench_child::run;

// A private folder for the office suite's profile and outputs, gone at exit.
const fs::path& scratch() {
    static ScratchDir s("sevo-docx-road");
    return s.dir;
}

struct Fixture {
    fs::path path;
    std::string bytes;
    std::uint64_t xml_bytes = 0; // the package's parts uncompressed
    fs::path older_path;         // the same document as Word 2003 XML
    std::string older_bytes;
    std::string error;
};

const Fixture& fixture() {
    static const Fixture f = [] {
        Fixture out;
        out.path = fs::path(SEVO_BINARY_DIR) / "bench-data" / "long.docx";
        if (!run({"/usr/bin/python3", SEVO_SOURCE_DIR "/bench/make_docx_fixture.py", out.path.string()}).ok) {
            out.error = "python3-docx and the office suite could not make the document";
            return out;
        }
        out.bytes = whole_file(out.path);
        auto pkg = scribola_docx::package::open_zip(out.bytes);
        if (!pkg) {
            out.error = "the benchmark document does not open: " + pkg.error().text();
            out.bytes.clear();
            return out;
        }
        for (const auto& [name, part] : pkg->parts)
            out.xml_bytes += part->size();
        out.older_path = fs::path(out.path).replace_extension(".xml");
        out.older_bytes = whole_file(out.older_path);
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

// The office suite converting the document, as one whole process. The first
// call also runs one untimed conversion, so the timed one finds its profile
// made and the file in the page cache.
struct Converted {
    double seconds = -1, cpu_seconds = -1;
    std::uint64_t bytes = 0;
    static const Converted& none() {
        static const Converted c;
        return c;
    }
};
Converted soffice_convert(const std::string& to, const std::string& ext) {
    const fs::path out_dir = scratch() / ext;
    fs::create_directories(out_dir);
    const std::vector<std::string> args = {"soffice",
                                           "-env:UserInstallation=file://" + (scratch() / "profile").string(),
                                           "--headless",
                                           "--convert-to",
                                           to,
                                           "--outdir",
                                           out_dir.string(),
                                           fixture().path.string()};
    static bool warmed = false;
    if (!warmed) {
        run(args, out_dir);
        warmed = true;
    }
    Converted c;
    const fs::path result = out_dir / ("long." + ext);
    std::error_code ec;
    fs::remove(result, ec);
    Ran r = run(args, out_dir);
    if (!r.ok || !fs::exists(result))
        return c;
    c.seconds = r.seconds;
    c.cpu_seconds = r.cpu_seconds;
    c.bytes = fs::file_size(result, ec);
    return c;
}
const Converted& soffice_docx() {
    static const Converted c = soffice_convert("docx", "docx");
    return c;
}
const Converted& soffice_pdf() {
    static const Converted c = soffice_convert("pdf", "pdf");
    return c;
}


// python-docx's `Document()` of the same file: the load alone, timed inside
// the interpreter after `import docx`, and the whole process.
struct PythonLoad {
    double load_s = -1, process_s = -1;
};
const PythonLoad& python_load() {
    static const PythonLoad p = [] {
        PythonLoad out;
        const char* code = "import sys, time\n"
                           "import docx\n"
                           "best = None\n"
                           "for _ in range(3):\n"
                           "    t0 = time.perf_counter()\n"
                           "    docx.Document(sys.argv[1])\n"
                           "    t = time.perf_counter() - t0\n"
                           "    best = t if best is None else min(best, t)\n"
                           "print(best)\n";
        Ran r = run({"/usr/bin/python3", "-c", code, fixture().path.string()}, {}, true);
        if (!r.ok)
            return out;
        out.load_s = std::atof(r.out.c_str());
        // The whole process, with one load only.
        Ran once = run({"/usr/bin/python3", "-c", "import sys, docx; docx.Document(sys.argv[1])",
                        fixture().path.string()});
        if (once.ok)
            out.process_s = once.seconds;
        return out;
    }();
    return p;
}

// The benchmark document read, or nothing with the row marked failed.
std::optional<scribola_doc::Document> read_fixture(benchmark::State& state) {
    if (!ready(state))
        return std::nullopt;
    auto doc = scribola_docx::read::read(fixture().bytes);
    if (!doc) {
        state.SkipWithError(doc.error().text().c_str());
        return std::nullopt;
    }
    return std::move(doc).value();
}

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// --- ours ---------------------------------------------------------------

void BM_DocxRead(benchmark::State& state) {
    if (!ready(state))
        return;
    const Fixture& f = fixture();
    const auto t0 = Clock::now();
    double best = 1e9;
    for (auto _ : state) {
        const auto t = Clock::now();
        auto doc = scribola_docx::read::read(f.bytes);
        if (!doc)
            state.SkipWithError(doc.error().text().c_str());
        benchmark::DoNotOptimize(doc);
        best = std::min(best, seconds_since(t));
    }
    const double mean = seconds_since(t0) / double(state.iterations());
    state.SetBytesProcessed(std::int64_t(state.iterations() * f.bytes.size()));
    state.counters["package_bytes"] = double(f.bytes.size());
    state.counters["xml_MBps"] = double(f.xml_bytes) / mean / 1e6;
    // python-docx's load is its best of three; ours is set beside it the
    // same way (the mean is the row's time).
    state.counters["best_ms"] = best * 1e3;
    const PythonLoad& py = python_load();
    if (py.load_s > 0)
        state.counters["python_load_over_ours"] = py.load_s / best;
    if (soffice_docx().seconds > 0)
        state.counters["soffice_over_ours"] = soffice_docx().seconds / mean;
}
BENCHMARK(BM_DocxRead)->Unit(benchmark::kMillisecond);

// The same document as one Word 2003 XML file, against the office suite's
// whole conversion of the document to .docx and python-docx's load of the
// package (the office suite here does not load the Word 2003 XML it writes).
void BM_Wordml2003Read(benchmark::State& state) {
    if (!ready(state))
        return;
    const Fixture& f = fixture();
    if (f.older_bytes.empty()) {
        state.SkipWithError("the Word 2003 XML file is missing");
        return;
    }
    const auto t0 = Clock::now();
    double best = 1e9;
    for (auto _ : state) {
        const auto t = Clock::now();
        auto doc = scribola_docx::read_xml(f.older_bytes);
        if (!doc) {
            state.SkipWithError(doc.error().text().c_str());
            break;
        }
        benchmark::DoNotOptimize(doc);
        best = std::min(best, seconds_since(t));
    }
    const double mean = seconds_since(t0) / double(state.iterations());
    state.SetBytesProcessed(std::int64_t(state.iterations() * f.older_bytes.size()));
    state.counters["xml_MBps"] = double(f.older_bytes.size()) / mean / 1e6;
    state.counters["best_ms"] = best * 1e3;
    if (python_load().load_s > 0)
        state.counters["python_load_over_ours"] = python_load().load_s / best;
    if (soffice_docx().seconds > 0)
        state.counters["soffice_over_ours"] = soffice_docx().seconds / mean;
}
BENCHMARK(BM_Wordml2003Read)->Unit(benchmark::kMillisecond);

void BM_DocxWrite(benchmark::State& state) {
    auto doc = read_fixture(state);
    if (!doc)
        return;
    std::size_t written = 0;
    for (auto _ : state) {
        auto out = scribola_docx::write::write_as(*doc, scribola_docx::Flavor::Document);
        if (!out)
            state.SkipWithError(out.error().text().c_str());
        written = out ? out->size() : 0;
        benchmark::DoNotOptimize(out);
    }
    // The rate is of the package written.
    state.SetBytesProcessed(std::int64_t(state.iterations() * written));
    state.counters["package_bytes"] = double(written);
}
BENCHMARK(BM_DocxWrite)->Unit(benchmark::kMillisecond);

// The writers alone, each against the office suite's whole conversion to a
// package (process start included), in the same run. Goal: at least 10 times
// as fast (`soffice_over_ours`).
void write_against_office(benchmark::State& state, bool older_form) {
    auto doc = read_fixture(state);
    if (!doc)
        return;
    std::size_t written = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        auto out = older_form ? scribola_docx::wordml2003_write::write(*doc)
                              : scribola_docx::write::write_as(*doc, scribola_docx::Flavor::Document);
        if (!out) {
            state.SkipWithError(out.error().text().c_str());
            break;
        }
        written = out->size();
        benchmark::DoNotOptimize(out);
    }
    const double mean = seconds_since(t0) / double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["written_bytes"] = double(written);
    if (soffice_docx().seconds > 0)
        state.counters["soffice_over_ours"] = soffice_docx().seconds / mean;
}
void BM_DocxWriteAgainstOffice(benchmark::State& state) { write_against_office(state, false); }
BENCHMARK(BM_DocxWriteAgainstOffice)->Unit(benchmark::kMillisecond);
void BM_Wordml2003WriteAgainstOffice(benchmark::State& state) { write_against_office(state, true); }
BENCHMARK(BM_Wordml2003WriteAgainstOffice)->Unit(benchmark::kMillisecond);

// Peak memory of one save in a fresh process, beside the XML it writes (the
// package's parts uncompressed, or the one Word 2003 XML file). Goal: at most
// 3 times that XML (`peak_over_xml`).
void write_peak(benchmark::State& state, const char* mode) {
    if (!ready(state))
        return;
    long used_kib = 0, xml_bytes = 0;
    for (auto _ : state) {
        Ran r = run({fs::read_symlink("/proc/self/exe").string(), mode, fixture().path.string()}, {}, true);
        if (!r.ok || std::sscanf(r.out.c_str(), "%ld %ld", &used_kib, &xml_bytes) != 2) {
            state.SkipWithError("the child save failed");
            return;
        }
    }
    state.counters["write_peak_KiB"] = double(used_kib);
    state.counters["xml_KiB"] = double(xml_bytes) / 1024;
    state.counters["peak_over_xml"] = xml_bytes > 0 ? double(used_kib) * 1024 / double(xml_bytes) : 0;
}
void BM_DocxWritePeakMemory(benchmark::State& state) { write_peak(state, "--write-peak"); }
BENCHMARK(BM_DocxWritePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_Wordml2003WritePeakMemory(benchmark::State& state) { write_peak(state, "--write2003-peak"); }
BENCHMARK(BM_Wordml2003WritePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Open plus save from bytes to bytes, against the office suite's conversion.
void BM_DocxOpenSave(benchmark::State& state) {
    if (!ready(state))
        return;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        auto doc = read_fixture(state);
        if (!doc)
            break;
        auto out = scribola_docx::write::write_as(*doc, scribola_docx::Flavor::Document);
        benchmark::DoNotOptimize(out);
    }
    const double mean = seconds_since(t0) / double(state.iterations());
    if (soffice_docx().seconds > 0)
        state.counters["soffice_over_ours"] = soffice_docx().seconds / mean;
}
BENCHMARK(BM_DocxOpenSave)->Unit(benchmark::kMillisecond);

// Peak memory of one open in a fresh process of this program, beside the
// package's uncompressed parts.
void BM_DocxOpenPeakMemory(benchmark::State& state) {
    if (!ready(state))
        return;
    long used_kib = 0, child_maxrss_kib = 0;
    for (auto _ : state) {
        const auto peak = child_peak_kib("--open-peak", fixture().path.string(), &child_maxrss_kib);
        if (!peak) {
            state.SkipWithError("the child open failed");
            return;
        }
        used_kib = *peak;
    }
    state.counters["open_peak_KiB"] = double(used_kib);
    state.counters["child_maxrss_KiB"] = double(child_maxrss_kib);
    state.counters["xml_KiB"] = double(fixture().xml_bytes) / 1024;
    state.counters["peak_over_xml"] = double(used_kib) * 1024 / double(fixture().xml_bytes);
}
BENCHMARK(BM_DocxOpenPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same for the Word 2003 XML file, beside its size.
void BM_Wordml2003OpenPeakMemory(benchmark::State& state) {
    if (!ready(state) || fixture().older_bytes.empty()) {
        state.SkipWithError("the Word 2003 XML file is missing");
        return;
    }
    long used_kib = 0;
    for (auto _ : state) {
        const auto peak = child_peak_kib("--open2003-peak", fixture().older_path.string());
        if (!peak) {
            state.SkipWithError("the child open failed");
            return;
        }
        used_kib = *peak;
    }
    const double xml = double(fixture().older_bytes.size());
    state.counters["open_peak_KiB"] = double(used_kib);
    state.counters["xml_KiB"] = xml / 1024;
    state.counters["peak_over_xml"] = double(used_kib) * 1024 / xml;
}
BENCHMARK(BM_Wordml2003OpenPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The PDF road whole: read, lay out, export.
void BM_DocxToPdf(benchmark::State& state) {
    if (!ready(state))
        return;
    std::size_t size = 0, pages = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        auto doc = read_fixture(state);
        if (!doc)
            break;
        scribola_layout::LayoutCache cache;
        auto layout = scribola_layout::layout(*doc, cache, {});
        auto pdf = scribola_pdf::export_layout(*doc, layout, {});
        if (!pdf) {
            state.SkipWithError(pdf.error().display().c_str());
            break;
        }
        size = pdf->size();
        pages = layout.pages.size();
    }
    const double mean = seconds_since(t0) / double(state.iterations());
    state.counters["pdf_bytes"] = double(size);
    state.counters["pages"] = double(pages);
    if (soffice_pdf().seconds > 0) {
        state.counters["soffice_over_ours"] = soffice_pdf().seconds / mean;
        state.counters["soffice_pdf_bytes"] = double(soffice_pdf().bytes);
    }
}
BENCHMARK(BM_DocxToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same road as a whole process, as the office suite is timed: a fresh
// process of this program starts, reads the file, lays it out, exports it
// and writes the PDF, with nothing warmed by the runs before.
void BM_DocxToPdfFreshProcess(benchmark::State& state) {
    if (!ready(state))
        return;
    const fs::path out = scratch() / "ours.pdf";
    double seconds = 0, cpu = 0;
    for (auto _ : state) {
        Ran r = run({fs::read_symlink("/proc/self/exe").string(), "--pdf-road", fixture().path.string(), out.string()});
        if (!r.ok) {
            state.SkipWithError("the child export failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        seconds += r.seconds;
        cpu += r.cpu_seconds;
    }
    const double mean = seconds / double(state.iterations()), mean_cpu = cpu / double(state.iterations());
    std::error_code ec;
    state.counters["pdf_bytes"] = double(fs::file_size(out, ec));
    state.counters["cpu_s"] = mean_cpu;
    if (soffice_pdf().seconds > 0) {
        // Wall time is the goal's measure; CPU time, less shaken by a busy
        // machine, is given beside it.
        state.counters["soffice_over_ours"] = soffice_pdf().seconds / mean;
        state.counters["soffice_over_ours_cpu"] = soffice_pdf().cpu_seconds / mean_cpu;
        state.counters["soffice_pdf_bytes"] = double(soffice_pdf().bytes);
    }
}
BENCHMARK(BM_DocxToPdfFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The two stages of that road after the read, apart, to see where its time goes.
void BM_DocxLayout(benchmark::State& state) {
    auto doc = read_fixture(state);
    if (!doc)
        return;
    double ahead = 0;
    for (auto _ : state) {
        scribola_layout::LayoutCache cache;
        benchmark::DoNotOptimize(scribola_layout::layout(*doc, cache, {}).pages.size());
        ahead = cache.misses ? double(cache.ahead_hits) / double(cache.misses) : 0.0;
    }
    // The share of the paragraphs laid out that helpers had ready.
    state.counters["laid_ahead"] = ahead;
}
BENCHMARK(BM_DocxLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DocxPdfExportOnly(benchmark::State& state) {
    auto doc = read_fixture(state);
    if (!doc)
        return;
    scribola_layout::LayoutCache cache;
    auto layout = scribola_layout::layout(*doc, cache, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(scribola_pdf::export_layout(*doc, layout, {}));
}
BENCHMARK(BM_DocxPdfExportOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- the file commands ---------------------------------------------------------

jsonkit::Value path_arg(const fs::path& p) { return jsonkit::Value(jsonkit::Object{{"path", p.string()}}); }

// "file.open" and "file.save" of the file in a session, the save over the
// file itself through the safe save, against the reader and writer alone in
// the same run, and the office suite's conversion. The reader's side reads
// the same file and stores what the writer made through the same safe save
// beside it: the save's flush to the disk, which waits on whatever else
// the machine writes, took from a hundredth to a third of five saves,
// and it is the disk's time, not the commands'. The copy is flushed before
// the timing, and each side runs once untimed: otherwise the first save's
// flush waits for the copy's own writes as well, and the first open pays
// for what the process sets up once.
void BM_FileOpenSave(benchmark::State& state) {
    if (!ready(state))
        return;
    const fs::path own = scratch() / "commands" / "long.docx";
    fs::create_directories(own.parent_path());
    fs::copy_file(fixture().path, own, fs::copy_options::overwrite_existing);
    for (const fs::path& flushed : {own, own.parent_path()})
        if (const int fd = ::open(flushed.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    // The session and the document are let go of outside the timing.
    using Session = scribola_engine::session::Session;
    const auto open_save = [&own](std::optional<Session>& s) {
        s.emplace(scribola_doc::Document::from_text(""));
        auto opened = s->run("file.open", path_arg(own));
        auto saved = s->run("file.save", jsonkit::Value(jsonkit::Object{}));
        return opened && saved;
    };
    const fs::path beside = own.parent_path() / "written.docx";
    const auto read_write = [&own, &beside](std::optional<scribola_doc::Document>& doc) {
        auto bytes = scribola_engine::io::read_document(own.string());
        if (!bytes)
            return false;
        auto read = scribola_docx::read::read(std::string_view(
            reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size()));
        if (!read)
            return false;
        auto out = scribola_docx::write::write_as(*read, scribola_docx::Flavor::Document);
        if (!out || !scribola_engine::io::write_file(beside.string(), *out))
            return false;
        doc.emplace(std::move(*read));
        return true;
    };
    std::optional<Session> session;
    std::optional<scribola_doc::Document> doc;
    if (!open_save(session)) {
        state.SkipWithError("file.open or file.save failed");
        return;
    }
    if (!read_write(doc)) {
        state.SkipWithError("the reader or the writer failed");
        return;
    }
    double ours = 0, bare = 0;
    for (auto _ : state) {
        session.reset();
        doc.reset();
        auto t = Clock::now();
        if (!open_save(session)) {
            state.SkipWithError("file.open or file.save failed");
            return;
        }
        ours += seconds_since(t);
        state.PauseTiming();
        t = Clock::now();
        if (!read_write(doc)) {
            state.SkipWithError("the reader or the writer failed");
            return;
        }
        bare += seconds_since(t);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["read_write_ms"] = bare / n * 1e3;
    state.counters["over_read_write_pct"] = (ours / bare - 1) * 100;
    if (soffice_docx().seconds > 0)
        state.counters["soffice_over_ours"] = soffice_docx().seconds / (ours / n);
}
BENCHMARK(BM_FileOpenSave)->Unit(benchmark::kMillisecond)->Iterations(10);

// "file.printPdf" of the whole document against the office suite's PDF conversion.
void BM_FilePrintPdf(benchmark::State& state) {
    auto doc = read_fixture(state);
    if (!doc)
        return;
    scribola_engine::session::Session s(std::move(*doc));
    const fs::path out = scratch() / "printed.pdf";
    const auto t0 = Clock::now();
    for (auto _ : state) {
        auto r = s.run("file.printPdf", path_arg(out));
        if (!r) {
            state.SkipWithError(r.error().text().c_str());
            return;
        }
    }
    const double mean = seconds_since(t0) / double(state.iterations());
    if (soffice_pdf().seconds > 0)
        state.counters["soffice_over_ours"] = soffice_pdf().seconds / mean;
}
BENCHMARK(BM_FilePrintPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// "review.issues" over the whole document, and beside it the paragraph
// proofing the layout does for the same paragraphs (their checked runs and
// findings, grammar on), so the command's own share shows.
void BM_ReviewIssues(benchmark::State& state) {
    auto doc = read_fixture(state);
    if (!doc)
        return;
    scribola_engine::session::Session s(std::move(*doc));
    size_t listed = 0;
    std::optional<jsonkit::Value> last;
    for (auto _ : state) {
        auto r = s.run("review.issues", jsonkit::Value(jsonkit::Object{}));
        if (!r) {
            state.SkipWithError(r.error().text().c_str());
            return;
        }
        listed = r->as_array() ? r->as_array()->size() : 0;
        last = std::move(*r);
    }
    state.counters["issues"] = double(listed);
    // A hash of every finding's text and suggestions, and the number of
    // distinct misspelt texts, so that a faster suggester can be shown to
    // list the same.
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](std::string_view t) {
        for (unsigned char c : t)
            hash = (hash ^ c) * 1099511628211ull;
        hash = (hash ^ 0xFF) * 1099511628211ull;
    };
    std::vector<std::string> misspelt;
    if (const jsonkit::Array* all = last ? last->as_array() : nullptr) {
        for (size_t i = 0; i < all->size(); ++i) {
            const jsonkit::Value& f = (*all)[i];
            const jsonkit::Value* text = f.get("text");
            const jsonkit::Value* kind = f.get("kind");
            const jsonkit::Value* sugg = f.get("suggestions");
            if (text && text->as_string())
                mix(*text->as_string());
            if (kind && kind->as_string() && *kind->as_string() == "spelling" && text &&
                text->as_string())
                misspelt.push_back(*text->as_string());
            if (const jsonkit::Array* list = sugg ? sugg->as_array() : nullptr) {
                for (size_t k = 0; k < list->size(); ++k)
                    if (const std::string* g = (*list)[k].as_string())
                        mix(*g);
            }
            mix("|");
        }
    }
    std::sort(misspelt.begin(), misspelt.end());
    misspelt.erase(std::unique(misspelt.begin(), misspelt.end()), misspelt.end());
    state.counters["distinct_misspelt"] = double(misspelt.size());
    char label[40];
    std::snprintf(label, sizeof label, "hash %016llx", static_cast<unsigned long long>(hash));
    state.SetLabel(label);
}
BENCHMARK(BM_ReviewIssues)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ParagraphProofing(benchmark::State& state) {
    auto doc = read_fixture(state);
    if (!doc)
        return;
    const auto paths = doc->para_paths(scribola_doc::StoryRef::body());
    size_t found = 0;
    for (auto _ : state) {
        for (const auto& path : paths) {
            const auto* block = doc->block(scribola_doc::StoryRef::body(), path);
            const auto* p = block ? block->para() : nullptr;
            if (!p)
                continue;
            const auto runs = scribola_layout::para::proof_runs(*doc, *p, nullptr);
            found += scribola_layout::para::paragraph_issues(
                         *p, runs, {1, 1, 1}, true, scribola_layout::para::is_list_item(*doc, *p))
                         .size();
        }
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_ParagraphProofing)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same proofing of only the paragraphs "review.issues" reads: it stops at
// its 500th finding, so this is the like-for-like yardstick of its own share.
void BM_ParagraphProofingListed(benchmark::State& state) {
    auto doc = read_fixture(state);
    if (!doc)
        return;
    auto issues_of = [&doc](const scribola_doc::Path& path) -> size_t {
        const auto* block = doc->block(scribola_doc::StoryRef::body(), path);
        const auto* p = block ? block->para() : nullptr;
        if (!p)
            return 0;
        const auto runs = scribola_layout::para::proof_runs(*doc, *p, nullptr);
        return scribola_layout::para::paragraph_issues(
                   *p, runs, {1, 1, 1}, true, scribola_layout::para::is_list_item(*doc, *p))
            .size();
    };
    std::vector<scribola_doc::Path> paths;
    size_t seen = 0;
    for (const auto& path : doc->para_paths(scribola_doc::StoryRef::body())) {
        if (seen >= 500)
            break;
        paths.push_back(path);
        seen += issues_of(path);
    }
    size_t found = 0;
    for (auto _ : state) {
        for (const auto& path : paths)
            found += issues_of(path);
    }
    benchmark::DoNotOptimize(found);
    state.counters["paragraphs"] = double(paths.size());
}
BENCHMARK(BM_ParagraphProofingListed)->Unit(benchmark::kMillisecond)->Iterations(3);

// The safe save of 100 MB beside `dd conv=fsync` writing the same amount into
// the same folder: the write, the flush and the rename against the bare
// write and flush.
void BM_SafeSave100MB(benchmark::State& state) {
    const fs::path folder = scratch() / "safe-save";
    fs::create_directories(folder);
    const std::string bytes(100u << 20, 'x');
    double ours = 0, dd = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        if (!scribola_engine::io::safe_save::write((folder / "ours.bin").string(), bytes)) {
            state.SkipWithError("the safe save failed");
            return;
        }
        ours += seconds_since(t);
        state.PauseTiming();
        Ran r = run({"dd", "if=/dev/zero", "of=" + (folder / "dd.bin").string(), "bs=1M", "count=100",
                     "conv=fsync", "status=none"});
        if (!r.ok) {
            state.SkipWithError("dd failed");
            return;
        }
        dd += r.seconds;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes.size()));
    state.counters["dd_ms"] = dd / double(state.iterations()) * 1e3;
    // Our speed as a share of dd's (1 is as fast).
    state.counters["speed_of_dd"] = dd / ours;
}
BENCHMARK(BM_SafeSave100MB)->Unit(benchmark::kMillisecond)->Iterations(15);

// --- the peers, each as its own row -------------------------------------------

// A peer's row: its measured time as the iteration's, or why it could not run.
bool peer_row(benchmark::State& state, double seconds, const char* missing) {
    if (!ready(state))
        return false;
    if (seconds < 0) {
        state.SkipWithError(missing);
        return false;
    }
    for (auto _ : state)
        state.SetIterationTime(seconds);
    return true;
}

void BM_PythonDocxLoad(benchmark::State& state) {
    if (peer_row(state, fixture().bytes.empty() ? -1 : python_load().load_s, "python3-docx is not available"))
        state.counters["whole_process_s"] = python_load().process_s;
}
BENCHMARK(BM_PythonDocxLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The office suite's conversion; `bytes` names the output size's counter.
void BM_Soffice(benchmark::State& state, const Converted& (*convert)(), const char* bytes) {
    const Converted& c = fixture().bytes.empty() ? Converted::none() : convert();
    if (!peer_row(state, c.seconds, "soffice could not convert the document"))
        return;
    state.counters[bytes] = double(c.bytes);
    state.counters["cpu_s"] = c.cpu_seconds;
}
BENCHMARK_CAPTURE(BM_Soffice, ToDocx, &soffice_docx, "package_bytes")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Soffice, ToPdf, &soffice_pdf, "pdf_bytes")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);


// The child of BM_DocxOpenPeakMemory: loads the file, starts a new peak (the
// kernel sets the high-water mark to the present size), opens the document
// and prints how far the peak rose above the start, in KiB.
int open_peak_child(const char* path) {
    const std::string bytes = whole_file(path);
    return print_peak_rise([&] { return scribola_docx::read::read(bytes).ok(); });
}
int open2003_peak_child(const char* path) {
    const std::string bytes = whole_file(path);
    return print_peak_rise([&] { return scribola_docx::read_xml(bytes).ok(); });
}

// The child of the write peak benchmarks: the rise of the resident set while
// one save runs, measured from the opened document, and the XML written.
int write_peak_child(const char* path, bool older_form) {
    auto doc = scribola_docx::read::read(whole_file(path));
    if (!doc)
        return 1;
    reset_peak();
    const long start = status_kib("VmRSS");
    long xml = 0, rise = 0;
    if (older_form) {
        auto out = scribola_docx::wordml2003_write::write(*doc);
        if (!out)
            return 1;
        rise = status_kib("VmHWM") - start;
        xml = long(out->size());
    } else {
        {
            auto out = scribola_docx::write::write_as(*doc, scribola_docx::Flavor::Document);
            if (!out)
                return 1;
            rise = status_kib("VmHWM") - start;
        }
        // The parts' size once the save is measured: they must not stand in
        // memory beside it.
        for (const auto& [name, bytes] : scribola_docx::write::assemble_parts(*doc, scribola_docx::Flavor::Document))
            xml += long(bytes.size());
    }
    std::printf("%ld %ld\n", rise, xml);
    return 0;
}

// The child of BM_DocxToPdfFreshProcess: the whole road from file to file.
int pdf_road_child(const char* in, const char* out) {
    auto doc = scribola_docx::read::read(whole_file(in));
    if (!doc)
        return 1;
    scribola_layout::LayoutCache cache;
    auto layout = scribola_layout::layout(*doc, cache, {});
    auto pdf = scribola_pdf::export_layout(*doc, layout, {});
    if (!pdf)
        return 1;
    std::ofstream(out, std::ios::binary) << *pdf;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--open-peak")
        return open_peak_child(argv[2]);
    if (argc == 3 && std::string_view(argv[1]) == "--open2003-peak")
        return open2003_peak_child(argv[2]);
    if (argc == 3 && std::string_view(argv[1]) == "--write-peak")
        return write_peak_child(argv[2], false);
    if (argc == 3 && std::string_view(argv[1]) == "--write2003-peak")
        return write_peak_child(argv[2], true);
    if (argc == 4 && std::string_view(argv[1]) == "--pdf-road")
        return pdf_road_child(argv[2], argv[3]);
    return run_benchmarks(argc, argv);
}
