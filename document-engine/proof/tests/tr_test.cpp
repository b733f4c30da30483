/*
 * These tests build small Turkish dictionaries from in-memory affix and word texts, then query
 * them directly with contains or through the word check is_correct_with. That check adds letter
 * case, apostrophes and hyphens on top of the dictionary lookup. The lower-casing it needs is also
 * tested by itself.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_proof/proof.hpp"
#include "scribola_proof/tr.hpp"

namespace scribola_proof::tr {
namespace {

// Two flags survive, 5 and 7: the header line, the non-numeric flag x and the PFX line add no
// rule. A repeated stem keeps its last flags, so kitap ends with {2}. The text after a suffix's
// slash is kept as part of the suffix, hence "masalar/7".
TEST(TurkishDictionaryTest, ReadsStemsAndSuffixRules) {
    TrDict d = TrDict::from_hunspell(
        "SFX 5 Y 3\nSFX 5 0 ler .\nSFX x 0 ler .\nPFX 5 0 ön .\nSFX 7 0 lar/7 .\n",
        "12345\nev/5\nkitap/1\nkitap/2\nmasa/7\n");
    EXPECT_EQ(d.rules.size(), 2u);
    EXPECT_EQ(d.rules.at(5).size(), 1u);
    EXPECT_TRUE(d.contains("evler"));
    EXPECT_FALSE(d.contains("evlar"));
    EXPECT_FALSE(d.contains("önev"));
    EXPECT_EQ(d.stems.at("kitap"), std::vector<uint16_t>{2});
    EXPECT_FALSE(d.contains("masalar"));
    EXPECT_TRUE(d.contains("masalar/7"));
    EXPECT_FALSE(d.contains(""));
    // A first line that is a word rather than a count is still read, and a flag without rules
    // leaves its stem valid.
    EXPECT_TRUE(TrDict::from_hunspell("", "abc/1\n").contains("abc"));
    EXPECT_FALSE(TrDict::from_hunspell("SFX 5 0 ler .\n", "ev\n").contains("evler"));
}

// A flag number is read by its value: leading zeros are allowed, a value over
// 65,535 is no flag.
TEST(TurkishDictionaryTest, FlagNumbersByTheirValue) {
    // In the fourth row 65536 cut to 16 bits would become 0 and match the rule for flag 0; the
    // fifth shows that equal numbers out of range do not match either.
    struct Case {
        const char* affix;
        const char* words;
        bool found;
    } cases[] = {
        {"SFX 5 0 ler .\n", "ev/000005\n", true},
        {"SFX 000005 0 ler .\n", "ev/5\n", true},
        {"SFX +65535 0 ler .\n", "ev/0065535\n", true},
        {"SFX 0 0 ler .\n", "ev/65536\n", false},
        {"SFX 65536 0 ler .\n", "ev/65536\n", false},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(TrDict::from_hunspell(c.affix, c.words).contains("evler"), c.found)
            << c.affix << c.words;
    }
}

TEST(TurkishWordTest, Cases) {
    TrDict d = TrDict::from_hunspell("SFX 1 0 da .\n", "Ankara/1\nistanbul\nısparta\n");
    struct Case {
        const char* word;
        bool ok;
    } cases[] = {{"İstanbul", true},       {"ISPARTA", true},
                 {"Ankara'da", true},      {"’Ankara’", true},
                 {"Ankarada", true},       {"x", true},
                 {"abc1", true},           {"...", true},
                 {"kitap", false},         {"istanbul-Ankara", true},
                 {"istanbul-kitap", false}};
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(is_correct_with(d, c.word), c.ok) << c.word;
    }
    // "kitap" fails against the filled dictionary above, but an empty dictionary accepts it.
    EXPECT_TRUE(is_correct_with(TrDict(), "kitap"));
}

TEST(TurkishWordTest, TurkishLowerCase) {
    EXPECT_EQ(suggest::turkish_to_lower("ISPARTA İzmir"), "ısparta izmir");
    EXPECT_EQ(suggest::turkish_to_lower("ÇĞÖŞÜ"), "çğöşü");
}

} // namespace
} // namespace scribola_proof::tr
