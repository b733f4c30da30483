// The sign-in window: from a fresh headless application (view kit, actions,
// key map, icons and an embedded font) to its first frame; and a whole
// sign-in through the window (options, password, code) against the loopback
// team server, whole and up to the ticket in hand, beside the same requests
// made by the sign-in routines and by a plain libcurl loop, and keeping the
// ticket in the keychain.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

#include "core_base/timeline.hpp"
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/net/detached.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_app/vstup/handwriting.hpp"
#include "sevo_app/vstup/vstup.hpp"
#include "soubory/sign_in.hpp"
#include "test_peer/support.hpp"
#include "test_team/team_server.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>

#ifdef SEVO_TIMELINE
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <vector>

// The timeline of a sign-in on the road: with -DSEVO_TIMELINE the stamps
// along it (here, in the workers, the dispatcher and the HTTP client) are
// kept, and after the road's cases each stamp's median time from the start of
// its iteration is printed, the n-th stamp of a kind on a thread as
// "thread| label #n". A build for it:
// cmake --preset release -B build/timeline -DCMAKE_CXX_FLAGS=-DSEVO_TIMELINE
namespace timeline {
struct Stamp {
    const char* label;
    std::chrono::steady_clock::time_point at;
    char who[16]; // the thread's name: a closed window's workers show as what they are
};
constexpr int kMost = 1 << 20;
Stamp stamps[kMost];
std::atomic<int> count{0};
std::atomic<bool> on{false};

void print(const char* road) {
    on = false;
    const int n = std::min(count.exchange(0), kMost);
    std::map<std::string, std::vector<double>> at;
    std::map<std::string, int> seen;
    int iterations = 0;
    auto start = std::chrono::steady_clock::time_point{};
    for (int i = 0; i < n; ++i) {
        const std::string label = std::string(stamps[i].who) + "| " + stamps[i].label;
        if (std::string(stamps[i].label) == "iteration") {
            start = stamps[i].at;
            seen.clear();
            ++iterations;
        }
        at[label + " #" + std::to_string(++seen[label])].push_back(
            std::chrono::duration<double, std::micro>(stamps[i].at - start).count());
    }
    std::vector<std::pair<double, std::string>> order;
    std::string by_roads;
    for (auto& [label, times] : at) {
        // Stamps that most iterations have; the others are by-roads, only counted.
        if (times.size() * 10 < std::size_t(iterations) * 9) {
            by_roads += "  " + label + " (" + std::to_string(times.size()) + ")";
            continue;
        }
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        order.emplace_back(times[times.size() / 2], label);
    }
    std::sort(order.begin(), order.end());
    std::fprintf(stderr, "%s: median µs from the start of %d iterations\n", road, iterations);
    double last = 0;
    for (auto& [time, label] : order) {
        std::fprintf(stderr, "%9.1f %+8.1f  %s\n", time, time - last, label.c_str());
        last = time;
    }
    if (!by_roads.empty())
        std::fprintf(stderr, "by-roads:%s\n", by_roads.c_str());
}
} // namespace timeline

extern "C" void core_base_timeline_stamp(const char* label) {
    if (!timeline::on.load(std::memory_order_relaxed))
        return;
    const int i = timeline::count.fetch_add(1, std::memory_order_relaxed);
    if (i < timeline::kMost) {
        timeline::stamps[i] = {label, std::chrono::steady_clock::now(), {}};
        pthread_getname_np(pthread_self(), timeline::stamps[i].who, sizeof timeline::stamps[i].who);
    }
}
#endif

