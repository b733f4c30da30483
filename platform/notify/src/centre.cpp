#include "notify/centre.hpp"

#include "session_bus.hpp"

#include <core_base/text.hpp>
#include <core_base/thread.hpp>

#include <gio/gio.h>
#include <libnotify/notify.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace notify {

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kObject[] = "/org/freedesktop/Notifications";
// The action key and hints of a typed answer, as services that take one
// expect them.
constexpr char kReplyAction[] = "inline-reply";
constexpr char kReplyPlaceholder[] = "x-kde-reply-placeholder-text";
constexpr char kReplySend[] = "x-kde-reply-submit-button-text";
// The service plays sounds by their names in the desktop's sound theme, not
// by a file: the theme's sound for a new message stands for the system's
// default notice sound, and a notice without sound says so, as the service
// may otherwise play its own.
constexpr char kSound[] = "message-new-instant";
// Services show the default action's label only where they show it as a button.
constexpr char kDefaultLabel[] = "Otevřít";

using detail::session_bus_known;

// libnotify wants a callback for every action; answers are routed from our
// own subscription instead, which checks who sent them.
void ignore_action(NotifyNotification*, char*, gpointer) {}

// libnotify keeps one state for the whole process (the application's name,
// its link to the service), which notify_init sets up and notify_uninit
// takes down. Each centre runs on a thread of its own: the library is set up
// by the first centre that starts and taken down by the last that ends, under
// one lock, so that two centres never set it up at once and one that ends
// never takes it from under another.
std::mutex library_mu;
int library_users = 0;

void library_taken(const std::string& app_name) {
    std::lock_guard lock(library_mu);
    if (library_users++ == 0)
        notify_init(app_name.c_str());
}

void library_left() {
    std::lock_guard lock(library_mu);
    if (--library_users == 0)
        notify_uninit();
}

} // namespace

struct Centre::Impl {
    std::string app_name;
    Handler on_response;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* bus = nullptr;
    guint owner_watch = 0;
    guint answers = 0;
    std::thread thread;

    // Touched on the centre's thread only.
    struct Posted {
        NotifyNotification* notice = nullptr; // one reference held
        std::uint32_t id = 0;
        std::string thread;
        std::string reply_action; // the text-input button's id, when offered
    };
    std::string owner; // the unique name that owns the service now
    std::vector<Category> categories;
    std::map<std::string, Posted> posted; // by request identifier

    std::mutex caps_mu;
    std::vector<std::string> caps;
    // A service the bus starts on demand counts as there while nobody owns it.
    bool activatable = false;
    std::atomic<bool> serving{false};

    void run(std::promise<bool>& ready);
    bool service_known();
    void read_caps();
    bool has_cap(std::string_view cap) {
        std::lock_guard lock(caps_mu);
        return std::find(caps.begin(), caps.end(), cap) != caps.end();
    }
    void forget_all() {
        for (auto& [request, p] : posted)
            g_object_unref(p.notice);
        posted.clear();
    }
    std::map<std::string, Posted>::iterator find_id(std::uint32_t id) {
        return std::find_if(posted.begin(), posted.end(),
                            [&](const auto& entry) { return entry.second.id == id; });
    }

    void post(Notice n);
    void withdraw(const std::string& request);
    void on_owner(GVariant* params);
    void on_answer(const char* sender, const char* member, GVariant* params);

    // Runs `job` on the centre's thread.
    void invoke(std::function<void()> job) {
        auto* boxed = new std::function<void()>(std::move(job));
        g_main_context_invoke_full(
            context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }
};

bool Centre::Impl::service_known() {
    GVariant* owner_reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", kService), G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (owner_reply) {
        const char* name = nullptr;
        g_variant_get(owner_reply, "(&s)", &name);
        owner = name;
        g_variant_unref(owner_reply);
        serving = true;
        return true;
    }
    // A service that the bus starts on the first call counts as there.
    GVariant* names = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr, nullptr);
    if (!names)
        return false;
    GVariantIter* iter = nullptr;
    const char* name = nullptr;
    bool found = false;
    g_variant_get(names, "(as)", &iter);
    while (g_variant_iter_loop(iter, "&s", &name))
        found = found || std::string_view(name) == kService;
    g_variant_iter_free(iter);
    g_variant_unref(names);
    activatable = found;
    serving = found;
    return found;
}

