#pragma once
// The main area beside the chat list: the space page alone, or a list
// column beside a content column (the conversation, or for the activity
// pane the peek at the selected entry's conversation); a narrow window shows
// one of the two.
#include "sevo_app/ui/state/sevo.hpp"

namespace sevo_app::ui {

// Appends the area's children to `parent`, which the root render laid out.
void render_main_area(gui::Window& window, Sevo& s, gui::Context<Sevo>& cx, gui::Div& parent);
// Narrower than 1060 pixels at the UI scale.
bool is_narrow(float window_width);

} // namespace sevo_app::ui
