#pragma once
// Two pieces the drawing and text-effect commands share: a reader of an
// argument of up to four numbers (a gradient's focus rectangle, a picture
// tile), and the edit that merges given text effects into a run's.
#include <array>
#include <optional>
#include <string_view>

#include "jsonkit/value.hpp"
#include "scribola_doc/props.hpp"
#include "scribola_doc/wordart.hpp"

namespace scribola_engine::cmd::effect_args {

// The array at `key` as four numbers, missing or non-number elements at
// `fallback`; none when there is no such array.
std::optional<std::array<float, 4>> four_numbers_arg(const jsonkit::Value& args, std::string_view key,
                                                     float fallback);

// One text-effect part: not given (left as it is), given as none (removed)
// or given with a value.
template <class T> using GivenPart = std::optional<std::optional<T>>;

struct TextEffectsChange {
    bool clear = false;
    std::optional<scribola_doc::wordart::TextEffects> style; // replaces the run's effects as a whole
    GivenPart<scribola_doc::wordart::TextFill> fill;
    GivenPart<scribola_doc::wordart::TextOutline> outline;
    GivenPart<scribola_doc::wordart::Shadow> shadow;
    GivenPart<scribola_doc::wordart::Glow> glow;
    GivenPart<scribola_doc::wordart::Reflection> reflection;
};

// Applies the edit to one run's properties; effects that clean to nothing
// leave the run without effects of its own.
void merge_text_effects(const TextEffectsChange& edit, scribola_doc::props::CharProps& props);

} // namespace scribola_engine::cmd::effect_args
