// Keystrokes through the full command dispatch on a long document, the memory
// that undo history keeps for many small edits, and what undo costs while
// typing: a keystroke that merges into the open typing step, one that opens a
// new step (after a caret move), the bytes such a step holds beyond what it
// shares with the live document, and undoing one step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <malloc.h>
#include <vector>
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

// A long document under review: the long document's 3000 paragraphs, 400
// tracked revisions by four authors and 120 comments, on the built-in styles.
Document reviewed_document() {
    Document d = long_document();
    auto& revisions = d.revisions.mut();
    for (int i = 0; i < 400; ++i) {
        scribola_doc::Revision r;
        r.kind = i % 3 == 0 ? scribola_doc::Revision::Kind::Delete : scribola_doc::Revision::Kind::Insert;
        r.author = "Reviewer ";
        r.author += std::to_string(i % 4);
        r.date = "2024-05-0";
        r.date += std::to_string(1 + i % 9);
        r.date += "T10:00:00Z";
        revisions.push_back(std::move(r));
    }
    auto& comments = d.comments.mut();
    for (std::uint32_t i = 0; i < 120; ++i) {
        scribola_doc::CommentInfo c;
        c.author = "Reviewer " + std::to_string(i % 4);
        c.initials = 'R' + std::to_string(i % 4);
        c.date = std::string("2024-05-02T11:00:00Z");
        comments.emplace(i, std::move(c));
    }
    return d;
}

// The undo step of a changing command as the session takes it, on the
// reviewed document: the document-level records and the block lists shared.
void BM_SnapshotShared(benchmark::State& state) {
    Session s(reviewed_document());
    for (auto _ : state) {
        s.typing_chain = false;
        benchmark::DoNotOptimize(s.checkpoint("Typing"));
    }
}
BENCHMARK(BM_SnapshotShared)->Unit(benchmark::kMicrosecond);

// The same step with the style sheet, numbering, comments, revisions,
// settings and the other document-level records copied whole and a new list
// of handles to the body's blocks, as a snapshot of complete values would be.
Document copied_snapshot(const Document& d) {
    Document snap = d;
    snap.last_section = scribola_doc::SectionProps(*d.last_section);
    snap.styles = scribola_doc::StyleSheet(*d.styles);
    snap.numbering = scribola_doc::Numbering(*d.numbering);
    snap.comments = std::map<std::uint32_t, scribola_doc::CommentInfo>(*d.comments);
    snap.revisions = std::vector<scribola_doc::Revision>(*d.revisions);
    snap.settings = scribola_doc::Settings(*d.settings);
    snap.core = scribola_doc::CoreProps(*d.core);
    snap.footnote_separators = scribola_doc::NoteSeparators(*d.footnote_separators);
    snap.endnote_separators = scribola_doc::NoteSeparators(*d.endnote_separators);
    scribola_doc::Blocks handles;
    for (const auto& b : d.body)
        handles.push_back(b);
    snap.body = std::move(handles);
    return snap;
}

void BM_SnapshotCopied(benchmark::State& state) {
    const Session s(reviewed_document());
    for (auto _ : state)
        benchmark::DoNotOptimize(copied_snapshot(s.document));
}
BENCHMARK(BM_SnapshotCopied)->Unit(benchmark::kMicrosecond);

// What 500 undo steps hold on the reviewed document, in heap bytes: the
// session's own steps, and as many snapshots of complete records.
std::size_t heap_in_use() {
    return mallinfo2().uordblks;
}

void BM_HistoryOf500Steps(benchmark::State& state) {
    for (auto _ : state) {
        Session s(reviewed_document());
        const std::size_t before = heap_in_use();
        for (int i = 0; i < 500; ++i) {
            s.typing_chain = false;
            (void)s.checkpoint("Typing");
        }
        state.counters["shared_bytes"] = static_cast<double>(heap_in_use() - before);
        std::vector<Document> copies;
        copies.reserve(500);
        const std::size_t before_copies = heap_in_use();
        for (int i = 0; i < 500; ++i)
            copies.push_back(copied_snapshot(s.document));
        state.counters["copied_bytes"] = static_cast<double>(heap_in_use() - before_copies);
    }
}
BENCHMARK(BM_HistoryOf500Steps)->Unit(benchmark::kMillisecond)->Iterations(1);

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
