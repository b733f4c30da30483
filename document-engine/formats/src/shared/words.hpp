#pragma once
// The words of a text between runs of Unicode white space, as the side
// formats' values separate their parts.
#include <string_view>
#include <vector>

namespace scribola_formats {

std::vector<std::string_view> white_space_words(std::string_view s);

} // namespace scribola_formats
