// Character properties and their tracked formatting change.
#include "scribola_engine/json/char_props.hpp"

#include "colour_codecs.hpp"
#include "describe.hpp"
#include "tag_first.hpp"

namespace props = scribola_doc::props;
using props::CharProps;

namespace scribola_engine::json {
namespace {

// The form's flat record: every field of the character properties as one
// member, in the form's key order. The model keeps its seldom-set fields in a
// shared group; reading and writing go through this record, so the form
// (object and array alike) does not show that grouping.
struct CharPropsForm {
    scribola_doc::OptText style, font, sym_font;
    std::optional<float> size;
    std::optional<bool> bold, italic;
    std::optional<props::Underline> underline;
    std::optional<props::Rgb> underline_color;
    std::optional<bool> strike, double_strike;
    std::optional<props::TextColor> color;
    std::optional<props::Highlight> highlight;
    std::optional<props::Rgb> shading;
    std::optional<props::Border> border;
    std::optional<props::VertAlign> vert_align;
    std::optional<bool> caps, small_caps, hidden;
    std::optional<float> spacing, scale, position, kern;
    std::optional<props::Ligatures> ligatures;
    std::optional<bool> outline, shadow, emboss, engrave;
    scribola_doc::Boxed<scribola_doc::wordart::TextEffects> text_effects;
    scribola_doc::OptText lang;
    std::optional<bool> no_proof, rtl, cs;
    scribola_doc::OptText font_cs, font_ea;
    std::optional<float> size_cs;
    std::optional<bool> bold_cs, italic_cs;
    scribola_doc::OptText lang_bidi, lang_ea;
    std::optional<props::EastAsianLayout> east_asian_layout;
    scribola_doc::OptText link;
    std::optional<std::uint32_t> ins, del;
    scribola_doc::Boxed<props::PropChange<CharProps>> fmt_change;
};

// Into the record being read, every field replaced. The shared group is
// made only when one of its fields is set: each of them is empty by
// default, so a group with none set is the default one.
void from_form(CharPropsForm&& f, CharProps& c) {
#define SCRIBOLA_FORM_FIELD(x) c.x = std::move(f.x);
    SCRIBOLA_CHAR_FIELDS(SCRIBOLA_FORM_FIELD)
#undef SCRIBOLA_FORM_FIELD
    bool rare = false;
#define SCRIBOLA_FORM_FIELD(x) rare = rare || f.x.has_value();
    SCRIBOLA_CHAR_RARE_FIELDS(SCRIBOLA_FORM_FIELD)
#undef SCRIBOLA_FORM_FIELD
    if (!rare) {
        c.rare = scribola_doc::Cow<props::CharRare>();
        return;
    }
    props::CharRare r;
#define SCRIBOLA_FORM_FIELD(x) r.x = std::move(f.x);
    SCRIBOLA_CHAR_RARE_FIELDS(SCRIBOLA_FORM_FIELD)
#undef SCRIBOLA_FORM_FIELD
    c.rare = scribola_doc::Cow<props::CharRare>(std::move(r));
}

} // namespace
} // namespace scribola_engine::json

using scribola_engine::json::CharPropsForm;

