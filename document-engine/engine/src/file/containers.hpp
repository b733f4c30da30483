#pragma once
// The file containers the open and save roads hand some files to: encrypted
// Word packages (compound files holding an encrypted package), flat XML
// packages and Word 2003 XML, and the binary Word reader. The Word package
// layer and the binary Word reader answer for them; the road only turns
// their errors into display texts (internal).
#include <optional>
#include <string>
#include <string_view>

#include "scribola_docx/error.hpp"
#include "scribola_docx/flat.hpp"
#include "scribola_engine/io.hpp"

namespace scribola_engine::io::containers {

inline constexpr std::string_view PASSWORD_MISSING = "this document is protected with a password";
inline constexpr std::string_view PASSWORD_WRONG = "the password is incorrect";

// Whether the bytes are a compound file holding an encrypted package.
bool is_encrypted(std::string_view bytes);
// The document inside an encrypted package.
FileResult<scribola_doc::Document> read_with_password(std::string_view bytes,
                                                      std::optional<std::string_view> password);
// The document as a package of the flavour, encrypted with the password
// into a compound file; the plaintext package never outlives the call.
FileResult<std::string> write_with_password(const scribola_doc::Document& doc,
                                            scribola_docx::Flavor flavor, std::string_view password);

using XmlKind = scribola_docx::flat::XmlKind;
XmlKind sniff_xml(std::string_view bytes);
// A flat XML package or Word 2003 XML file into a document.
FileResult<scribola_doc::Document> read_xml(std::string_view bytes);
FileResult<std::string> write_flat(const scribola_doc::Document& doc);
FileResult<std::string> write_wordml2003(const scribola_doc::Document& doc);

// The side formats by kind (rtf, odt, html, md, ...); nothing when the kind is unknown.
std::optional<FileResult<scribola_doc::Document>>
import_side_format(std::string_view kind, std::string_view bytes,
                   const scribola_doc::SectionProps& defaults);
std::optional<FileResult<std::string>> export_side_format(std::string_view kind,
                                                          const scribola_doc::Document& doc,
                                                          bool with_comments);
// Plain text in either direction.
FileResult<scribola_doc::Document> import_text(std::string_view bytes,
                                               const scribola_doc::SectionProps& defaults);
bool is_text(std::string_view bytes);
FileResult<std::string> export_text(const scribola_doc::Document& doc, bool with_comments);

// The fonts a document carries (family, font-file bytes).
std::vector<std::pair<std::string, std::string>> embedded_fonts(const scribola_doc::Document& doc);

} // namespace scribola_engine::io::containers

namespace scribola_engine::io {

// The binary Word reader: the document and whether the file was encrypted.
FileResult<Opened> read_doc97(std::string_view bytes, std::optional<std::string_view> password);

} // namespace scribola_engine::io
