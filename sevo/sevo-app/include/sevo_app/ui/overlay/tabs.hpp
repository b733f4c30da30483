#pragma once
// The dialogs that add or edit a space's tab (a web page or notes) and that
// join a team by its code.
#include "sevo_app/ui/state/sevo.hpp"

#include <optional>
#include <string_view>

namespace sevo_app::ui::overlay {

std::optional<gui::AnyElement> render_tab_dialog(Sevo& s, gui::Window& window,
                                                 gui::WeakEntity<Sevo> weak);
std::optional<gui::AnyElement> render_join_dialog(Sevo& s, gui::Window& window,
                                                  gui::WeakEntity<Sevo> weak);

// Whether the tab dialog may save: a name, and for a web tab an address a
// tab may open.
bool tab_ready(const Sevo& s);
// What the tab dialog's button and Enter in its fields do: when ready, the
// tab is added or saved.
void submit_tab(Sevo& s, gui::App& app);
// What "Připojit se" and Enter in the code field do: a code of five
// characters or more (trimmed) is sent; the dialog stays until the server
// answers.
void submit_join_code(Sevo& s, gui::App& app);
// Whether a web tab may point there: only "https://" and "http://"
// addresses open from a tab.
bool web_address(std::string_view url);

} // namespace sevo_app::ui::overlay
