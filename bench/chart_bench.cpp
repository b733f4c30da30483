// A chart card's plot painted headless, against gnuplot's `pngcairo` drawing
// the same data at the same size in the same run: a line chart of 10 series
// of 1,000 points, and a bar chart of 3 series over 200 categories. Ours is
// a whole frame of the card in a 760 × 260 window (build, layout, paint)
// and the rasterised pixels; the other program is timed as a whole process
// reading its data file and writing its PNG, the only way to ask it.
#include <benchmark/benchmark.h>

#include "child_process.hpp"
#include "scratch_dir.hpp"

#include "sevo_app/ui/chat/card_nodes.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>
#include <gui/window.hpp>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using core_views::node::ChartKind;

constexpr int kWidth = 760, kHeight = 260;

struct Chart {
    ChartKind kind;
    std::vector<std::string> labels;
    core_views::show::Plot plot;
};

Chart chart(bool lines) {
    Chart c;
    c.kind = lines ? ChartKind::Line : ChartKind::Bar;
    const int series = lines ? 10 : 3, points = lines ? 1000 : 200;
    c.plot.ys.resize(std::size_t(series));
    for (int i = 0; i < points; ++i)
        c.plot.xs.push_back(std::to_string(i));
    for (int s = 0; s < series; ++s) {
        c.labels.push_back("řada " + std::to_string(s + 1));
        for (int i = 0; i < points; ++i)
            c.plot.ys[std::size_t(s)].push_back(50 + 10 * s + 30 * std::sin(i / 25.0 + s));
    }
    return c;
}

struct Sheet {
    const Chart* chart;
    gui::AnyElement render(gui::Window&, gui::Context<Sheet>&) {
        return gui::div().size_full().bg(gui::rgb(0xFFFFFF)).p(10).child(
            sevo_app::views::chart_card(chart->kind, chart->labels, chart->plot));
    }
};

void ours(benchmark::State& state, bool lines) {
    const Chart c = chart(lines);
    gui::TestApp t;
    kit::init(t.app());
    gui::TestWindow w = t.open_window<Sheet>(
        {kWidth, kHeight}, [&](gui::Window&, gui::Context<Sheet>&) { return Sheet{&c}; });
    std::size_t pixels = 0;
    for (auto _ : state) {
        w.window().refresh();
        w.draw();
        const gui::RenderedImage image = w.render();
        pixels = image.pixels.size();
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.counters["pixels"] = double(pixels);
}

// The data as columns (one row a category) and the script that plots it.
fs::path gnuplot_script(const ScratchDir& dir, bool lines) {
    const Chart c = chart(lines);
    const fs::path data = dir.dir / (lines ? "lines.dat" : "bars.dat");
    std::ofstream out(data);
    for (std::size_t i = 0; i < c.plot.xs.size(); ++i) {
        out << c.plot.xs[i];
        for (const auto& s : c.plot.ys)
            out << ' ' << *s[i];
        out << '\n';
    }
    const fs::path script = dir.dir / (lines ? "lines.gp" : "bars.gp");
    std::ofstream gp(script);
    gp << "set terminal pngcairo size " << kWidth << "," << kHeight << "\n"
       << "set output '" << (dir.dir / "out.png").string() << "'\n";
    if (!lines)
        gp << "set style data histograms\nset style fill solid\n";
    gp << "plot ";
    for (std::size_t s = 0; s < c.plot.ys.size(); ++s)
        gp << (s ? ", " : "") << "'" << data.string() << "' using "
           << (lines ? "1:" + std::to_string(s + 2) + " with lines"
                     : std::to_string(s + 2) + " title '" + c.labels[s] + "'");
    gp << "\n";
    return script;
}

void gnuplot(benchmark::State& state, bool lines) {
    ScratchDir dir("sevo-chart-bench");
    const fs::path script = gnuplot_script(dir, lines);
    for (auto _ : state) {
        const auto ran = bench_child::run({"gnuplot", script.string()});
        if (!ran.ok || !fs::exists(dir.dir / "out.png")) {
            state.SkipWithError("gnuplot did not run (scripts/setup installs gnuplot-nox)");
            return;
        }
        state.SetIterationTime(ran.seconds);
    }
}

BENCHMARK_CAPTURE(ours, lines_10x1000, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(gnuplot, lines_10x1000, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(ours, bars_3x200, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(gnuplot, bars_3x200, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
