// Kept out of the grouped units: the X11 headers bring macros of their own.
#include "gtk_place.hpp"

#include <gdk/x11/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace gui {

namespace {

// Moves the X window and tells the window manager that the program chose
// the place: without the position flags of the size hints a manager puts
// the window where its own placement likes (a corner, a cascade).
void move_to(GdkSurface* surface, Point at) {
    ::Display* x = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    const XID id = gdk_x11_surface_get_xid(surface);
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(x, id, &hints, &supplied))
        hints.flags = 0;
    hints.flags |= USPosition | PPosition;
    hints.x = int(at.x);
    hints.y = int(at.y);
    XSetWMNormalHints(x, id, &hints);
    XMoveWindow(x, id, int(at.x), int(at.y));
}

// Where the window stands on the screen as move_to places it, if it can be
// read: the top left corner of the window manager's frame around it (of the
// X window itself without one). A reparenting manager's frame is the
// ancestor that is a child of the root, and the size hints' north-west
// gravity puts that corner where the program asks.
std::optional<Point> screen_place(GdkSurface* surface) {
    ::Display* x = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    ::Window at = gdk_x11_surface_get_xid(surface);
    for (;;) {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(x, at, &root, &parent, &children, &n))
            return std::nullopt;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            break;
        at = parent;
    }
    int rx = 0, ry = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(x, at, DefaultRootWindow(x), 0, 0, &rx, &ry, &child))
        return std::nullopt;
    return Point{float(rx), float(ry)};
}

// A busy machine can let the toolkit write the size hints without the
// position after the window was shown, and the window manager then puts it
// where its own placement likes: for a short while after mapping the place
// is checked and asked for again until the window stands there.
struct Settling {
    GdkSurface* surface;
    Point at;
    int left;
};

gboolean settle(gpointer data) {
    auto* s = static_cast<Settling*>(data);
    const std::optional<Point> now = gdk_surface_get_mapped(s->surface) ? screen_place(s->surface) : std::nullopt;
    if (!now || (now->x == s->at.x && now->y == s->at.y) || --s->left <= 0) {
        g_object_unref(s->surface);
        delete s;
        return G_SOURCE_REMOVE;
    }
    move_to(s->surface, s->at);
    return G_SOURCE_CONTINUE;
}

void on_mapped(GdkSurface* surface, GParamSpec*, gpointer data) {
    if (!gdk_surface_get_mapped(surface))
        return;
    const Point at = *static_cast<const Point*>(data);
    move_to(surface, at);
    g_timeout_add(100, &settle, new Settling{static_cast<GdkSurface*>(g_object_ref(surface)), at, 30});
    // Once: later the user moves the window.
    g_signal_handlers_disconnect_by_func(surface, reinterpret_cast<gpointer>(&on_mapped), data);
}

void free_point(gpointer data, GClosure*) {
    delete static_cast<Point*>(data);
}

} // namespace

void place_toplevel(GtkWindow* window, Point at) {
    g_signal_connect_data(
        window, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer data) {
            GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(w));
            if (!surface || !GDK_IS_X11_SURFACE(surface))
                return;
            const Point at = *static_cast<const Point*>(data);
            move_to(surface, at);
            // The toolkit writes the size hints again as it maps the window,
            // without the position: once it is mapped the place is asked for
            // again, which a window manager follows as any move.
            g_signal_connect_data(surface, "notify::mapped", G_CALLBACK(&on_mapped),
                                  new Point(at), &free_point, GConnectFlags(0));
        }),
        new Point(at), &free_point, GConnectFlags(0));
}

std::optional<Point> toplevel_place(GtkWindow* window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (!surface || !GDK_IS_X11_SURFACE(surface) || !gdk_surface_get_mapped(surface))
        return std::nullopt;
    return screen_place(surface);
}

std::vector<Monitor> desktop_displays() {
    std::vector<Monitor> out;
    GdkDisplay* d = gdk_display_get_default();
    if (!d)
        return out;
    GdkMonitor* primary = GDK_IS_X11_DISPLAY(d) ? gdk_x11_display_get_primary_monitor(d) : nullptr;
    GListModel* monitors = gdk_display_get_monitors(d);
    for (guint i = 0; i < g_list_model_get_n_items(monitors); ++i) {
        auto* m = GDK_MONITOR(g_list_model_get_item(monitors, i));
        GdkRectangle r, free;
        gdk_monitor_get_geometry(m, &r);
        free = r;
        // What the desktop's panels leave, as its window manager publishes it.
        if (GDK_IS_X11_MONITOR(m))
            gdk_x11_monitor_get_workarea(m, &free);
        Monitor one{bounds(float(r.x), float(r.y), float(r.width), float(r.height)),
                    bounds(float(free.x), float(free.y), float(free.width), float(free.height))};
        if (m == primary)
            out.insert(out.begin(), one);
        else
            out.push_back(one);
        g_object_unref(m);
    }
    return out;
}

void keep_unfocused(GtkWindow* window) {
    g_signal_connect(window, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                         GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(w));
                         if (surface && GDK_IS_X11_SURFACE(surface))
                             gdk_x11_surface_set_user_time(surface, 0);
                     }),
                     nullptr);
}

