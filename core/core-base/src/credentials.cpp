#include "core_base/credentials.hpp"

#include <array>
#include <string>
#include <cerrno>
#include <fcntl.h>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <memory>
#include <string.h>
#include <unistd.h>
#include "core_base/system_error.hpp"

namespace core_base::credentials {

namespace {

// Every item carries the same account; the service text tells items apart.
constexpr const char *ACCOUNT = "core";

const SecretSchema *schema() {
    static const SecretSchema s = {
        "org.sevo.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        // The library's reserved fields.
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &s;
}

// The attributes that find one item; they borrow `service_text`.
class Attributes {
public:
    explicit Attributes(const std::string &service_text)
        : table_(g_hash_table_new(g_str_hash, g_str_equal)) {
        g_hash_table_insert(table_, const_cast<char *>("service"),
                            const_cast<char *>(service_text.c_str()));
        g_hash_table_insert(table_, const_cast<char *>("account"), const_cast<char *>(ACCOUNT));
    }
    ~Attributes() { g_hash_table_unref(table_); }
    Attributes(const Attributes &) = delete;
    Attributes &operator=(const Attributes &) = delete;
    GHashTable *get() const { return table_; }

private:
    GHashTable *table_;
};

struct ErrorGuard {
    GError *error = nullptr;
    ~ErrorGuard() { g_clear_error(&error); }
};

// The Secret Service is reached over the session bus. Without a bus there is
// no store at all; connecting to a bus that is not there fails at once, so
// every call asks again and a bus that has come up since is used straight away.
bool session_bus_reachable() {
    ErrorGuard e;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e.error);
    if (!bus)
        return false;
    g_object_unref(bus);
    return true;
}

// A bus on which nobody serves secrets (and none can be started) means the
// same as no store; the bus answers such calls immediately.
bool means_no_service(const GError *e) {
    if (e->domain != G_DBUS_ERROR)
        return false;
    switch (e->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FORK_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
    case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
    case G_DBUS_ERROR_SPAWN_FILE_INVALID:
    case G_DBUS_ERROR_SPAWN_NO_MEMORY:
        return true;
    default:
        return false;
    }
}

Error from_platform(GError *e) {
    if (!e)
        return Error::refused("error code 0");
    if (means_no_service(e))
        return Error::unavailable();
    if (g_dbus_error_is_remote_error(e))
        g_dbus_error_strip_remote_error(e);
    if (e->message && *e->message)
        return Error::refused(e->message);
    return Error::refused("error code " + std::to_string(e->code));
}

// D-Bus carries text only as UTF-8 without NUL characters.
bool valid_name(const std::string &service_text) {
    return g_utf8_validate(service_text.data(), static_cast<gssize>(service_text.size()), nullptr);
}

struct Unref {
    void operator()(SecretService *s) const { g_object_unref(s); }
};
// The process's connection to the Secret Service, shared by every call. It
// is always the freedesktop service over D-Bus: secrets are never kept in a
// file instead.
using Service = std::unique_ptr<SecretService, Unref>;

Result<Service, Error> connect() {
    if (!session_bus_reachable())
        return err(Error::unavailable());
    ErrorGuard e;
    Service s(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &e.error));
    if (!s)
        return err(from_platform(e.error));
    return s;
}

// What every call needs: the item's service text and the store.
struct Call {
    std::string text;
    Service service;
};

Result<Call, Error> prepare(std::string_view ns, std::string_view key) {
    Call call{service(ns, key), nullptr};
    SEVO_TRY(call.service, connect());
    if (!valid_name(call.text))
        return err(Error::refused("the item's name is not valid UTF-8 text"));
    return call;
}

// The bytes of an old secret file, read into a fixed buffer that is wiped
// whatever happens. One byte past the limit is enough to know a file is too
// large, so a larger file is never read whole.
struct FileBuffer {
    std::array<std::uint8_t, MAX_SECRET + 1> bytes{};
    std::size_t size = 0;
    ~FileBuffer() { explicit_bzero(bytes.data(), bytes.size()); }
    std::span<const std::uint8_t> view() const { return {bytes.data(), size}; }
};

// The system's text for an error number.
std::string os_text(int code) { return system_error_text(code); }

enum class ReadOutcome { Read, Missing };

Result<ReadOutcome, Error> read_file(const std::filesystem::path &path, FileBuffer &buf) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return ReadOutcome::Missing;
        return err(Error::refused(os_text(errno)));
    }
    while (buf.size < buf.bytes.size()) {
        ssize_t n = ::read(fd, buf.bytes.data() + buf.size, buf.bytes.size() - buf.size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int code = errno;
            ::close(fd);
            return err(Error::refused(os_text(code)));
        }
        if (n == 0)
            break;
        buf.size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ReadOutcome::Read;
}

} // namespace

