#pragma once
// Small builders shared by the tests.
#include <string>

#include "scribola_doc/document.hpp"
#include "scribola_doc/math.hpp"

namespace support {

using namespace scribola_doc;

// A position in a story: the path of block indexes and the offset in the last.
inline Pos at(std::initializer_list<std::uint32_t> path, std::size_t off,
              StoryRef s = StoryRef::body()) {
    return Pos{s, Path(path), off};
}

CharProps bold();
Paragraph text_para(std::string_view text, CharProps p = {});
// A table whose cells each hold one paragraph with the given texts, row by row.
Table table(std::vector<std::vector<std::string>> cells);
// A 1 x 1 table nesting `levels` tables, the innermost cell holding `text`.
Table nested(std::size_t levels, std::string_view text);
Document doc(Blocks blocks);
Document doc_of(std::initializer_list<std::string_view> texts);
InlineObject control_start(bool block = false, control::ControlLock lock = {});
InlineObject control_end();
// Builds paragraph text where '[' is a control start, ']' a control end and
// '#' a field showing "F".
Paragraph marked(std::string_view spec, bool block = false);
// Paragraph text with U+FFFC shown as '|'.
std::string shown(const Paragraph& p);
const Paragraph& body_para(const Document& d, std::uint32_t i);

// Equation nodes: a run of text, a bar fraction, and a chain of `levels`
// fractions, each numerator holding a run and the next fraction.
inline math::MNode run(std::string text) {
    return math::MNode::run(std::move(text));
}
inline math::MNode frac(math::Nodes num, math::Nodes den) {
    return math::MNode::Frac{math::FracKind::Bar, std::move(num), std::move(den)};
}
math::MNode nested_fracs(int levels);

// An equation tree in a compact text form for comparisons: runs quoted (' for
// upright, ~ for normal text, ! for literal), structures as name(slots;...).
std::string shape(const math::Nodes& nodes);

} // namespace support