template <> struct jsonkit::Record<CharPropsForm> {
    static constexpr std::string_view name = "CharProps";
    static constexpr auto fields = std::make_tuple(
        defaulted("style", &CharPropsForm::style), defaulted("font", &CharPropsForm::font),
        defaulted("symFont", &CharPropsForm::sym_font), defaulted("size", &CharPropsForm::size),
        defaulted("bold", &CharPropsForm::bold), defaulted("italic", &CharPropsForm::italic),
        defaulted("underline", &CharPropsForm::underline),
        defaulted("underlineColor", &CharPropsForm::underline_color),
        defaulted("strike", &CharPropsForm::strike),
        defaulted("doubleStrike", &CharPropsForm::double_strike),
        defaulted("color", &CharPropsForm::color),
        defaulted("highlight", &CharPropsForm::highlight),
        defaulted("shading", &CharPropsForm::shading), defaulted("border", &CharPropsForm::border),
        defaulted("vertAlign", &CharPropsForm::vert_align), defaulted("caps", &CharPropsForm::caps),
        defaulted("smallCaps", &CharPropsForm::small_caps),
        defaulted("hidden", &CharPropsForm::hidden), defaulted("spacing", &CharPropsForm::spacing),
        defaulted("scale", &CharPropsForm::scale), defaulted("position", &CharPropsForm::position),
        defaulted("kern", &CharPropsForm::kern), defaulted("ligatures", &CharPropsForm::ligatures),
        defaulted("outline", &CharPropsForm::outline), defaulted("shadow", &CharPropsForm::shadow),
        defaulted("emboss", &CharPropsForm::emboss), defaulted("engrave", &CharPropsForm::engrave),
        defaulted("textEffects", &CharPropsForm::text_effects),
        defaulted("lang", &CharPropsForm::lang), defaulted("noProof", &CharPropsForm::no_proof),
        defaulted("rtl", &CharPropsForm::rtl), defaulted("cs", &CharPropsForm::cs),
        defaulted("fontCs", &CharPropsForm::font_cs), defaulted("fontEa", &CharPropsForm::font_ea),
        defaulted("sizeCs", &CharPropsForm::size_cs), defaulted("boldCs", &CharPropsForm::bold_cs),
        defaulted("italicCs", &CharPropsForm::italic_cs),
        defaulted("langBidi", &CharPropsForm::lang_bidi),
        defaulted("langEa", &CharPropsForm::lang_ea),
        defaulted("eastAsianLayout", &CharPropsForm::east_asian_layout),
        defaulted("link", &CharPropsForm::link), defaulted("ins", &CharPropsForm::ins),
        defaulted("del", &CharPropsForm::del), defaulted("fmtChange", &CharPropsForm::fmt_change));
};

JSON_READERS(CharPropsForm);

