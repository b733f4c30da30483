/*
 * Runs other programs and captures their output, and turns an app folder into a zstd tar package
 * and back. Mounted::attach unpacks a package into a folder that its object owns and deletes on
 * destruction, so the path from app() holds only while that object lives. The marker file at the
 * top of an app folder is what app(), bundle_of and check_app recognise an app by. pack writes the
 * form attach reads, with the app folder as the single top entry, while copy_tree and swap move
 * whole app folders into place.
 */
#include "core_pack/linux.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core_base/files.hpp"
#include "core_base/text.hpp"
#include "jsonkit/record.hpp"
#include "core_base/system_error.hpp"

// Handed to posix_spawnp in execute, so started programs inherit this process's environment.
extern char** environ;

// Maps the marker's JSON to the struct. Both members are declared as required, and read_marker
// treats a marker that does not parse as no marker.
template <> struct jsonkit::Record<core_pack::linux_ops::Marker> {
    using T = core_pack::linux_ops::Marker;
    static constexpr std::string_view name = "Marker";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("product", &T::product), jsonkit::required("version", &T::version));
};
JSON_READERS(core_pack::linux_ops::Marker);

namespace core_pack::linux_ops {

namespace fs = std::filesystem;

namespace {

using core_base::text::fill;

// Makes words readable in messages; execute passes the words to the program unquoted. Quotes and
// backslashes get a backslash, and a control byte becomes hex, so a tab prints as \x09.
std::string quote_word(std::string_view word) {
    std::string out = "\"";
    for (const char c : word) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            // The cast matters where char is signed: a byte of a UTF-8 sequence would be negative
            // there and be taken for a control character.
            out.push_back(c);
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

// Reads until the end of the stream, which a pipe reports only once its write ends are all closed.
// An error other than an interruption ends the loop too, and the text gathered so far is returned.
std::string read_fd(int fd) {
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

// A lexical check that a relative link target, seen from the link's folder
// inside the tree, never leaves it.
bool stays_inside(const fs::path& link_folder, std::string_view target) {
    if (target.empty() || target.front() == '/')
        return false;
    // Depth 0 is the folder the package is unpacked into. For a link in "app/lib" the count starts
    // at 2: "../bin/x" goes 1, 2, 3 and passes, while "../../../etc" goes 1, 0, -1 and fails. The
    // test sits inside the loop so that a path which leaves the tree and comes back in is refused
    // as well.
    int depth = 0;
    for (const auto& part : link_folder)
        if (part != "." && !part.empty())
            ++depth;
    for (const auto& part : fs::path(std::string(target))) {
        if (part == "..") {
            if (--depth < 0)
                return false;
        } else if (part != "." && !part.empty()) {
            ++depth;
        }
    }
    return true;
}

// Expects a path already normalised by lexically_normal, where "a/../b" has become "b" and a
// remaining ".." means the path really climbs out. An empty path is refused, which also covers a
// member without a name.
bool plain_relative(const fs::path& p) {
    if (p.empty() || p.is_absolute())
        return false;
    for (const auto& part : p)
        if (part == "..")
            return false;
    return true;
}

// Ties the libarchive handle to the scope, so that the many early returns in attach release it.
struct ArchiveRead {
    archive* a = archive_read_new();
    ~ArchiveRead() { archive_read_free(a); }
};
// Serves both the disk writer in attach and the archive writer in pack; archive_write_free closes
// a writer that is still open.
struct ArchiveWrite {
    archive* a;
    explicit ArchiveWrite(archive* w) : a(w) {}
    ~ArchiveWrite() { archive_write_free(a); }
};

} // namespace

std::string command_text(const std::vector<std::string>& command) {
    std::string out;
    for (const std::string& w : command) {
        if (!out.empty())
            out.push_back(' ');
        out += quote_word(w);
    }
    return out;
}

// Decodes the raw status from waitpid: 256 gives "exit status: 1", and death by signal 9 gives
// "signal: 9 (SIGKILL)". The signal name is null for a number the C library does not know, hence
// the "?".
std::string status_text(int st) {
    if (WIFEXITED(st))
        return "exit status: " + std::to_string(WEXITSTATUS(st));
    if (WIFSIGNALED(st)) {
        const int sig = WTERMSIG(st);
        const char* name = sigabbrev_np(sig);
        std::string out = "signal: " + std::to_string(sig) + " (SIG" + (name ? name : "?") + ")";
        if (WCOREDUMP(st))
            out += " (core dumped)";
        return out;
    }
    return "exit status: unknown";
}

// An error here means the program could not be started. One that ran and failed still gives a Ran,
// with its status for the caller to judge. The program is looked up in PATH when its name holds no
// slash.
core_base::Result<Ran, std::string> execute(const std::vector<std::string>& command) {
    if (command.empty())
        return core_base::err(core_base::system_error_text(EINVAL));
    int out_pipe[2], err_pipe[2];
    // With close-on-exec set, the pipe ends do not leak into the program; the copies that dup2
    // makes as descriptors 1 and 2 lose the flag and stay open.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0)
        return core_base::err(core_base::system_error_text(errno));
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        const int e = errno;
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        return core_base::err(core_base::system_error_text(e));
    }
    std::vector<char*> argv;
    for (const std::string& w : command)
        argv.push_back(const_cast<char*>(w.c_str()));
    // posix_spawnp finds the end of the arguments by this null. The pointers refer into command,
    // which outlives the call.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The write ends are closed here as soon as the child has its own. If this process held on to
    // one, read_fd would wait forever for the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // posix_spawnp returns the error number itself and does not report through errno.
    if (spawned != 0) {
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        return core_base::err(core_base::system_error_text(spawned));
    }
    // Standard error is read after standard output: the programs run here
    // write little, well within a pipe's buffer, to standard error.
    Ran ran;
    ran.out = core_base::text::utf8_lossy(read_fd(out_pipe[0]));
    ran.err = core_base::text::utf8_lossy(read_fd(err_pipe[0]));
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    // Waiting comes after reading: a program with more output than the pipe can hold would block
    // on its write, and waiting for it first would hang both. The wait also collects the child, so
    // no zombie stays.
    while (::waitpid(pid, &ran.status, 0) < 0 && errno == EINTR) {
    }
    return ran;
}

// Success means exit status 0, with standard error appended to standard output. The word "
// answered " in the failure text is relied on: apply_update searches for it to tell a program that
// ran and failed, such as pkill finding no match, from one that could not be started.
core_base::Result<std::string, std::string> run(const std::vector<std::string>& command) {
    const std::string text = command_text(command);
    auto ran = execute(command);
    if (!ran)
        return core_base::err(text + ": " + ran.error());
    std::string output = ran->out + ran->err;
    if (!ran->ok())
        return core_base::err(text + " answered " + status_text(ran->status) + ": " +
                              std::string(core_base::text::trim_white_space(output)));
    return output;
}

// Nothing is mounted in the system's sense: the package is unpacked into the folder, and whatever
// lay there before is removed first.
core_base::Result<Mounted, std::string> Mounted::attach(const fs::path& package, const fs::path& mount) {
    std::error_code ec;
    fs::remove_all(mount, ec);
    ec = core_base::files::private_folder(mount);
    if (ec)
        return core_base::err(fill("{}: {}", {mount.string(), core_base::system_error_text(ec)}));
    // From here on a failed return also removes what was unpacked so far, through this object's
    // destructor. Being declared before the archive handles, it is destroyed after them, so the
    // disk writer is closed before the folder goes.
    Mounted m(mount);
    ArchiveRead in;
    // Only the tar reader is enabled, so a package in another container format, such as zip, is
    // not recognised.
    archive_read_support_filter_zstd(in.a);
    archive_read_support_format_tar(in.a);
    if (archive_read_open_filename(in.a, package.c_str(), 1 << 16) != ARCHIVE_OK)
        return core_base::err(fill("{}: {}", {package.string(), archive_error_string(in.a)}));
    ArchiveWrite out(archive_write_disk_new());
    // Modes and times are restored from the package. The owner is not asked for, so the files
    // belong to the user who unpacks.
    archive_write_disk_set_options(out.a, ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    std::uint64_t total = 0, entries = 0;
    archive_entry* e = nullptr;
    for (;;) {
        const int r = archive_read_next_header(in.a, &e);
        if (r == ARCHIVE_EOF)
            break;
        // A warning from libarchive is treated like an error: anything but a clean header ends the
        // unpacking.
        if (r != ARCHIVE_OK)
            return core_base::err(fill("{}: {}", {package.string(), archive_error_string(in.a)}));
        // Counted before the test, so exactly kMaxEntries members are accepted and the next one is
        // refused.
        if (++entries > kMaxEntries)
            return core_base::err(fill("{} holds more than {} entries", {package.string(), std::to_string(kMaxEntries)}));
        const char* raw = archive_entry_pathname(e);
        const fs::path name = raw ? fs::path(raw).lexically_normal() : fs::path();
        if (!plain_relative(name))
            return core_base::err(fill("{} names {}, outside the package", {package.string(), raw ? raw : ""}));
        const auto type = archive_entry_filetype(e);
        // A hard link names its target from the top of the archive, so the target gets the same
        // check and the same new root as a member's own name. Left as it was, it would be looked
        // up from the process's working folder.
        if (const char* hard = archive_entry_hardlink(e)) {
            const fs::path target = fs::path(hard).lexically_normal();
            if (!plain_relative(target))
                return core_base::err(fill("{} links {} outside the package", {package.string(), name.string()}));
            archive_entry_copy_hardlink(e, (mount / target).c_str());
        } else if (type == AE_IFLNK) {
            // A symbolic link's target is read from the link's own folder, so it is checked from
            // there and stored unchanged.
            const char* target = archive_entry_symlink(e);
            if (!target || !stays_inside(name.parent_path(), target))
                return core_base::err(fill("{} links {} outside the package", {package.string(), name.string()}));
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return core_base::err(fill("{} holds {}, which is neither a file, a folder nor a link",
                                       {package.string(), name.string()}));
        }
        // Adds the size the header declares before the data is written, so a member that crosses
        // the limit is refused without being unpacked. The floor of 0 keeps a negative size from
        // becoming a huge unsigned number.
        total += static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_entry_size(e)));
        if (total > kMaxUnpacked)
            return core_base::err(fill("{} unpacks to more than {} bytes", {package.string(), std::to_string(kMaxUnpacked)}));
        // The installed app is its user's to change alone: no member runs
        // as another user or group, and none stays writable by the group or
        // by others (0777 comes out 0755, 0666 as 0644).
        archive_entry_set_perm(e, archive_entry_perm(e) &
                                      ~static_cast<mode_t>(S_ISUID | S_ISGID | S_ISVTX | S_IWGRP | S_IWOTH));
        // The member's own path is relative to the archive, so it is rewritten to lie in the mount
        // folder just before the header creates the file.
        archive_entry_copy_pathname(e, (mount / name).c_str());
        if (archive_write_header(out.a, e) != ARCHIVE_OK)
            return core_base::err(fill("{}: {}", {name.string(), archive_error_string(out.a)}));
        const void* block;
        size_t size;
        la_int64_t offset;
        for (;;) {
            // Blocks come with their offset in the file, which lets holes in a sparse file stay
            // holes. Folders and links have no data and end this loop at once.
            const int d = archive_read_data_block(in.a, &block, &size, &offset);
            if (d == ARCHIVE_EOF)
                break;
            if (d != ARCHIVE_OK)
                return core_base::err(fill("{}: {}", {package.string(), archive_error_string(in.a)}));
            if (archive_write_data_block(out.a, block, size, offset) != ARCHIVE_OK)
                return core_base::err(fill("{}: {}", {name.string(), archive_error_string(out.a)}));
        }
        if (archive_write_finish_entry(out.a) != ARCHIVE_OK)
            return core_base::err(fill("{}: {}", {name.string(), archive_error_string(out.a)}));
    }
    // Closing is when libarchive sets the folder times and modes it put off until their contents
    // were written, so it can still fail and must come before the result is handed out.
    if (archive_write_close(out.a) != ARCHIVE_OK)
        return core_base::err(fill("{}: {}", {mount.string(), archive_error_string(out.a)}));
    return m;
}

// Looks at the top level for real folders holding the marker file and wants exactly one. Other
// entries there are ignored. is_directory follows links, so the extra is_symlink test is what
// keeps a linked folder from counting.
core_base::Result<fs::path, std::string> Mounted::app() const {
    std::error_code ec;
    fs::directory_iterator it(mount_, ec);
    if (ec)
        return core_base::err(core_base::system_error_text(ec));
    std::vector<fs::path> apps;
    for (const fs::directory_entry& e : it) {
        std::error_code one;
        if (e.is_directory(one) && !e.is_symlink(one) && fs::is_regular_file(e.path() / std::string(kMarker), one))
            apps.push_back(e.path());
    }
    if (apps.size() != 1)
        // A package here is an archive, not a disk image.
        return core_base::err(fill("the package holds {} apps, not one", {std::to_string(apps.size())}));
    return apps.front();
}

// A moved-from path has an unspecified value, so it is cleared by hand. Otherwise the old object's
// destructor could delete the folder that the new one now owns.
Mounted::Mounted(Mounted&& o) noexcept : mount_(std::move(o.mount_)) {
    o.mount_.clear();
}

// An empty path marks an object that was moved from and owns nothing.
Mounted::~Mounted() {
    if (mount_.empty())
        return;
    std::error_code ec;
    fs::remove_all(mount_, ec);
}

// Copies a file or a whole folder, with links copied as links. It stops at the first error and
// leaves what was copied so far for the caller to deal with. The parent of the target must already
// exist.
core_base::Result<void, std::string> copy_tree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const auto top = fs::symlink_status(from, ec);
    if (ec)
        return core_base::err(fill("{}: {}", {from.string(), core_base::system_error_text(ec)}));
    // Returns no error for sockets, pipes and devices, which are thus left out of the copy without
    // a message.
    auto copy_one = [&](const fs::path& src, const fs::path& dst, fs::file_status st) -> std::error_code {
        std::error_code e;
        if (fs::is_symlink(st)) {
            fs::copy_symlink(src, dst, e);
        } else if (fs::is_directory(st)) {
            fs::create_directory(dst, e);
            // create_directory applies the process's umask, so the source's mode is set explicitly
            // afterwards.
            if (!e)
                fs::permissions(dst, st.permissions(), e);
        } else if (fs::is_regular_file(st)) {
            fs::copy_file(src, dst, fs::copy_options::overwrite_existing, e);
            if (!e)
                fs::permissions(dst, st.permissions(), e);
        }
        return e;
    };
    if (auto e = copy_one(from, to, top))
        return core_base::err(fill("{}: {}", {to.string(), core_base::system_error_text(e)}));
    if (!fs::is_directory(top))
        return core_base::ok;
    // The iterator gives a folder before its contents, so the parent of each target is there in
    // time, and it does not descend into linked folders. With from "/a/app" and to "/b/app", the
    // entry "/a/app/bin/x" is copied to "/b/app/bin/x".
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code st_ec;
        const auto st = it->symlink_status(st_ec);
        const fs::path dst = to / it->path().lexically_relative(from);
        if (st_ec)
            return core_base::err(fill("{}: {}", {it->path().string(), core_base::system_error_text(st_ec)}));
        if (auto e = copy_one(it->path(), dst, st))
            return core_base::err(fill("{}: {}", {dst.string(), core_base::system_error_text(e)}));
    }
    if (ec)
        return core_base::err(fill("{}: {}", {from.string(), core_base::system_error_text(ec)}));
    return core_base::ok;
}

