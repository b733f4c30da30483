#pragma once
// Why the strict base64 reading (text::base64_decode) refuses a text, for
// readers that report it.
#include <string>
#include <string_view>

namespace core_base::text {

// The first fault of a standard, padded base64 text: a byte outside the
// alphabet or padding before the end (with its offset), a length that is not
// a multiple of four, surplus padding, or a last character whose spare bits
// are not zero. Empty when base64_decode reads the text.
std::string base64_fault(std::string_view text);

} // namespace core_base::text
