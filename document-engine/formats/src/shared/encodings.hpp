#pragma once
// Encodings of the Encoding Standard by label, and their decoders (internal).
#include <array>
#include <cstdint>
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

// The characters of a single-byte code page by byte, each also as UTF-8,
// made once from the converter library's table, with the standard's own
// character where the two part, and kept; nothing for a converter that is
// not single-byte or not known.
struct ByteTable {
    std::array<char32_t, 256> chars{};
    std::array<std::array<char, 4>, 256> utf8{};
    std::array<std::uint8_t, 256> len{};
};
const ByteTable *byte_table(const std::string &converter);

} // namespace scribola_formats::txt::detail
