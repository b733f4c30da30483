#pragma once
// Office Math markup ("m:oMath") into equation nodes, shared by the reader
// and the writer: the reading depends on nothing but the element, so kept
// markup reads back to the same nodes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scribola_doc/math.hpp"
#include "scribola_docx/xml.hpp"

namespace scribola_docx::math {

using scribola_doc::math::Nodes;

inline constexpr std::size_t MAX_DEPTH = 64;

// Appends the nodes one element gives at a depth (the children of "m:oMath"
// are at depth 0).
void read_omml(const xml::El& el, std::size_t depth, Nodes& out);
// The nodes of the first child of that name, read one level deeper; empty
// when absent or too deep.
Nodes read_arg(const xml::El& el, std::string_view child, std::size_t depth);
// The justification of an "m:oMathPara" block from its children.
scribola_doc::math::MathJc para_jc(const xml::El& omath_para);
// One equation as "m:oMath" (in "m:oMathPara" for a display equation): the
// kept markup while its runs' colour agrees with the run's, else generated
// from the nodes (or the linear text when there are none).
void write_omml(std::string& out, std::string_view linear, bool display, const scribola_doc::math::Math& eq,
                const std::optional<scribola_doc::props::Rgb>& run_color);
void write_nodes(std::string& out, const Nodes& nodes, std::size_t depth);
// An empty element whose "m:val" is the character, or empty for 0xFFFFFFFF.
void write_char_val(std::string& out, std::string_view name, char32_t c);
// A kept fragment inside an element declaring the part root's namespaces.
std::string wrap_fragment(std::string_view fragment);
// The text of a run element, symbol fonts mapped to Unicode.
std::string run_text(const xml::El& run);
// Size, colour and, for normal text, font and style from a "w:rPr".
void read_run_props(const xml::El* rpr, scribola_doc::math::MRun& run);

// On unless "m:val" is "0", "off", "false", "False" or "FALSE" (trimmed).
bool val_on(const xml::El& el);
bool child_on(const xml::El* el, std::string_view child, bool absent);
// The child's character: absent without the child, none for an empty value.
std::optional<std::optional<char32_t>> child_char(const xml::El* el, std::string_view child);
std::optional<std::string_view> child_val(const xml::El* el, std::string_view child);

} // namespace scribola_docx::math

namespace scribola_docx::math_props {

// One equation: its nodes with neighbouring equal runs merged, its markup and
// the justification given.
scribola_doc::math::Math collect_runs(const xml::El& omath, scribola_doc::math::MathJc jc);

} // namespace scribola_docx::math_props
