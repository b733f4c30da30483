// Temporary folders of tests: each goes when its owners are done with it, or
// at the end of the program that made it, so that runs leave nothing behind.
#include <gtest/gtest.h>

#include "test_peer/server.hpp"
#include "test_peer/support.hpp"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test_peer::TestCa;

namespace {

TEST(TestCaFile, LivesInTheTemporaryFolderUntilTheLastCopyGoes) {
    test_peer::TempDir tmp("ca-home");
    test_peer::EnvGuard env{{"TMPDIR", tmp.path().string()}};
    std::optional<TestCa> first = TestCa::make();
    const fs::path file = first->cert_file;
    EXPECT_EQ(file.parent_path().parent_path(), tmp.path());
    EXPECT_EQ(test_peer::read_file(file), first->cert_pem);
    std::optional<TestCa> second = *first;
    first.reset();
    EXPECT_TRUE(fs::exists(file));
    second.reset();
    EXPECT_EQ(test_peer::names_in(tmp.path()), std::vector<std::string>{});
}

// What a process keeps for its life, what is on its stack when it ends
// through exit(), and a folder put back after its end, goes at its normal
// end; a forked child leaves its parent's folders alone.
TEST(TempDirDeathTest, GoAtTheEndOfTheProcessThatMadeThem) {
    test_peer::TempDir tmp("run-folders");
    test_peer::EnvGuard env{{"TMPDIR", tmp.path().string()}};
    // Kept for the program's life as the suites keep theirs: reachable from a
    // static, so the leak checker of the sanitizer builds does not count it.
    static const TestCa* const parents_ca = new TestCa(TestCa::make());
    const fs::path parents_dir = test_peer::run_temp_dir("parents");
    const fs::path record = tmp.path() / "made-by-child";
    EXPECT_EXIT(
        {
            static const TestCa* const kept = new TestCa(TestCa::make());
            const test_peer::TempDir on_stack("on-stack");
            fs::path put_back;
            {
                const test_peer::TempDir gone("gone");
                put_back = gone.path();
            }
            fs::create_directories(put_back / "late");
            test_peer::write_file(record, kept->cert_file + "\n" + test_peer::run_temp_dir("childs").string() +
                                              "\n" + on_stack.path().string() + "\n" + put_back.string());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::istringstream made(test_peer::read_file(record));
    std::vector<std::string> childs;
    for (std::string line; std::getline(made, line);)
        childs.push_back(line);
    ASSERT_EQ(childs.size(), 4u);
    for (const std::string& path : childs)
        EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::exists(parents_ca->cert_file));
    EXPECT_TRUE(fs::exists(parents_dir));
}

} // namespace

// Every test runs with a stand-in for the desktop's opener first on its
// PATH, which answers as a machine that keeps no program for the file's kind;
// and the recorder a test puts first writes each argument on a line.
TEST(DesktopOpener, IsAStandInThatOpensNothing) {
    const char* tmp = std::getenv("TMPDIR");
    if (!tmp || std::filesystem::path(tmp).filename().string().rfind("sevo-tmp-", 0) != 0)
        GTEST_SKIP() << "not run through scripts/in-own-tmp";
    EXPECT_EQ(std::system("xdg-open /nonexistent/file.txt 2>/dev/null"), 3 << 8);

    test_peer::TempDir dir("opener");
    test_peer::write_recorder(dir.path() / "xdg-open", dir.path() / "opened");
    const std::string call = "'" + (dir.path() / "xdg-open").string() + "' 'one two' three";
    EXPECT_EQ(std::system(call.c_str()), 0);
    EXPECT_EQ(test_peer::read_file(dir.path() / "opened"), "one two\nthree\n");
}
