// The desktop backend: one GTK window with one drawing area per window; the
// framework paints the area with cairo and receives raw input from it.
#include "gui/gtk.hpp"
#include "core_base/env.hpp"

#include "core_telemetry/log.hpp"
#include "damage.hpp"
#include "gtk_picture.hpp"
#include "gtk_place.hpp"
#include "gui/clipboard.hpp"
#include "render.hpp"

#include <gtk/gtk.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A drawing area that hands GTK the window's picture as nodes of its own
// instead of one drawing of its whole size: see PatchedPicture.
struct SevoArea {
    GtkDrawingArea parent;
    void (*snapshot)(void *owner, GtkSnapshot *snapshot);
    void *owner;
};
struct SevoAreaClass {
    GtkDrawingAreaClass parent_class;
};

G_DEFINE_TYPE(SevoArea, sevo_area, GTK_TYPE_DRAWING_AREA)

static void sevo_area_snapshot(GtkWidget *widget, GtkSnapshot *snapshot) {
    auto *area = reinterpret_cast<SevoArea *>(widget);
    if (area->snapshot && area->owner)
        area->snapshot(area->owner, snapshot);
}

static void sevo_area_class_init(SevoAreaClass *klass) {
    GTK_WIDGET_CLASS(klass)->snapshot = sevo_area_snapshot;
}

static void sevo_area_init(SevoArea *area) {
    area->snapshot = nullptr;
    area->owner = nullptr;
}

namespace gui {

namespace {

Modifiers modifiers_of(GdkModifierType state) {
    Modifiers m;
    m.control = state & GDK_CONTROL_MASK;
    m.alt = state & GDK_ALT_MASK;
    m.shift = state & GDK_SHIFT_MASK;
    m.super = state & GDK_SUPER_MASK;
    return m;
}

// The state mask of a modifier key; none for other keys.
GdkModifierType modifier_mask(guint keyval) {
    switch (keyval) {
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
        return GDK_CONTROL_MASK;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
        return GDK_SHIFT_MASK;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R:
        return GDK_ALT_MASK;
    case GDK_KEY_Super_L:
    case GDK_KEY_Super_R:
    case GDK_KEY_Hyper_L:
    case GDK_KEY_Hyper_R:
        return GDK_SUPER_MASK;
    default:
        return GdkModifierType(0);
    }
}

// A key event carries the state from before the key; a modifier key's own
// press or release changes it.
Modifiers modifiers_after(GdkEvent *event, GdkModifierType before) {
    if (!event)
        return modifiers_of(before);
    GdkEventType type = gdk_event_get_event_type(event);
    if (type != GDK_KEY_PRESS && type != GDK_KEY_RELEASE)
        return modifiers_of(before);
    GdkModifierType mask = modifier_mask(gdk_key_event_get_keyval(event));
    return modifiers_of(type == GDK_KEY_PRESS ? GdkModifierType(before | mask)
                                              : GdkModifierType(before & ~mask));
}

std::string utf8_of(guint32 uc) {
    char buf[8] = {0};
    int n = g_unichar_to_utf8(uc, buf);
    return std::string(buf, std::size_t(n));
}

std::string key_name(guint keyval) {
    switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
        return "enter";
    case GDK_KEY_Escape:
        return "escape";
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
        return "tab";
    case GDK_KEY_BackSpace:
        return "backspace";
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
        return "delete";
    case GDK_KEY_space:
        return "space";
    case GDK_KEY_Left:
        return "left";
    case GDK_KEY_Right:
        return "right";
    case GDK_KEY_Up:
        return "up";
    case GDK_KEY_Down:
        return "down";
    case GDK_KEY_Home:
        return "home";
    case GDK_KEY_End:
        return "end";
    case GDK_KEY_Page_Up:
        return "pageup";
    case GDK_KEY_Page_Down:
        return "pagedown";
    case GDK_KEY_Insert:
        return "insert";
    case GDK_KEY_Menu:
        return "menu";
    default:
        break;
    }
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12)
        return "f" + std::to_string(keyval - GDK_KEY_F1 + 1);
    guint32 uc = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
    if (uc)
        return utf8_of(uc);
    const char *name = gdk_keyval_name(keyval);
    return name ? name : "";
}

const char *cursor_name(CursorStyle c) {
    switch (c) {
    case CursorStyle::Arrow:
        return "default";
    case CursorStyle::PointingHand:
        return "pointer";
    case CursorStyle::IBeam:
        return "text";
    case CursorStyle::ResizeLeftRight:
        return "ew-resize";
    case CursorStyle::ResizeUpDown:
        return "ns-resize";
    case CursorStyle::ResizeColumn:
        return "col-resize";
    case CursorStyle::ResizeRow:
        return "row-resize";
    case CursorStyle::Crosshair:
        return "crosshair";
    case CursorStyle::ClosedHand:
        return "grabbing";
    case CursorStyle::OpenHand:
        return "grab";
    case CursorStyle::NotAllowed:
        return "not-allowed";
    case CursorStyle::DragCopy:
        return "copy";
    }
    return "default";
}

// Runs the main context until `done` or the time is up (clipboard reads answer asynchronously).
void wait_until(const bool &done, std::chrono::steady_clock::time_point end) {
    while (!done && std::chrono::steady_clock::now() < end)
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
}

class GtkPlatform;

class GtkWin : public PlatformWindow {
public:
    GtkWin(GtkPlatform &platform, Window &window, const WindowOptions &options);
    ~GtkWin() override;

