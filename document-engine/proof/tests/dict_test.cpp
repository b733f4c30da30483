/*
 * Exercises the English hyphenation dictionary and the spelling-variant tables, first on small
 * hand-made inputs and then on the built-in lists. Dictionary inputs are built in two steps: entry
 * writes one front-coded record, and deflate_raw packs the header and records into the bytes that
 * Dictionary::from_bytes inflates and parses. The result is tested before it is dereferenced,
 * since a failure carries an error text instead of a dictionary. The variant tests go from the
 * line reader to dialect lookups and the joining of suffixes.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include "scribola_proof/dict.hpp"
#include "scribola_proof/en_variants.hpp"

namespace scribola_proof {
namespace {

using dict::Dictionary;

// The negative window bits ask zlib for a bare deflate stream without its header and checksum.
// Because deflateBound sizes the buffer for the worst case, one call with Z_FINISH can complete
// the stream, and total_out then trims the unused end.
std::string deflate_raw(const std::string& in) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, in.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The first byte counts the bytes kept from the previous entry, hyphens included. After
// "aard-vark", a count of 5 keeps "aard-", so the tail "vark-er" gives "aard-vark-er".
std::string entry(int shared, const std::string& tail) {
    return std::string(1, static_cast<char>(shared)) + tail + "\n";
}

TEST(EnglishListTest, ReadsFrontCodedEntries) {
    std::string data =
        "LMHYPH1\n" + entry(0, "aard-vark") + entry(5, "vark-er") + entry(0, "b\xc3\xa9-b\xc3\xa9");
    auto d = Dictionary::from_bytes(deflate_raw(data));
    ASSERT_TRUE(d) << d.error();
    ASSERT_EQ(d->size(), 3u);
    EXPECT_EQ(d->word(0), "aardvark");
    EXPECT_EQ(d->word(1), "aardvarker");
    EXPECT_EQ(d->masks[0], uint64_t{1} << 4);
    // A set bit n allows a break after n characters: aard-vark-er breaks after 4 and after 8.
    EXPECT_EQ(d->masks[1], (uint64_t{1} << 4) | (uint64_t{1} << 8));
    EXPECT_EQ(d->word(2), "b\xc3\xa9"
                          "b\xc3\xa9");
    EXPECT_EQ(d->masks[2], uint64_t{1} << 2); // characters, not bytes
    EXPECT_EQ(d->find("aardvarker"), 1u);
    // Lookup is exact: neither another case nor a mere prefix of a listed word is found.
    EXPECT_EQ(d->find("Aardvark"), std::nullopt);
    EXPECT_EQ(d->find("aard"), std::nullopt);
}

// The first entry has nothing to share, so a count of 3 is an error there. An entry also needs its
// closing newline, even when it is the last one.
TEST(EnglishListTest, ReportsMalformedData) {
    struct Case {
        std::string data;
        const char* want;
    } cases[] = {
        {"LMHYPH1\n" + entry(3, "abc"), "hyphenation dictionary: bad prefix"},
        {"LMHYPH1\n" + entry(0, "abc") + std::string(1, '\0') + "def",
         "hyphenation dictionary: truncated"},
        {"LMHYPH1\n" + entry(0, "abc") + std::string(1, '\0'), "hyphenation dictionary: truncated"},
        {"LMHYPH2\n", "hyphenation dictionary: bad header"},
        {"LMHY", "hyphenation dictionary: bad header"},
        {"LMHYPH1\n" + entry(0, "a\xff"), "hyphenation dictionary: bad utf-8"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        auto d = Dictionary::from_bytes(deflate_raw(c.data));
        ASSERT_FALSE(d) << c.want;
        EXPECT_EQ(d.error(), c.want);
    }
    auto bad = Dictionary::from_bytes("not deflate at all \xff\xff\xff");
    ASSERT_FALSE(bad);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves zlib's own wording open.
    EXPECT_EQ(bad.error().rfind("hyphenation dictionary: inflate failed: ", 0), 0u) << bad.error();
    // A header with no entries is a valid, empty dictionary.
    auto empty = Dictionary::from_bytes(deflate_raw("LMHYPH1\n"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0u);
}

TEST(EnglishListTest, ParseHyphenated) {
    // Hyphens at either end set no bit, and a doubled hyphen counts as one break.
    EXPECT_EQ(dict::parse_hyphenated("-ab-c-"),
              std::make_pair(std::string("abc"), uint64_t{1} << 2));
    EXPECT_EQ(dict::parse_hyphenated("a--b"), dict::parse_hyphenated("a-b"));
    std::string long_word(70, 'x');
    // The break falls after 65 characters, which a 64-bit mask can't hold; it is dropped and
    // doesn't wrap round to a low bit.
    long_word.insert(65, "-");
    EXPECT_EQ(dict::parse_hyphenated(long_word).second, 0u); // beyond bit 63
}

TEST(EnglishListTest, BuiltInListIsSortedAndKnowsCommonWords) {
    const Dictionary& d = dict::english();
    ASSERT_GT(d.size(), 50000u);
    // The strict comparison rules out duplicates as well as disorder.
    for (size_t i = 1; i < d.size(); ++i)
        ASSERT_LT(d.word(i - 1), d.word(i)) << i;
    auto aardvark = d.find("aardvark");
    ASSERT_TRUE(aardvark);
    EXPECT_NE(d.masks[*aardvark], 0u);
    for (const char* w : {"house", "beautiful", "don't", "colour", "color", "paris"}) {
        EXPECT_TRUE(dict::english_listed(w)) << w;
    }
    EXPECT_TRUE(dict::english_listed("workspace")); // from the supplement
    EXPECT_FALSE(dict::english_listed("Aardvark"));
}

TEST(VariantsTest, ReaderSkipsMalformedLines) {
    std::string text = "# comment\n"
                       "   # indented comment\n"
                       "   \n"
                       "ubb color colour\r\n"
                       "ubb color colour # trailing comment\n"
                       "UBB honor honour\n"
                       "ub honor honour\n"
                       "ubbb honor honour\n"
                       "ubx honor honour\n"
                       "ubb Honor honour\n"
                       "ubb hon-or honour\n"
                       "ubb same same\n"
                       "u*b cozy cosy";
    // Only two entries come out of all these lines. The last line has no newline and is still
    // read, and its "u*b" becomes the policy 0, 2, 1.
    auto v = en_variants::read_variants(text);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].american, "color");
    EXPECT_EQ(v[0].british, "colour");
    EXPECT_EQ(v[1].policy, (std::array<uint8_t, 3>{0, 2, 1}));
}

TEST(VariantsTest, BuiltInList) {
    const auto& v = en_variants::variants();
    ASSERT_EQ(v.size(), 270u);
    EXPECT_EQ(v.front().american, "arbor");
    EXPECT_EQ(v.front().british, "arbour");
    EXPECT_EQ(v.front().policy, (std::array<uint8_t, 3>{0, 1, 1}));
    EXPECT_EQ(v.back().american, "curb");
    EXPECT_EQ(v.back().policy, (std::array<uint8_t, 3>{0, 0, 2}));
}

TEST(VariantsTest, DialectTables) {
    using en_variants::is_foreign;
    struct Case {
        const char* word;
        ProofLang lang;
        bool foreign;
    } cases[] = {
        {"color", ProofLang::EnGb, true},           {"colors", ProofLang::EnGb, true},
        {"colorful", ProofLang::EnGb, true},        {"center", ProofLang::EnGb, true},
        {"organize", ProofLang::EnGb, false},       {"colour", ProofLang::EnUs, true},
        {"organise", ProofLang::EnUs, true},        {"analyses", ProofLang::EnUs, false},
        {"colour", ProofLang::EnCa, false},         {"centre", ProofLang::EnCa, false},
        {"color", ProofLang::EnCa, true},           {"organise", ProofLang::EnCa, true},
        {"analyse", ProofLang::EnCa, false},        {"analyze", ProofLang::EnCa, false},
        {"organisations", ProofLang::EnUs, true},   {"colour", ProofLang::Cs, false},
        {"neighbourhood's", ProofLang::EnUs, true},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(is_foreign(c.word, c.lang), c.foreign) << c.word << " " << int(c.lang);
    }
    // The possessive ending is set aside for the lookup and put back on the answer.
    EXPECT_EQ(en_variants::preferred("color's", ProofLang::EnGb), "colour's");
    // A word that already suits the dialect has no preferred form.
    EXPECT_EQ(en_variants::preferred("colour", ProofLang::EnGb), std::nullopt);
    EXPECT_FALSE(is_foreign("'s", ProofLang::EnUs));
}

// A final y becomes i or ie after a consonant, but stays after a vowel (days) and before "ing". A
// lone "y" is treated as if a consonant stood before it. A final e goes before "ed" and "ation",
// and "s" becomes "es" after x or ch.
TEST(VariantsTest, Inflect) {
    struct Case {
        const char* word;
        const char* suffix;
        const char* want;
    } cases[] = {
        {"colour", "ful", "colourful"},
        {"organise", "ation", "organisation"},
        {"cosy", "ness", "cosiness"},
        {"centre", "ed", "centred"},
        {"cosy", "s", "cosies"},
        {"day", "s", "days"},
        {"box", "s", "boxes"},
        {"church", "s", "churches"},
        {"play", "er", "player"},
        {"cosy", "ing", "cosying"},
        {"y", "s", "ies"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(en_variants::inflect(c.word, c.suffix), c.want) << c.word << c.suffix;
    }
}

} // namespace
} // namespace scribola_proof
