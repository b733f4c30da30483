#pragma once
// The main window's action listeners that other views attach a second time
// to their own elements, so that the action also works while the focus sits
// inside them: Escape (the calendar's toolbar), Find (the places strip),
// StartThread (the dialog frame) and the picture viewer's arrows (the
// viewer, the space dialogs and the drive views). Each runs the same update
// of the main UI entity as the root's listener, only as the action bubbles,
// and nothing once the entity is gone.
#include "sevo_app/actions.hpp"
#include "sevo_app/ui/state/sevo.hpp"

namespace gui {
class Div;
}

namespace sevo_app::ui {

// Defined for sevo::Escape, sevo::Find, sevo::StartThread,
// sevo::ViewerNext and sevo::ViewerPrev.
template <class A> void attach_listener(gui::Div& element, const gui::WeakEntity<Sevo>& weak);

} // namespace sevo_app::ui
