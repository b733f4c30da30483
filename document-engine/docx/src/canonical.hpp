#pragma once
// The canonical single-line text of the model's records: the record's name
// with every field in declaration order, variant names for enumerations,
// lists in brackets, quoted strings, numbers in one fixed notation. It is
// written piece by piece into a sink and never built whole; the glossary
// fingerprint folds it into an FNV-1a state.
#include <string>
#include <vector>

#include "scribola_doc/document.hpp"
#include "visitors.hpp"

namespace scribola_docx::canon {

void print(visit::TextSink& out, const std::vector<scribola_doc::BuildingBlock>& list);
void print(visit::TextSink& out, const scribola_doc::Paragraph& p);
void print(visit::TextSink& out, const scribola_doc::CharProps& p);
void print(visit::TextSink& out, const scribola_doc::ParaProps& p);
void print(visit::TextSink& out, const scribola_doc::InlineObject& o);
void print(visit::TextSink& out, float v);
void print(visit::TextSink& out, double v);
void print(visit::TextSink& out, std::string_view text);

// The glossary fingerprint: the FNV-1a hash of the list's canonical text as
// 16 lower-case hexadecimal digits.
std::string glossary_fingerprint(const std::vector<scribola_doc::BuildingBlock>& list);

// Where the reader keeps the fingerprint of the glossary it read.
inline constexpr std::string_view GLOSSARY_READ_KEY = "scribola:glossary.read";

} // namespace scribola_docx::canon
