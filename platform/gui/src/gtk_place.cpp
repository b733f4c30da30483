// Kept out of the grouped units: the X11 headers bring macros of their own.
#include "gtk_place.hpp"

#include <gdk/x11/gdkx.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace gui {

namespace {

// The window to `at`, asked of a window manager as the program's own place
// for it (the toolkit's size hints name no place, and a window manager then
// places the window by its own rule).
void move_surface(GdkSurface* surface, Point at) {
    ::Display* x = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    const ::Window id = gdk_x11_surface_get_xid(surface);
    XSizeHints* hints = XAllocSizeHints();
    long supplied = 0;
    if (hints) {
        XGetWMNormalHints(x, id, hints, &supplied);
        hints->flags |= USPosition | PPosition;
        hints->x = int(at.x);
        hints->y = int(at.y);
        XSetWMNormalHints(x, id, hints);
        XFree(hints);
    }
    XMoveWindow(x, id, int(at.x), int(at.y));
}

} // namespace

void place_toplevel(GtkWindow* window, Point at) {
    auto* target = new Point(at);
    g_signal_connect_data(
        window, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer data) {
            GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(w));
            if (!surface || !GDK_IS_X11_SURFACE(surface))
                return;
            const Point* p = static_cast<const Point*>(data);
            // The toolkit writes its size hints again as it maps the window,
            // without the place: once mapped, the window is placed again.
            move_surface(surface, *p);
            g_signal_connect_data(
                surface, "notify::mapped", G_CALLBACK(+[](GdkSurface* sf, GParamSpec*, gpointer place) {
                    auto* once = static_cast<std::optional<Point>*>(place);
                    if (!gdk_surface_get_mapped(sf) || !once->has_value())
                        return;
                    move_surface(sf, **once);
                    once->reset();
                }),
                new std::optional<Point>(*p),
                [](gpointer place, GClosure*) { delete static_cast<std::optional<Point>*>(place); },
                GConnectFlags(0));
        }),
        target, [](gpointer data, GClosure*) { delete static_cast<Point*>(data); },
        GConnectFlags(0));
}

namespace {

// The watched toplevels, on the UI thread only (X errors are reported there
// too, while it reads the connection).
struct Watched {
    GtkWindow* window;
    XID xid; // 0 until realised
    void (*gone)(void*);
    void* data;
    bool reported = false;
};
std::vector<Watched>& watched_toplevels() {
    static std::vector<Watched> all;
    return all;
}
// X windows destroyed by another client: requests still on their way to them
// fail, long after the window was closed here.
std::vector<XID>& destroyed_xids() {
    static std::vector<XID> all;
    return all;
}
int (*toolkit_error_handler)(::Display*, XErrorEvent*) = nullptr;

// Reports the window gone from the event loop: the toolkit is in the middle
// of a request or an event where this is learnt.
void report_gone(XID xid) {
    if (std::find(destroyed_xids().begin(), destroyed_xids().end(), xid) == destroyed_xids().end())
        destroyed_xids().push_back(xid);
    for (auto& w : watched_toplevels()) {
        if (w.xid != xid || w.reported)
            continue;
        w.reported = true;
        g_idle_add(
            +[](gpointer window) -> gboolean {
                for (const auto& x : watched_toplevels())
                    if (x.window == window) {
                        x.gone(x.data);
                        break;
                    }
                return G_SOURCE_REMOVE;
            },
            w.window);
    }
}

bool is_watched(XID xid) {
    return std::any_of(watched_toplevels().begin(), watched_toplevels().end(),
                       [&](const Watched& w) { return w.xid == xid; }) ||
           std::find(destroyed_xids().begin(), destroyed_xids().end(), xid) !=
               destroyed_xids().end();
}

// The toolkit ends the process on any X error it did not expect; one about a
// window of ours that no longer exists means another client destroyed it.
int on_x_error(::Display* display, XErrorEvent* e) {
    if ((e->error_code == BadWindow || e->error_code == BadDrawable) && is_watched(e->resourceid)) {
        report_gone(e->resourceid);
        return 0;
    }
    return toolkit_error_handler ? toolkit_error_handler(display, e) : 0;
}

// The toolkit's own handling of a destroyed window stops the process (its
// surface still names the window for GL, which is off here): the event stays
// from it, and the program destroys the surface as on any close, through
// requests that then fail harmlessly.
gboolean on_x_event(GdkX11Display*, gpointer event, gpointer) {
    const auto* x = static_cast<const XEvent*>(event);
    if (x->type != DestroyNotify || x->xdestroywindow.event != x->xdestroywindow.window ||
        !is_watched(x->xdestroywindow.window))
        return FALSE;
    report_gone(x->xdestroywindow.window);
    return TRUE;
}

void on_toplevel_realized(GtkWidget* widget, gpointer) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
    if (!surface || !GDK_IS_X11_SURFACE(surface))
        return;
    GdkDisplay* display = gdk_surface_get_display(surface);
    static bool installed = false;
    if (!installed) {
        installed = true;
        toolkit_error_handler = XSetErrorHandler(&on_x_error);
        g_signal_connect(display, "xevent", G_CALLBACK(&on_x_event), nullptr);
    }
    for (auto& w : watched_toplevels())
        if (w.window == GTK_WINDOW(widget))
            w.xid = gdk_x11_surface_get_xid(surface);
}

} // namespace

void watch_toplevel(GtkWindow* window, void (*gone)(void*), void* data) {
    watched_toplevels().push_back({window, 0, gone, data});
    g_signal_connect(window, "realize", G_CALLBACK(&on_toplevel_realized), nullptr);
}

void destroy_toplevel(GtkWindow* window) {
    auto& all = watched_toplevels();
    const auto it =
        std::find_if(all.begin(), all.end(), [&](const Watched& w) { return w.window == window; });
    const XID xid = it != all.end() ? it->xid : 0;
    const bool gone = xid && std::find(destroyed_xids().begin(), destroyed_xids().end(), xid) !=
                                 destroyed_xids().end();
    if (it != all.end())
        all.erase(it);
    if (!gone) {
        gtk_window_destroy(window);
        return;
    }
    // The toolkit unmaps and destroys the window it still thinks it has, and
    // takes any error it did not trap while it traps its own as fatal: the
    // errors of what was sent before come here first, those of the destroy
    // into a trap of their own.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    ::Display* x = GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_xdisplay(display) : nullptr;
    if (x)
        XSync(x, False);
    if (x)
        gdk_x11_display_error_trap_push(display);
    gtk_window_destroy(window);
    if (x)
        gdk_x11_display_error_trap_pop_ignored(display);
    // No window of ours has that number any more.
    destroyed_xids().erase(std::remove(destroyed_xids().begin(), destroyed_xids().end(), xid),
                           destroyed_xids().end());
}

} // namespace gui
