// The rich-text editor in a headless window: a typed character in a
// 300-paragraph mail body, from the input handler through layout to paint,
// with a warm paragraph cache; the same body's first frame; and what a
// pasted 6000 x 4000 PNG costs the UI thread (its decoding runs on a worker).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "kit/kit.hpp"
#include "large_png.hpp"
#include "richtext/editor.hpp"
#include "richtext/keys.hpp"
#include "gui/headless.hpp"
#include "gui/img.hpp"
#include "gui/view_element.hpp"

namespace {

using richtext::RichText;

struct Host {
    gui::Entity<RichText> editor;
    gui::Div render(gui::Window &, gui::Context<Host> &) {
        return gui::div().size_full().child(gui::view(editor));
    }
};

std::string body_html() {
    std::string html;
    for (int i = 0; i < 300; ++i)
        html += "<p>Odstavec " + std::to_string(i) +
                ": Příliš žluťoučký kůň úpěl ďábelské ódy, <b>tučně</b> a <i>kurzívou</i> "
                "pro delší řádky, které se lámou do několika řádků editoru.</p>";
    return html;
}

struct Bench {
    gui::TestApp t;
    gui::Entity<RichText> editor;
    std::optional<gui::TestWindow> w;

    Bench() {
        kit::init(t.app());
        richtext::keys::bind(t.app());
        editor = t.app().new_entity<RichText>(
            [](gui::Context<RichText> &cx) { return RichText(cx.app); });
        auto ed = editor;
        w.emplace(t.open_window<Host>({900, 700}, [ed](gui::Window &, gui::Context<Host> &) {
            return Host{ed};
        }));
        w->click({450, 5});
    }
    void fill() {
        editor.update(t.app(), [&](RichText &rt, RichText::Cx &cx) {
            rt.spell_check = false;
            rt.max_height = 600;
            rt.insert_html(body_html(), cx);
        });
        t.run_until_parked();
    }
};

// One typed character and the frame that shows it.
void BM_TypedCharacterFrame(benchmark::State &state) {
    Bench b;
    b.fill();
    b.w->keystrokes("ctrl-home");
    for (auto _ : state) {
        b.w->type_text("a"); // the input handler, then the frame it asked for
        b.w->draw();
    }
}
BENCHMARK(BM_TypedCharacterFrame)->Unit(benchmark::kMillisecond);

// The first frame of the body, with an empty cache.
void BM_FirstFrameColdCache(benchmark::State &state) {
    Bench b;
    b.fill();
    for (auto _ : state) {
        b.editor.update(b.t.app(), [](RichText &rt, RichText::Cx &) { rt.layout_cache.clear(); });
        b.w->window().refresh();
        b.w->draw();
    }
}
BENCHMARK(BM_FirstFrameColdCache)->Unit(benchmark::kMillisecond);

// The first frame with nothing cached anywhere: the editor's paragraphs and
// every line the text system shaped are dropped, then the frame is laid
// out and painted into the headless window's surface.
void BM_FirstFramePaintedColdText(benchmark::State &state) {
    Bench b;
    b.fill();
    gui::TextSystem &ts = b.t.app().text_system();
    ts.set_idle_capacity(0);
    for (auto _ : state) {
        state.PauseTiming();
        b.editor.update(b.t.app(), [](RichText &rt, RichText::Cx &) { rt.layout_cache.clear(); });
        ts.finish_frame();
        ts.finish_frame();
        state.ResumeTiming();
        b.w->window().refresh();
        b.w->draw();
        benchmark::DoNotOptimize(b.w->render());
    }
}
BENCHMARK(BM_FirstFramePaintedColdText)->Unit(benchmark::kMillisecond);

// Ctrl+V of a large PNG and the frames until its picture is drawn: the UI
// thread's time only; the decoding is waited for outside the measurement.
void BM_PasteLargePngUiThread(benchmark::State &state) {
    const std::string &png = bench_png::large_png();
    double paste_ms = 0, take_ms = 0;
    for (auto _ : state) {
        Bench b;
        b.t.platform().clipboard = gui::ClipboardItem{"", "", png, "image/png"};
        auto start = std::chrono::steady_clock::now();
        b.w->keystrokes("ctrl-v"); // the paste and its frame
        auto ui_time = std::chrono::steady_clock::now() - start;
        paste_ms += std::chrono::duration<double, std::milli>(ui_time).count();
        // The worker's result arrives as posted work; running it is UI time too.
        for (int i = 0; i < 30000 && !b.t.app().dispatcher()->pending(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto taking = std::chrono::steady_clock::now();
        b.t.run_until_parked(); // the decoded picture taken in and drawn
        ui_time += std::chrono::steady_clock::now() - taking;
        take_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - taking).count();
        bool ready = false;
        b.editor.update(b.t.app(), [&](RichText &rt, RichText::Cx &) {
            for (auto &[name, slot] : rt.pictures)
                ready = ready || (slot.pending && slot.pending->ready());
        });
        if (!ready)
            state.SkipWithError("the picture was not decoded");
        state.SetIterationTime(std::chrono::duration<double>(ui_time).count());
    }
    // Where the UI thread's time went: the paste with its frame, and taking
    // the decoded picture in with the frame that draws it.
    state.counters["paste_ms"] = paste_ms / double(state.iterations());
    state.counters["take_ms"] = take_ms / double(state.iterations());
}
BENCHMARK(BM_PasteLargePngUiThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

namespace {

// The model's share of that paste: the picture put into the document.
void BM_ModelInsertLargePng(benchmark::State &state) {
    const std::string &png = bench_png::large_png();
    std::vector<std::uint8_t> bytes(png.begin(), png.end());
    for (auto _ : state) {
        state.PauseTiming();
        richtext_model::Model model;
        state.ResumeTiming();
        benchmark::DoNotOptimize(model.insert_image(bytes));
    }
}
BENCHMARK(BM_ModelInsertLargePng)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace
