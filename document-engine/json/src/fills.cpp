// Fills, gradients and the fill of WordArt letters.
#include "scribola_engine/json/fills.hpp"

#include "colour_codecs.hpp"
#include "describe.hpp"
#include "fill_codecs.hpp"
#include "scribola_engine/json/primitives.hpp"

namespace fill = scribola_doc::fill;
namespace wordart = scribola_doc::wordart;

namespace {
// The tagged form of a fill, the second way a fill is read.
struct TaggedFill {
    // The wrapper gives the tagged form a type of its own. The Codec of fill::Fill tries two ways
    // of reading, while Union<TaggedFill> describes just the second, and keeping them apart lets
    // the first call the second without calling itself.
    fill::Fill fill;
};
// The union of the two ways, as the catch-all error names it.
inline constexpr char kFillName[] = "AnyForm";
} // namespace

template <> struct jsonkit::Enum<fill::PathShape> {
    static constexpr const auto& names = fill::path_shape_names;
};
template <> struct jsonkit::Enum<fill::TileFlip> {
    static constexpr const auto& names = fill::tile_flip_names;
};

template <> struct jsonkit::Record<wordart::GradStop> {
    static constexpr std::string_view name = "GradStop";
    // A stop needs its position and colour; a missing "transparency" takes its default.
    static constexpr auto fields = std::make_tuple(
        required("pos", &wordart::GradStop::pos), required("color", &wordart::GradStop::color),
        defaulted("transparency", &wordart::GradStop::transparency));
};

template <> struct jsonkit::Record<fill::GradientKind::Linear> {
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "GradientKind::Linear";
    // "angle" is required here, while the gradient of a TextFill may leave its angle out.
    static constexpr auto fields =
        std::make_tuple(required("angle", &fill::GradientKind::Linear::angle),
                        defaulted("scaled", &fill::GradientKind::Linear::scaled));
};
template <> struct jsonkit::Record<fill::GradientKind::Path> {
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "GradientKind::Path";
    static constexpr auto fields =
        std::make_tuple(required("shape", &fill::GradientKind::Path::shape),
                        required("focus", &fill::GradientKind::Path::focus));
};
template <> struct jsonkit::Union<fill::GradientKind> {
    static constexpr std::string_view name = "GradientKind";
    static constexpr std::string_view tag = "type";
    // The order is that of the variant's alternatives, so "linear" has to stay at index 0 and
    // "path" at index 1.
    static constexpr std::array<std::string_view, 2> names{"linear", "path"};
    static auto& get(fill::GradientKind& k) { return k.kind; }
};

// "tile" is written when set, "flip" when not "none".
template <> struct jsonkit::Record<fill::Gradient> {
    static constexpr std::string_view name = "Gradient";
    // "kind" is a tagged object inside the gradient, as in "kind": {"type": "path", ...}, so its
    // "type" does not clash with the "type" that tags the fill itself.
    static constexpr auto fields = std::make_tuple(
        required("stops", &fill::Gradient::stops), required("kind", &fill::Gradient::kind),
        defaulted("tile", &fill::Gradient::tile),
        defaulted("rotWithShape", &fill::Gradient::rot_with_shape),
        defaulted("flip", &fill::Gradient::flip).write(Written::OmitWhenDefault));
};

template <> struct jsonkit::Record<fill::Fill::Solid> {
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "Fill::Solid";
    static constexpr auto fields =
        std::make_tuple(required("color", &fill::Fill::Solid::color),
                        defaulted("transparency", &fill::Fill::Solid::transparency));
};
template <> struct jsonkit::Union<TaggedFill> {
    static constexpr std::string_view name = "Fill";
    static constexpr std::string_view tag = "type";
    static constexpr std::array<std::string_view, 2> names{"solid", "gradient"};
    // Hands out the variant of the wrapped Fill, so the tagged reader fills it in place and
    // fill_from_node has only to move the result out.
    static auto& get(TaggedFill& f) { return f.fill.kind; }
};

template <> struct jsonkit::Record<wordart::TextFill::None> {
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "TextFill::None";
    // There are no members to read or write, so the whole form is {"type": "none"}.
    static constexpr auto fields = std::tuple<>();
};
template <> struct jsonkit::Record<wordart::TextFill::Solid> {
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "TextFill::Solid";
    static constexpr auto fields =
        std::make_tuple(required("color", &wordart::TextFill::Solid::color),
                        defaulted("transparency", &wordart::TextFill::Solid::transparency));
};
template <> struct jsonkit::Record<wordart::TextFill::Gradient> {
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "TextFill::Gradient";
    // Here "angle" sits beside "stops" with no nested "kind", so this form has no place for a path
    // gradient.
    static constexpr auto fields =
        std::make_tuple(required("stops", &wordart::TextFill::Gradient::stops),
                        defaulted("angle", &wordart::TextFill::Gradient::angle));
};
template <> struct jsonkit::Union<wordart::TextFill> {
    static constexpr std::string_view name = "TextFill";
    static constexpr std::string_view tag = "type";
    // "none" comes first, which shifts the other two by one against the names of TaggedFill. Each
    // table follows its own variant.
    static constexpr std::array<std::string_view, 3> names{"none", "solid", "gradient"};
    static auto& get(wordart::TextFill& f) { return f.kind; }
};

