#pragma once
// Inline objects of the document form: the objects standing at the U+FFFC
// characters of a paragraph's text, listed under the paragraph's "objects"
// in text order.
//
// An object is tagged by "type" (written first; read wherever it stands, and
// inside buffered nodes also as its index 0-19), one of "image", "graphic",
// "shape", "group", "field", "fieldStart", "fieldEnd", "controlStart",
// "controlEnd", "noteRef", "bookmarkStart", "bookmarkEnd", "commentStart",
// "commentEnd", "permStart", "permEnd", "equation", "ruby", "positionalTab",
// "opaque". The whole object may also be an array: the tag, then the
// variant's values in key order.
//
// With them: the note kind ("footnote", "endnote"), the positional tab's
// alignment ("left", "center", "right") and base ("margin", "indent"), the
// ruby alignment, and a group's children {"x", "y", "obj"}, read and written
// recursively (nesting is bounded by the 128 levels of the readers and the
// writer).
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_engine/json/form.hpp"

namespace jsonkit {
class Reader;
struct Tree;
}

namespace scribola_engine::json {

using scribola_doc::para::GroupChild;
using scribola_doc::para::InlineObject;
using scribola_doc::para::NoteKind;
using scribola_doc::para::PTabAlign;
using scribola_doc::para::PTabBase;
using scribola_doc::para::RubyAlign;

// --- readers ----------------------------------------------------------------------
Read<InlineObject> inline_object_from_buffer(const jsonkit::Value& node);
Read<InlineObject> inline_object_from_value(const jsonkit::Value& v);
// A whole JSON text holding one object.
Read<InlineObject> inline_object_from_text(std::string_view text);
// A paragraph's "objects": an array, in order.
Read<std::vector<InlineObject>> inline_objects_from_buffer(const jsonkit::Value& node);
Read<std::vector<InlineObject>> inline_objects_from_value(const jsonkit::Value& v);
Read<NoteKind> note_kind_from_buffer(const jsonkit::Value& node);
Read<PTabAlign> ptab_align_from_buffer(const jsonkit::Value& node);
Read<PTabBase> ptab_base_from_buffer(const jsonkit::Value& node);
Read<RubyAlign> ruby_align_from_buffer(const jsonkit::Value& node);
// A list of texts (a chart's "categories", a control's "extra").
Read<std::vector<std::string>> string_list_from_buffer(const jsonkit::Value& node);

// A group's "children", for the reader of the group's own record: from a
// tree (buffered node or value tree, by the tree's mode) or from text.
bool read_group_children(jsonkit::Tree& t, const jsonkit::Value& v, std::vector<GroupChild>& out);
bool read_group_children(jsonkit::Reader& r, std::vector<GroupChild>& out);

// --- writers ----------------------------------------------------------------------
// An object as pretty text, at the place it goes; false with the writer's
// error when a member cannot be written.
bool write_inline_object(PrettyWriter& w, const InlineObject& obj);
// The object's value tree, or the error of the member that cannot be
// converted (a failing object fails the list that holds it).
core_base::Result<jsonkit::Value, std::string> inline_object_to_value(const InlineObject& obj);
core_base::Result<jsonkit::Value, std::string>
inline_objects_to_value(const std::vector<InlineObject>& objs);
// A group's "children", at the place the value goes.
bool write_group_children(PrettyWriter& w, const std::vector<GroupChild>& children);
core_base::Result<jsonkit::Value, std::string>
group_children_to_value(const std::vector<GroupChild>& children);

// The four small enumerations as members ("kind", "align", "relative_to",
// "align") of the object being written.

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::para::NoteKind);
ENGINE_JSON_EXTERN(scribola_doc::para::PTabAlign);
ENGINE_JSON_EXTERN(scribola_doc::para::PTabBase);
ENGINE_JSON_EXTERN(scribola_doc::para::RubyAlign);
// Objects are read through the functions above (the model's object cannot be
// made empty to read into); their writers are built once.
extern template struct ::scribola_engine::json::Writers<scribola_doc::para::InlineObject>;
extern template struct ::scribola_engine::json::Writers<
    std::vector<scribola_doc::para::InlineObject>>;
extern template struct ::scribola_engine::json::Writers<scribola_doc::para::GroupChild>;
extern template struct ::scribola_engine::json::Writers<
    std::vector<scribola_doc::para::GroupChild>>;