namespace {
// The object form is read straight into the model's record: each key of the
// flat form goes to the member of the same name, in the record or in its
// shared group, so that no flat record is built, converted and destroyed
// for every run. Place<&CharPropsForm::x> finds member x.
template <auto M> struct Place;
#define SCRIBOLA_PLACE_COMMON(x)                                                                   \
    template <> struct Place<&CharPropsForm::x> {                                                  \
        static constexpr bool rare = false;                                                        \
        static auto& of(CharProps& c) { return c.x; }                                              \
        static const auto& in(const CharProps& c, const props::CharRare&) { return c.x; }          \
    };
// The record is cleared before it is read, so its shared group is one this
// read made and no other holder refers to: it is written without asking the
// group whether it must be copied first.
props::CharRare& own_rare(CharProps& c) {
    if (c.rare.shares(scribola_doc::Cow<props::CharRare>()))
        return c.rare.mut();
    return const_cast<props::CharRare&>(*c.rare);
}
#define SCRIBOLA_PLACE_RARE(x)                                                                     \
    template <> struct Place<&CharPropsForm::x> {                                                  \
        static constexpr bool rare = true;                                                         \
        static auto& of(CharProps& c) { return own_rare(c).x; }                                    \
        static const auto& in(const CharProps&, const props::CharRare& r) { return r.x; }          \
    };
SCRIBOLA_CHAR_FIELDS(SCRIBOLA_PLACE_COMMON)
SCRIBOLA_CHAR_RARE_FIELDS(SCRIBOLA_PLACE_RARE)
#undef SCRIBOLA_PLACE_COMMON
#undef SCRIBOLA_PLACE_RARE

// Every field of the form is a member of the record or of its group (its
// Place is made from the model's lists of them), and the lists name no
// other: the writers below and the default test (props_defaults.hpp) walk
// the record by them.
#define SCRIBOLA_COUNT_FIELD(x) +1
static_assert(0 SCRIBOLA_CHAR_FIELDS(SCRIBOLA_COUNT_FIELD)
                  SCRIBOLA_CHAR_RARE_FIELDS(SCRIBOLA_COUNT_FIELD) ==
              jsonkit::detail::field_count<CharPropsForm>());
#undef SCRIBOLA_COUNT_FIELD

// Field I of the flat form, read with the form's own codec and absence rule.
template <std::size_t I> struct InPlace {
    static constexpr const auto& field = std::get<I>(jsonkit::Record<CharPropsForm>::fields);
    using Codec = typename std::decay_t<decltype(field)>::codec;
    using At = Place<field.member>;
    static bool text(jsonkit::Reader& r, void* o) {
        return Codec::read(r, At::of(*static_cast<CharProps*>(o)));
    }
    static bool tree(jsonkit::Tree& t, const jsonkit::Value& v, void* o) {
        return Codec::read(t, v, At::of(*static_cast<CharProps*>(o)));
    }
    static void absent(void* o) {
        auto& m = At::of(*static_cast<CharProps*>(o));
        if constexpr (field.has_fallback)
            m = field.fallback();
        else if constexpr (requires { Codec::absent(m); })
            Codec::absent(m);
        else
            jsonkit::detail::clear_member(m);
    }
};
template <std::size_t... I>
constexpr std::array<jsonkit::FieldReader, sizeof...(I)>
in_place_fields(std::index_sequence<I...>) {
    return {jsonkit::FieldReader{std::get<I>(jsonkit::Record<CharPropsForm>::fields).presence,
                                 &InPlace<I>::text, &InPlace<I>::tree, &InPlace<I>::absent}...};
}
constexpr auto kInPlaceFields =
    in_place_fields(std::make_index_sequence<jsonkit::detail::field_count<CharPropsForm>()>());
// The form's table (name, keys, rules) with the readers into the model.
constexpr jsonkit::RecordTable in_place_table() {
    jsonkit::RecordTable t = jsonkit::detail::record_table<CharPropsForm>;
    t.fields = kInPlaceFields.data();
    return t;
}
constexpr jsonkit::RecordTable kInPlaceTable = in_place_table();
constinit const jsonkit::TypeReader kInPlaceReader = {
    &jsonkit::detail::read_record_text, &jsonkit::detail::read_record_tree, &kInPlaceTable};

// Every field unset, as a flat form just made would convert.
void clear_char_props(CharProps& c) {
#define SCRIBOLA_CLEAR_FIELD(x) jsonkit::detail::clear_member(c.x);
    SCRIBOLA_CHAR_FIELDS(SCRIBOLA_CLEAR_FIELD)
#undef SCRIBOLA_CLEAR_FIELD
    if (!c.rare.shares(scribola_doc::Cow<props::CharRare>()))
        c.rare = scribola_doc::Cow<props::CharRare>();
}
// A shared group that a key made but that holds no value (a null) is not
// kept: a group with none set is the default one.
void drop_empty_rare(CharProps& c) {
    if (c.rare.shares(scribola_doc::Cow<props::CharRare>()))
        return;
    const props::CharRare& r = *c.rare;
    bool rare = false;
#define SCRIBOLA_FORM_FIELD(x) rare = rare || r.x.has_value();
    SCRIBOLA_CHAR_RARE_FIELDS(SCRIBOLA_FORM_FIELD)
#undef SCRIBOLA_FORM_FIELD
    if (!rare)
        c.rare = scribola_doc::Cow<props::CharRare>();
}

bool read_char_props_text(const jsonkit::TypeReader&, jsonkit::Reader& r, void* out) {
    namespace tf = scribola_engine::json::tag_first;
    CharProps& c = *static_cast<CharProps*>(out);
    // The object form straight into the record, cleared first, so that its
    // absent fields are left as cleared; anything else, and every error, is
    // read again through the flat form by the record's own reader, which
    // gives its value and error texts.
    if (!r.failed() && r.skip_ws() == '{') {
        tf::Mark start(r);
        if (r.enter()) {
            r.bump();
            clear_char_props(c);
            if (tf::members(kInPlaceReader, {}, r, &c, tf::fresh_fields<CharPropsForm>(), true)) {
                drop_empty_rare(c);
                return true;
            }
        }
        start.restore(r);
    }
    CharPropsForm f;
    if (!jsonkit::Codec<CharPropsForm>::read(r, f))
        return false;
    scribola_engine::json::from_form(std::move(f), c);
    return true;
}
bool read_char_props_tree(const jsonkit::TypeReader&, jsonkit::Tree& t, const jsonkit::Value& v,
                          void* out) {
    CharPropsForm f;
    if (!jsonkit::Codec<CharPropsForm>::read(t, v, f))
        return false;
    scribola_engine::json::from_form(std::move(f), *static_cast<CharProps*>(out));
    return true;
}
} // namespace

