#pragma once
// OpenDocument text: the package reader and writer, and the reading routines
// shared by them.
#include <optional>
#include <string>
#include <string_view>

#include "core_base/result.hpp"
#include "scribola_doc/section.hpp"

namespace scribola_doc {
class Document;
}

namespace scribola_formats::odt {

// The package's bytes as a document, or one of the messages "ODT: not a
// valid package (…)", "ODT: not a text document (…)" and "ODT: content.xml
// is missing" (also when it cannot be read: encrypted, damaged or too
// large). XML that breaks keeps what was read before the break.
core_base::Result<scribola_doc::Document, std::string> import(std::string_view bytes);
// The document as an ODT package, or "ODT: " and the archive's message.
core_base::Result<std::string, std::string> export_(const scribola_doc::Document &doc);

// An ODF length in points: "pt", "in", "cm", "mm", "pc" or "px", or a bare
// number of points; nothing for percentages, other units and non-finite
// values.
std::optional<float> parse_len(std::string_view text);

// The reference without its leading "./" pairs.
std::string_view strip_dot_slash(std::string_view ref);
// A package's reference to a file outside it, as a link from the document's
// folder: "../a.png" gives "a.png", an address with a scheme or a path from
// the root is kept; nothing for a part of the package.
std::optional<std::string> outside_package(std::string_view ref);
// A link from the document's folder as the package refers to it.
std::string package_ref(std::string_view link);
// The candidate columns when they differ from those in force (one column
// and no columns count as the same); nothing otherwise.
std::optional<scribola_doc::section::Columns>
changed_columns(std::optional<scribola_doc::section::Columns> candidate,
                const scribola_doc::section::Columns &current);

} // namespace scribola_formats::odt
