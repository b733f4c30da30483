/*
 * Starts a throwaway dbus-daemon and a dbusmock notification service as child processes, then
 * speaks to both through GIO. start_private_bus has to run first, because it sets the address that
 * the mock and later session connections in this process read from the environment. A MockDaemon
 * holds one child: calls that reached the service are read back out of the mock's log, and signals
 * are requested from the mock, so they carry the name owner's sender. stranger_action_invoked goes
 * round the mock on a second connection to produce the same signal from another sender.
 */
#include "notify_testing/bus.hpp"
#include "core_base/env.hpp"

#include <gio/gio.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace notify_testing {

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kObject[] = "/org/freedesktop/Notifications";

// Process id of the running bus, or -1 when there is none; start_private_bus and stop_bus both
// decide by it whether there is work to do.
pid_t g_bus_pid = -1;

// Runs at exit and also when the daemon printed no address. The waitpid reaps the child, and the
// reset to -1 turns a second call into a no-op.
void stop_bus() {
    if (g_bus_pid > 0) {
        kill(g_bus_pid, SIGTERM);
        waitpid(g_bus_pid, nullptr, 0);
        g_bus_pid = -1;
    }
}

// Returns the child's id, or -1 when it could not be started. posix_spawn does not search PATH, so
// args[0] must be a full path. The child gets the current environment, which is how the mock
// learns the private bus's address.
pid_t spawn(const std::vector<std::string>& args, const posix_spawn_file_actions_t* files) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], files, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// Hands out a new reference to the process-wide shared connection, so a caller has to unref it. As
// long as someone else holds that connection, no second one is opened.
GDBusConnection* bus() {
    return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
}

// Puts the question to the bus itself, not to the service, so it can be asked before the mock is
// up and after it has gone. A failed call counts as "no owner".
bool name_has_owner() {
    GDBusConnection* c = bus();
    if (!c)
        return false;
    GVariant* r = g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "NameHasOwner",
                                              g_variant_new("(s)", kService), G_VARIANT_TYPE("(b)"),
                                              G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    g_object_unref(c);
    gboolean owned = FALSE;
    if (r) {
        g_variant_get(r, "(b)", &owned);
        g_variant_unref(r);
    }
    return owned;
}

// Polls up to 500 times with 20 ms between tries, so it gives up after about 10 seconds plus the
// time spent in done().
template <class F> bool wait_for(F done) {
    for (int i = 0; i < 500; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The mock's call log: (time, method, arguments) for every call.
GVariant* calls() {
    // The caller owns the returned value. It is null when the call fails, and both log readers
    // then report an empty list.
    GDBusConnection* c = bus();
    GVariant* r = g_dbus_connection_call_sync(c, kService, kObject, "org.freedesktop.DBus.Mock",
                                              "GetCalls", nullptr, G_VARIANT_TYPE("(a(tsav))"),
                                              G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    g_object_unref(c);
    return r;
}

// Unwraps nested variants first, then returns strings bare and anything else in GVariant text
// without type prefixes: <'ahoj'> gives ahoj, and uint32 7 gives 7.
std::string text_of(GVariant* v) {
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(v);
        std::string out = text_of(inner);
        g_variant_unref(inner);
        return out;
    }
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING))
        return g_variant_get_string(v, nullptr);
    gchar* printed = g_variant_print(v, FALSE);
    std::string out = printed;
    g_free(printed);
    return out;
}

} // namespace