// With something already installed, the two names are exchanged in one step, so there is no moment
// without an app at the installed path. Afterwards fresh holds the former app, and the same call
// again would undo the swap. Both paths must be on one file system that supports the exchange;
// otherwise the error is returned and nothing has moved.
std::error_code swap(const fs::path& fresh, const fs::path& installed) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(installed, ec))) {
        if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE) != 0)
            return std::error_code(errno, std::generic_category());
        return {};
    }
    fs::rename(fresh, installed, ec);
    return ec;
}

// A missing marker and one that cannot be parsed both give nothing.
std::optional<Marker> read_marker(const fs::path& app) {
    const auto text = core_base::files::read_whole(app / std::string(kMarker));
    if (!text)
        return std::nullopt;
    auto m = jsonkit::from_text<Marker>(*text);
    if (!m)
        return std::nullopt;
    return std::move(*m);
}

// Goes by the path's shape and the marker's presence; the marker's content is not read.
// "/opt/app/bin/app" gives "/opt/app" if the marker lies there. "/bin/app" gives nothing because
// its folder would be the root, and so does the relative "bin/app", whose folder would be empty.
std::optional<fs::path> bundle_of(const fs::path& exe) {
    const fs::path bin = exe.parent_path();
    if (bin.filename() != "bin")
        return std::nullopt;
    const fs::path bundle = bin.parent_path();
    if (bundle.empty() || bundle == bundle.root_path())
        return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(bundle / std::string(kMarker), ec))
        return std::nullopt;
    return bundle;
}

