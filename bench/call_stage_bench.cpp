// The call stage's costs, headless in a 1340 × 880 main window: a frame of
// the expanded stage with seven tiles while six 1280 × 720 pictures arrive
// at 30 a second each (one and a half new ones a frame at 120 Hz) and the
// people pane is open. (The voice levels' redraws are call_levels_bench's.)
// Beside it, the UI thread's share of a core and its page faults through a
// two-party call of 640 × 480 pictures, each painted; and the same call as
// the program's windows live it, the stage in a window of its own beside
// the main one, each window drawn whenever it asks to be.
#include <benchmark/benchmark.h>

#include "view_frames.hpp"

#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app_testing/headless_window.hpp"

#include <gui/headless.hpp>
#include <gui/window.hpp>

#include <sys/resource.h>

#include <array>
#include <set>
#include <memory>
#include <optional>
#include <vector>

namespace {

using sevo_app::ui::Sevo;
namespace incall = sevo_app::ui::incall;
namespace call = sevo_app::call;

constexpr std::uint32_t kWidth = 1280, kHeight = 720;
constexpr int kPeers = 6;

void start_call(Sevo& s) {
    s.calling.call.emplace();
    s.calling.call->commands = call::CommandChannel::unbounded();
    s.calling.call->me = 1;
    for (int p = 0; p < kPeers; ++p)
        s.calling.call->peers.push_back({"Člověk " + std::to_string(p), std::nullopt, 10 + p});
    s.calling.stage_expanded = true;
}

using Buffer = std::shared_ptr<const std::vector<std::uint8_t>>;

// The pictures in the cache, each by the buffer it was made from.
std::set<const void*> cached(const Sevo& s) {
    std::set<const void*> out;
    for (const auto& [peer, held] : s.calling.frame_images)
        out.insert(held.image.get());
    return out;
}

void BM_StageWithSixPictures(benchmark::State& state) {
    sevo_app_testing::HeadlessWindow w({1340, 880});
    // Two buffers a peer, taken in turn, so that each arrival is a new buffer.
    std::vector<std::array<Buffer, 2>> buffers;
    for (int p = 0; p < kPeers; ++p)
        buffers.push_back({std::make_shared<const std::vector<std::uint8_t>>(
                               std::size_t(kWidth) * kHeight * 4, std::uint8_t(40 + p)),
                           std::make_shared<const std::vector<std::uint8_t>>(
                               std::size_t(kWidth) * kHeight * 4, std::uint8_t(90 + p))});
    std::size_t arrived = 0, frame = 0, next = 0;
    std::array<std::size_t, kPeers> turns{};
    auto arrive = [&](Sevo& s, int p) {
        ++arrived;
        const Buffer& b = buffers[std::size_t(p)][turns[std::size_t(p)]++ % 2];
        s.calling.frames[10 + p] = incall::VideoFrame{b, 10 + p, kWidth, kHeight};
        s.calling.frame_times[10 + p] = w.t.app().now();
    };
    w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>&) {
        start_call(s);
        s.calling.side_pane = 1;
        for (int p = 0; p < kPeers; ++p)
            arrive(s, p);
    });
    w.drain();
    w.w->draw();
    w.w->draw();
    arrived = 0;
    std::size_t made = 0;
    std::set<const void*> last = cached(w.entity.read(w.t.app()));
    view_frames::timed_frames(state, w.w->window(), [&] {
        // A picture new in the cache since the last frame was made for it.
        const std::set<const void*> now = cached(w.entity.read(w.t.app()));
        for (const void* p : now)
            made += last.contains(p) ? 0 : 1;
        last = now;
        // At 120 Hz, 180 pictures a second come as three every two frames.
        w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            const int count = frame++ % 2 == 0 ? 2 : 1;
            for (int i = 0; i < count; ++i)
                arrive(s, int(next++ % kPeers));
            cx.notify();
        });
    });
    w.w->draw();
    for (const void* p : cached(w.entity.read(w.t.app())))
        made += last.contains(p) ? 0 : 1;
    // 1 when every new picture was converted exactly once, and only it.
    state.counters["converted_per_arrival"] = arrived ? double(made) / double(arrived) : 0;
}
BENCHMARK(BM_StageWithSixPictures)->UseManualTime()->Unit(benchmark::kMillisecond);

// The UI thread's own minor page faults and processor time so far.
struct ThreadUse {
    double cpu_s = 0;
    double faults = 0;
    static ThreadUse now() {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return {double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
                double(u.ru_minflt)};
    }
};