// A second call finds the bus running and returns true without touching it. On a failure after the
// temporary file was made, the file is removed again and DBUS_SESSION_BUS_ADDRESS stays as it was.
bool start_private_bus() {
    if (g_bus_pid > 0)
        return true;
    // In the system's temporary folder (TMPDIR), as every test file is.
    std::string config_path = (std::filesystem::temp_directory_path() / "notify-bus-XXXXXX").string();
    // mkstemp replaces the X's in place, so this pointer then names the real file, both for the
    // daemon's command line and for unlink.
    char* config = config_path.data();
    int fd = mkstemp(config);
    if (fd < 0)
        return false;
    // There is no service directory in this configuration, so the bus has nothing it could start
    // on demand. The own="*" rule lets the mock claim the notification name.
    std::string_view text =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
        "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    int out[2];
    if (!written || pipe(out) != 0) {
        unlink(config);
        return false;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The daemon prints its address to descriptor 1, which is the write end of the pipe here; the
    // parent reads it from out[0].
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    posix_spawn_file_actions_addclose(&files, out[0]);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    g_bus_pid = spawn({"/usr/bin/dbus-daemon", std::string("--config-file=") + config, "--nofork",
                       "--print-address=1"},
                      &files);
    posix_spawn_file_actions_destroy(&files);
    // The parent's copy of the write end must go before the read loop. With it open, a daemon that
    // died before printing would leave read() waiting for an end of file that cannot come.
    close(out[1]);
    std::string address;
    char c = 0;
    // Blocks until the address line is complete. If the spawn failed the loop is skipped, and the
    // empty address below reports the failure.
    while (g_bus_pid > 0 && read(out[0], &c, 1) == 1 && c != '\n')
        address += c;
    close(out[0]);
    // The printed address shows that the daemon has read its configuration, so the file is no
    // longer needed.
    unlink(config);
    if (address.empty()) {
        stop_bus();
        return false;
    }
    core_base::env::set("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    std::atexit(stop_bus);
    return true;
}

MockDaemon::MockDaemon(const std::string& capabilities) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    // JSON text: the capabilities are plain words.
    pid_ = spawn({"/usr/bin/python3", "-m", "dbusmock", "--session", "-t", "notification_daemon",
                  "-p", "{\"capabilities\": \"" + capabilities + "\"}"},
                 &files);
    posix_spawn_file_actions_destroy(&files);
    // Any owner of the name satisfies this wait, not just this child, which is why the destructor
    // of an earlier mock waits until the name is free.
    up_ = pid_ > 0 && wait_for(name_has_owner);
}

MockDaemon::~MockDaemon() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    wait_for([] { return !name_has_owner(); });
}

// Keeps the log's order and skips other methods. Of Notify's eight arguments it reads 1 (replaced
// id), 3 (summary), 4 (body), 5 (actions) and 6 (hints).
std::vector<NotifyCall> MockDaemon::notify_calls() const {
    std::vector<NotifyCall> out;
    GVariant* r = calls();
    if (!r)
        return out;
    GVariant* list = g_variant_get_child_value(r, 0);
    for (gsize i = 0; i < g_variant_n_children(list); ++i) {
        GVariant* call = g_variant_get_child_value(list, i);
        GVariant* method = g_variant_get_child_value(call, 1);
        GVariant* args = g_variant_get_child_value(call, 2);
        if (std::string_view(g_variant_get_string(method, nullptr)) == "Notify" &&
            g_variant_n_children(args) == 8) {
            NotifyCall n;
            // The log boxes each argument in a variant; this returns the value inside, which the
            // caller must unref.
            auto arg = [&](gsize k) {
                GVariant* boxed = g_variant_get_child_value(args, k);
                GVariant* v = g_variant_get_variant(boxed);
                g_variant_unref(boxed);
                return v;
            };
            GVariant* v = arg(1);
            n.replaces_id = g_variant_get_uint32(v);
            g_variant_unref(v);
            v = arg(3);
            n.summary = text_of(v);
            g_variant_unref(v);
            v = arg(4);
            n.body = text_of(v);
            g_variant_unref(v);
            v = arg(5);
            for (gsize k = 0; k < g_variant_n_children(v); ++k) {
                GVariant* s = g_variant_get_child_value(v, k);
                n.actions.push_back(text_of(s));
                g_variant_unref(s);
            }
            g_variant_unref(v);
            v = arg(6);
            for (gsize k = 0; k < g_variant_n_children(v); ++k) {
                GVariant* entry = g_variant_get_child_value(v, k);
                GVariant* key = g_variant_get_child_value(entry, 0);
                GVariant* value = g_variant_get_child_value(entry, 1);
                GVariant* inner = g_variant_get_variant(value);
                // Printed directly instead of through text_of, so a string hint keeps its quotes
                // and 'true' stays distinct from the boolean true.
                gchar* printed = g_variant_print(inner, FALSE);
                n.hints[text_of(key)] = printed;
                g_free(printed);
                g_variant_unref(inner);
                g_variant_unref(value);
                g_variant_unref(key);
                g_variant_unref(entry);
            }
            g_variant_unref(v);
            out.push_back(std::move(n));
        }
        g_variant_unref(args);
        g_variant_unref(method);
        g_variant_unref(call);
    }
    g_variant_unref(list);
    g_variant_unref(r);
    return out;
}

