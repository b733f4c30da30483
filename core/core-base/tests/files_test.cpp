// Private folders and files: their modes whatever the umask, folders that
// are already there, and replacements that fail at each step leaving the old
// content whole and no temporary file behind.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core_base/files.hpp"
#include "test_peer/support.hpp"

namespace {

namespace fs = std::filesystem;
namespace files = core_base::files;

// lstat reports on a link itself, not on its target. A path that cannot be read gives 0, which
// matches none of the modes expected in these tests.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// The usual umask, which would give 0755 folders and 0644 files.
struct Umask {
    // The initializer sets the new mask and keeps the old one in a single call. The mask belongs
    // to the whole process, so the destructor has to put it back for later tests.
    mode_t old = ::umask(022);
    ~Umask() { ::umask(old); }
};

TEST(PrivateFolder, MadeWithItsParentsForTheOwnerAloneAndExistingOnesAsAsked) {
    Umask umask;
    test_peer::TempDir tmp("files-folder");
    const fs::path deep = tmp.path() / "a" / "b" / "sevo";
    // The result is an error code, which is false when nothing went wrong.
    EXPECT_FALSE(files::private_folder(deep));
    for (const fs::path& p : {tmp.path() / "a", tmp.path() / "a" / "b", deep})
        EXPECT_EQ(mode_of(p), 0700u) << p;

    const fs::path open = tmp.path() / "open";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0755);
    // Keep accepts the folder as it stands, while Tighten takes the rights of group and others
    // away.
    EXPECT_FALSE(files::private_folder(open, files::Existing::Keep));
    EXPECT_EQ(mode_of(open), 0755u) << "a folder that may be the user's is left alone";
    EXPECT_FALSE(files::private_folder(open, files::Existing::Tighten));
    EXPECT_EQ(mode_of(open), 0700u);

    // Where a link leads is not changed.
    const fs::path target = tmp.path() / "target";
    fs::create_directory(target);
    ::chmod(target.c_str(), 0755);
    fs::create_directory_symlink(target, tmp.path() / "link");
    // Tighten succeeds on a link to a folder, yet the target keeps its 0755.
    EXPECT_FALSE(files::private_folder(tmp.path() / "link", files::Existing::Tighten));
    EXPECT_EQ(mode_of(target), 0755u);

    std::ofstream(tmp.path() / "file") << "x";
    // A plain file in the way gives the same error whether it has the folder's own name or that of
    // a parent.
    EXPECT_EQ(files::private_folder(tmp.path() / "file"), std::errc::not_a_directory);
    EXPECT_EQ(files::private_folder(tmp.path() / "file" / "below"), std::errc::not_a_directory);
}

TEST(Replace, WritesANewFileOrTightensAnOldOneWithNothingLeftBeside) {
    Umask umask;
    test_peer::TempDir tmp("files-replace");
    const fs::path file = tmp.path() / "server.txt";
    EXPECT_FALSE(files::replace(file, "first\n"));
    EXPECT_EQ(test_peer::read_file(file), "first\n");
    EXPECT_EQ(mode_of(file), 0600u);

    ::chmod(file.c_str(), 0644);
    EXPECT_FALSE(files::replace(file, "second\n"));
    EXPECT_EQ(test_peer::read_file(file), "second\n");
    EXPECT_EQ(mode_of(file), 0600u);
    // Empty content leaves an empty file; it does not remove the file.
    EXPECT_FALSE(files::replace(file, ""));
    EXPECT_EQ(test_peer::read_file(file), "");
    // The whole listing is compared, so a leftover temporary file under whatever name would show.
    EXPECT_EQ(test_peer::names_in(tmp.path()), std::vector<std::string>{"server.txt"});
}

