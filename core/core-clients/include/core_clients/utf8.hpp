#pragma once
#include <string>
#include <string_view>

namespace core_clients {

// The bytes as UTF-8 text: each invalid sequence (its longest valid-looking
// start, at least one byte) becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

} // namespace core_clients

namespace core_clients {

// The text without white space (in the Unicode sense) at both ends.
std::string_view trim_space(std::string_view text);

// Whether the text holds a white-space character (in the Unicode sense).
bool has_space(std::string_view text);

} // namespace core_clients
