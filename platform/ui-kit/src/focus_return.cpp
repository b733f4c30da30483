/*
 * Picks the focus handle to remember when something opens, and later puts focus back there if that
 * element is still drawn.
 */
#include "kit/focus_return.hpp"

#include <gui/window.hpp>

namespace kit {

std::optional<gui::FocusHandle> focus_to_return(const gui::Window& window,
                                                std::optional<gui::Bounds> trigger) {
    // A press inside the trigger may have moved focus already, so the handle from before it is
    // preferred.
    if (trigger && trigger->size.width > 0 && trigger->contains(window.mouse_position()))
        if (auto before = window.focused_handle_before_press())
            return before;
    return window.focused_handle();
}

bool return_focus(gui::Window& window, const std::optional<gui::FocusHandle>& to,
                  const std::optional<gui::FocusHandle>& otherwise) {
    if (to && window.drew_focusable(*to)) {
        window.focus(*to);
        return true;
    }
    if (otherwise)
        window.focus(*otherwise);
    return false;
}

} // namespace kit
