#pragma once
// The call's shared controls: the toolbar's buttons and the round answer
// and decline buttons of a ringing call.
#include "gui/forward.hpp"
#include "sevo_app/ui/views/icon.hpp"

#include <kit/controls.hpp>
#include <gui/div.hpp>

#include <cstdint>
#include <string>

namespace sevo_app::ui::incall {

// Set by the toolbar while it builds when its buttons must be narrow: they
// then show the icon alone.
void set_narrow_toolbar(bool narrow);

// A button of the call toolbar: the icon over its label (the icon alone
// while the toolbar is narrow), drawn in the accent colours while
// `active`. No click handler.
kit::Button call_button(gui::ElementId id, views::Icon icon, std::string label, std::string tooltip,
                        bool active);

// A design colour of a text or icon of the call views. On the stage's
// dark rail palette the warning red and the hand's gold, which that palette
// leaves as they are on white, take lighter forms that read on its greens.
gui::Hsla stage_ink(std::uint32_t design);

// A round button of the incoming call in the design colour `colour`, its
// icon white; the caller adds the click handler.
gui::Div ring_button(const char* id, views::Icon icon, std::string tooltip, std::uint32_t colour);

} // namespace sevo_app::ui::incall
