#pragma once
// The top level of the document form: the whole document, its parts (the
// stories other than the body) with their text-box settings, and the core
// properties.
//
// A part: "kind" and "blocks" (both required) and "body", the text-box
// settings {"vert", "anchor", "next", "inset", "autoFit", "autoColor"},
// written only when one of them differs from its default. "parts" is an
// object keyed by the part ids in decimal, in ascending order.
//
// read_document reads the object or array form; absent keys take a new
// document's values ("settings": see settings.hpp). Comments are keyed by id like
// parts, an id given twice keeping the later entry; "media" and "passthrough"
// map names to bytes in Base64 (an array of byte values is read too).
#include <cstdint>
#include <map>
#include <string>

#include "scribola_doc/document.hpp"
#include "scribola_engine/json/form.hpp"

namespace jsonkit {
class Reader;
}

namespace scribola_engine::json {

using scribola_doc::CoreProps;
using scribola_doc::Document;
using scribola_doc::Part;

Read<Document> read_document(jsonkit::Reader& r);
// The same from a parsed value tree, and from a buffered node (a key given
// twice kept as two pairs), with the same defaults and errors.
Read<Document> document_from_value(const jsonkit::Value& v);
Read<Document> document_from_buffer(const jsonkit::Value& node);
Read<Part> part_from_value(const jsonkit::Value& v);
// The "parts" object: ids in decimal ("7"), each at most once.
Read<std::map<std::uint32_t, Part>> read_parts(jsonkit::Reader& r);
Read<CoreProps> read_core_props(jsonkit::Reader& r);
// A bibliography source from a value tree (the citation commands'
// arguments): the 18 keys or their array form, every value a string.
Read<scribola_doc::Source> source_from_value(const jsonkit::Value& v);

// The whole document as one object, members in the form's order: "body"
// to "customProps" always ("settings" once its record is written), the note
// separators when one of their stories is present, "media", "passthrough"
// and "glossary" when not empty.
bool write_document(PrettyWriter& w, const Document& d);
// The same as a whole pretty text (no line break after the closing brace),
// or the writer's error.
core_base::Result<std::string, std::string> document_to_text(const Document& d);

bool write_part(PrettyWriter& w, const Part& part);
bool write_parts(PrettyWriter& w, const std::map<std::uint32_t, Part>& parts);
bool write_core_props(PrettyWriter& w, const CoreProps& core);
core_base::Result<jsonkit::Value, std::string> part_to_value(const Part& part);
jsonkit::Value core_props_to_value(const CoreProps& core);
// A part's text-box settings, all six members.
jsonkit::Value text_box_props_to_value(const Part& part);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::CoreProps);
ENGINE_JSON_EXTERN(scribola_doc::CommentInfo);
ENGINE_JSON_EXTERN(scribola_doc::Revision::Kind);
ENGINE_JSON_EXTERN(scribola_doc::Revision);
ENGINE_JSON_EXTERN(std::vector<scribola_doc::Revision>);
ENGINE_JSON_EXTERN(scribola_doc::Source);
ENGINE_JSON_EXTERN(std::vector<scribola_doc::Source>);
ENGINE_JSON_EXTERN(scribola_doc::CustomProp);
ENGINE_JSON_EXTERN(std::vector<scribola_doc::CustomProp>);
ENGINE_JSON_EXTERN(scribola_doc::BuildingBlock);
ENGINE_JSON_EXTERN(std::vector<scribola_doc::BuildingBlock>);
