// The settings page: the diagnostics archive of seven 50 MB journal day
// files (every line scrubbed of secrets) against `zip -q -6` of the same
// files in the same run, and one whole frame of each of the ten sections at
// 150 % (100 priority candidates, 20 synced devices) built, laid out and
// painted headless, against the 8.3 ms of a 120-Hz period.
#include <benchmark/benchmark.h>

#include "child_process.hpp"
#include "scratch_dir.hpp"
#include "view_frames.hpp"

#include "core_base/build.hpp"
#include "core_kit/kit_theme.hpp"
#include "core_telemetry/diagnostics.hpp"
#include "core_telemetry/journal.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app_testing/headless_window.hpp"

#include <gui/headless.hpp>

#include <chrono>
#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace net = sevo_app::net;
using sevo_app::ui::Sevo;

constexpr std::size_t kDayBytes = 50u << 20;

// Seven day files of journal lines ending today, one line in twenty with a
// token for the scrubber to mask.
struct Journal {
    ScratchDir dir{"sevo-settings-bench"};
    fs::path logs = dir.dir / "logs";
    std::vector<fs::path> files;
    Journal() {
        fs::create_directories(logs);
        const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
        for (int back = 6; back >= 0; --back) {
            const auto day = core_telemetry::journal::utc_date(today - std::chrono::days(back));
            const fs::path path = logs / core_telemetry::journal::file_name("sevo", day);
            std::ofstream out(path, std::ios::binary);
            std::size_t written = 0;
            for (std::size_t i = 0; written < kDayBytes; ++i) {
                std::string line =
                    R"({"ts":"2026-12-19T10:00:00.000Z","level":"info","target":"sevo_app::net","msg":"request done","fields":{"path":"/api/threads/)" +
                    std::to_string(i) + R"(","ms":)" + std::to_string(i % 300) + "}";
                if (i % 20 == 0)
                    line += R"(,"detail":"authorization=Bearer abcdefghijklmnopqrstuvwxyz012345")";
                line += "}\n";
                out << line;
                written += line.size();
            }
            files.push_back(path);
        }
    }
};

Journal& journal() {
    static Journal j;
    return j;
}

void BM_DiagnosticsArchive(benchmark::State& state) {
    Journal& j = journal();
    const fs::path out = j.dir.dir / "out";
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        core_telemetry::diagnostics::Bundle bundle;
        bundle.app = "sevo";
        bundle.journal_dir = j.logs;
        bundle.build = &core_base::build::current();
        bundle.out_dir = out;
        bundle.days = 7;
        const auto t0 = std::chrono::steady_clock::now();
        auto written = core_telemetry::diagnostics::collect(bundle);
        const auto t1 = std::chrono::steady_clock::now();
        if (!written) {
            state.SkipWithError(written.error().text().c_str());
            return;
        }
        bytes = fs::file_size(*written);
        fs::remove(*written);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["archive_mb"] = double(bytes) / (1 << 20);
}
BENCHMARK(BM_DiagnosticsArchive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: the same seven files through the archiver, which scrubs nothing.
void BM_ZipSameFiles(benchmark::State& state) {
    Journal& j = journal();
    const fs::path out = j.dir.dir / "peer.zip";
    std::vector<std::string> args = {"/usr/bin/zip", "-q", "-6", "-j", out.string()};
    for (const auto& f : j.files)
        args.push_back(f.string());
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove(out, ec);
        auto ran = bench_child::run(args);
        if (!ran.ok) {
            state.SkipWithError("zip did not run (scripts/setup installs it)");
            return;
        }
        bytes = fs::file_size(out, ec);
        state.SetIterationTime(ran.seconds);
    }
    state.counters["archive_mb"] = double(bytes) / (1 << 20);
}
BENCHMARK(BM_ZipSameFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The page at 150 % over a user with 100 people to pick from and 20 synced
// devices, on the section of the benchmark's argument.
struct SettingsPage : sevo_app_testing::HeadlessWindow {
    explicit SettingsPage(std::uint8_t section) : HeadlessWindow({1340, 1000}) {
        core_kit::SCALE = 150;
        net::Me me;
        me.id = 1000;
        me.admin = "https://admin.example";
        net::Domain d;
        d.id = 1;
        d.name = "Firma";
        static const char* first[] = {"Jana", "Petr", "Eva", "Tomáš", "Kateřina", "Lukáš", "Zuzana",
                                      "Martin", "Šárka", "Jiří"};
        for (std::int64_t i = 0; i < 100; ++i)
            d.people.push_back({1001 + i, std::string(first[i % 10]) + " " + std::to_string(i)});
        me.domains = {d};
        for (std::int64_t i = 0; i < 100; i += 7)
            me.settings.priority.push_back(d.people[std::size_t(i)]);
        net::Devices devices;
        for (int i = 0; i < 20; ++i)
            devices.devices.push_back({std::to_string(100 + i), "Počítač " + std::to_string(i),
                                       i % 3 ? std::optional<std::int64_t>(1741132800 + i * 86400)
                                             : std::nullopt});
        entity.update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            s.apply_reply(net::Reply::Me{me}, cx);
            s.apply_reply(net::Reply::Devices{devices}, cx);
            s.open_settings(section, cx);
        });
        drain();
        w->draw();
    }
    ~SettingsPage() { core_kit::SCALE = 100; }
};

void BM_SettingsSectionFrame(benchmark::State& state) {
    SettingsPage p(std::uint8_t(state.range(0)));
    view_frames::notified_frames(state, p.t, p.entity, p.w->window());
}
BENCHMARK(BM_SettingsSectionFrame)->DenseRange(0, 9)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
