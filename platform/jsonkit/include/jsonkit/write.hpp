#pragma once
// JSON writers. Compact output has no white space; pretty output indents by
// two spaces and puts ": " between a key and its value. Strings escape only
// the quotation mark, the backslash and control characters (as \b \f \n \r
// \t or \u00XX); other characters, non-ASCII included, are written as they
// are. Integers are written exactly; floats by the shortest text that reads
// back as the same double ("0.1", "1.0", "1e20", "1.5e-7"); a NaN or an
// infinity is written as null.
#include <string>
#include <string_view>

#include "jsonkit/value.hpp"

namespace jsonkit {

std::string to_string(const Value& v);        // compact
std::string to_string_pretty(const Value& v); // two-space indentation

void write(std::string& out, const Value& v);
void write_pretty(std::string& out, const Value& v);

// Pieces for writers that stream their own records without building a tree.
void write_string(std::string& out, std::string_view s); // with the quotes
void write_number(std::string& out, const Number& n);
void write_f64(std::string& out, double d);

} // namespace jsonkit
