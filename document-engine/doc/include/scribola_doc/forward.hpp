#pragma once
// The names of the model's records, for headers that only pass them by
// reference or pointer and need not compile their definitions.

namespace scribola_doc {

struct StoryRef;
struct Path;
struct Pos;
struct DocError;
struct Block;
class BlockRef;
class Blocks;
class Document;

namespace props {
struct CharProps;
struct ParaProps;
struct Rgb;
} // namespace props

namespace section {
struct SectionProps;
} // namespace section

namespace control {
struct ContentControl;
} // namespace control

namespace para {
struct InlineObject;
struct Paragraph;
struct Run;
} // namespace para

namespace table {
struct Cell;
struct Row;
struct Table;
} // namespace table

namespace styles {
struct Style;
struct StyleSheet;
} // namespace styles

namespace math {
struct MNode;
struct Math;
} // namespace math

namespace math_edit {
struct MathPos;
} // namespace math_edit

using control::ContentControl;
using para::InlineObject;
using para::Paragraph;
using para::Run;
using props::CharProps;
using props::ParaProps;
using props::Rgb;
using section::SectionProps;
using styles::Style;
using styles::StyleSheet;
using table::Cell;
using table::Row;
using table::Table;

} // namespace scribola_doc
