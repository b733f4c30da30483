/*
 * These tests cover the helpers behind the word check: the English test with its suffix and prefix
 * stripping, the copying of letter case onto a suggestion, and the check of Indonesian hyphenated
 * words.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

#include "scribola_proof/proof.hpp"
#include "word_tests.hpp"

namespace scribola_proof {
namespace {

// Callers must pass lower case: "cats" passes and "Cats" does not.
TEST(EnglishWordTest, SuffixesPrefixesAndFunctionWords) {
    struct Case {
        const char* word;
        bool ok;
    } cases[] = {
        {"cats", true},     {"boxes", true},      {"cities", true},    {"hoped", true},
        {"running", true},  {"happily", true},    {"basically", true}, {"replay", true},
        {"bigger", true},   {"stopped", true},    {"as", true},        {"Cats", false},
        {"xyzzyqs", false}, {"workspaces", true}, {"dog's", true},     {"unhappy", true},
        {"qqq", false},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(is_english_word(c.word), c.ok) << c.word;
    }
}

// A user word counts only as written: stripping the s from "zorbliquuxs" leaves a user word, yet
// the result is still rejected.
TEST(EnglishWordTest, StrippingDoesNotReachUserWords) {
    add_word("zorbliquux");
    EXPECT_TRUE(is_english_word("zorbliquux"));
    EXPECT_FALSE(is_english_word("zorbliquuxs"));
    remove_word("zorbliquux");
}

// A lone capital counts as an initial, not as all capitals, so "I" turns "in" into "In", not "IN".
// An empty suggestion stays empty.
TEST(MatchCaseTest, Cases) {
    struct Case {
        const char* typed;
        const char* suggestion;
        const char* want;
    } cases[] = {{"NASA", "nasal", "NASAL"}, {"Teh", "the", "The"},   {"I", "in", "In"},
                 {"teh", "the", "the"},      {"Žlutý", "ěsa", "Ěsa"}, {"A", "", ""}};
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(match_case(c.typed, c.suggestion), c.want) << c.typed;
    }
}

TEST(HyphenatedPartsTest, Indonesian) {
    AffixDict d = dict_from("", "buku\nanak\n");
    // True means a part was rejected. "lah" and "NYA" pass without being in the dictionary, and so
    // does the single letter x. "RI" passes only when upper-case parts are ignored, which does not
    // help "bukux".
    auto fails = [&](std::string_view w, bool ignore_upper) {
        return indonesian_part_fails(split_at_hyphens(w), d, ignore_upper);
    };
    EXPECT_FALSE(fails("buku-buku", false));
    EXPECT_FALSE(fails("buku-lah", false));
    EXPECT_FALSE(fails("anak-NYA", false));
    EXPECT_FALSE(fails("anak-x", false));
    EXPECT_TRUE(fails("anak-RI", false));
    EXPECT_FALSE(fails("anak-RI", true));
    EXPECT_TRUE(fails("anak-bukux", true));
}

} // namespace
} // namespace scribola_proof
