#pragma once
// Where the main window's keyboard focus goes on its own: into the field a
// dialog starts in once the dialog is drawn, and back to the main view when
// it has strayed onto nothing that takes keys.
#include "sevo_app/ui/state/sevo.hpp"

#include <optional>

namespace sevo_app::ui {

// The field the open dialog starts in (the palette's query, the poll's
// question, a naming dialog's name, ...); none for a dialog without one, a
// side panel or no dialog.
std::optional<gui::FocusHandle> dialog_field(const Sevo& s, gui::App& app);
// Whether the open dialog has such a field, made or still to be made.
bool dialog_starts_in_field(const Sevo& s);
// Which dialog the layer shows: the overlay's kind, 255 for a naming
// dialog, -1 for none.
int dialog_shown(const Sevo& s);

// After the next frame the open dialog's field takes the focus if that
// frame drew it. If not, and the dialog still waits for it
// (`window_sync.pending_focus`), the next frame tries again, `tries` frames
// in all; then it gives up silently.
void focus_dialog_field(gui::Window& window, gui::WeakEntity<Sevo> weak, int tries);

// The main view (Sevo::home_focus: the mail window in the mail place)
// takes the focus unless an open dialog or naming dialog holds it, the
// focus lies inside that view already, or it is on `own`, the handle of
// whoever asks.
void keep_focus(const Sevo& s, gui::Window& window, const std::optional<gui::FocusHandle>& own, gui::App& app);

// Each frame: as the first layer opens over the window (a dialog, an
// overlay, the picture viewer, the edit history, the find bar) what has the
// keyboard is noted; once the last one has closed and a frame has drawn the
// window without them, it gets the keyboard back, unless something other
// than the main view has taken it meanwhile.
void follow_layers(Sevo& s, gui::Window& window, gui::App& app);
// A key that types text, seen while no layer is open: what has the keyboard
// is where the user is typing, which the next layer gives the keyboard back to.
void note_typing_focus(Sevo& s, const gui::Keystroke& key, const gui::Window& window);

} // namespace sevo_app::ui
