#pragma once
// The Word document writer: a `Document` into the bytes of a Word package.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/document.hpp"
#include "scribola_docx/error.hpp"

namespace scribola_docx::write {

using PartList = std::vector<std::pair<std::string, std::string>>;

// The package's parts in the order they are stored: content types, package
// relationships, the main part and its relationships, then the rest.
PartList assemble_parts(const scribola_doc::Document& doc, Flavor flavor);
// The package as zip bytes; the document is not changed.
DocxResult<std::string> write_as(const scribola_doc::Document& doc, Flavor flavor);

// The content type of a media file by its extension.
std::string_view media_content_type(std::string_view file_name);
// The language tag of the first right-to-left script letter of the text.
std::optional<std::string_view> rtl_lang_tag(std::string_view text);

} // namespace scribola_docx::write

namespace scribola_docx::wordml2003_write {

// The document as one Word 2003 XML file, converted from the parts of its
// package. Fails only when headers and footers would be inlined past 64 MiB.
DocxResult<std::string> write(const scribola_doc::Document& doc);

} // namespace scribola_docx::wordml2003_write

namespace scribola_docx {

// The document saved with a password to open: the package of the flavour,
// Agile-encrypted with the engine's spin count of 100,000. The plaintext
// package is wiped before this returns.
DocxResult<std::string> write_with_password(const scribola_doc::Document& doc, Flavor flavor,
                                            std::string_view password);

} // namespace scribola_docx
