#pragma once
// Members of drawing records with an encoding of their own, for the units
// that describe records holding them. Defined in shapes.cpp and
// graphics.cpp.
//
// FillMember is the field codec of a fill member ("fill" of a shape or a
// canvas, "outlineFill" of a shape's extras): read as an optional fill (null
// is none, then a bare colour or the tagged forms), written as null when
// absent, as the bare colour for a solid fill of transparency 0, and tagged
// otherwise. Use it as `defaulted<FillMember>("fill", &Shape::fill)`.
#include <optional>

#include "describe.hpp"
#include "scribola_doc/fill.hpp"
#include "scribola_doc/graphic.hpp"
#include "scribola_doc/line_dash.hpp"

namespace scribola_engine::json {

// Reads text through the reader of buffered nodes: the value is buffered
// first, and an error takes the place where the text reader stands.
template <class T>
bool read_buffered(jsonkit::Reader& r, T& out,
                   bool (*tree)(jsonkit::Tree&, const jsonkit::Value&, T&)) {
    jsonkit::Value v;
    if (!jsonkit::read_value(r, v, true))
        return false;
    jsonkit::Tree t{jsonkit::Tree::Mode::Content, {}, r.null_as_unit()};
    if (tree(t, v, out))
        return true;
    r.fail_unplaced(std::move(t.error.message));
    return r.place_error();
}

// A case of a choice named by a bare string or by the one key of an
// object: its index among `names`, and its data (none for a bare name).
bool named_case(jsonkit::Tree& t, const jsonkit::Value& v, const std::string_view* names,
                std::size_t count, std::size_t& index, const jsonkit::Value*& data);
// The data of a case that carries none: null, in every input.
bool unit_case(jsonkit::Tree& t, const jsonkit::Value& data);

// A record read from a buffered node into a newly made shared block.
template <class T> Read<scribola_doc::Shared<T>> shared_from_buffer(const jsonkit::Value& node) {
    auto r = from_buffer<T>(node);
    if (!r)
        return core_base::err(std::move(r.error()));
    return scribola_doc::Shared<T>(std::move(*r));
}

struct FillMember {
    using Fill = scribola_doc::fill::Fill;
    static bool read(jsonkit::Reader& r, std::optional<Fill>& out);
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, std::optional<Fill>& out);
    static bool text(PrettyWriter& w, const std::optional<Fill>& f, bool);
    static jsonkit::Value value(const std::optional<Fill>& f);
};

template <> struct Out<scribola_doc::line_dash::LineDash> {
    static bool text(PrettyWriter& w, const scribola_doc::line_dash::LineDash& d, bool);
    static jsonkit::Value value(const scribola_doc::line_dash::LineDash& d);
};
template <> struct Out<scribola_doc::graphic::PathSeg> {
    static bool text(PrettyWriter& w, const scribola_doc::graphic::PathSeg& s, bool);
    static jsonkit::Value value(const scribola_doc::graphic::PathSeg& s);
};

} // namespace scribola_engine::json

// Dash styles and path steps are named by a single key that holds their data
// ({"custom": [...]}, {"move": [x, y]}), or by a bare name when they have
// none.
template <> struct jsonkit::Codec<scribola_doc::line_dash::LineDash> {
    static bool read(Reader& r, scribola_doc::line_dash::LineDash& out);
    static bool read(Tree& t, const Value& v, scribola_doc::line_dash::LineDash& out);
};
template <> struct jsonkit::Codec<scribola_doc::graphic::PathSeg> {
    static bool read(Reader& r, scribola_doc::graphic::PathSeg& out);
    static bool read(Tree& t, const Value& v, scribola_doc::graphic::PathSeg& out);
};
