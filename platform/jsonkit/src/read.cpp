#include "jsonkit/read.hpp"

#include "jsonkit/pull.hpp"

namespace jsonkit {

std::string Error::text() const {
    if (line == 0)
        return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

core_base::Result<Value, Error> parse(std::string_view text, ParseOptions options) {
    Reader r(text, options);
    Value v;
    if (!read_value(r, v) || !end_of_text(r))
        return core_base::err(r.take_error());
    return v;
}

// Strings are checked for valid UTF-8 whichever way the input came, so the
// two differ only in what the caller promises about the input.
core_base::Result<Value, Error> parse_bytes(std::string_view bytes, ParseOptions options) {
    return parse(bytes, options);
}

} // namespace jsonkit
