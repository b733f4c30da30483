// The file road: automation roots, the safe save, the open and save roads and
// the file utilities, on real files in a private folder.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "scribola_engine/file_access.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace {

namespace fs = std::filesystem;
namespace io = scribola_engine::io;
namespace fa = scribola_engine::file_access;
using scribola_doc::Document;
using test_peer::TempDir;

// Turns the bytes of a read into a string, so that they can be compared with a literal.
std::string view(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

mode_t bits_of(const fs::path& p) {
    // Cleared first, so a path that stat can't read gives 0 rather than leftover stack bytes.
    struct stat st {};
    ::stat(p.c_str(), &st);
    // Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file
    // type, so the result compares directly with a value such as 0640.
    return st.st_mode & 07777;
}

// The names in `folder` that begin as a save's temporary file does; an empty list after a save
// means it cleaned up.
std::vector<std::string> temporaries(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& n : test_peer::names_in(folder))
        if (n.rfind(".scribola-save-", 0) == 0)
            out.push_back(n);
    return out;
}

// Runs `body` in a child process (for limits and user changes that must not
// reach the test program) and gives its exit code.
int in_child(const std::function<int()>& body) {
    // The child ends through _exit, which skips the exit handlers and buffered output inherited
    // from the test program. A failed gtest check in the child would not reach the parent, so the
    // bodies report by exit code.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A normal exit gives its own code; death by a signal gives 128 plus its number, so signal 9
    // reads as 137 and differs from the small codes the bodies return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Drops the child to the user nobody: CI runs the tests as root, which no
// permission bit stops.
bool become_nobody() {
    const passwd* pw = ::getpwnam("nobody");
    // The group has to change before the user: once the user ID is dropped, the process may no
    // longer change its group.
    return pw && ::setgid(pw->pw_gid) == 0 && ::setuid(pw->pw_uid) == 0;
}

} // namespace

// ---- automation roots ----

TEST(AutomationRoots, CheckPathsAgainstTheirRoot) {
    TempDir dir("files-roots");
    // The checks compare resolved paths, so the root must be resolved too; otherwise a link in the
    // temporary folder's own path would put every file outside it.
    const std::string root = fs::canonical(dir.path()).string();
    fs::create_directories(dir.path() / "in");
    test_peer::write_file(dir.path() / "in/a.txt", "a");
    // Two links inside the root: `out` leads to an existing folder outside it, `dead` to a name
    // that doesn't exist.
    fs::create_symlink("/tmp", dir.path() / "out");
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dead");
    const fa::AutomationRoots roots{root, root};
    // No read root is given here, so reading must be refused even for a file below the write root.
    const fa::AutomationRoots write_only{std::nullopt, root};
    // Names that don't exist yet pass for writing (new/sub/file.txt), but ".." after a missing
    // folder can't be resolved and is refused. Joining "shop" straight onto the root gives a
    // sibling with the same leading characters, so a plain text prefix is not enough to count as
    // inside.
    struct Case {
        const fa::AutomationRoots* roots;
        std::string path;
        bool write;
        std::string refusal; // empty: passes
    } cases[] = {
        {&roots, root + "/in/a.txt", false, ""},
        {&roots, root + "/new/sub/file.txt", true, ""},
        {&roots, root + "/./in//a.txt", false, ""},
        {&write_only, root + "/in/a.txt", false,
         "automation filesystem access is not granted: read authority is absent: " + root + "/in/a.txt"},
        {&roots, "", true, "automation path rejected: path is empty"},
        {&roots, root + "/missing/../file.txt", true,
         "automation path rejected: parent traversal below a folder that doesn't exist: " + root +
             "/missing/../file.txt"},
        {&roots, root + "/out/x", true,
         "automation path rejected: outside the write root " + root + ": " + root + "/out/x"},
        {&roots, root + "/dead", true, "automation path rejected: a link that leads nowhere: " + root + "/dead"},
        {&roots, root + "shop/file", true,
         "automation path rejected: outside the write root " + root + ": " + root + "shop/file"},
        {&roots, root + "/in/../../x", false,
         "automation path rejected: outside the read root " + root + ": " + root + "/in/../../x"},
        {&roots, root + "/in/a.txt/x", true,
         "automation path rejected: cannot resolve " + root + "/in/a.txt/x: Not a directory"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // `write` picks which of the two roots applies and which word, read or write, appears in
        // the refusal.
        auto r = c.roots->check(c.path, c.write);
        if (c.refusal.empty())
            EXPECT_TRUE(r.ok()) << c.path << ": " << (r.ok() ? "" : r.error());
        else
            EXPECT_EQ(r.ok() ? std::string("passed") : r.error(), c.refusal) << c.path;
    }
}

TEST(AutomationRoots, FillTheThreadSlotForOneRequest) {
    TempDir dir("files-slot");
    const std::string root = fs::canonical(dir.path()).string();
    const std::string inside = root + "/a.json";
    EXPECT_TRUE(fa::check_write("").ok()); // an empty slot passes everything
    // A root that can't be resolved is an error at once, before any roots are put in the slot.
    auto missing = fa::resolved_roots("/nonexistent-root", std::nullopt);
    EXPECT_EQ(missing.ok() ? "resolved" : missing.error(), "/nonexistent-root: No such file or directory");
    {
        // Only a read root is granted, so inside the scope below every write is refused, even
        // under that root.
        auto roots = fa::resolved_roots(root, std::nullopt);
        ASSERT_TRUE(roots.ok());
        // The roots stay in this thread's slot until the closing brace, which is why the checks
        // stand in a block of their own.
        fa::ScopedRoots scope(std::make_shared<fa::AutomationRoots>(roots.value()));
        // The file doesn't exist yet and the check still passes: it judges where a path leads, not
        // whether it can be opened.
        EXPECT_TRUE(fa::check_read(inside).ok());
        EXPECT_FALSE(fa::check_write(inside).ok());
        EXPECT_FALSE(fa::check_read("/etc/passwd").ok());
        // The roads refuse before they touch the disk.
        auto saved = io::save_path_with(inside, Document::from_text("x"), std::nullopt, {});
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error().rfind("automation filesystem access is not granted: write", 0), 0u);
        EXPECT_FALSE(fs::exists(inside));
        // Another thread has a slot of its own.
        bool other_passes = false;
        // The join comes before the result is read, so the two threads don't touch the flag at the
        // same time.
        std::thread([&] { other_passes = fa::check_write(inside).ok(); }).join();
        EXPECT_TRUE(other_passes);
    }
    // The same write that was refused in the block passes again, so leaving the scope emptied the
    // slot.
    EXPECT_TRUE(fa::check_write(inside).ok());
}

