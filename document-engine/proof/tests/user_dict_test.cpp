/*
 * These tests cover the user's own words: adding, ignoring, removing, validating and saving them
 * to a file. The words and PROOF_GENERATION are shared by the whole process, so a word left by one
 * test is still there for later ones in the same run. Saving works both ways: words in memory go
 * to the file, and valid words found in the file join those in memory. Tests that save therefore
 * remove words afterwards, including ones they never added themselves.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "scribola_proof/proof.hpp"
#include "support.hpp"

namespace scribola_proof {
namespace {

namespace fs = std::filesystem;

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The counter is compared with a value taken just before, since other tests move it too. Two adds
// that differ only in case raise it by one, and removing an absent word leaves it alone.
TEST(UserDictionaryTest, AddStoresLowerCaseAndCountsChanges) {
    uint64_t before = PROOF_GENERATION.load();
    add_word("Helloquux");
    add_word("HELLOQUUX");
    EXPECT_EQ(PROOF_GENERATION.load(), before + 1);
    EXPECT_TRUE(contains(user_dictionary(), "helloquux"));
    EXPECT_TRUE(is_user_word("helloquux"));
    EXPECT_FALSE(is_user_word("Helloquux")); // callers lower-case themselves

    before = PROOF_GENERATION.load();
    EXPECT_FALSE(remove_word("neverquux"));
    EXPECT_EQ(PROOF_GENERATION.load(), before);
    EXPECT_TRUE(remove_word("HelloQuux"));
    EXPECT_EQ(PROOF_GENERATION.load(), before + 1);
    EXPECT_FALSE(is_user_word("helloquux"));
}

TEST(UserDictionaryTest, IgnoredWordsAreAcceptedButNotListed) {
    ignore_word("Ignoredquux");
    EXPECT_TRUE(is_user_word("ignoredquux"));
    EXPECT_FALSE(contains(user_dictionary(), "ignoredquux"));
    EXPECT_TRUE(is_correct_in_with("ignoredquux", ProofLang::EnUs, {}));
}

// Both the stored word and the looked-up word are composed: e plus U+0301 matches U+00E9 from
// either side. Lookup does not fold case, though, as the first test shows.
TEST(UserDictionaryTest, StoredFormIsNfc) {
    add_word("Cafe\u0301quux");
    EXPECT_TRUE(is_user_word("caf\u00e9quux"));
    EXPECT_TRUE(is_user_word("cafe\u0301quux"));
}

// Outer blanks are trimmed before the checks, so " \t " counts as empty. The limit is inclusive:
// 64 letters pass and 65 do not. The letters are ASCII, so these rows do not tell bytes from
// characters.
TEST(UserDictionaryTest, CustomWordValidates) {
    std::string w64(64, 'a');
    struct Case {
        std::string in;
        std::optional<std::string> want;
    } cases[] = {
        {"  Word  ", "word"},        {"two words", std::nullopt},
        {w64 + "a", std::nullopt},   {w64, w64},
        {"tab\there", std::nullopt}, {"bad\xEF\xBF\xBDword", std::nullopt},
        {" \t ", std::nullopt},      {"", std::nullopt},
        {"ctl\x01", std::nullopt},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(custom_word(c.in), c.want) << c.in;
    }
}

TEST(UserDictionaryTest, SaveMergesTheFileAndDropsRemovedWords) {
    TempDir dir;
    fs::path file = dir.path() / "words.txt";
    // One line ends in CRLF, one is not valid UTF-8 and one holds a space; only the first two
    // lines are words to keep.
    write_file(file, "betaquux\r\ngammaquux\n\xff\xfe bad\nnot valid\n");
    add_word("alphaquux");
    ASSERT_TRUE(save_user_dictionary(file, {}));
    std::string saved = read_file(file);
    size_t a = saved.find("alphaquux\n"), b = saved.find("betaquux\n"),
           g = saved.find("gammaquux\n");
    // npos is the largest size_t, so a missing alphaquux or betaquux already breaks the order;
    // only the last position needs its own test.
    EXPECT_TRUE(a < b && b < g && g != std::string::npos) << saved;
    EXPECT_EQ(saved.find("bad"), std::string::npos);
    EXPECT_EQ(saved.find("valid"), std::string::npos);
    EXPECT_TRUE(is_user_word("betaquux"));

    // The file still lists betaquux, so the merge would bring it back unless the removed words are
    // passed in. They match in any letter case.
    ASSERT_TRUE(save_user_dictionary(file, {"BetaQuux"}));
    saved = read_file(file);
    EXPECT_EQ(saved.find("betaquux"), std::string::npos);
    EXPECT_NE(saved.find("alphaquux\n"), std::string::npos);
    EXPECT_NE(saved.find("gammaquux\n"), std::string::npos);
    EXPECT_FALSE(is_user_word("betaquux"));

    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // the user's words are private
    // A leftover temporary file with another extension would show up here.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().extension(), ".txt");
    remove_word("alphaquux");
    remove_word("gammaquux");
}

TEST(UserDictionaryTest, SaveCreatesMissingFoldersAndReportsFailures) {
    TempDir dir;
    fs::path file = dir.path() / "a" / "b" / "words.txt";
    ASSERT_TRUE(save_user_dictionary(file, {}));
    EXPECT_TRUE(fs::exists(file));

    write_file(dir.path() / "plain", "x");
    // The parent is a plain file, so no folder can be made there and the system's error comes back
    // to the caller.
    auto failed = save_user_dictionary(dir.path() / "plain" / "words.txt", {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), std::errc::not_a_directory);

    // A rename onto a folder fails and leaves no temporary file behind.
    fs::create_directory(dir.path() / "taken");
    write_file(dir.path() / "taken" / "inside", "x");
    EXPECT_FALSE(save_user_dictionary(dir.path() / "taken", {}));
    EXPECT_EQ(test_peer::names_in(dir.path()), (std::vector<std::string>{"a", "plain", "taken"}));
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / "a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a folder made for the words is private";
}

TEST(UserDictionaryTest, SaveToAFolderMergesItsDefaultFile) {
    TempDir dir;
    fs::path file = dir.path() / "custom-dictionary.txt";
    write_file(file, "betaquux\n"); // saved there by another process
    add_word("alphaquux");
    ASSERT_TRUE(save_user_dictionary(dir.path() / "", {}));
    std::string saved = read_file(file);
    EXPECT_NE(saved.find("alphaquux\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("betaquux\n"), std::string::npos) << saved;
    remove_word("alphaquux");
    remove_word("betaquux");
}

// The save replaces the link itself with a regular file, so the link's target keeps its content.
TEST(UserDictionaryTest, SaveDoesNotWriteThroughALink) {
    TempDir dir;
    fs::path target = dir.path() / "victim";
    write_file(target, "keep");
    fs::path file = dir.path() / "words.txt";
    fs::create_symlink(target, file);
    ASSERT_TRUE(save_user_dictionary(file, {}));
    EXPECT_EQ(read_file(target), "keep");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    // Removing an absent word just returns false, so this line holds whether or not the merge took
    // "keep" in through the link.
    remove_word("keep");
}

} // namespace
} // namespace scribola_proof
