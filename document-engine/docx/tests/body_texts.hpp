#pragma once
// The plain texts of a document's body paragraphs, for the reader tests.
#include <string>
#include <vector>

#include "scribola_doc/document.hpp"

namespace docx_tests {

inline std::vector<std::string> body_texts(const scribola_doc::Document& d) {
    std::vector<std::string> out;
    for (const auto& b : d.body)
        if (const auto* p = b->para())
            out.push_back(p->plain_text());
    return out;
}

} // namespace docx_tests
