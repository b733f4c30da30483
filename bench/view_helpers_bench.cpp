// The shared view helpers inside a frame: the time labels of a chat log and
// a thousand buttons, chips and rail rows built and laid out headless.
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/when.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

namespace when = sevo_app::when;
namespace style = sevo_app::ui::style;

// 1,000 messages a few minutes to a few weeks old, labelled the way a chat
// log does: the local times of the message and of now, the week it falls in
// and its time text, in the system's zone.
void BM_ChatTimeLabels(benchmark::State& state) {
    const when::Zone zone = when::current_zone();
    const std::int64_t now = when::now();
    std::vector<std::int64_t> sent;
    for (int i = 0; i < 1000; ++i)
        sent.push_back(now - std::int64_t(i) * 1877);
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (std::int64_t t : sent) {
            const when::Local message = when::local(zone, t), today = when::local(zone, now);
            const auto week = when::week_bounds(zone, t);
            const std::string label = when::time_text(zone, t);
            bytes += label.size() + std::size_t(message.day + today.day) +
                     std::size_t(week.second - week.first) % 7;
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["rows"] = 1000;
}
BENCHMARK(BM_ChatTimeLabels)->Unit(benchmark::kMillisecond);

// A rail of 400 rows, 300 chips and 300 buttons, rebuilt every frame.
struct Helpers {
    gui::AnyElement render(gui::Window&, gui::Context<Helpers>& cx) {
        gui::Div list = gui::div().id("list").size_full().flex_col().overflow_y_scroll();
        for (int i = 0; i < 400; ++i)
            list.add_child(
                style::rail_row(gui::ElementId("rail", i), i == 3)
                    .child(
                        gui::div().flex_row().gap(style::s(8)).child("Kanál " + std::to_string(i))));
        gui::Div chips = gui::div().flex_row().flex_wrap().gap(style::s(6));
        for (int i = 0; i < 300; ++i)
            chips.add_child(style::choice(gui::ElementId("chip", i), "Filtr " + std::to_string(i),
                                          i % 5 == 0, cx.app));
        list.add_child(std::move(chips));
        gui::Div buttons = gui::div().flex_row().flex_wrap().gap(style::s(6));
        for (int i = 0; i < 300; ++i)
            buttons.add_child(
                i % 2 ? style::primary_button_id(gui::ElementId("ok", i), "Uložit")
                      : style::secondary_button_id(gui::ElementId("no", i)).label("Zrušit"));
        list.add_child(std::move(buttons));
        return gui::AnyElement(std::move(list));
    }
};

void BM_HelperElements(benchmark::State& state) {
    gui::TestApp t;
    kit::init(t.app());
    auto w = t.open_window<Helpers>({1280, 800},
                                    [](gui::Window&, gui::Context<Helpers>&) { return Helpers{}; });
    gui::Window& win = w.window();
    double build = 0, layout = 0;
    auto ms = [](gui::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        win.draw();
        build += ms(win.last_frame_timings().build);
        layout += ms(win.last_frame_timings().layout);
    }
    const double n = double(state.iterations());
    state.counters["build_ms"] = build / n;
    state.counters["layout_ms"] = layout / n;
    state.counters["build_and_layout_ms"] = (build + layout) / n;
}
BENCHMARK(BM_HelperElements)->Unit(benchmark::kMillisecond);

} // namespace
