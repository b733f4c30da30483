// The effective paragraph formatting as a value tree.
#include "scribola_engine/json/para_format.hpp"

#include "describe.hpp"
#include "line_spacing_codec.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/json/colours.hpp"
#include "scribola_engine/json/para_props.hpp"
#include "scribola_engine/json/para_values.hpp"
#include "scribola_engine/json/props.hpp"

using scribola_doc::resolve::ResolvedPara;

// Written only: the summary is compared and shown, never read back. The
// automatic-spacing and East Asian spacing keys are spelled unlike the
// paragraph properties' own ("beforeAuto", "autoSpaceDe").
template <> struct jsonkit::Record<ResolvedPara> {
    using P = ResolvedPara;
    static constexpr std::string_view name = "ResolvedPara";
    // The character-unit indents are not in this table: para_format_to_value appends them after
    // these members as a single array. Outline level, numbering, shading and borders are marked to
    // be written as null when absent, so a comparison of two summaries still finds their keys.
    static constexpr auto fields = std::make_tuple(
        defaulted("style", &P::style), defaulted("align", &P::align),
        defaulted("indentLeft", &P::indent_left), defaulted("indentRight", &P::indent_right),
        defaulted("indentFirst", &P::indent_first), defaulted("spaceBefore", &P::space_before),
        defaulted("spaceAfter", &P::space_after), defaulted("beforeAuto", &P::space_before_auto),
        defaulted("afterAuto", &P::space_after_auto), defaulted("lineSpacing", &P::line_spacing),
        defaulted("contextualSpacing", &P::contextual_spacing),
        defaulted("mirrorIndents", &P::mirror_indents), defaulted("keepNext", &P::keep_next),
        defaulted("keepLines", &P::keep_lines), defaulted("pageBreakBefore", &P::page_break_before),
        defaulted("widowControl", &P::widow_control),
        defaulted("outlineLevel", &P::outline_level).write(Written::NullWhenAbsent),
        defaulted("numbering", &P::numbering).write(Written::NullWhenAbsent),
        defaulted("tabs", &P::tabs),
        defaulted("shading", &P::shading).write(Written::NullWhenAbsent),
        defaulted("borders", &P::borders).write(Written::NullWhenAbsent),
        defaulted("bidi", &P::bidi), defaulted("dropCap", &P::drop_cap),
        defaulted("dropCapMargin", &P::drop_cap_margin),
        defaulted("dropCapDistance", &P::drop_cap_distance),
        defaulted("dropCapFont", &P::drop_cap_font), defaulted("frame", &P::frame),
        defaulted("suppressHyphens", &P::suppress_hyphens),
        defaulted("suppressLineNumbers", &P::suppress_line_numbers),
        defaulted("kinsoku", &P::kinsoku), defaulted("wordWrap", &P::word_wrap),
        defaulted("overflowPunct", &P::overflow_punct),
        defaulted("topLinePunct", &P::top_line_punct), defaulted("autoSpaceDe", &P::auto_space_de),
        defaulted("autoSpaceDn", &P::auto_space_dn), defaulted("snapToGrid", &P::snap_to_grid));
};

namespace scribola_engine::json {

namespace {
// JSON has no number for NaN or infinity, so both become null here. A finite float is widened to
// double, which keeps its value exactly: 0.5f stays 0.5, while 0.1f shows as about 0.10000000149.
jsonkit::Value finite_or_null(float f) {
    return std::isfinite(f) ? jsonkit::Value(static_cast<double>(f)) : jsonkit::Value(nullptr);
}
} // namespace

// The record's members go into the object first, then one key that no field of the record matches.
jsonkit::Value para_format_to_value(const ResolvedPara& para) {
    jsonkit::Object o;
    // 36 members from the record plus "indentChars" make 37; a field added to the table raises
    // this count by one.
    o.reserve(37);
    members_to_value(o, para);
    jsonkit::Array chars;
    chars.reserve(3);
    // The position in the array is the only label these numbers have: left, right, first line. An
    // indent that is not finite leaves a null in its place, so the ones after it do not shift.
    chars.push_back(finite_or_null(para.indent_left_chars));
    chars.push_back(finite_or_null(para.indent_right_chars));
    chars.push_back(finite_or_null(para.indent_first_chars));
    o.push("indentChars", std::move(chars));
    return o;
}

} // namespace scribola_engine::json
