// Typing one character at the end of a 300-paragraph formatted body: through
// the rich-text model (`Model::type_text`, with its autoformat checks) and
// straight through the session's "text.insert", on models loaded with the
// same document in the same run. Goal: the model within 1.3x of the session.
// Each character is timed alone; every 200 characters the typed text is
// undone outside the timed part, so both sides always type into the same
// paragraph lengths.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "richtext_model/model.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_formats/model.hpp"
#include "jsonkit/value.hpp"

namespace {

namespace fm = scribola_formats::model;
using richtext_model::Model;

scribola_doc::Document formatted_body() {
    fm::FDoc d;
    for (int i = 0; i < 300; ++i) {
        fm::Para p;
        fm::Fmt plain, strong, link, mono;
        strong.bold = true;
        strong.color = fm::Rgb{160, 20, 20};
        link.link = "https://example.org/item/" + std::to_string(i);
        mono.font = "Courier New";
        p.push_text("Paragraph " + std::to_string(i) + " of a long message with ", plain);
        p.push_text("bold words", strong);
        p.push_text(", a ", plain);
        p.push_text("link", link);
        p.push_text(" and some code() in it.", mono);
        if (i % 10 == 3)
            p.list = fm::ListInfo{1, 0, i % 20 == 3};
        if (i % 50 == 7)
            p.kind = fm::ParaKind::Quote;
        d.blocks.emplace_back(std::move(p));
    }
    fm::SectionProps section;
    section.page_w = 612;
    section.page_h = 792;
    return fm::to_doc_in(d, section);
}

Model loaded() {
    Model m;
    m.load(formatted_body());
    return m;
}

// A model whose caret stands at the end of the body, ready to type.
struct Typist {
    Model m = loaded();
    scribola_engine::session::Selection start = m.session().selection;
    int typed = 0;

    void reset_every_200() {
        if (++typed % 200 != 0)
            return;
        auto &s = m.session();
        while (!s.undo_stack.empty())
            s.undo();
        m.set_selection(start.anchor, start.focus);
    }
};

const jsonkit::Value &one_char() {
    static const jsonkit::Value v(jsonkit::Object{{"text", jsonkit::Value("x")}});
    return v;
}

template <class F> double timed(F &&f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ModelTypeText(benchmark::State &state) {
    Typist t;
    for (auto _ : state) {
        state.SetIterationTime(timed([&] { benchmark::DoNotOptimize(t.m.type_text("x")); }));
        t.reset_every_200();
    }
}
BENCHMARK(BM_ModelTypeText)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SessionTextInsert(benchmark::State &state) {
    Typist t;
    for (auto _ : state) {
        state.SetIterationTime(
            timed([&] { benchmark::DoNotOptimize(t.m.session().run("text.insert", one_char())); }));
        t.reset_every_200();
    }
}
BENCHMARK(BM_SessionTextInsert)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Both, interleaved, so that the ratio sees the same machine state: the
// iteration time is the model's, "ratio" is model time over session time.
void BM_TypeTextOverSession(benchmark::State &state) {
    Typist model, session;
    double model_total = 0, session_total = 0;
    for (auto _ : state) {
        const double a = timed([&] { benchmark::DoNotOptimize(model.m.type_text("x")); });
        const double b = timed(
            [&] { benchmark::DoNotOptimize(session.m.session().run("text.insert", one_char())); });
        model_total += a;
        session_total += b;
        state.SetIterationTime(a);
        model.reset_every_200();
        session.reset_every_200();
    }
    state.counters["ratio"] = session_total > 0 ? model_total / session_total : 0;
}
BENCHMARK(BM_TypeTextOverSession)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
