#pragma once
// Small text helpers shared by the format modules of this library.
#include <string>
#include <string_view>

#include "core_base/text.hpp"

namespace richtext_model::detail {

// The text without Unicode white space at both ends.

inline bool is_ascii_ws(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace richtext_model::detail