// The program must carry the product's name in bin/ and be executable by its owner. stat follows
// links, so a link to such a program passes too. The marker's version is not compared here.
core_base::Result<void, std::string> check_app(const fs::path& app, std::string_view product) {
    const auto marker = read_marker(app);
    if (!marker)
        return core_base::err(fill("{} has no readable {}", {app.string(), kMarker}));
    if (marker->product != product)
        return core_base::err(fill("{} is {}, not {}", {app.string(), marker->product, product}));
    struct stat st {};
    const fs::path exe = app / "bin" / std::string(product);
    if (::stat(exe.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IXUSR))
        return core_base::err(fill("{} is not a program", {exe.string()}));
    return core_base::ok;
}

core_base::Result<void, std::string> pack(const fs::path& app, const fs::path& image) {
    // A path ending in a slash has no last component, and that component becomes the top folder in
    // the archive, where app() later looks for the marker.
    if (app.filename().empty())
        return core_base::err(std::string("the app has no name"));
    // The archive grows under this name and takes the final one at the end, so an existing image
    // stays whole if packing fails.
    const fs::path tmp = fs::path(image).concat(".tmp");
    ArchiveWrite out(archive_write_new());
    archive_write_add_filter_zstd(out.a);
    // A kept package only waits on this machine for a way back: the
    // quickest level, whose size matters little here.
    archive_write_set_filter_option(out.a, "zstd", "compression-level", "1");
    archive_write_set_format_pax_restricted(out.a);
    if (archive_write_open_filename(out.a, tmp.c_str()) != ARCHIVE_OK)
        return core_base::err(fill("{}: {}", {tmp.string(), archive_error_string(out.a)}));
    const std::string top = app.filename().string();
    // One entry and one buffer serve all members; add clears the entry first, so a link target or
    // size from the member before does not carry over.
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(), &archive_entry_free);
    std::string block(1 << 16, '\0');
    // Writes one member and returns the reason if that fails. Sockets, pipes and devices are
    // skipped as if they had succeeded; attach would refuse a package that held them.
    auto add = [&](const fs::path& path, const std::string& name) -> std::optional<std::string> {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return fill("{}: {}", {path.string(), core_base::system_error_text(errno)});
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
            return std::nullopt;
        archive_entry_clear(e.get());
        archive_entry_copy_stat(e.get(), &st);
        // The packing user's ids are replaced by 0, so the package does not depend on who made it;
        // attach does not restore owners.
        archive_entry_set_uid(e.get(), 0);
        archive_entry_set_gid(e.get(), 0);
        archive_entry_copy_pathname(e.get(), name.c_str());
        if (S_ISLNK(st.st_mode)) {
            std::error_code ec;
            const auto target = fs::read_symlink(path, ec);
            if (ec)
                return fill("{}: {}", {path.string(), core_base::system_error_text(ec)});
            archive_entry_copy_symlink(e.get(), target.c_str());
        }
        if (archive_write_header(out.a, e.get()) != ARCHIVE_OK)
            return fill("{}: {}", {name, archive_error_string(out.a)});
        if (S_ISREG(st.st_mode)) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return fill("{}: {}", {path.string(), core_base::system_error_text(errno)});
            for (;;) {
                const ssize_t n = ::read(fd, block.data(), block.size());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    const int err = errno;
                    ::close(fd);
                    return fill("{}: {}", {path.string(), core_base::system_error_text(err)});
                }
                if (n == 0)
                    break;
                if (archive_write_data(out.a, block.data(), static_cast<size_t>(n)) < 0) {
                    ::close(fd);
                    return fill("{}: {}", {name, archive_error_string(out.a)});
                }
            }
            ::close(fd);
        }
        return std::nullopt;
    };
    // Used for failures once the file has been opened: it removes the partial archive before
    // passing the reason on.
    auto failed = [&](std::string why) {
        std::error_code ec;
        fs::remove(tmp, ec);
        return core_base::err(std::move(why));
    };
    // The app folder itself goes first, so its entry and mode precede its contents. Below it,
    // "/opt/app/bin/x" is stored as "app/bin/x".
    if (auto why = add(app, top))
        return failed(*why);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(app, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (auto why = add(it->path(), top + "/" + it->path().lexically_relative(app).string()))
            return failed(*why);
    if (ec)
        return failed(fill("{}: {}", {app.string(), core_base::system_error_text(ec)}));
    // Closing writes out the compressor's remaining data and the end of the archive, so the file
    // is complete only after this succeeds.
    if (archive_write_close(out.a) != ARCHIVE_OK)
        return failed(fill("{}: {}", {tmp.string(), archive_error_string(out.a)}));
    // libarchive has closed its own descriptor, so the file is opened again to flush it. The data
    // should reach the disk before the rename, or a power cut could leave the final name on an
    // incomplete package. This is best effort: a failure here does not fail the packing.
    const int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
    fs::rename(tmp, image, ec);
    if (ec)
        return failed(fill("{}: {}", {image.string(), core_base::system_error_text(ec)}));
    return core_base::ok;
}

} // namespace core_pack::linux_ops
