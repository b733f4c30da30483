#pragma once
// Word documents as one XML file: the flat OPC package (every part of the
// package a "pkg:part" of one "pkg:package" root), written and read, and the
// older Word 2003 XML document, recognised; and the light scanner of the raw
// settings part that the settings writer merges with.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "scribola_doc/document.hpp"
#include "scribola_docx/error.hpp"
#include "scribola_docx/package.hpp"
#include "scribola_docx/write.hpp"

namespace scribola_docx::flat {

inline constexpr std::string_view PACKAGE_NS = "http://schemas.microsoft.com/office/2006/xmlPackage";
inline constexpr std::string_view WORDML_2003_NS = "http://schemas.microsoft.com/office/word/2003/wordml";

enum class XmlKind { FlatPackage, WordXml2003, Other };

// What the first element of the file is; reads no further than that (and at
// most 9,999 other events before it). Never fails.
XmlKind sniff_xml(std::string_view bytes);

// The document as a flat package (the parts of a plain .docx, the content
// types part left out: the reader makes it again from the parts' types).
DocxResult<std::string> write(const scribola_doc::Document& doc);
// The same from parts already assembled.
std::string write_parts(const write::PartList& parts);

// A flat package's parts, under the package limits.
DocxResult<package::Package> read_package(std::string_view bytes);

} // namespace scribola_docx::flat

namespace scribola_docx::write::settings_merge {
// One top-level child of the settings root, as byte offsets into its text.
struct Child {
    std::string name;
    std::size_t start = 0, end = 0;
    bool operator==(const Child&) const = default;
};
} // namespace scribola_docx::write::settings_merge

namespace scribola_docx {

// The content range of the "w:settings" root and its top-level children;
// nothing when the text can't be scanned safely (a CDATA section, an open
// element, no root).
std::optional<std::tuple<std::size_t, std::size_t, std::vector<write::settings_merge::Child>>>
find_root_tag(std::string_view settings);

} // namespace scribola_docx

namespace scribola_docx::wordml2003 {
// A Word 2003 XML document converted into the parts of a package (document,
// styles, numbering, notes, comments, headers, footers, pictures, core
// properties), which the main reader then reads like any other.
DocxResult<package::Package> read(std::string_view bytes);
} // namespace scribola_docx::wordml2003