// ---- the safe save ----

TEST(SafeSave, ReplacesWholeAndKeepsPermissions) {
    TempDir dir("files-save");
    const fs::path target = dir.path() / "doc.txt";
    test_peer::write_file(target, "old");
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(io::safe_save::write(target.string(), "new").ok());
    EXPECT_EQ(test_peer::read_file(target), "new");
    // 0640 is not what a new file gets under the common mask 022 (that is 0644), so the mode was
    // carried over from the file that was replaced.
    EXPECT_EQ(bits_of(target), 0640u);
    EXPECT_TRUE(temporaries(dir.path()).empty());

    // The mask belongs to the whole process. It is set so that the expected modes are known: 0666
    // without 022 gives 0644, while the explicit 0600 has no bits the mask would remove.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(io::safe_save::write((dir.path() / "fresh.txt").string(), "x").ok());
    ASSERT_TRUE(io::safe_save::write((dir.path() / "private.txt").string(), "x", 0600).ok());
    ::umask(mask);
    EXPECT_EQ(bits_of(dir.path() / "fresh.txt"), 0644u);
    EXPECT_EQ(bits_of(dir.path() / "private.txt"), 0600u);
}

TEST(SafeSave, ALinkKeepsPointingAtTheSavedFile) {
    TempDir dir("files-link");
    fs::create_directories(dir.path() / "real");
    test_peer::write_file(dir.path() / "real/doc.json", "old");
    // The link's target is relative, so it has to be resolved from the folder the link is in, not
    // from the working directory.
    fs::create_symlink("real/doc.json", dir.path() / "link.json");
    ASSERT_TRUE(io::safe_save::write((dir.path() / "link.json").string(), "new").ok());
    // Renaming the new file over the link's own name would turn it into a plain file and leave
    // real/doc.json with the old text.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.json"));
    EXPECT_EQ(test_peer::read_file(dir.path() / "real/doc.json"), "new");
    // Both folders are searched, since the temporary file could be made beside the link or beside
    // the real file.
    EXPECT_TRUE(temporaries(dir.path()).empty());
    EXPECT_TRUE(temporaries(dir.path() / "real").empty());
}

