#pragma once
// Encodings of the Encoding Standard by label, and their decoders (internal).
#include <optional>
#include <string>
#include <string_view>

namespace scribola_formats::txt {
std::string decode_utf16(std::string_view bytes, bool little_endian);
}

namespace scribola_formats::txt::detail {

// The encoding's name ("windows-1250") for a label, trimmed and compared
// without ASCII case; nothing for an unknown label.
std::optional<std::string_view> encoding_of(std::string_view label);
// The bytes decoded with the encoding's decoder, malformed input as U+FFFD.
std::string decode_with(std::string_view bytes, std::string_view encoding);
std::string windows_1252(std::string_view bytes);

} // namespace scribola_formats::txt::detail