template <>
constinit const jsonkit::TypeReader jsonkit::Readers<CharProps>::table = {
    &read_char_props_text, &read_char_props_tree, nullptr};

namespace {
// The record is written straight from the model, by the flat form's fields
// in the form's order: each field's member is found in the record or in its
// group, and written by that field's rule, key and writer. A record whose
// group is the default one has none of the group's fields set, so it is
// written by the record's own fields alone.
template <bool Rare, std::size_t I>
bool write_char_field(scribola_engine::json::PrettyWriter& w, const CharProps& c,
                      const props::CharRare& r) {
    using At = Place<std::get<I>(jsonkit::Record<CharPropsForm>::fields).member>;
    if constexpr (At::rare && !Rare)
        return true;
    else
        return scribola_engine::json::detail::write_field<CharPropsForm, I>(w, At::in(c, r));
}
template <bool Rare, std::size_t... I>
bool write_char_fields(scribola_engine::json::PrettyWriter& w, const CharProps& c,
                       const props::CharRare& r, std::index_sequence<I...>) {
    return (write_char_field<Rare, I>(w, c, r) && ...);
}
template <std::size_t... I>
void char_fields_to_value(jsonkit::Object& o, const CharProps& c, std::index_sequence<I...>) {
    const props::CharRare& r = *c.rare;
    (scribola_engine::json::detail::field_to_value<CharPropsForm, I>(
         o, Place<std::get<I>(jsonkit::Record<CharPropsForm>::fields).member>::in(c, r)),
     ...);
}
constexpr auto kCharFields =
    std::make_index_sequence<jsonkit::detail::field_count<CharPropsForm>()>();
} // namespace

namespace scribola_engine::json {
template <> struct OwnWriters<CharProps> {
    static bool text(PrettyWriter& w, const CharProps& c) {
        if (!w.begin_object())
            return false;
        const bool ok = c.rare.shares(scribola_doc::Cow<props::CharRare>())
                            ? write_char_fields<false>(w, c, *c.rare, kCharFields)
                            : write_char_fields<true>(w, c, *c.rare, kCharFields);
        return ok && w.end_object();
    }
    static jsonkit::Value value(const CharProps& c) {
        jsonkit::Object o;
        char_fields_to_value(o, c, kCharFields);
        return o;
    }
};
} // namespace scribola_engine::json

template <> struct jsonkit::Record<props::PropChange<CharProps>> {
    static constexpr std::string_view name = "PropChange";
    static constexpr auto fields =
        std::make_tuple(required("rev", &props::PropChange<CharProps>::rev),
                        required("old", &props::PropChange<CharProps>::old));
};

template struct ::scribola_engine::json::Writers<CharProps>;
ENGINE_JSON_DESCRIBED(props::PropChange<CharProps>);
ENGINE_JSON_DESCRIBED(std::optional<CharProps>);

namespace scribola_engine::json {

Read<CharProps> read_char_props(jsonkit::Reader& r) {
    return scribola_engine::json::read<CharProps>(r);
}
Read<CharProps> char_props_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<CharProps>(v);
}
Read<CharProps> char_props_from_buffer(const jsonkit::Value& node) {
    return from_buffer<CharProps>(node);
}
bool write_char_props(PrettyWriter& w, const CharProps& props) {
    return write_text(w, props);
}
jsonkit::Value char_props_to_value(const CharProps& props) {
    return to_value(props);
}

} // namespace scribola_engine::json