// The write itself fails (the process may not write a file that large, which
// holds for root too): the old file keeps every byte.
TEST(Replace, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
    test_peer::TempDir tmp("files-fail");
    const fs::path file = tmp.path() / "soubory.json";
    const std::string old(200, 'o');
    ASSERT_FALSE(files::replace(file, old));

    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write return the error that this
    // test is about.
    auto* was = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered, since a process without privileges could not raise a lowered
    // hard limit again. The 4096 bytes cannot fit into 100.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept, and the limit and signal are restored before it is checked, so that the
    // test's own output is not held to 100 bytes.
    const auto ec = files::replace(file, std::string(4096, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, was);

    EXPECT_EQ(ec, std::errc::file_too_large);
    EXPECT_EQ(test_peer::read_file(file), old);
    EXPECT_EQ(test_peer::names_in(tmp.path()), std::vector<std::string>{"soubory.json"});
}

TEST(Replace, ARenameOrAFolderThatFailsLeavesWhatWasThere) {
    test_peer::TempDir tmp("files-rename");
    // A folder with something in it stands where the file would go.
    const fs::path taken = tmp.path() / "window-jana.txt";
    fs::create_directory(taken);
    std::ofstream(taken / "inside") << "kept";
    // A file cannot be renamed over a folder, so this fails at the last step, after the new
    // content was written. The listing below shows that the temporary file went too.
    EXPECT_TRUE(files::replace(taken, "new"));
    EXPECT_EQ(test_peer::read_file(taken / "inside"), "kept");
    EXPECT_EQ(test_peer::names_in(tmp.path()), std::vector<std::string>{"window-jana.txt"});

    // replace does not make the parent folder; that has to exist beforehand.
    EXPECT_EQ(files::replace(tmp.path() / "missing" / "devices.txt", "x"),
              std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(tmp.path() / "missing"));
}

TEST(OpenPrivate, MakesAFileForTheOwnerOrTightensOneInPlace) {
    Umask umask;
    test_peer::TempDir tmp("files-open");
    const fs::path lock = tmp.path() / "soubory-agent.lock";
    // The caller passes only the access mode, and the file is created all the same.
    int fd = files::open_private(lock, O_WRONLY);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(mode_of(lock), 0600u);

    std::ofstream(lock) << "held";
    ::chmod(lock.c_str(), 0644);
    struct stat was {};
    ::stat(lock.c_str(), &was);
    fd = files::open_private(lock, O_WRONLY);
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct stat now {};
    ::stat(lock.c_str(), &now);
    EXPECT_EQ(mode_of(lock), 0600u);
    // A lock holds on the inode, not on the name. If opening put a new file in place, two
    // processes could each lock a file of their own.
    EXPECT_EQ(now.st_ino, was.st_ino) << "the same file, as a lock must be";
    EXPECT_EQ(test_peer::read_file(lock), "held");

    // The cause of a negative result is left in errno, so it must be read before another call can
    // change it.
    EXPECT_LT(files::open_private(tmp.path() / "no" / "lock", O_WRONLY), 0);
    EXPECT_EQ(errno, ENOENT);
}

// What a replace killed between its write and its rename leaves, as replace
// itself names it.
fs::path left_temporary(const fs::path& folder, const std::string& file) {
    // For devices.txt the pattern is .devices.txt.XXXXXX. mkstemp writes the chosen characters
    // over the six X in this same string, so the returned name is that of the real file.
    std::string name = (folder / ("." + file + ".XXXXXX")).string();
    const int fd = ::mkstemp(name.data());
    if (fd >= 0)
        ::close(fd);
    return name;
}

// Sets access and modification time back by 3600 seconds. The flag ages a link itself; without it
// the target would be aged and the link would stay new.
void make_old(const fs::path& p) {
    const timespec an_hour_ago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), an_hour_ago, AT_SYMLINK_NOFOLLOW);
}

TEST(LeftTemporaries, OnlyOldTemporaryNamesOfRegularFilesGoAndNoLinkIsFollowed) {
    test_peer::TempDir tmp("files-left");
    const fs::path dir = tmp.path() / "sevo";
    fs::create_directory(dir);
    // stale and fresh are made in the same way; only stale is aged further down, so age alone
    // tells them apart.
    const fs::path stale = left_temporary(dir, "window-main.txt");
    const fs::path fresh = left_temporary(dir, "devices.txt");
    const fs::path kept_name_alike = dir / ".notes.backup!";        // not six letters and digits
    const fs::path kept_short = dir / ".notes.txt.ab12";           // nor four
    const fs::path kept_plain = dir / "window-main.txt";
    // This folder and the link below have names that fit the pattern, so only their type can save
    // them.
    const fs::path kept_folder = dir / ".folder.Ab12Cd";
    const fs::path outside = tmp.path() / "outside.txt";
    const fs::path kept_link = dir / ".link.txt.Ab12Cd";
    for (const fs::path& p : {kept_name_alike, kept_short, kept_plain, outside})
        std::ofstream(p) << "x";
    fs::create_directory(kept_folder);
    fs::create_symlink(outside, kept_link);
    // The entries to be kept are aged as well, apart from fresh. Otherwise their recent times
    // could spare them and hide a mistake in the check of name or type.
    for (const fs::path& p : {stale, kept_name_alike, kept_short, kept_plain, kept_folder, kept_link, outside})
        make_old(p);

    // A folder reached through a link is not entered.
    const fs::path linked = tmp.path() / "linked";
    fs::create_directory_symlink(dir, linked);
    // The count is of files removed, and 0 here means that the folder behind the link was not
    // cleaned.
    EXPECT_EQ(files::remove_left_temporaries(linked), 0u);
    EXPECT_TRUE(fs::exists(stale));

    EXPECT_EQ(files::remove_left_temporaries(dir), 1u);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh)) << "a replace under way elsewhere keeps its file";
    for (const fs::path& p : {kept_name_alike, kept_short, kept_plain, kept_folder, outside})
        EXPECT_TRUE(fs::exists(p)) << p;
    // exists would follow the link and answer for outside.txt, so the link itself is asked for.
    EXPECT_TRUE(fs::is_symlink(kept_link));

    // With no minimum age fresh goes as well. The count of 1 shows that the old folder and link
    // are passed over again.
    EXPECT_EQ(files::remove_left_temporaries(dir, std::chrono::seconds(0)), 1u) << "the fresh one, when no age is asked";
    // A folder that does not exist simply counts as nothing to remove.
    EXPECT_EQ(files::remove_left_temporaries(tmp.path() / "missing"), 0u);
}

} // namespace
