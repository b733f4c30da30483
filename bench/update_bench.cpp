// The updater against the command-line tools, same run, loopback: an update
// check that stages a 200 MiB package (feed, signature, the package
// streamed, hashed and pinned) beside `curl -o` then `sha256sum` of the same
// package; unpacking and packing a 200 MiB bundle beside `tar --zstd -xf`
// and `-cf`. Each time is of one whole job; the tools' are of their whole
// processes.
#include <benchmark/benchmark.h>

#include "child_process.hpp"
#include "core_pack/install.hpp"
#include "core_pack/linux.hpp"
#include "core_pack/update.hpp"
#include "scratch_dir.hpp"
#include "test_peer/server.hpp"
#include "test_peer/support.hpp"

#include <chrono>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 200 << 20 is 209,715,200 bytes. It is the size of the program inside the bundle and of the blob
// served as the update, and the byte count that throughput is worked out from.
constexpr std::size_t kPackage = 200u << 20;
// Handed to the updater for checking the feed, which the constructor signs with
// release-test-key.hex, so the two must change together.
const char* kTestKey = "430f97b26ae5e2df233f71f8385a75d5bee103f389332db261fac197cf1db379";

// Bytes that compress about as a program does: runs of a few kinds.
std::string program_like(std::size_t n) {
    std::string bytes(n, '\0');
    std::uint32_t x = 5;
    // Blocks of 64 bytes repeat in threes: bytes 0 to 63 are noise from the generator's top 8
    // bits, bytes 64 to 191 count 0 to 63 twice, and byte 192 starts noise again. The generator
    // steps on every byte, used or not, and its seed is fixed, so each run gets the same content.
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = (i / 64) % 3 == 0 ? char(x >> 24) : char(i & 0x3f);
    }
    return bytes;
}

// The input shared by all six benchmarks. The paths are built from dir, so dir has to stay
// declared before them.
struct Peer {
    ScratchDir dir{"sevo-update-bench"};
    test_peer::Server server;
    fs::path bundle = dir.dir / "src" / "sevo";
    fs::path package = dir.dir / "sevo.tar.zst";
    fs::path blob = dir.dir / "blob.bin";
    core_pack::desktop::Desktop desktop;
    // Empty while setup is sound; otherwise the text with which every benchmark is skipped.
    std::string failure;

    Peer() {
        fs::create_directories(bundle / "bin");
        test_peer::write_file(bundle / "sevo.bundle", R"({"product":"sevo","version":"0.2.0"})");
        const std::string program = program_like(kPackage);
        test_peer::write_file(bundle / "bin" / "sevo", program);
        fs::permissions(bundle / "bin" / "sevo", fs::perms(0755));
        test_peer::write_file(blob, program);
        if (!bench_child::run({"tar", "--zstd", "-C", bundle.parent_path().string(), "-cf", package.string(), "sevo"}).ok)
            failure = "tar --zstd failed (scripts/setup installs tar and zstd)";
        // The feed's package is the blob itself: staging streams any bytes.
        const auto hashed = core_pack::install::hash_file(blob);
        // Hash and size come from the blob on disk, so the manifest follows any change to the
        // content. The version and file name here also appear in the package route below and have
        // to agree with it.
        const std::string manifest = std::string(R"({"product":"sevo","version":"0.2.0","channel":"stable",)") +
                                     R"("published_at":"2026-12-01T10:00:00Z","expires_at":"2099-01-01T00:00:00Z",)" +
                                     R"("files":[{"name":"blob.bin","sha256":")" + hashed->sha256 +
                                     R"(","size":)" + std::to_string(hashed->size) + R"(,"target":"any"}]})";
        test_peer::write_file(dir.dir / "manifest.json", manifest);
        const std::string keys = std::string(SEVO_SOURCE_DIR) + "/platform/test-team/keys";
        const auto signed_ = test_peer::python(test_peer::read_file(keys + "/sign_release.py"),
                                               {keys + "/release-test-key.hex", (dir.dir / "manifest.json").string()});
        if (!signed_.ok)
            failure = "the test signer failed: " + signed_.out;
        // The handlers own copies of the feed and the body, because they answer requests long
        // after the constructor's locals are gone.
        server.on("GET", "/updates/windows/stable.json",
                  [feed = signed_.out](const test_peer::Request&) { return test_peer::Response::json(200, feed); });
        server.on("GET", "/updates/windows/0.2.0/blob.bin",
                  [body = program](const test_peer::Request&) { return test_peer::Response::text(200, body); });
        // The installed version is given as 0.1.0, below the feed's 0.2.0, so that there is an
        // update to stage.
        desktop = core_pack::desktop::Desktop::for_server("sevo", server.base_url(), kTestKey, "0.1.0");
        desktop.folder = dir.dir / "update";
    }
};

