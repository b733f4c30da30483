#pragma once
// Text forms of field values shared by the journal line, the console and
// the filter.
#include <string>

#include "core_telemetry/log.hpp"

namespace core_telemetry::render {

// Decimal digits of a 128-bit integer, with a minus sign for negatives.
std::string int128(__int128 n);
std::string uint128(unsigned __int128 n);
// "[0a ff]": each byte as two lower-case hex digits, single spaces between.
std::string bytes(std::string_view b);
// The plain display text of any value (strings without quotes).
std::string text(const log::Value& v);

} // namespace core_telemetry::render
