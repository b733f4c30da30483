#pragma once
// The dialog "Nahlásit problém": the user's text, the choice to attach the
// main window's picture, and the way the report leaves.
#include <optional>

#include "sevo_app/ui/state/sevo.hpp"

namespace sevo_app::hlaseni {

using ui::Sevo;

// Opens the dialog: the window's current picture kept, the attach choice
// off, the text emptied and focused.
void open_report(Sevo& s, gui::Window& window, gui::App& app);
// Drops the picture and closes the dialog; the text stays in its field.
void cancel_report(Sevo& s);
// Queues the report and closes the dialog; with only white space typed
// nothing happens and false comes back.
bool send_report(Sevo& s, gui::App& app);

// The dialog's body, with its frame request left on `s`; its handlers reach
// `s` through `weak`.
std::optional<gui::AnyElement> render_report_dialog(Sevo& s, gui::Window& window,
                                                    gui::WeakEntity<Sevo> weak);

} // namespace sevo_app::hlaseni