std::string Error::text() const {
    switch (kind) {
    case Kind::Unavailable:
        return "this system keeps no credentials for programs";
    case Kind::TooLarge:
        return "a credential holds at most " + std::to_string(MAX_SECRET) + " bytes";
    case Kind::Refused:
        return "the credential store refused: " + reason;
    }
    return {};
}

std::string service(std::string_view ns, std::string_view key) {
    std::string text;
    text.reserve(ns.size() + 1 + key.size());
    text.append(ns).append(":").append(key);
    return text;
}

Result<std::optional<Bytes>, Error> get(std::string_view ns, std::string_view key) {
    SEVO_TRY(Call call, prepare(ns, key));
    Attributes attrs(call.text);
    ErrorGuard e;
    SecretValue *value =
        secret_service_lookup_sync(call.service.get(), schema(), attrs.get(), nullptr, &e.error);
    if (e.error)
        return err(from_platform(e.error));
    if (!value)
        return std::optional<Bytes>();
    gsize size = 0;
    const auto *data = reinterpret_cast<const std::uint8_t *>(secret_value_get(value, &size));
    Bytes secret(data, data + size);
    secret_value_unref(value);
    return std::optional<Bytes>(std::move(secret));
}

Result<void, Error> put(std::string_view ns, std::string_view key,
                        std::span<const std::uint8_t> secret) {
    if (secret.size() > MAX_SECRET)
        return err(Error::too_large());
    SEVO_TRY(Call call, prepare(ns, key));
    Attributes attrs(call.text);
    // The value copies the bytes into memory that it wipes when released.
    static const char nothing = 0;
    const char *data = secret.empty() ? &nothing : reinterpret_cast<const char *>(secret.data());
    SecretValue *value =
        secret_value_new(data, static_cast<gssize>(secret.size()), "application/octet-stream");
    ErrorGuard e;
    // Storing replaces the secret of an item with the same attributes.
    secret_service_store_sync(call.service.get(), schema(), attrs.get(), SECRET_COLLECTION_DEFAULT,
                              call.text.c_str(), value, nullptr, &e.error);
    secret_value_unref(value);
    if (e.error)
        return err(from_platform(e.error));
    return ok;
}

Result<void, Error> remove(std::string_view ns, std::string_view key) {
    SEVO_TRY(Call call, prepare(ns, key));
    Attributes attrs(call.text);
    ErrorGuard e;
    // False without an error means there was no such item: that is success too.
    secret_service_clear_sync(call.service.get(), schema(), attrs.get(), nullptr, &e.error);
    if (e.error)
        return err(from_platform(e.error));
    return ok;
}

Result<bool, Error> adopt_file(std::string_view ns, std::string_view key,
                               const std::filesystem::path &path) {
    FileBuffer buf;
    SEVO_TRY(ReadOutcome outcome, read_file(path, buf));
    if (outcome == ReadOutcome::Missing)
        return false;
    SEVO_CHECK(put(ns, key, buf.view()));
    if (::unlink(path.c_str()) != 0) {
        int code = errno;
        return err(Error::refused(path.string() + " was kept but not deleted: " + os_text(code)));
    }
    return true;
}

} // namespace core_base::credentials
