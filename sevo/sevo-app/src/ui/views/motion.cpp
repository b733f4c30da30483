#include "sevo_app/ui/views/motion.hpp"

namespace sevo_app::views {

gui::Div fade_slide_in(gui::Div element, float t, float distance) {
    return std::move(element).opacity(t).mt((1 - t) * distance);
}

gui::Div fade_in(gui::Div element, float t) {
    return std::move(element).opacity(t);
}

FloatStep float_away(float t) {
    return {30 + 70 * t, t < 0.7f ? 1.0f : (1.0f - t) / 0.3f};
}

} // namespace sevo_app::views
