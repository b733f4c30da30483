// Fonts a user adds to the database and removes again, and the folder the
// host names for keeping them between runs.
#include "internal.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "core_telemetry/log.hpp"
#include "core_base/system_error.hpp"

namespace scribola_fonts::fontdb {

namespace fs = std::filesystem;
using user::UserFontError;

namespace {

UserFontError unreadable(std::string why) {
    return UserFontError{UserFontError::Kind::Unreadable, 0, std::move(why), {}};
}

// Whether the face's character map gives any character a real glyph.
bool maps_a_character(const FontFace& face) {
    auto parsed = sfnt::open_face(face.data.bytes, face.index);
    if (!parsed) return false;
    auto cmap = sfnt::choose_cmap(*parsed);
    if (!cmap) return false;
    bool found = false;
    cmap->walk(
        [&](uint32_t, uint32_t glyph) {
            // Glyph 0 is the missing-glyph shape, so an entry that points to it doesn't count. The
            // callback returns false once a real glyph turns up, as nothing further is needed.
            found = glyph != 0;
            return !found;
        },
        4456448);
    return found;
}

bool same_name(const UserFont& f, std::string_view name) { return name_match(f.file, name); }

// "{stem}-{n}.{ext}" for the first n that `taken` refuses no more, else "{stem}-x.{ext}".
template <class Taken> std::string numbered(const std::string& name, Taken taken) {
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (int n = 2; n <= 9999; ++n) {
        std::string candidate = stem + "-" + std::to_string(n) + "." + ext;
        if (!taken(candidate)) return candidate;
    }
    return stem + "-x." + ext;
}

// Writes the bytes beside their final name and renames them into place, so a
// stored font is whole or absent.
std::optional<std::string> store_bytes(const fs::path& dir, const std::string& name,
                                       std::string_view bytes) {
    // Lies in the same folder as the final name, since a rename works only within one file system.
    // The leading dot makes set_user_font_dir pass over a part that a crash left behind.
    const fs::path part = dir / ("." + name + ".part");
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return core_base::system_error_text(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close and unlink may overwrite errno.
            const int e = errno;
            ::close(fd);
            ::unlink(part.c_str());
            return core_base::system_error_text(e);
        }
        done += size_t(w);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int e = errno;
        ::unlink(part.c_str());
        return core_base::system_error_text(e);
    }
    if (::rename(part.c_str(), (dir / name).c_str()) != 0) {
        const int e = errno;
        ::unlink(part.c_str());
        return core_base::system_error_text(e);
    }
    return std::nullopt;
}

// A stored font file: regular, at most the size a font may have; opened
// without blocking so that a FIFO under a font's name cannot hang the start.
std::optional<std::string> read_stored(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Checks the opened descriptor, not the path, so the file tested is the file read even if the
    // name is given to another one meanwhile. A folder or device fails here, and set_user_font_dir
    // skips it without a warning.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        uint64_t(st.st_size) > user::max_file_bytes) {
        ::close(fd);
        return std::nullopt;
    }
    auto bytes = read_at(fd, 0, size_t(st.st_size));
    ::close(fd);
    return bytes;
}

} // namespace

std::vector<std::string> UserFont::families() const {
    std::vector<std::string> out;
    for (const auto& face : faces) {
        // A named member, not a structured binding: clang 14 cannot capture those.
        const std::string& family = face.first;
        if (std::none_of(out.begin(), out.end(), [&](const std::string& f) { return name_match(f, family); }))
            out.push_back(family);
    }
    return out;
}

