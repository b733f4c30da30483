// Workbooks as recipient lists against the programs that read them, in one
// run on one machine: read_rows of a 100,000-row by 10-column xlsx, ods and
// xls made here, beside the office suite's whole-process conversion of the
// same file to CSV and openpyxl's read-only reading of the xlsx. The
// counters give the row text and how far one read in a fresh process
// raises its peak, beside that text.
//
// The ods holds 60,000 rows: its content part for 100,000 rows of ten
// cells is about 104 MB of XML, past the 64 MiB the reader accepts for one
// part; xls holds 65,535, the format's own limit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "child_process.hpp"
#include "peak_memory.hpp"
#include "core_cfb/cfb.hpp"
#include "core_zip/zip.hpp"
#include "scratch_dir.hpp"
#include "scribola_formats/sheet.hpp"

namespace {

namespace fs = std::filesystem;
using bench_child::run;

constexpr int ROWS = 100000, ODS_ROWS = 60000, XLS_ROWS = 65535, COLS = 10;

const fs::path &scratch() {
    static ScratchDir s("sevo-sheet");
    return s.dir;
}

std::string cell_value(int r, int c) {
    return c % 2 ? std::to_string(r * 10 + c) : "Příjemce " + std::to_string(r) + "-" + std::to_string(c);
}

std::string col_name(int c) { return std::string(1, static_cast<char>('A' + c)); }

std::string make_xlsx() {
    std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int r = 0; r < ROWS; ++r) {
        sheet += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (int c = 0; c < COLS; ++c) {
            std::string ref = col_name(c);
            ref += std::to_string(r + 1);
            if (c % 2)
                sheet += "<c r=\"" + ref + "\"><v>" + cell_value(r, c) + "</v></c>";
            else
                sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + cell_value(r, c) + "</t></is></c>";
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    core_zip::Writer w;
    (void)w.add("[Content_Types].xml",
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                "</Types>");
    (void)w.add("_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                               "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    (void)w.add("xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                   "xmlns:r=\"" + rel.substr(0, rel.size() - 1) + "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    (void)w.add("xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                              "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    (void)w.add("xl/worksheets/sheet1.xml", sheet);
    (void)w.finish();
    return w.take();
}

std::string make_ods() {
    std::string c = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
                    "<office:body><office:spreadsheet><table:table table:name=\"Data\">";
    for (int r = 0; r < ODS_ROWS; ++r) {
        c += "<table:table-row>";
        for (int k = 0; k < COLS; ++k) {
            std::string v = cell_value(r, k);
            if (k % 2)
                c += "<table:table-cell office:value-type=\"float\" office:value=\"" + v + "\"><text:p>" + v +
                     "</text:p></table:table-cell>";
            else
                c += "<table:table-cell office:value-type=\"string\"><text:p>" + v + "</text:p></table:table-cell>";
        }
        c += "</table:table-row>";
    }
    c += "</table:table></office:spreadsheet></office:body></office:document-content>";
    core_zip::Writer w;
    (void)w.add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", core_zip::Method::Stored);
    (void)w.add("META-INF/manifest.xml",
                "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
                "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                "</manifest:manifest>");
    (void)w.add("content.xml", c);
    (void)w.finish();
    return w.take();
}

std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) { return le16(static_cast<std::uint16_t>(v)) + le16(static_cast<std::uint16_t>(v >> 16)); }
void rec(std::string &s, std::uint16_t type, const std::string &data) {
    s += le16(type) + le16(static_cast<std::uint16_t>(data.size())) + data;
}

std::string make_xls() {
    std::string g;
    rec(g, 0x0809, le16(0x0600) + le16(5) + std::string(12, '\0'));
    for (int k = 0; k < 16; ++k)
        rec(g, 0x00E0, le16(0) + le16(0) + std::string(16, '\0'));
    std::size_t bound = g.size();
    rec(g, 0x0085, le32(0) + std::string("\0\0\x04\0", 4) + "Data");
    rec(g, 0x000A, "");
    std::string sh;
    rec(sh, 0x0809, le16(0x0600) + le16(0x10) + std::string(12, '\0'));
    for (int r = 0; r < XLS_ROWS; ++r)
        for (int c = 0; c < COLS; ++c) {
            std::string cell = le16(static_cast<std::uint16_t>(r)) + le16(static_cast<std::uint16_t>(c)) + le16(15);
            if (c % 2) {
                double v = r * 10 + c;
                std::string b(8, '\0');
                std::memcpy(b.data(), &v, 8);
                rec(sh, 0x0203, cell + b);
            } else {
                std::string t = "Prijemce " + std::to_string(r) + "-" + std::to_string(c);
                rec(sh, 0x0204, cell + le16(static_cast<std::uint16_t>(t.size())) + std::string(1, '\0') + t);
            }
        }
    rec(sh, 0x000A, "");
    std::string stream = g + sh;
    stream.replace(bound + 4, 4, le32(static_cast<std::uint32_t>(g.size())));
    core_cfb::Writer w;
    (void)w.add_stream("Workbook", stream);
    auto r = w.finish();
    return r.ok() ? r.value() : std::string();
}

struct Files {
    std::string xlsx, ods, xls;
};
const Files &files() {
    static const Files f = [] {
        Files out{make_xlsx(), make_ods(), make_xls()};
        std::ofstream(scratch() / "data.xlsx", std::ios::binary) << out.xlsx;
        std::ofstream(scratch() / "data.ods", std::ios::binary) << out.ods;
        std::ofstream(scratch() / "data.xls", std::ios::binary) << out.xls;
        return out;
    }();
    return f;
}

void read_bench(benchmark::State &state, const std::string &bytes, const char *name) {
    std::size_t text = 0, rows = 0;
    for (auto _ : state) {
        auto r = scribola_formats::sheet::read_rows(bytes, scribola_formats::sheet::SheetRef::index(0));
        if (!r.ok())
            return state.SkipWithError(r.error().c_str());
        text = 0;
        rows = r.value().rows.size();
        for (const auto &row : r.value().rows)
            for (const auto &c : row)
                text += c.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["row_text_MB"] = static_cast<double>(text) / 1e6;
    if (const auto peak = child_peak_kib("--read-peak", (scratch() / name).string())) {
        state.counters["peak_rise_MB"] = static_cast<double>(*peak) * 1024.0 / 1e6;
        state.counters["peak_per_text"] = text ? static_cast<double>(*peak) * 1024.0 / static_cast<double>(text) : 0;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_ReadXlsx(benchmark::State &state) { read_bench(state, files().xlsx, "data.xlsx"); }
BENCHMARK(BM_ReadXlsx)->Unit(benchmark::kMillisecond);
void BM_ReadOds(benchmark::State &state) { read_bench(state, files().ods, "data.ods"); }
BENCHMARK(BM_ReadOds)->Unit(benchmark::kMillisecond);
void BM_ReadXls(benchmark::State &state) { read_bench(state, files().xls, "data.xls"); }
BENCHMARK(BM_ReadXls)->Unit(benchmark::kMillisecond);

void peer(benchmark::State &state, const std::vector<std::string> &args) {
    (void)files();
    run(args, scratch());
    for (auto _ : state) {
        auto r = run(args, scratch());
        if (!r.ok)
            return state.SkipWithError("the peer failed");
        state.SetIterationTime(r.seconds);
    }
}

void office_csv(benchmark::State &state, const char *name) {
    const fs::path out = scratch() / "office";
    fs::create_directories(out);
    peer(state, {"soffice", "-env:UserInstallation=file://" + (scratch() / "profile").string(), "--headless",
                 "--convert-to", "csv", "--outdir", out.string(), (scratch() / name).string()});
}
void BM_OfficeXlsxToCsv(benchmark::State &state) { office_csv(state, "data.xlsx"); }
BENCHMARK(BM_OfficeXlsxToCsv)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_OfficeOdsToCsv(benchmark::State &state) { office_csv(state, "data.ods"); }
BENCHMARK(BM_OfficeOdsToCsv)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_OfficeXlsToCsv(benchmark::State &state) { office_csv(state, "data.xls"); }
BENCHMARK(BM_OfficeXlsToCsv)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenpyxlReadOnly(benchmark::State &state) {
    peer(state, {"/usr/bin/python3", "-c",
                 "import sys, openpyxl\n"
                 "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                 "n = sum(1 for _ in wb.worksheets[0].iter_rows(values_only=True))\n",
                 (scratch() / "data.xlsx").string()});
}
BENCHMARK(BM_OpenpyxlReadOnly)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The fresh process that measures one read: the file is loaded first, so
// the rise is what the read itself needs.
int read_peak_child(const char *path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return print_peak_rise([&] {
        return scribola_formats::sheet::read_rows(bytes, scribola_formats::sheet::SheetRef::index(0)).ok();
    });
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--read-peak")
        return read_peak_child(argv[2]);
    return run_benchmarks(argc, argv);
}
