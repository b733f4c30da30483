// One side of a real two-party call of 640 × 480 pictures, as the program
// lives it: this process is the side, the call started as the program
// starts it (the call's worker with its camera, encoder, voice, connection
// and the other's decoder; its reports applied on the UI thread; the stage
// in a window of its own beside the main one, each window drawn and
// painted whenever it asks to be, as the display's frame clock does it).
// The other side is the call member program, in a process of its own. Both
// meet through the test team's call server on loopback, with a private
// sound server for their microphones and speakers and a camera file of
// moving bars each.
// - BM_CallSideProcessorShare640x480: 30 s of the call. "core_share" is
//   this process's processor time a second, all threads (the team server's
//   few among them); "ui_share" the UI thread's; "other_share" the other
//   side's (a member without windows); "stage_draws" how often the stage
//   window was drawn and painted a second (the pictures redraw it some 30
//   times a second). Goal: core_share under 0.5.
// - BM_MemoryPerCall: sixteen calls one after another in this process, to the
//   same other side, each left two seconds after the other's pictures
//   have come (twenty of them seen), and measured once its threads have
//   ended. "kb_per_call" is the growth of this process's resident
//   memory a call from the end of the second call to the end of the last
//   (the slope of a line fitted through those ends of calls),
//   "rss_mb" the resident memory at the end. Goal: kb_per_call at most 1024.
#include "scratch_dir.hpp"
#include "whole_file.hpp"

#include "capture_testing/sound_server.hpp"
#include "sevo_app_call_testing/sound_world.hpp"
#include "sevo_app/call/call.hpp"
#include "sevo_app/call/device_choice.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app_testing/headless_window.hpp"
#include "test_team/team_server.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
namespace call = sevo_app::call;
namespace incall = sevo_app::ui::incall;
using sevo_app::ui::Sevo;


// A benchmark that cannot measure says why before it stops.
[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "call_side_bench: %s\n", why.c_str());
    std::abort();
}

double seconds_of(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double own_cpu(int who) {
    rusage u{};
    getrusage(who, &u);
    return seconds_of(u.ru_utime) + seconds_of(u.ru_stime);
}

// Another process's user and system time so far, from its stat line.
double cpu_of(pid_t pid) {
    const std::string stat = whole_file("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are 14 and 15.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stod(field);
        if (i == 15)
            stime = std::stod(field);
    }
    return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A field of this process's status in its own unit (kB for sizes).
long status_field(const std::string& name) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name, 0) == 0)
            return std::stol(line.substr(name.size()));
    return -1;
}

long resident_kb() {
    return status_field("VmRSS:");
}

long threads() {
    return status_field("Threads:");
}

// The sound server, the team's call server with one room, the camera file
// and the other side in the room, made once for both benchmarks.
struct World {
    ScratchDir scratch{"sevo-call-side"};
    std::optional<capture_testing::SoundServer> sound;
    test_team::TeamServer team;
    fs::path camera = scratch.dir / "bars.yuyv";
    std::string link;
    pid_t other = -1;
    int other_input = -1;

    World() {
        if (!capture_testing::SoundServer::available())
            fail("pulseaudio is not installed (scripts/setup installs it)");
        sound.emplace(sound_world::kWorld);
        if (!sound->up())
            fail("the sound server did not start");
        // Bars that move, so that the encoder codes a changing picture as
        // it does a camera's.
        const std::string make = "gst-launch-1.0 -q videotestsrc pattern=smpte horizontal-speed=3 num-buffers=150 "
                                 "! video/x-raw,format=YUY2,width=640,height=480,framerate=30/1,colorimetry=bt601 "
                                 "! filesink location=" + camera.string();
        if (std::system(make.c_str()) != 0)
            fail("gst-launch-1.0 could not make the camera file (videotestsrc)");
        link = team.open_room("side");
        const fs::path config = scratch.dir / "other";
        fs::create_directories(config / "sevo");
        std::ofstream(config / "sevo" / "devices.txt") << "mic=Mikrofon B\nspeaker=Sluchátka\n";
        int in[2];
        if (pipe2(in, O_CLOEXEC) != 0)
            fail("no pipe");
        other = fork();
        if (other == 0) {
            dup2(in[0], 0);
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            unsetenv("APPDATA");
            setenv("SEVO_TEST_CAMERA", ("yuyv:640x480@30:" + camera.string()).c_str(), 1);
            setenv("SEVO_ICE_LOOPBACK", "1", 1);
            execl(SEVO_CALL_WORKER, SEVO_CALL_WORKER, "--url", link.c_str(), "--name", "Bohdan", "--video",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        other_input = in[1];
        setenv("SEVO_TEST_CAMERA", ("yuyv:640x480@30:" + camera.string()).c_str(), 1);
        setenv("SEVO_ICE_LOOPBACK", "1", 1);
    }
    ~World() {
        // The end of its input leaves the call.
        close(other_input);
        for (int i = 0; i < 50 && waitpid(other, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(100ms);
        kill(other, SIGKILL);
        waitpid(other, nullptr, 0);
    }
};

World& world() {
    // The heap as the desktop platform sets it up at the program's start,
    // before any thread.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    mallopt(M_ARENA_MAX, 2);
    static World w;
    return w;
}

// This side: the main window and, once a call runs, the stage window, on
// the headless platform whose clock follows the real one.
struct Side {
    sevo_app_testing::HeadlessWindow w{{1340, 880}};
    std::optional<gui::TestWindow> stage;
    std::uint64_t main_seen = 0, stage_seen = 0;
    std::size_t stage_draws = 0;
    const void* last_picture = nullptr;
    std::size_t pictures = 0; // the other's pictures seen on the stage (a
                              // buffer at the last one's address is missed)

    void start(const std::string& link) {
        w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            incall::start_call(s, link, true, false, std::nullopt, false, 0, cx);
        });
        w.t.run_until_parked();
        const auto id = w.s().calling.stage_window;
        if (!id)
            fail("the stage window did not open");
        stage.emplace(w.t, *id);
        stage_seen = stage->window().frame_count();
        main_seen = w.w->window().frame_count();
    }
    void leave() {
        w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) { incall::leave_call(s, cx); });
        stage.reset();
        w.t.run_until_parked();
    }
    std::size_t paint(gui::TestWindow& win, std::uint64_t& seen) {
        if (win.window().dirty())
            win.draw();
        if (win.window().frame_count() == seen)
            return 0;
        const std::size_t drawn = std::size_t(win.window().frame_count() - seen);
        benchmark::DoNotOptimize(win.render());
        seen = win.window().frame_count();
        return drawn;
    }
    // A sixtieth of a second: what the call reported is applied, the
    // windows that ask for it are drawn and painted.
    void sixtieth(Clock::time_point& next) {
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
        w.t.run_until_parked();
        w.t.advance_clock(std::chrono::microseconds(16667));
        // What the net workers would take.
        (void)w.drain();
        paint(*w.w, main_seen);
        if (stage && w.s().calling.stage_window)
            stage_draws += paint(*stage, stage_seen);
        for (const auto& [peer, frame] : w.s().calling.frames)
            if (peer != std::int64_t(call::kLocalPeer) && frame.pixels.get() != last_picture) {
                last_picture = frame.pixels.get();
                ++pictures;
            }
    }
    // Runs the call until `done` or `most` has passed.
    template <class Done> void run(Clock::duration most, Done done) {
        auto next = Clock::now();
        const auto end = next + most;
        while (Clock::now() < end && !done())
            sixtieth(next);
    }
};