void Centre::Impl::read_caps() {
    std::vector<std::string> read;
    GList* list = notify_get_server_caps();
    for (GList* l = list; l; l = l->next)
        read.emplace_back(static_cast<const char*>(l->data));
    g_list_free_full(list, g_free);
    std::lock_guard lock(caps_mu);
    caps = std::move(read);
}

void Centre::Impl::run(std::promise<bool>& ready) {
    context = g_main_context_new();
    g_main_context_push_thread_default(context);
    auto end = [&] {
        if (bus)
            g_object_unref(bus);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    };
    // Without a session bus to find, the library would start one through a
    // helper program; no bus means no centre instead.
    if (session_bus_known())
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // Owner changes are watched before the owner is asked for, so that no
    // change falls between the two.
    if (bus)
        owner_watch = g_dbus_connection_signal_subscribe(
            bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
            "/org/freedesktop/DBus", kService, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const char*, const char*, const char*, const char*,
               GVariant* params, gpointer self) { static_cast<Impl*>(self)->on_owner(params); },
            this, nullptr);
    if (!bus || !service_known()) {
        if (bus)
            g_dbus_connection_signal_unsubscribe(bus, owner_watch);
        end();
        ready.set_value(false);
        return;
    }
    // Every answer of the service's interface reaches one handler, which
    // takes only those of the current owner.
    answers = g_dbus_connection_signal_subscribe(
        bus, nullptr, kService, nullptr, kObject, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const char* sender, const char*, const char*, const char* member,
           GVariant* params,
           gpointer self) { static_cast<Impl*>(self)->on_answer(sender, member, params); },
        this, nullptr);
    library_taken(app_name);
    read_caps();
    loop = g_main_loop_new(context, FALSE);
    ready.set_value(true);
    g_main_loop_run(loop);

    g_dbus_connection_signal_unsubscribe(bus, answers);
    g_dbus_connection_signal_unsubscribe(bus, owner_watch);
    forget_all();
    library_left();
    g_main_loop_unref(loop);
    end();
}

void Centre::Impl::on_owner(GVariant* params) {
    const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
    g_variant_get(params, "(&s&s&s)", &name, &old_owner, &new_owner);
    owner = new_owner;
    serving = !owner.empty() || activatable;
    // The notices and their ids belonged to the service that went away.
    forget_all();
    if (owner.empty()) {
        std::lock_guard lock(caps_mu);
        caps.clear();
    } else {
        read_caps();
    }
}

void Centre::Impl::on_answer(const char* sender, const char* member, GVariant* params) {
    if (owner.empty() || !sender || owner != sender)
        return;
    std::string_view what = member;
    Response r;
    std::uint32_t id = 0;
    const char* text = nullptr;
    if (what == "ActionInvoked" && g_variant_is_of_type(params, G_VARIANT_TYPE("(us)"))) {
        g_variant_get(params, "(u&s)", &id, &text);
        r.kind = Response::Kind::Action;
        r.action = text;
    } else if (what == "NotificationReplied" &&
               g_variant_is_of_type(params, G_VARIANT_TYPE("(us)"))) {
        g_variant_get(params, "(u&s)", &id, &text);
        r.kind = Response::Kind::Reply;
        r.reply = text;
    } else if (what == "NotificationClosed" &&
               g_variant_is_of_type(params, G_VARIANT_TYPE("(uu)"))) {
        std::uint32_t reason = 0;
        g_variant_get(params, "(uu)", &id, &reason);
        r.kind = Response::Kind::Closed;
    } else {
        return;
    }
    auto it = find_id(id);
    if (it == posted.end())
        return;
    r.request = it->first;
    r.thread = it->second.thread;
    if (r.kind == Response::Kind::Reply)
        r.action = it->second.reply_action;
    if (r.kind == Response::Kind::Closed) {
        g_object_unref(it->second.notice);
        posted.erase(it);
    }
    if (on_response)
        on_response(std::move(r));
}

