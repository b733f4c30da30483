// Files picked from disk to go with a message: name, media type and size.
#include "core_mail/files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core_base/system_error.hpp"
#include "core_base/text.hpp"

namespace core_mail::files {

namespace {

// What a message may carry from disk: the sender reads the whole file into
// memory when it goes.
constexpr std::uint64_t kLargest = std::uint64_t{256} << 20;

// The last normal component: empty and "." components do not count, and a
// path that ends in ".." (or is only slashes) has none.
std::string_view last_component(std::string_view path) {
    std::string_view last;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string_view::npos)
            slash = path.size();
        const std::string_view part = path.substr(at, slash - at);
        if (!part.empty() && part != ".")
            last = part;
        at = slash + 1;
    }
    return last == ".." ? std::string_view() : last;
}

} // namespace

core_base::Result<Picked, Error> pick(const std::string& path) {
    // Opened for its metadata only: neither read nor waited for (a FIFO
    // would wait for a writer, a socket refuses to be opened for reading),
    // and looked at through the descriptor, so what is checked is what was
    // opened. Whether the file can be read is the send's to find out.
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return core_base::err(Error::file(core_base::system_error_text(errno)));
    struct stat st {};
    const int stat_result = ::fstat(fd, &st);
    const int stat_errno = errno;
    ::close(fd);
    if (stat_result != 0)
        return core_base::err(Error::file(core_base::system_error_text(stat_errno)));
    if (!S_ISREG(st.st_mode))
        return core_base::err(Error::file(path + " is not a file"));
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > kLargest)
        return core_base::err(Error::file(path + " is larger than 256 MiB"));
    Picked p;
    p.path = path;
    p.name = core_base::text::utf8_lossy(last_component(path));
    p.kind = kind_of(p.name);
    p.size = size;
    return p;
}

std::string kind_of(std::string_view name) {
    static constexpr std::string_view kOther = "application/octet-stream";
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size())
        return std::string(kOther);
    const std::string extension = core_base::text::ascii_lower(name.substr(dot + 1));
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"7z", "application/x-7z-compressed"},
        {"pdf", "application/pdf"},
        {"doc", "application/msword"},
        {"xls", "application/vnd.ms-excel"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"odt", "application/vnd.oasis.opendocument.text"},
        {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {"rtf", "application/rtf"},
        {"txt", "text/plain"},
        {"log", "text/plain"},
        {"csv", "text/csv"},
        {"htm", "text/html"},
        {"html", "text/html"},
        {"xml", "application/xml"},
        {"ics", "text/calendar"},
        {"eml", "message/rfc822"},
        {"zip", "application/zip"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"bmp", "image/bmp"},
        {"svg", "image/svg+xml"},
        {"webp", "image/webp"},
        {"heic", "image/heic"},
        {"mp3", "audio/mpeg"},
        {"wav", "audio/wav"},
        {"mp4", "video/mp4"},
        {"mov", "video/quicktime"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"json", "application/json"},
    };
    for (const auto& [ext, type] : kTypes)
        if (ext == extension)
            return std::string(type);
    return std::string(kOther);
}

} // namespace core_mail::files
