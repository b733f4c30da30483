#include "soubory/config.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "core_base/files.hpp"
#include "core_base/text.hpp"
#include "soubory/place.hpp"
#include "jsonkit/pull.hpp"
#include "jsonkit/record.hpp"
#include "jsonkit/write.hpp"

namespace soubory::config {
namespace {

// A local folder is written as text.
struct PathCodec {
    static bool read(jsonkit::Reader& r, std::filesystem::path& out) {
        std::string s;
        if (!jsonkit::read_string(r, s))
            return false;
        out = std::move(s);
        return true;
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, std::filesystem::path& out) {
        std::string s;
        if (!jsonkit::Codec<std::string>::read(t, v, s))
            return false;
        out = std::move(s);
        return true;
    }
};
struct OptionalPathCodec : jsonkit::OptionalCodec<std::filesystem::path, PathCodec> {};

} // namespace
} // namespace soubory::config

template <> struct jsonkit::Record<soubory::config::Library> {
    using T = soubory::config::Library;
    static constexpr std::string_view name = "Library";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("key", &T::key), jsonkit::required("name", &T::name),
                        jsonkit::required<soubory::config::PathCodec>("path", &T::path));
};
template <> struct jsonkit::Record<soubory::config::Config> {
    using T = soubory::config::Config;
    static constexpr std::string_view name = "Config";
    static constexpr auto fields = std::make_tuple(
        jsonkit::defaulted("server", &T::server), jsonkit::defaulted("who", &T::who),
        jsonkit::defaulted<soubory::config::OptionalPathCodec>("root", &T::root),
        jsonkit::defaulted("paused", &T::paused), jsonkit::defaulted("signed_out", &T::signed_out),
        jsonkit::defaulted("set_up", &T::set_up), jsonkit::defaulted("libraries", &T::libraries));
};

JSON_READERS(soubory::config::Library);
JSON_READERS(std::vector<soubory::config::Library>);
JSON_READERS(soubory::config::Config);

namespace soubory::config {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFallbackFolder = "Soubory";
constexpr std::string_view kNotUtf8 = "path contains invalid UTF-8 characters";
constexpr std::string_view kCannotSave = "Nastavení synchronizace nejde uložit: ";

std::string path_text(const fs::path& p) {
    return p.string();
}

// Writes a value pretty-printed at the writer's level.
void write_at(Pretty& w, const jsonkit::Value& v) {
    std::string text = jsonkit::to_string_pretty(v);
    const std::string indent(static_cast<std::size_t>(w.level) * 2, ' ');
    // Line feeds appear only between tokens: inside strings they are escaped.
    for (char c : text) {
        w.out.push_back(c);
        if (c == '\n')
            w.out += indent;
    }
}

void begin_member(Pretty& w, std::string_view key) {
    if (w.has_member)
        w.out.push_back(',');
    w.has_member = true;
    w.out.push_back('\n');
    w.out.append(static_cast<std::size_t>(w.level) * 2, ' ');
    jsonkit::write_string(w.out, key);
    w.out += ": ";
}

void write_member(Pretty& w, std::string_view key, const jsonkit::Value& v) {
    begin_member(w, key);
    write_at(w, v);
}

jsonkit::Value opt_text(const std::optional<std::string>& s) {
    return s ? jsonkit::Value(*s) : jsonkit::Value();
}

constexpr std::array<std::string_view, 7> kKeys{"server",     "who",    "root",     "paused",
                                                "signed_out", "set_up", "libraries"};

core_base::Result<void, std::string> write_known(Pretty& w, const Config& c, std::size_t i) {
    switch (i) {
    case 0:
        write_member(w, kKeys[i], opt_text(c.server));
        break;
    case 1:
        write_member(w, kKeys[i], opt_text(c.who));
        break;
    case 2:
        if (c.root && !core_base::text::utf8_valid(path_text(*c.root)))
            return core_base::err(std::string(kNotUtf8));
        write_member(w, kKeys[i], c.root ? jsonkit::Value(path_text(*c.root)) : jsonkit::Value());
        break;
    case 3:
        write_member(w, kKeys[i], c.paused);
        break;
    case 4:
        write_member(w, kKeys[i], c.signed_out);
        break;
    case 5:
        write_member(w, kKeys[i], c.set_up);
        break;
    default:
        return write_libraries(w, c.libraries);
    }
    return core_base::ok;
}

std::string errno_text(int e) {
    return std::strerror(e);
}

// Reads a whole file; the errno of a failure.
core_base::Result<std::string, int> read_all(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return core_base::err(errno);
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            return core_base::err(e);
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

core_base::Result<void, std::string> cannot_save(const std::string& cause) {
    return core_base::err(std::string(kCannotSave) + cause);
}

} // namespace

core_base::Result<Config, std::string> parse(std::string_view text) {
    auto c = jsonkit::from_text<Config>(text);
    if (!c)
        return core_base::err(c.error().text());
    return std::move(*c);
}

Config Config::load() {
    return load_from(place::dir() / "soubory.json");
}

Config Config::load_from(const fs::path& file) {
    auto text = read_all(file);
    if (!text)
        return {};
    auto c = parse(*text);
    return c ? std::move(*c) : Config{};
}

std::string folder_name(std::string_view name) {
    std::string replaced;
    replaced.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        auto d = core_base::text::utf8_decode(name, i);
        const char32_t c = d.c;
        const bool control = c <= 0x1F || (c >= 0x7F && c <= 0x9F);
        const bool reserved = c < 0x80 && std::strchr("<>:\"/\\|?*", static_cast<int>(c)) && c;
        if (d.valid && (control || reserved))
            replaced.push_back(' ');
        else
            replaced.append(name.substr(i, d.length));
        i += d.length;
    }
    std::string_view s = core_base::text::trim_white_space(replaced);
    while (!s.empty() && s.back() == '.')
        s.remove_suffix(1);
    s = core_base::text::trim_white_space(s);
    // "." and ".." name the base folder and its parent, not a folder of their own.
    if (s.empty() || s == "." || s == "..")
        return std::string(kFallbackFolder);
    return std::string(s);
}

