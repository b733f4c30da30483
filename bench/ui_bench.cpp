// A chat-like log of 1,000 rows (avatar, two text lines, hover styles) in a
// 1280 x 800 headless window: about 5,000 elements per frame.
#include "gui/headless.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace gui;

namespace {

struct ChatLog {
    ScrollHandle scroll;
    // Moves the rows apart by a pixel every other frame, so that no frame can take over the
    // layout of the one before and every frame runs the whole flex layout (the texts keep
    // their widths, so nothing is shaped again).
    bool moving = false;
    int frames = 0;
    Div render(Window &, Context<ChatLog> &) {
        Div list = div()
                       .id("log")
                       .size_full()
                       .flex_col()
                       .gap(float(moving ? frames++ % 2 : 0))
                       .overflow_y_scroll()
                       .track_scroll(scroll)
                       .bg(white());
        for (int i = 0; i < 1000; ++i) {
            list.add_child(
                div()
                    .id(ElementId("row", i))
                    .flex_row()
                    .gap(10)
                    .px_(16)
                    .py(6)
                    .group("row")
                    .hover([](StyleEdit &s) { s.bg(rgb(0xF4F4F2)); })
                    .child(div().size(36).rounded(8).bg(rgb(0x5F7434 + uint32_t(i % 7) * 0x101010)))
                    .child(
                        div()
                            .flex_col()
                            .flex_1()
                            .child(div()
                                       .font_weight(700)
                                       .group_hover(
                                           "row", [](StyleEdit &s) { s.text_color(rgb(0x3A6EA5)); })
                                       .child("Uživatel " + std::to_string(i % 40)))
                            .child(div()
                                       .text_color(rgb(0x616061))
                                       .child("Zpráva " + std::to_string(i) +
                                              ": posílám podklady k poradě, prosím o kontrolu do "
                                              "pátku."))));
        }
        return list;
    }
};

struct Fixture {
    TestApp t;
    TestWindow w;
    explicit Fixture(bool moving = false)
        : w(t.open_window<ChatLog>({1280, 800}, [moving](Window &, Context<ChatLog> &) {
              ChatLog log;
              log.moving = moving;
              return log;
          })) {
        w.mouse_move({200, 100});
    }
};

// The whole frame as the app draws it: the view builds a new element tree,
// which is laid out, prepainted and painted. The counters split the time
// between the phases (layout alone excludes building the tree).
void run_frames(benchmark::State &state, bool moving) {
    Fixture f(moving);
    Window &win = f.w.window();
    double build = 0, layout = 0, prepaint = 0, paint = 0;
    auto ms = [](Duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        win.draw();
        auto &t = win.last_frame_timings();
        build += ms(t.build);
        layout += ms(t.layout);
        prepaint += ms(t.prepaint);
        paint += ms(t.paint);
    }
    double n = double(state.iterations());
    state.counters["build_ms"] = build / n;
    state.counters["layout_ms"] = layout / n;
    state.counters["prepaint_ms"] = prepaint / n;
    state.counters["scene_ms"] = paint / n;
}

// Frames of an unchanged log: each checks the new tree against the frame before.
void BM_Frame(benchmark::State &state) {
    run_frames(state, false);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

// Frames that lay the whole tree out again.
void BM_FrameRelaidOut(benchmark::State &state) {
    run_frames(state, true);
}
BENCHMARK(BM_FrameRelaidOut)->Unit(benchmark::kMillisecond);

// Drawing the frame's scene into pixels with cairo.
void BM_Rasterize(benchmark::State &state) {
    Fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.w.render());
}
BENCHMARK(BM_Rasterize)->Unit(benchmark::kMillisecond);

// An unchanged frame shapes no text again; the tree and its frame stay small.
void BM_UnchangedFrameShapesNothing(benchmark::State &state) {
    std::size_t before = mallinfo2().uordblks;
    Fixture f;
    std::size_t after = mallinfo2().uordblks;
    Window &win = f.w.window();
    uint64_t reshaped = 0;
    for (auto _ : state) {
        uint64_t shaped = f.t.app().text_system().stats().shaped;
        win.draw();
        reshaped += f.t.app().text_system().stats().shaped - shaped;
    }
    if (reshaped != 0)
        state.SkipWithError("an unchanged frame shaped text again");
    state.counters["reshaped"] = double(reshaped);
    state.counters["app_and_frame_MB"] = double(after - before) / (1024.0 * 1024.0);
}
BENCHMARK(BM_UnchangedFrameShapesNothing)->Unit(benchmark::kMillisecond);

} // namespace