// Builds faces from decoded bytes, then enters them as one font. Parsing runs without the lock, so
// readers of the list don't wait for it; the count is tested before it to refuse early and again
// after it. One bad face refuses the whole file, and nothing is added until every face has been
// built.
core_base::Result<UserFont, UserFontError>
FontDb::register_user_font(std::string file, std::shared_ptr<const std::string> bytes,
                           std::optional<fs::path> stored) {
    {
        std::shared_lock lock(user_mutex_);
        if (user_fonts_.size() >= user::max_user_fonts)
            return core_base::err(UserFontError{UserFontError::Kind::TooMany, 0, {}, {}});
    }
    const std::string_view data = *bytes;
    // Narrower than sniff(): "typ1" passes there but not here. The explicit length of 4 is needed
    // because the literal begins with a zero byte, which would otherwise end it at once.
    const std::string_view magic = data.substr(0, 4);
    if (data.size() < 12 || !(magic == std::string_view("\0\1\0\0", 4) || magic == "OTTO" ||
                              magic == "true" || magic == "ttcf"))
        return core_base::err(unreadable("not a valid OpenType file"));
    const auto records = read_font_records(data);
    if (records.empty()) return core_base::err(unreadable("no face with a family name"));
    if (records.size() > user::max_faces_per_file)
        return core_base::err(
            unreadable("more than " + std::to_string(user::max_faces_per_file) + " faces"));
    std::vector<FacePtr> built;
    for (const auto& r : records) {
        // FontData carries both the view and the shared pointer that owns the bytes, so the view
        // stays valid for as long as the face holds them.
        auto f = build_face(FontData{data, bytes}, r.index, r.family, r.style, r.legacy_family,
                            r.variations);
        if (!f) return core_base::err(unreadable(r.family + " " + r.style + " doesn't parse"));
        if (!maps_a_character(*f))
            return core_base::err(unreadable(r.family + " " + r.style + " maps no characters"));
        copy_local_names(*f, r.local_names);
        f->full_name = r.full_name;
        f->postscript_name = r.postscript_name;
        built.push_back(std::move(f));
    }

    std::unique_lock lock(user_mutex_);
    // Again under the write lock: installs running together must not pass it together.
    if (user_fonts_.size() >= user::max_user_fonts)
        return core_base::err(UserFontError{UserFontError::Kind::TooMany, 0, {}, {}});
    auto taken = [this](const std::string& n) {
        return std::any_of(user_fonts_.begin(), user_fonts_.end(),
                           [&](const UserFont& f) { return same_name(f, n); });
    };
    // Needs the write lock, or two installs could choose the same name. Only the names of user
    // fonts are compared here; install_font settles the name on disk separately.
    if (taken(file)) file = numbered(file, taken);
    // An empty result means that no face was new. If only some were, the font is made of those
    // alone, so `faces` and `face_ids` list just what this file brought, and removing it leaves
    // the faces that were there before.
    std::vector<FacePtr> added = add_new_faces(built, false);
    if (added.empty()) {
        std::vector<std::string> names;
        for (const auto& f : built)
            if (names.empty() || names.back() != f->family) names.push_back(f->family);
        return core_base::err(
            UserFontError{UserFontError::Kind::AlreadyAvailable, 0, {}, std::move(names)});
    }
    UserFont font;
    font.file = std::move(file);
    for (const auto& f : added) {
        font.faces.emplace_back(f->family, f->style);
        font.face_ids.push_back(f->id);
    }
    font.path = std::move(stored);
    user_fonts_.push_back(font);
    lock.unlock();
    fonts_changed();
    return font;
}

// Registers first and stores second, so a font is usable even when the disk refuses it: a failed
// store yields a note and a log line, not an error. Without a font folder nothing is written. What
// gets stored is the decoded sfnt, not the WOFF bytes.
core_base::Result<InstalledFont, UserFontError> FontDb::install_font(std::string_view source,
                                                                     std::string_view bytes) {
    SEVO_TRY(std::string decoded, user::decode_font_file(bytes));
    std::string file = user::file_name_for(source, decoded);
    auto shared = std::make_shared<const std::string>(std::move(decoded));
    SEVO_TRY(UserFont font, register_user_font(std::move(file), shared, std::nullopt));
    InstalledFont out{std::move(font), std::nullopt};
    const auto dir = user_font_dir();
    if (!dir) return out;

    std::error_code ec;
    fs::create_directories(*dir, ec);
    std::optional<std::string> failure;
    std::string stored = out.font.file;
    if (ec) {
        failure = core_base::system_error_text(ec);
    } else {
        auto exists = [&](const std::string& n) { return fs::exists(*dir / n, ec); };
        if (exists(stored)) stored = numbered(stored, exists);
        failure = store_bytes(*dir, stored, *shared);
    }
    if (failure) {
        SEVO_WARN("scribola_fonts::fontdb::user", "couldn't store the font " + std::string(source) +
                                                      " in " + dir->string() + ": " + *failure);
        out.note = "added for this session only: couldn't store it in " + dir->string() + ": " +
                   *failure;
        return out;
    }
    std::unique_lock lock(user_mutex_);
    // The lock wasn't held during the disk work, so the record is looked up again, by its face
    // ids. It then takes the stored name and path; without the path, remove_user_font would leave
    // the file behind.
    for (auto& f : user_fonts_)
        if (f.face_ids == out.font.face_ids) {
            f.file = stored;
            f.path = *dir / stored;
            out.font = f;
            break;
        }
    return out;
}

