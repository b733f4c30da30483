#pragma once
// The plain-text form of a document: one line per paragraph and per table
// row, readable bullets and numbers, "> " before quotes.
#include <string>

namespace scribola_doc {
class Document;
} // namespace scribola_doc

namespace richtext_model::plain {

// The document (left unchanged) as plain text, lines joined by line feeds.
std::string write(const scribola_doc::Document &doc);

} // namespace richtext_model::plain
