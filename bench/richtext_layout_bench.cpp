// The editor's layout of a 300-paragraph mail body: the first layout with
// nothing cached (the editor's paragraph cache empty and the text system's
// shaped lines dropped) and the relayout after one typed character, when
// every other paragraph comes from the cache. Goals for a whole frame,
// layout to paint: under 60 ms cold and under 8 ms warm; these measure the
// layout alone. A long pasted paragraph shows how breaking grows with length.
#include <benchmark/benchmark.h>

#include <string>

#include "jsonkit/value.hpp"
#include "richtext/layout.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_formats/model.hpp"
#include "gui/text.hpp"

namespace {

namespace fm = scribola_formats::model;
namespace rl = richtext::layout;

scribola_doc::Document mail_body() {
    fm::FDoc d;
    for (int i = 0; i < 300; ++i) {
        fm::Para p;
        fm::Fmt plain, strong, link, code;
        strong.bold = true;
        link.link = "https://example.org/thread/" + std::to_string(i);
        code.font = "Courier New";
        p.push_text("Odstavec " + std::to_string(i) +
                        " dlouhé odpovědi s několika slovy, které se zalomí do více řádků, ",
                    plain);
        p.push_text("tučně zvýrazněná část", strong);
        p.push_text(" a ", plain);
        p.push_text("odkaz", link);
        p.push_text(" s kouskem ", plain);
        p.push_text("kódu()", code);
        p.push_text(" na konci věty.", plain);
        if (i % 9 == 0)
            p.list = fm::ListInfo{1, static_cast<std::uint8_t>(i % 2), i % 2 == 0};
        if (i % 50 == 25)
            p.kind = fm::ParaKind::Heading, p.level = 2;
        d.blocks.emplace_back(std::move(p));
    }
    return fm::to_doc_in(d, {});
}

rl::Look look() {
    rl::Look l;
    l.text = gui::rgb(0x1D1C1D);
    l.muted = gui::rgb(0x616061);
    l.link = gui::rgb(0x1264A3);
    l.code_background = gui::rgb(0xF4F4F3);
    l.mention_background = gui::rgb(0xEDF2E1);
    l.spelling = gui::rgb(0xA44B35);
    l.mono_family = "DejaVu Sans Mono";
    l.ui_family.family = "DejaVu Sans";
    l.base_size = 15;
    return l;
}

constexpr float WIDTH = 640;

// Drops every shaped line the text system keeps between frames.
void forget_shaping(gui::TextSystem &ts) {
    ts.finish_frame();
    ts.finish_frame();
}

// Lays the document out again and again with nothing cached.
void cold_layouts(benchmark::State &state, const scribola_doc::Document &doc) {
    gui::TextSystem ts;
    rl::Spelling spelling;
    for (auto _ : state) {
        state.PauseTiming();
        forget_shaping(ts);
        state.ResumeTiming();
        auto r = rl::layout_document(doc, WIDTH, look(), {}, spelling, {}, ts);
        benchmark::DoNotOptimize(r.height);
    }
    state.counters["shaped_per_pass"] =
        double(ts.stats().shaped) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void BM_FirstLayout(benchmark::State &state) {
    cold_layouts(state, mail_body());
}
BENCHMARK(BM_FirstLayout)->Unit(benchmark::kMillisecond);

void BM_RelayoutAfterTyping(benchmark::State &state) {
    scribola_engine::Session s(mail_body());
    gui::TextSystem ts;
    rl::Spelling spelling;
    auto r = rl::layout_document(s.document, WIDTH, look(), {}, spelling, {}, ts);
    ts.finish_frame();
    auto caret = scribola_doc::Pos::body(150, 10);
    for (auto _ : state) {
        state.PauseTiming();
        s.selection = scribola_engine::session::Selection::caret(caret);
        if (!s.run("text.insert", jsonkit::Value(jsonkit::Object{{"text", "x"}})).ok())
            state.SkipWithError("typing failed");
        caret.off += 1;
        state.ResumeTiming();
        r = rl::layout_document(s.document, WIDTH, look(), {}, spelling, std::move(r.cache), ts);
        ts.finish_frame();
        benchmark::DoNotOptimize(r.height);
    }
}
BENCHMARK(BM_RelayoutAfterTyping)->Unit(benchmark::kMillisecond);

// One pasted paragraph of about 30,000 characters without a line break:
// breaking it measures words in one long shaped segment.
void BM_LongParagraph(benchmark::State &state) {
    fm::FDoc d;
    fm::Para p;
    std::string text;
    for (int i = 0; text.size() < 30000; ++i)
        text += "slovo" + std::to_string(i) + " ";
    p.push_text(text, {});
    d.blocks.emplace_back(std::move(p));
    cold_layouts(state, fm::to_doc_in(d, {}));
}
BENCHMARK(BM_LongParagraph)->Unit(benchmark::kMillisecond);

} // namespace
