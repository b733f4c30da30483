// The session host as a process: killed in the middle of a save and past an
// edit, with the recovery worker bringing the edit back in the next host.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "font_support.hpp"
#include "jsonkit/read.hpp"
#include "test_peer/support.hpp"

namespace {

namespace fs = std::filesystem;
using test_peer::TempDir;

// A running scribola-test-host with its stdin and stdout.
class Host {
public:
    // Starts the program named by SCRIBOLA_TEST_HOST with `args`, its stdin and stdout on two
    // pipes. Without the variable, or when a pipe can't be made, pid_ stays -1, so started() is
    // false and a test can skip.
    explicit Host(std::vector<std::string> args) {
        const char* exe = std::getenv("SCRIBOLA_TEST_HOST");
        if (!exe)
            return;
        int in[2], out[2];
        // Close-on-exec keeps the raw pipe ends out of the started program; dup2 clears the flag
        // on its copies 0 and 1, which stay open. A second host therefore doesn't inherit the
        // first one's ends and hold them open.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            std::vector<char*> argv{const_cast<char*>(exe)};
            for (auto& a : args)
                argv.push_back(a.data());
            // execv wants a null pointer after the last argument. The pointers lead into `args`,
            // which lives until the exec replaces the process.
            argv.push_back(nullptr);
            ::execv(exe, argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // The parent has closed its copies of the child's ends, so the death of the host shows as
        // end of file on from_ and line() returns at once instead of waiting out its timeout.
        to_ = in[1];
        from_ = out[0];
    }
    // Kills and reaps a host that is still running, so a test that returns early leaves no process
    // behind. After kill() pid_ is -1 and that step is skipped.
    ~Host() {
        if (to_ >= 0)
            ::close(to_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (from_ >= 0)
            ::close(from_);
    }
    bool started() const { return pid_ > 0; }

    // Returns nothing because a fatal gtest assertion needs a void function. It reads no answer,
    // which lets a test kill the host while the request is still being worked on.
    void send(const std::string& line) {
        const std::string l = line + "\n";
        ASSERT_EQ(::write(to_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
    }
    // The next answer line (empty after 60 s).
    std::string line() {
        for (;;) {
            // Bytes past the newline stay in pending_ for the next call: after a read of "ab\ncd"
            // this gives "ab" and keeps "cd" until the rest of that line arrives.
            if (auto nl = pending_.find('\n'); nl != std::string::npos) {
                std::string out = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                return out;
            }
            pollfd p{from_, POLLIN, 0};
            // The 60 seconds apply to each wait for more bytes, not to the whole line.
            if (::poll(&p, 1, 60000) <= 0)
                return {};
            char buf[4096];
            const ssize_t n = ::read(from_, buf, sizeof buf);
            // End of file means the host has gone. An unfinished line is dropped and the caller
            // gets an empty string, the same as after a timeout.
            if (n <= 0)
                return {};
            pending_.append(buf, static_cast<std::size_t>(n));
        }
    }
    // Pairs a request with the next unread line, so an earlier answer left unread would be taken
    // for this one.
    std::string ask(const std::string& l) {
        send(l);
        return line();
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // The host is reaped by now, so nothing it does can change the files a test looks at next.
        // Clearing pid_ keeps the destructor from signalling a number the system may have given to
        // another process.
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string pending_;
};

// The file is `size` bytes of one character, which it gives (0 when not).
char whole_of_one(const fs::path& p, std::uintmax_t size) {
    std::error_code ec;
    // The error_code form doesn't throw: for a missing file it returns the largest uintmax_t,
    // which differs from `size`, so the answer is 0.
    if (fs::file_size(p, ec) != size)
        return 0;
    const std::string bytes = test_peer::read_file(p);
    // The empty test comes first because bytes[0] is read next. A file such as "aaab" has a byte
    // that differs from its first and gives 0.
    if (bytes.empty() || bytes.find_first_not_of(bytes[0]) != std::string::npos)
        return 0;
    return bytes[0];
}

} // namespace

TEST(SessionHost, AKillDuringASaveLeavesTheOldFileOrTheNewOneWhole) {
    TempDir dir("files-kill");
    // Started only to learn whether the host program is available; the saves below each use a host
    // of their own.
    Host probe({});
    if (!probe.started())
        GTEST_SKIP() << "SCRIBOLA_TEST_HOST is not set";
    const fs::path target = dir.path() / "big.json";
    // 200 MiB, large enough that writing takes time and a delay can land inside the save.
    constexpr std::uintmax_t SIZE = 200ull << 20;
    {
        Host first({});
        ASSERT_EQ(first.ask(":write " + target.string() + " " + std::to_string(SIZE) + " a"), "written");
    }
    char expected_old = 'a';
    for (int delay_ms : {0, 30, 120, 400, 1500}) {
        Host h({});
        // The letter changes with each save, so the content tells which version is on disk: with
        // 'a' saved before, 'a' means the kill came before the replacement and 'b' means after it.
        const char next = expected_old == 'a' ? 'b' : 'a';
        h.send(":write " + target.string() + " " + std::to_string(SIZE) + " " + next);
        // Killed at a point of the save the delay picks, whatever it does then.
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        h.kill();
        // A mixed, short or missing file gives 0, which matches neither letter and fails the check
        // below.
        const char found = whole_of_one(target, SIZE);
        EXPECT_TRUE(found == expected_old || found == next) << "after " << delay_ms << " ms";
        // Either outcome is allowed, so the next round starts from what is really there. After a 0
        // the old letter is kept and the loop can go on.
        expected_old = found ? found : expected_old;
        // A killed save may leave its temporary file; the next save makes its own.
        for (const auto& n : test_peer::names_in(dir.path()))
            if (n.rfind(".scribola-save-", 0) == 0)
                fs::remove(dir.path() / n);
    }
}

TEST(SessionHost, ANewHostRestoresTheEditOfAKilledOne) {
    TempDir dir("files-restore");
    const std::string store = (dir.path() / "store").string();
    {
        Host h({"--store", store, "--copy-after-ms", "100"});
        if (!h.started())
            GTEST_SKIP() << "SCRIBOLA_TEST_HOST is not set";
        h.ask(R"(text.insert {"text": "Words typed before the crash"})");
        // The copy is made after a delay, so the kill has to wait for it; without this step there
        // might be nothing to restore.
        ASSERT_EQ(h.ask(":wait-copy"), "copied");
        h.kill();
    }
    Host next({"--store", store});
    // The new host's first reply lists the documents found in the store, before any request is
    // sent to it.
    auto listed = jsonkit::parse(next.ask(":wait-reply"));
    ASSERT_TRUE(listed.ok());
    const auto* docs = listed.value().get("documents")->as_array();
    ASSERT_EQ(docs->size(), 1u);
    // The id from the listing is what both file.recover requests below use to name the document.
    const std::string id = *(*docs)[0].get("id")->as_string();
    EXPECT_EQ(*(*docs)[0].get("name")->as_string(), "Document1");

    next.ask(R"(file.recover {"restore": ")" + id + "\"}");
    next.ask(":wait-reply");
    // The answer is a JSON string, so the quotation marks are part of the expected text.
    EXPECT_EQ(next.ask(":text"), R"("Words typed before the crash")");

    next.ask(R"(file.recover {"discard": ")" + id + "\"}");
    auto after = jsonkit::parse(next.ask(":wait-reply"));
    ASSERT_TRUE(after.ok());
    EXPECT_TRUE(after.value().get("documents")->as_array()->empty());
    // Restoring left the document listed; discarding must empty both the list and the folder.
    EXPECT_TRUE(test_peer::names_in(store).empty());
}

TEST(SessionHost, AutomationRequestsStayInsideTheirRoots) {
    TempDir dir("files-auto");
    const fs::path inside = dir.path() / "work";
    fs::create_directories(inside);
    // The refusals quote the root, so the test uses its resolved form, which holds even where the
    // temporary folder is reached through a link.
    const std::string root = fs::canonical(inside).string();
    Host h({"--read-root", root, "--write-root", root});
    if (!h.started())
        GTEST_SKIP() << "SCRIBOLA_TEST_HOST is not set";
    EXPECT_EQ(h.ask(R"(file.saveAs {"path": ")" + root + R"(/ok.json"})").substr(0, 14), R"({"saved":true,)");
    // Beside the "work" folder: still in the test's own folder but outside the granted root.
    const std::string outside = dir.path().string() + "/escape.json";
    EXPECT_EQ(h.ask(R"(file.saveAs {"path": ")" + outside + "\"}"),
              "error: automation path rejected: outside the write root " + root + ": " + outside);
    EXPECT_EQ(h.ask(R"(file.open {"path": "/etc/hostname"})"),
              "error: automation path rejected: outside the read root " + root + ": /etc/hostname");
    EXPECT_FALSE(fs::exists(outside));
}

TEST(SessionHost, APasswordDocumentOpensOnlyWithItAndLeavesNoCopy) {
    TempDir dir("files-host-password");
    const std::string store = (dir.path() / "store").string();
    const std::string file = (dir.path() / "locked.docx").string();
    {
        Host h({"--store", store, "--copy-after-ms", "100"});
        if (!h.started())
            GTEST_SKIP() << "SCRIBOLA_TEST_HOST is not set";
        h.ask(R"(text.insert {"text": "Tajná zpráva"})");
        EXPECT_EQ(h.ask(R"(file.saveAs {"path": ")" + file + R"(", "password": "heslo-v-hostu"})"),
                  R"({"saved":true,"path":")" + file + R"(","encrypted":true})");
    }
    // `args` is pasted after the closing quote of the path, so it is either empty or starts with a
    // comma and adds a password member.
    struct Case {
        std::string args, answer;
    };
    Host h({"--store", store, "--copy-after-ms", "100"});
    // The two refusals come first and the right password last, which leaves the document open for
    // the insert below. "Tajná zpráva" is one paragraph of two words, as the last answer says.
    for (const Case& c : {Case{"", "error: this document is protected with a password"},
                          Case{R"(, "password": "heslo-v-hostu?")", "error: the password is incorrect"},
                          Case{R"(, "password": "heslo-v-hostu")",
                               R"({"path":")" + file + R"(","paragraphs":1,"words":2,"encrypted":true})"}})
        EXPECT_EQ(h.ask(R"(file.open {"path": ")" + file + "\"" + c.args + "}"), c.answer) << c.args;
    h.ask(R"(text.insert {"text": "Jen v paměti. "})");
    // The new text stands in front, so the insert went to the start of the opened document.
    EXPECT_EQ(h.ask(":text"), R"("Jen v paměti. Tajná zpráva")");
    // Well past the copy delay (the span over which no copy may be made): a
    // document with a password never goes to the store.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    h.kill();
    // Searches for a word typed only into this second host, after the protected file was opened.
    for (const auto& n : test_peer::names_in(store))
        EXPECT_EQ(test_peer::read_file(fs::path(store) / n).find("paměti"), std::string::npos) << n;
    EXPECT_EQ(test_peer::read_file(file).find("heslo-v-hostu"), std::string::npos);
}

TEST(SessionHost, PersonalTemplatesComeFromTheAppsOwnFolder) {
    TempDir dir("files-host-templates");
    const std::string own = (dir.path() / "Templates").string();
    fs::create_directories(own);
    // The file is empty, so the label "Invoice" can only come from its name without the extension.
    test_peer::write_file(fs::path(own) / "Invoice.dotx", "");
    Host h({"--templates", own});
    if (!h.started())
        GTEST_SKIP() << "SCRIBOLA_TEST_HOST is not set";
    const std::string listed = h.ask("file.listTemplates {}");
    EXPECT_NE(listed.find(R"("label":"Invoice")"), std::string::npos) << listed;
}

TEST(SessionHost, AddedFontsStayInTheFolderTheHostNames) {
    TempDir dir("fonts-kept");
    const std::string folder = (dir.path() / "fonts").string();
    const fs::path font = font_support::make_font(dir.path(), "Host Kept Face");
    {
        Host h({"--fonts", folder});
        ASSERT_TRUE(h.started());
        const std::string added = h.ask("font.add {\"path\": \"" + font.string() + "\"}");
        // The answer gives the path of the copy in `folder`, not the path that was passed in.
        EXPECT_NE(added.find(R"("path":")" + folder + "/Host Kept Face.ttf\""), std::string::npos) << added;
    }
    // A second process shares no memory with the first, so the font it lists must have been found
    // on disk.
    Host next({"--fonts", folder});
    const std::string listed = next.ask("font.list {}");
    EXPECT_NE(listed.find(R"({"file":"Host Kept Face.ttf","families":["Host Kept Face"])"), std::string::npos)
        << listed;
    EXPECT_NE(listed.find(R"("folder":")" + folder + "\""), std::string::npos) << listed;
    EXPECT_EQ(next.ask(R"(font.remove {"family": "Host Kept Face"})").substr(0, 12), R"({"removed":[)");
    // Removing the family must delete the file as well as the list entry.
    EXPECT_TRUE(test_peer::names_in(folder).empty());
}