    Size content_size() const override {
        return {float(gtk_widget_get_width(area_)), float(gtk_widget_get_height(area_))};
    }
    float scale_factor() const override { return float(gtk_widget_get_scale_factor(area_)); }
    // The place where the display tells it (X11), else the top left corner:
    // a Wayland client is never told where its window stands.
    Bounds bounds() const override {
        return {toplevel_place(win_).value_or(Point{0, 0}),
                {float(gtk_widget_get_width(GTK_WIDGET(win_))),
                 float(gtk_widget_get_height(GTK_WIDGET(win_)))}};
    }
    void set_title(const std::string &t) override { gtk_window_set_title(win_, t.c_str()); }
    void resize(Size s) override { gtk_window_set_default_size(win_, int(s.width), int(s.height)); }
    void activate() override { gtk_window_present(win_); }
    bool is_active() const override { return gtk_window_is_active(win_); }
    void minimize() override { gtk_window_minimize(win_); }
    // Presenting a hidden window shows it again.
    void hide() override { gtk_widget_set_visible(GTK_WIDGET(win_), FALSE); }
    bool is_hidden() const override { return !gtk_widget_get_visible(GTK_WIDGET(win_)); }
    void zoom() override {
        if (gtk_window_is_maximized(win_))
            gtk_window_unmaximize(win_);
        else
            gtk_window_maximize(win_);
    }
    void toggle_fullscreen() override {
        if (is_fullscreen())
            gtk_window_unfullscreen(win_);
        else
            gtk_window_fullscreen(win_);
    }
    bool is_fullscreen() const override { return gtk_window_is_fullscreen(win_); }
    // A redraw asked for while a frame is painted (an animation's next frame)
    // would be lost: GTK clears the request when the paint ends. It waits
    // for the frame clock's next tick instead.
    void request_frame() override {
        if (!painting_) {
            gtk_widget_queue_draw(area_);
            return;
        }
        if (!tick_)
            tick_ = gtk_widget_add_tick_callback(area_, &GtkWin::on_tick, this, nullptr);
    }
    void set_cursor(CursorStyle c) override {
        gtk_widget_set_cursor_from_name(area_, cursor_name(c));
    }
    void start_window_move() override;
    void close() override {}
    GtkWindow *gtk_window() const { return win_; }
    // The drawing area's size request is the window's minimum content size,
    // which GTK hands on to the window manager.
    void set_min_size(std::optional<Size> size) {
        if (size)
            gtk_widget_set_size_request(area_, int(std::ceil(size->width)),
                                        int(std::ceil(size->height)));
    }
    GtkWidget *area() const { return area_; }

private:
    static void on_snapshot(void *self, GtkSnapshot *snapshot);
    static gboolean on_tick(GtkWidget *widget, GdkFrameClock *, gpointer self) {
        static_cast<GtkWin *>(self)->tick_ = 0;
        gtk_widget_queue_draw(widget);
        return G_SOURCE_REMOVE;
    }
    void watch_first_frame();
    static void on_first_frame_painted(GdkFrameClock *clock, gpointer self);
    static gboolean on_event(GtkEventControllerLegacy *, GdkEvent *event, gpointer self);
    static gboolean on_key(GtkEventControllerKey *, guint keyval, guint, GdkModifierType state,
                           gpointer self);
    static gboolean on_modifier_key(GtkEventControllerKey *, guint keyval, guint,
                                    GdkModifierType state, gpointer self);
    static void on_modifier_key_up(GtkEventControllerKey *, guint keyval, guint,
                                   GdkModifierType state, gpointer self);
    static gboolean on_modifiers(GtkEventControllerKey *, GdkModifierType state, gpointer self);
    void report_modifiers(Modifiers held);
    void sync_im();

public:
    // Sends the modifiers that changed while a clipboard read ran the loop.
    void catch_up_modifiers() { report_modifiers(held_); }

private:
    static void on_commit(GtkIMContext *, const char *text, gpointer self);
    static void on_preedit(GtkIMContext *im, gpointer self);
    static gboolean on_drop(GtkDropTarget *, const GValue *value, double x, double y,
                            gpointer self);
    static gboolean on_close(GtkWindow *, gpointer self);
    // Another client destroyed the window: nothing is left to ask.
    static void on_gone(void *self) { static_cast<GtkWin *>(self)->window_.close(); }
    static void on_active(GObject *, GParamSpec *, gpointer self);
    static void on_resize(GtkDrawingArea *, int, int, gpointer self);
    Point to_area(GdkEvent *event) const;
    void update_im_cursor();

    GtkPlatform &platform_;
    Window &window_;
    GtkWindow *win_;
    GtkWidget *area_;
    GtkIMContext *im_;
    GtkEventController *keys_;
    bool im_attached_ = false;
    Modifiers held_;     // as the keys left them
    Modifiers reported_; // as last sent to the window
    RenderCache cache_;
    PatchedPicture picture_;
    std::optional<MouseButton> pressed_;
    Point last_press_{-1000, -1000};
    Point last_pointer_{-1000, -1000};
    guint32 last_press_time_ = 0;
    int click_count_ = 0;
    GdkEvent *last_press_event_ = nullptr;
    bool painting_ = false;
    guint tick_ = 0;
    GdkFrameClock *first_frame_clock_ = nullptr; // held while the first frame is awaited
    gulong first_frame_handler_ = 0;
};

class GtkPlatform : public Platform {
public:
    explicit GtkPlatform(std::string app_id) : app_id_(std::move(app_id)) {}
    ~GtkPlatform() override {
        // A wake-up still queued would otherwise run on a freed platform the
        // next time the main context turns (the waker is cleared before this,
        // so no thread adds one now); it and the timer carry `this`.
        while (g_source_remove_by_user_data(this)) {
        }
        if (clipboard_provider_)
            g_object_unref(clipboard_provider_);
        if (unique_)
            g_object_unref(unique_);
    }