// Takes out the user fonts that the name fits, by family or by the name of one of their faces. A
// fit takes the whole file: asking for a bold face also removes the regular one added with it. A
// name that fits only system fonts gives NotAdded.
core_base::Result<std::vector<UserFont>, UserFontError> FontDb::remove_user_font(std::string_view name) {
    std::vector<UserFont> gone;
    {
        std::unique_lock lock(user_mutex_);
        std::vector<uint32_t> named_ids;
        {
            // The lock order is user_mutex_ first, then faces_mutex_; code that took them the
            // other way round could deadlock with this.
            std::shared_lock faces_lock(faces_mutex_);
            for (const auto& f : faces_)
                if (f->named(name)) named_ids.push_back(f->id);
        }
        std::vector<UserFont> stay;
        for (auto& f : user_fonts_) {
            const bool by_family = std::any_of(f.faces.begin(), f.faces.end(), [&](const auto& face) {
                return name_match(face.first, name);
            });
            const bool by_face = std::any_of(f.face_ids.begin(), f.face_ids.end(), [&](uint32_t id) {
                return std::find(named_ids.begin(), named_ids.end(), id) != named_ids.end();
            });
            (by_family || by_face ? gone : stay).push_back(std::move(f));
        }
        user_fonts_ = std::move(stay);
    }
    if (gone.empty())
        return core_base::err(UserFontError{UserFontError::Kind::NotAdded, 0, std::string(name), {}});
    std::vector<uint32_t> ids;
    for (const auto& f : gone) ids.insert(ids.end(), f.face_ids.begin(), f.face_ids.end());
    {
        std::unique_lock lock(faces_mutex_);
        // Goes by id, not by name, so a system face of the same family stays.
        std::erase_if(faces_, [&](const FacePtr& f) {
            return std::find(ids.begin(), ids.end(), f->id) != ids.end();
        });
    }
    for (const auto& f : gone) {
        if (!f.path) continue;
        std::error_code ec;
        // A file already gone counts as removed. Other failures are only logged: the font is out
        // of the database, but its file remains for a later set_user_font_dir to load again.
        if (!fs::remove(*f.path, ec) && ec && ec != std::errc::no_such_file_or_directory)
            SEVO_WARN("scribola_fonts::fontdb::user",
                      "couldn't delete the font file " + f.path->string() + ": " + core_base::system_error_text(ec));
    }
    fonts_changed();
    return gone;
}

std::vector<UserFont> FontDb::user_fonts() const {
    std::shared_lock lock(user_mutex_);
    return user_fonts_;
}

std::optional<fs::path> FontDb::user_font_dir() const {
    std::shared_lock lock(user_mutex_);
    return user_dir_;
}

// Remembers the folder, loads the fonts in it and returns how many were added. A folder that is
// missing or can't be read sets `ec`, so the loop doesn't run and the result is 0. A font that
// doesn't decode or register is logged and skipped.
size_t FontDb::set_user_font_dir(fs::path dir) {
    {
        std::unique_lock lock(user_mutex_);
        user_dir_ = dir;
    }
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Names starting with a dot are unfinished stores.
        if (!name.empty() && name.front() != '.') files.push_back(it->path());
    }
    // Directory order is arbitrary. Sorting gives the same order at each start, and the order
    // decides which file keeps a contested name or face and which gets "-2" or is refused.
    std::sort(files.begin(), files.end());
    size_t added = 0;
    for (const auto& path : files) {
        auto bytes = read_stored(path);
        if (!bytes) continue;
        auto decoded = user::decode_font_file(*bytes);
        auto font = decoded.ok()
                        ? register_user_font(path.filename().string(),
                                             std::make_shared<const std::string>(std::move(decoded).value()),
                                             path)
                        : core_base::Result<UserFont, UserFontError>(std::move(decoded).take_err());
        if (font.ok())
            ++added;
        else
            SEVO_WARN("scribola_fonts::fontdb::user",
                      "couldn't load the font " + path.string() + ": " + font.error().text());
    }
    return added;
}

void FontDb::fonts_changed() {
    {
        std::unique_lock lock(fallback_cache_mutex_);
        fallback_cache_.clear();
    }
    // The run answers are kept only while the count of loaded faces stays
    // the same, and a removal followed by an install can leave the count as
    // it was: without this, a removed face would still be answered for runs.
    {
        std::unique_lock lock(run_cache_mutex_);
        run_cache_.clear();
        run_cache_chars_ = 0;
    }
    // Comes after the caches are emptied. word::resolve compares this number with the one its own
    // cache was filled under and drops its answers when they differ.
    generation.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace scribola_fonts::fontdb
