#pragma once
// Text helpers shared by the reader and the writer.
#include <string_view>

namespace scribola_docx {

// The text without leading and trailing Unicode white space.
std::string_view trim_white(std::string_view s);

} // namespace scribola_docx
