#pragma once
// Small functions the reader and the writer share: on/off values, relationship
// type comparison, points to EMU, the Word 2003 annotation builders, the plan
// of which content controls wrap whole blocks, and the table of contents that
// a document-part control can wrap.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/document.hpp"
#include "scribola_docx/xml.hpp"

namespace scribola_docx::read {
// On unless "w:val" is one of "0", "off", "false", "False", "FALSE" (trimmed).
bool on_off(const xml::El& el);
} // namespace scribola_docx::read

namespace scribola_docx::util {
// Equal, or equal in their last "/"-separated segment.
bool names_match(std::string_view a, std::string_view b);
} // namespace scribola_docx::util

namespace scribola_docx::write {
std::string pt_to_emu_text(float pt);
} // namespace scribola_docx::write

namespace scribola_docx::xml {
// Copies of the element children of the first child of that name (at most 999).
std::vector<El> child_elements_of(const El* el, std::string_view name);
// The attribute's hexadecimal byte value over 255.
std::optional<double> hex_fraction_attr(const El& el, std::string_view name);
} // namespace scribola_docx::xml

namespace scribola_docx::wordml2003 {
std::vector<std::pair<std::string, std::string>> annotation_attrs(std::string_view id, const xml::El& annotation);
std::vector<xml::El> element_list(std::string_view name, std::vector<std::pair<std::string, std::string>> attrs);
} // namespace scribola_docx::wordml2003

namespace scribola_docx::bibliography {
// The "Person" children of the element's "NameList" children, in order.
std::vector<const xml::El*> name_list_persons(const xml::El& el);
} // namespace scribola_docx::bibliography

namespace scribola_docx {

struct BlockControls {
    std::vector<std::vector<const scribola_doc::ContentControl*>> opens;
    std::vector<std::uint32_t> closes;
    std::vector<std::vector<std::size_t>> inline_marks;
};

BlockControls block_controls(const scribola_doc::Blocks& blocks);
bool only_control_ends_after(const scribola_doc::Paragraph& p, std::size_t at);
// Whether a field instruction's first word is "TOC", in any case.
bool is_toc_instr(std::string_view instr);
// The first and last block of a table of contents not yet inside a block control.
std::optional<std::pair<std::size_t, std::size_t>> find_toc_heading(const scribola_doc::Blocks& blocks);

} // namespace scribola_docx
