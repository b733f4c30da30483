#pragma once
// LaTeX: a reader of sources into the side-format model and a writer of
// article-class sources.
//
// The reader is no TeX engine: it expands no macro, reads no other file and
// keeps its nesting and input within fixed caps. The writer escapes document
// text everywhere, so it never becomes a command; link targets are escaped
// for \href and pass the safe-link check.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_formats/model.hpp"

namespace scribola_doc {
class Document;
}

namespace scribola_formats::latex {

// LaTeX text as the side-format model. Never fails.
model::FDoc parse(std::string_view text);
// A file's bytes (the first 32 MiB) as a new document with the default page.
scribola_doc::Document import(std::string_view bytes);
// The source of one formula (without its delimiters) in the linear format.
std::string latex_to_linear(std::string_view source);

std::string export_(const scribola_doc::Document &doc);
std::string export_flow(const model::FDoc &doc);

// Text escaped for LaTeX running text.
std::string escape_text(std::string_view text);
// Text escaped for the target argument of \href, \hyperlink and \hypertarget.
std::string escape_url(std::string_view text);
// An equation in the linear format as LaTeX math (without delimiters).
std::string linear_to_latex(std::string_view linear, std::size_t depth);
// The text without the characters that would break math mode.
std::string math_plain(std::string_view text);

// The \hypersetup entries of (key, value) pairs: "key={value}" for each
// value that is not blank once trimmed, escaped as running text, in order.
std::vector<std::string> pdf_meta_entries(const std::vector<std::pair<std::string, std::string>> &pairs);

// A \fontsize argument in points: the length conversion's value when it read
// one, else the trimmed argument as a bare decimal number of points.
std::optional<float> size_or_number(std::optional<float> length, std::string_view argument);

} // namespace scribola_formats::latex
