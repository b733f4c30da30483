// Paragraph properties, numbering references and changes, text frames.
#include "scribola_engine/json/para_props.hpp"

#include "colour_codecs.hpp"
#include "describe.hpp"
#include "line_spacing_codec.hpp"
#include "para_props_codec.hpp"
#include "tag_first.hpp"

namespace props = scribola_doc::props;
using props::ParaProps;

// Both members are required, so a reference that names a numbering without its level is an error
// and not a reference to some default level.
template <> struct jsonkit::Record<props::NumRef> {
    static constexpr std::string_view name = "NumRef";
    static constexpr auto fields = std::make_tuple(required("num", &props::NumRef::num),
                                                   required("level", &props::NumRef::level));
};

template <> struct jsonkit::Record<props::NumChange> {
    static constexpr std::string_view name = "NumChange";
    static constexpr auto fields =
        std::make_tuple(defaulted("rev", &props::NumChange::rev),
                        defaulted("original", &props::NumChange::original));
};

// Size and alignment are written as null when absent, so a reader of the output sees that they are
// unset. The same record serves the paragraph properties here and the resolved summary, and a key
// changed here changes both forms.
template <> struct jsonkit::Record<props::TextFrame> {
    using F = props::TextFrame;
    static constexpr std::string_view name = "TextFrame";
    static constexpr auto fields = std::make_tuple(
        defaulted("w", &F::w).write(Written::NullWhenAbsent),
        defaulted("h", &F::h).write(Written::NullWhenAbsent), defaulted("hExact", &F::h_exact),
        defaulted("x", &F::x), defaulted("y", &F::y),
        defaulted("xAlign", &F::x_align).write(Written::NullWhenAbsent),
        defaulted("yAlign", &F::y_align).write(Written::NullWhenAbsent),
        defaulted("hAnchor", &F::h_anchor), defaulted("vAnchor", &F::v_anchor),
        defaulted("wrap", &F::wrap), defaulted("hSpace", &F::h_space),
        defaulted("vSpace", &F::v_space));
};

template <> struct jsonkit::Record<ParaProps> {
    using P = ParaProps;
    static constexpr std::string_view name = "ParaProps";
    // A key added here needs its field in SCRIBOLA_PARA_FIELDS as well, because
    // ClearedParaPropsCodec clears by that list and reads by this table. A field missing from the
    // list would keep an old value when the text leaves its key out.
    static constexpr auto fields = std::make_tuple(
        defaulted("style", &P::style), defaulted("align", &P::align),
        defaulted("indentLeft", &P::indent_left), defaulted("indentRight", &P::indent_right),
        defaulted("indentFirst", &P::indent_first),
        defaulted("indentLeftChars", &P::indent_left_chars),
        defaulted("indentRightChars", &P::indent_right_chars),
        defaulted("indentFirstChars", &P::indent_first_chars),
        defaulted("spaceBefore", &P::space_before), defaulted("spaceAfter", &P::space_after),
        defaulted("spaceBeforeAuto", &P::space_before_auto),
        defaulted("spaceAfterAuto", &P::space_after_auto),
        defaulted("lineSpacing", &P::line_spacing),
        defaulted("contextualSpacing", &P::contextual_spacing),
        defaulted("mirrorIndents", &P::mirror_indents), defaulted("keepNext", &P::keep_next),
        defaulted("keepLines", &P::keep_lines),
        defaulted("pageBreakBefore", &P::page_break_before),
        defaulted("widowControl", &P::widow_control), defaulted("orphans", &P::orphans),
        defaulted("widows", &P::widows),
        // The model holds numbering switched off as a reference to numbering
        // 0 (the .docx files' numId 0), written as that reference, and has no
        // "off" for shading besides an unset field: an unset field is left
        // out like every absent one, so no null is written for either.
        defaulted("outlineLevel", &P::outline_level), defaulted("numbering", &P::numbering),
        defaulted("tabs", &P::tabs), defaulted("shading", &P::shading),
        defaulted("borders", &P::borders), defaulted("suppressHyphens", &P::suppress_hyphens),
        defaulted("suppressLineNumbers", &P::suppress_line_numbers),
        defaulted("bidi", &P::bidi), defaulted("dropCap", &P::drop_cap),
        defaulted("dropCapMargin", &P::drop_cap_margin),
        defaulted("dropCapDistance", &P::drop_cap_distance),
        defaulted("dropCapFont", &P::drop_cap_font), defaulted("frame", &P::frame),
        defaulted("kinsoku", &P::kinsoku), defaulted("wordWrap", &P::word_wrap),
        defaulted("overflowPunct", &P::overflow_punct),
        defaulted("topLinePunct", &P::top_line_punct),
        defaulted("autoSpaceDE", &P::auto_space_de), defaulted("autoSpaceDN", &P::auto_space_dn),
        defaulted("numChange", &P::num_change), defaulted("fmtChange", &P::fmt_change),
        defaulted("snapToGrid", &P::snap_to_grid));
};