void Config::add(std::string_view key, std::string_view name) {
    for (const auto& lib : libraries)
        if (lib.key == key)
            return;
    const fs::path base = root ? *root : place::default_root();
    const std::string folder = folder_name(name);
    auto taken = [&](const fs::path& p) {
        return std::any_of(libraries.begin(), libraries.end(),
                           [&](const Library& l) { return l.path == p; });
    };
    // Two libraries never share a folder: the next free "name (2)", "name (3)", ...
    fs::path path = base / folder;
    for (int n = 2; taken(path); ++n)
        path = base / (folder + " (" + std::to_string(n) + ")");
    libraries.push_back({std::string(key), std::string(name), std::move(path)});
}

void Config::remove(std::string_view key) {
    std::erase_if(libraries, [&](const Library& l) { return l.key == key; });
}

// Kept with the settings writer: the "libraries" member is written by nothing
// else, and the libraries' state lives here. Every path is checked first, so
// a bad one leaves nothing of the member half written.
core_base::Result<void, std::string> write_libraries(Pretty& w, std::span<const Library> libs) {
    for (const auto& lib : libs)
        if (!core_base::text::utf8_valid(path_text(lib.path)))
            return core_base::err(std::string(kNotUtf8));
    begin_member(w, "libraries");
    w.out.push_back('[');
    ++w.level;
    bool first = true;
    for (const auto& lib : libs) {
        if (!first)
            w.out.push_back(',');
        first = false;
        w.out.push_back('\n');
        w.out.append(static_cast<std::size_t>(w.level) * 2, ' ');
        w.out.push_back('{');
        Pretty entry{std::move(w.out), w.level + 1, false};
        write_member(entry, "key", jsonkit::Value(lib.key));
        write_member(entry, "name", jsonkit::Value(lib.name));
        write_member(entry, "path", jsonkit::Value(path_text(lib.path)));
        w.out = std::move(entry.out);
        w.out.push_back('\n');
        w.out.append(static_cast<std::size_t>(w.level) * 2, ' ');
        w.out.push_back('}');
    }
    --w.level;
    if (!libs.empty()) {
        w.out.push_back('\n');
        w.out.append(static_cast<std::size_t>(w.level) * 2, ' ');
    }
    w.out.push_back(']');
    return core_base::ok;
}

core_base::Result<std::string, std::string> to_text(const Config& c, std::string_view previous) {
    // The members of the previous file, when it held an object: known keys
    // are written in their old places with their new values, others as
    // they were; known keys it lacked follow in their usual order. The agent
    // writes this file too, with keys of its own: dropped here, they would
    // be lost at each change of the libraries, and its settings with them.
    jsonkit::Value before;
    if (!previous.empty()) {
        jsonkit::Reader r(previous);
        if (!jsonkit::read_value(r, before) || !before.is_object())
            before = jsonkit::Value();
    }
    Pretty w{"{", 1, false};
    std::array<bool, kKeys.size()> done{};
    if (const jsonkit::Object* o = before.as_object()) {
        for (const auto& [key, value] : *o) {
            auto at = std::find(kKeys.begin(), kKeys.end(), key);
            if (at == kKeys.end()) {
                write_member(w, key, value);
                continue;
            }
            auto i = static_cast<std::size_t>(at - kKeys.begin());
            if (done[i])
                continue;
            done[i] = true;
            if (auto r = write_known(w, c, i); !r)
                return core_base::err(std::move(r).error());
        }
    }
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        if (!done[i])
            if (auto r = write_known(w, c, i); !r)
                return core_base::err(std::move(r).error());
    w.out += "\n}";
    return std::move(w.out);
}

core_base::Result<void, std::string> update(const std::function<void(Config&)>& edit) {
    return update_at(place::dir() / "soubory.json", edit);
}

core_base::Result<void, std::string> update_at(const fs::path& file,
                                               const std::function<void(Config&)>& edit) {
    fs::path lock_path = file;
    lock_path.replace_extension("lock");
    // The lock is the user's alone: nobody else can hold it to stall a save.
    Fd lock(core_base::files::open_private(lock_path, O_WRONLY | O_TRUNC));
    if (lock.get() < 0)
        return cannot_save(errno_text(errno));
    while (::flock(lock.get(), LOCK_EX) != 0)
        if (errno != EINTR)
            return cannot_save(errno_text(errno));

    // Only a missing file starts from the defaults: one that exists and does
    // not read is left alone, so that the agent's server, user and flags in
    // it are not replaced.
    Config config;
    std::string previous;
    if (auto text = read_all(file)) {
        auto loaded = parse(*text);
        if (!loaded)
            return cannot_save(loaded.error());
        config = std::move(*loaded);
        previous = std::move(*text);
    } else if (text.error() != ENOENT) {
        return cannot_save(errno_text(text.error()));
    }
    edit(config);
    auto written = to_text(config, previous);
    if (!written)
        return cannot_save(written.error());
    // Written whole beside the old file and renamed over it, so that a crash
    // leaves the old settings or the new ones, never a torn file.
    if (auto ec = core_base::files::replace(file, *written))
        return cannot_save(ec.message());
    return core_base::ok;
}

} // namespace soubory::config
