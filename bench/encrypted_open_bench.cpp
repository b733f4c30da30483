// Opening a password-protected save (Agile, 100,000 rounds, the spin count
// the engine saves with), against Python's Office decryptor decrypting the
// same file with the same password in the same run: its load_key plus
// decrypt, timed inside the interpreter, best of three.
//
// BM_DecryptEncryptedSave: the decryption alone, beside the peer's.
// BM_OpenEncryptedSave: decryption and the whole read into a document.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "child_process.hpp"
#include "scratch_dir.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_docx/crypt.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr const char* PASSWORD = "Tajné heslo 2024";

// The fixture both benchmarks share. An empty error means the other fields are filled; package is
// the plain document package before encryption, kept so that a decryption can be checked against
// it byte for byte.
struct Saved {
    fs::path path;
    std::string bytes, package;
    std::string error;
};

// A document of 2,000 paragraphs, saved with the password.
const Saved& saved() {
    // The file goes with its folder at the program's end.
    static const ScratchDir scratch("sevo-bench-encrypted");
    // Built once, on the first call, so neither benchmark times the writing or the encryption. It
    // needs the folder above, which is therefore declared first.
    static const Saved s = [] {
        Saved out;
        scribola_doc::Document doc;
        // Leaves the body with exactly the 2,000 paragraphs added below, whatever a new document
        // starts with.
        doc.body.clear();
        for (int i = 0; i < 2000; ++i)
            doc.body.push_back(scribola_doc::para_block(scribola_doc::para::Paragraph::with_text(
                "Odstavec " + std::to_string(i) + ": Příliš žluťoučký kůň úpěl ďábelské ódy.", {})));
        auto package = scribola_docx::write::write_as(doc, scribola_docx::Flavor::Document);
        if (!package) {
            out.error = package.error().text();
            return out;
        }
        auto file = scribola_docx::crypt::encrypt_with_spin_count(*package, PASSWORD, 100000);
        if (!file) {
            out.error = file.error().text();
            return out;
        }
        // Moved only now, because the encryption above still reads the package.
        out.package = std::move(*package);
        out.bytes = std::move(*file);
        out.path = scratch.dir / "encrypted.docx";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the peer opens it.
        std::ofstream(out.path, std::ios::binary) << out.bytes;
        return out;
    }();
    return s;
}

// The peer's best time in seconds, measured once and reused by both benchmarks; -1 if the
// interpreter run failed. Output that is not a number becomes 0 through atof, so callers accept
// only values above zero.
double peer_seconds() {
    static const double s = [] {
        const char* code = "import sys, io, time\n"
                           "import msoffcrypto\n"
                           "best = None\n"
                           "for _ in range(3):\n"
                           "    t0 = time.perf_counter()\n"
                           "    f = msoffcrypto.OfficeFile(open(sys.argv[1], 'rb'))\n"
                           "    f.load_key(password=sys.argv[2])\n"
                           "    out = io.BytesIO()\n"
                           "    f.decrypt(out)\n"
                           "    t = time.perf_counter() - t0\n"
                           "    best = t if best is None else min(best, t)\n"
                           "print(best)\n";
        auto r = bench_child::run({"/usr/bin/python3", "-c", code, saved().path.string(), PASSWORD}, {}, true);
        return r.ok ? std::atof(r.out.c_str()) : -1.0;
    }();
    return s;
}

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Runs once(s) per iteration and reports the fastest run beside the peer's. The fixture is fetched
// before the loop and the peer runs after it, so neither counts towards the measured time.
template <class F> void timed(benchmark::State& state, F&& once) {
    const Saved& s = saved();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    double best = 1e9;
    for (auto _ : state) {
        const auto t = Clock::now();
        if (!once(s)) {
            state.SkipWithError("the save did not open");
            return;
        }
        // The clock is read after once has returned, so its checks and the freeing of its result
        // are included.
        best = std::min(best, since(t));
    }
    state.counters["best_ms"] = best * 1e3;
    state.counters["package_bytes"] = double(s.package.size());
    if (const double peer = peer_seconds(); peer > 0) {
        state.counters["msoffcrypto_ms"] = peer * 1e3;
        // Above 1 means the peer is slower: 300 ms against a best of 100 ms gives 3. Without a
        // peer time both counters are left out and the benchmark still reports its own.
        state.counters["msoffcrypto_over_ours"] = peer / best;
    }
}

void BM_DecryptEncryptedSave(benchmark::State& state) {
    timed(state, [](const Saved& s) {
        auto plain = scribola_docx::crypt::decrypt(s.bytes, PASSWORD);
        // Success needs the exact original package, not merely a decryption that reports no error.
        return plain && plain->view() == s.package;
    });
}
BENCHMARK(BM_DecryptEncryptedSave)->Unit(benchmark::kMillisecond);

void BM_OpenEncryptedSave(benchmark::State& state) {
    timed(state, [](const Saved& s) {
        auto doc = scribola_docx::read_with_password(s.bytes, PASSWORD);
        benchmark::DoNotOptimize(doc);
        return doc.ok();
    });
}
BENCHMARK(BM_OpenEncryptedSave)->Unit(benchmark::kMillisecond);

} // namespace
