/*
 * Reads four-number JSON arguments and merges a text-effects change into character properties. The
 * merge starts from the current effects, or from a given style, and lays each given part over
 * that. Only the sanitized result is stored, and an empty one removes the effects.
 */
#include "scribola_engine/effect_args.hpp"

#include <utility>

namespace scribola_engine::cmd::effect_args {

std::optional<std::array<float, 4>> four_numbers_arg(const jsonkit::Value& args, std::string_view key,
                                                     float fallback) {
    const jsonkit::Value* v = args.is_object() ? args.get(key) : nullptr;
    const jsonkit::Array* list = v ? v->as_array() : nullptr;
    if (!list)
        return std::nullopt;
    std::array<float, 4> out{fallback, fallback, fallback, fallback};
    std::size_t i = 0;
    for (const auto& e : *list) {
        if (i == 4)
            break;
        // An entry that isn't a number still uses up its place: [1, "x", 3] with fallback 0 gives
        // {1, 0, 3, 0}.
        if (e.is_number())
            out[i] = static_cast<float>(e.get_number().f64());
        ++i;
    }
    return out;
}

namespace {

// A part that wasn't given keeps what the working set already has.
template <class T> void apply_part(const GivenPart<T>& given, std::optional<T>& part) {
    if (given)
        part = *given;
}

} // namespace

void merge_text_effects(const TextEffectsChange& edit, scribola_doc::props::CharProps& props) {
    scribola_doc::wordart::TextEffects working;
    if (!edit.clear && props.rare->text_effects)
        working = *props.rare->text_effects;
    if (edit.style)
        working = *edit.style;
    apply_part(edit.fill, working.fill);
    apply_part(edit.outline, working.outline);
    apply_part(edit.shadow, working.shadow);
    apply_part(edit.glow, working.glow);
    apply_part(edit.reflection, working.reflection);
    // A glow without size and a gradient without stops draw nothing: the
    // model's clean copy drops them.
    auto clean = working.sanitized();
    if (clean.is_empty()) {
        // Tested first so that nothing is opened for writing when there are no effects to remove.
        if (props.rare->text_effects)
            props.rare.mut().text_effects.reset();
    } else {
        props.rare.mut().text_effects = std::move(clean);
    }
}

} // namespace scribola_engine::cmd::effect_args
