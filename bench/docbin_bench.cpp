// Reading a long Word 97-2003 file against the office suite converting the
// same file, in one run on one machine.
//
// The document is the long .docx of the .docx road benchmark (about 300 pages
// of headings, lists and licence text, made by bench/make_docx_fixture.py),
// which the office suite saves as .doc at set-up. An RC4 CryptoAPI copy of it
// comes from the binary reader's fixture script, which has msoffcrypto-tool
// decrypt it again before it counts.
//
// BM_DocRead: the read from bytes to a document, MB/s, and the office suite's
//   whole-process conversion of the .doc to .docx over our mean.
// BM_DocReadCryptoApi: the same read of the encrypted copy with its password,
//   and how far it lies over the plain read timed beside it, in time and in
//   processor time.
// BM_Rc4Blocks: the RC4 CryptoAPI decryption alone (block keys, key
//   schedules and keystreams) over a 2 MiB stream in place on the calling
//   thread, as the reader decrypts, in reference cycles (the time-stamp
//   counter) per byte.
// BM_DocReadPeakMemory: the peak of one read in a fresh process, beside the
//   file plus its pictures (the bytes of every picture the document holds);
//   the same after an earlier read of the file in that process, whose
//   document is kept, so that what rises is the read's own memory and not the
//   program code the first read pages in, a cost that does not grow with the
//   file (the earlier document keeps its heap pages in use, so the second
//   read cannot rise less by reusing them); and the heap the finished
//   document holds (the read's heap peaks as it returns).
//
// `docbin_bench --read-once FILE [PASSWORD]` reads a file once and exits.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <x86intrin.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "peak_memory.hpp"
#include "scratch_dir.hpp"
#include "scribola_docbin/docbin.hpp"
// The decryption routine is the reader's own, not part of its interface.
#include "../document-engine/docbin/src/internal.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench_child::Ran;
using bench_child::run;

constexpr const char* PASSWORD = "Tajné heslo 2024";

const fs::path& scratch() {
    static ScratchDir s("sevo-doc-read");
    return s.dir;
}

std::vector<std::string> soffice_args(const std::string& to, const fs::path& out_dir, const fs::path& file) {
    return {"soffice",   "-env:UserInstallation=file://" + (scratch() / "profile").string(),
            "--headless", "--convert-to",
            to,          "--outdir",
            out_dir.string(), file.string()};
}

struct Fixture {
    fs::path doc, encrypted;
    std::string bytes, encrypted_bytes;
    std::string error;
};

const Fixture& fixture() {
    static const Fixture f = [] {
        Fixture out;
        const fs::path data = fs::path(SEVO_BINARY_DIR) / "bench-data";
        const fs::path docx = data / "long.docx";
        if (!run({"/usr/bin/python3", SEVO_SOURCE_DIR "/bench/make_docx_fixture.py", docx.string()}).ok) {
            out.error = "python3-docx and the office suite could not make the document";
            return out;
        }
        // The .doc is made again whenever the .docx is newer than it.
        out.doc = data / "long.doc";
        std::error_code ec;
        if (!fs::exists(out.doc) || fs::last_write_time(out.doc, ec) < fs::last_write_time(docx, ec)) {
            const fs::path made = scratch() / "doc";
            fs::create_directories(made);
            if (!run(soffice_args("doc:MS Word 97", made, docx), made).ok || !fs::exists(made / "long.doc")) {
                out.error = "the office suite could not save the document as .doc";
                return out;
            }
            fs::copy_file(made / "long.doc", out.doc, fs::copy_options::overwrite_existing);
        }
        out.bytes = whole_file(out.doc);
        out.encrypted = scratch() / "long-cryptoapi.doc";
        if (!run({"/usr/bin/python3", SEVO_SOURCE_DIR "/document-engine/docbin/tests/data/encrypt_doc.py",
                  "cryptoapi", out.doc.string(), PASSWORD, out.encrypted.string()})
                 .ok) {
            out.error = "the encryption script (msoffcrypto-tool) failed";
            out.bytes.clear();
            return out;
        }
        out.encrypted_bytes = whole_file(out.encrypted);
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

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The processor time of the whole process so far.
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The office suite's conversion of the .doc to .docx as one whole process,
// after one untimed run that makes its profile and warms the page cache.
double soffice_seconds() {
    static const double s = [] {
        const fs::path out_dir = scratch() / "docx";
        fs::create_directories(out_dir);
        const auto args = soffice_args("docx", out_dir, fixture().doc);
        run(args, out_dir);
        std::error_code ec;
        fs::remove(out_dir / "long.docx", ec);
        Ran r = run(args, out_dir);
        return r.ok && fs::exists(out_dir / "long.docx") ? r.seconds : -1.0;
    }();
    return s;
}

void BM_DocRead(benchmark::State& state) {
    if (!ready(state))
        return;
    const std::string& bytes = fixture().bytes;
    std::size_t paragraphs = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        auto doc = scribola_docbin::read_with_password(bytes, std::nullopt);
        if (!doc) {
            state.SkipWithError(doc.error().text().c_str());
            return;
        }
        paragraphs = doc->body.size();
        benchmark::DoNotOptimize(doc);
    }
    const double plain_mean = seconds_since(t0) / double(state.iterations());
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes.size()));
    state.counters["file_bytes"] = double(bytes.size());
    state.counters["blocks"] = double(paragraphs);
    if (const double s = soffice_seconds(); s > 0)
        state.counters["soffice_over_ours"] = s / plain_mean;
}
BENCHMARK(BM_DocRead)->Unit(benchmark::kMillisecond);

