// A video call of two as its users live it: two real programs of this build
// (Jana and Petr), each signed in with its main window on one virtual
// display, its chat with the other open there (forty messages), both joined to one room of
// the loopback team server's call server by its link (the pre-join
// screen's "Připojit se nyní" clicked), each with a 640 × 480 camera file
// of its own and a microphone and speaker of a private sound server. Each
// call opens its stage window, which is put beside its main window, so
// that the chat behind the call stays in view, drawn as the display asks.
// - BM_CallOfTwoWithTheChatVisible: 30 s of the call once both sides show
//   the other's picture. "jana_share" and "petr_share" are each program's
//   processor time a second, all threads; "jana_ui_share" and
//   "petr_ui_share" that of its UI thread (the main thread). Goal: each
//   side's share at most 0.4.
//
//   build/release/bench/call_window_bench
//   SEVO_PATH=/path/to/other/sevo build/release/bench/call_window_bench
#include "test_peer/wakeups.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

// Xlib's macros come last.
#include "call_programs.hpp"

namespace {

using namespace real_window;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kCallFor = 30s;

// The seconds of processor time of a process, or of one thread of it.
double cpu_seconds(pid_t pid, long tid = 0) {
    return double(test_peer::cpu_ticks(pid, tid)) / double(sysconf(_SC_CLK_TCK));
}

void BM_CallOfTwoWithTheChatVisible(benchmark::State& state) {
    if (const char* absent = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/gst-launch-1.0"})) {
        state.SkipWithError((std::string(absent) + " is not installed (scripts/setup installs it)").c_str());
        return;
    }
    if (!audio_world::sound_available()) {
        state.SkipWithError("pulseaudio is not installed (scripts/setup installs it)");
        return;
    }
    // This build's program unless another one is named.
    test_peer::EnvGuard program;
    if (!std::getenv("SEVO_PATH"))
        program.set("SEVO_PATH", SEVO_BINARY_DIR "/sevo/sevo-app/sevo");

    const test_team::Options options = demo_options();
    test_team::TeamServer server(options);
    const test_team::Demo d = server.demo();
    const std::int64_t direct = server.add_chat(d.domain, {d.petr});
    // A chat of a working day: a pane full of messages of both.
    for (int i = 0; i < 40; ++i)
        (void)server.add_chat_message(direct, i % 2 ? d.petr : options.account.id,
                                      "Zpráva " + std::to_string(i + 1) +
                                          ": posílám podklady k poradě, mrkni na ně prosím ještě dnes.");
    const std::string room = "calls/bench";
    const std::string link = server.open_room(room);
    sevo_app::ui::WindowPrefs jana_prefs, petr_prefs;
    jana_prefs.w = petr_prefs.w = 1200;
    jana_prefs.h = petr_prefs.h = 760;
    jana_prefs.space = petr_prefs.space = direct;
    petr_prefs.y = 780;
    const gui::Bounds join = learn_prejoin_join(jana_prefs, link, "sevo-call-bench-headless.png");

    CallMedia m("sevo-call-bench-media");
    if (!m.sound.up() || !m.keepers.ready()) {
        state.SkipWithError("the sound server or its devices did not run");
        return;
    }
    VirtualDisplay display("2200x1560");
    if (display.pid <= 0) {
        state.SkipWithError("no virtual display");
        return;
    }
    // Neither program has a session bus: a second start there would hand
    // over to the first.
    Caller jana("bench-jana"), petr("bench-petr");
    jana.start(display, server, server.issue_ticket(), options.account.name, jana_prefs, "Mikrofon A",
               "Reproduktory", m.bars, "Jana", false, {"--join", link});
    petr.start(display, server, server.issue_second_ticket(), options.second.name, petr_prefs, "Mikrofon B",
               "Sluchátka", m.plain, "Petr", false, {"--join", link});
    if (jana.main_window.empty() || petr.main_window.empty()) {
        state.SkipWithError("a main window did not open");
        return;
    }
    on_display(display, "xdotool windowmove " + petr.main_window + " 0 780");
    std::size_t in_room = 0;
    for (Caller* c : {&jana, &petr}) {
        ++in_room;
        if (!until_acted([&] { click_middle(display, c->main_window, join); },
                         [&] { return server.room_size(room) == in_room; })) {
            (void)screenshot(display, artifact_folder() / "sevo-call-bench-no-join.png");
            state.SkipWithError((c->who + " did not join the call").c_str());
            return;
        }
    }
    const std::string picture = "call · picture from ";
    if (!soon([&] {
            jana.stage = jana.find_stage(display);
            petr.stage = petr.find_stage(display);
            return !jana.stage.empty() && !petr.stage.empty() &&
                   !journal_lines(jana.home.path(), picture).empty() &&
                   !journal_lines(petr.home.path(), picture).empty();
        })) {
        (void)screenshot(display, artifact_folder() / "sevo-call-bench-no-pictures.png");
        state.SkipWithError("the stages or the pictures did not come");
        return;
    }
    // Beside the main windows, which show their chats whole.
    on_display(display, "xdotool windowmove " + jana.stage + " 1220 0");
    on_display(display, "xdotool windowmove " + petr.stage + " 1220 780");
    // The call settles (the first key frames, the windows moved).
    std::this_thread::sleep_for(3s);
    (void)screenshot(display, artifact_folder() / "sevo-call-bench.png");

    const pid_t pids[2] = {jana.program->pid, petr.program->pid};
    double side[2] = {}, ui[2] = {}, wall = 0;
    for (auto _ : state) {
        double side0[2], ui0[2];
        for (int i = 0; i < 2; ++i)
            side0[i] = cpu_seconds(pids[i]), ui0[i] = cpu_seconds(pids[i], pids[i]);
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(kCallFor);
        const double took = std::chrono::duration<double>(Clock::now() - t0).count();
        for (int i = 0; i < 2; ++i)
            side[i] += cpu_seconds(pids[i]) - side0[i], ui[i] += cpu_seconds(pids[i], pids[i]) - ui0[i];
        wall += took;
        state.SetIterationTime(took);
    }
    if (server.room_size(room) != 2) {
        state.SkipWithError("the call did not last");
        return;
    }
    state.counters["jana_share"] = side[0] / wall;
    state.counters["petr_share"] = side[1] / wall;
    state.counters["jana_ui_share"] = ui[0] / wall;
    state.counters["petr_ui_share"] = ui[1] / wall;
    state.SetLabel("goal: jana_share and petr_share at most 0.4");
}
BENCHMARK(BM_CallOfTwoWithTheChatVisible)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
