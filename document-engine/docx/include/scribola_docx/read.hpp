#pragma once
// The Word document reader: the bytes of a .docx, .docm, .dotx or .dotm
// package into a `Document`. It creates no file and keeps nothing between reads.
#include <string_view>

#include "scribola_doc/document.hpp"
#include "scribola_docx/error.hpp"
#include "scribola_docx/package.hpp"

namespace scribola_docx::read {

DocxResult<scribola_doc::Document> read(std::string_view bytes);
// The document of an opened package (zip, flat XML or converted Word 2003 XML).
DocxResult<scribola_doc::Document> read_main_part(const package::Package& pkg);

} // namespace scribola_docx::read
