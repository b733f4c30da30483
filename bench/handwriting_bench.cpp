// One frame of the sign-in view's handwriting on a screen of scale factor 2:
// the six strokes cut at the moment, their triangles and the busy orbit's,
// each turned into the framework's path.
#include "sevo_app/vstup/handwriting.hpp"

#include "gui/scene.hpp"

#include <benchmark/benchmark.h>

namespace {

void handwriting_frame(benchmark::State &state) {
    using namespace sevo_app;
    const float v = vstup::WRITING->end + 1;
    vstup::HandwritingFrame frame{v, true, 1.0f, {0.37f, 0.45f, 0.2f, 1}, {0.11f, 0.11f, 0.11f, 1}};
    vstup::draw_handwriting(frame, 2, [](const views::InkTriangles &, const core_kit::Rgba &) {});
    std::size_t vertices = 0;
    for (auto _ : state) {
        vertices = 0;
        vstup::draw_handwriting(frame, 2,
                                [&](const views::InkTriangles &t, const core_kit::Rgba &) {
                                    gui::Path path = views::ink_path(t, {10, 10});
                                    vertices += path.triangles.size();
                                    benchmark::DoNotOptimize(path);
                                });
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(handwriting_frame)->Unit(benchmark::kMicrosecond);

} // namespace
