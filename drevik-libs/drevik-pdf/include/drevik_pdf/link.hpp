#pragma once
// Which link targets may be written into a PDF file.
#include <string_view>

namespace drevik_pdf::link {

// Whether the URL may become a link: http and https with a host, or mailto
// with an address (in the path or in a "to" field of the query).
bool safe_url(std::string_view url);

} // namespace drevik_pdf::link
