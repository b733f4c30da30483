#pragma once
// The strict JSON reader (RFC 8259). Errors carry the line and column where
// reading stopped and read "{message} at line {line} column {column}".
#include <cstddef>
#include <string>
#include <string_view>

#include "core_base/result.hpp"
#include "jsonkit/value.hpp"

namespace jsonkit {

struct Error {
    std::string message; // "EOF while parsing a value", "trailing characters", ...
    std::size_t line = 0;   // 1-based; 0 when the error has no position
    std::size_t column = 0; // bytes since the last line feed

    // "{message} at line {line} column {column}", or the message alone when
    // the error has no position.
    std::string text() const;
};

struct ParseOptions {
    // Each array or object entered counts one level from the outermost
    // value: max_depth - 1 levels are read, and the array or object that would
    // be level max_depth fails with "recursion limit exceeded" (with the
    // default, 127 nested arrays are read and the 128th fails).
    std::size_t max_depth = 128;
    // The \u0000 escapes inside strings read as nothing: for texts from
    // peers whose strings are shown or sent on, where a NUL would cut a text
    // short wherever it goes next. A leading surrogate may be parted from its
    // trailing one by such escapes.
    bool drop_nul = false;
    // Null is the unit value: errors describe a null they found as "unit
    // value", not "null", and a unit enumeration is its name or {name: null}
    // alone, on every road: anything else in place of the name is the wrong
    // type in text too, and {} under the name is refused in buffered content
    // too. The rules of the document form. Other readers (the server records
    // among them) keep "null", text's syntax error and buffered {}.
    bool null_as_unit = false;
    // Values passed over by skip_value (those under keys a record does not
    // know) neither count against max_depth nor have a limit of their own:
    // for peers that may add members of any depth to what older readers
    // take. Otherwise a skipped array or object takes its levels like one
    // that is read.
    bool unbounded_skip = false;
};

// Reads one whole JSON text: one value and nothing after it but white space.
core_base::Result<Value, Error> parse(std::string_view text, ParseOptions options = {});
// The same from bytes that must be UTF-8: invalid UTF-8 inside a string fails
// with "invalid unicode code point".
core_base::Result<Value, Error> parse_bytes(std::string_view bytes, ParseOptions options = {});

} // namespace jsonkit
