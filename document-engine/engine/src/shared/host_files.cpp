// Reading files named by command arguments: only where the session allows it,
// only regular files, and never more than the caller's cap.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core_base/system_error.hpp"
#include "scribola_engine/file_access.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"
#include "shared/host_files.hpp"

namespace scribola_engine::io {

using cmd::host_files::ReadError;

namespace {

ReadError read_error(ReadError::Kind kind, const std::string& path, std::string_view why) {
    return {kind, path + ": " + std::string(why)};
}

// Callers pass the error number in, so they can save it before another system call overwrites it.
ReadError system_error(const std::string& path, int err) {
    return read_error(ReadError::Kind::System, path, core_base::system_error_text(err));
}

} // namespace

// Closes the descriptor held so far, then takes over the other one and leaves -1 behind so that
// only one object closes it. Without the self check, assigning a file to itself would close it and
// lose it.
RegularFile& RegularFile::operator=(RegularFile&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(o.fd_, -1);
        size_ = o.size_;
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

core_base::Result<RegularFile, ReadError> open_regular_file(const std::string& path) {
    using Kind = ReadError::Kind;
    // A C string ends at its first NUL, so a path with one inside would open a different, shorter
    // name. Such a path and an empty one are reported as not found.
    if (path.empty() || path.find('\0') != std::string::npos)
        return core_base::err(system_error(path, ENOENT));
    struct stat st {};
    // Checking before the open means that a device or FIFO found here is not opened at all.
    if (::stat(path.c_str(), &st) != 0)
        return core_base::err(system_error(path, errno));
    if (!S_ISREG(st.st_mode))
        return core_base::err(read_error(Kind::NotRegular, path, "not a file"));
    // Non-blocking: a FIFO put in the file's place without a writer must not
    // hang the session.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return core_base::err(system_error(path, errno));
    // The path may name something else by the time it is opened, so type and size are taken again
    // from the descriptor itself.
    if (::fstat(fd, &st) != 0) {
        // close may change errno, so it is saved first.
        const int err = errno;
        ::close(fd);
        return core_base::err(system_error(path, err));
    }
    // From here the object owns the descriptor, and the return below closes it when the type is
    // wrong.
    RegularFile f(fd, static_cast<std::uint64_t>(st.st_size));
    if (!S_ISREG(st.st_mode))
        return core_base::err(read_error(Kind::NotRegular, path, "not a file"));
    return f;
}

// Reads from the current offset to the end of the file or to `cap`, whichever comes first, and
// fails if more than `cap` bytes are there. The size from fstat is only a first guess, so a file
// that reports 0 but has content, as under /proc, is read in full too.
core_base::Result<std::vector<std::uint8_t>, ReadError> read_to_cap(RegularFile& f, const std::string& path,
                                                                    std::uint64_t cap) {
    using Kind = ReadError::Kind;
    const std::uint64_t size = std::min(f.size(), cap);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
    std::size_t got = 0;
    for (;;) {
        // Once the size fstat gave is read, the end of the file is told from
        // a file that grew since by one byte more, read aside, so the common
        // case neither grows nor copies the buffer.
        const bool full = got == out.size();
        // The buffer is at its largest; whether the file goes on is settled after the loop.
        if (full && out.size() >= cap)
            break;
        std::uint8_t spill = 0;
        const ssize_t n = full ? ::read(f.fd(), &spill, 1) : ::read(f.fd(), out.data() + got, out.size() - got);
        if (n < 0) {
            // A signal interrupted the read before any data came, so it is tried again.
            if (errno == EINTR)
                continue;
            return core_base::err(system_error(path, errno));
        }
        if (n == 0)
            break;
        if (full) {
            // The file grew since fstat: read on, but never past the cap.
            out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(cap, out.size() + 65536)));
            // The byte read aside belongs right after the old content. With 4 bytes read and a cap
            // of 10, the buffer grows to 10, the byte goes to index 4 and `got` becomes 5.
            out[got] = spill;
        }
        got += static_cast<std::size_t>(n);
    }
    // A file of exactly `cap` bytes is accepted; it takes one byte beyond that to refuse it.
    if (got == out.size() && got >= cap) {
        // At the cap: one more byte means the file outgrew it while being read.
        std::uint8_t extra = 0;
        ssize_t n;
        do {
            n = ::read(f.fd(), &extra, 1);
        } while (n < 0 && errno == EINTR);
        if (n > 0)
            return core_base::err(read_error(Kind::TooLarge, path, "the file is too large"));
    }
    // Drops the unused tail left when the file shrank or when the last growth was not filled.
    out.resize(got);
    return out;
}

} // namespace scribola_engine::io

namespace scribola_engine::cmd::host_files {

core_base::Result<std::vector<std::uint8_t>, ReadError> read_capped(const std::string& path,
                                                                    std::uint64_t cap) {
    SEVO_TRY(io::RegularFile f, io::open_regular_file(path));
    // Refuses by the reported size before a buffer is allocated; read_to_cap then catches a file
    // that grows after this test.
    if (f.size() > cap)
        return core_base::err(ReadError{ReadError::Kind::TooLarge, path + ": the file is too large"});
    return io::read_to_cap(f, path, cap);
}

core_base::Result<void, CmdError> path_allowed(const Session& s) {
    // Tests only the session's setting, not the path, so callers run it before they touch the file
    // system.
    if (!s.allow_host_paths)
        return core_base::err(CmdError::bad_params("`path` can't be used here"));
    return core_base::ok;
}

// Goes through the session's permission, then the read check on the path, then the capped read; a
// refusal at one step keeps the later ones from running.
core_base::Result<std::vector<std::uint8_t>, CmdError> read_picture_file(const Session& s,
                                                                         const std::string& path) {
    SEVO_CHECK(path_allowed(s));
    if (auto refused = file_access::check_read(path); !refused)
        return core_base::err(CmdError::failed(std::move(refused.error())));
    auto bytes = read_capped(path, PICTURE_CAP);
    if (!bytes.ok()) {
        // An oversized picture gets its own fixed message, without the path; other failures pass
        // on the text from the read.
        if (bytes.error().kind == ReadError::Kind::TooLarge)
            return core_base::err(CmdError::failed(std::string(PICTURE_TOO_LARGE)));
        return core_base::err(CmdError::failed(bytes.error().text));
    }
    return std::move(bytes).value();
}

core_base::Result<std::optional<scribola_doc::Bytes>, CmdError>
picture_arg(const Session& s, const jsonkit::Value& args, std::string_view bad_base64) {
    using Found = std::optional<scribola_doc::Bytes>;
    // `data` wins when both arguments are given, and malformed data is an error, not a reason to
    // try `path`.
    if (auto data = p::str(args, "data")) {
        auto decoded = insert::base64_decode(*data);
        if (!decoded)
            return core_base::err(CmdError::bad_params(std::string(bad_base64)));
        return Found(scribola_doc::Bytes(std::move(*decoded)));
    }
    if (auto path = p::str(args, "path")) {
        SEVO_TRY(auto bytes, read_picture_file(s, std::string(*path)));
        return Found(scribola_doc::Bytes(std::move(bytes)));
    }
    // Neither argument is no error: the empty optional lets the caller decide whether a picture
    // was required.
    return Found{};
}

} // namespace scribola_engine::cmd::host_files
