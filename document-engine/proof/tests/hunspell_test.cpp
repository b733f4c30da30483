/*
 * Exercises how a Hunspell dictionary gets from disk to a usable word list: folders are ranked, an
 * .aff/.dic pair is found by tag, the bytes are read under a size limit and decoded, and the affix
 * text is parsed. Most tests build their pairs in temporary folders, while the last one uses
 * whatever the machine has installed. The chosen folder, the environment, the log sink and the
 * list of load errors outlive a single call, so a test that changes one of them puts it back
 * before it ends.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "scribola_proof/hunspell.hpp"
#include "scribola_proof/languages.hpp"
#include "scribola_proof/log.hpp"
#include "support.hpp"

namespace scribola_proof::hunspell {
namespace {

namespace fs = std::filesystem;

// Writes both halves of a pair, because a lone .aff is not a match for find(). The default empty
// texts are enough where only the paths matter.
void install(const fs::path& dir, const std::string& tag, const std::string& aff = "",
             const std::string& dic = "") {
    fs::create_directories(dir);
    write_file(dir / (tag + ".aff"), aff);
    write_file(dir / (tag + ".dic"), dic);
}

// The explicitly set folder comes first, then the environment variable, then the XDG data folder.
// The names passed in come last, in the order given.
TEST(HunspellFilesTest, SearchOrder) {
    TempDir user, env_dir;
    test_peer::EnvGuard env{{"SCRIBOLA_DICTIONARIES", env_dir.path().c_str()}};
    test_peer::EnvGuard xdg{{"XDG_DATA_HOME", "/xdg-data"}};
    set_dictionary_dir(user.path());
    auto dirs = search_dirs({"dict-es", "dict-es-ES"});
    set_dictionary_dir(std::nullopt);
    // This has to be an ASSERT: the lines below index from both ends and would read past a shorter
    // vector.
    ASSERT_GE(dirs.size(), 5u);
    EXPECT_EQ(dirs[0], user.path());
    EXPECT_EQ(dirs[1], env_dir.path());
    EXPECT_EQ(dirs[2], fs::path("/xdg-data/hunspell"));
    EXPECT_NE(std::find(dirs.begin(), dirs.end(), fs::path("/usr/share/hunspell")), dirs.end());
    EXPECT_EQ(dirs[dirs.size() - 2].filename(), "dict-es");
    EXPECT_EQ(dirs.back().filename(), "dict-es-ES");

    // An empty variable adds no folder, just as an unset one does. With all three user sources
    // gone, the system folders move to the front.
    test_peer::EnvGuard empty{{"SCRIBOLA_DICTIONARIES", ""}};
    test_peer::EnvGuard no_xdg{{"XDG_DATA_HOME", std::nullopt}};
    test_peer::EnvGuard no_home{{"HOME", std::nullopt}};
    auto fewer = search_dirs({});
    EXPECT_EQ(fewer.front(), fs::path("/usr/local/share/hunspell"));
}

// The tag zz_BR is asked for before zz_PT, yet zz_PT wins because it lies in the higher-ranked
// user folder. Every tag is tried in one folder before the next folder is opened.
TEST(HunspellFilesTest, FolderOrderOutranksTagOrder) {
    TempDir user, env_dir;
    test_peer::EnvGuard env{{"SCRIBOLA_DICTIONARIES", env_dir.path().c_str()}};
    install(user.path(), "zz_PT");
    install(env_dir.path(), "zz_BR");
    install(env_dir.path(), "zz_PT");
    write_file(user.path() / "zz_XX.aff", ""); // no .dic: no match
    set_dictionary_dir(user.path());
    auto found = find({"zz_XX", "zz_BR", "zz_PT"});
    set_dictionary_dir(std::nullopt);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->second, user.path() / "zz_PT.dic");
    // With the user folder reset, both tags are found in the same folder, so now the order of the
    // tags decides.
    EXPECT_EQ(find({"zz_BR", "zz_PT"})->second, env_dir.path() / "zz_BR.dic");
    EXPECT_FALSE(find({}));
    EXPECT_FALSE(find({"zz_XX"}));
}

TEST(HunspellFilesTest, DecodeByTheSetLine) {
    // The byte order mark in front of SET must not hide the line. Both texts are converted with
    // the encoding named in the .aff, so the single byte E9 in the .dic becomes é.
    auto d = decode("\xEF\xBB\xBFSET ISO8859-1\nTRY \xE9\n", "caf\xE9\n");
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(d->second, "caf\u00e9\n");
    EXPECT_EQ(decode("SET utf-8\n", "caf\u00e9")->second, "caf\u00e9");
    EXPECT_EQ(decode("SET KOI8-R\n", "\xC1")->second, "\u0430");
    // Byte 98 has no character in CP1251 and turns into a replacement character instead of failing
    // the whole file.
    EXPECT_EQ(decode("SET CP1251\n", "\x98\xE0")->second, "\uFFFD\u0430");
    EXPECT_EQ(decode("SET ISO8859-2\n", "\xB9\x85")->second, "\u0161\u0085");
    EXPECT_EQ(decode("SET ISO8859-15\n", "").error(), "unsupported encoding ISO8859-15");
    EXPECT_EQ(decode("SET \n", "").error(), "unsupported encoding ");
    // The name is read as UTF-8: bytes that are none, and a character cut at
    // the end of the searched 8 KiB, come out as replacement characters.
    EXPECT_EQ(decode("SET \xFF\xFE\n", "").error(), "unsupported encoding \uFFFD\uFFFD");
    // 8185 filler bytes, the newline and "SET X" make 8191, so the first byte of é is the last one
    // inside the 8192 searched and its second byte falls outside.
    EXPECT_EQ(decode(std::string(8185, '#') + "\nSET X\u00e9\n", "").error(),
              "unsupported encoding X\uFFFD");
    // Lower-case "set" is not taken as the directive, so UTF-8 is assumed and E9 is refused. The
    // rfind(..., 0) == 0 form tests for a prefix, leaving the rest of the message open.
    EXPECT_EQ(decode("set ISO8859-1\n", "\xE9").error().rfind(".dic: not UTF-8: ", 0), 0u);
    EXPECT_EQ(decode("\xFF", "").error().rfind(".aff: not UTF-8: ", 0), 0u);
    std::string late = std::string(8200, '#') + "\nSET ISO8859-1\n";
    EXPECT_FALSE(decode(late, "\xE9")); // the SET line is too far in: UTF-8 is assumed
}

// The limit is 64 MiB, or 67108864 bytes. One byte more is refused, and the message gives the
// actual size.
TEST(HunspellFilesTest, ReadLimitedRefusesHugeFiles) {
    TempDir dir;
    fs::path big = dir.path() / "big.dic";
    write_file(big, "");
    fs::resize_file(big, kMaxFileBytes + 1); // sparse: nothing is written
    auto r = read_limited(big);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), big.string() + ": too large (67108865 bytes)");
    auto missing = read_limited(dir.path() / "none.dic");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().rfind((dir.path() / "none.dic").string() + ": ", 0), 0u);
}

// Follows one language through a failed load, a repaired file and a reset, checking the handle,
// the error list and the log at each stage.
TEST(HunspellFilesTest, LoadErrorsAreRecordedAndCleared) {
    TempDir user;
    install(user.path(), "it_IT", "FLAG num\n", "1\nparola\n");
    std::vector<std::string> messages;
    log::set_sink([&](log::Level level, std::string_view target, std::string_view message) {
        if (level == log::Level::Warning)
            messages.push_back(std::string(target) + " " + std::string(message));
    });
    set_dictionary_dir(user.path());
    // Needed after the folder changes, since dictionary() goes on returning the cached handle
    // until a reload.
    it::reload_dictionary();
    DictHandle broken = it::dictionary();
    // A failed load still yields a handle that can be dereferenced; it simply holds no stems.
    EXPECT_EQ(broken->stem_count(), 0u);
    auto errors = load_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              (LoadError{"it_IT", (user.path() / "it_IT.dic").string(),
                         "line 1: FLAG num is not supported (one-character and two-character "
                         "flags only)"}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "scribola_proof::it Italian spelling: line 1: FLAG num is not "
                           "supported (one-character and two-character flags only)");
    EXPECT_EQ(it::dictionary(), broken); // cached until a reload

    // The suffix rule strips nothing and adds "e", so parol/S accepts "parole". The extra "other"
    // record shows that a successful reload removes only its own language's error.
    install(user.path(), "it_IT", "SFX S Y 1\nSFX S 0 e .\n", "1\nparol/S\n");
    (void)note_load_result("other", "/x.dic", core_base::err(std::string("kept")));
    it::reload_dictionary();
    DictHandle fixed = it::dictionary();
    EXPECT_TRUE(fixed->check("parole", 0));
    EXPECT_EQ(broken->stem_count(), 0u); // an old handle stays usable
    ASSERT_EQ(load_errors().size(), 1u);
    EXPECT_EQ(load_errors()[0].language, "other");

    // Changing the folder empties the whole error list, including the "other" record that survived
    // the reload.
    set_dictionary_dir(std::nullopt);
    EXPECT_TRUE(load_errors().empty());
    // Drops the dictionary read from the temporary folder, so later callers do not get it from the
    // cache.
    it::reload_dictionary();
    // The sink holds a reference to the local messages vector and must be gone before that goes
    // out of scope.
    log::set_sink(nullptr);
}

// Every Debian dictionary of a supported language either loads or is refused
// for a directive outside the subset the affix reader takes.
TEST(HunspellFilesTest, InstalledDictionariesLoadOrNameTheRefusedDirective) {
    struct Case {
        const char* tag;
        const char* refusal; // nullptr: loads
    } cases[] = {
        {"cs_CZ", nullptr},
        {"es_ES", nullptr},
        {"it_IT", nullptr},
        {"pl_PL", nullptr},
        {"pt_BR", nullptr},
        {"ru_RU", nullptr},
        {"hr_HR", nullptr},
        {"id_ID", nullptr},
        {"en_US", "COMPOUNDMIN is not supported"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // A dictionary that is not installed is skipped, so what this test covers depends on the
        // machine.
        auto pair = find({c.tag});
        if (!pair)
            continue;
        std::string aff_bytes = read_limited(pair->first).value();
        std::string dic_bytes = c.refusal ? std::string() : std::string("1\nx\n");
        auto texts = decode(aff_bytes, dic_bytes);
        ASSERT_TRUE(texts) << c.tag;
        auto d = AffixDict::from_hunspell(texts->first, texts->second, {});
        if (c.refusal) {
            ASSERT_FALSE(d) << c.tag;
            EXPECT_NE(d.error().find(c.refusal), std::string::npos) << c.tag << ": " << d.error();
        } else {
            EXPECT_TRUE(d) << c.tag << ": " << d.error();
        }
    }
}

} // namespace
} // namespace scribola_proof::hunspell
