// RTF, ODT and plain text against the programs that do the same work, in one
// run on one machine: our RTF and ODT import and export of the long .docx
// benchmark document (about 300 pages, made by bench/make_docx_fixture.py on
// first use) in MB/s of RTF (of ODT: its unzipped XML), beside the office
// suite's and pandoc's whole-process conversions of the same file; and the
// plain-text decoder on 100 MB of Windows-1250 beside iconv.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "child_process.hpp"
#include "scratch_dir.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_formats/odt.hpp"
#include "scribola_formats/rtf.hpp"
#include "scribola_formats/txt.hpp"

namespace {

namespace fs = std::filesystem;
using bench_child::run;

const fs::path& scratch() {
    static ScratchDir s("sevo-side-formats");
    return s.dir;
}

// The benchmark document as RTF, written by us; empty when it can't be made.
const std::string& rtf_fixture() {
    static const std::string rtf = [] {
        const fs::path docx = fs::path(SEVO_BINARY_DIR) / "bench-data" / "long.docx";
        if (!run({"/usr/bin/python3", SEVO_SOURCE_DIR "/bench/make_docx_fixture.py", docx.string()}).ok)
            return std::string();
        auto doc = scribola_docx::read::read(whole_file(docx));
        if (!doc.ok())
            return std::string();
        std::string out = scribola_formats::rtf::export_(doc.value());
        std::ofstream(scratch() / "long.rtf", std::ios::binary) << out;
        return out;
    }();
    return rtf;
}

void BM_RtfImport(benchmark::State& state) {
    const std::string& rtf = rtf_fixture();
    if (rtf.empty())
        return state.SkipWithError("the benchmark document could not be made");
    for (auto _ : state) {
        auto doc = scribola_formats::rtf::import(rtf);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_RtfImport)->Unit(benchmark::kMillisecond);

void BM_RtfExport(benchmark::State& state) {
    const std::string& rtf = rtf_fixture();
    if (rtf.empty())
        return state.SkipWithError("the benchmark document could not be made");
    const auto doc = scribola_formats::rtf::import(rtf).value();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = scribola_formats::rtf::export_(doc);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_RtfExport)->Unit(benchmark::kMillisecond);

// A peer converting the same file as one whole process; the first run is
// untimed so the timed one finds its profile made and the file cached.
void peer(benchmark::State& state, const std::vector<std::string>& args, std::size_t bytes) {
    if (bytes == 0)
        return state.SkipWithError("the benchmark document could not be made");
    run(args, scratch());
    for (auto _ : state) {
        auto r = run(args, scratch());
        if (!r.ok)
            return state.SkipWithError("the peer failed");
        state.SetIterationTime(r.seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
void peer(benchmark::State& state, const std::vector<std::string>& args) {
    peer(state, args, rtf_fixture().size());
}

void BM_OfficeRtfToRtf(benchmark::State& state) {
    const fs::path out = scratch() / "office";
    fs::create_directories(out);
    peer(state, {"soffice", "-env:UserInstallation=file://" + (scratch() / "profile").string(), "--headless",
                 "--convert-to", "rtf", "--outdir", out.string(), (scratch() / "long.rtf").string()});
}
BENCHMARK(BM_OfficeRtfToRtf)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PandocRtfToRtf(benchmark::State& state) {
    peer(state, {"pandoc", "-f", "rtf", "-t", "rtf", "-o", (scratch() / "pandoc.rtf").string(),
                 (scratch() / "long.rtf").string()});
}
BENCHMARK(BM_PandocRtfToRtf)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The benchmark document as an ODT package written by us, and the size of
// its XML parts unzipped (what the rates count); empty when it can't be made.
struct OdtFixture {
    std::string package;
    std::size_t xml_bytes = 0;
};
const OdtFixture& odt_fixture() {
    static const OdtFixture f = [] {
        OdtFixture out;
        if (rtf_fixture().empty()) // makes the .docx on first use
            return out;
        auto doc = scribola_docx::read::read(whole_file(fs::path(SEVO_BINARY_DIR) / "bench-data" / "long.docx"));
        if (!doc.ok())
            return out;
        auto odt = scribola_formats::odt::export_(doc.value());
        if (!odt.ok())
            return out;
        out.package = std::move(odt).value();
        std::ofstream(scratch() / "long.odt", std::ios::binary) << out.package;
        const fs::path unpacked = scratch() / "long-odt";
        run({"unzip", "-q", "-o", (scratch() / "long.odt").string(), "-d", unpacked.string()});
        for (const char* part : {"content.xml", "styles.xml", "meta.xml"})
            if (fs::exists(unpacked / part))
                out.xml_bytes += fs::file_size(unpacked / part);
        return out;
    }();
    return f;
}

void BM_OdtImport(benchmark::State& state) {
    const auto& f = odt_fixture();
    if (f.package.empty())
        return state.SkipWithError("the benchmark document could not be made");
    for (auto _ : state) {
        auto doc = scribola_formats::odt::import(f.package);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.xml_bytes));
}
BENCHMARK(BM_OdtImport)->Unit(benchmark::kMillisecond);

void BM_OdtExport(benchmark::State& state) {
    const auto& f = odt_fixture();
    if (f.package.empty())
        return state.SkipWithError("the benchmark document could not be made");
    const auto doc = scribola_formats::odt::import(f.package).value();
    for (auto _ : state) {
        auto out = scribola_formats::odt::export_(doc);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.xml_bytes));
}
BENCHMARK(BM_OdtExport)->Unit(benchmark::kMillisecond);

void BM_OfficeOdtToOdt(benchmark::State& state) {
    const fs::path out = scratch() / "office-odt";
    fs::create_directories(out);
    peer(state,
         {"soffice", "-env:UserInstallation=file://" + (scratch() / "profile").string(), "--headless",
          "--convert-to", "odt", "--outdir", out.string(), (scratch() / "long.odt").string()},
         odt_fixture().xml_bytes);
}
BENCHMARK(BM_OfficeOdtToOdt)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PandocOdtToOdt(benchmark::State& state) {
    peer(state,
         {"pandoc", "-f", "odt", "-t", "odt", "-o", (scratch() / "pandoc.odt").string(),
          (scratch() / "long.odt").string()},
         odt_fixture().xml_bytes);
}
BENCHMARK(BM_PandocOdtToOdt)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// 100 MB of Czech text in Windows-1250.
const std::string& czech_1250() {
    static const std::string text = [] {
        const std::string line = "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1"
                                 "belsk\xE9 \xF3" "dy. Ve\xE8" "er jsme \x9Ali do divadla.\r\n";
        std::string s;
        s.reserve(100'000'000 + line.size());
        while (s.size() < 100'000'000)
            s += line;
        return s;
    }();
    return text;
}

void BM_DecodeWindows1250(benchmark::State& state) {
    const std::string& text = czech_1250();
    for (auto _ : state) {
        auto out = scribola_formats::txt::decode_as(text, "windows-1250");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeWindows1250)->Unit(benchmark::kMillisecond);

void BM_DecodeDetected1250(benchmark::State& state) {
    const std::string& text = czech_1250();
    for (auto _ : state) {
        auto out = scribola_formats::txt::decode(text);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeDetected1250)->Unit(benchmark::kMillisecond);

void BM_IconvWindows1250(benchmark::State& state) {
    const fs::path in = scratch() / "czech-1250.txt";
    std::ofstream(in, std::ios::binary) << czech_1250();
    const std::vector<std::string> args = {"/bin/sh", "-c",
                                           "iconv -f WINDOWS-1250 -t UTF-8 '" + in.string() + "' > /dev/null"};
    run(args);
    for (auto _ : state) {
        auto r = run(args);
        if (!r.ok)
            return state.SkipWithError("iconv failed");
        state.SetIterationTime(r.seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * czech_1250().size()));
}
BENCHMARK(BM_IconvWindows1250)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
