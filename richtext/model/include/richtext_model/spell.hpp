#pragma once
// The editor's spelling hook: Czech only.
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace richtext_model::spell {

// The language the editor's text is written in, checked in and corrected for
// unless the text says otherwise: the Czech of the user interface.
inline constexpr std::string_view language = "cs-CZ";

// Byte ranges [start, end) of the misspelled words of one paragraph's text.
std::vector<std::pair<std::size_t, std::size_t>> check(std::string_view text);

} // namespace richtext_model::spell
