#pragma once
// Text helpers shared by the reader and the writer.
#include <string_view>

namespace scribola_docx {

// The text without leading and trailing Unicode white space.

} // namespace scribola_docx
