// The bodies of the drawing objects (shape, group, graphic), an image's kept
// embedding, the placement of floating objects and the equation object: the
// members that follow "type", described once here and read and written
// through the seams of object_hooks.hpp.
//
// The object choice reads each of these cases through the hooked codec
// (object_hooks.hpp), so the record tables built here are reached by their
// table, never by jsonkit::Codec of the case.
#include <string>
#include <utility>

#include "colour_codecs.hpp"
#include "describe.hpp"
#include "object_hooks.hpp"
#include "scribola_engine/json/anchor.hpp"
#include "scribola_engine/json/equations.hpp"
#include "scribola_engine/json/graphics.hpp"
#include "scribola_engine/json/objects.hpp"
#include "scribola_engine/json/shapes.hpp"
#include "shape_codecs.hpp"

namespace para = scribola_doc::para;
using para::InlineObject;
using IO = InlineObject;
using scribola_engine::json::FillMember;

namespace {

// A group's "children": read and written by the object lists' own readers
// and writers, which read each child's "obj" as a whole inline object.
struct ChildrenMember {
    using Children = std::vector<para::GroupChild>;
    static bool read(jsonkit::Reader& r, Children& out) {
        return scribola_engine::json::read_group_children(r, out);
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, Children& out) {
        return scribola_engine::json::read_group_children(t, v, out);
    }
    static bool text(scribola_engine::json::PrettyWriter& w, const Children& c, bool) {
        return scribola_engine::json::write_group_children(w, c);
    }
    // The converter of the children takes the pending error of the value
    // writers for itself; the one an earlier member left stays.
    static jsonkit::Value value(const Children& c) {
        std::string& pending = scribola_engine::json::hooks::pending_value_error();
        std::string earlier = std::exchange(pending, {});
        auto v = scribola_engine::json::group_children_to_value(c);
        pending = std::move(earlier);
        if (v)
            return std::move(*v);
        if (pending.empty())
            pending = std::move(v.error());
        return nullptr;
    }
};

} // namespace

#define OBJECT_CASE(Name)                                                                          \
    static constexpr std::string_view kind = "struct variant";                                     \
    static constexpr std::string_view name = "InlineObject::" Name

template <> struct jsonkit::Record<IO::Shape> {
    OBJECT_CASE("Shape");
    using S = IO::Shape;
    static constexpr auto fields = std::make_tuple(
        required("kind", &S::kind), required("w", &S::w), required("h", &S::h),
        defaulted<FillMember>("fill", &S::fill).write(Written::NullWhenAbsent),
        defaulted("stroke", &S::stroke).write(Written::NullWhenAbsent),
        defaulted("stroke_width", &S::stroke_width), defaulted("float", &S::float_),
        defaulted("story", &S::story).write(Written::NullWhenAbsent),
        defaulted("freeform", &S::freeform),
        defaulted("effects", &S::effects).write(Written::OmitWhenEmpty),
        defaulted("extra", &S::extra).write(Written::OmitWhenEmpty));
};
template <> struct jsonkit::Record<IO::Group> {
    OBJECT_CASE("Group");
    using G = IO::Group;
    static constexpr auto fields = std::make_tuple(
        required("w", &G::w), required("h", &G::h), defaulted("float", &G::float_),
        required("ch_w", &G::ch_w), required("ch_h", &G::ch_h),
        required<ChildrenMember>("children", &G::children), defaulted("canvas", &G::canvas));
};
template <> struct jsonkit::Record<IO::Graphic> {
    OBJECT_CASE("Graphic");
    using G = IO::Graphic;
    static constexpr auto fields = std::make_tuple(
        required("w", &G::w), required("h", &G::h), defaulted("alt", &G::alt),
        defaulted("float", &G::float_),
        required("graphic", &G::graphic).write(Written::NullWhenAbsent));
};
#undef OBJECT_CASE

JSON_READERS(IO::Shape);
JSON_READERS(IO::Group);
JSON_READERS(IO::Graphic);

