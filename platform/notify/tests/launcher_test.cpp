// The launcher entry's count as a dock or panel on the session bus sees it.
#include "notify/launcher.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Seen {
    std::string uri;
    // Starts at -1, a value the test does not send, so an update without a count cannot pass for a
    // zero.
    std::int64_t count = -1;
    bool visible = false;
};

// A listener of its own on the test's session bus (set up by the suite's
// environment), as a panel would listen.
struct Panel {
    GMainContext* context = g_main_context_new();
    GDBusConnection* bus = nullptr;
    guint watch = 0;
    std::vector<Seen> seen;

    // GIO delivers signal callbacks in the context that was the thread's default when subscribing,
    // so the push has to come first; await then runs that context. bus stays null when there is no
    // address or no connection.
    Panel() {
        g_main_context_push_thread_default(context);
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (address)
            bus = g_dbus_connection_new_for_address_sync(
                address,
                GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
        if (bus)
            watch = g_dbus_connection_signal_subscribe(
                bus, nullptr, "com.canonical.Unity.LauncherEntry", "Update", nullptr, nullptr,
                G_DBUS_SIGNAL_FLAGS_NONE,
                [](GDBusConnection*, const char*, const char*, const char*, const char*,
                   GVariant* params, gpointer self) {
                    Seen s;
                    const char* uri = nullptr;
                    GVariantIter* props = nullptr;
                    g_variant_get(params, "(&sa{sv})", &uri, &props);
                    // The uri is borrowed from the message, so it is copied before the handler
                    // returns.
                    s.uri = uri;
                    const char* key = nullptr;
                    GVariant* value = nullptr;
                    while (g_variant_iter_loop(props, "{&sv}", &key, &value)) {
                        if (std::string(key) == "count")
                            s.count = g_variant_get_int64(value);
                        else if (std::string(key) == "count-visible")
                            s.visible = g_variant_get_boolean(value);
                    }
                    g_variant_iter_free(props);
                    // The handler runs inside await, on the test's own thread, so seen needs no
                    // lock.
                    static_cast<Panel*>(self)->seen.push_back(s);
                },
                this, nullptr);
    }
    ~Panel() {
        if (bus) {
            // Unsubscribing first stops further callbacks from being set up with a pointer to this
            // object.
            g_dbus_connection_signal_unsubscribe(bus, watch);
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }
    // Waits (a generous bound, for a busy machine) until `n` updates came.
    bool await(std::size_t n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (seen.size() < n && std::chrono::steady_clock::now() < end)
            g_main_context_iteration(context, false) || (g_usleep(5000), true);
        return seen.size() >= n;
    }
};

TEST(Launcher, TheCountReachesTheBusShownAboveZeroAndHiddenAtZero) {
    // The panel has to listen before the first count goes out, since the bus does not keep signals
    // for later subscribers.
    Panel panel;
    ASSERT_NE(panel.bus, nullptr) << "no session bus for the test";
    const std::uint64_t counts[] = {4, 120, 0};
    for (std::uint64_t n : counts)
        ASSERT_TRUE(notify::set_launcher_count("cz.sevo.Sevo.desktop", n)) << n;
    ASSERT_TRUE(panel.await(3)) << "updates seen: " << panel.seen.size();
    // One sender's signals arrive in the order sent, so update i belongs to counts[i]: 4 and 120
    // are visible, and 0 is hidden.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(panel.seen[i].uri, "application://cz.sevo.Sevo.desktop");
        EXPECT_EQ(panel.seen[i].count, std::int64_t(counts[i]));
        EXPECT_EQ(panel.seen[i].visible, counts[i] > 0) << counts[i];
    }
}

} // namespace
