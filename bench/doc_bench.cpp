// The document model's value semantics: undo snapshots, typing after a
// snapshot, and range deletion across paragraphs and tables.
#include <benchmark/benchmark.h>

#include "scribola_doc/document.hpp"

using namespace scribola_doc;

namespace {

Table small_table() {
    Table t = Table::new_(3, 3, 468);
    for (auto &r : t.rows)
        for (auto &c : r.cells)
            c.blocks = {para_block(Paragraph::with_text("cell text", {}))};
    return t;
}

// `paras` paragraphs of ordinary text with `tables` tables spread among them.
Document make_doc(std::size_t paras, std::size_t tables) {
    Document d = Document::new_();
    d.body.clear();
    std::size_t every = tables ? paras / tables : paras + 1;
    std::string text(300, 'x');
    for (std::size_t i = 0; i < paras; ++i) {
        d.body.push_back(para_block(Paragraph::with_text(text, {})));
        if (tables && i % every == every - 1)
            d.body.push_back(table_block(small_table()));
    }
    d.body.push_back(para_block(Paragraph()));
    return d;
}

// The body index of the n-th top-level paragraph.
std::uint32_t para_index(const Document &d, std::size_t n) {
    for (std::uint32_t i = 0; i < d.body.size(); ++i)
        if (d.body[i]->is_para() && n-- == 0)
            return i;
    return 0;
}

void BM_CloneSnapshot(benchmark::State &state) {
    Document d = make_doc(10000, 200);
    for (auto _ : state) {
        Document snap = d;
        benchmark::DoNotOptimize(snap.body.size());
    }
    state.counters["blocks"] = static_cast<double>(d.body.size());
}
BENCHMARK(BM_CloneSnapshot)->Unit(benchmark::kMicrosecond);

void BM_TypeAfterSnapshot(benchmark::State &state) {
    Document d = make_doc(10000, 200);
    Pos at = Pos::body(para_index(d, 5000), 150);
    for (auto _ : state) {
        Document snap = d; // the undo snapshot that precedes the edit
        auto r = d.insert_text(at, "a", {});
        benchmark::DoNotOptimize(r.ok());
        state.PauseTiming();
        d = std::move(snap); // undo, so every round starts alike
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TypeAfterSnapshot)->Unit(benchmark::kMicrosecond);

void BM_DeleteRange1000(benchmark::State &state) {
    Document base = make_doc(10000, 200);
    std::uint32_t from = para_index(base, 4000), to = para_index(base, 5000);
    for (auto _ : state) {
        state.PauseTiming();
        Document d = base;
        state.ResumeTiming();
        auto r = d.delete_range(Pos::body(from, 10), Pos::body(to, 10));
        benchmark::DoNotOptimize(r.ok());
        state.PauseTiming();
        d = Document(); // release outside the measurement
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteRange1000)->Unit(benchmark::kMillisecond);

} // namespace
