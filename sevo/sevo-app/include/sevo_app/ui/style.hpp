#pragma once
// The app's shared button looks, built on the kit's buttons: the caller adds
// the click handler (and, for the secondary look, the label).
#include "core_kit/kit_theme.hpp"
#include "sevo_app/ui/namespace.hpp"

#include <kit/controls.hpp>

#include <cstdint>
#include <string>

namespace sevo_app::ui::style {

// The one UI scale percentage of the process: every view length is
// multiplied by it and divided by 100.
inline std::uint32_t& scale = core_kit::SCALE;

// `n` pixels at the current scale.
inline float s(float n) {
    return n * float(scale) / 100.0f;
}

// A design colour through the active theme's mapping.
::ui::Hsla mapped(std::uint32_t design);

// The primary look: semibold label, 12 (scaled) side padding.
kit::Button primary_button(const char* id, std::string label);
kit::Button primary_button_id(::ui::ElementId id, std::string label);
// The default look with the same weight and padding and a light grey border.
kit::Button secondary_button(const char* id);
kit::Button secondary_button_id(::ui::ElementId id);

} // namespace sevo_app::ui::style