    void run(std::function<void()> on_ready) override {
        g_set_prgname(app_id_.c_str());
        if (reopen_ && hand_over_to_running())
            return;
        loop_ = g_main_loop_new(nullptr, FALSE);
        on_ready();
        if (!quit_)
            g_main_loop_run(loop_);
        g_main_loop_unref(loop_);
        loop_ = nullptr;
    }
    void quit() override {
        quit_ = true;
        if (loop_)
            g_main_loop_quit(loop_);
    }
    void wake() override {
        if (wake_pending_.exchange(true))
            return;
        // Work that comes while the loop takes work waits below the frames
        // and the input: a stream of results (a flood of realtime events)
        // would else keep the loop at this priority, where the toolkit
        // never gets to draw, and a key press waits behind all of it. Work
        // after a rest goes first, as before.
        g_idle_add_full(taking_ ? G_PRIORITY_DEFAULT_IDLE : G_PRIORITY_DEFAULT, &GtkPlatform::on_wake,
                        this, nullptr);
    }
    static gboolean on_wake(gpointer self) {
        auto *p = static_cast<GtkPlatform *>(self);
        p->wake_pending_ = false;
        if (p->app_) {
            p->taking_ = true;
            p->app_->run_pending();
            p->taking_ = false;
        }
        return G_SOURCE_REMOVE;
    }
    void timers_changed(std::optional<Instant> next) override {
        if (timer_source_) {
            g_source_remove(timer_source_);
            timer_source_ = 0;
        }
        if (!next)
            return;
        auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(*next - now()).count();
        timer_source_ =
            g_timeout_add(guint(std::max<long long>(0, delay) + 1), &GtkPlatform::on_timer, this);
    }
    static gboolean on_timer(gpointer self) {
        auto *p = static_cast<GtkPlatform *>(self);
        p->timer_source_ = 0;
        if (p->app_) {
            p->taking_ = true;
            p->app_->run_pending();
            p->taking_ = false;
        }
        return G_SOURCE_REMOVE;
    }
    std::unique_ptr<PlatformWindow> open_window(Window &window,
                                                const WindowOptions &options) override {
        return std::make_unique<GtkWin>(*this, window, options);
    }
    void activate() override {}
    void set_reopen_handler(std::function<void()> handler) override { reopen_ = std::move(handler); }
    void set_link_handler(std::function<void(const std::string &)> handler,
                          std::vector<std::string> links) override {
        link_handler_ = std::move(handler);
        links_ = std::move(links);
    }
    // Through the desktop's opener, as files are: the toolkit's own launcher
    // finds no handler on a desktop that registers none with it, and says
    // so only on the terminal.
    void open_url(const std::string &url) override {
        if (!open_with_desktop(url))
            SEVO_WARN("ui", "the desktop's opener could not be started for a link");
    }
    CloseDialog prompt_for_paths(
        PlatformWindow *owner, const PathPromptOptions &options,
        std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) override {
        GtkFileChooserAction action = options.directories && !options.files
                                          ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
        // A dialog without a title of its own is named after the program's
        // identifier by the desktop.
        auto *chooser = gtk_file_chooser_native_new(
            action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER ? "Vybrat složku" : "Vybrat soubor",
            gtk_window_of(owner), action, options.prompt.empty() ? nullptr : options.prompt.c_str(),
            nullptr);
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), options.multiple);
        auto *cb = new std::function<void(GtkNativeDialog *, int)>(
            [done](GtkNativeDialog *d, int response) {
                if (response != GTK_RESPONSE_ACCEPT) {
                    done(std::nullopt);
                    return;
                }
                std::vector<std::filesystem::path> paths;
                GListModel *files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(d));
                for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
                    auto *f = G_FILE(g_list_model_get_item(files, i));
                    if (char *p = g_file_get_path(f)) {
                        paths.emplace_back(p);
                        g_free(p);
                    }
                    g_object_unref(f);
                }
                g_object_unref(files);
                done(paths);
            });
        return run_native(chooser, cb);
    }
    CloseDialog
    prompt_for_new_path(PlatformWindow *owner, const std::filesystem::path &directory,
                        const std::string &name,
                        std::function<void(std::optional<std::filesystem::path>)> done) override {
        auto *chooser = gtk_file_chooser_native_new("Uložit jako", gtk_window_of(owner),
                                                    GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
        if (!directory.empty()) {
            GFile *dir = g_file_new_for_path(directory.c_str());
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), dir, nullptr);
            g_object_unref(dir);
        }
        if (!name.empty())
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name.c_str());
        auto *cb = new std::function<void(GtkNativeDialog *, int)>(
            [done](GtkNativeDialog *d, int response) {
                std::optional<std::filesystem::path> out;
                if (response == GTK_RESPONSE_ACCEPT)
                    if (GFile *f = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(d))) {
                        if (char *p = g_file_get_path(f)) {
                            out = std::filesystem::path(p);
                            g_free(p);
                        }
                        g_object_unref(f);
                    }
                done(out);
            });
        return run_native(chooser, cb);
    }
    void write_clipboard(const ClipboardItem &item) override {
        std::vector<GdkContentProvider *> providers;
        auto bytes = [](const std::string &s) { return g_bytes_new(s.data(), s.size()); };
        if (!item.text.empty() || (item.html.empty() && item.image.empty())) {
            // UTF-8 under the bare "text/plain" too: GTK would serve that one in the
            // locale's character set, escaping what a C locale cannot hold.
            GBytes *b = bytes(item.text);
            providers.push_back(gdk_content_provider_new_for_bytes("text/plain;charset=utf-8", b));
            providers.push_back(gdk_content_provider_new_for_bytes("text/plain", b));
            g_bytes_unref(b);
            // GTK's own string readers (and the older X text targets) ask for a string value.
            GValue v = G_VALUE_INIT;
            g_value_init(&v, G_TYPE_STRING);
            g_value_set_string(&v, item.text.c_str());
            providers.push_back(gdk_content_provider_new_for_value(&v));
            g_value_unset(&v);
        }
        if (!item.html.empty()) {
            GBytes *b = bytes(item.html);
            providers.push_back(gdk_content_provider_new_for_bytes("text/html", b));
            g_bytes_unref(b);
        }
        if (!item.image.empty()) {
            GBytes *b = bytes(item.image);
            providers.push_back(gdk_content_provider_new_for_bytes(
                item.image_mime.empty() ? "image/png" : item.image_mime.c_str(), b));
            g_bytes_unref(b);
        }
        GdkContentProvider *all =
            gdk_content_provider_new_union(providers.data(), providers.size());
        bool ok = gdk_clipboard_set_content(clipboard(), all);
        g_object_unref(all);
        // A clipboard that refuses the rich content still gets the text.
        if (!ok)
            gdk_clipboard_set_text(clipboard(), item.text.c_str());
    }
    // The system answers clipboard reads asynchronously; the caller wants the
    // content now. The loop runs until the answers are in or time is up, with
    // input and painting held off meanwhile (see `pumping`).
    std::optional<ClipboardItem> read_clipboard() override {
        GdkClipboard *cb = clipboard();
        GdkContentFormats *formats = gdk_clipboard_get_formats(cb);
        gsize count = 0;
        const char *const *mimes = gdk_content_formats_get_mime_types(formats, &count);
        std::vector<std::string> offered;
        for (gsize i = 0; i < count; ++i)
            offered.emplace_back(mimes[i]);
        bool has_text = gdk_content_formats_contain_gtype(formats, G_TYPE_STRING) ||
                        gdk_content_formats_contain_mime_type(formats, "text/plain;charset=utf-8") ||
                        gdk_content_formats_contain_mime_type(formats, "text/plain");
        bool has_html = gdk_content_formats_contain_mime_type(formats, "text/html");
        auto picture = first_picture_type(offered);
        if (!has_text && !has_html && !picture)
            return std::nullopt;

        ++pumping_;
        ClipboardItem item;
        bool any = false;
        if (has_text)
            any = read_text(cb, item.text) || any;
        if (has_html)
            any = read_mime(cb, "text/html", item.html, std::chrono::seconds(1)) || any;
        if (picture && read_mime(cb, picture->c_str(), item.image, std::chrono::seconds(3))) {
            item.image_mime = *picture;
            any = true;
        }
        --pumping_;
        after_pumping();
        if (!any)
            return std::nullopt;
        return item;
    }
    // True while a clipboard read runs the loop: windows then take no input
    // and draw no new frame, since the app is in the middle of an update.
    bool pumping() const { return pumping_ > 0; }
    std::vector<Monitor> displays() const override {
        auto out = desktop_displays();
        return out.empty() ? Platform::displays() : out;
    }
    Appearance appearance() const override {
        GtkSettings *s = gtk_settings_get_default();
        if (!s)
            return Appearance::Light;
        gboolean dark = FALSE;
        g_object_get(s, "gtk-application-prefer-dark-theme", &dark, nullptr);
        return dark ? Appearance::Dark : Appearance::Light;
    }
    App *app() { return app_; }

