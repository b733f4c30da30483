// The table commands on a long document: 1,000 commands that insert, delete,
// merge, split and format rows, columns and cells of the tables of a
// 300-page document, each with its undo snapshot and change detection.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "command_times.hpp"
#include "long_document.hpp"
#include "scribola_engine/session.hpp"

using scribola_doc::Document;
using scribola_engine::session::Session;

namespace {

// The long document with a 4×4 table of short texts after every 30th paragraph.
Document tables_long_document() {
    Document d = long_document();
    // Tables go in from the back, because an insertion shifts only the blocks behind it and the
    // smaller indexes still to come stay right. The steps from 2970 down to 30 give 99 tables, and
    // the unsigned index ends exactly at 0.
    for (std::uint32_t i = 2970; i > 0; i -= 30) {
        auto t = scribola_doc::Table::new_(4, 4, 400);
        for (auto& row : t.rows)
            for (auto& cell : row.cells)
                cell.blocks = {scribola_doc::para_block(
                    scribola_doc::Paragraph::with_text("cell text", {}))};
        (void)d.insert_block(scribola_doc::StoryRef::body(), scribola_doc::Path{i},
                             scribola_doc::Block(std::move(t)));
    }
    return d;
}

// The path runs from the table's block index through row and cell to the first block in the cell:
// table 30, row 1, cell 0 gives 30, 1, 0, 0, with the offset at the start of the text.
jsonkit::Value cell_at(std::uint32_t table, std::uint32_t row, std::uint32_t cell) {
    jsonkit::Array path;
    for (std::uint32_t i : {table, row, cell, 0u})
        path.push_back(jsonkit::Value(i));
    return obj({{"path", jsonkit::Value(std::move(path))}, {"off", jsonkit::Value(0)}});
}

// The caret command takes its position under "pos", while the range selection takes bare positions
// as anchor and focus.
jsonkit::Value cell_pos(std::uint32_t table, std::uint32_t row, std::uint32_t cell) {
    return obj({{"pos", cell_at(table, row, cell)}});
}

struct TableStep {
    std::string id;
    jsonkit::Value args;
    // False marks a step that only places the caret or selection; it runs, but its time stays out
    // of the percentiles.
    bool timed = true;
};

// The whole script is made up front from the untouched document, so its table indexes and cells
// don't follow what earlier commands change. The document must hold at least one table, or the
// modulo in the loop divides by zero.
std::vector<TableStep> table_script(const Document& d) {
    std::vector<std::uint32_t> tables;
    for (std::uint32_t i = 0; i < d.body.size(); ++i)
        if (d.body[i]->table())
            tables.push_back(i);
    std::vector<TableStep> out;
    const jsonkit::Value none(jsonkit::Object{});
    ScriptRandom rnd{4242u};
    auto next = [&] { return rnd.next(); };
    std::size_t timed = 0;
    // Only table commands and undos count towards the 1,000. A merge adds three steps but counts
    // once, so the list is longer than 1,000.
    while (timed < 1000) {
        const std::uint32_t table = tables[next() % tables.size()];
        // Row and cell stay at 0 or 1, which leaves room for the merge to reach one further: at
        // most index 2 in a fresh 4×4 table.
        const std::uint32_t row = next() % 2, cell = next() % 2;
        out.push_back({"caret.set", cell_pos(table, row, cell), false});
        switch (next() % 14) {
        case 0: out.push_back({"table.insertRowBelow", none}); break;
        case 1: out.push_back({"table.insertColumnRight", none}); break;
        case 2: out.push_back({"table.deleteRow", none}); break;
        case 3: out.push_back({"table.deleteColumn", none}); break;
        case 4:
            // The merge needs a range, so a selection follows the caret step. From row 1, cell 0
            // it spans rows 1 to 2 and cells 0 to 1.
            out.push_back({"select.range",
                           obj({{"anchor", cell_at(table, row, cell)},
                                 {"focus", cell_at(table, row + 1, cell + 1)}}),
                           false});
            out.push_back({"table.merge", none});
            break;
        case 5: out.push_back({"table.split", obj({{"columns", jsonkit::Value(2)}})}); break;
        case 6: out.push_back({"table.style", obj({{"style", jsonkit::Value("Table Grid")}})}); break;
        case 7: out.push_back({"table.look", obj({{"bandedRows", jsonkit::Value(false)}})}); break;
        case 8: out.push_back({"table.borders", obj({{"kind", jsonkit::Value("outside")}})}); break;
        case 9: out.push_back({"table.shading", obj({{"color", jsonkit::Value("D9E2F3")}})}); break;
        case 10: out.push_back({"table.cellAlign", obj({{"value", jsonkit::Value("center")}})}); break;
        case 11: out.push_back({"table.properties", obj({{"rowHeight", jsonkit::Value(20)}})}); break;
        case 12: out.push_back({"table.split", obj({{"rows", jsonkit::Value(2)}})}); break;
        // Reached only by the value 13, so about one command in fourteen is an undo.
        default: out.push_back({"edit.undo", none}); break;
        }
        ++timed;
    }
    return out;
}

void BM_TableScript1000(benchmark::State& state) {
    const Document doc = tables_long_document();
    const auto steps = table_script(doc);
    std::vector<double> all;
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass opens a new session on the same constant document while the timer is paused,
        // so edits don't carry over and the setup isn't measured.
        Session s(doc);
        state.ResumeTiming();
        for (const auto& st : steps) {
            const double us = command_micros([&] { return s.run(st.id, st.args); });
            if (st.timed)
                all.push_back(us);
        }
    }
    // The percentiles cover the samples of all passes together: three passes of 1,000 timed
    // commands give 3,000 values.
    state.counters["median_us"] = percentile(all, 0.5);
    state.counters["p90_us"] = percentile(all, 0.9);
    state.counters["p99_us"] = percentile(all, 0.99);
}
BENCHMARK(BM_TableScript1000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
