// Shapes: kinds, dashes and caps, effects, extras, connector ends, warps and
// the canvas style of a group.
#include "scribola_engine/json/shapes.hpp"

#include "colour_codecs.hpp"
#include "describe.hpp"
#include "fill_codecs.hpp"
#include "shape_codecs.hpp"

namespace graphic = scribola_doc::graphic;
namespace line_dash = scribola_doc::line_dash;
namespace connector = scribola_doc::connector;
namespace effects = scribola_doc::effects;
namespace wordart = scribola_doc::wordart;
using scribola_doc::para::CanvasStyle;
using scribola_engine::json::FillMember;

// Refers to the model's own table, not a copy, so the names in files and those taken by
// shape_kind_variant cannot differ. Position in that table is the enumerator value, and reordering
// it would change what existing names mean.
template <> struct jsonkit::Enum<graphic::ShapeKind> {
    static constexpr const auto& names = graphic::shape_kind_names;
};
template <> struct jsonkit::Enum<line_dash::LineCap> {
    static constexpr const auto& names = line_dash::line_cap_names;
};

// Both members are required, so an end that names a shape without a site fails to read. An
// unattached end is expressed by the optional around this record, not by a partly filled one.
template <> struct jsonkit::Record<connector::ConnEnd> {
    static constexpr std::string_view name = "ConnEnd";
    static constexpr auto fields = std::make_tuple(required("id", &connector::ConnEnd::id),
                                                   required("site", &connector::ConnEnd::site));
};

template <> struct jsonkit::Record<wordart::TextWarp> {
    static constexpr std::string_view name = "TextWarp";
    // The preset has to be present. Adjustments may be missing and then read as an empty list,
    // which is also when they are not written, so a warp without them survives a round trip.
    static constexpr auto fields =
        std::make_tuple(required("preset", &wordart::TextWarp::preset),
                        defaulted("adj", &wordart::TextWarp::adj).write(Written::OmitWhenEmpty));
};

// Every member is left out at its default: a written record is never empty.
template <> struct jsonkit::Record<connector::ShapeExtra> {
    using X = connector::ShapeExtra;
    static constexpr std::string_view name = "ShapeExtra";
    // An extra whose only setting is the end arrow is written as {"arrowEnd": true}. The outline
    // fill takes the codec of fill members, so it may be a bare colour as well as a tagged fill.
    static constexpr auto fields = std::make_tuple(
        defaulted("id", &X::id).write(Written::OmitWhenDefault), defaulted("warp", &X::warp),
        defaulted("start", &X::start), defaulted("end", &X::end),
        defaulted("arrowStart", &X::arrow_start).write(Written::OmitWhenFalse),
        defaulted("arrowEnd", &X::arrow_end).write(Written::OmitWhenFalse),
        defaulted("corner", &X::corner),
        defaulted("dash", &X::dash).write(Written::OmitWhenDefault),
        defaulted("cap", &X::cap).write(Written::OmitWhenDefault),
        defaulted<FillMember>("outlineFill", &X::outline_fill));
};

template <> struct jsonkit::Record<effects::ShapeEffects> {
    static constexpr std::string_view name = "ShapeEffects";
    static constexpr auto fields =
        std::make_tuple(defaulted("shadow", &effects::ShapeEffects::shadow),
                        defaulted("glow", &effects::ShapeEffects::glow),
                        defaulted("softEdge", &effects::ShapeEffects::soft_edge));
};

template <> struct jsonkit::Record<CanvasStyle> {
    static constexpr std::string_view name = "CanvasStyle";
    // Fill and stroke keep their keys with null when absent, unlike the outline fill of
    // ShapeExtra, which is then left out.
    static constexpr auto fields = std::make_tuple(
        defaulted<FillMember>("fill", &CanvasStyle::fill).write(Written::NullWhenAbsent),
        defaulted("stroke", &CanvasStyle::stroke).write(Written::NullWhenAbsent),
        defaulted("strokeWidth", &CanvasStyle::stroke_width));
};

// line_dash_tree reads the pattern of a custom dash with this list reader.
JSON_READERS(std::vector<line_dash::DashPair>);
ENGINE_JSON_DESCRIBED(graphic::ShapeKind);
ENGINE_JSON_DESCRIBED(line_dash::LineCap);
// LineDash has no field description; its Codec and Out are written by hand below and declared in
// shape_codecs.hpp, so they are already known at this point.
ENGINE_JSON_DESCRIBED(line_dash::LineDash);
ENGINE_JSON_DESCRIBED(connector::ConnEnd);
ENGINE_JSON_DESCRIBED(std::optional<connector::ConnEnd>);
ENGINE_JSON_DESCRIBED(wordart::TextWarp);
ENGINE_JSON_DESCRIBED(std::optional<wordart::TextWarp>);
ENGINE_JSON_DESCRIBED(effects::ShapeEffects);
ENGINE_JSON_DESCRIBED(connector::ShapeExtra);
ENGINE_JSON_DESCRIBED(CanvasStyle);
ENGINE_JSON_DESCRIBED(std::optional<CanvasStyle>);

