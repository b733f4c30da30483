#pragma once
// The browser of a domain's teams and public channels: join a team or a
// channel, restore one's own archived teams, or join with a code.
#include "gui/forward.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <gui/div.hpp>

#include <cstdint>
#include <string>

namespace sevo_app::ui {

// The dialog's body in its frame ("Týmy a kanály").
gui::AnyElement render_browse(Sevo& s, gui::Window& window, gui::WeakEntity<Sevo> weak);
// A group caption of the browser: 12 px grey with 8 above.
gui::Div browse_caption(std::string text);
// "1 člověk", "3 lidé", "5 lidí"; a count below 0 reads as 0.
std::string people_count(std::int64_t count);

} // namespace sevo_app::ui