// Readers alone are enough for the wrapper: Out<fill::Fill> writes it through the union helpers.
JSON_READERS(TaggedFill);
JSON_READERS(std::vector<wordart::GradStop>);
ENGINE_JSON_DESCRIBED(fill::PathShape);
ENGINE_JSON_DESCRIBED(fill::TileFlip);
ENGINE_JSON_DESCRIBED(wordart::GradStop);
ENGINE_JSON_DESCRIBED(fill::GradientKind);
ENGINE_JSON_DESCRIBED(fill::Gradient);
ENGINE_JSON_DESCRIBED(fill::Fill);
ENGINE_JSON_DESCRIBED(std::optional<fill::Fill>);
ENGINE_JSON_DESCRIBED(wordart::TextFill);
ENGINE_JSON_DESCRIBED(std::optional<wordart::TextFill>);

namespace {

// A bare colour first, then the tagged forms; one error when none fits.
bool fill_from_node(const jsonkit::Value& v, jsonkit::Tree::Mode mode, fill::Fill& out) {
    jsonkit::Tree t{mode, {}, scribola_engine::json::FORM_OPTIONS.null_as_unit};
    scribola_doc::props::Rgb c;
    // A value that reads as a colour becomes a solid fill with transparency 0, and the tagged form
    // is not tried.
    if (jsonkit::Codec<scribola_doc::props::Rgb>::read(t, v, c)) {
        out.kind = fill::Fill::Solid{c, 0};
        return true;
    }
    // The tagged attempt gets a Tree of its own, because the failed colour attempt may have left
    // its error in the first one.
    jsonkit::Tree tagged{mode, {}, scribola_engine::json::FORM_OPTIONS.null_as_unit};
    TaggedFill f;
    const jsonkit::TypeReader& d = jsonkit::Readers<TaggedFill>::table;
    // The result is moved into out only when the whole tagged form has been read, so out keeps its
    // former value when both ways fail.
    if (d.tree(d, tagged, v, &f)) {
        out = std::move(f.fill);
        return true;
    }
    // The errors of both attempts are dropped with their Trees. The callers report a single
    // message that names the union.
    return false;
}

} // namespace

namespace jsonkit {

bool Codec<fill::Fill>::read(Reader& r, fill::Fill& out) {
    // The value is buffered whole because it may have to be read twice, first as a colour and then
    // as a tagged object.
    Value v;
    // Malformed text fails here and keeps the reader's own error; the catch-all message below is
    // for well-formed values that fit neither form.
    if (!read_value(r, v, true))
        return false;
    if (fill_from_node(v, Tree::Mode::Content, out))
        return true;
    // The message is set without a position first, and place_error then completes it and supplies
    // the return value.
    r.fail_unplaced(no_untagged_match(kFillName));
    return r.place_error();
}

bool Codec<fill::Fill>::read(Tree& t, const Value& v, fill::Fill& out) {
    // The caller's mode is passed on, whereas the text overload above uses Content mode. The
    // caller's Tree receives just the catch-all error and none from the separate attempts.
    if (fill_from_node(v, t.mode, out))
        return true;
    return t.fail(no_untagged_match(kFillName));
}

} // namespace jsonkit

namespace scribola_engine::json {

bool Out<fill::Fill>::text(PrettyWriter& w, const fill::Fill& f, bool) {
    // A copy shares the gradient: cheap.
    return write_union_text(w, TaggedFill{f});
}
// Uses the same wrapper as text(), so a value built in memory carries the tag as well.
jsonkit::Value Out<fill::Fill>::value(const fill::Fill& f) {
    return union_to_value(TaggedFill{f});
}

// Accepts both forms, since from_buffer reads a Fill through the Codec above.
Read<Fill> fill_from_buffer(const jsonkit::Value& node) {
    return from_buffer<Fill>(node);
}
jsonkit::Value fill_to_value(const Fill& fill) {
    return Out<Fill>::value(fill);
}
bool write_fill(PrettyWriter& w, const Fill& fill) {
    // The flag has no effect here, as Out<fill::Fill>::text leaves that parameter unnamed.
    return Out<Fill>::text(w, fill, false);
}

// An empty optional and TextFill::None are different results: the first holds no fill at all, the
// second is a fill whose tag is "none". Callers have to handle both.
Read<std::optional<TextFill>> read_text_fill(jsonkit::Reader& r) {
    return scribola_engine::json::read<std::optional<TextFill>>(r);
}
Read<std::optional<TextFill>> text_fill_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<std::optional<TextFill>>(v);
}
// Returns a plain TextFill, so unlike the two readers above it has no way to report an unset fill.
Read<TextFill> text_fill_from_buffer(const jsonkit::Value& node) {
    return from_buffer<TextFill>(node);
}

} // namespace scribola_engine::json