private:
    // Takes the app's unique name on the session bus. When another instance
    // holds it, asks that one to come forward and answers true: this start
    // ends. Without a session bus the program runs on alone.
    bool hand_over_to_running() {
        if (!g_application_id_is_valid(app_id_.c_str()))
            return false;
        unique_ = g_application_new(app_id_.c_str(), G_APPLICATION_HANDLES_OPEN);
        g_signal_connect(unique_, "activate", G_CALLBACK(+[](GApplication *, gpointer self) {
                             auto *p = static_cast<GtkPlatform *>(self);
                             if (p->reopen_)
                                 p->reopen_();
                         }),
                         this);
        // A later start's links, as the bus carries them (URIs).
        g_signal_connect(unique_, "open",
                         G_CALLBACK(+[](GApplication *, GFile **files, gint count, const gchar *, gpointer self) {
                             auto *p = static_cast<GtkPlatform *>(self);
                             for (gint i = 0; i < count; ++i) {
                                 char *uri = g_file_get_uri(files[i]);
                                 if (uri && p->link_handler_)
                                     p->link_handler_(uri);
                                 else if (p->reopen_)
                                     p->reopen_();
                                 g_free(uri);
                             }
                         }),
                         this);
        GError *error = nullptr;
        if (!g_application_register(unique_, nullptr, &error)) {
            g_printerr("ui: running without a unique name: %s\n", error ? error->message : "");
            if (error)
                g_error_free(error);
            return false;
        }
        if (!g_application_get_is_remote(unique_))
            return false;
        if (links_.empty()) {
            g_application_activate(unique_);
        } else {
            std::vector<GFile *> files;
            for (const auto &link : links_)
                files.push_back(g_file_new_for_uri(link.c_str()));
            g_application_open(unique_, files.data(), gint(files.size()), "");
            for (GFile *f : files)
                g_object_unref(f);
        }
        // The request leaves before this process ends (the bus is shared).
        if (GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        return true;
    }

    GdkClipboard *clipboard() { return gdk_display_get_clipboard(gdk_display_get_default()); }
    // The toolkit's window under a window of the app; none for a window of
    // another platform (or none asked).
    static GtkWindow *gtk_window_of(PlatformWindow *window) {
        auto *g = dynamic_cast<GtkWin *>(window);
        return g ? g->gtk_window() : nullptr;
    }
    // One asynchronous read; shared with its callbacks, which may outlive a
    // caller that stopped waiting.
    struct ClipboardRead {
        bool done = false;
        bool ok = false;
        std::string data;
        GCancellable *cancel = g_cancellable_new();
        ~ClipboardRead() { g_object_unref(cancel); }
    };
    using ReadHandle = std::shared_ptr<ClipboardRead>;

    static void finish_read(std::shared_ptr<ClipboardRead> *read, bool ok) {
        (*read)->ok = ok;
        (*read)->done = true;
        delete read;
    }
    static bool wait_for(const ReadHandle &read, std::chrono::steady_clock::duration limit) {
        wait_until(read->done, std::chrono::steady_clock::now() + limit);
        if (!read->done)
            g_cancellable_cancel(read->cancel);
        return read->done && read->ok;
    }
    static bool read_text(GdkClipboard *cb, std::string &out) {
        auto read = std::make_shared<ClipboardRead>();
        gdk_clipboard_read_text_async(
            cb, read->cancel,
            [](GObject *src, GAsyncResult *res, gpointer data) {
                auto *r = static_cast<ReadHandle *>(data);
                char *t = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(src), res, nullptr);
                if (t) {
                    (*r)->data = t;
                    g_free(t);
                }
                finish_read(r, t != nullptr);
            },
            new ReadHandle(read));
        if (!wait_for(read, std::chrono::seconds(1)))
            return false;
        out = std::move(read->data);
        return true;
    }
    // Reads one type whole: the stream is copied into memory asynchronously,
    // since a large transfer arrives in pieces through the loop.
    static bool read_mime(GdkClipboard *cb, const char *mime, std::string &out,
                          std::chrono::steady_clock::duration limit) {
        auto read = std::make_shared<ClipboardRead>();
        const char *mimes[] = {mime, nullptr};
        gdk_clipboard_read_async(
            cb, mimes, G_PRIORITY_DEFAULT, read->cancel,
            [](GObject *src, GAsyncResult *res, gpointer data) {
                auto *r = static_cast<ReadHandle *>(data);
                GInputStream *stream =
                    gdk_clipboard_read_finish(GDK_CLIPBOARD(src), res, nullptr, nullptr);
                if (!stream) {
                    finish_read(r, false);
                    return;
                }
                GOutputStream *memory = g_memory_output_stream_new_resizable();
                g_output_stream_splice_async(
                    memory, stream,
                    GOutputStreamSpliceFlags(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                             G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
                    G_PRIORITY_DEFAULT, (*r)->cancel,
                    [](GObject *target, GAsyncResult *res, gpointer data) {
                        auto *r = static_cast<ReadHandle *>(data);
                        gssize n =
                            g_output_stream_splice_finish(G_OUTPUT_STREAM(target), res, nullptr);
                        auto *m = G_MEMORY_OUTPUT_STREAM(target);
                        if (n >= 0)
                            (*r)->data.assign(
                                static_cast<const char *>(g_memory_output_stream_get_data(m)),
                                g_memory_output_stream_get_data_size(m));
                        g_object_unref(target);
                        finish_read(r, n >= 0);
                    },
                    r);
                g_object_unref(stream);
            },
            new ReadHandle(read));
        if (!wait_for(read, limit))
            return false;
        out = std::move(read->data);
        return true;
    }
    // Frames asked for while the loop ran for a read are drawn now.
    void after_pumping();
    // Shows the dialog, which lets go of itself once answered; what comes
    // back closes it unanswered (the app calls it only before an answer).
    static CloseDialog run_native(GtkFileChooserNative *chooser,
                                  std::function<void(GtkNativeDialog *, int)> *cb) {
        const gulong response = g_signal_connect_data(
            chooser, "response", G_CALLBACK(+[](GtkNativeDialog *d, int response, gpointer data) {
                (*static_cast<std::function<void(GtkNativeDialog *, int)> *>(data))(d, response);
                g_object_unref(d);
            }),
            cb,
            [](gpointer data, GClosure *) {
                delete static_cast<std::function<void(GtkNativeDialog *, int)> *>(data);
            },
            GConnectFlags(0));
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
        return [chooser, response] {
            // No answer comes any more, not even one the closing might give.
            g_signal_handler_disconnect(chooser, response);
            gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser));
            g_object_unref(chooser);
        };
    }

    std::string app_id_;
    std::function<void()> reopen_;
    std::function<void(const std::string &)> link_handler_;
    std::vector<std::string> links_; // this start's, for the running one
    GApplication *unique_ = nullptr;
    GMainLoop *loop_ = nullptr;
    bool quit_ = false;
    std::atomic<bool> wake_pending_{false};
    // Whether the loop is taking work (set on the UI thread, read by
    // whichever thread wakes it).
    std::atomic<bool> taking_{false};
    guint timer_source_ = 0;
    GdkContentProvider *clipboard_provider_ = nullptr;
    int pumping_ = 0;
};

