#pragma once
// The plain texts of a document's body paragraphs, for the reader tests.
#include <string>
#include <vector>

#include "scribola_doc/document.hpp"

namespace docx_tests {

// Each paragraph's text; a table gives its cells' paragraphs run together.
inline std::vector<std::string> body_texts(const scribola_doc::Document& d) {
    std::vector<std::string> out;
    for (const auto& b : d.body) {
        if (const auto* p = b->para()) {
            out.push_back(p->plain_text());
        } else if (const auto* t = b->table()) {
            std::string cells;
            for (const auto& row : t->rows)
                for (const auto& cell : row.cells)
                    for (const auto& inner : cell.blocks)
                        if (const auto* p = inner->para())
                            cells += p->plain_text();
            out.push_back(cells);
        }
    }
    return out;
}

} // namespace docx_tests
