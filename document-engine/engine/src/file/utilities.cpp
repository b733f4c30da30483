// Small file operations around the roads: capped reads, a file's first bytes,
// the empty-file test, a Word package's title, folder listings and renaming a
// document without ever replacing another file. Each checks its paths against
// the automation roots first.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core_base/system_error.hpp"
#include "core_base/bytes.hpp"
#include "core_base/case_map.hpp"
#include "core_base/text.hpp"
#include "core_zip/zip.hpp"
#include "scribola_docx/xml.hpp"
#include "scribola_engine/file_access.hpp"
#include "scribola_engine/io.hpp"
#include "shared/host_files.hpp"

namespace scribola_engine::io {

namespace {

using cmd::host_files::ReadError;

// Supplies the file calls that the engine's roads share, together with the path and text helpers
// those calls rest on. Failures come back as FileResult text naming the path or the operation,
// while is_empty_file and package_title fold every failure into false or no value. Paths are
// compared component by component through steps, which path_less uses for ordering and same_path
// for equality. rename_file builds on this: is_case_only_rename uses split, same_path and
// unicode_lower to decide whether an occupied name is really the same file. System error numbers
// must be captured before another call can change errno.
std::string sys_text(const std::string& path, int err) { return path + ": " + core_base::system_error_text(err); }

std::string not_a_file(const std::string& path) { return path + ": not a file"; }

// The cap is shown in units of 1,048,576 bytes, so 67,108,864 reads as "64 MB".
std::string too_large(const std::string& path, std::uint64_t cap, std::string_view what) {
    return path + ": the " + std::string(what) + " is larger than " + std::to_string(cap / 1048576) +
           " MB";
}

// The folder part of a path ("." when there is none) and its last component.
std::pair<std::string, std::string> split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    // The root keeps its slash: "/a.docx" gives "/" and "a.docx". A path that ends in a slash
    // gives an empty last component, which is_name refuses.
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

bool is_name(const std::string& n) { return !n.empty() && n != "." && n != ".."; }

std::string rename_failed(int err) { return "Could not rename document: " + core_base::system_error_text(err); }

// Empty and "." components are dropped while ".." is kept, so "/a//./b/" yields a and b. The views
// point into the given path and must not outlive it.
std::vector<std::string_view> steps(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos)
            j = path.size();
        const std::string_view step = path.substr(i, j - i);
        if (!step.empty() && step != ".")
            out.push_back(step);
        // At the last component j is the path's size, so i moves one past it and the loop ends.
        i = j + 1;
    }
    return out;
}

} // namespace

FileResult<std::uint64_t> regular_file_size(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file gives the size of its target.
    if (::stat(path.c_str(), &st) != 0)
        return core_base::err(sys_text(path, errno));
    if (!S_ISREG(st.st_mode))
        return core_base::err(not_a_file(path));
    return static_cast<std::uint64_t>(st.st_size);
}

FileResult<std::vector<std::uint8_t>> read_file_capped(const std::string& path, std::uint64_t cap,
                                                       std::string_view what) {
    using Kind = cmd::host_files::ReadError::Kind;
    SEVO_CHECK(file_access::check_read(path));
    auto opened = open_regular_file(path);
    if (!opened.ok())
        return core_base::err(opened.error().kind == Kind::NotRegular ? not_a_file(path)
                                                                      : std::move(opened.error().text));
    RegularFile f = std::move(opened).value();
    // Refuses a file that is already too large before reading it; read_to_cap applies the cap
    // again because the file can grow after it was opened.
    if (f.size() > cap)
        return core_base::err(too_large(path, cap, what));
    auto r = read_to_cap(f, path, cap);
    if (!r.ok())
        return core_base::err(r.error().kind == Kind::TooLarge ? too_large(path, cap, what)
                                                               : std::move(r.error().text));
    return std::move(r).value();
}