namespace {

// A window's opening or closing, and the work a frame shows (a channel or
// a chat opened, with its pictures), leaves the memory it allocated and
// freed with the process: the heap keeps up to its trim threshold free at
// its top (see gtk_platform()) and every hole inside it. A few seconds after
// the last window came or went and the last frame was drawn, once the work
// has settled, the free pages go back to the system: about 15 MB after a
// start signed in, some 20 MB more after three channels and three chats.
// The next frames' buffers take what they need again. A window that keeps
// drawing (a small animation) is trimmed half a minute after the first
// frame since the last trim at the latest.
constexpr guint kTrimAfterSeconds = 3;
constexpr gint64 kTrimWithinMicroseconds = 30 * G_USEC_PER_SEC;
guint trim_source = 0;       // the UI thread's alone
gint64 trim_asked_first = 0; // when the pending trim was first asked for

void trim_heap_soon() {
    const gint64 now = g_get_monotonic_time();
    if (trim_source) {
        if (now - trim_asked_first >= kTrimWithinMicroseconds)
            return;
        g_source_remove(trim_source);
    } else {
        trim_asked_first = now;
    }
    trim_source = g_timeout_add_seconds(
        kTrimAfterSeconds,
        [](gpointer) -> gboolean {
            trim_source = 0;
            malloc_trim(0);
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

} // namespace

GtkWin::GtkWin(GtkPlatform &platform, Window &window, const WindowOptions &options)
    : platform_(platform), window_(window) {
    win_ = GTK_WINDOW(gtk_window_new());
    g_object_ref_sink(win_);
    Bounds b = options.bounds.value_or(Bounds{{0, 0}, {1024, 700}});
    gtk_window_set_default_size(win_, int(b.size.width), int(b.size.height));
    gtk_window_set_title(win_, options.title.value_or("").c_str());
    gtk_window_set_resizable(win_, options.resizable);
    if (!options.titlebar_buttons)
        gtk_window_set_deletable(win_, FALSE);
    // A pop-up (a notice) has no frame, stands where it was asked to and is
    // a notice to the window manager.
    if (options.kind == WindowOptions::Kind::PopUp) {
        gtk_window_set_decorated(win_, FALSE);
        make_notice(win_);
    }
    if (options.bounds && (options.kind == WindowOptions::Kind::PopUp || options.keep_place))
        place_toplevel(win_, options.bounds->origin);
    area_ = GTK_WIDGET(g_object_new(sevo_area_get_type(), nullptr));
    reinterpret_cast<SevoArea *>(area_)->snapshot = &GtkWin::on_snapshot;
    reinterpret_cast<SevoArea *>(area_)->owner = this;
    window_.keep_shown_scene();
    gtk_widget_set_focusable(area_, TRUE);
    gtk_widget_set_hexpand(area_, TRUE);
    gtk_widget_set_vexpand(area_, TRUE);
    set_min_size(options.min_size);
    gtk_window_set_child(win_, area_);

    GtkEventController *legacy = gtk_event_controller_legacy_new();
    g_signal_connect(legacy, "event", G_CALLBACK(&GtkWin::on_event), this);
    gtk_widget_add_controller(area_, legacy);

    im_ = gtk_im_multicontext_new();
    gtk_im_context_set_client_widget(im_, area_);
    g_signal_connect(im_, "commit", G_CALLBACK(&GtkWin::on_commit), this);
    g_signal_connect(im_, "preedit-changed", G_CALLBACK(&GtkWin::on_preedit), this);
    keys_ = gtk_event_controller_key_new();
    g_signal_connect(keys_, "key-pressed", G_CALLBACK(&GtkWin::on_key), this);
    gtk_widget_add_controller(area_, keys_);
    // The modifiers are watched before the input method can take a key, so
    // that the keys of a composition (Ctrl+Shift+U) still count.
    GtkEventController *watch = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(watch, GTK_PHASE_CAPTURE);
    g_signal_connect(watch, "modifiers", G_CALLBACK(&GtkWin::on_modifiers), this);
    g_signal_connect(watch, "key-pressed", G_CALLBACK(&GtkWin::on_modifier_key), this);
    g_signal_connect(watch, "key-released", G_CALLBACK(&GtkWin::on_modifier_key_up), this);
    gtk_widget_add_controller(area_, watch);

    GtkDropTarget *drop = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
    g_signal_connect(drop, "drop", G_CALLBACK(&GtkWin::on_drop), this);
    gtk_widget_add_controller(area_, GTK_EVENT_CONTROLLER(drop));

    g_signal_connect(win_, "close-request", G_CALLBACK(&GtkWin::on_close), this);
    watch_toplevel(win_, &GtkWin::on_gone, this);
    g_signal_connect(win_, "notify::is-active", G_CALLBACK(&GtkWin::on_active), this);
    g_signal_connect(area_, "resize", G_CALLBACK(&GtkWin::on_resize), this);
    if (options.show && options.focus) {
        gtk_window_present(win_);
    } else if (options.show) {
        // Shown without being activated: presenting a window asks for the
        // keyboard focus, which a notice must never take from the window
        // the user types in.
        keep_unfocused(win_);
        gtk_widget_set_visible(GTK_WIDGET(win_), TRUE);
    }
    if (options.focus)
        gtk_widget_grab_focus(area_);
    trim_heap_soon();
}

GtkWin::~GtkWin() {
    if (tick_)
        gtk_widget_remove_tick_callback(area_, tick_);
    if (first_frame_clock_) {
        g_signal_handler_disconnect(first_frame_clock_, first_frame_handler_);
        g_object_unref(first_frame_clock_);
    }
    g_signal_handlers_disconnect_by_data(win_, this);
    g_signal_handlers_disconnect_by_data(im_, this);
    gtk_im_context_set_client_widget(im_, nullptr);
    g_object_unref(im_);
    reinterpret_cast<SevoArea *>(area_)->owner = nullptr;
    GListModel *controllers = gtk_widget_observe_controllers(area_);
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        GObject *c = G_OBJECT(g_list_model_get_item(controllers, i));
        g_signal_handlers_disconnect_by_data(c, this);
        g_object_unref(c);
    }
    g_object_unref(controllers);
    destroy_toplevel(win_);
    g_object_unref(win_);
    trim_heap_soon();
}

void GtkWin::start_window_move() {
    if (!last_press_event_)
        return;
    GdkSurface *surface = gtk_native_get_surface(GTK_NATIVE(win_));
    if (GDK_IS_TOPLEVEL(surface)) {
        double x = 0, y = 0;
        gdk_event_get_position(last_press_event_, &x, &y);
        gdk_toplevel_begin_move(GDK_TOPLEVEL(surface), gdk_event_get_device(last_press_event_),
                                int(gdk_button_event_get_button(last_press_event_)), x, y,
                                gdk_event_get_time(last_press_event_));
    }
}

void GtkWin::on_snapshot(void *self, GtkSnapshot *snapshot) {
    auto *w = static_cast<GtkWin *>(self);
    // A clipboard read running the loop is inside an update: the last frame is shown again.
    bool fresh = !w->platform_.pumping();
    w->painting_ = true;
    w->watch_first_frame();
    if (fresh && (w->window_.dirty() || w->window_.frame_count() == 0)) {
        w->window_.draw();
        trim_heap_soon();
    }
    w->painting_ = false;
    const int width = gtk_widget_get_width(w->area_), height = gtk_widget_get_height(w->area_);
    Damage damage;
    if (const Scene *before = w->window_.replaced_scene())
        damage = scene_damage(*before, w->window_.scene(), Size{float(width), float(height)});
    w->picture_.update(w->window_.scene(), damage, width, height,
                       gtk_widget_get_scale_factor(w->area_), w->cache_);
    w->window_.scene_shown();
    w->picture_.append_to(snapshot);
    if (fresh) {
        w->sync_im();
        w->update_im_cursor();
    }
}

// The journal says when the process's first frame is on the display: the
// time from "sevo starts" to it is the start a user waits through, and the
// start benchmark waits for this line. The frame is painted and handed to
// the display after the draw; the round trip makes sure the display has it.
void GtkWin::watch_first_frame() {
    static bool watched = false; // the UI thread's alone
    if (watched)
        return;
    GdkFrameClock *clock = gtk_widget_get_frame_clock(area_);
    if (!clock)
        return;
    watched = true;
    first_frame_clock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
    first_frame_handler_ = g_signal_connect(clock, "after-paint",
                                            G_CALLBACK(&GtkWin::on_first_frame_painted), this);
}

void GtkWin::on_first_frame_painted(GdkFrameClock *clock, gpointer self) {
    auto *w = static_cast<GtkWin *>(self);
    g_signal_handler_disconnect(clock, w->first_frame_handler_);
    g_object_unref(std::exchange(w->first_frame_clock_, nullptr));
    gdk_display_sync(gtk_widget_get_display(w->area_));
    const char *title = gtk_window_get_title(w->win_);
    SEVO_INFO("ui", "the first frame is shown", {{"window", std::string(title ? title : "")}});
}

// The input method sees keys only while a text input has the focus: without
// one, plain keys go to the key bindings.
void GtkWin::sync_im() {
    bool want = window_.input_handler() != nullptr;
    if (want == im_attached_)
        return;
    im_attached_ = want;
    if (!want)
        gtk_im_context_reset(im_);
    gtk_event_controller_key_set_im_context(GTK_EVENT_CONTROLLER_KEY(keys_), want ? im_ : nullptr);
}

void GtkWin::report_modifiers(Modifiers held) {
    if (held == reported_)
        return;
    reported_ = held;
    window_.dispatch_modifiers_changed({held});
}

gboolean GtkWin::on_modifiers(GtkEventControllerKey *controller, GdkModifierType state,
                              gpointer self) {
    auto *w = static_cast<GtkWin *>(self);
    w->held_ = modifiers_after(
        gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller)), state);
    if (!w->platform_.pumping())
        w->report_modifiers(w->held_);
    return FALSE;
}

