#pragma once
// The Word document reader: the bytes of a .docx, .docm, .dotx or .dotm
// package into a `Document`. It creates no file and keeps nothing between reads.
#include <cstdint>
#include <optional>
#include <string_view>

#include "scribola_doc/document.hpp"
#include "scribola_docx/error.hpp"
#include "scribola_docx/package.hpp"

namespace scribola_docx::read {

DocxResult<scribola_doc::Document> read(std::string_view bytes);
// The document of an opened package (zip, flat XML or converted Word 2003 XML).
// The package is the reader's: the main part's bytes go once the body is read.
DocxResult<scribola_doc::Document> read_main_part(package::Package pkg);

} // namespace scribola_docx::read

namespace scribola_docx {

// The road for bytes that may be an encrypted package: decrypted with the
// password (which is used only then), read as `read::read` reads, and the
// decrypted bytes wiped whatever the outcome.
DocxResult<scribola_doc::Document> read_with_password(std::string_view bytes,
                                                      std::optional<std::string_view> password);
// A single-file XML document: a flat package, or Word 2003 XML. Never decrypts.
DocxResult<scribola_doc::Document> read_xml(std::string_view bytes);

inline constexpr std::uint64_t MAX_XML_FILE = 1'073'741'824;

} // namespace scribola_docx
