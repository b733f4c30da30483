// Kept out of the grouped units: the X11 headers bring macros of their own.
#include "gtk_place.hpp"

#include <gdk/x11/gdkx.h>

namespace gui {

void place_toplevel(GtkWindow* window, Point at) {
    auto* target = new Point(at);
    g_signal_connect_data(
        window, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer data) {
            GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(w));
            if (!surface || !GDK_IS_X11_SURFACE(surface))
                return;
            const Point* p = static_cast<const Point*>(data);
            XMoveWindow(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)),
                        gdk_x11_surface_get_xid(surface), int(p->x), int(p->y));
        }),
        target, [](gpointer data, GClosure*) { delete static_cast<Point*>(data); },
        GConnectFlags(0));
}

} // namespace gui
