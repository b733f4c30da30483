#pragma once
// The per-frame steps of the views' small animations and the texts of the
// shared tooltips. A step is given the animation's progress t (0 to 1,
// already eased by the view that runs it) and adjusts one element.
#include <gui/div.hpp>

namespace sevo_app::views {

// Entrances run on the framework's gui::ease_out_quint: fast at first,
// settling gently.

// Opacity t, and `distance` (in pixels, scaled by the caller) still to go
// at the start: the element's top margin shrinks to 0.
gui::Div fade_slide_in(gui::Div element, float t, float distance);
gui::Div fade_in(gui::Div element, float t);

// A floating reaction: its offset rises from 30 to 100 (design pixels);
// fully opaque for 70 % of the way, then fading out to nothing.
struct FloatStep {
    float offset = 30;
    float opacity = 1;
};
FloatStep float_away(float t);

// The close buttons' tooltip (the viewer, the find bar, the calendar), and
// the formatting button's.
inline constexpr const char* kCloseTooltip = "Zavřít (Esc)";
inline constexpr const char* kFormatTooltip = "Formát";

} // namespace sevo_app::views