// Built on the first call, which jobs makes before its timing loop, so making the 200 MiB inputs
// is in no result.
Peer& peer() {
    static Peer* p = new Peer;
    return *p;
}

// Runs once per iteration and records the seconds it returns. A negative result means failure,
// with the reason in why, and ends the benchmark as skipped.
template <class F> void jobs(benchmark::State& state, F once) {
    Peer& p = peer();
    if (!p.failure.empty()) {
        state.SkipWithError(p.failure.c_str());
        return;
    }
    for (auto _ : state) {
        std::string why;
        const double seconds = once(p, why);
        if (seconds < 0) {
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
    // Counts uncompressed bytes for packing and unpacking too: three iterations give 629,145,600,
    // whatever the archive's size.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kPackage));
}

// Returns the job's wall time in seconds, or -1 if it failed; the job itself fills in why.
double timed(const std::function<bool(std::string&)>& job, std::string& why) {
    const auto start = Clock::now();
    if (!job(why))
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_UpdateStageOurs(benchmark::State& state) {
    jobs(state, [](Peer& p, std::string& why) {
        // Done before the clock starts, so it is not charged to the update check.
        p.desktop.prune_staging("");
        return timed(
            [&](std::string& w) {
                const auto r = core_pack::update::fetch_release(p.desktop);
                // Two outcomes count as failure: an error, and a successful check that staged
                // nothing, which would otherwise pass as a very fast run.
                if (!r || !*r)
                    w = r ? "nothing staged" : r.error().text();
                return r && *r;
            },
            why);
    });
}

void BM_UpdateStageCurlThenSha256sum(benchmark::State& state) {
    jobs(state, [](Peer& p, std::string& why) {
        const fs::path out = p.dir.dir / "curl.bin";
        // With -f an HTTP error status fails the run instead of saving the error body as the
        // package.
        const auto got = bench_child::run({"curl", "-s", "-f", "-o", out.string(),
                                           p.server.base_url() + "/updates/windows/0.2.0/blob.bin"});
        const auto hashed = bench_child::run({"sha256sum", out.string()});
        if (!got.ok || !hashed.ok) {
            why = "curl or sha256sum failed";
            return -1.0;
        }
        // The two processes run one after the other, so their times add up.
        return got.seconds + hashed.seconds;
    });
}

void BM_UpdateUnpackOurs(benchmark::State& state) {
    jobs(state, [](Peer& p, std::string& why) {
        return timed(
            [&](std::string& w) {
                // The mount object dies when this lambda returns, before timed reads the clock
                // again, so its destructor is part of the measured time.
                auto m = core_pack::linux_ops::Mounted::attach(p.package, p.dir.dir / "mount");
                if (!m)
                    w = m.error();
                return m.ok();
            },
            why);
    });
}

void BM_UpdateUnpackTar(benchmark::State& state) {
    jobs(state, [](Peer& p, std::string& why) {
        const fs::path to = p.dir.dir / "tar-out";
        // Each run unpacks into an empty folder; the clearing is not counted, since only the tar
        // process's own time is returned.
        fs::remove_all(to);
        fs::create_directories(to);
        const auto ran = bench_child::run({"tar", "--zstd", "-C", to.string(), "-xf", p.package.string()});
        if (!ran.ok)
            why = "tar --zstd -xf failed";
        return ran.ok ? ran.seconds : -1.0;
    });
}

void BM_UpdatePackOurs(benchmark::State& state) {
    jobs(state, [](Peer& p, std::string& why) {
        return timed(
            [&](std::string& w) {
                // The archive is written outside the bundle folder, so a later iteration does not
                // pack an earlier result.
                auto packed = core_pack::linux_ops::pack(p.bundle, p.dir.dir / "ours.tar.zst");
                if (!packed)
                    w = packed.error();
                return packed.ok();
            },
            why);
    });
}

void BM_UpdatePackTar(benchmark::State& state) {
    jobs(state, [](Peer& p, std::string& why) {
        const auto ran = bench_child::run({"tar", "--zstd", "-C", p.bundle.parent_path().string(), "-cf",
                                           (p.dir.dir / "tar.tar.zst").string(), "sevo"});
        if (!ran.ok)
            why = "tar --zstd -cf failed";
        return ran.ok ? ran.seconds : -1.0;
    });
}

// Manual time is needed because jobs reports its own seconds, which leave out the preparation
// between runs.
BENCHMARK(BM_UpdateStageOurs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpdateStageCurlThenSha256sum)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpdateUnpackOurs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpdateUnpackTar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpdatePackOurs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpdatePackTar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