namespace {

// The window takes no input of its own accord and answers no offer of the
// focus: the input hint off, and the take-focus protocol dropped, which the
// toolkit would otherwise answer by taking the keyboard.
void refuse_focus(::Display* x, XID id) {
    XWMHints* hints = XGetWMHints(x, id);
    XWMHints fresh{};
    XWMHints* h = hints ? hints : &fresh;
    h->flags |= InputHint;
    h->input = False;
    XSetWMHints(x, id, h);
    if (hints)
        XFree(hints);
    Atom* protocols = nullptr;
    int n = 0;
    if (XGetWMProtocols(x, id, &protocols, &n)) {
        const Atom take = XInternAtom(x, "WM_TAKE_FOCUS", False);
        std::vector<Atom> kept;
        for (int i = 0; i < n; ++i)
            if (protocols[i] != take)
                kept.push_back(protocols[i]);
        XSetWMProtocols(x, id, kept.data(), int(kept.size()));
        XFree(protocols);
    }
}

// The notices' X windows, on the UI thread only.
std::vector<XID>& notice_xids() {
    static std::vector<XID> all;
    return all;
}

// The toolkit writes the hints again as it maps the window and later (with
// the input hint on): each time, the hint goes off again.
gboolean on_notice_hints(GdkX11Display*, gpointer event, gpointer) {
    const auto* e = static_cast<const XEvent*>(event);
    if (e->type != PropertyNotify || e->xproperty.atom != XA_WM_HINTS ||
        e->xproperty.state != PropertyNewValue)
        return FALSE;
    const auto& all = notice_xids();
    if (std::find(all.begin(), all.end(), e->xproperty.window) == all.end())
        return FALSE;
    XWMHints* hints = XGetWMHints(e->xproperty.display, e->xproperty.window);
    const bool takes = hints && (hints->flags & InputHint) && hints->input;
    if (hints)
        XFree(hints);
    if (takes)
        refuse_focus(e->xproperty.display, e->xproperty.window);
    return FALSE;
}

// Asks the window manager to keep the mapped window above the normal ones:
// a notice stays in front of the window it tells of when that window is
// raised.
void keep_above(::Display* x, XID id) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1; // add
    e.xclient.data.l[1] = long(XInternAtom(x, "_NET_WM_STATE_ABOVE", False));
    e.xclient.data.l[3] = 1; // asked by the application
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(x);
}

} // namespace

void make_notice(GtkWindow* window) {
    g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                         GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(w));
                         if (surface && GDK_IS_X11_SURFACE(surface))
                             keep_above(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)),
                                        gdk_x11_surface_get_xid(surface));
                     }),
                     nullptr);
    // The user's own click (into a quick reply, say) is the one way in: the
    // window then takes the keyboard itself, as the manager gives it none.
    GtkEventController* press = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(press, GTK_PHASE_CAPTURE);
    g_signal_connect(press, "event", G_CALLBACK(+[](GtkEventControllerLegacy* c, GdkEvent* e, gpointer) -> gboolean {
                         if (gdk_event_get_event_type(e) != GDK_BUTTON_PRESS)
                             return FALSE;
                         GtkWidget* w = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(c));
                         GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(w));
                         if (surface && GDK_IS_X11_SURFACE(surface))
                             XSetInputFocus(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)),
                                            gdk_x11_surface_get_xid(surface), RevertToParent,
                                            gdk_event_get_time(e));
                         return FALSE;
                     }),
                     nullptr);
    gtk_widget_add_controller(GTK_WIDGET(window), press);
    g_signal_connect(window, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                         GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(w));
                         if (!surface || !GDK_IS_X11_SURFACE(surface))
                             return;
                         gdk_x11_surface_set_skip_taskbar_hint(surface, TRUE);
                         gdk_x11_surface_set_skip_pager_hint(surface, TRUE);
                         GdkDisplay* display = gdk_surface_get_display(surface);
                         ::Display* x = gdk_x11_display_get_xdisplay(display);
                         const XID id = gdk_x11_surface_get_xid(surface);
                         const Atom type = XInternAtom(x, "_NET_WM_WINDOW_TYPE", False);
                         const Atom notice = XInternAtom(x, "_NET_WM_WINDOW_TYPE_NOTIFICATION", False);
                         XChangeProperty(x, id, type, XA_ATOM, 32, PropModeReplace,
                                         reinterpret_cast<const unsigned char*>(&notice), 1);
                         refuse_focus(x, id);
                         static bool watching = false;
                         if (!watching) {
                             watching = true;
                             g_signal_connect(display, "xevent", G_CALLBACK(&on_notice_hints), nullptr);
                         }
                         notice_xids().push_back(id);
                     }),
                     nullptr);
    g_signal_connect(window, "unrealize", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                         GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(w));
                         if (surface && GDK_IS_X11_SURFACE(surface))
                             std::erase(notice_xids(), gdk_x11_surface_get_xid(surface));
                     }),
                     nullptr);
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