namespace {

using line_dash::DashStyle;
using line_dash::LineDash;

// A name alone, or a single key naming the style with its data: the
// pattern for "custom", nothing for the others.
bool line_dash_tree(jsonkit::Tree& t, const jsonkit::Value& v, LineDash& out) {
    const auto& names = line_dash::dash_style_names;
    std::size_t i = 0;
    const jsonkit::Value* data = nullptr;
    // On success i is a valid position among the dash names, which is why it can be cast to a
    // DashStyle below. On failure the error is already in the tree.
    if (!scribola_engine::json::named_case(t, v, names.data(), names.size(), i, data))
        return false;
    if (DashStyle(i) != DashStyle::Custom) {
        // A plain style may come as its bare name or as a key holding null. Any other data under
        // the key is an error.
        if (data && !scribola_engine::json::unit_case(t, *data))
            return false;
        out = LineDash::of(DashStyle(i));
        return true;
    }
    // "custom" as a bare string names the style but brings no pattern, so it is refused.
    if (!data)
        return t.fail(jsonkit::invalid_type("unit variant", "newtype variant"));
    // The pattern is read into a local list first, so a bad entry leaves the caller's dash as it
    // was.
    std::vector<line_dash::DashPair> pairs;
    if (!jsonkit::Codec<std::vector<line_dash::DashPair>>::read(t, *data, pairs))
        return false;
    out = LineDash::custom_of(std::move(pairs));
    return true;
}

} // namespace

namespace jsonkit {

// The value may be a string or an object, so it is buffered whole and then handed to the same
// function as the tree road. Both roads thus accept the same forms.
bool Codec<LineDash>::read(Reader& r, LineDash& out) {
    return scribola_engine::json::read_buffered(r, out, &line_dash_tree);
}

bool Codec<LineDash>::read(Tree& t, const Value& v, LineDash& out) {
    return line_dash_tree(t, v, out);
}

} // namespace jsonkit

