// Text effects: outline, shadow, glow, reflection, and the record of all five.
#include "scribola_engine/json/effects.hpp"

#include "colour_codecs.hpp"
#include "describe.hpp"

namespace wordart = scribola_doc::wordart;
namespace effects = scribola_doc::effects;
using scribola_engine::json::with_model_default;

template <> struct jsonkit::Record<wordart::TextOutline> {
    static constexpr std::string_view name = "TextOutline";
    static constexpr auto fields =
        std::make_tuple(with_model_default<&wordart::TextOutline::color>("color")
                            .write(Written::NullWhenAbsent),
                        with_model_default<&wordart::TextOutline::width>("width"),
                        with_model_default<&wordart::TextOutline::transparency>("transparency"));
};

template <> struct jsonkit::Record<effects::Shadow> {
    static constexpr std::string_view name = "Shadow";
    static constexpr auto fields =
        std::make_tuple(with_model_default<&effects::Shadow::color>("color"),
                        with_model_default<&effects::Shadow::transparency>("transparency"),
                        with_model_default<&effects::Shadow::blur>("blur"),
                        with_model_default<&effects::Shadow::distance>("distance"),
                        with_model_default<&effects::Shadow::angle>("angle"),
                        with_model_default<&effects::Shadow::rot_with_shape>("rotWithShape"));
};

template <> struct jsonkit::Record<effects::Glow> {
    static constexpr std::string_view name = "Glow";
    static constexpr auto fields =
        std::make_tuple(with_model_default<&effects::Glow::color>("color"),
                        with_model_default<&effects::Glow::size>("size"),
                        with_model_default<&effects::Glow::transparency>("transparency"));
};

template <> struct jsonkit::Record<wordart::Reflection> {
    static constexpr std::string_view name = "Reflection";
    static constexpr auto fields =
        std::make_tuple(with_model_default<&wordart::Reflection::transparency>("transparency"),
                        with_model_default<&wordart::Reflection::size>("size"),
                        with_model_default<&wordart::Reflection::distance>("distance"),
                        with_model_default<&wordart::Reflection::blur>("blur"));
};

template <> struct jsonkit::Record<wordart::TextEffects> {
    static constexpr std::string_view name = "TextEffects";
    static constexpr auto fields = std::make_tuple(
        defaulted("fill", &wordart::TextEffects::fill),
        defaulted("outline", &wordart::TextEffects::outline),
        defaulted("shadow", &wordart::TextEffects::shadow),
        defaulted("glow", &wordart::TextEffects::glow),
        defaulted("reflection", &wordart::TextEffects::reflection));
};

ENGINE_JSON_DESCRIBED(wordart::TextOutline);
ENGINE_JSON_DESCRIBED(effects::Shadow);
ENGINE_JSON_DESCRIBED(effects::Glow);
ENGINE_JSON_DESCRIBED(wordart::Reflection);
ENGINE_JSON_DESCRIBED(wordart::TextEffects);
ENGINE_JSON_DESCRIBED(std::optional<wordart::TextOutline>);
ENGINE_JSON_DESCRIBED(std::optional<effects::Shadow>);
ENGINE_JSON_DESCRIBED(std::optional<effects::Glow>);
ENGINE_JSON_DESCRIBED(std::optional<wordart::Reflection>);
ENGINE_JSON_DESCRIBED(std::optional<wordart::TextEffects>);

namespace scribola_engine::json {

Read<std::optional<TextEffects>> read_text_effects(jsonkit::Reader& r) {
    return scribola_engine::json::read<std::optional<TextEffects>>(r);
}
Read<std::optional<TextEffects>> text_effects_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<std::optional<TextEffects>>(v);
}
Read<TextEffects> text_effects_from_buffer(const jsonkit::Value& node) {
    return from_buffer<TextEffects>(node);
}

} // namespace scribola_engine::json