// The controller reports a state change only when the state before a key
// differs from the last one; a modifier key's own press is seen here.
gboolean GtkWin::on_modifier_key(GtkEventControllerKey *controller, guint, guint,
                                 GdkModifierType state, gpointer self) {
    on_modifiers(controller, state, self);
    return FALSE;
}

void GtkWin::on_modifier_key_up(GtkEventControllerKey *controller, guint, guint,
                                GdkModifierType state, gpointer self) {
    on_modifiers(controller, state, self);
}

void GtkWin::on_resize(GtkDrawingArea *, int, int, gpointer self) {
    static_cast<GtkWin *>(self)->window_.refresh();
}

Point GtkWin::to_area(GdkEvent *event) const {
    double x = 0, y = 0;
    // A wheel event carries no position of its own: it happens where the
    // pointer is, which the surface knows (and the last motion, if not).
    if (!gdk_event_get_position(event, &x, &y) || std::isnan(x) || std::isnan(y)) {
        // The seat's pointer: the event's own device may be one the server
        // answers no position for (the XTest device under X11).
        GdkSurface *surface = gtk_native_get_surface(GTK_NATIVE(win_));
        GdkSeat *seat = gdk_display_get_default_seat(gdk_event_get_display(event));
        GdkDevice *pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (!surface || !pointer ||
            !gdk_surface_get_device_position(surface, pointer, &x, &y, nullptr))
            return last_pointer_;
    }
    double sx = 0, sy = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(win_), &sx, &sy);
    double ax = 0, ay = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(win_), area_, x - sx, y - sy, &ax, &ay);
    return {float(ax), float(ay)};
}

