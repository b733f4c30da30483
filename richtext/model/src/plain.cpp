/*
 * Writes a document as plain text by exporting it to blocks and giving each paragraph or table row
 * its own entry, with line breaks between them and none at the end. In a table row, tabs part the
 * cells and spaces the paragraphs within a cell. List numbers are counted here while the blocks go
 * by, so the blocks must be taken in order; a table or a paragraph outside a list starts the
 * numbering afresh.
 */
#include "richtext_model/plain.hpp"

#include <array>
#include <cstdint>

#include "richtext_model/export.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_formats/model.hpp"

namespace richtext_model::plain {

namespace {

namespace fm = scribola_formats::model;

// Numbering state for nine list levels. A value of 0 on a started level means that a shallower
// item has come since, so the next item there begins again.
struct Counters {
    std::array<std::uint32_t, 9> value{};
    std::array<bool, 9> started{};
    void reset() {
        value.fill(0);
        started.fill(false);
    }
};

std::string shown_line(const fm::Para &p) {
    std::string s = p.shown_text();
    // A vertical tab stands for a line break within the paragraph.
    for (char &c : s)
        if (c == '\v')
            c = '\n';
    return s;
}

} // namespace

std::string write(const scribola_doc::Document &doc) {
    auto fdoc = export_doc(doc);
    Counters counters;
    std::string out;
    bool first = true;
    auto line = [&](const std::string &s) {
        if (!first)
            out += '\n';
        first = false;
        out += s;
    };
    for (const auto &block : fdoc.blocks) {
        if (const auto *t = block.table()) {
            counters.reset();
            for (const auto &row : t->rows) {
                std::string l;
                bool first_cell = true;
                for (const auto &cell : row) {
                    if (cell.covered)
                        continue;
                    if (!first_cell)
                        l += '\t';
                    first_cell = false;
                    bool first_para = true;
                    for (const auto *p : para_list(cell.blocks)) {
                        if (!first_para)
                            l += ' ';
                        first_para = false;
                        l += p->shown_text();
                    }
                }
                line(l);
            }
            continue;
        }
        const fm::Para &p = *block.para();
        std::string prefix;
        if (!p.list) {
            counters.reset();
        } else {
            // Deeper levels share the last counter, which keeps the index in range, while the
            // indent still follows the real level.
            std::size_t v = std::min<std::size_t>(p.list->level, 8);
            std::string indent(2 * static_cast<std::size_t>(p.list->level), ' ');
            if (!p.list->ordered) {
                // Bullets leave the counters alone, so a numbered list goes on after them.
                prefix = indent + "\xE2\x80\xA2 ";
            } else {
                auto &n = counters.value[v];
                if (counters.started[v] && n != 0) {
                    if (n != UINT32_MAX)
                        ++n;
                } else {
                    // A start of 0 is taken as 1, because 0 marks a level to restart.
                    n = p.list->start == 0 ? 1 : p.list->start;
                    counters.started[v] = true;
                }
                // After items 1, 2 and a nested 1, item 3 clears the nested level, so the next
                // nested item is 1 again when its list starts at 1.
                for (std::size_t d = v + 1; d < 9; ++d)
                    counters.value[d] = 0;
                prefix = indent + std::to_string(n) + ". ";
            }
        }
        std::string l = p.kind == fm::ParaKind::Quote ? "> " : "";
        l += prefix;
        l += shown_line(p);
        line(l);
    }
    return out;
}

} // namespace richtext_model::plain