// The record is cleared by the model's list of its fields, which must name
// every field the form reads.
#define SCRIBOLA_COUNT_FIELD(x) +1
// Each listed field expands to +1, so three fields would give 0 +1 +1 +1 == 3. The check compares
// the two counts, and a field added on one side alone stops the build.
static_assert(0 SCRIBOLA_PARA_FIELDS(SCRIBOLA_COUNT_FIELD) ==
              jsonkit::detail::field_count<ParaProps>());
#undef SCRIBOLA_COUNT_FIELD

// Clearing a field stands for its absence rule only while that rule clears:
// a declared default or a codec's own rule for absence would be lost.
namespace {
// True for a field whose codec and declaration leave nothing to do for a missing key but clear it.
template <class T, class F, class C>
constexpr bool clears_when_absent(const jsonkit::Field<T, F, C>& f) {
    // The requires expression asks whether the codec has an absent function that takes this
    // field's type; it is checked while compiling and calls nothing.
    return !f.has_fallback && !requires(F& m) { C::absent(m); };
}
} // namespace
// The fold goes over the whole table, so one field with a fallback or its own absence rule is
// enough to stop the build. Such a field would get its default from the ordinary reader but a
// cleared value from the quick one.
static_assert(std::apply([](const auto&... f) { return (clears_when_absent(f) && ...); },
                         jsonkit::Record<ParaProps>::fields));

// The old properties go through ClearedParaPropsCodec and not the ordinary record codec, and both
// members must be there: a change without its old properties is refused, while empty old
// properties are not.
template <> struct jsonkit::Record<props::PropChange<ParaProps>> {
    static constexpr std::string_view name = "PropChange";
    static constexpr auto fields =
        std::make_tuple(required("rev", &props::PropChange<ParaProps>::rev),
                        required<scribola_engine::json::ClearedParaPropsCodec>(
                            "old", &props::PropChange<ParaProps>::old));
};

// These lines stay below the Record specialisations, since C++ wants an explicit specialisation
// declared before the first use that would instantiate the template.
ENGINE_JSON_DESCRIBED(props::NumRef);
ENGINE_JSON_DESCRIBED(props::NumChange);
ENGINE_JSON_DESCRIBED(props::TextFrame);
ENGINE_JSON_DESCRIBED(ParaProps);
ENGINE_JSON_DESCRIBED(props::PropChange<ParaProps>);
ENGINE_JSON_DESCRIBED(std::optional<props::NumRef>);
ENGINE_JSON_DESCRIBED(std::optional<props::TextFrame>);

namespace scribola_engine::json {
// Tries the quick road first and falls back to the ordinary codec from the same starting point.
// With {"keepNext": true}, the fields are all cleared, keepNext is set from the text and the
// others stay cleared.
bool ClearedParaPropsCodec::read(jsonkit::Reader& r, ParaProps& out) {
    namespace tf = tag_first;
    // A reader that has already failed, or a value that is not an object, skips the quick road and
    // leaves the error or the other form to the ordinary codec.
    if (!r.failed() && r.skip_ws() == '{') {
        // The mark is taken before the level is entered and the brace passed, so that going back
        // to it undoes both.
        tf::Mark start(r);
        if (r.enter()) {
            r.bump();
// Clearing comes before any member is read; done later it would wipe what the text gave, and left
// out it would let a reused record keep its earlier values.
#define SCRIBOLA_CLEAR_FIELD(x) jsonkit::detail::clear_member(out.x);
            SCRIBOLA_PARA_FIELDS(SCRIBOLA_CLEAR_FIELD)
#undef SCRIBOLA_CLEAR_FIELD
            if (tf::members(jsonkit::Readers<ParaProps>::table, {}, r, &out,
                            tf::fresh_fields<ParaProps>(), true))
                return true;
        }
        // Reached when the level could not be entered or a member could not be read. The second
        // reading has to start at the brace again, as the ordinary codec expects the whole value.
        start.restore(r);
    }
    return jsonkit::Codec<ParaProps>::read(r, out);
}
// A tree has no quick road. The result for missing keys is the same, because the check above holds
// each field's absence rule to clearing.
bool ClearedParaPropsCodec::read(jsonkit::Tree& t, const jsonkit::Value& v, ParaProps& out) {
    return jsonkit::Codec<ParaProps>::read(t, v, out);
}
} // namespace scribola_engine::json

namespace scribola_engine::json {

Read<ParaProps> read_para_props(jsonkit::Reader& r) {
    return scribola_engine::json::read<ParaProps>(r);
}
Read<ParaProps> para_props_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<ParaProps>(v);
}
// Kept apart from para_props_from_value because codecs may treat buffered content differently from
// a plain tree: a line spacing in array form, for one, takes its rule by index only there.
Read<ParaProps> para_props_from_buffer(const jsonkit::Value& node) {
    return from_buffer<ParaProps>(node);
}
// On false the reason is to be had from the writer's error, and the text written up to then is
// still in the writer.
bool write_para_props(PrettyWriter& w, const ParaProps& props) {
    return write_text(w, props);
}
jsonkit::Value para_props_to_value(const ParaProps& props) {
    return to_value(props);
}

} // namespace scribola_engine::json