gboolean GtkWin::on_event(GtkEventControllerLegacy *, GdkEvent *event, gpointer self) {
    auto *w = static_cast<GtkWin *>(self);
    Window &win = w->window_;
    GdkEventType type = gdk_event_get_event_type(event);
    if (w->platform_.pumping())
        return type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE ||
               type == GDK_MOTION_NOTIFY || type == GDK_SCROLL;
    Modifiers mods = modifiers_of(gdk_event_get_modifier_state(event));
    auto button_of = [](guint b) {
        switch (b) {
        case 1:
            return MouseButton::Left;
        case 2:
            return MouseButton::Middle;
        case 3:
            return MouseButton::Right;
        case 8:
            return MouseButton::Back;
        default:
            return MouseButton::Forward;
        }
    };
    switch (type) {
    case GDK_BUTTON_PRESS: {
        Point p = w->to_area(event);
        w->last_pointer_ = p;
        guint32 t = gdk_event_get_time(event);
        int double_ms = 400;
        bool near = std::abs(p.x - w->last_press_.x) < 5 && std::abs(p.y - w->last_press_.y) < 5;
        w->click_count_ =
            near && t - w->last_press_time_ < guint32(double_ms) ? w->click_count_ + 1 : 1;
        w->last_press_ = p;
        w->last_press_time_ = t;
        if (w->last_press_event_)
            gdk_event_unref(w->last_press_event_);
        w->last_press_event_ = gdk_event_ref(event);
        MouseButton b = button_of(gdk_button_event_get_button(event));
        w->pressed_ = b;
        gtk_widget_grab_focus(w->area_);
        win.dispatch_mouse_down({b, p, mods, w->click_count_});
        return TRUE;
    }
    case GDK_BUTTON_RELEASE: {
        MouseButton b = button_of(gdk_button_event_get_button(event));
        w->pressed_.reset();
        win.dispatch_mouse_up({b, w->to_area(event), mods, w->click_count_});
        return TRUE;
    }
    case GDK_MOTION_NOTIFY:
        w->last_pointer_ = w->to_area(event);
        win.dispatch_mouse_move({w->last_pointer_, w->pressed_, mods});
        return TRUE;
    case GDK_LEAVE_NOTIFY:
        // A drag goes on outside the window; only a free pointer leaves.
        if (!w->pressed_)
            win.dispatch_mouse_left();
        return FALSE;
    case GDK_SCROLL: {
        ScrollWheelEvent e;
        e.position = w->to_area(event);
        e.modifiers = mods;
        double dx = 0, dy = 0;
        GdkScrollDirection dir = gdk_scroll_event_get_direction(event);
        if (dir == GDK_SCROLL_SMOOTH)
            gdk_scroll_event_get_deltas(event, &dx, &dy);
        else if (dir == GDK_SCROLL_UP)
            dy = -1;
        else if (dir == GDK_SCROLL_DOWN)
            dy = 1;
        else if (dir == GDK_SCROLL_LEFT)
            dx = -1;
        else if (dir == GDK_SCROLL_RIGHT)
            dx = 1;
        bool lines =
            dir != GDK_SCROLL_SMOOTH || gdk_scroll_event_get_unit(event) == GDK_SCROLL_UNIT_WHEEL;
        // Content moves against the wheel: rolling down shows what is below.
        e.delta = ScrollDelta{lines ? ScrollDelta::Unit::Lines : ScrollDelta::Unit::Pixels,
                              {float(-dx * (lines ? 3 : 1)), float(-dy * (lines ? 3 : 1))}};
        win.dispatch_scroll(e);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// What the pressed key types without any modifier, in the event's layout.
std::string unshifted_key_name(GdkEvent *event, guint keycode) {
    if (!event)
        return {};
    guint base = 0;
    if (!gdk_display_translate_key(gdk_event_get_display(event), keycode, GdkModifierType(0),
                                   int(gdk_key_event_get_layout(event)), &base, nullptr,
                                   nullptr, nullptr))
        return {};
    return key_name(base);
}

gboolean GtkWin::on_key(GtkEventControllerKey *controller, guint keyval, guint keycode,
                        GdkModifierType state, gpointer self) {
    auto *w = static_cast<GtkWin *>(self);
    if (w->platform_.pumping())
        return TRUE;
    // A modifier key alone is no key press: it changes the modifiers (the
    // watch controller reports that), and a gesture of Ctrl alone must not
    // see it as another key.
    GdkEvent *current = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
    if (modifier_mask(keyval) || (current && gdk_key_event_is_modifier(current)))
        return FALSE;
    // Keys match by layout: the key is what it types with the held Shift; a
    // Shift that typed something other than a letter is no modifier.
    Modifiers held = modifiers_of(state);
    if (keyval == GDK_KEY_ISO_Left_Tab)
        held.shift = true;
    bool letter = gdk_keyval_to_lower(keyval) != gdk_keyval_to_upper(keyval);
    std::string unshifted;
    if (held.shift && !letter)
        unshifted = unshifted_key_name(
            gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller)), keycode);
    Keystroke k = layout_keystroke(held, key_name(keyval), letter, std::move(unshifted));
    if (!k.modifiers.control && !k.modifiers.alt && !k.modifiers.super) {
        guint32 uc = gdk_keyval_to_unicode(keyval);
        if (uc >= 0x20 && uc != 0x7f)
            k.key_char = utf8_of(uc);
    }
    // With a text input focused the input method had the key first (sync_im).
    return w->window_.dispatch_key_down({k, false});
}

void GtkWin::on_commit(GtkIMContext *, const char *text, gpointer self) {
    auto *w = static_cast<GtkWin *>(self);
    if (!w->platform_.pumping())
        w->window_.commit_text(text ? text : "");
}

void GtkWin::on_preedit(GtkIMContext *im, gpointer self) {
    auto *w = static_cast<GtkWin *>(self);
    if (w->platform_.pumping())
        return;
    char *text = nullptr;
    int cursor = 0;
    gtk_im_context_get_preedit_string(im, &text, nullptr, &cursor);
    std::string s = text ? text : "";
    g_free(text);
    std::size_t bytes = std::size_t(g_utf8_offset_to_pointer(s.c_str(), cursor) - s.c_str());
    w->window_.compose_text(s, utf8_to_utf16(s, bytes));
}

void GtkWin::update_im_cursor() {
    auto input = window_.input_handler();
    if (!input || !platform_.app())
        return;
    App &app = *platform_.app();
    auto sel = input->selected_text_range(window_, app);
    if (!sel)
        return;
    if (auto b = input->bounds_for_range(sel->range, window_, app)) {
        GdkRectangle r{int(b->left()), int(b->top()), std::max(1, int(b->size.width)),
                       int(b->size.height)};
        gtk_im_context_set_cursor_location(im_, &r);
    }
}

gboolean GtkWin::on_drop(GtkDropTarget *, const GValue *value, double x, double y, gpointer self) {
    auto *w = static_cast<GtkWin *>(self);
    if (!G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST))
        return FALSE;
    ExternalPaths paths;
    for (GSList *l = static_cast<GSList *>(g_value_get_boxed(value)); l; l = l->next)
        if (char *p = g_file_get_path(G_FILE(l->data))) {
            paths.paths.emplace_back(p);
            g_free(p);
        }
    w->window_.drop_paths(paths, {float(x), float(y)});
    return TRUE;
}

