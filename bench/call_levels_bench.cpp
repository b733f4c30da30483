// One second of a call's voice levels as the main window applies them:
// 300 level reports from six peers, two of them talking by turns of a
// second, the others near silence. The time is that of the whole second's reports, so
// that time over one second is the share of a core; "redraws" counts the
// reports that asked the window to draw again (a speaker or a speaking
// state changed), which should stay a handful of the 300.
#include <benchmark/benchmark.h>

#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app_testing/headless_window.hpp"

#include <chrono>

namespace {

using sevo_app::ui::Sevo;
namespace call = sevo_app::call;

void BM_CallLevelsOneSecond(benchmark::State& state) {
    sevo_app_testing::HeadlessWindow o;
    // Peers 1 and 2 take turns by the second; the rest hum.
    std::vector<call::Event> seconds_by_talker[2];
    for (int talker = 0; talker < 2; ++talker)
        for (int i = 0; i < 300; ++i) {
            const std::uint64_t peer = std::uint64_t(1 + i % 6);
            seconds_by_talker[talker].push_back(
                call::event::Level{peer, peer == std::uint64_t(1 + talker) ? 0.3f : 0.005f});
        }
    o.entity.update(o.t.app(), [](Sevo& s, gui::Context<Sevo>&) {
        s.calling.call.emplace();
        s.calling.call->commands = call::CommandChannel::unbounded();
    });
    int redraws = 0;
    auto watch = o.t.app().observe<Sevo>(o.entity, [&](gui::App&) { ++redraws; });
    std::int64_t seconds = 0;
    for (auto _ : state) {
        redraws = 0;
        const auto& second = seconds_by_talker[seconds % 2];
        o.entity.update(o.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            for (std::size_t i = 0; i < second.size(); ++i) {
                // The reports of one second arrive spread over it.
                if (i % 30 == 0)
                    o.t.platform().advance(std::chrono::milliseconds(100));
                call::Event e = second[i];
                benchmark::DoNotOptimize(
                    sevo_app::ui::incall::apply_call_event(s, s.calling.call_generation, std::move(e), cx));
            }
        });
        ++seconds;
    }
    state.counters["redraws"] = double(redraws); // of the last second
    state.SetItemsProcessed(seconds * 300);
}

} // namespace

BENCHMARK(BM_CallLevelsOneSecond)->Unit(benchmark::kMicrosecond);
