#pragma once
// UTF-8 checks and repair.
#include <string>
#include <string_view>

namespace core_telemetry::utf8 {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values beyond U+10FFFF).
bool valid(std::string_view s);
// The text with each invalid sequence replaced by U+FFFD.
std::string lossy(std::string_view s);

} // namespace core_telemetry::utf8
