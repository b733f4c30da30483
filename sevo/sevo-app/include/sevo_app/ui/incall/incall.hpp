#pragma once
// The call screen's shared controls.
#include "gui/forward.hpp"
#include "sevo_app/ui/views/icon.hpp"

#include <kit/controls.hpp>

#include <string>

namespace sevo_app::ui::incall {

// A button of the call toolbar: icon, label and tooltip on a clear
// background, drawn in the accent colour while `active`. No click handler.
kit::Button tool_button(gui::ElementId id, views::Icon icon, std::string label,
                        std::string tooltip, bool active);

} // namespace sevo_app::ui::incall
