#pragma once
// What the headless view benchmarks share: the parts of the last frame as
// counters, the frame after a wheel step, and the signed-in user of one team
// whose channel 7 the views draw.
#include <benchmark/benchmark.h>

#include "sevo_app/net/pages.hpp"

#include <gui/headless.hpp>
#include <gui/window.hpp>

#include <chrono>
#include <cstdint>
#include <string>

namespace view_frames {

// Message bodies of the sizes a chat holds: a line, markup with a link, a
// quote with a mention, a paragraph that wraps.
inline const char* const kChatBodies[] = {
    "Jdeme na oběd?",
    "Verze *2.4* je venku, změny v `CHANGELOG.md` a na https://example.com/vydani/2-4",
    "> Kdo to převezme?\nVezmu si to _odpoledne_, @Eva pomůže.",
    ("Shrnutí dnešní porady: termín se posouvá o týden, testy poběží přes víkend a v pondělí "
     "projdeme výsledky společně s týmem podpory, který má k vydání ještě několik otázek."),
};

inline void report_parts(benchmark::State& state, const gui::Window& window) {
    const auto& t = window.last_frame_timings();
    auto ms = [](gui::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    state.counters["build_ms"] = ms(t.build);
    state.counters["layout_ms"] = ms(t.layout);
    state.counters["paint_ms"] = ms(t.prepaint + t.paint);
}

// Frames drawn one after another, each asked for by `again` (a change the
// window must draw) and timed by its own build, layout and paint.
template <class Again> void timed_frames(benchmark::State& state, gui::Window& window, Again again) {
    for (auto _ : state) {
        again();
        window.draw();
        const auto& t = window.last_frame_timings();
        state.SetIterationTime(
            std::chrono::duration<double>(t.build + t.layout + t.prepaint + t.paint).count());
    }
    report_parts(state, window);
}

// The same, each frame asked for by notifying the entity.
template <class Entity>
void notified_frames(benchmark::State& state, gui::TestApp& app, Entity& entity, gui::Window& window) {
    timed_frames(state, window, [&] { entity.update(app.app(), [](auto&, auto& cx) { cx.notify(); }); });
}

// The wheel moves the view by 40 pixels and back; the frame it asks for is
// the one measured.
inline void scroll_frames(benchmark::State& state, gui::TestWindow& w) {
    w.draw();
    w.draw();
    float step = 40;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = w.window().frame_count();
        w.scroll({600, 400}, {0, step});
        if (w.window().frame_count() == before)
            w.draw();
        frames += w.window().frame_count() - before;
        step = -step;
    }
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    report_parts(state, w.window());
}

// User 1 in team 1, whose channel 7 has twelve members and six people.
inline sevo_app::net::Me channel_user() {
    sevo_app::net::Me me;
    me.id = 1;
    sevo_app::net::Domain d;
    d.id = 1;
    sevo_app::net::Space space;
    space.id = 7;
    space.kind = "channel";
    space.members = 12;
    d.spaces = {space};
    for (int p = 0; p < 6; ++p)
        d.people.push_back({10 + p, "Člověk " + std::to_string(p)});
    me.domains = {d};
    return me;
}

} // namespace view_frames
