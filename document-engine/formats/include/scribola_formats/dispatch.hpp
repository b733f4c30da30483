#pragma once
// The side formats chosen by file extension: import, insert and export.
// Every operation gives nothing for an extension it does not know, so the
// caller can try its own formats.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core_base/result.hpp"
#include "scribola_doc/section.hpp"

namespace scribola_doc {
class Document;
}

namespace scribola_formats {

using DocOutcome = core_base::Result<scribola_doc::Document, std::string>;
using BytesOutcome = core_base::Result<std::string, std::string>;

// Export options: bit 0 appends the document's comments.
inline constexpr std::uint8_t WITH_COMMENTS = 1;

// The extension without leading dots, ASCII letters lower-cased; empty when
// nothing is left.
std::string normalize_extension(std::string_view ext);

std::optional<BytesOutcome> export_(std::string_view ext, const scribola_doc::Document &doc);
std::optional<BytesOutcome> export_with(std::string_view ext, const scribola_doc::Document &doc,
                                        std::uint8_t options);
std::optional<DocOutcome> import(std::string_view ext, std::string_view bytes);
// As import; plain text and HTML take their page setup from `section`.
std::optional<DocOutcome> import_on(std::string_view ext, std::string_view bytes,
                                    const scribola_doc::section::SectionProps &section);

} // namespace scribola_formats