void BM_DocReadCryptoApi(benchmark::State& state) {
    if (!ready(state))
        return;
    const std::string& bytes = fixture().encrypted_bytes;
    // The plain read is timed in the same iterations, right before or after
    // the encrypted one, so that a busy machine shakes both alike. The two
    // take turns at going first: the read that follows the last round's
    // documents being freed took half a per cent longer than the one after
    // it, even with the same file twice.
    // Beside the times, the processor time of each, which leaves out the
    // time the core gave to other programs.
    double encrypted = 0, plain = 0, cpu_encrypted = 0, cpu_plain = 0;
    bool plain_first = false;
    for (auto _ : state) {
        std::optional<decltype(scribola_docbin::read_with_password(bytes, std::nullopt))> same;
        auto read_plain = [&] {
            state.PauseTiming();
            const auto t = Clock::now();
            const double c = cpu_seconds();
            same.emplace(scribola_docbin::read_with_password(fixture().bytes, std::nullopt));
            benchmark::DoNotOptimize(*same);
            plain += seconds_since(t);
            cpu_plain += cpu_seconds() - c;
            state.ResumeTiming();
        };
        if (plain_first)
            read_plain();
        const auto t = Clock::now();
        const double c = cpu_seconds();
        auto doc = scribola_docbin::read_with_password(bytes, std::string_view(PASSWORD));
        if (!doc) {
            state.SkipWithError(doc.error().text().c_str());
            return;
        }
        benchmark::DoNotOptimize(doc);
        encrypted += seconds_since(t);
        cpu_encrypted += cpu_seconds() - c;
        if (!plain_first)
            read_plain();
        plain_first = !plain_first;
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes.size()));
    state.counters["plain_ms"] = plain / double(state.iterations()) * 1e3;
    state.counters["over_plain_pct"] = (encrypted / plain - 1) * 100;
    state.counters["cpu_over_plain_pct"] = (cpu_encrypted / cpu_plain - 1) * 100;
}
BENCHMARK(BM_DocReadCryptoApi)->Unit(benchmark::kMillisecond);