// A two-party call as the UI thread lives it: one second of it an
// iteration, 30 pictures of 640 × 480 from the other side and 30 of the own
// camera's preview, each arriving as the call's report (a fresh buffer, as
// the decoder hands it over) and each painted. "core_share" is the
// thread's processor time over that second, "faults_per_s" its minor page
// faults in it.
void BM_TwoPartyCall640x480(benchmark::State& state) {
    constexpr std::uint32_t kW = 640, kH = 480;
    sevo_app_testing::HeadlessWindow w({1340, 880});
    w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>&) {
        s.calling.call.emplace();
        s.calling.call->commands = call::CommandChannel::unbounded();
        s.calling.call->me = 1;
        s.calling.call->peers.push_back({"Člověk", std::nullopt, 2});
        s.calling.stage_expanded = true;
    });
    // Grey and opaque, as the decoder's BGRA pictures are.
    std::vector<std::uint8_t> picture(std::size_t(kW) * kH * 4, 128);
    for (std::size_t i = 3; i < picture.size(); i += 4)
        picture[i] = 255;
    auto arrive = [&](std::uint64_t peer) {
        w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            call::event::Frame frame{picture, peer, kW, kH};
            incall::apply_call_event(s, s.calling.call_generation, std::move(frame), cx);
            cx.notify();
        });
        w.w->draw();
        benchmark::DoNotOptimize(w.w->render());
    };
    for (int i = 0; i < 10; ++i) { // the first pictures make what stays
        arrive(2);
        arrive(call::kLocalPeer);
    }
    double cpu = 0, faults = 0;
    std::int64_t seconds = 0;
    for (auto _ : state) {
        const ThreadUse before = ThreadUse::now();
        for (int i = 0; i < 30; ++i) {
            arrive(2);
            arrive(call::kLocalPeer);
        }
        const ThreadUse after = ThreadUse::now();
        cpu += after.cpu_s - before.cpu_s;
        faults += after.faults - before.faults;
        ++seconds;
    }
    state.counters["core_share"] = seconds ? cpu / double(seconds) : 0;
    state.counters["faults_per_s"] = seconds ? faults / double(seconds) : 0;
    state.SetLabel("goal: core_share under 0.25, faults_per_s under 1000");
}
// A call of 60 s.
BENCHMARK(BM_TwoPartyCall640x480)->Iterations(60)->Unit(benchmark::kMillisecond);



// The call of BM_TwoPartyCall640x480 with the stage in its window: the two
// streams (the other side's and the own camera's, 30 pictures a second
// each) come in turn every sixtieth of a second, each through the call's
// reports alone, and after each sixtieth every window that asks to be
// drawn again is drawn and painted, as the display's frame clock does it.
// "core_share" is the UI thread's processor time a second; "main_draws"
// and "stage_draws" how often each window was drawn in a second.
void BM_TwoPartyCallInTheStageWindow640x480(benchmark::State& state) {
    constexpr std::uint32_t kW = 640, kH = 480;
    sevo_app_testing::HeadlessWindow w({1340, 880});
    std::optional<gui::WindowId> stage_id;
    w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
        s.calling.call.emplace();
        s.calling.call->commands = call::CommandChannel::unbounded();
        s.calling.call->me = 1;
        s.calling.call->peers.push_back({"Jana", std::nullopt, 1});
        s.calling.call->peers.push_back({"Člověk", std::nullopt, 2});
        s.calling.call_link = "http://127.0.0.1:9/calls/1";
        s.open_stage_window(cx);
    });
    w.t.run_until_parked();
    stage_id = w.s().calling.stage_window;
    if (!stage_id) {
        state.SkipWithError("the stage window did not open");
        return;
    }
    gui::TestWindow stage(w.t, *stage_id);
    std::vector<std::uint8_t> picture(std::size_t(kW) * kH * 4, 128);
    for (std::size_t i = 3; i < picture.size(); i += 4)
        picture[i] = 255;
    // The headless app draws a window that asks for it as it runs what is
    // due; each frame drawn is painted here, as the display does.
    std::size_t main_draws = 0, stage_draws = 0;
    std::uint64_t main_seen = w.w->window().frame_count(), stage_seen = stage.window().frame_count();
    auto paint = [&](gui::TestWindow& win, std::uint64_t& seen, std::size_t& draws) {
        if (win.window().dirty())
            win.draw();
        if (win.window().frame_count() == seen)
            return;
        draws += std::size_t(win.window().frame_count() - seen);
        benchmark::DoNotOptimize(win.render());
        seen = win.window().frame_count();
    };
    auto sixtieth = [&](std::uint64_t peer) {
        w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            incall::apply_call_event(s, s.calling.call_generation, call::event::Frame{picture, peer, kW, kH}, cx);
        });
        w.t.advance_clock(std::chrono::microseconds(16667));
        paint(*w.w, main_seen, main_draws);
        paint(stage, stage_seen, stage_draws);
    };
    for (int i = 0; i < 10; ++i) { // the first pictures make what stays
        sixtieth(2);
        sixtieth(call::kLocalPeer);
    }
    main_draws = stage_draws = 0;
    double cpu = 0;
    std::int64_t seconds = 0;
    for (auto _ : state) {
        const ThreadUse before = ThreadUse::now();
        for (int i = 0; i < 30; ++i) {
            sixtieth(2);
            sixtieth(call::kLocalPeer);
        }
        cpu += ThreadUse::now().cpu_s - before.cpu_s;
        ++seconds;
    }
    const double n = seconds ? double(seconds) : 1;
    state.counters["core_share"] = cpu / n;
    state.counters["main_draws"] = double(main_draws) / n;
    state.counters["stage_draws"] = double(stage_draws) / n;
    state.SetLabel("goal: core_share under 0.25");
}
BENCHMARK(BM_TwoPartyCallInTheStageWindow640x480)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
