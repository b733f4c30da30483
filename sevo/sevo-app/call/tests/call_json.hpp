#pragma once
// A JSON value from a test's text (which must parse).
#include "jsonkit/read.hpp"

#include <string_view>

namespace call_json {

inline jsonkit::Value json(std::string_view text) { return *jsonkit::parse(text); }

} // namespace call_json
