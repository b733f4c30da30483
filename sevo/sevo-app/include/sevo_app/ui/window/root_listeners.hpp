#pragma once
// The main window's action listeners that can be attached to an element:
// the root's Escape, Find and StartThread, which another view may attach a
// second time so that they work while the focus sits inside it, and the
// picture viewer's arrows, which only the viewer's element carries. Each
// runs its update of the main UI entity as the action bubbles, and nothing
// once the entity is gone.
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