namespace scribola_engine::json {

// On success index is below count and data is either null, for a bare name, or points at the value
// under the single key. That pointer leads into v, so v has to outlive its use.
bool named_case(jsonkit::Tree& t, const jsonkit::Value& v, const std::string_view* names,
                std::size_t count, std::size_t& index, const jsonkit::Value*& data) {
    std::string_view name;
    // Cleared first because the bare name branch never sets it, and callers tell the two forms
    // apart by this pointer.
    data = nullptr;
    if (const std::string* s = v.as_string()) {
        name = *s;
    } else if (const jsonkit::Object* o = v.as_object()) {
        // An empty object names no case and one with two keys names more than one, so both fail.
        // The check also makes at(0) valid below.
        if (o->size() != 1)
            return t.fail(jsonkit::invalid_value("map", "map with a single key"));
        name = o->at(0).first;
        data = &o->at(0).second;
    } else {
        return t.fail(jsonkit::invalid_type(t.describe(v), "string or map"));
    }
    // The output parameter is the loop counter itself, so a match leaves it at the right position.
    // Names are compared exactly, including case.
    for (index = 0; index < count; ++index)
        if (names[index] == name)
            return true;
    return t.fail(jsonkit::unknown_variant(name, names, count));
}

// Takes a reference, so a caller has to check that named_case gave any data before calling this.
bool unit_case(jsonkit::Tree& t, const jsonkit::Value& data) {
    if (data.is_null())
        return true;
    return t.fail(jsonkit::invalid_type(t.describe(data), "unit"));
}

namespace {
// A bare colour has no room for transparency, so only a solid fill with exactly 0 qualifies. With
// a transparency of 1 the fill needs its tagged form, or the value would be lost on writing.
bool is_bare_colour(const Fill& f) {
    const auto* s = std::get_if<Fill::Solid>(&f.kind);
    return s && s->transparency == 0;
}
} // namespace

bool FillMember::read(jsonkit::Reader& r, std::optional<Fill>& out) {
    return jsonkit::Codec<std::optional<Fill>>::read(r, out);
}
bool FillMember::read(jsonkit::Tree& t, const jsonkit::Value& v, std::optional<Fill>& out) {
    return jsonkit::Codec<std::optional<Fill>>::read(t, v, out);
}
// Absence is handled first, since both later branches look inside the optional. The same three
// cases in the same order appear in value below, and a change to one has to be made in the other.
bool FillMember::text(PrettyWriter& w, const std::optional<Fill>& f, bool) {
    if (!f) {
        w.null();
        return true;
    }
    // The std::get cannot throw here, as is_bare_colour has just found the solid alternative.
    if (is_bare_colour(*f))
        return Out<scribola_doc::props::Rgb>::text(w, std::get<Fill::Solid>(f->kind).color, false);
    return Out<Fill>::text(w, *f, false);
}
jsonkit::Value FillMember::value(const std::optional<Fill>& f) {
    if (!f)
        return nullptr;
    if (is_bare_colour(*f))
        return Out<scribola_doc::props::Rgb>::value(std::get<Fill::Solid>(f->kind).color);
    return Out<Fill>::value(*f);
}

// The style doubles as an index into the names, the reverse of the cast in line_dash_tree. Only
// the custom style opens an object, since it alone has data to write.
bool Out<LineDash>::text(PrettyWriter& w, const LineDash& d, bool) {
    if (d.style != DashStyle::Custom) {
        w.string(line_dash::dash_style_names[static_cast<std::size_t>(d.style)]);
        return true;
    }
    if (!w.begin_object())
        return false;
    w.write_key("custom");
    // The object is closed only if the pattern was written, and a failure of either step is
    // returned to the caller.
    return Out<std::vector<line_dash::DashPair>>::text(w, d.custom, false) && w.end_object();
}
jsonkit::Value Out<LineDash>::value(const LineDash& d) {
    if (d.style != DashStyle::Custom)
        return jsonkit::Value(line_dash::dash_style_names[static_cast<std::size_t>(d.style)]);
    jsonkit::Object o;
    o.push("custom", Out<std::vector<line_dash::DashPair>>::value(d.custom));
    return o;
}

namespace {
// The value a name stands for, matched exactly.
template <class E, std::size_t N>
Read<E> name_variant(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return E(i);
    // With no reader or tree at hand to hold the error, it is built here with the message alone.
    jsonkit::Error e;
    e.message = jsonkit::unknown_variant(name, names.data(), N);
    return core_base::err(std::move(e));
}
} // namespace

// For callers that hold just the name, not a JSON value; an unknown name gives an error, not a
// default kind.
Read<ShapeKind> shape_kind_variant(std::string_view name) {
    return name_variant<ShapeKind>(graphic::shape_kind_names, name);
}
Read<LineCap> line_cap_variant(std::string_view name) {
    return name_variant<LineCap>(line_dash::line_cap_names, name);
}
Read<ShapeKind> shape_kind_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<ShapeKind>(v);
}

Read<ShapeKind> shape_kind_from_buffer(const jsonkit::Value& node) {
    return from_buffer<ShapeKind>(node);
}
Read<ShapeEffects> shape_effects_from_buffer(const jsonkit::Value& node) {
    return from_buffer<ShapeEffects>(node);
}
Read<ShapeExtra> shape_extra_from_buffer(const jsonkit::Value& node) {
    return from_buffer<ShapeExtra>(node);
}
// Goes through the hand-written tree codec, so a bare name and a single-key object are both
// accepted.
Read<LineDash> line_dash_from_buffer(const jsonkit::Value& node) {
    return from_buffer<LineDash>(node);
}
Read<LineCap> line_cap_from_buffer(const jsonkit::Value& node) {
    return from_buffer<LineCap>(node);
}
Read<ConnEnd> conn_end_from_buffer(const jsonkit::Value& node) {
    return from_buffer<ConnEnd>(node);
}
Read<TextWarp> text_warp_from_buffer(const jsonkit::Value& node) {
    return from_buffer<TextWarp>(node);
}
Read<CanvasStyle> canvas_style_from_buffer(const jsonkit::Value& node) {
    return from_buffer<CanvasStyle>(node);
}

// Adds to an object the caller is building, so the place of "kind" among the keys depends on when
// this is called.
void shape_kind_to_value(jsonkit::Object& o, ShapeKind kind) {
    o.push("kind", enum_to_value(kind));
}
jsonkit::Value shape_effects_to_value(const ShapeEffects& effects) {
    return record_to_value(effects);
}
// The key is pushed whatever the extra holds. Leaving it out for an extra at its defaults is up to
// the caller.
void shape_extra_to_value(jsonkit::Object& o, const ShapeExtra& extra) {
    o.push("extra", record_to_value(extra));
}
// Takes the optional itself, so the key is pushed for a missing canvas too and the optional's
// writer decides the value.
void canvas_style_to_value(jsonkit::Object& o, const std::optional<CanvasStyle>& canvas) {
    o.push("canvas", Out<std::optional<CanvasStyle>>::value(canvas));
}

} // namespace scribola_engine::json
