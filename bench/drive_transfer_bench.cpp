// The drive's transfers against `curl` on the same loopback team server in
// the same run: a 32 MiB file uploaded through the app's request runner
// (which then lists the folder, as the app does) beside `curl
// --data-binary` to the same route with the same headers, and a 64 MiB item
// downloaded into the downloads folder by the app's safe save beside `curl
// -o`. Each time is of one whole transfer; curl's is of its whole process.
#include <benchmark/benchmark.h>

#include "child_process.hpp"
#include "scratch_dir.hpp"
#include "sevo_app/net/worker.hpp"
#include "test_peer/support.hpp"
#include "test_team/team_server.hpp"

#include <chrono>
#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace net = sevo_app::net;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kUpload = 32u << 20, kDownload = 64u << 20;

std::string noise(std::size_t n, unsigned seed) {
    std::string bytes(n, '\0');
    std::uint32_t x = seed;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = char(x >> 24);
    }
    return bytes;
}

// Built by appending: GCC 12 at -O3 takes a literal + a temporary for an overlap.
std::string joined(std::string head, const std::string& tail) {
    head += tail;
    return head;
}

struct Peer {
    ScratchDir dir{"sevo-drive-transfer-bench"};
    test_peer::EnvGuard env;
    test_team::TeamServer server;
    std::string ticket = server.issue_ticket();
    fs::path upload = dir.dir / "nahrat.bin";
    fs::path downloads = dir.dir / "Stažené";
    std::string item;
    Peer() {
        fs::create_directories(downloads);
        env.set("XDG_DOWNLOAD_DIR", downloads.string());
        std::ofstream(upload, std::ios::binary) << noise(kUpload, 7);
        item = server.add_drive_file("me", "", "velky.bin", noise(kDownload, 11));
    }
    std::string url(const std::string& path) const { return server.base_url() + path; }
    // What the runs leave behind goes before the next one.
    void tidy() {
        server.http().clear_requests();
        server.drop_old_versions("me");
        for (const auto& e : fs::directory_iterator(downloads))
            fs::remove(e.path());
    }
};

Peer& peer() {
    static Peer* p = new Peer;
    return *p;
}

// Each iteration's time is what `once` measured (seconds; below zero: it
// failed, with `why` set); what it left behind goes before the next one.
template <class F> void transfers(benchmark::State& state, std::size_t bytes, F once) {
    Peer& p = peer();
    std::string why;
    for (auto _ : state) {
        const double seconds = once(p, why);
        if (seconds < 0) {
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(seconds);
        p.tidy();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

// One request through the app's request runner, timed; `ok` tells its reply.
template <class Ok> double ours(Peer& p, net::Request r, Ok ok, std::string& why) {
    net::Api api{p.ticket};
    const auto start = Clock::now();
    auto o = net::run_request(api, p.server.base_url(), "jana", std::move(r));
    const std::chrono::duration<double> took = Clock::now() - start;
    if (!o.reply || !ok(*o.reply)) {
        why = joined("the app's request failed: ", o.failure);
        return -1;
    }
    return took.count();
}

double curl(const std::vector<std::string>& args, std::string& why) {
    const auto ran = bench_child::run(args);
    if (!ran.ok) {
        why = "curl failed (scripts/setup installs curl)";
        return -1;
    }
    return ran.seconds;
}

void BM_DriveUploadOurs(benchmark::State& state) {
    transfers(state, kUpload, [](Peer& p, std::string& why) {
        return ours(p, net::Request::UploadToDrive{net::DrivePlace::own(), "", {p.upload}},
                    [](const net::Reply& r) { return r.as<net::Reply::Drive>() != nullptr; }, why);
    });
}

void BM_DriveUploadCurl(benchmark::State& state) {
    transfers(state, kUpload, [](Peer& p, std::string& why) {
        return curl({"curl", "-s", "-f", "-o", "/dev/null", "--data-binary", joined("@", p.upload.string()),
                     "-H", joined("authorization: Bearer ", p.ticket), "-H", "x-sevo-who: jana", "-H",
                     "x-sevo-name: nahrat.bin", "-H", "x-sevo-parent;",
                     p.url("/api/spaces/me/drive/upload")},
                    why);
    });
}

void BM_DriveDownloadOurs(benchmark::State& state) {
    transfers(state, kDownload, [](Peer& p, std::string& why) {
        return ours(p, net::Request::DownloadItem{net::DrivePlace::own(), p.item, std::nullopt, "velky.bin"},
                    [](const net::Reply& r) { return r.as<net::Reply::Downloaded>() != nullptr; }, why);
    });
}

void BM_DriveDownloadCurl(benchmark::State& state) {
    transfers(state, kDownload, [](Peer& p, std::string& why) {
        const fs::path out = p.downloads / "velky.bin";
        const double seconds =
            curl({"curl", "-s", "-f", "-o", out.string(), "-H", joined("authorization: Bearer ", p.ticket),
                  p.url(joined(joined("/api/spaces/me/drive/items/", p.item), "?who=jana"))},
                 why);
        if (seconds >= 0 && fs::file_size(out) != kDownload) {
            why = "curl saved another size";
            return -1.0;
        }
        return seconds;
    });
}

BENCHMARK(BM_DriveUploadOurs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DriveUploadCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DriveDownloadOurs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DriveDownloadCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
