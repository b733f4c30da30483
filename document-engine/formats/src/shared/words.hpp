#pragma once
// The words of a text between runs of Unicode white space, as the side
// formats' values separate their parts, and what counts as a letter or
// digit in them.
#include <string_view>
#include <vector>

namespace scribola_formats {

std::vector<std::string_view> white_space_words(std::string_view s);

// Unicode's letters and numbers: the Alphabetic property (marks that carry
// it included) or any numeric type (superscript digits and Roman numerals
// included).
bool is_letter_or_number(char32_t c);

} // namespace scribola_formats
