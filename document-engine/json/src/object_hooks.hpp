#pragma once
// The seam between the inline-object lists and the records of drawings,
// placement and equations, which are described in their own families.
//
// The object reader reads the tag and hands the rest of the object to these
// functions; the object writer writes the tag and asks them for the
// members that follow it. Readers take the payload as a tree (a buffered
// node when `t.content()`, else a value tree) or, for a placement met as a
// member of an image, also as JSON text. Member writers write into the
// object the caller has open (text) or push into the object under
// construction (value), and report failure: the text writer keeps its error,
// the value writer returns it in `error`.
//
// Their definitions live in object_bodies.cpp, beside the descriptions of
// the shape, group and graphic bodies; the placement, the kept embedding
// and the equation are read and written by their own families.
#include <string>
#include <utility>
#include <vector>

#include "core_base/result.hpp"

#include "jsonkit/pull.hpp"
#include "jsonkit/readers.hpp"
#include "buffered_codec.hpp"
#include "jsonkit/record.hpp"
#include "jsonkit/value.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_engine/json/form.hpp"

namespace scribola_engine::json {
class PrettyWriter;
}

namespace scribola_engine::json::hooks {

using scribola_doc::para::Float;
using scribola_doc::para::InlineObject;

// --- placement: the "float" member of an image, graphic, shape or group -------
bool read_placement(jsonkit::Reader& r, Float& out);
bool read_placement(jsonkit::Tree& t, const jsonkit::Value& v, Float& out);
// The value, at the place it goes (after the key "float").
bool write_placement(PrettyWriter& w, const Float& f);
bool placement_to_value(const Float& f, jsonkit::Value& out, std::string& error);

// --- kept embedding: the "ole" member of an image ------------------------------
bool read_embedded(jsonkit::Tree& t, const jsonkit::Value& v, scribola_doc::drawing::Embedded& out);
bool write_embedded(PrettyWriter& w, const scribola_doc::drawing::Embedded& e);
bool embedded_to_value(const scribola_doc::drawing::Embedded& e, jsonkit::Value& out,
                       std::string& error);

// --- object bodies: every member after "type" ------------------------------------
bool read_shape(jsonkit::Tree& t, const jsonkit::Value& payload, InlineObject::Shape& out);
bool write_shape_members(PrettyWriter& w, const InlineObject::Shape& s);
bool shape_members_to_value(const InlineObject::Shape& s, jsonkit::Object& out,
                            std::string& error);

// A group's own members; its "children" are read and written with
// read_group_children / write_group_children (objects.hpp).
bool read_group(jsonkit::Tree& t, const jsonkit::Value& payload, InlineObject::Group& out);
bool write_group_members(PrettyWriter& w, const InlineObject::Group& g);
bool group_members_to_value(const InlineObject::Group& g, jsonkit::Object& out,
                            std::string& error);

bool read_graphic(jsonkit::Tree& t, const jsonkit::Value& payload, InlineObject::Graphic& out);
bool write_graphic_members(PrettyWriter& w, const InlineObject::Graphic& g);
bool graphic_members_to_value(const InlineObject::Graphic& g, jsonkit::Object& out,
                              std::string& error);

bool read_equation(jsonkit::Tree& t, const jsonkit::Value& payload, InlineObject::Equation& out);
bool write_equation_members(PrettyWriter& w, const InlineObject::Equation& e);
bool equation_members_to_value(const InlineObject::Equation& e, jsonkit::Object& out,
                               std::string& error);

} // namespace scribola_engine::json::hooks

// The cases of the object choice read through the hooks. Declared here, so
// that every unit reading these cases sees the same readers.
namespace jsonkit {
namespace detail {
// Payload from text is buffered first, then read as a tree.
template <class X, bool (*Hook)(Tree&, const Value&, X&)>
struct HookedCase : scribola_engine::json::ReadsTextBuffered<HookedCase<X, Hook>> {
    using scribola_engine::json::ReadsTextBuffered<HookedCase<X, Hook>>::read;
    static bool read(Tree& t, const Value& v, X& out) { return Hook(t, v, out); }
};
} // namespace detail
template <>
struct Codec<scribola_doc::para::InlineObject::Shape>
    : detail::HookedCase<scribola_doc::para::InlineObject::Shape,
                         &scribola_engine::json::hooks::read_shape> {};
template <>
struct Codec<scribola_doc::para::InlineObject::Group>
    : detail::HookedCase<scribola_doc::para::InlineObject::Group,
                         &scribola_engine::json::hooks::read_group> {};
template <>
struct Codec<scribola_doc::para::InlineObject::Graphic>
    : detail::HookedCase<scribola_doc::para::InlineObject::Graphic,
                         &scribola_engine::json::hooks::read_graphic> {};
template <>
struct Codec<scribola_doc::para::InlineObject::Equation>
    : detail::HookedCase<scribola_doc::para::InlineObject::Equation,
                         &scribola_engine::json::hooks::read_equation> {};
} // namespace jsonkit

// The record tables of the bodies, built in object_bodies.cpp: the object
// lists read the bodies from text through them.
JSON_EXTERN_READERS(scribola_doc::para::InlineObject::Shape);
JSON_EXTERN_READERS(scribola_doc::para::InlineObject::Group);
JSON_EXTERN_READERS(scribola_doc::para::InlineObject::Graphic);
JSON_EXTERN_READERS(scribola_doc::para::InlineObject::Equation);

namespace scribola_engine::json::hooks {
// The first error of a value converter met below a writer that cannot
// report one (a member of a record converted by its description); the
// converters that return errors clear it before and take it after.
std::string& pending_value_error();

// The value of v, or the first error met while converting it.
template <class T> core_base::Result<jsonkit::Value, std::string> checked_value(const T& v) {
    std::string& pending = pending_value_error();
    pending.clear();
    jsonkit::Value out = to_value(v);
    if (!pending.empty())
        return core_base::err(std::exchange(pending, {}));
    return out;
}
} // namespace scribola_engine::json::hooks

namespace scribola_engine::json {
// The inline objects of a paragraph as a member of the paragraph record:
// read as the object choice and handed over as the model's objects.
struct ObjectListCodec {
    static bool read(jsonkit::Reader& r, std::vector<scribola_doc::para::InlineObject>& out);
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v,
                     std::vector<scribola_doc::para::InlineObject>& out);
};
} // namespace scribola_engine::json
