#include "core_base/files.hpp"
#include "core_base/env.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstdlib>
#include <string>

namespace core_base::files {

namespace {

std::error_code last_error() {
    return {errno, std::generic_category()};
}

// Takes group and other rights off a folder or file of this user's.
void tighten(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        (void)::fchmod(fd, st.st_mode & 07700);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

// Writes and syncs the open temporary file and closes it; the error of the
// first step that failed.
std::error_code fill(int fd, std::string_view bytes) {
    std::error_code ec;
    if (!write_all(fd, bytes) || ::fsync(fd) != 0)
        ec = last_error();
    // A delayed write error can surface at the close.
    if (::close(fd) != 0 && !ec)
        ec = last_error();
    return ec;
}

// The suffix replace's temporary names end in: a dot and the six letters or
// digits the system put in place of "XXXXXX".
constexpr std::size_t kTempSuffix = 6;

bool temporary_name(std::string_view name) {
    // "." + at least one character of the file's name + "." + the suffix.
    if (name.size() < 3 + kTempSuffix || name.front() != '.')
        return false;
    const std::size_t dot = name.size() - kTempSuffix - 1;
    if (name[dot] != '.')
        return false;
    for (const char c : name.substr(dot + 1)) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum)
            return false;
    }
    return true;
}

} // namespace

std::error_code private_folder(const std::filesystem::path& folder, Existing existing) {
    if (folder.empty())
        return {};
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return std::make_error_code(std::errc::not_a_directory);
        // A folder already the owner's alone needs nothing more (most calls:
        // the folder is closed the first time).
        if (existing == Existing::Tighten && (st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) {
            // Never through a link: where one leads is the user's choice.
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                tighten(fd);
                ::close(fd);
            }
        }
        return {};
    }
    const auto parent = folder.parent_path();
    if (!parent.empty() && parent != folder)
        if (auto ec = private_folder(parent, Existing::Keep))
            return ec;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return last_error();
    // Made by another process meanwhile: it must still be a folder.
    if (::stat(folder.c_str(), &st) != 0)
        return last_error();
    if (!S_ISDIR(st.st_mode))
        return std::make_error_code(std::errc::not_a_directory);
    return {};
}

std::error_code replace(const std::filesystem::path& file, std::string_view bytes) {
    const auto folder =
        file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    // A name of its own per writer, hidden and beside the file: the rename
    // then stays within one file system.
    // Appended piece by piece: GCC 12 takes `"." + name` for an overlapping
    // copy at -O3 and warns.
    std::string name = ".";
    name += file.filename().string();
    name += ".XXXXXX";
    std::string temp = (folder / name).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return last_error();
    std::error_code ec = fill(fd, bytes);
    if (!ec && ::rename(temp.c_str(), file.c_str()) != 0)
        ec = last_error();
    if (ec) {
        ::unlink(temp.c_str());
        return ec;
    }
    // The new name reaches the disk with the folder. The file is in place
    // already, so a folder that cannot be synced is no failure of the write.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return {};
}

std::size_t remove_left_temporaries(const std::filesystem::path& folder, std::chrono::seconds age) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return 0;
    DIR* list = ::fdopendir(dir);
    if (!list) {
        ::close(dir);
        return 0;
    }
    // With no age asked every temporary goes: a file made this instant can
    // carry a time stamp a second past what time() says.
    const std::time_t before = std::time(nullptr) - static_cast<std::time_t>(age.count());
    std::size_t removed = 0;
    while (const dirent* e = ::readdir(list)) {
        if (!temporary_name(e->d_name))
            continue;
        struct stat st {};
        // The entry itself, never where a link leads.
        if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || (age.count() > 0 && st.st_mtime > before))
            continue;
        if (::unlinkat(dir, e->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(list);
    return removed;
}

int open_private(const std::filesystem::path& file, int flags) {
    const int fd = ::open(file.c_str(), flags | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        tighten(fd);
    return fd;
}

std::optional<std::filesystem::path> env_folder(const char* name) {
    const auto v = env::get(name);
    if (!v || !v->starts_with('/'))
        return std::nullopt;
    return std::filesystem::path(*v);
}

std::optional<std::string> read_whole(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Sized from the file once, so a large file is read straight into its
    // text without the copies of a growing buffer; one spare byte sees the
    // end without a second read into a grown buffer, and a file that grows
    // meanwhile is still read to its end.
    struct stat st {};
    const std::size_t guess =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
    std::string text(guess > 0 ? guess + 1 : 4096, '\0');
    std::size_t have = 0;
    for (;;) {
        if (have == text.size())
            text.resize(text.size() * 2);
        const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int why = errno;
            ::close(fd);
            errno = why;
            return std::nullopt;
        }
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(have);
    if (text.capacity() > have + 4096)
        text.shrink_to_fit();
    return text;
}

} // namespace core_base::files
