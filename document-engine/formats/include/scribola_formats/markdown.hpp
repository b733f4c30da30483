#pragma once
// The Markdown routines the other side formats share: inline escaping and
// the scans of the reader.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace scribola_formats::markdown {

// Text with a backslash before each of & * < > [ ] _ ` | ~ and the backslash;
// page and column breaks dropped.
std::string escape_inline(std::string_view text);
// The text without its trailing blanks (spaces and tabs only).
std::string_view trim_trailing_blanks(std::string_view text);
// The offset of the first white-space character or ">", or nothing.
std::optional<std::size_t> attr_value_end(std::string_view text);
// The offset of the first white-space character, or nothing.
std::optional<std::size_t> destination_end(std::string_view text);

} // namespace scribola_formats::markdown