void BM_Rc4Blocks(benchmark::State& state) {
    namespace crypt = scribola_docbin::crypt;
    crypt::Key key;
    key.kind = crypt::Key::Kind::CryptoApi;
    key.material = crypt::sha1("salt and password");
    key.key_len = 16;
    std::string stream(std::size_t(2) << 20, '\0');
    for (std::size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<char>(i * 131 + (i >> 9));
    std::uint64_t ticks = 0, fastest = UINT64_MAX;
    for (auto _ : state) {
        const std::uint64_t t0 = __rdtsc();
        // The bytes do not change the work: each round decrypts what the
        // round before left.
        crypt::decrypt_stream(key, stream, 0);
        const std::uint64_t t = __rdtsc() - t0;
        ticks += t;
        fastest = std::min(fastest, t);
        benchmark::DoNotOptimize(stream.data());
        benchmark::ClobberMemory();
    }
    const auto size = double(stream.size());
    state.SetBytesProcessed(std::int64_t(state.iterations() * stream.size()));
    state.counters["ref_cycles_per_byte"] = double(ticks) / double(state.iterations()) / size;
    state.counters["fastest_ref_cycles_per_byte"] = double(fastest) / size;
}
BENCHMARK(BM_Rc4Blocks)->Unit(benchmark::kMicrosecond);

// The three lines a child of BM_DocReadPeakMemory prints, in KiB but the
// last: how far the peak rose, the heap the document holds, its pictures'
// bytes.
struct PeakLines {
    long rise_kib = 0, heap_kib = 0;
    double picture_bytes = 0;
};

std::optional<PeakLines> peak_child(const char* flag) {
    const bench_child::Ran r = run({fs::read_symlink("/proc/self/exe").string(), flag, fixture().doc.string()}, {}, true);
    if (!r.ok)
        return std::nullopt;
    PeakLines out;
    const char* at = r.out.c_str();
    char* end = nullptr;
    out.rise_kib = std::strtol(at, &end, 10);
    out.heap_kib = std::strtol(end, &end, 10);
    out.picture_bytes = std::strtod(end, &end);
    return out;
}

void BM_DocReadPeakMemory(benchmark::State& state) {
    if (!ready(state))
        return;
    PeakLines first, warm;
    for (auto _ : state) {
        const auto a = peak_child("--read-peak");
        const auto b = peak_child("--read-peak-warm");
        if (!a || !b) {
            state.SkipWithError("the child read failed");
            return;
        }
        first = *a;
        warm = *b;
    }
    const double file = double(fixture().bytes.size());
    const double budget = file + first.picture_bytes;
    state.counters["file_KiB"] = file / 1024;
    state.counters["pictures_KiB"] = first.picture_bytes / 1024;
    state.counters["read_peak_KiB"] = double(first.rise_kib);
    state.counters["peak_over_file_and_pictures"] = double(first.rise_kib) * 1024 / budget;
    state.counters["warm_read_peak_KiB"] = double(warm.rise_kib);
    state.counters["warm_peak_over_file_and_pictures"] = double(warm.rise_kib) * 1024 / budget;
    state.counters["heap_held_KiB"] = double(first.heap_kib);
    state.counters["heap_over_file_and_pictures"] = double(first.heap_kib) * 1024 / budget;
}
BENCHMARK(BM_DocReadPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The child of BM_DocReadPeakMemory: loads the file, starts a new peak (the
// kernel sets the high-water mark to the present size), reads the document
// and prints how far the peak rose, in KiB, on the next line how much more
// heap is in use while the document is alive, in KiB, and then the bytes of
// its pictures. With `warm`, the document is read first and kept.
int read_peak_child(const char* path, bool warm) {
    const std::string bytes = whole_file(path);
    std::optional<scribola_doc::Document> earlier;
    if (warm) {
        auto doc = scribola_docbin::read_with_password(bytes, std::nullopt);
        if (!doc)
            return 1;
        earlier = std::move(doc).value();
    }
    auto in_use = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    std::size_t held = 0;
    double pictures = 0;
    const int status = print_peak_rise([&] {
        const std::size_t before = in_use();
        auto doc = scribola_docbin::read_with_password(bytes, std::nullopt);
        held = in_use() - before;
        if (doc)
            for (const auto& [name, media] : doc->media)
                if (media)
                    pictures += double(media->size());
        return doc.ok();
    });
    if (status == 0)
        std::printf("%zu\n%.0f\n", held / 1024, pictures);
    return status;
}

// One read of a file, with its password when given, for counting the
// instructions of the plain and the encrypted read under callgrind, where
// a busy machine's timings cannot settle a few per cent.
int read_once(const char* path, const char* password) {
    const std::string bytes = whole_file(path);
    const auto pw = password ? std::optional<std::string_view>(password) : std::nullopt;
    return scribola_docbin::read_with_password(bytes, pw).ok() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::string_view(argv[1]) == "--read-once")
        return read_once(argv[2], argc == 4 ? argv[3] : nullptr);
    if (argc == 3 && std::string_view(argv[1]) == "--read-peak")
        return read_peak_child(argv[2], false);
    if (argc == 3 && std::string_view(argv[1]) == "--read-peak-warm")
        return read_peak_child(argv[2], true);
    return run_benchmarks(argc, argv);
}
