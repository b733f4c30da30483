/*
 * Checks that a dictionary read from its binary cache file behaves like one built from the text
 * files, and that an unusable cache file is refused and replaced. hunspell::build reads the text,
 * while hunspell::load goes through the cache; to_binary, store and open are also called directly
 * to plant files or see why one is refused. A SourceStamp ties a cache file to its source files.
 * The cache folder is one setting for the whole process, pointed at a temporary folder before the
 * tests run, so a test that changes it has to put it back.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "scribola_proof/dict_cache.hpp"
#include "scribola_proof/hunspell.hpp"
#include "scribola_proof/log.hpp"
#include "support.hpp"

namespace scribola_proof::dict_cache {
namespace {

namespace fs = std::filesystem;

// Every test of this binary that loads a dictionary writes its cache files
// into a folder of its own, not into the user's.
fs::path& private_folder() {
    // Held in a function so that it is constructed at first use; it stays empty until SetUp fills
    // it. The folder test reads it to restore the setting.
    static fs::path p;
    return p;
}
class PrivateCacheFolder : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = std::make_unique<TempDir>("sevo-dict-cache");
        private_folder() = dir_->path() / "cache";
        set_folder(private_folder());
    }
    void TearDown() override {
        // The setting is dropped before the folder is deleted, so it does not keep naming a folder
        // that is gone.
        set_folder(std::nullopt);
        dir_.reset();
    }

private:
    std::unique_ptr<TempDir> dir_;
};
// Runs during static initialization, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object, which is why nothing here deletes it.
[[maybe_unused]] const auto* const kPrivateCache =
    ::testing::AddGlobalTestEnvironment(new PrivateCacheFolder);

// A binary form copied to 16-byte aligned memory that the dictionary keeps.
core_base::Result<AffixDict, std::string> read_back(std::string_view bytes,
                                                    const SourceStamp& stamp) {
    // A std::string gives no such alignment, so the storage is a vector of FlagMask. The division
    // rounds down and the 1 makes up for it: 100 bytes give 7 elements, at least 112 bytes
    // provided a FlagMask takes 16 or more.
    auto buffer = std::make_shared<std::vector<affix::FlagMask>>(bytes.size() / 16 + 1);
    std::memcpy(buffer->data(), bytes.data(), bytes.size());
    // The view gives the exact byte count, not the rounded-up buffer size, so truncation is still
    // noticed. The buffer is passed along because it would otherwise be freed when this function
    // returns.
    return from_binary(
        std::string_view(reinterpret_cast<const char*>(buffer->data()), bytes.size()), buffer,
        stamp);
}

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    // Keeps the permission bits and drops the file type, so the result compares directly with
    // values such as 0600.
    return st.st_mode & 0777;
}

// Everything a check, a suggestion or a stem listing reads.
void expect_same(const AffixDict& a, const AffixDict& b) {
    EXPECT_TRUE(a.stems == b.stems);
    EXPECT_TRUE(a.stem_starts == b.stem_starts);
    EXPECT_TRUE(a.stem_sets == b.stem_sets);
    EXPECT_TRUE(a.flag_sets == b.flag_sets);
    EXPECT_TRUE(a.slots == b.slots);
    EXPECT_TRUE(a.filter == b.filter);
    EXPECT_TRUE(a.beginnings == b.beginnings);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.ending_of_node, b.ending_of_node);
    EXPECT_EQ(a.ending_reach, b.ending_reach);
    EXPECT_EQ(a.ending_edges, b.ending_edges);
    // The groups are compared by number only, the tables around them by content.
    EXPECT_EQ(a.ending_groups.size(), b.ending_groups.size());
    EXPECT_EQ(a.flag_partners, b.flag_partners);
    EXPECT_TRUE(a.forbidden == b.forbidden && a.nosuggest == b.nosuggest);
    EXPECT_TRUE(a.needaffix == b.needaffix && a.circumfix == b.circumfix &&
                a.keepcase == b.keepcase && a.onlyincompound == b.onlyincompound);
    EXPECT_EQ(a.fullstrip, b.fullstrip);
    EXPECT_EQ(a.iconv, b.iconv);
    EXPECT_TRUE(a.suffix_continuations == b.suffix_continuations);
    EXPECT_EQ(a.max_suffix_len, b.max_suffix_len);
    EXPECT_EQ(a.try_chars, b.try_chars);
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.map, b.map);
    EXPECT_EQ(a.rep, b.rep);
    // Fatal, because the loop below indexes b.suffixes by the size of a.suffixes. It ends this
    // helper only; the calling test goes on.
    ASSERT_EQ(a.prefixes.size(), b.prefixes.size());
    ASSERT_EQ(a.suffixes.size(), b.suffixes.size());
    for (size_t i = 0; i < a.suffixes.size(); ++i) {
        const affix::Affix &x = a.suffixes[i], &y = b.suffixes[i];
        EXPECT_TRUE(x.strip == y.strip && x.add == y.add && x.cond == y.cond &&
                    x.flag_mask == y.flag_mask && x.continuation_mask == y.continuation_mask && x.cross_product == y.cross_product &&
                    x.binds == y.binds)
            << i;
    }
}

// The two dictionaries are compared with each other and not with fixed answers, since the word
// lists differ between systems. The words mix correct forms, misspellings, missing accents and
// capitals to reach different paths through the lookup.
TEST(DictCacheTest, InstalledDictionariesAnswerAlikeFromTheCache) {
    struct Language {
        const char* tag;
        std::vector<const char*> words;
    } languages[] = {
        {"cs_CZ",
         {"kočka", "kočkami", "nejkrásnější", "nejneakreditovanější", "Praha", "PRAŽSKÝ", "pražský",
          "kocka", "nejkrasnejsi", "xyzzy", "brandýsko-boleslavský", "Příliš"}},
        {"ru_RU", {"кошка", "кошками", "Москва", "москва", "кошкка", "ёлка", "елка", "МОСКВА"}},
        {"pl_PL", {"kot", "kotami", "Warszawa", "warszawa", "kott", "zażółć", "ZAŻÓŁĆ"}},
        {"es_ES", {"casa", "casas", "Madrid", "madrid", "cassa", "niño", "canción", "cancion"}},
        {"hr_HR", {"kuća", "kućama", "Zagreb", "zagreb", "kućaa", "cm", "CM", "čitati", "čìtati"}},
        {"id_ID", {"abadi", "berabadan", "berabad", "abadan", "rumah", "rumahnya", "Jakarta"}},
    };
    size_t tried = 0;
    for (const Language& lang : languages) {
        auto pair = hunspell::find({lang.tag});
        // A language that is not installed is passed over; tried counts the rest so that the test
        // can report a skip instead of a pass that checked nothing.
        if (!pair)
            continue;
        ++tried;
        auto built = hunspell::build(pair->first, pair->second);
        ASSERT_TRUE(built) << built.error();
        auto stored = hunspell::load(pair->first, pair->second); // makes the cache file
        auto stamp = stamp_of(pair->first, pair->second);
        ASSERT_TRUE(stored && stamp);
        fs::path file = file_for(*folder(), *stamp);
        // Opened directly because load would fall back to the text files when the cache file is
        // unusable, and the comparison would then prove nothing about the cache.
        auto cached = open(file, *stamp);
        ASSERT_TRUE(cached) << lang.tag << ": " << cached.error();
        expect_same(*built, *cached);
        for (const char* w : lang.words) {
            EXPECT_EQ(built->check(w, built->forbidden), cached->check(w, cached->forbidden))
                << lang.tag << " " << w;
            EXPECT_EQ(built->may_accept(w), cached->may_accept(w)) << lang.tag << " " << w;
            EXPECT_EQ(built->forms(w), cached->forms(w)) << lang.tag << " " << w;
        }
        // Copies each stem into a string, so the lists of both dictionaries can be compared after
        // the iterators are gone.
        auto listed = [](const AffixDict& d) {
            std::vector<std::string> out;
            auto stems = d.stems_with_prefix("ko");
            while (auto s = stems.next())
                out.emplace_back(*s);
            return out;
        };
        EXPECT_EQ(listed(*built), listed(*cached)) << lang.tag;
        // The file may be read and written by its owner alone, and the same restriction holds for
        // its folder and the one above.
        EXPECT_EQ(mode_of(file), 0600u);
        EXPECT_EQ(mode_of(file.parent_path()), 0700u);
        EXPECT_EQ(mode_of(file.parent_path().parent_path()), 0700u);
    }
    if (tried == 0)
        GTEST_SKIP() << "no dictionary installed";
    // Only the cache files are left: no temporary file stayed behind.
    for (const auto& entry : fs::directory_iterator(*folder()))
        EXPECT_EQ(entry.path().extension(), ".dict") << entry.path();
}

// A small dictionary in files of its own, with every kind of rule and datum.
struct Installed {
    // Declared first because the two paths below are built from it. Members are initialized in
    // this order and destroyed in reverse, so the folder outlives them.
    TempDir dir{"sevo-dict-src"};
    fs::path aff = dir.path() / "zz_ZZ.aff";
    fs::path dic = dir.path() / "zz_ZZ.dic";
    Installed(const std::string& words = "3\nkot/SP\nples/S\nzlo/!\n") {
        // From kot/SP, S gives koty and kotem. T follows on koty and replaces its y by ami, giving
        // kotami, while P puts ne in front, as in nekoty. The condition [^y] keeps S from adding a
        // y after another y.
        write_file(aff, "SET UTF-8\nTRY aeo\nKEY qwe|asd\nMAP 1\nMAP oó\nREP 1\nREP pl bl\n"
                        "FORBIDDENWORD !\n"
                        "PFX P Y 1\nPFX P 0 ne .\n"
                        "SFX S Y 2\nSFX S 0 y/T [^y]\nSFX S 0 em .\n"
                        "SFX T N 1\nSFX T y ami y\n");
        write_file(dic, words);
    }
    // Computed anew on each call, so it follows later changes to the files. The result is
    // dereferenced unchecked, which relies on both files existing since the constructor.
    SourceStamp stamp() const { return *stamp_of(aff, dic); }
    fs::path cache_file() const { return file_for(*folder(), stamp()); }
};

TEST(DictCacheTest, TheCacheFileIsUsedWhileItsStampHolds) {
    Installed src;
    // A cache file made from other words under the files' present stamp is
    // taken as it is: the stamp alone decides.
    AffixDict other = dict_from("", "pes\n");
    // The planted dictionary knows pes and not kot, the source files the reverse, so a later check
    // of either word tells which of them was used.
    ASSERT_TRUE(store(src.cache_file(), to_binary(other, src.stamp())));
    AffixDict copy;
    {
        auto planted = hunspell::load(src.aff, src.dic);
        ASSERT_TRUE(planted) << planted.error();
        EXPECT_TRUE(planted->check("pes", 0));
        EXPECT_FALSE(planted->check("kot", 0));
        // The copy leaves the block while the loaded original ends with it, so from here on the
        // copy alone must keep the mapped data alive.
        copy = *planted;
    }

    // Changed files (another size or only another time) are read again.
    write_file(src.dic, "2\nkot/SP\nples/S\n");
    // The word file is now shorter, so the planted cache no longer matches and the text files are
    // read again.
    auto changed = hunspell::load(src.aff, src.dic);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(changed->check("pes", 0));
    EXPECT_TRUE(changed->check("nekoty", 0));
    // Planted again under the new stamp; otherwise the next load could be right for the wrong
    // reason, as the valid cache already holds the proper words.
    ASSERT_TRUE(store(src.cache_file(), to_binary(other, src.stamp())));
    // The size stays the same and only the time moves. Two whole seconds make the change visible
    // even where file times are stored coarsely.
    fs::last_write_time(src.aff, fs::last_write_time(src.aff) + std::chrono::seconds(2));
    auto touched = hunspell::load(src.aff, src.dic);
    ASSERT_TRUE(touched);
    EXPECT_TRUE(touched->check("kotami", 0));
    EXPECT_FALSE(touched->check("pes", 0));
    // The renewed file now opens, and a copy of a mapped dictionary outlives
    // the original and the file it was mapped from.
    EXPECT_TRUE(open(src.cache_file(), src.stamp()));
    EXPECT_TRUE(copy.check("pes", 0));
}

TEST(DictCacheTest, DamagedCacheFilesAreMadeAgain) {
    Installed src;
    auto first = hunspell::load(src.aff, src.dic);
    ASSERT_TRUE(first);
    // The reference for the cases below: each damaged version is derived from these bytes, and
    // each repair must restore them exactly.
    const std::string good = read_file(src.cache_file());
    std::string flipped = good;
    // Changes a single bit in the middle, leaving length and header intact, so the checksum has to
    // catch it.
    flipped[good.size() / 2] ^= 0x20;
    std::string other_version = good;
    // Byte 8 lies in the header. The expected error names the version, so that is reported ahead
    // of any other mismatch.
    other_version[8] ^= 1;
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "not a dictionary cache file"},
        {"header only", good.substr(0, 64), "truncated"},
        {"cut in half", good.substr(0, good.size() / 2), "truncated"},
        {"one byte changed", flipped, "checksum mismatch"},
        {"another format", other_version, "made by another version"},
        {"text", std::string(200, 'x'), "not a dictionary cache file"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        write_file(src.cache_file(), c.bytes);
        // Calling open shows the reason for the refusal. The load that follows has to succeed in
        // spite of it, by building from the text files and writing the cache file again.
        auto refused = open(src.cache_file(), src.stamp());
        ASSERT_FALSE(refused) << c.name;
        EXPECT_EQ(refused.error(), c.error) << c.name;
        auto loaded = hunspell::load(src.aff, src.dic);
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_TRUE(loaded->check("nekotem", 0)) << c.name;
        EXPECT_FALSE(loaded->check("zlo", loaded->forbidden)) << c.name;
        // Byte-for-byte equality also requires the writer to give the same output for the same
        // input.
        EXPECT_EQ(read_file(src.cache_file()), good) << c.name;
    }
    // The bytes are intact but the stamp names another word file, so a valid cache is still
    // refused for the wrong sources.
    SourceStamp elsewhere = src.stamp();
    elsewhere.word_path += "x";
    EXPECT_EQ(read_back(good, elsewhere).error(), "made from other files");
}

// A file whose checksum matches but whose body was changed (by a fault the
// checksum missed, or on purpose) is refused or gives a dictionary whose
// lookups stay within its tables; the sanitizer builds watch the latter.
TEST(DictCacheTest, ChangedBodiesAreRefusedOrStayInBounds) {
    Installed src;
    auto built = hunspell::build(src.aff, src.dic);
    ASSERT_TRUE(built);
    const SourceStamp stamp = src.stamp();
    const std::string good = to_binary(*built, stamp);
    // The unchanged bytes must be accepted first, or the refusals counted below would mean
    // nothing.
    ASSERT_TRUE(read_back(good, stamp));
    // The answers are ignored because a changed table may well give wrong ones. What matters is
    // that each lookup, and the stem iteration, ends without reading outside the tables.
    auto exercise = [](const AffixDict& d) {
        for (const char* w : {"kot", "nekotami", "plesy", "zlo", "k", "nekoty", "xyz"}) {
            d.check(w, d.forbidden);
            d.may_accept(w);
            d.forms(w);
        }
        auto stems = d.stems_with_prefix("k");
        while (stems.next()) {
        }
    };
    size_t refused = 0;
    // Starts after the 64-byte header and tries each body byte with its lowest bit, its highest
    // bit and all bits flipped: 0x10 becomes 0x11, 0x90 and 0xEF.
    for (size_t i = 64; i < good.size(); ++i) {
        for (unsigned char change : {0x01, 0x80, 0xFF}) {
            std::string bytes = good;
            bytes[i] = static_cast<char>(bytes[i] ^ change);
            // Renews the checksum over the changed bytes. Without it each change would be refused
            // as a checksum mismatch and the checks of the tables themselves would never be
            // reached.
            seal(bytes);
            auto d = read_back(bytes, stamp);
            if (d) {
                exercise(*d);
            } else {
                ++refused;
            }
        }
    }
    // A shortened body must be refused at every length even with a matching checksum; unlike a
    // changed byte, it may not yield a dictionary.
    for (size_t n = 64; n < good.size(); ++n) {
        std::string bytes = good.substr(0, n);
        seal(bytes);
        EXPECT_FALSE(read_back(bytes, stamp)) << n;
    }
    // Shows that the reader does check the tables; a reader that accepted any sealed bytes would
    // leave this at 0.
    EXPECT_GT(refused, 0u);
}

TEST(DictCacheTest, FolderFromTheEnvironment) {
    // Removes the override, so that folder() derives its answer from the environment on each of
    // the calls below.
    set_folder(std::nullopt);
    {
        test_peer::EnvGuard env{{"XDG_CACHE_HOME", "/xdg-cache"}, {"HOME", "/home/jana"}};
        EXPECT_EQ(folder(), fs::path("/xdg-cache/sevo/dictionaries"));
    }
    {
        // A relative XDG_CACHE_HOME is ignored and the folder under HOME is taken instead. With
        // neither variable set there is no cache folder.
        test_peer::EnvGuard env{{"XDG_CACHE_HOME", "relative"}, {"HOME", "/home/jana"}};
        EXPECT_EQ(folder(), fs::path("/home/jana/.cache/sevo/dictionaries"));
    }
    {
        test_peer::EnvGuard env{{"XDG_CACHE_HOME", std::nullopt}, {"HOME", std::nullopt}};
        EXPECT_EQ(folder(), std::nullopt);
    }
    // An empty path is not the same as nullopt: it turns the cache off, whereas nullopt goes back
    // to the environment.
    set_folder(fs::path());
    EXPECT_EQ(folder(), std::nullopt);
    // Without a cache folder, or with one that cannot be made, a load still
    // builds the dictionary; the failed write is logged.
    Installed src;
    auto loaded = hunspell::load(src.aff, src.dic);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->check("kotem", 0));
    std::vector<std::string> warnings;
    // The sink refers to the local vector, so it has to be removed before the vector goes out of
    // scope; that happens right after the load.
    log::set_sink([&](log::Level level, std::string_view, std::string_view message) {
        if (level == log::Level::Warning)
            warnings.emplace_back(message);
    });
    // An ordinary file stands where a folder would be needed, so creating the folder below it
    // fails whatever rights the user has.
    fs::path blocked = src.dir.file("blocked", "");
    set_folder(blocked / "cache");
    auto unwritable = hunspell::load(src.aff, src.dic);
    log::set_sink({});
    ASSERT_TRUE(unwritable);
    EXPECT_TRUE(unwritable->check("kotem", 0));
    // Exactly one warning: the failed write is reported once, and the load itself still succeeds.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("dictionary cache not written: ", 0), 0u) << warnings[0];
    // Puts back the private folder, so that tests running later do not try to cache below the
    // blocked path.
    set_folder(private_folder());
}

} // namespace
} // namespace scribola_proof::dict_cache
