#pragma once
// The editor's spelling hook: Czech only.
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace richtext_model::spell {

// Byte ranges [start, end) of the misspelled words of one paragraph's text.
std::vector<std::pair<std::size_t, std::size_t>> check(std::string_view text);

} // namespace richtext_model::spell