// Returns at most count bytes. A shorter file gives fewer and isn't an error, so callers must look
// at the size of the result.
FileResult<std::vector<std::uint8_t>> read_file_head(const std::string& path, std::size_t count) {
    SEVO_CHECK(file_access::check_read(path));
    auto opened = open_regular_file(path);
    if (!opened.ok())
        return core_base::err(opened.error().kind == cmd::host_files::ReadError::Kind::NotRegular
                                  ? not_a_file(path)
                                  : std::move(opened.error().text));
    RegularFile f = std::move(opened).value();
    std::vector<std::uint8_t> out(count);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(f.fd(), out.data() + got, count - got);
        // A read broken off by a signal has transferred nothing and is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return core_base::err(sys_text(path, errno));
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
}

// False also covers a refused, missing or non-regular path, so it doesn't prove that the file has
// content.
bool is_empty_file(const std::string& path) {
    if (!file_access::check_read(path).ok())
        return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

std::optional<std::string> package_title(const std::string& path, std::uint64_t largest_file,
                                         std::uint64_t largest_part) {
    if (!file_access::check_read(path).ok())
        return std::nullopt;
    // Only what the zip reader looks at is read: the file's end (the records
    // that locate the directory), the directory, then the one part. They go
    // to their offsets in zeroed memory of the file's size, which costs
    // nothing where nothing is written; a file another program shortens
    // meanwhile reads as zeros there (an archive that does not open), where
    // a mapping of the file itself would end the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // These guards release the descriptor and the memory on every return below; being destroyed in
    // reverse order, the memory goes first.
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } close_fd{fd};
    struct stat st {};
    // An empty file must be turned away here, since mmap refuses a length of 0.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<std::uint64_t>(st.st_size) > largest_file)
        return std::nullopt;
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
        return std::nullopt;
    struct Unmap {
        void* at;
        std::size_t size;
        ~Unmap() { ::munmap(at, size); }
    } unmap{memory, size};
    char* const bytes = static_cast<char*>(memory);
    const std::string_view view(bytes, size);
    // Copies a range of the file to the same offsets in memory, clamped to the size: with 100
    // bytes, from 90 and length 50 stops at 100. Taking the minimum against size - from also keeps
    // the sum from overflowing, which matters because offsets and lengths come from the file
    // itself.
    const auto fill = [&](std::uint64_t from, std::uint64_t length) {
        if (from >= size)
            return;
        std::size_t at = static_cast<std::size_t>(from);
        const std::size_t end = static_cast<std::size_t>(from + std::min<std::uint64_t>(length, size - from));
        while (at < end) {
            const ssize_t got = ::pread(fd, bytes + at, end - at, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR)
                continue;
            // An error or an early end of file leaves the remaining bytes zero for the later
            // parsing to reject.
            if (got <= 0)
                return;
            at += static_cast<std::size_t>(got);
        }
    };
    namespace bin = core_base::bytes;
    // The end record with the longest comment, and the 64-bit records before it.
    constexpr std::size_t kEnd = 22, kLongestComment = 0xFFFF, kLocator = 20, kEnd64 = 56;
    // At most 22 + 65,535 + 20 = 65,577 bytes: the end record, its longest comment and the 64-bit
    // locator that can stand before it.
    const std::size_t tail = std::min(size, kEnd + kLongestComment + kLocator);
    fill(size - tail, tail);
    std::uint64_t dir_offset = 0, dir_size = 0;
    bool found = false;
    // Searches backwards, so the record nearest the end wins. The decrement happens after the
    // comparison: with 100 bytes, at starts at 79 and the body first sees 78, the last place where
    // 22 bytes fit. Below 22 bytes the body never runs.
    for (std::size_t at = size >= kEnd ? size - kEnd + 1 : 0; at-- > size - tail && !found;) {
        if (bin::le32_or0(view, at) != 0x06054b50)
            continue;
        found = true;
        // In the end record the directory's size stands at byte 12 and its offset at byte 16.
        dir_size = bin::le32_or0(view, at + 12);
        dir_offset = bin::le32_or0(view, at + 16);
        // A field of all ones means that the true value is in the 64-bit end record. The locator
        // before this record gives that record's offset at its byte 8; the test on at keeps the
        // subtraction from wrapping.
        if ((dir_size == 0xFFFFFFFF || dir_offset == 0xFFFFFFFF) && at >= kLocator &&
            bin::le32_or0(view, at - kLocator) == 0x07064b50) {
            const auto le64 = [&](std::uint64_t p) {
                return bin::le32_or0(view, p) | std::uint64_t(bin::le32_or0(view, p + 4)) << 32;
            };
            const std::uint64_t end64 = le64(at - kLocator + 8);
            // The 64-bit record can lie outside the tail already loaded, so it is fetched before
            // its fields are read.
            fill(end64, kEnd64);
            dir_size = le64(end64 + 40);
            dir_offset = le64(end64 + 48);
        }
    }
    if (!found)
        return std::nullopt;
    // The reader sees only this memory, so the directory has to be in place before open parses it.
    fill(dir_offset, dir_size);
    auto zip = core_zip::Reader::open(view);
    if (!zip.ok())
        return std::nullopt;
    const auto& entries = zip.value().entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name != "docProps/core.xml")
            continue;
        // Its local header (with the longest name and extra field) and data.
        constexpr std::uint64_t kLocalHead = 30 + 2 * 0xFFFF;
        // The local header's name and extra lengths aren't known yet, so the most they can take is
        // loaded: 30 + 2 * 65,535 = 131,100 bytes, plus the compressed data. This must happen
        // before read.
        fill(entries[i].local_offset, kLocalHead + entries[i].compressed);
        auto part = zip.value().read(i, largest_part, 8192);
        if (!part.ok())
            return std::nullopt;
        const auto& data = part.value().data;
        auto root = scribola_docx::xml::parse(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        if (!root.ok())
            return std::nullopt;
        const auto* title = root.value().child("dc:title");
        if (!title)
            return std::nullopt;
        const std::string text = title->text();
        const auto t = core_base::text::trim_white_space(text);
        // A title of white space alone counts as none. Otherwise the result is copied, because t
        // only views the local text.
        if (t.empty())
            return std::nullopt;
        return std::string(t);
    }
    return std::nullopt;
}

