#pragma once
// Documents for the tests, the fuzz seeds and the benchmark of the document
// form, made in one place: records with every field away from its default,
// one inline object of every kind, and long documents holding every record
// kind (formatted runs, paragraph properties, sections, tables with merged
// and nested cells, inline objects, parts, styles, numbering, comments,
// revisions, sources, separators, media and the glossary).
//
// Only the model is used to make them, never the form's readers, so that
// the round trips of the tests check the readers and writers both ways.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scribola_doc/document.hpp"

namespace scribola_engine::json::testing {

// Records with every field set, nested changes included.
scribola_doc::props::CharProps every_char_field();
scribola_doc::props::ParaProps every_para_field();
scribola_doc::para::Float every_float_field();
scribola_doc::control::ContentControl every_control_field();
scribola_doc::math::Math every_math_field();
scribola_doc::section::SectionProps every_section_field();
scribola_doc::table::TableProps every_table_field();

// Drawing objects with their bodies.
scribola_doc::para::InlineObject::Shape text_box();
scribola_doc::para::InlineObject::Group canvas_group();
scribola_doc::para::InlineObject::Graphic chart_graphic();
scribola_doc::para::InlineObject::Image embedding_image();

// One inline object of every kind, in the order of the model's choice.
std::vector<scribola_doc::para::InlineObject> every_object();

// A story of `blocks` blocks, the same for the same seed: paragraphs of
// formatted runs (every character property among them), paragraph
// properties, inline objects of every kind, a section break every 50th
// block, and every tenth block a table with merged cells, a nested table
// every third time.
scribola_doc::Blocks generated_body(std::size_t blocks, std::uint64_t seed = 1);

// A document with that body and every document-level record: parts of every
// kind, a style sheet, numbering, comments, revisions, core and custom
// properties, sources, note separators, media, passthrough and glossary.
scribola_doc::Document generated_document(std::size_t blocks, std::uint64_t seed = 1);

} // namespace scribola_engine::json::testing
