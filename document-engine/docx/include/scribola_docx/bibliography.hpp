#pragma once
// Citation sources as Word keeps them (a "b:Sources" list of "b:Source"
// works), in a document's custom XML or in a sources file.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/document.hpp"
#include "scribola_docx/error.hpp"
#include "scribola_docx/xml.hpp"

namespace scribola_docx::bibliography {

inline constexpr std::size_t MAX_SOURCES = 10'000;

struct SourceList {
    std::vector<scribola_doc::Source> sources;
    std::optional<std::string> style;
};

// Sources already taken: by tag, and by (title, first name list) for the
// untagged ones.
struct SeenSources {
    std::set<std::string> tags;
    std::set<std::pair<std::string, std::string>> titles;
};

// A sources file's text; fails on malformed XML or another root than "b:Sources".
DocxResult<SourceList> read_sources(std::string_view text);
// The sources of a list's root, at most `max`, skipping those already seen.
SourceList read_source_list(const xml::El& root, SeenSources& seen, std::size_t max);

} // namespace scribola_docx::bibliography
