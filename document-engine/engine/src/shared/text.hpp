#pragma once
// Small text helpers shared by the engine's command modules (internal).
#include <string_view>

namespace scribola_engine::text_helpers {

// The text without the Unicode white space at both ends.
std::string_view trim_white(std::string_view s);

} // namespace scribola_engine::text_helpers
