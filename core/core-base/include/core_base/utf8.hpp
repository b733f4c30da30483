#pragma once
// Encoding one code point as UTF-8.
#include <string>

namespace core_base::utf8 {

// Appends c as one to four UTF-8 bytes. The caller passes a valid code point.
void append(std::string& out, char32_t c);
// c as UTF-8 bytes.
std::string encode(char32_t c);

} // namespace core_base::utf8