namespace {

namespace vs = sevo_app::vstup;

std::string font_bytes() {
    std::ifstream in("/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf",
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void prepare(gui::App& app, const std::string& font) {
    kit::init(app);
    app.set_asset_source(&sevo_app::assets::Icons::source);
    if (!font.empty())
        (void)app.add_font(font);
    sevo_app::register_actions(app);
    sevo_app::keymap::bind(app);
}

// The greeting's strokes are laid out once per process, on the first frame.
void BM_SignInGreetingLayout(benchmark::State& state) {
    for (auto _ : state) {
        auto writing = vs::build_writing();
        benchmark::DoNotOptimize(vs::build_orbit(writing));
    }
}
BENCHMARK(BM_SignInGreetingLayout)->Unit(benchmark::kMillisecond);

void BM_SignInFirstFrame(benchmark::State& state) {
    const std::string font = font_bytes();
    if (font.empty())
        state.SkipWithError("no font");
    for (auto _ : state) {
        gui::TestApp t;
        prepare(t.app(), font);
        auto id = vs::open_window(t.app(), std::nullopt, std::nullopt);
        t.app().window(*id)->draw();
        benchmark::DoNotOptimize(t.app().window(*id)->frame_count());
    }
}
BENCHMARK(BM_SignInFirstFrame)->Unit(benchmark::kMillisecond);

test_team::TeamServer& team() {
    static auto* server = new test_team::TeamServer;
    return *server;
}

// The event loop sleeps until a worker posts its result; a condition
// variable woken by the dispatcher stands in for it here (the harness's own
// wait sleeps a millisecond between looks). As on a display, a frame is drawn
// some time after the change that asks for it: a result is applied at once,
// and what the person does next (typing, Enter) comes before the frame, which
// then draws while the next request is on its way. Every frame the window
// asks for is drawn. With `draw_each_step`, the person waits for each step's
// frame (the form, the code field) before acting.
struct Loop {
    std::mutex mu;
    std::condition_variable cv;
    bool draw_each_step = false;
    explicit Loop(gui::TestApp& t) {
        // The lock only orders the wake after a look that found nothing;
        // the sleeper, once woken, does not wait for it.
        t.app().dispatcher()->set_waker([this] {
            { std::lock_guard lock(mu); }
            cv.notify_all();
        });
    }
};

template <class F> bool spin_until(gui::TestApp& t, Loop& loop, F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        (void)t.app().run_pending();
        SEVO_STAMP("loop: results applied");
        if (!loop.draw_each_step && done())
            return true;
        t.run_until_parked();
        SEVO_STAMP("loop: parked");
        if (done())
            return true;
        std::unique_lock lock(loop.mu);
        loop.cv.wait_for(lock, std::chrono::milliseconds(20),
                         [&] { return t.app().dispatcher()->pending(); });
        SEVO_STAMP("loop: awake");
    }
    return false;
}

template <class S> bool wait_for(gui::TestApp& t, Loop& loop, const gui::Entity<vs::Vstup>& view) {
    return spin_until(t, loop, [&] { return std::holds_alternative<S>(view.read(t.app()).step); });
}

void set(gui::TestApp& t, const vs::Vstup::Field& field, const std::string& text) {
    (void)field.update(t.app(),
                       [&](sevo_app::input::Field& f, gui::Context<sevo_app::input::Field>& cx) {
                           f.set_text(text, cx);
                       });
}

// Through the window: options on opening, then the password and the code
// entered and sent as Enter would. Returns the sign-in window, closed by then
// unless something failed.
std::optional<gui::WindowId>
sign_in_through_the_window(benchmark::State& state, gui::TestApp& t, Loop& loop,
                           vs::SignedIn signed_in, const std::function<bool(gui::WindowId)>& done) {
    const auto& account = team().options().account;
    auto id = vs::open_window(t.app(), team().base_url(), std::nullopt, {}, std::move(signed_in));
    auto view =
        *std::static_pointer_cast<gui::Entity<vs::Vstup>>(t.app().window(*id)->root_holder());
    if (!wait_for<vs::Step::Choose>(t, loop, view)) {
        state.SkipWithError("no options");
        return std::nullopt;
    }
    SEVO_STAMP("person: name and password");
    set(t, view.read(t.app()).user_field, account.login);
    set(t, view.read(t.app()).password_field, account.password);
    (void)view.update(t.app(),
                      [](vs::Vstup& v, gui::Context<vs::Vstup>& cx) { v.sign_in_password(cx); });
    if (!wait_for<vs::Step::Code>(t, loop, view)) {
        state.SkipWithError("no second factor");
        return std::nullopt;
    }
    SEVO_STAMP("person: code");
    set(t, view.read(t.app()).code_field, account.code);
    (void)view.update(t.app(), [](vs::Vstup& v, gui::Context<vs::Vstup>& cx) { v.send_code(cx); });
    if (!spin_until(t, loop, [&] { return done(*id); })) {
        state.SkipWithError("no sign-in");
        return std::nullopt;
    }
    return *id;
}

// A headless application for signing in through the window: the server is
// remembered in a folder of the run's own, and with no session bus the
// keychain refuses at once.
struct WindowRun {
    test_peer::TempDir home{"sevo-bench"};
    test_peer::EnvGuard env{{"XDG_CONFIG_HOME", home.path().string()},
                            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}};
    gui::TestApp t;
    Loop loop{prepared(t)};

    static gui::TestApp& prepared(gui::TestApp& app) {
        prepare(app.app(), {});
        return app;
    }
};

// The whole sign-in through the window, until the main window stands and the
// sign-in window has closed. Beside the three requests it holds what the
// speed goal does not name: the window's frames at each step, handing the
// ticket to the keeper (a thread that gives the processor to the window
// first, so that on one processor the keeping itself mostly comes after the
// window stands; with no session bus the keychain refuses at once, and its
// own cost is measured below), remembering the server, and opening the main
// window.
void BM_SignInThroughTheWindow(benchmark::State& state) {
    WindowRun run;
    gui::TestApp& t = run.t;
    Loop& loop = run.loop;
#ifdef SEVO_TIMELINE
    timeline::on = true;
#endif
    for (auto _ : state) {
        SEVO_STAMP("iteration");
        auto id = sign_in_through_the_window(
            state, t, loop, {}, [&](gui::WindowId signing) { return !t.app().window(signing); });
        SEVO_STAMP("bench: signed in");
        if (!id)
            break;
        // The main window's first frame.
        t.run_until_parked();
        SEVO_STAMP("bench: first frame");
        // The main window is closed for the next round outside the timing:
        // the person waits for it to stand, not for it to go. Its workers
        // are let finish (the clock they still send, the file-sync agent's
        // start), and so is the keeping of the ticket, as at the end of the
        // program, so that their work does not land in the next round.
        state.PauseTiming();
        for (auto other : t.app().windows())
            t.app().close_window(other);
        SEVO_STAMP("bench: close asked");
        t.run_until_parked();
        if (!sevo_app::net::settle_detached(std::chrono::seconds(3)) ||
            !soubory::sign_in::settle_keeping(std::chrono::seconds(5)))
            state.SkipWithError("the closed window's workers did not end");
        SEVO_STAMP("bench: closed");
        state.ResumeTiming();
    }
#ifdef SEVO_TIMELINE
    timeline::print("whole");
#endif
}
BENCHMARK(BM_SignInThroughTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window's own road from the first request (the options, sent as the
// window opens) to the ticket handed over on the UI thread: the main window
// is left out. The ticket is kept just before it is handed over; with no
// session bus the keychain refuses at once, and the remembered server is
// already the same.
void to_ticket(benchmark::State& state, bool draw_each_step) {
    WindowRun run;
    gui::TestApp& t = run.t;
    Loop& loop = run.loop;
    loop.draw_each_step = draw_each_step;
#ifdef SEVO_TIMELINE
    timeline::on = true;
#endif
    for (auto _ : state) {
        SEVO_STAMP("iteration");
        bool in_hand = false;
        auto id = sign_in_through_the_window(
            state, t, loop,
            [&](gui::App&, const std::string&, const soubory::sign_in::DeviceTicket& ticket,
                std::optional<std::string>) { in_hand = !ticket.token.empty(); },
            [&](gui::WindowId) { return in_hand; });
        SEVO_STAMP("iteration: ticket seen");
        if (!id)
            break;
    }
#ifdef SEVO_TIMELINE
    timeline::print(draw_each_step ? "to the ticket, drawing each step" : "to the ticket");
#endif
}

void BM_SignInThroughTheWindowToTicket(benchmark::State& state) {
    to_ticket(state, false);
}
BENCHMARK(BM_SignInThroughTheWindowToTicket)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same road with the form and the code field drawn before the person
// acts on them: the frames of those steps stand on the road.
void BM_SignInThroughTheWindowToTicketDrawingEachStep(benchmark::State& state) {
    to_ticket(state, true);
}
BENCHMARK(BM_SignInThroughTheWindowToTicketDrawingEachStep)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The three sign-in routines the window's workers run, called in a row.
void BM_SignInRoutines(benchmark::State& state) {
    namespace si = soubory::sign_in;
    const auto& a = team().options().account;
    const std::string base = team().base_url();
    for (auto _ : state) {
        auto options = si::options(base);
        auto step = si::password(base, a.login, a.password);
        const auto* second =
            step ? std::get_if<si::SignInStep::SecondFactor>(&step->step) : nullptr;
        if (!options || !second) {
            state.SkipWithError("no second factor");
            break;
        }
        if (!si::second_factor(base, second->pending, a.code))
            state.SkipWithError("no ticket");
    }
}
BENCHMARK(BM_SignInRoutines)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t keep(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// The requests one sign-in makes, with a handle per operation as the
// sign-in routines have a client per operation: GET the options; POST the
// password; POST the code, then GET the name and the user record with the
// new ticket on the same handle. Each handle makes its own connection, where
// the routines hand theirs on from one operation to the next; with one
// handle for the whole sign-in (argument 1) this loop connects once too.
void BM_SignInPlainCurl(benchmark::State& state) {
    const auto& a = team().options().account;
    const std::string base = team().base_url();
    auto call = [](CURL* h, const std::string& url, const std::string* body,
                   const std::string& bearer) {
        std::string answer;
        curl_slist* headers = nullptr;
        headers = curl_slist_append(headers, "content-type: application/json");
        if (!bearer.empty())
            headers = curl_slist_append(headers, ("authorization: Bearer " + bearer).c_str());
        curl_easy_reset(h);
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
        if (body)
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->c_str());
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, keep);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
        curl_easy_perform(h);
        SEVO_STAMP("curl: answer");
        curl_slist_free_all(headers);
        return answer;
    };
    auto member = [](const std::string& json, const std::string& key) {
        auto at = json.find("\"" + key + "\":\"");
        if (at == std::string::npos)
            return std::string();
        at += key.size() + 4;
        return json.substr(at, json.find('"', at) - at);
    };
    const std::string login =
        "{\"name\":\"" + a.login + "\",\"password\":\"" + a.password + "\",\"device\":\"desktop\"}";
    const bool one_handle = state.range(0) != 0;
    CURL* whole = one_handle ? curl_easy_init() : nullptr;
#ifdef SEVO_TIMELINE
    timeline::on = one_handle;
#endif
    auto next = [&](CURL* done) {
        if (one_handle)
            return whole;
        if (done)
            curl_easy_cleanup(done);
        return curl_easy_init();
    };
    for (auto _ : state) {
        SEVO_STAMP("iteration");
        CURL* h = next(nullptr);
        call(h, base + "/core/login/native", nullptr, "");
        h = next(h);
        std::string pending =
            member(call(h, base + "/core/login/device", &login, ""), "second_factor");
        h = next(h);
        const std::string code = "{\"pending\":\"" + pending + "\",\"code\":\"" + a.code + "\"}";
        std::string token = member(call(h, base + "/core/login/second-factor", &code, ""), "token");
        call(h, base + "/core/me", nullptr, token);
        if (call(h, base + "/api/me", nullptr, token).empty())
            state.SkipWithError("no user record");
        if (!one_handle)
            curl_easy_cleanup(h);
    }
    if (whole)
        curl_easy_cleanup(whole);
#ifdef SEVO_TIMELINE
    if (one_handle)
        timeline::print("plain libcurl, one handle");
#endif
}
BENCHMARK(BM_SignInPlainCurl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
namespace {

// Keeping the ticket in the keychain, which the window does after the
// requests; under scripts/with-keyring it is gnome-keyring's own cost.
void BM_SignInKeepTicket(benchmark::State& state) {
    test_peer::TempDir home("sevo-bench");
    test_peer::EnvGuard env{{"XDG_CONFIG_HOME", home.path().string()}};
    for (auto _ : state)
        soubory::sign_in::save("sevo", team().base_url(), {"listek", "Jana"});
    soubory::sign_in::forget("sevo", team().base_url());
}
BENCHMARK(BM_SignInKeepTicket)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
