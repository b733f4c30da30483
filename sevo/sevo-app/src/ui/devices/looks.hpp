#pragma once
// What the device views share of the theme.
#include "core_kit/theme.hpp"

namespace sevo_app::ui::devices {

// Whether the high-contrast theme is on: the views then use its fixed colours.
inline bool high_contrast() {
    return core_kit::RAIL[3] != 0;
}

} // namespace sevo_app::ui::devices
