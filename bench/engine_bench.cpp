// Keystrokes through the full command dispatch on a long document, the memory
// that undo history keeps for many small edits, and what undo costs while
// typing: a keystroke that merges into the open typing step, one that opens a
// new step (after a caret move), the bytes such a step holds beyond what it
// shares with the live document, and undoing one step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "long_document.hpp"
#include "scribola_engine/session.hpp"

using scribola_doc::Document;
using scribola_doc::Pos;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

namespace {

void BM_TypeKeystroke(benchmark::State& state) {
    Session s(long_document());
    s.selection = Selection::caret(Pos::body(1500, 10));
    // Words of five letters and a space, as typed.
    const jsonkit::Value keys[] = {
        jsonkit::Value(jsonkit::Object{{"text", "w"}}), jsonkit::Value(jsonkit::Object{{"text", "o"}}),
        jsonkit::Value(jsonkit::Object{{"text", "r"}}), jsonkit::Value(jsonkit::Object{{"text", "d"}}),
        jsonkit::Value(jsonkit::Object{{"text", "s"}}), jsonkit::Value(jsonkit::Object{{"text", " "}})};
    std::size_t k = 0;
    for (auto _ : state) {
        auto r = s.run("text.insert", keys[k]);
        k = (k + 1) % 6;
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TypeKeystroke);

// 500 separate steps and 500 redos: each step shares every untouched block, so
// the history grows with the edited paragraphs, not with the document.
void BM_UndoRedo500(benchmark::State& state) {
    Session s(long_document());
    const jsonkit::Value args(jsonkit::Object{{"text", "x"}});
    const jsonkit::Value none(jsonkit::Object{});
    for (auto _ : state) {
        for (int i = 0; i < 500; ++i) {
            s.selection = Selection::caret(Pos::body(static_cast<std::uint32_t>(i * 6), 0));
            (void)s.run("caret.set", jsonkit::Value(jsonkit::Object{
                                         {"pos", jsonkit::Value(jsonkit::Object{{"block", i * 6}})}}));
            (void)s.run("text.insert", args);
        }
        std::size_t shared = 0;
        // Read through const access: a writable index would unshare the chunk.
        for (const auto& step : s.undo_stack) {
            const scribola_doc::Blocks& held = step->document.body;
            const scribola_doc::Blocks& live = s.document.body;
            for (std::size_t b = 0; b < held.size(); ++b)
                shared += held[b].same(live[b]);
        }
        state.counters["shared_blocks_per_step"] =
            static_cast<double>(shared) / static_cast<double>(s.undo_stack.size());
        for (int i = 0; i < 500; ++i)
            (void)s.run("edit.undo", none);
        for (int i = 0; i < 500; ++i)
            (void)s.run("edit.redo", none);
        s.reset_history();
    }
}
BENCHMARK(BM_UndoRedo500)->Unit(benchmark::kMillisecond)->Iterations(2);

const jsonkit::Value& key() {
    static const jsonkit::Value k(jsonkit::Object{{"text", "x"}});
    return k;
}

// What a caret command leaves: the caret elsewhere and the typing step closed.
void move_caret(Session& s, std::uint32_t n) {
    s.selection = Selection::caret(Pos::body(n * 7 % 3000, 10));
    s.typing_chain = false;
}

std::size_t block_bytes(const scribola_doc::Block& b) {
    std::size_t n = sizeof(scribola_doc::Block);
    if (const auto* p = b.para())
        n += p->text.capacity() + p->runs.capacity() * sizeof(p->runs[0]) +
             p->objects.capacity() * sizeof(p->objects[0]);
    else
        n += 4096; // tables do not occur here
    return n;
}

// The bytes a step's snapshot holds that the live document does not share:
// the document record itself, its chunk index, every block (and the chunk of
// 64 handles around it) that the live document no longer shares, and each
// document-level record it no longer shares.
struct Held {
    std::size_t bytes = 0, blocks = 0, records = 0;
};
Held held_beyond_shared(const Document& step, const Document& live) {
    Held h;
    const std::size_t chunk = scribola_doc::Blocks::CHUNK;
    const std::size_t n = step.body.size();
    h.bytes = sizeof(Document) + (n / chunk + 1) * sizeof(std::shared_ptr<int>);
    if (!step.body.shares_starts(live.body))
        h.bytes += (n / chunk + 1) * sizeof(std::size_t);
    for (std::size_t c = 0; c < n; c += chunk) {
        bool chunk_differs = false;
        for (std::size_t i = c; i < std::min(n, c + chunk); ++i) {
            if (i < live.body.size() && step.body[i].same(live.body[i]))
                continue;
            chunk_differs = true;
            ++h.blocks;
            h.bytes += block_bytes(*step.body[i]);
        }
        if (chunk_differs)
            h.bytes += chunk * sizeof(scribola_doc::BlockRef);
    }
    const auto record = [&](bool shared, std::size_t size) {
        if (!shared) {
            ++h.records;
            h.bytes += size;
        }
    };
    record(step.styles.shares(live.styles),
           step.styles->styles.size() * sizeof(scribola_doc::styles::Style));
    record(step.numbering.shares(live.numbering), sizeof(scribola_doc::Numbering));
    record(step.settings.shares(live.settings), sizeof(scribola_doc::Settings));
    record(step.comments.shares(live.comments), step.comments->size() * 96);
    record(step.revisions.shares(live.revisions),
           step.revisions->size() * sizeof(scribola_doc::Revision));
    record(step.last_section.shares(live.last_section), sizeof(scribola_doc::SectionProps));
    record(step.core.shares(live.core), sizeof(scribola_doc::CoreProps));
    record(step.footnote_separators.shares(live.footnote_separators),
           sizeof(scribola_doc::NoteSeparators));
    record(step.endnote_separators.shares(live.endnote_separators),
           sizeof(scribola_doc::NoteSeparators));
    return h;
}

void report_step(benchmark::State& state, const Session& s) {
    const Held h = held_beyond_shared(s.undo_stack.back()->document, s.document);
    state.counters["step_bytes"] = static_cast<double>(h.bytes);
    state.counters["step_blocks"] = static_cast<double>(h.blocks);
    state.counters["step_records"] = static_cast<double>(h.records);
}

// Words of five letters and a space, as typed: one endless word would measure
// finding the typed word's bounds, not the keystroke.
void BM_KeystrokeMergedIntoStep(benchmark::State& state) {
    Session s(long_document());
    move_caret(s, 1);
    const jsonkit::Value keys[] = {key(), key(), key(), key(), key(),
                                jsonkit::Value(jsonkit::Object{{"text", " "}})};
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.run("text.insert", keys[k]));
        k = (k + 1) % 6;
    }
    report_step(state, s);
}
BENCHMARK(BM_KeystrokeMergedIntoStep)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeOpeningStep(benchmark::State& state) {
    Session s(long_document());
    std::uint32_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        move_caret(s, ++n);
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.run("text.insert", key()));
    }
    report_step(state, s);
    state.counters["steps"] = static_cast<double>(s.undo_stack.size());
}
BENCHMARK(BM_KeystrokeOpeningStep)->Unit(benchmark::kMicrosecond);

// The undo step alone: the snapshot of the document, selection and typing state.
void BM_TakeUndoStep(benchmark::State& state) {
    Session s(long_document());
    for (auto _ : state) {
        s.typing_chain = false;
        benchmark::DoNotOptimize(s.checkpoint("Typing"));
    }
}
BENCHMARK(BM_TakeUndoStep)->Unit(benchmark::kMicrosecond);

void BM_UndoOneStep(benchmark::State& state) {
    Session s(long_document());
    const jsonkit::Value none(jsonkit::Object{});
    for (std::uint32_t i = 0; i < 100; ++i) {
        move_caret(s, i);
        (void)s.run("text.insert", key());
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.run("edit.undo", none));
        state.PauseTiming();
        (void)s.run("edit.redo", none);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoOneStep)->Unit(benchmark::kMicrosecond);

} // namespace
