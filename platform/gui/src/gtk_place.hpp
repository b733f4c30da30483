#pragma once
// What the desktop backend does through X11 itself where the display is X11:
// placing a toplevel where the program asks (elsewhere the system places
// it), and living on when another client destroys a window.
#include "gui/geometry.hpp"

#include <gtk/gtk.h>

#include <optional>
#include <vector>

namespace gui {

// Moves the window's surface to `at` (display coordinates) once it exists,
// and keeps it there through the window manager's placement as it maps.
void place_toplevel(GtkWindow* window, Point at);

// Where the window stands on the display as place_toplevel takes a place:
// the top left corner of the window manager's frame around it (of the
// window itself without one). None where the display is not X11 or the
// window is not shown.
std::optional<Point> toplevel_place(GtkWindow* window);

// Asks the window manager not to give the window the keyboard focus when it
// maps (a user time of 0, once the surface exists).
void keep_unfocused(GtkWindow* window);
// A notice's window on X11: of the notification type, with no entry in the
// panel or the pager, and never given the keyboard (not on map, nor when
// another window closes and the window manager looks for the next one).
void make_notice(GtkWindow* window);

// The desktop's displays with their work areas, the primary one first;
// empty without a display.
std::vector<Monitor> desktop_displays();

// Calls `gone(data)` from the event loop, once, when another client destroys
// the window's X window (`xdotool windowclose`, a forced close): the window
// is gone and the program closes its side of it. The requests the toolkit
// had sent to it by then fail without ending the process.
void watch_toplevel(GtkWindow* window, void (*gone)(void*), void* data);
// Ends the watch and destroys the window (gone or not).
void destroy_toplevel(GtkWindow* window);

} // namespace gui
