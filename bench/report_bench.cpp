// The problem report's journal gathering: two 50 MB day files read, every
// line parsed, the last ten minutes redacted and kept; timed against jq
// selecting the same lines by their time from the same files.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "child_process.hpp"
#include "sevo_app/hlaseni/report.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileBytes = 50u * 1024 * 1024;
// The report keeps the last ten minutes of the newer day.
constexpr const char* kSince = "2026-12-19T23:50:00";

struct Fixture {
    fs::path dir;
    fs::path older, newer;
    std::size_t kept = 0; // lines at or after kSince
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// One day of journal lines, one every few hundred milliseconds, with the
// kinds of fields the app logs (a request's address with its ticket among them).
std::size_t write_day(const fs::path& path, const char* day) {
    std::ofstream out(path, std::ios::binary);
    std::size_t written = 0, kept = 0, n = 0;
    char line[512];
    while (written < kFileBytes) {
        const std::size_t ms = n * 500 % 86'400'000 + n % 7;
        const unsigned h = unsigned(ms / 3'600'000), m = unsigned(ms / 60'000 % 60),
                       s = unsigned(ms / 1000 % 60), milli = unsigned(ms % 1000);
        const bool call = n % 9 == 0;
        int len = std::snprintf(
            line, sizeof line,
            R"({"time":"%sT%02u:%02u:%02u.%03uZ","level":"info","product":"sevo","instance":"box",)"
            R"("message":"%s","target":"%s","fields":{"url":"/api/spaces/%zu/chat?token=ab%zu",)"
            R"("status":200,"ms":%zu,"token":"t%zu","note":"hotovo, password=x%zu"}})",
            day, h, m, s, milli, call ? "peer joined" : "request done",
            call ? "sevo_app::call::peer" : "sevo_app::net", n % 500, n, n % 97, n, n);
        out.write(line, len);
        out.put('\n');
        written += std::size_t(len) + 1;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%sT%02u:%02u:%02u", day, h, m, s);
        kept += std::string_view(stamp) >= kSince;
        ++n;
    }
    return kept;
}

const Fixture& fixture() {
    static Fixture f = [] {
        Fixture x;
        x.dir = fs::temp_directory_path() / ("sevo-report-bench-" + std::to_string(::getpid()));
        fs::create_directories(x.dir);
        x.older = x.dir / "sevo-2026-12-18.log";
        x.newer = x.dir / "sevo-2026-12-19.log";
        x.kept = write_day(x.older, "2026-12-18") + write_day(x.newer, "2026-12-19");
        return x;
    }();
    return f;
}

// The report's own gathering of both files, redaction and the capped join.
void BM_ReportGatherTwo50MBDays(benchmark::State& state) {
    const auto& f = fixture();
    std::size_t lines = 0;
    for (auto _ : state) {
        auto j = sevo_app::hlaseni::gather(f.dir, "sevo", kSince);
        lines = j.events.size();
        auto log = sevo_app::hlaseni::tail_join(j.events);
        auto calls = sevo_app::hlaseni::tail_join(j.calls);
        benchmark::DoNotOptimize(log);
        benchmark::DoNotOptimize(calls);
    }
    if (lines != f.kept)
        state.SkipWithError("the gathering kept another number of lines");
    state.counters["lines"] = double(lines);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 2 * std::int64_t(kFileBytes));
}
BENCHMARK(BM_ReportGatherTwo50MBDays)->Unit(benchmark::kMillisecond)->Iterations(5);

// jq as one whole process selecting the same lines from the same files.
void BM_JqSelectTwo50MBDays(benchmark::State& state) {
    const auto& f = fixture();
    if (::access("/usr/bin/jq", X_OK) != 0) {
        state.SkipWithError("jq is not installed");
        return;
    }
    const std::string filter = std::string("select(.time >= \"") + kSince + "\")";
    for (auto _ : state) {
        auto ran = bench_child::run({"/usr/bin/jq", "-c", filter, f.older.string(), f.newer.string()});
        if (!ran.ok)
            state.SkipWithError("jq failed");
        state.SetIterationTime(ran.seconds);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 2 * std::int64_t(kFileBytes));
}
BENCHMARK(BM_JqSelectTwo50MBDays)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
