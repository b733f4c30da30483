#pragma once
// Where the keyboard goes back when a layer over a window closes (a dialog,
// a menu, a popover, a picture viewer): to what had it as the layer opened,
// the place the user was typing in, so that the next keys land there.
#include <gui/geometry.hpp>
#include <gui/handles.hpp>

#include <optional>

namespace kit {

// What has the keyboard as a layer opens. A press on `trigger` that opened
// it took the keyboard onto what it pressed: then what had it before the
// press.
std::optional<gui::FocusHandle> focus_to_return(const gui::Window& window,
                                                std::optional<gui::Bounds> trigger = std::nullopt);

// Gives the keyboard back to `to` when the last frame drew it; else to
// `otherwise` when one is given. Whether it went to `to`.
bool return_focus(gui::Window& window, const std::optional<gui::FocusHandle>& to,
                  const std::optional<gui::FocusHandle>& otherwise = std::nullopt);

} // namespace kit
