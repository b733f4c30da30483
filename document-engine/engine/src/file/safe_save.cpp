// The safe save: the bytes go to a temporary file beside the destination,
// are flushed to the device, and the temporary file is renamed over the
// destination, so a crash or a full disk at any moment leaves either the old
// file or the new one whole. The temporary file stays private (0600) until
// it has taken its final permission bits just before the rename.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core_base/system_error.hpp"
#include "scribola_engine/io.hpp"

namespace scribola_engine::io::safe_save {

GuidedError guided(const std::system_error& error, std::string_view explanation) {
    std::string m = core_base::system_error_text(error.code());
    m += ". ";
    m += explanation;
    // On Linux a folder refuses new files through its permissions, not through a
    // privacy setting of the system, so that is what the advice points to.
    m += " Use Save As to save the document in another folder, or change the folder's "
         "permissions so that you may create files in it, then save again.";
    return GuidedError(error.code(), Guided{std::move(m)});
}

namespace {

std::atomic<std::uint64_t> attempts{0};

SaveError sys(int err) {
    const std::error_code code(err, std::generic_category());
    return {code, core_base::system_error_text(code), false};
}

SaveError from_guided(const GuidedError& g) { return {g.code(), g.guided().text(), true}; }

// Step for every error on the way out: a permission refusal says what to
// change. On Linux it is the folder's permissions, not a privacy setting of
// the system, that refuse a file; EPERM is such a refusal too.
SaveError last_step(SaveError e) {
    if (!e.guided && (e.code == std::errc::permission_denied ||
                      e.code == std::errc::operation_not_permitted))
        e.text += ". The folder's permissions don't let Scribola save here: change them, or "
                  "save somewhere else";
    return e;
}

// The process's file-creation mask, read without changing it.
mode_t creation_mask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

// A destination that is a symbolic link: the file it finally points at. The
// new file is renamed over the destination; renamed over a link, it would
// replace the link and leave the linked file as it was.
std::string through_links(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
            return path;
        target.resize(static_cast<std::size_t>(n));
        if (target.front() != '/') {
            const std::size_t slash = path.rfind('/');
            target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        path = std::move(target);
    }
    return path;
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() { close(); }
    int close() {
        int r = 0;
        if (fd >= 0)
            r = ::close(fd);
        fd = -1;
        return r;
    }
};

// Every byte written, the bits set when asked, and everything flushed to the device.
int write_all_synced(int fd, std::string_view bytes, std::optional<mode_t> bits) {
    // As few calls as the system allows: each asks for all that is left (the
    // system writes at most a little under 2 GiB a call).
    constexpr std::size_t MOST = 2147483647;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), MOST));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (bits) {
        int r;
        do {
            r = ::fchmod(fd, *bits);
        } while (r != 0 && errno == EINTR);
        if (r != 0 && errno != ENOTSUP && errno != EOPNOTSUPP)
            return errno;
    }
    int r;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}

// The new name is only durable once its folder is flushed too; a file system
// that cannot flush a folder has nothing more to offer, so that is no failure.
void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    while (::fsync(fd) != 0 && errno == EINTR) {
    }
    ::close(fd);
}

core_base::Result<void, SaveError> write_in_place(const std::string& dest, const std::string& folder,
                                                  std::string_view bytes, int temp_error,
                                                  std::uint32_t bits) {
    Descriptor f;
    f.fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                  static_cast<mode_t>(bits));
    if (f.fd < 0) {
        const int err = errno;
        if (err == EEXIST)
            return core_base::err(from_guided(
                guided(std::system_error(temp_error, std::generic_category()), TEMP_REFUSED)));
        if (err == EACCES || err == EPERM)
            return core_base::err(
                from_guided(guided(std::system_error(err, std::generic_category()), FOLDER_REFUSED)));
        return core_base::err(last_step(sys(err)));
    }
    if (const int err = write_all_synced(f.fd, bytes, std::nullopt)) {
        f.close();
        if (::unlink(dest.c_str()) != 0) {
            SaveError e = sys(err);
            e.text += "; removing the incomplete new file also failed (" +
                      core_base::system_error_text(errno) + ")";
            return core_base::err(last_step(std::move(e)));
        }
        return core_base::err(last_step(sys(err)));
    }
    if (f.close() != 0)
        return core_base::err(last_step(sys(errno)));
    sync_folder(folder);
    return core_base::ok;
}

} // namespace

core_base::Result<void, SaveError> write(const std::string& destination, std::string_view bytes,
                                         std::optional<std::uint32_t> new_file_bits) {
    const std::string dest = through_links(destination);
    struct stat st {};
    std::optional<mode_t> existing;
    if (::stat(dest.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode))
            existing = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return core_base::err(sys(errno));
    }
    const std::size_t slash = dest.rfind('/');
    const std::string name = slash == std::string::npos ? dest : dest.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return core_base::err(SaveError{std::make_error_code(std::errc::invalid_argument),
                                        "save destination needs a file name", false});
    const std::string folder =
        slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : dest.substr(0, slash);
    const std::string prefix = slash == std::string::npos ? std::string() : dest.substr(0, slash + 1);

    Descriptor f;
    std::string temp;
    for (int attempt = 0;; ++attempt) {
        if (attempt == 128)
            return core_base::err(SaveError{std::make_error_code(std::errc::file_exists),
                                            "could not create a save temporary file", false});
        temp = prefix + ".scribola-save-" + std::to_string(::getpid()) + "-" +
               std::to_string(attempts.fetch_add(1)) + ".tmp";
        // The owner's alone until the whole document is in it and it takes
        // the final bits: another user must not read a half-written copy of
        // a file that was private.
        f.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (f.fd >= 0)
            break;
        const int err = errno;
        if (err == EEXIST)
            continue;
        if (err == EACCES || err == EPERM)
            return write_in_place(dest, folder, bytes, err, new_file_bits.value_or(0666));
        return core_base::err(last_step(sys(err)));
    }
    const mode_t bits = existing ? *existing
                                 : (static_cast<mode_t>(new_file_bits.value_or(0666)) & ~creation_mask());
    if (const int err = write_all_synced(f.fd, bytes, bits)) {
        f.close();
        ::unlink(temp.c_str());
        return core_base::err(last_step(sys(err)));
    }
    if (f.close() != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return core_base::err(last_step(sys(err)));
    }
    if (::rename(temp.c_str(), dest.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return core_base::err(last_step(sys(err)));
    }
    sync_folder(folder);
    return core_base::ok;
}

} // namespace scribola_engine::io::safe_save
