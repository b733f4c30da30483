#pragma once
// Tables the engine's table tests start from, and the caret placed in them.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scribola_engine/session.hpp"

namespace table_fixture {

// A table of plain-text cells, `width` points wide.
inline scribola_doc::Table text_table(std::vector<std::vector<std::string>> cells, float width = 300) {
    auto t = scribola_doc::Table::new_(static_cast<std::uint32_t>(cells.size()),
                                       static_cast<std::uint32_t>(cells[0].size()), width);
    for (std::size_t r = 0; r < cells.size(); ++r)
        for (std::size_t c = 0; c < cells[r].size() && c < t.rows[r].cells.size(); ++c)
            t.rows[r].cells[c].blocks = {
                scribola_doc::para_block(scribola_doc::Paragraph::with_text(cells[r][c], {}))};
    return t;
}

// "Before" | the table | "After".
inline scribola_doc::Document with_table(scribola_doc::Table t) {
    auto d = scribola_doc::Document::from_text("Before\nAfter");
    EXPECT_TRUE(d.insert_block(scribola_doc::StoryRef::body(), scribola_doc::Path{1},
                               scribola_doc::Block(std::move(t)))
                    .ok());
    return d;
}

// The caret at the start of cell (row, cell) of the table.
inline void at(scribola_engine::session::Session& s, std::uint32_t row, std::uint32_t cell) {
    s.selection = scribola_engine::session::Selection::caret(
        scribola_doc::Pos{scribola_doc::StoryRef::body(), scribola_doc::Path{1, row, cell, 0}, 0});
}

inline const scribola_doc::Table& table_of(const scribola_engine::session::Session& s,
                                           std::uint32_t block = 1) {
    return *s.document.body[block]->table();
}

// Spans and vertical merges of every row: "1,2R / 1,2C".
inline std::string spans(const scribola_doc::Table& t) {
    std::string out;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        if (r)
            out += " / ";
        for (std::size_t c = 0; c < t.rows[r].cells.size(); ++c) {
            const auto& p = t.rows[r].cells[c].props;
            if (c)
                out += ",";
            out += std::to_string(scribola_doc::table::effective_span(p));
            out += p.vmerge == scribola_doc::props::VMerge::Restart    ? "R"
                   : p.vmerge == scribola_doc::props::VMerge::Continue ? "C"
                                                                       : "";
        }
    }
    return out;
}

} // namespace table_fixture
