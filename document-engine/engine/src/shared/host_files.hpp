#pragma once
// The bounded reader of files named by command arguments (internal).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::host_files {
// Why a host file was not read.
struct ReadError {
    enum class Kind : std::uint8_t { NotAllowed, TooLarge, NotRegular, System };
    Kind kind = Kind::System;
    std::string text;
};

} // namespace scribola_engine::cmd::host_files

namespace scribola_engine::io {

// A regular file open for reading, and its size when it was opened; closed
// with the value.
class RegularFile {
public:
    RegularFile() = default;
    explicit RegularFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    RegularFile(RegularFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)), size_(o.size_) {}
    RegularFile& operator=(RegularFile&& o) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();
    int fd() const { return fd_; }
    std::uint64_t size() const { return size_; }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// The path's metadata (following links), a regular file only, opened for
// reading without blocking (a FIFO or device can't stall the session), and
// checked again through the open handle.
core_base::Result<RegularFile, cmd::host_files::ReadError> open_regular_file(const std::string& path);

// The file's bytes, at most `cap`: read into a buffer of the size it had when
// opened; a file that grew past the cap while read is too large.
core_base::Result<std::vector<std::uint8_t>, cmd::host_files::ReadError> read_to_cap(RegularFile& f,
                                                                                    const std::string& path,
                                                                                    std::uint64_t cap);

} // namespace scribola_engine::io

namespace scribola_engine::cmd::host_files {

// Reads a regular file of at most `cap` bytes: `io::open_regular_file`, the
// size checked against the cap before any byte is read, then
// `io::read_to_cap`.
core_base::Result<std::vector<std::uint8_t>, ReadError> read_capped(const std::string& path,
                                                                    std::uint64_t cap);

// The "path" argument of a command, honoured only where the session allows
// host paths; bad parameters "`path` can't be used here" otherwise.
core_base::Result<void, CmdError> path_allowed(const Session& s);

// The largest picture a command takes, from arguments or a file.
inline constexpr std::uint64_t PICTURE_CAP = 209715200;
inline constexpr std::string_view PICTURE_TOO_LARGE = "image is larger than 200 MB";

// A picture file for a new picture: the path check and the file-access
// roots, then the bounded read. A file over the picture cap is refused
// unread: a new picture keeps this cap, and reading it first would only fill
// memory.
core_base::Result<std::vector<std::uint8_t>, CmdError> read_picture_file(const Session& s,
                                                                         const std::string& path);

// The picture bytes of a command's "data" (Base64) or "path" argument;
// nothing when neither is given. Undecodable data is refused with bad
// parameters.
core_base::Result<std::optional<scribola_doc::Bytes>, CmdError>
picture_arg(const Session& s, const jsonkit::Value& args, std::string_view bad_base64);

} // namespace scribola_engine::cmd::host_files
