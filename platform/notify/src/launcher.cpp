#include "notify/launcher.hpp"

#include "session_bus.hpp"

#include <gio/gio.h>

#include <string>

namespace notify {

namespace {

constexpr char kLauncherInterface[] = "com.canonical.Unity.LauncherEntry";
constexpr char kLauncherObject[] = "/cz/sevo/Sevo/LauncherEntry";

} // namespace

bool set_launcher_count(std::string_view desktop_id, std::uint64_t count) {
    // Without a bus GIO would try to start one of its own.
    if (!detail::session_bus_known())
        return false;
    GError* error = nullptr;
    // The process's shared connection, held to its end: a connection let go
    // could be closed before the queued signal has left.
    static GDBusConnection* const bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return false;
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&props, "{sv}", "count", g_variant_new_int64(gint64(count)));
    g_variant_builder_add(&props, "{sv}", "count-visible", g_variant_new_boolean(count > 0));
    const std::string uri = "application://" + std::string(desktop_id);
    // Emitting only queues the message: the UI thread never waits on the bus.
    const gboolean sent = g_dbus_connection_emit_signal(
        bus, nullptr, kLauncherObject, kLauncherInterface, "Update", g_variant_new("(sa{sv})", uri.c_str(), &props),
        &error);
    g_clear_error(&error);
    return sent;
}

} // namespace notify
