#pragma once
#include <string>
#include <string_view>

// UTF-8 decoding and repair live in core_base/text.hpp.
namespace core_clients {

// The text without white space (in the Unicode sense) at both ends.
std::string_view trim_space(std::string_view text);

// Whether the text holds a white-space character (in the Unicode sense).
bool has_space(std::string_view text);

} // namespace core_clients
