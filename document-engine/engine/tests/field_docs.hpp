#pragma once
// Small documents for the caption, field and table-of-contents tests.
#include <string>
#include <vector>

#include "scribola_doc/document.hpp"

namespace field_docs {

// A paragraph of plain text in the style (none when empty).
inline scribola_doc::Paragraph styled(const std::string& text, const std::string& style) {
    scribola_doc::Paragraph p = scribola_doc::Paragraph::with_text(text, {});
    if (!style.empty()) p.props.style = style;
    return p;
}

// A new document whose body is these paragraphs.
inline scribola_doc::Document doc_of(std::vector<scribola_doc::Paragraph> paras) {
    scribola_doc::Document d = scribola_doc::Document::new_();
    d.body = {};
    for (auto& p : paras) d.body.insert(d.body.size(), scribola_doc::para_block(std::move(p)));
    return d;
}

} // namespace field_docs
