#pragma once
// The two character tests that search and editing share. The boundary
// searches themselves are members of `Paragraph` (para.hpp).
#include <string_view>

namespace scribola_doc::bidi {

// Letters, digits, the apostrophe, the low line, Arabic tatweel and marks, the
// joiners and combining diacritics: what keeps a word together.
bool is_word_char(char32_t c);
// Unicode Alphabetic or Numeric.
bool is_alnum(char32_t c);
// Whether the first strongly directional character (a letter, or a
// left-to-right or right-to-left mark) is right-to-left.
bool first_strong_is_rtl(std::string_view text);

} // namespace scribola_doc::bidi
