// Stand-ins for the object records whose families are not built yet: every
// reader refuses the object kind and every writer fails naming the member,
// so that a document holding such an object is neither read half nor written
// as something that would not read back.
#include <string_view>

#include "object_hooks.hpp"
#include "scribola_engine/json/pretty.hpp"

namespace scribola_engine::json::hooks {

namespace {

// Readers and writers share this wording, so a refused shape reads the same both ways: unsupported
// object kind `shape`.
std::string unsupported(std::string_view kind) {
    return "unsupported object kind `" + std::string(kind) + "`";
}

// The hook returns what fail returns, and its record argument is never written to.
bool refuse(::json::Tree& t, std::string_view kind) {
    return t.fail(unsupported(kind));
}

// Value writers have no writer object to keep an error, so the message goes out through `error`,
// replacing whatever it held. For the kept embedding it reads: cannot write `ole`: unsupported
// object kind `ole`.
bool refuse_value(std::string& error, std::string_view key, std::string_view kind) {
    error = "cannot write `" + std::string(key) + "`: " + unsupported(kind);
    return false;
}

} // namespace

// Calls fail directly, because refuse takes a Tree and this overload reads from the text.
bool read_placement(::json::Reader& r, Float&) {
    return r.fail(unsupported("float"));
}
bool read_placement(::json::Tree& t, const ::json::Value&, Float&) {
    return refuse(t, "float");
}
bool write_placement(PrettyWriter& w, const Float&) {
    return w.fail("float", unsupported("float"));
}
bool placement_to_value(const Float&, ::json::Value&, std::string& error) {
    return refuse_value(error, "float", "float");
}

// read_ole handles null before it calls this hook, so an image whose "ole" is null is not refused
// here.
bool read_embedded(::json::Tree& t, const ::json::Value&, scribola_doc::drawing::Embedded&) {
    return refuse(t, "ole");
}
bool write_embedded(PrettyWriter& w, const scribola_doc::drawing::Embedded&) {
    return w.fail("ole", unsupported("ole"));
}
// Reached from Out<OleSlot>::value only when the image holds an embedding; an empty slot never
// gets this far.
bool embedded_to_value(const scribola_doc::drawing::Embedded&, ::json::Value&,
                       std::string& error) {
    return refuse_value(error, "ole", "ole");
}

bool read_shape(::json::Tree& t, const ::json::Value&, InlineObject::Shape&) {
    return refuse(t, "shape");
}
// The caller has already opened the object and written its "type", so a failure here leaves
// unfinished text in the writer.
bool write_shape_members(PrettyWriter& w, const InlineObject::Shape&) {
    return w.fail("shape", unsupported("shape"));
}
// The object keeps the "type" pushed before the call; object_members_value passes the error on to
// pending_value_error.
bool shape_members_to_value(const InlineObject::Shape&, ::json::Object&, std::string& error) {
    return refuse_value(error, "shape", "shape");
}

bool read_group(::json::Tree& t, const ::json::Value&, InlineObject::Group&) {
    return refuse(t, "group");
}
bool write_group_members(PrettyWriter& w, const InlineObject::Group&) {
    return w.fail("group", unsupported("group"));
}
// The group is refused as a whole, without looking at its children.
bool group_members_to_value(const InlineObject::Group&, ::json::Object&, std::string& error) {
    return refuse_value(error, "group", "group");
}

bool read_graphic(::json::Tree& t, const ::json::Value&, InlineObject::Graphic&) {
    return refuse(t, "graphic");
}
bool write_graphic_members(PrettyWriter& w, const InlineObject::Graphic&) {
    return w.fail("graphic", unsupported("graphic"));
}
bool graphic_members_to_value(const InlineObject::Graphic&, ::json::Object&,
                              std::string& error) {
    return refuse_value(error, "graphic", "graphic");
}

bool read_equation(::json::Tree& t, const ::json::Value&, InlineObject::Equation&) {
    return refuse(t, "equation");
}
bool write_equation_members(PrettyWriter& w, const InlineObject::Equation&) {
    return w.fail("equation", unsupported("equation"));
}
// The equation itself is not examined, so even one with nothing set is refused.
bool equation_members_to_value(const InlineObject::Equation&, ::json::Object&,
                               std::string& error) {
    return refuse_value(error, "equation", "equation");
}

} // namespace scribola_engine::json::hooks