FileResult<Listing> list_dir(const std::string& folder, std::size_t largest) {
    SEVO_CHECK(file_access::check_read(folder));
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return core_base::err(sys_text(folder, errno));
    Listing out;
    std::size_t counted = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        // Tested before counting, so a folder with exactly `largest` entries doesn't set more; one
        // further entry does. Entries skipped below have been counted too, which bounds the work
        // and not just the result.
        if (counted == largest) {
            out.more = true;
            break;
        }
        ++counted;
        std::string joined = folder;
        if (joined.empty() || joined.back() != '/')
            joined += '/';
        joined += name;
        // An entry that is refused, has vanished or is neither a file nor a folder is passed over,
        // so one bad entry doesn't fail the listing.
        if (!file_access::check_read(joined).ok())
            continue;
        struct stat st {};
        // Links are followed: a link to a folder is listed as a folder, and a dangling one is
        // skipped.
        if (::stat(joined.c_str(), &st) != 0)
            continue;
        const bool is_dir = S_ISDIR(st.st_mode);
        if (!is_dir && !S_ISREG(st.st_mode))
            continue;
        DirEntry d;
        d.name = core_base::text::utf8_lossy(name);
        d.path = core_base::text::utf8_lossy(joined);
        d.is_dir = is_dir;
        d.size = is_dir ? 0 : static_cast<std::uint64_t>(st.st_size);
        // modified is unsigned, so a time before 1970 leaves it unset instead of wrapping to a
        // huge number.
        if (st.st_mtime >= 0)
            d.modified = static_cast<std::uint64_t>(st.st_mtime);
        out.entries.push_back(std::move(d));
    }
    ::closedir(dir);
    return out;
}

// Maps one decoded character at a time, and the result can differ in byte length from the input.
// Callers use it as a comparison key or sort key, not for display.
std::string unicode_lower(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto d = core_base::text::utf8_decode(s, i);
        core_base::text::append_case_mapped(out, d.c, core_base::text::Case::Lower);
        i += d.length == 0 ? 1 : d.length;
    }
    return out;
}

// Either slash counts in either place, so "//server/share" and "\\server\share" both match while
// "/home" doesn't.
bool is_network_path(std::string_view path) {
    auto slash = [](char c) { return c == '/' || c == '\\'; };
    return path.size() >= 2 && slash(path[0]) && slash(path[1]);
}