TEST(SafeSave, RefusesDestinationsWithoutAFileName) {
    TempDir dir("files-noname");
    // The root, a path ending in ".." and one ending in a slash: none has a last component that
    // could be the name of a file.
    for (std::string path : {std::string("/"), dir.path().string() + "/..", dir.path().string() + "/"}) {
        auto r = io::safe_save::write(path, "x");
        ASSERT_FALSE(r.ok()) << path;
        EXPECT_EQ(r.error().text, "save destination needs a file name");
        EXPECT_EQ(r.error().code, std::errc::invalid_argument);
    }
    EXPECT_TRUE(test_peer::names_in(dir.path()).empty());
}

TEST(SafeSave, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    TempDir dir("files-fsize");
    const fs::path target = dir.path() / "doc.json";
    test_peer::write_file(target, "old");
    // The limit is lowered in a child because it applies to the whole process, and its hard part
    // can't be raised again without privilege.
    const int code = in_child([&] {
        // By default the signal sent at the size limit ends the process. Ignored, it lets the
        // write fail with an error that the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto r = io::safe_save::write(target.string(), std::string(100000, 'x'));
        // 100000 bytes can't fit under a limit of 4096, so the save must fail partway; 0 stands
        // for the expected error.
        return !r.ok() && r.error().code == std::errc::file_too_large ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    // The old text is intact because the new bytes went to another file that was not put in its
    // place.
    EXPECT_EQ(test_peer::read_file(target), "old");
    EXPECT_TRUE(temporaries(dir.path()).empty());
}

TEST(SafeSave, FoldersThatRefuseNewFilesExplainWhat) {
    TempDir dir("files-perm");
    const fs::path locked = dir.path() / "locked";
    fs::create_directories(locked);
    // The file itself is made writable for everyone while its folder is not, so a refusal can only
    // come from the temporary file that can't be created there.
    test_peer::write_file(locked / "doc.json", "old");
    ::chmod((locked / "doc.json").c_str(), 0666);
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(locked.c_str(), 0555);
    const fs::path open = dir.path() / "open";
    fs::create_directories(open);
    ::chmod(open.c_str(), 0777);
    // The texts are checked in the child; its exit code says which failed.
    const int code = in_child([&]() -> int {
        // Run as an ordinary user, the test needs no change, since mode 0555 stops the owner too.
        // The code 10 marks a failed user change, apart from the failed checks.
        if (::geteuid() == 0 && !become_nobody())
            return 10;
        auto over = io::safe_save::write((locked / "doc.json").string(), "new");
        // Replacing an existing file must give the guided error with both the reason and the
        // advice; any missing part gives code 1.
        if (over.ok() || !over.error().guided || over.error().code != std::errc::permission_denied ||
            over.error().text.find(std::string(io::safe_save::TEMP_REFUSED)) == std::string::npos ||
            over.error().text.find("change the folder's permissions") == std::string::npos)
            return 1;
        // A name that doesn't exist yet gets a different text, about the folder and not about the
        // temporary file.
        auto fresh = io::safe_save::write((locked / "new.json").string(), "new");
        if (fresh.ok() || fresh.error().text.find(std::string(io::safe_save::FOLDER_REFUSED)) == std::string::npos)
            return 2;
        // A folder open to everyone takes the save as usual.
        auto through = io::save_path_with((open / "ok.json").string(), Document::from_text("x"),
                                          std::nullopt, {});
        if (!through.ok())
            return 3;
        return 0;
    });
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(code, 0);
    // The folder has its write permission back by now, which removing its contents needs.
    EXPECT_EQ(test_peer::read_file(locked / "doc.json"), "old");
    EXPECT_FALSE(fs::exists(locked / "new.json"));
    EXPECT_TRUE(temporaries(locked).empty());
}

// ---- the open and save roads ----

TEST(OpenRoad, ReadsByExtensionCheckedAgainstTheContent) {
    TempDir dir("files-open");
    // Begins with the ZIP signature and goes on with ordinary text, so it is taken for a package
    // and then fails to open as one.
    const std::string zip_damaged = std::string("PK\x03\x04", 4) + "not really a zip";
    // Byte strings with zeros in them are given with a length, as a plain literal would end at the
    // first zero. In trailing.json the first object fills columns 1 to 12 and a space is 13, so
    // the second object is reported at column 14; blank lines after the object are accepted.
    struct Case {
        std::string name;
        std::string bytes;
        std::string failure; // empty: opens
    } cases[] = {
        {"notes", zip_damaged, "notes: not a document Scribola can open ("},
        {"data.bin", std::string("\x00\x01\x02\xFF", 4),
         "data.bin: unsupported format `.bin` (not a document or text file)"},
        {"blob", std::string("\x00\x01", 2), "blob: not a document or text file Scribola can open"},
        {"trailing.json", "{\"body\": []} {}", "trailing.json: trailing characters at line 1 column 14"},
        {"blank-lines.json", "{}\n\n\r\n", ""},
        {"page.doc", "<!-- saved --><!DOCTYPE html><html><body>x</body></html>", ""},
        {"report.docx", "{\\rtf1 hello}", ""},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto r = io::open_bytes(c.name, c.bytes);
        if (c.failure.empty()) {
            EXPECT_TRUE(r.ok()) << c.name << ": " << (r.ok() ? "" : r.error());
        } else {
            ASSERT_FALSE(r.ok()) << c.name;
            // Only the beginning is compared, so a row may leave out details that follow, as the
            // first one does after its bracket.
            EXPECT_EQ(r.error().substr(0, c.failure.size()), c.failure) << r.error();
        }
    }
}

// UTF-16 in the given byte order, after its byte-order mark (ASCII text only).
std::string utf16(std::string_view ascii, bool little_endian) {
    // The mark goes first: FF FE for little endian, FE FF for big endian.
    std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : ascii) {
        // Each ASCII character becomes two bytes, one of them zero: 'A' is 41 00 in little endian
        // and 00 41 in big endian.
        out += little_endian ? c : '\0';
        out += little_endian ? '\0' : c;
    }
    return out;
}

TEST(OpenRoad, AWebPageUnderAWordNameIsKnownInAnyTextEncoding) {
    const std::string page = "<!DOCTYPE html><html><body><p>x</p></body></html>";
    struct Case {
        std::string name, bytes, text;
    } cases[] = {
        {"report.doc", utf16(page, true), "x"},
        {"report.docx", utf16(page, false), "x"},
        // Under a text name the same bytes are the markup as text.
        {"page.txt", utf16(page, true), page},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto r = io::open_bytes(c.name, c.bytes);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
        // Joins the text of the body's paragraphs without separators; blocks of other kinds are
        // passed over.
        std::string text;
        for (const auto& block : r.value().body)
            if (const auto* p = block->para())
                text += p->text;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(OpenRoad, RefusesWhatIsNotARegularFile) {
    TempDir dir("files-fifo");
    const fs::path fifo = dir.path() / "pipe.docx";
    // Opening a pipe for reading normally waits until someone writes to it, so a road that opened
    // it in the ordinary way would hang here instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto r = io::open_path(fifo.string());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), fifo.string() + ": not a file");
    auto missing = io::open_path((dir.path() / "none.docx").string());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), (dir.path() / "none.docx").string() + ": No such file or directory");
    // A folder can be opened for reading on Linux, so it has to be turned away by its kind, with
    // the same text as the pipe.
    auto folder = io::open_path(dir.path().string());
    EXPECT_EQ(folder.ok() ? "" : folder.error(), dir.path().string() + ": not a file");
}

TEST(OpenRoad, ExtensionsAreTheLastComponentsLowerCased) {
    // The part after the last dot counts, even when that dot is the first character of the name.
    // "dir.d\\file" has no extension, so a backslash separates folders just as a slash does and
    // the dot before it belongs to the folder.
    for (auto [name, ext] : {std::pair{".profile", "profile"}, {"archive.tar.gz", "gz"},
                             {"a.b/Report.DOCX", "docx"}, {"dir.d\\file", ""}, {"README", ""}})
        EXPECT_EQ(io::lower_extension(name), ext) << name;
}

// Counts the pictures in the body's own paragraphs; objects of other kinds give a null pointer and
// add nothing.
std::size_t pictures_in(const Document& d) {
    std::size_t n = 0;
    for (const auto& block : d.body)
        if (const auto* p = block->para())
            for (const auto& o : p->objects)
                n += o.as<scribola_doc::InlineObject::Image>() != nullptr;
    return n;
}

// The length is passed because the bytes contain zeros, and a string built from the bare literal
// would stop at the first.
const std::string PNG_1X1(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00"
    "\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda\x63\x64\xf8"
    "\xcf\x50\x0f\x00\x03\x86\x01\x80\x5a\x34\x7d\x6b\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60"
    "\x82",
    70);

// Opened by its extension, an RTF file's pictures are fitted to the text
// width; found by its content under another name, they keep their size.
TEST(OpenRoad, RtfFoundByItsContentKeepsItsPicturesSize) {
    std::string hex;
    // The bytes are taken as unsigned: with a signed char, 0x89 would be negative and index
    // outside the digits. Here it gives '8' from the high half and '9' from the low one.
    for (unsigned char b : PNG_1X1) {
        static const char* digits = "0123456789abcdef";
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    // A page 300 pt wide with 36 pt margins, and a picture 400 pt wide.
    const std::string rtf = "{\\rtf1\\paperw6000\\margl720\\margr720 {\\pict\\pngblip\\picwgoal8000\\pichgoal2000 " +
                            hex + "}}";
    // RTF measures in twentieths of a point: 6000 is 300 pt, 720 is 36 pt and 8000 is 400 pt.
    struct Case {
        const char* name;
        bool fitted;
    } cases[] = {{"wide.rtf", true}, {"wide.docx", false}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto r = io::open_bytes(c.name, rtf);
        ASSERT_TRUE(r.ok()) << r.error();
        const scribola_doc::InlineObject::Image* image = nullptr;
        for (const auto& block : r.value().body)
            if (const auto* p = block->para())
                for (const auto& o : p->objects)
                    if (!image)
                        image = o.as<scribola_doc::InlineObject::Image>();
        ASSERT_NE(image, nullptr);
        // Fitted, the picture takes the text width, 300 - 36 - 36 = 228 pt; otherwise it keeps its
        // 400 pt.
        EXPECT_EQ(image->w, c.fitted ? 228.0f : 400.0f);
    }
}

TEST(OpenRoad, AWebPageShowsThePicturesBesideItAndNoneFromElsewhere) {
    TempDir dir("files-html");
    const std::string& png_1x1 = PNG_1X1;
    const fs::path page = dir.path() / "page";
    fs::create_directories(page / "img");
    test_peer::write_file(page / "img" / "a b.png", png_1x1);
    test_peer::write_file(dir.path() / "outside.png", png_1x1);
    // The link's own name is inside the page's folder, so only resolving it shows that the picture
    // is elsewhere.
    fs::create_symlink(dir.path() / "outside.png", page / "img" / "link.png");
    const std::string outside = (dir.path() / "outside.png").string();

    // The first row needs its query and fragment dropped and %20 decoded to reach "a b.png". The
    // second goes up and down again but stays in the folder, so ".." is refused only where it
    // leads out.
    struct Case {
        std::string reference;
        bool loads;
    } cases[] = {
        {"img/a%20b.png?v=2#top", true},
        {"./img/../img/a b.png", true},
        {"../outside.png", false},
        {outside, false},
        {"file://" + outside, false},
        {"//host/outside.png", false},
        {"data:image/png;base64,AAAA", false},
        {"img/link.png", false}, // a link that leads out of the folder
        {"img/missing.png", false},
        {"", false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // A new loader for each row, so neither the cache nor the budget spent by one row can
        // change the next.
        io::ResourceLoader loader;
        loader.base = fs::canonical(page).string();
        auto got = io::load_html_resource(loader, c.reference);
        EXPECT_EQ(got.has_value(), c.loads);
        if (got) {
            // A load that succeeds must give the bytes of the picture, not just some value.
            EXPECT_EQ(std::string(got.value()->begin(), got.value()->end()), png_1x1);
        }
    }

    test_peer::write_file(page / "index.html",
                          "<html><body><p><img src=\"img/a%20b.png\"><img src=\"../outside.png\">"
                          "</p></body></html>");
    auto doc = io::open_path((page / "index.html").string());
    ASSERT_TRUE(doc.ok()) << doc.error();
    // The page has two pictures and just the one beside it is kept, so opening by path sets the
    // loader's base to the page's own folder.
    EXPECT_EQ(pictures_in(doc.value()), 1u);
}

TEST(OpenRoad, AWebPagesPicturesShareOneBudget) {
    TempDir dir("files-html-budget");
    test_peer::write_file(dir.path() / "p.png", std::string(200, 'p'));
    test_peer::write_file(dir.path() / "big.png", std::string(300, 'b'));
    test_peer::write_file(dir.path() / "small.png", "s");
    io::ResourceLoader loader;
    loader.base = fs::canonical(dir.path()).string();
    // Small limits, so that files of a few hundred bytes reach them.
    loader.per_file_cap = 256;
    loader.budget = 1024;
    // Over the cap: refused, and what was read still counts.
    EXPECT_FALSE(io::load_html_resource(loader, "big.png"));
    // Reading stops one byte past the cap of 256, which is enough to know that the file is too
    // large; those 257 bytes leave 767.
    EXPECT_EQ(loader.budget, 1024u - 257u);
    loader.budget = 1024;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(io::load_html_resource(loader, "p.png")) << i;
    // The file is kept once, yet each of the five uses was charged its 200 bytes: 1024 - 1000 =
    // 24. Repeating one picture can't get round the budget.
    EXPECT_EQ(loader.cache.size(), 1u);
    EXPECT_EQ(loader.budget, 24u);
    // The sixth finds the budget short and spends it, so nothing more loads.
    EXPECT_FALSE(io::load_html_resource(loader, "p.png"));
    // 24 bytes remained and 200 were needed. The rest is set to zero, so even the one-byte file
    // below, which would have fitted into 24, is refused.
    EXPECT_EQ(loader.budget, 0u);
    EXPECT_FALSE(io::load_html_resource(loader, "small.png"));
}

TEST(SaveRoad, WritesTheFormatTheExtensionNamesAndReadsItBack) {
    TempDir dir("files-roundtrip");
    Document d = Document::from_text("Hello file road\nSecond paragraph");
    // The upper-case name shows that the case of an extension doesn't matter when the format is
    // picked.
    for (std::string name : {"report.DOCX", "doc.json", "copy.dotx"}) {
        const std::string path = (dir.path() / name).string();
        ASSERT_TRUE(io::save_path_with(path, d, std::nullopt, {}).ok()) << name;
        auto back = io::open_path(path);
        ASSERT_TRUE(back.ok()) << name << ": " << back.error();
        EXPECT_EQ(back.value().plain_text(scribola_doc::StoryRef::body()),
                  d.plain_text(scribola_doc::StoryRef::body()))
            << name;
    }
    const std::string json = test_peer::read_file(dir.path() / "doc.json");
    // The JSON ends at its closing brace, without a newline after it.
    EXPECT_EQ(json.back(), '}');
    // A Word package is a ZIP archive, which begins with these two letters.
    EXPECT_EQ(test_peer::read_file(dir.path() / "report.DOCX").substr(0, 2), "PK");
    // A name without a dot has an empty extension, so the message shows just the dot.
    for (auto [name, failure] : {std::pair{"notes.doc", "notes.doc: can't save as `.doc`"},
                                 {"noext", "noext: can't save as `.`"}}) {
        const std::string path = (dir.path() / name).string();
        auto r = io::save_path_with(path, d, std::nullopt, {});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), dir.path().string() + "/" + failure);
        // The format is refused before a file is created, so a failed save leaves no empty one
        // behind.
        EXPECT_FALSE(fs::exists(path));
    }
    // A password only touches Word packages.
    EXPECT_TRUE(io::save_bytes_with("x.json", d, std::string("pw"), {}).ok());
}

// A paragraph too long to lay out whole fails a page export with a clear
// error before it is laid out, in the body or in a header; one of a million
// characters and more is laid out and written.
TEST(SaveRoad, APageExportRefusesAParagraphTooLongToLayOut) {
    {
        std::string words;
        // The phrase has 26 characters, so the loop stops after 46154 rounds with 1,200,004 in a
        // single paragraph, well below the limit.
        while (words.size() < 1'200'000)
            words += "a long paragraph of words ";
        auto r = io::save_bytes_with("x.pdf", Document::from_text(words), std::nullopt, {});
        ASSERT_TRUE(r.ok()) << r.error();
        // A page or two without the text would be far smaller, so the size shows that the
        // paragraph was written.
        EXPECT_GT(r.value().size(), std::size_t(100'000));
    }
    // One character more than the 32,000,000 allowed, so the test would notice a limit that is off
    // by one.
    const std::string long_text(32'000'001, 'x');
    Document in_body = Document::from_text("short\n" + long_text);
    Document in_header = Document::from_text("short");
    // The header's text is held as a part outside the body, so a check that walked only the body
    // would miss it.
    ASSERT_TRUE(in_header.try_add_part(scribola_doc::PartKind::Header,
                                       Document::from_text(long_text).body));
    const std::string why = "a paragraph of 32000001 characters is too long to lay out (at most 32000000)";
    for (const Document* d : {&in_body, &in_header})
        for (const char* name : {"x.pdf", "x.png"}) {
            auto r = io::save_bytes_with(name, *d, std::nullopt, {});
            ASSERT_FALSE(r.ok()) << name;
            EXPECT_EQ(r.error(), why) << name;
        }
    // Formats that lay nothing out still save it.
    EXPECT_TRUE(io::save_bytes_with("x.json", in_body, std::nullopt, {}).ok());
}

// Memory that runs out while a document is saved or opened fails the road
// with its error instead of escaping as an exception.
TEST(SaveRoad, MemoryThatRunsOutIsTheRoadsError) {
#if defined(__SANITIZE_ADDRESS__)
    // Its allocator reports memory refused under a lowered address-space
    // limit and ends the child (whose report then waits on its own lock)
    // rather than give way.
    GTEST_SKIP() << "the sanitizers' allocator does not give way under a lowered address-space limit";
#else
    // Built before the fork, so the child already holds the text when it measures its size and
    // only the save has to find new memory.
    const Document big = Document::from_text(std::string(std::size_t{96} << 20, 'x'));
    const int code = in_child([&] {
        long pages = 0, resident = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            // The first number is the whole address space in pages, which is what the limit below
            // counts; the second is read but not used.
            if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
                pages = 0;
            std::fclose(f);
        }
        // The code 2 means the limit could not be set up, apart from 1 for a save that didn't fail
        // as it should.
        if (pages == 0)
            return 2;
        const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
        // Leaves 48 MiB to grow, while the JSON has to hold a text of 96 MiB, so an allocation
        // during the save must fail.
        const rlimit limit{now + (rlim_t{48} << 20), now + (rlim_t{48} << 20)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return 2;
        auto saved = io::save_bytes_with("big.json", big, std::nullopt, {});
        // The full message is compared, so a save that fails for another reason doesn't pass.
        if (saved.ok() || saved.error() != "big.json: the document is too large to save (memory ran out)")
            return 1;
        return 0;
    });
    EXPECT_EQ(code, 0);
#endif
}

TEST(OpenRoad, AnEncryptedPackageOpensByItsContentUnderAnyName) {
    const Document d = Document::from_text("Tajná zpráva");
    // One set of encrypted bytes serves all the names below, so only the name changes from one
    // open to the next.
    auto saved = io::save_bytes_with("locked.docm", d, "tajné heslo", {});
    ASSERT_TRUE(saved.ok()) << saved.error();
    const auto region = scribola_engine::session::Region::from_tag("cs-CZ");
    struct Case {
        // No value means that no password was given, which has an error of its own, different from
        // the one for a wrong password.
        std::optional<std::string_view> password;
        std::string failure; // empty: opens
    };
    // Names of a Word package, of other formats, of no known format and without an extension: the
    // answer must be the same for each.
    for (const char* name : {"locked.docm", "locked.doc", "locked.rtf", "locked.bin", "locked"}) {
        for (const Case& c : {Case{std::nullopt, "this document is protected with a password"},
                              Case{"tajne heslo", "the password is incorrect"}, Case{"tajné heslo", ""}}) {
            auto r = io::open_bytes_in(name, saved.value(), c.password, region);
            if (!c.failure.empty()) {
                EXPECT_EQ(r.ok() ? "opened" : r.error(), c.failure) << name;
                continue;
            }
            ASSERT_TRUE(r.ok()) << name << ": " << r.error();
            // The flag tells the caller that the document came from a protected file; the plain
            // package at the end must leave it unset.
            EXPECT_TRUE(r.value().encrypted) << name;
            EXPECT_EQ(r.value().document.plain_text(scribola_doc::StoryRef::body()), "Tajná zpráva") << name;
        }
    }
    // A password given for a plain package is not used, and the open is not encrypted.
    auto plain = io::save_bytes_with("plain.docx", d, std::nullopt, {});
    ASSERT_TRUE(plain.ok());
    // The same password is passed with a file that isn't encrypted, and the open must succeed all
    // the same.
    auto r = io::open_bytes_in("plain.docx", plain.value(), "tajné heslo", region);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_FALSE(r.value().encrypted);
}

// ---- file utilities ----

TEST(FileUtilities, CappedReadsHeadsAndEmptyFiles) {
    TempDir dir("files-utils");
    const fs::path three = dir.path() / "three.bin";
    test_peer::write_file(three, "abc");
    test_peer::write_file(dir.path() / "empty", "");
    // The file is shorter than the 8 bytes asked for; the head is then the whole file and not an
    // error.
    auto head = io::read_file_head(three.string(), 8);
    ASSERT_TRUE(head.ok());
    EXPECT_EQ(view(head.value()), "abc");
    auto capped = io::read_file_capped(three.string(), 2, "font file");
    // Three bytes are over the cap of two. The message gives the cap in whole megabytes, so a cap
    // this small reads as 0.
    EXPECT_EQ(capped.ok() ? "" : capped.error(), three.string() + ": the font file is larger than 0 MB");
    // 2147483648 is one more than a signed 32-bit number can hold, so the cap has to be carried in
    // a wider type.
    auto big_cap = io::read_file_capped(three.string(), 2147483648ULL, "file");
    EXPECT_TRUE(big_cap.ok());
    auto folder = io::read_file_capped(dir.path().string(), 10, "file");
    EXPECT_EQ(folder.ok() ? "" : folder.error(), dir.path().string() + ": not a file");
    EXPECT_TRUE(io::is_empty_file((dir.path() / "empty").string()));
    EXPECT_FALSE(io::is_empty_file(three.string()));
    // A folder and a missing path also give false, so false doesn't mean that there is a file with
    // content.
    EXPECT_FALSE(io::is_empty_file(dir.path().string()));
    EXPECT_FALSE(io::is_empty_file((dir.path() / "missing").string()));
}

TEST(FileUtilities, ListingsStopAtTheLargestCount) {
    TempDir dir("files-list");
    test_peer::write_file(dir.path() / "a", "1");
    test_peer::write_file(dir.path() / "b", "22");
    fs::create_directories(dir.path() / "c");
    auto two = io::list_dir(dir.path().string(), 2);
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(two.value().entries.size(), 2u);
    // Three entries exist and two were asked for, so the flag says that the listing was cut short.
    EXPECT_TRUE(two.value().more);
    auto all = io::list_dir(dir.path().string(), 3);
    ASSERT_TRUE(all.ok());
    // With exactly as many entries as the limit nothing was left out, so reaching the limit alone
    // must not set the flag.
    EXPECT_FALSE(all.value().more);
    ASSERT_EQ(all.value().entries.size(), 3u);
    // The entries are checked by name because the order in which a folder gives them isn't fixed.
    for (const auto& e : all.value().entries) {
        EXPECT_EQ(e.path, dir.path().string() + "/" + e.name);
        EXPECT_EQ(e.is_dir, e.name == "c");
        // Files report their length in bytes and the folder reports 0, whatever size the file
        // system gives it.
        EXPECT_EQ(e.size, e.name == "b" ? 2u : e.name == "a" ? 1u : 0u);
        EXPECT_TRUE(e.modified.has_value());
    }
}

TEST(FileUtilities, RenamingNeverReplacesAnotherFile) {
    TempDir dir("files-rename");
    const std::string a = (dir.path() / "a.docx").string(), b = (dir.path() / "b.docx").string();
    test_peer::write_file(a, "A");
    test_peer::write_file(b, "B");
    auto refused = io::rename_file(a, b);
    // The plain rename call would replace b without a word, so the existing name has to be
    // refused; both files are then read to show that neither changed.
    EXPECT_EQ(refused.ok() ? "" : refused.error(), std::string("Could not rename document: File exists"));
    EXPECT_EQ(test_peer::read_file(a), "A");
    EXPECT_EQ(test_peer::read_file(b), "B");
    const std::string c = (dir.path() / "c.docx").string();
    ASSERT_TRUE(io::rename_file(a, c).ok());
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(test_peer::read_file(c), "A");
    // Only a change of letter case may meet the name it already has.
    EXPECT_TRUE(io::is_case_only_rename((dir.path() / "Report.docx").string(),
                                        (dir.path() / "report.docx").string()));
    EXPECT_FALSE(io::is_case_only_rename(b, (dir.path() / "c.docx").string()));
    // The second name is "C.docxx", one letter longer, so comparing only as far as the shorter
    // name would wrongly accept it.
    EXPECT_FALSE(io::is_case_only_rename(c, (dir.path() / "C.docx").string() + "x"));
}