gboolean GtkWin::on_close(GtkWindow *, gpointer self) {
    auto *w = static_cast<GtkWin *>(self);
    WindowId id = w->window_.id();
    if (App *app = w->platform_.app())
        app->dispatcher()->post([id](App &a) { a.request_close(id); });
    return TRUE;
}

void GtkWin::on_active(GObject *, GParamSpec *, gpointer self) {
    auto *w = static_cast<GtkWin *>(self);
    w->window_.set_active(gtk_window_is_active(w->win_));
    if (gtk_window_is_active(w->win_)) {
        gtk_im_context_focus_in(w->im_);
    } else {
        gtk_im_context_focus_out(w->im_);
        // Keys released elsewhere are not seen: nothing counts as held any more.
        w->held_ = {};
        if (!w->platform_.pumping())
            w->report_modifiers({});
    }
}

void GtkPlatform::after_pumping() {
    if (pumping_ || !app_)
        return;
    for (WindowId id : app_->windows())
        if (Window *w = app_->window(id))
            if (auto *g = dynamic_cast<GtkWin *>(w->platform_window()); g && w->dirty())
                gtk_widget_queue_draw(g->area());
    // A Ctrl released during the read (the one of Ctrl+V) still counts, once
    // the update that read the clipboard is over.
    app_->defer([](App &app) {
        for (WindowId id : app.windows())
            if (Window *w = app.window(id))
                if (auto *g = dynamic_cast<GtkWin *>(w->platform_window()))
                    g->catch_up_modifiers();
    });
}

// The framework paints every frame with cairo and hands GTK the finished
// drawing, so GTK's GL renderer would only upload it as a texture; yet its
// context costs most of a start (on a software rasteriser, with a thread per
// core, over half a second and a hundred MiB), and GDK on X11 sets it up
// when it opens the display, whatever renderer is used later. So GL stays
// off and windows take the cairo renderer, unless the user names a renderer
// in GSK_RENDERER: that one is used (and with "cairo" GL stays off too).
// GDK reads its debug flags once, as the display opens; the flag leaves the
// environment again at once, so that programs started from here do not
// inherit it, and the renderer is chosen on the display, not in the
// environment, for the same reason.
void init_gtk() {
    // Through the environment's lock, as every read and change of it goes.
    const std::optional<std::string> asked = core_base::env::get("GSK_RENDERER");
    const bool named = asked && !asked->empty();
    if (named && g_ascii_strcasecmp(asked->c_str(), "cairo") != 0) {
        gtk_init();
        return;
    }
    const std::optional<std::string> before = core_base::env::get("GDK_DEBUG");
    const std::string off = before && !before->empty() ? *before + ",gl-disable" : "gl-disable";
    core_base::env::set("GDK_DEBUG", off);
    gtk_init();
    if (before)
        core_base::env::set("GDK_DEBUG", *before);
    else
        core_base::env::unset("GDK_DEBUG");
    if (!named)
        if (GdkDisplay *display = gdk_display_get_default())
            g_object_set_data(G_OBJECT(display), "gsk-renderer", const_cast<char *>("cairo"));
}

} // namespace

std::unique_ptr<Platform> gtk_platform(std::string app_id) {
    // Every frame GTK's cairo renderer allocates and frees buffers the size
    // of the window. With glibc's default thresholds they come as fresh
    // mappings each time, and every page of them faults in again: over two
    // thousand faults a frame at 1340 × 880.
    // Kept in the heap, the same pages serve the next frame.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    // With an arena for each thread, threads that come and go (a call's
    // dozen, each call) carve fresh memory out of arenas the last ones left
    // half free: the program grew by some 30 MB with every call while what
    // it used stayed the same. Two arenas, set before any thread starts,
    // serve each new thread from what the last ones freed.
    mallopt(M_ARENA_MAX, 2);
    init_gtk();
    return std::make_unique<GtkPlatform>(std::move(app_id));
}

bool save_window_screenshot(Window &window, const std::string &path) {
    auto *w = dynamic_cast<GtkWin *>(window.platform_window());
    if (!w)
        return false;
    GtkWidget *widget = GTK_WIDGET(w->gtk_window());
    int width = gtk_widget_get_width(widget), height = gtk_widget_get_height(widget);
    if (width <= 0 || height <= 0)
        return false;
    GdkPaintable *paintable = gtk_widget_paintable_new(widget);
    GtkSnapshot *snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    GskRenderNode *node = gtk_snapshot_free_to_node(snapshot);
    bool ok = false;
    if (node) {
        GskRenderer *renderer = gtk_native_get_renderer(GTK_NATIVE(w->gtk_window()));
        graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
        GdkTexture *texture = gsk_renderer_render_texture(renderer, node, &viewport);
        ok = texture && gdk_texture_save_to_png(texture, path.c_str());
        if (texture)
            g_object_unref(texture);
        gsk_render_node_unref(node);
    }
    g_object_unref(paintable);
    return ok;
}

std::string window_renderer(Window &window) {
    auto *w = dynamic_cast<GtkWin *>(window.platform_window());
    if (!w)
        return {};
    GskRenderer *renderer = gtk_native_get_renderer(GTK_NATIVE(w->gtk_window()));
    return renderer ? G_OBJECT_TYPE_NAME(renderer) : "";
}

} // namespace gui