bool has_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto d = core_base::text::utf8_decode(text, i);
        if (is_control_character(d.c))
            return true;
        i += d.length == 0 ? 1 : d.length;
    }
    return false;
}

std::string without_control_characters(std::string_view text, std::size_t limit) {
    std::string kept;
    std::size_t chars = 0;
    // Only kept characters count towards the limit, so dropped ones don't shorten the result; the
    // scan stops once the limit is reached.
    for (std::size_t i = 0; i < text.size() && chars < limit;) {
        const auto d = core_base::text::utf8_decode(text, i);
        const std::size_t n = d.length == 0 ? 1 : d.length;
        if (!is_control_character(d.c)) {
            kept.append(text.substr(i, n));
            ++chars;
        }
        i += n;
    }
    return kept;
}

// Absolute paths come before relative ones. Comparing by component keeps a folder's content
// together: "a/b" precedes "a-b", although as plain bytes '-' sorts before '/'.
bool path_less(std::string_view a, std::string_view b) {
    const bool a_root = !a.empty() && a.front() == '/';
    const bool b_root = !b.empty() && b.front() == '/';
    if (a_root != b_root)
        return a_root;
    return steps(a) < steps(b);
}

// Compares the text alone: "/a/./b/" equals "/a//b", but links and ".." aren't resolved and case
// matters.
bool same_path(std::string_view a, std::string_view b) {
    const bool a_root = !a.empty() && a.front() == '/';
    const bool b_root = !b.empty() && b.front() == '/';
    return a_root == b_root && steps(a) == steps(b);
}

// Tells whether the target name is taken only by the source itself, as on a file system that
// ignores case. Renaming "Report.docx" to "report.docx" there finds only "Report.docx" in the
// folder and gives true. Where both spellings are listed they are two files, and the answer is
// false.
bool is_case_only_rename(const std::string& from, const std::string& to) {
    const auto [from_folder, from_name] = split(from);
    const auto [to_folder, to_name] = split(to);
    if (!is_name(from_name) || !is_name(to_name) || !same_path(from_folder, to_folder))
        return false;
    if (from_name == to_name ||
        unicode_lower(from_name) != unicode_lower(to_name))
        return false;
    DIR* dir = ::opendir(to_folder.c_str());
    // If the folder can't be read, the answer is false, so the caller refuses the rename and
    // doesn't risk a replacement.
    if (!dir)
        return false;
    bool spelled = false;
    while (const dirent* e = ::readdir(dir))
        if (to_name == e->d_name)
            spelled = true;
    ::closedir(dir);
    return !spelled;
}

FileResult<void> rename_file(const std::string& from, const std::string& to) {
    SEVO_CHECK(file_access::check_read(from));
    SEVO_CHECK(file_access::check_write(from));
    SEVO_CHECK(file_access::check_write(to));
    // An atomic rename that refuses an existing name first: one step never
    // leaves both names or neither, and it works where hard links do not
    // (FAT, many network shares); file systems that do not offer it get a
    // hard link and the removal of the old name.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return core_base::ok;
    int err = errno;
    // These codes mean that the no-replace rename isn't offered here. Any other failure goes
    // straight on to the tests below.
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
        // link fails when the target name exists, so this road doesn't overwrite a file either.
        if (::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) != 0) {
                // Saved first because the unlink that takes the new name back can change errno,
                // and the caller should hear why the old name stayed.
                const int removal = errno;
                ::unlink(to.c_str());
                return core_base::err(rename_failed(removal));
            }
            return core_base::ok;
        }
        // The link's error replaces the first one, so that an existing target reaches the EEXIST
        // test on this road too.
        err = errno;
    }
    if (err == EEXIST && is_case_only_rename(from, to)) {
        // A plain rename replaces its target, so it is used only once is_case_only_rename has
        // found no separate entry with the new spelling.
        if (::rename(from.c_str(), to.c_str()) != 0)
            return core_base::err(rename_failed(errno));
        return core_base::ok;
    }
    return core_base::err(rename_failed(err));
}

} // namespace scribola_engine::io
