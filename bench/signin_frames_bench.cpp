// The sign-in window's frames on the road through it, without the network:
// the loading line, the form (a provider, two fields, the button), the
// loading line again and the code field, each the first frame of its step,
// as a sign-in draws them. The counters split a frame between its phases.
#include <benchmark/benchmark.h>

#include <chrono>

#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_app/vstup/vstup.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>

namespace {

namespace vs = sevo_app::vstup;

struct SignInWindow {
    gui::TestApp t;
    gui::WindowId id = 0;
    gui::Entity<vs::Vstup> view;
    vs::Offer offer;

    // Opened at the address step, its fields filled, its first frame drawn.
    explicit SignInWindow(bool draw_first = true) : view(open()) {
        offer.providers.push_back({"zkouska", "Zkušební účet", {}, {}, {}});
        offer.password = true;
        fill(view.read(t.app()).user_field, "ada");
        fill(view.read(t.app()).password_field, "heslo-123");
        fill(view.read(t.app()).code_field, "123456");
        if (draw_first)
            window().draw();
    }

    gui::Window& window() { return *t.app().window(id); }

    gui::Entity<vs::Vstup> open() {
        kit::init(t.app());
        t.app().set_asset_source(&sevo_app::assets::Icons::source);
        sevo_app::register_actions(t.app());
        sevo_app::keymap::bind(t.app());
        id = *vs::open_window(t.app(), std::nullopt, std::nullopt);
        return *std::static_pointer_cast<gui::Entity<vs::Vstup>>(t.app().window(id)->root_holder());
    }

    void fill(const vs::Vstup::Field& field, const char* text) {
        (void)field.update(t.app(), [&](sevo_app::input::Field& f,
                                        gui::Context<sevo_app::input::Field>& cx) {
            f.set_text(text, cx);
        });
    }

    void go(vs::Step::Value step) {
        (void)view.update(t.app(), [&](vs::Vstup& v, gui::Context<vs::Vstup>& cx) {
            v.step = std::move(step);
            cx.notify();
        });
    }
};

struct PhaseTimes {
    double build = 0, layout = 0, prepaint = 0, paint = 0;
    void add(const gui::Window& w) {
        auto us = [](gui::Duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
        const auto& f = w.last_frame_timings();
        build += us(f.build);
        layout += us(f.layout);
        prepaint += us(f.prepaint);
        paint += us(f.paint);
    }
    void report(benchmark::State& state, double frames) const {
        state.counters["build_us"] = build / frames;
        state.counters["layout_us"] = layout / frames;
        state.counters["prepaint_us"] = prepaint / frames;
        state.counters["paint_us"] = paint / frames;
    }
};

// Each step's first frame: the window goes to the step and draws.
void draw_step(SignInWindow& s, vs::Step::Value step, PhaseTimes* times) {
    s.go(std::move(step));
    s.window().draw();
    if (times)
        times->add(s.window());
}

// The four step frames of a password-and-code sign-in, one after another.
void BM_SignInStepFrames(benchmark::State& state) {
    SignInWindow s;
    PhaseTimes times;
    for (auto _ : state) {
        draw_step(s, vs::Step::Loading{}, &times);
        draw_step(s, vs::Step::Choose{s.offer}, &times);
        draw_step(s, vs::Step::Loading{}, &times);
        draw_step(s, vs::Step::Code{s.offer, "p"}, &times);
    }
    times.report(state, double(state.iterations()) * 4);
}
BENCHMARK(BM_SignInStepFrames)->Unit(benchmark::kMicrosecond);

// As on the road through the window: a sign-in opens a window of its own,
// so every step's frame is the first that window draws of it. The four step
// frames of a fresh window each time (opening, filling and closing it are
// left out of the time); the counters give the form's and the code field's
// frames, the two a person waits for.
void BM_SignInStepFramesFreshWindow(benchmark::State& state) {
    gui::TestApp t;
    kit::init(t.app());
    t.app().set_asset_source(&sevo_app::assets::Icons::source);
    sevo_app::register_actions(t.app());
    sevo_app::keymap::bind(t.app());
    vs::Offer offer;
    offer.providers.push_back({"zkouska", "Zkušební účet", {}, {}, {}});
    offer.password = true;
    using Clock = std::chrono::steady_clock;
    double form = 0, code = 0;
    for (auto _ : state) {
        const gui::WindowId id = *vs::open_window(t.app(), std::nullopt, std::nullopt);
        auto view =
            *std::static_pointer_cast<gui::Entity<vs::Vstup>>(t.app().window(id)->root_holder());
        auto go = [&](vs::Step::Value step) {
            (void)view.update(t.app(), [&](vs::Vstup& v, gui::Context<vs::Vstup>& cx) {
                v.step = std::move(step);
                cx.notify();
            });
        };
        auto fill = [&](const vs::Vstup::Field& field, const char* text) {
            (void)field.update(t.app(), [&](sevo_app::input::Field& f,
                                            gui::Context<sevo_app::input::Field>& cx) {
                f.set_text(text, cx);
            });
        };
        gui::Window& w = *t.app().window(id);
        auto draw = [&] {
            const auto start = Clock::now();
            w.draw();
            return std::chrono::duration<double>(Clock::now() - start).count();
        };
        go(vs::Step::Loading{});
        double spent = draw();
        go(vs::Step::Choose{offer});
        const double f = draw();
        fill(view.read(t.app()).user_field, "ada");
        fill(view.read(t.app()).password_field, "heslo-123");
        go(vs::Step::Loading{});
        spent += draw();
        go(vs::Step::Code{offer, "p"});
        const double c = draw();
        fill(view.read(t.app()).code_field, "123456");
        form += f;
        code += c;
        state.SetIterationTime(spent + f + c);
        t.app().close_window(id);
        t.run_until_parked();
    }
    const double n = double(state.iterations());
    state.counters["form_us"] = form * 1e6 / n;
    state.counters["code_us"] = code * 1e6 / n;
}
BENCHMARK(BM_SignInStepFramesFreshWindow)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The form's first frame alone, after the loading line's.
void BM_SignInFormFrame(benchmark::State& state) {
    SignInWindow s;
    PhaseTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        draw_step(s, vs::Step::Loading{}, nullptr);
        s.go(vs::Step::Choose{s.offer});
        state.ResumeTiming();
        s.window().draw();
        times.add(s.window());
    }
    times.report(state, double(state.iterations()));
}
BENCHMARK(BM_SignInFormFrame)->Unit(benchmark::kMicrosecond);

} // namespace
