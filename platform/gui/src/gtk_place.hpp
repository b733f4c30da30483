#pragma once
// Placing a toplevel where the program asks, where the display system lets
// a client do that (X11); elsewhere the system places it.
#include "gui/geometry.hpp"

#include <gtk/gtk.h>

namespace gui {

// Moves the window's surface to `at` (display coordinates) once it exists.
void place_toplevel(GtkWindow* window, Point at);

} // namespace gui
