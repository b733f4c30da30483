// Open and save speed of a long real document: python-docx writes about 300
// pages of headings, lists and licence text at set-up, and LibreOffice saves
// it again as .docx with a word processor's markup. The peers' own times for
// the same file are reported beside ours as counters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"

namespace {

namespace fs = std::filesystem;

// Empty `bytes` is the sign that set-up failed, and both benchmarks skip on it. Times are in
// seconds: 0 means the command was never reached, -1 that it failed.
struct Fixture {
    std::string bytes;
    double python_load_s = 0, soffice_convert_s = 0;
};

// Wall time of the whole shell command, process start included. A non-zero exit gives -1, which no
// real duration can equal.
double timed_system(const std::string& cmd) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(cmd.c_str());
    auto t1 = std::chrono::steady_clock::now();
    return rc == 0 ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

// The static is built on the first call and shared by both benchmarks. Each calls this before its
// loop, so the set-up stays out of the timings.
const Fixture& fixture() {
    static Fixture f = [] {
        Fixture out;
        fs::path dir = fs::temp_directory_path() / "sevo-docx-bench";
        fs::create_directories(dir);
        fs::path script = dir / "make.py";
        // The temporary stream closes at the end of this statement, so the script is fully on disk
        // before Python runs it. In its loop the heading test comes first: paragraph 175, a
        // multiple of both 25 and 7, becomes a heading of level 1 + 7 % 3 = 2, not a bullet.
        std::ofstream(script) << R"(import sys, glob, re, docx
d = docx.Document()
texts = []
for path in sorted(glob.glob("/usr/share/common-licenses/*")):
    try:
        text = open(path, encoding="utf-8", errors="replace").read()
        texts.append(re.sub(r"[\x00-\x08\x0b\x0c\x0e-\x1f]", "", text))
    except IsADirectoryError:
        pass
paras = [p.strip() for t in texts for p in t.split("\n\n") if p.strip()]
n = 0
while n < 6000:
    for i, p in enumerate(paras):
        if i % 25 == 0:
            d.add_heading(p[:60].replace("\n", " "), 1 + (i // 25) % 3)
        elif i % 7 == 0:
            d.add_paragraph(p.replace("\n", " ")[:200], style="List Bullet")
        else:
            d.add_paragraph(p.replace("\n", " "))
        n += 1
        if n >= 6000:
            break
d.save(sys.argv[1])
)";
        fs::path source = dir / "source.docx";
        if (std::system(("/usr/bin/python3 '" + script.string() + "' '" + source.string() + "'").c_str()) != 0)
            return out;
        fs::path lo = dir / "lo";
        fs::create_directories(lo);
        // The profile lives in the benchmark's own folder, apart from the user's.
        out.soffice_convert_s =
            timed_system("cd '" + lo.string() + "' && soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                         " --headless --convert-to docx:'MS Word 2007 XML' --outdir '" + lo.string() + "' '" +
                         source.string() + "' >/dev/null 2>&1");
        // The conversion keeps the file's stem. With no converted file, python-docx's own output
        // is measured instead.
        fs::path saved = lo / "source.docx";
        if (!fs::exists(saved))
            saved = source;
        std::ifstream in(saved, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        out.bytes = ss.str();
        // Loads the same file the benchmarks read; interpreter start and the import count too.
        out.python_load_s = timed_system("/usr/bin/python3 -c 'import docx,sys; docx.Document(sys.argv[1])' '" +
                                         saved.string() + "'");
        return out;
    }();
    return f;
}

void BM_DocxOpen(benchmark::State& state) {
    const Fixture& f = fixture();
    if (f.bytes.empty()) {
        state.SkipWithError("python3-docx and LibreOffice make the document");
        return;
    }
    for (auto _ : state) {
        // `doc` dies at the end of each pass, so freeing it is timed as well.
        auto doc = scribola_docx::read::read(f.bytes);
        benchmark::DoNotOptimize(doc);
    }
    // The rate counts the zipped package, not the XML inside it.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
    state.counters["python_docx_load_s"] = f.python_load_s;
    state.counters["soffice_convert_s"] = f.soffice_convert_s;
}
BENCHMARK(BM_DocxOpen)->Unit(benchmark::kMillisecond);

void BM_DocxSave(benchmark::State& state) {
    const Fixture& f = fixture();
    if (f.bytes.empty()) {
        state.SkipWithError("python3-docx and LibreOffice make the document");
        return;
    }
    // Read once, ahead of the loop, so that only the save is timed.
    auto doc = scribola_docx::read::read(f.bytes);
    if (!doc) {
        state.SkipWithError("the document does not read");
        return;
    }
    std::size_t written = 0;
    for (auto _ : state) {
        auto out = scribola_docx::write::write_as(*doc, scribola_docx::Flavor::Document);
        // Keeps the last pass's size; a failed save leaves 0.
        written = out ? out->size() : 0;
        benchmark::DoNotOptimize(out);
    }
    // Based on the package read, as in the open row, not on the bytes written.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
    state.counters["package_bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_DocxSave)->Unit(benchmark::kMillisecond);

} // namespace