void BM_CallSideProcessorShare640x480(benchmark::State& state) {
    World& world = ::world();
    Side side;
    side.start(world.link);
    side.run(20s, [&] { return side.pictures >= 30; });
    if (side.pictures < 30) {
        state.SkipWithError("no pictures came from the other side");
        return;
    }
    side.run(2s, [] { return false; }); // the encoders settle
    double cpu = 0, ui = 0, other = 0, wall = 0;
    std::size_t draws = 0;
    for (auto _ : state) {
        const double cpu0 = own_cpu(RUSAGE_SELF), ui0 = own_cpu(RUSAGE_THREAD), other0 = cpu_of(world.other);
        const std::size_t draws0 = side.stage_draws;
        const auto t0 = Clock::now();
        side.run(30s, [] { return false; });
        wall += std::chrono::duration<double>(Clock::now() - t0).count();
        cpu += own_cpu(RUSAGE_SELF) - cpu0;
        ui += own_cpu(RUSAGE_THREAD) - ui0;
        other += cpu_of(world.other) - other0;
        draws += side.stage_draws - draws0;
    }
    side.leave();
    side.run(1s, [] { return false; });
    state.counters["core_share"] = cpu / wall;
    state.counters["ui_share"] = ui / wall;
    state.counters["other_share"] = other / wall;
    state.counters["stage_draws"] = double(draws) / wall;
    state.SetLabel("goal: core_share under 0.5");
}
BENCHMARK(BM_CallSideProcessorShare640x480)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_MemoryPerCall(benchmark::State& state) {
    World& world = ::world();
    constexpr int kCalls = 16;
    std::vector<long> resident;
    for (auto _ : state) {
        Side side;
        resident.clear();
        for (int i = 0; i < kCalls; ++i) {
            const long before = threads();
            side.start(world.link);
            side.pictures = 0;
            side.run(20s, [&] { return side.pictures >= 20; });
            if (side.pictures < 20) {
                state.SkipWithError("a call carried few pictures from the other side");
                return;
            }
            side.run(2s, [] { return false; });
            side.leave();
            // The call's threads end and hand back what they held.
            side.run(10s, [&] { return threads() <= before; });
            side.run(500ms, [] { return false; });
            resident.push_back(resident_kb());
        }
    }
    // The slope of a line fitted through the second call's figure and
    // those after it: one figure at each end would carry the heap's
    // jitter of a megabyte or so into the result.
    double mean_x = 0, mean_y = 0;
    for (int i = 1; i < kCalls; ++i) {
        mean_x += i;
        mean_y += double(resident[std::size_t(i)]);
    }
    mean_x /= kCalls - 1;
    mean_y /= kCalls - 1;
    double sxy = 0, sxx = 0;
    for (int i = 1; i < kCalls; ++i) {
        sxy += (i - mean_x) * (double(resident[std::size_t(i)]) - mean_y);
        sxx += (i - mean_x) * (i - mean_x);
    }
    state.counters["kb_per_call"] = sxy / sxx;
    state.counters["rss_mb"] = double(resident.back()) / 1024.0;
    state.SetLabel("goal: kb_per_call at most 1024");
}
BENCHMARK(BM_MemoryPerCall)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