namespace scribola_engine::json::hooks {

namespace {
// The record reader of a case, past the hooked codec the object choice uses.
template <class T> bool read_described(jsonkit::Tree& t, const jsonkit::Value& v, T& out) {
    const jsonkit::TypeReader& d = jsonkit::Readers<T>::table;
    return d.tree(d, t, v, &out);
}

// Members converted into `out`; the first error met below them, if any,
// comes back in `error`, and the error an earlier sibling left stays pending.
template <class T> bool members_value(const T& rec, jsonkit::Object& out, std::string& error) {
    std::string& pending = pending_value_error();
    std::string earlier = std::exchange(pending, {});
    members_to_value(out, rec);
    error = std::exchange(pending, std::move(earlier));
    return error.empty();
}
} // namespace

// --- placement ------------------------------------------------------------------------

bool read_placement(jsonkit::Reader& r, Float& out) {
    return jsonkit::Codec<Float>::read(r, out);
}
bool read_placement(jsonkit::Tree& t, const jsonkit::Value& v, Float& out) {
    return jsonkit::Codec<Float>::read(t, v, out);
}
bool write_placement(PrettyWriter& w, const Float& f) {
    return write_float(w, f);
}
bool placement_to_value(const Float& f, jsonkit::Value& out, std::string&) {
    out = float_value(f);
    return true;
}

// --- kept embedding -------------------------------------------------------------------

bool read_embedded(jsonkit::Tree& t, const jsonkit::Value& v,
                   scribola_doc::drawing::Embedded& out) {
    return jsonkit::Codec<scribola_doc::drawing::Embedded>::read(t, v, out);
}
bool write_embedded(PrettyWriter& w, const scribola_doc::drawing::Embedded& e) {
    return write_text(w, e);
}
bool embedded_to_value(const scribola_doc::drawing::Embedded& e, jsonkit::Value& out,
                       std::string&) {
    out = to_value(e);
    return true;
}

// --- object bodies --------------------------------------------------------------------

bool read_shape(jsonkit::Tree& t, const jsonkit::Value& payload, InlineObject::Shape& out) {
    return read_described(t, payload, out);
}
bool write_shape_members(PrettyWriter& w, const InlineObject::Shape& s) {
    return write_members_text(w, s);
}
bool shape_members_to_value(const InlineObject::Shape& s, jsonkit::Object& out,
                            std::string& error) {
    return members_value(s, out, error);
}

bool read_group(jsonkit::Tree& t, const jsonkit::Value& payload, InlineObject::Group& out) {
    return read_described(t, payload, out);
}
bool write_group_members(PrettyWriter& w, const InlineObject::Group& g) {
    return write_members_text(w, g);
}
bool group_members_to_value(const InlineObject::Group& g, jsonkit::Object& out,
                            std::string& error) {
    return members_value(g, out, error);
}

bool read_graphic(jsonkit::Tree& t, const jsonkit::Value& payload, InlineObject::Graphic& out) {
    return read_described(t, payload, out);
}
bool write_graphic_members(PrettyWriter& w, const InlineObject::Graphic& g) {
    return write_members_text(w, g);
}
bool graphic_members_to_value(const InlineObject::Graphic& g, jsonkit::Object& out,
                              std::string& error) {
    return members_value(g, out, error);
}

// The equation record is described with the equations (equations.cpp),
// whose writer leaves out a "math" that states nothing: such a "math" reads
// as none, so that what is read writes and reads back the same.
bool read_equation(jsonkit::Tree& t, const jsonkit::Value& payload, InlineObject::Equation& out) {
    if (!read_described(t, payload, out))
        return false;
    if (out.math && out.math->is_empty())
        out.math.reset();
    return true;
}
bool write_equation_members(PrettyWriter& w, const InlineObject::Equation& e) {
    return ::scribola_engine::json::write_equation_members(w, e);
}
bool equation_members_to_value(const InlineObject::Equation& e, jsonkit::Object& out,
                               std::string&) {
    ::scribola_engine::json::equation_members_to_value(out, e);
    return true;
}

} // namespace scribola_engine::json::hooks
