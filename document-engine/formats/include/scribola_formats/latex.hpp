#pragma once
// LaTeX: the writer of article-class sources and the escaping it shares.
//
// Document text is escaped everywhere it is written, so it never becomes a
// command; link targets are escaped for \href and pass the safe-link check.
#include <cstddef>
#include <string>
#include <string_view>

#include "scribola_formats/model.hpp"

namespace scribola_doc {
class Document;
}

namespace scribola_formats::latex {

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

} // namespace scribola_formats::latex