void Centre::Impl::post(Notice n) {
    auto it = posted.find(n.request);
    std::string body = has_cap("body-markup")
                           ? core_base::text::markup_escaped(n.body, core_base::text::Quote::Keep)
                           : n.body;
    NotifyNotification* notice = nullptr;
    if (it != posted.end()) {
        // Shown again under its old id, the service replaces it in place.
        notice = it->second.notice;
        notify_notification_update(notice, n.title.c_str(), body.c_str(), nullptr);
        notify_notification_clear_actions(notice);
        notify_notification_clear_hints(notice);
    } else {
        notice = notify_notification_new(n.title.c_str(), body.c_str(), nullptr);
    }
    std::string reply_action;
    if (has_cap("actions")) {
        notify_notification_add_action(notice, std::string(kDefaultAction).c_str(), kDefaultLabel,
                                       ignore_action, nullptr, nullptr);
        auto category = std::find_if(categories.begin(), categories.end(),
                                     [&](const Category& c) { return c.id == n.category; });
        if (!n.category.empty() && category != categories.end()) {
            for (const Action& a : category->actions) {
                if (!a.text_input) {
                    notify_notification_add_action(notice, a.id.c_str(), a.title.c_str(),
                                                   ignore_action, nullptr, nullptr);
                } else if (has_cap(kReplyAction) && reply_action.empty()) {
                    reply_action = a.id;
                    notify_notification_add_action(notice, kReplyAction, a.title.c_str(),
                                                   ignore_action, nullptr, nullptr);
                    notify_notification_set_hint_string(notice, kReplyPlaceholder,
                                                        a.placeholder.c_str());
                    notify_notification_set_hint_string(notice, kReplySend, a.send_title.c_str());
                }
            }
        }
    }
    if (!n.image.empty())
        if (gchar *uri = g_filename_to_uri(n.image.c_str(), nullptr, nullptr)) {
            notify_notification_set_hint_string(notice, "image-path", uri);
            g_free(uri);
        }
    if (n.sound)
        notify_notification_set_hint_string(notice, "sound-name", kSound);
    else
        notify_notification_set_hint(notice, "suppress-sound", g_variant_new_boolean(TRUE));

    if (!notify_notification_show(notice, nullptr)) {
        if (it != posted.end())
            posted.erase(it);
        g_object_unref(notice);
        return;
    }
    gint id = 0;
    g_object_get(notice, "id", &id, nullptr);
    Posted& p = posted[n.request];
    p.notice = notice;
    p.id = static_cast<std::uint32_t>(id);
    p.thread = std::move(n.thread);
    p.reply_action = std::move(reply_action);
}

void Centre::Impl::withdraw(const std::string& request) {
    auto it = posted.find(request);
    if (it == posted.end())
        return;
    // Forgotten first: an answer that crosses the withdrawal is not routed.
    NotifyNotification* notice = it->second.notice;
    posted.erase(it);
    notify_notification_close(notice, nullptr);
    g_object_unref(notice);
}

std::unique_ptr<Centre> Centre::start(std::string app_name, Handler on_response) {
    auto impl = std::make_unique<Impl>();
    impl->app_name = std::move(app_name);
    impl->on_response = std::move(on_response);
    std::promise<bool> ready;
    auto up = ready.get_future();
    Impl* raw = impl.get();
    impl->thread = core_base::thread::spawn("sevo-notify", [raw, &ready] { raw->run(ready); });
    if (!up.get()) {
        impl->thread.join();
        return nullptr;
    }
    return std::unique_ptr<Centre>(new Centre(std::move(impl)));
}

Centre::Centre(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Centre::~Centre() {
    Impl* impl = impl_.get();
    impl->invoke([impl] { g_main_loop_quit(impl->loop); });
    impl->thread.join();
}

void Centre::set_categories(std::vector<Category> categories) {
    Impl* impl = impl_.get();
    impl->invoke([impl, c = std::move(categories)]() mutable { impl->categories = std::move(c); });
}

void Centre::post(Notice notice) {
    Impl* impl = impl_.get();
    impl->invoke([impl, n = std::move(notice)]() mutable { impl->post(std::move(n)); });
}

void Centre::withdraw(std::string request) {
    Impl* impl = impl_.get();
    impl->invoke([impl, r = std::move(request)] { impl->withdraw(r); });
}

void Centre::flush() {
    std::promise<void> done;
    auto finished = done.get_future();
    impl_->invoke([&done] { done.set_value(); });
    finished.wait();
}

bool Centre::has_service() {
    return impl_->serving;
}

std::vector<std::string> Centre::capabilities() {
    std::lock_guard lock(impl_->caps_mu);
    return impl_->caps;
}

} // namespace notify