std::vector<std::uint32_t> MockDaemon::close_calls() const {
    std::vector<std::uint32_t> out;
    GVariant* r = calls();
    if (!r)
        return out;
    GVariantIter* iter = nullptr;
    guint64 when = 0;
    const char* method = nullptr;
    GVariantIter* args = nullptr;
    g_variant_get(r, "(a(tsav))", &iter);
    // The loop releases the previous args iterator on each step, and method is borrowed from the
    // log entry, so neither may be kept or freed in the body.
    while (g_variant_iter_loop(iter, "(t&sav)", &when, &method, &args)) {
        GVariant* arg = nullptr;
        if (std::string_view(method) == "CloseNotification" &&
            g_variant_iter_next(args, "v", &arg)) {
            // The id is read as a signed int32, the type the log must hold here, and cast to the
            // unsigned type used for ids elsewhere.
            out.push_back(static_cast<std::uint32_t>(g_variant_get_int32(arg)));
            g_variant_unref(arg);
        }
    }
    g_variant_iter_free(iter);
    g_variant_unref(r);
    return out;
}

// args is the GVariant text of an array of variants; text that does not parse sends nothing. The
// call waits for the mock's answer, so signals requested one after another leave in that order.
void MockDaemon::emit(const char* name, const char* signature, const std::string& args) const {
    GVariant* parsed =
        g_variant_parse(G_VARIANT_TYPE("av"), args.c_str(), nullptr, nullptr, nullptr);
    if (!parsed)
        return;
    GDBusConnection* c = bus();
    GVariant* r =
        g_dbus_connection_call_sync(c, kService, kObject, "org.freedesktop.DBus.Mock", "EmitSignal",
                                    g_variant_new("(sss@av)", kService, name, signature, parsed),
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (r)
        g_variant_unref(r);
    g_object_unref(c);
}

namespace {
// Prints the text as a GVariant literal with its quotes and escapes, so a key or reply that
// contains quotes still parses inside the array built for emit.
std::string quoted(const std::string& text) {
    GVariant* s = g_variant_ref_sink(g_variant_new_string(text.c_str()));
    gchar* printed = g_variant_print(s, FALSE);
    std::string out = printed;
    g_free(printed);
    g_variant_unref(s);
    return out;
}
} // namespace

// For id 1 and key video the text is [<uint32 1>, <'video'>]. Without the uint32 prefix the number
// would parse as int32 and not fit the "u" in the signature.
void MockDaemon::action_invoked(std::uint32_t id, const std::string& key) const {
    emit("ActionInvoked", "us", "[<uint32 " + std::to_string(id) + ">, <" + quoted(key) + ">]");
}

void MockDaemon::replied(std::uint32_t id, const std::string& text) const {
    emit("NotificationReplied", "us",
         "[<uint32 " + std::to_string(id) + ">, <" + quoted(text) + ">]");
}

void MockDaemon::closed(std::uint32_t id, std::uint32_t reason) const {
    emit("NotificationClosed", "uu",
         "[<uint32 " + std::to_string(id) + ">, <uint32 " + std::to_string(reason) + ">]");
}

// Opens its own connection because the shared one would make this process the sender. The
// message-bus flag performs the handshake that gives the connection a unique name.
void stranger_action_invoked(std::uint32_t id, const std::string& key) {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address)
        return;
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    if (!c)
        return;
    g_dbus_connection_emit_signal(c, nullptr, kObject, kService, "ActionInvoked",
                                  g_variant_new("(us)", id, key.c_str()), nullptr);
    // Emitting just queues the signal; the flush writes it out before the connection closes.
    g_dbus_connection_flush_sync(c, nullptr, nullptr);
    g_dbus_connection_close_sync(c, nullptr, nullptr);
    g_object_unref(c);
}

// Compares the process id behind each unique name with our own. The connection used for asking is
// the shared one, so it is part of the count.
int connections_of_this_process() {
    GDBusConnection* c = bus();
    GVariant* names = g_dbus_connection_call_sync(
        c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
        nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    int count = 0;
    GVariantIter* iter = nullptr;
    const char* name = nullptr;
    g_variant_get(names, "(as)", &iter);
    while (g_variant_iter_loop(iter, "&s", &name)) {
        // Well-known names are skipped, as they are further names for connections already listed
        // under a unique one such as :1.5.
        if (name[0] != ':')
            continue;
        GVariant* pid = g_dbus_connection_call_sync(
            c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "GetConnectionUnixProcessID", g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        // A connection may leave between the listing and this question; it then has no process id
        // and is not counted.
        if (pid) {
            guint32 value = 0;
            g_variant_get(pid, "(u)", &value);
            count += static_cast<pid_t>(value) == getpid() ? 1 : 0;
            g_variant_unref(pid);
        }
    }
    g_variant_iter_free(iter);
    g_variant_unref(names);
    g_object_unref(c);
    return count;
}

} // namespace notify_testing
