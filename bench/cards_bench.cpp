// A server-defined card of about 2,000 nodes (a 100 × 10 table, a chart of
// 1,000 points and sections nested six deep) drawn headless in a 1340 × 880
// window: a whole frame (build, layout, prepaint, paint), every table cell
// with its own copy menu (the goal: a 60-Hz period, 16.7 ms). The frame's
// own timings give the parts.
#include <benchmark/benchmark.h>

#include "view_frames.hpp"

#include "sevo_app/ui/chat/card_tree.hpp"
#include "sevo_app_testing/card_records.hpp"
#include "sevo_app_testing/headless_window.hpp"

#include <cmath>

namespace {

namespace net = sevo_app::net;
namespace node = core_views::node;
using core_views::value::Binding;
using core_views::value::Value;
using sevo_app::ui::Sevo;

using sevo_app_testing::shown;

// Builds its children before its own node, so ids follow that order: from next = 0 with depth 6,
// the outermost level takes h0 to h2 and kv3, the level inside it starts at h4, and the Details
// take d28 (innermost) to d34. Depth 0 still makes a level, so there are seven of five nodes each,
// 35 in all.
net::Shown nested(int depth, int& next) {
    std::vector<net::Shown> children;
    for (int i = 0; i < 3; ++i) {
        // The heading shows the number its id carries.
        const int id = next++;
        children.push_back(shown("h" + std::to_string(id),
                                 node::Heading{"Oddíl " + std::to_string(id), 2, std::nullopt}));
    }
    // The first value is a binding, which the fact "metric:cpu/5m" of big_card answers; the second
    // is a plain number.
    children.push_back(shown("kv" + std::to_string(next++),
                             node::Kv{{{"stav", Value(Binding(Binding::Metric{"cpu", "5m"}))},
                                       {"počet", Value(12)}}}));
    if (depth > 0)
        children.push_back(nested(depth - 1, next));
    return shown("d" + std::to_string(next++), node::Details{"Podrobnosti", {}, true},
                 std::move(children));
}

// 1,000 table cells, 1,000 chart points and 39 nodes (root, title, chart, table and the 35 of
// nested) make the 2,000 or so.
net::Screen big_card() {
    net::Screen screen;
    node::Table table;
    for (int c = 0; c < 10; ++c)
        table.columns.push_back("Sloupec " + std::to_string(c));
    for (int r = 0; r < 100; ++r) {
        std::vector<Value> row;
        // Text in the first column, numbers in the rest: row 3, column 4 holds 34.
        for (int c = 0; c < 10; ++c)
            row.push_back(c == 0 ? Value("řádek " + std::to_string(r)) : Value(r * 10 + c));
        table.rows.push_back(std::move(row));
    }
    net::shown::Node chart;
    chart.id = "chart";
    chart.node = node::Chart{node::ChartKind::Line, {{"cpu", Value()}, {"paměť", Value()}}};
    chart.plot.emplace();
    // Both series must exist before the loop indexes them.
    chart.plot->ys.resize(2);
    for (int i = 0; i < 500; ++i) { // two series: 1,000 points
        chart.plot->xs.push_back(std::to_string(i));
        chart.plot->ys[0].push_back(50 + 40 * std::sin(i / 20.0));
        // Every fiftieth point is empty, ten gaps in all, yet still pushed so that ys[1] stays as
        // long as xs.
        chart.plot->ys[1].push_back(i % 50 == 0 ? std::nullopt : std::optional<double>(i / 10.0));
    }
    // One counter runs through all levels, which keeps their ids distinct.
    int next = 0;
    screen.root = shown("root", node::Stack{},
                        {shown("title", node::Heading{"Přehled", 1, std::nullopt}),
                         net::Shown{std::move(chart)}, shown("table", std::move(table)),
                         nested(6, next)});
    screen.facts["metric:cpu/5m"] = {Value(0.93), "", core_views::show::Tone::Attention};
    return screen;
}

// The card is built once, before the window opens. Host keeps a plain pointer to the Page, so a
// Page must stay where it was made while its window can draw.
struct Page : sevo_app_testing::HeadlessWindow {
    net::Screen screen = big_card();
    Page() {
        w.emplace(t.open_window<Host>({1340, 880}, [this](gui::Window&, gui::Context<Host>&) {
            return Host{this};
        }));
        drain();
    }
    struct Host {
        Page* page;
        gui::AnyElement render(gui::Window&, gui::Context<Host>& cx) {
            return gui::div()
                .id("page")
                .size_full()
                .overflow_y_scroll()
                .font_family(".SystemUIFont")
                .child(gui::div().w(720).child(
                    page->entity.update(cx.app, [&](Sevo& s, gui::Context<Sevo>& scx) {
                        // Runs at each render, so a frame's cost includes building the card's
                        // elements from the unchanged screen.
                        return sevo_app::views::render_card(s, page->screen, "m1", scx);
                    })));
        }
    };
};

void BM_CardFrame(benchmark::State& state) {
    Page page;
    // The first frame's one-off work stays outside the timed loop.
    page.w->draw();
    for (auto _ : state)
        page.w->draw();
    view_frames::report_parts(state, page.w->window());
}
BENCHMARK(BM_CardFrame)->Unit(benchmark::kMillisecond);

} // namespace
