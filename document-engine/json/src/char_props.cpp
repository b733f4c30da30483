// Character properties and their tracked formatting change.
#include "scribola_engine/json/char_props.hpp"

#include "colour_codecs.hpp"
#include "describe.hpp"

namespace props = scribola_doc::props;
using props::CharProps;

template <> struct json::Record<CharProps> {
    static constexpr std::string_view name = "CharProps";
    static constexpr auto fields = std::make_tuple(
        defaulted("style", &CharProps::style), defaulted("font", &CharProps::font),
        defaulted("symFont", &CharProps::sym_font), defaulted("size", &CharProps::size),
        defaulted("bold", &CharProps::bold), defaulted("italic", &CharProps::italic),
        defaulted("underline", &CharProps::underline),
        defaulted("underlineColor", &CharProps::underline_color),
        defaulted("strike", &CharProps::strike),
        defaulted("doubleStrike", &CharProps::double_strike),
        defaulted("color", &CharProps::color), defaulted("highlight", &CharProps::highlight),
        defaulted("shading", &CharProps::shading), defaulted("border", &CharProps::border),
        defaulted("vertAlign", &CharProps::vert_align), defaulted("caps", &CharProps::caps),
        defaulted("smallCaps", &CharProps::small_caps), defaulted("hidden", &CharProps::hidden),
        defaulted("spacing", &CharProps::spacing), defaulted("scale", &CharProps::scale),
        defaulted("position", &CharProps::position), defaulted("kern", &CharProps::kern),
        defaulted("ligatures", &CharProps::ligatures), defaulted("outline", &CharProps::outline),
        defaulted("shadow", &CharProps::shadow), defaulted("emboss", &CharProps::emboss),
        defaulted("engrave", &CharProps::engrave),
        defaulted("textEffects", &CharProps::text_effects), defaulted("lang", &CharProps::lang),
        defaulted("noProof", &CharProps::no_proof), defaulted("rtl", &CharProps::rtl),
        defaulted("cs", &CharProps::cs), defaulted("fontCs", &CharProps::font_cs),
        defaulted("fontEa", &CharProps::font_ea), defaulted("sizeCs", &CharProps::size_cs),
        defaulted("boldCs", &CharProps::bold_cs), defaulted("italicCs", &CharProps::italic_cs),
        defaulted("langBidi", &CharProps::lang_bidi), defaulted("langEa", &CharProps::lang_ea),
        defaulted("eastAsianLayout", &CharProps::east_asian_layout),
        defaulted("link", &CharProps::link), defaulted("ins", &CharProps::ins),
        defaulted("del", &CharProps::del), defaulted("fmtChange", &CharProps::fmt_change));
};

template <> struct json::Record<props::PropChange<CharProps>> {
    static constexpr std::string_view name = "PropChange";
    static constexpr auto fields =
        std::make_tuple(required("rev", &props::PropChange<CharProps>::rev),
                        required("old", &props::PropChange<CharProps>::old));
};

ENGINE_JSON_DESCRIBED(CharProps);
ENGINE_JSON_DESCRIBED(props::PropChange<CharProps>);
ENGINE_JSON_DESCRIBED(std::optional<CharProps>);

namespace scribola_engine::json {

Read<CharProps> read_char_props(::json::Reader& r) {
    return scribola_engine::json::read<CharProps>(r);
}
Read<CharProps> char_props_from_value(const ::json::Value& v) {
    return scribola_engine::json::from_value<CharProps>(v);
}
Read<CharProps> char_props_from_buffer(const ::json::Value& node) {
    return from_buffer<CharProps>(node);
}
bool write_char_props(PrettyWriter& w, const CharProps& props) {
    return write_text(w, props);
}
::json::Value char_props_to_value(const CharProps& props) {
    return to_value(props);
}

} // namespace scribola_engine::json
