#pragma once
// JSON texts from peers whose strings are shown or sent on: a NUL that a
// string escapes as \u0000 would cut a text short wherever it goes next (a
// window title, a header, an address), so it is dropped before reading.
#include <string>
#include <string_view>

#include "jsonkit/read.hpp"

namespace jsonkit {

// The text without the \u0000 escapes of its strings (an escaped backslash
// followed by "u0000" is left alone). False, and `out` untouched, when the
// text holds none, which is the common case and costs one search.
bool drop_nul_escapes(std::string_view text, std::string& out);

// `parse` of the text without them (in one pass: ParseOptions::drop_nul).
core_base::Result<Value, Error> parse_without_nul(std::string_view text);

} // namespace jsonkit
